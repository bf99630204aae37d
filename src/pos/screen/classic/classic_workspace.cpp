/*
 * Joins the till's state to the ordering screen and runs the dialogs and pages around it. The till
 * reports a change, redraw() copies its whole state to the screen, and taps come back either
 * straight to the till or through dispatchAction(), which starts a coroutine for whatever has to
 * wait. Such a coroutine can outlive the workspace, so it holds a QPointer to it and tests that
 * after a wait before touching a member. Longer work on the ticket is handed to the till's run()
 * and begins, where queued line changes matter, by waiting for the queue to empty.
 */
#include "pos/screen/classic/classic_workspace.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <utility>

#include "pos/screen/classic/classic_article_search_dialog.h"
#include "pos/screen/classic/classic_brand.h"
#include "pos/screen/classic/classic_customer_actions.h"
#include "pos/screen/classic/classic_entry_review_screen.h"
#include "pos/screen/classic/classic_payment_screen.h"
#include "pos/screen/classic/classic_pos_screen.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/screen/classic/classic_ticket_panel_view.h"
#include "pos/screen/classic/classic_unconfirmed_banner.h"
#include "pos/screen/classic/copy_document_dialog.h"
#include "pos/screen/documents/pos_history_screen.h"
#include "pos/screen/documents/pos_invoice_preview_screen.h"
#include "pos/screen/documents/pos_report_screen.h"
#include "pos/screen/shared/pos_barcode_scanner_screen.h"
#include "pos/services/image_cache/product_image_cache.h"
#include "pos/services/till/classic_article_search.h"
#include "pos/services/till/classic_command_code.h"
#include "pos/services/till/classic_failure_text.h"
#include "pos/services/till/classic_keypad.h"
#include "pos/services/till/classic_terminal_rules.h"
#include "pos/services/till/classic_ticket_close.h"
#include "pos/services/till/classic_till.h"
#include "pos/services/till/classic_till_commands.h"
#include "pos/widgets/classic_canvas.h"
#include "pos/widgets/pos_loading_gif.h"
#include "services/clock_timer.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "widgets/widget_await.h"

namespace {

// The result codes of the "Outros" dialog.
constexpr int choiceReload = 1;
// 0 stays unused because QDialog::reject() finishes with it, so a cancelled dialog matches none of
// these codes.
constexpr int choiceConfigure = 2;
constexpr int choiceExit = 3;
constexpr int choiceImages = 4;

// The names of the ordering screen's actions.
const QString kArticles = QStringLiteral("Artigos");
// dispatchAction() compares these names letter for letter, so they serve as identifiers: changing
// one here without the screen that sends it sends the tap to the "pending" message.
const QString kBarcode = QStringLiteral("Ler código de barras");
const QString kEntities = QStringLiteral("Entidades");
const QString kHistory = QStringLiteral("Histórico");
const QString kReports = QStringLiteral("Relatórios");
const QString kOthers = QStringLiteral("Outros");
const QString kCopy = QStringLiteral("Copiar");
const QString kQuick = QStringLiteral("Quick");
const QString kClose = QStringLiteral("Fechar");
const QString kDeleteAll = QStringLiteral("Elim. tudo");
// Only the start of the name is compared, since the rest of it varies with the tapped line.
const QString kSelectPrefix = QStringLiteral("Selecionar:");
// Handled by the till itself: they queue line changes.
const QStringList kLineActions{QStringLiteral("Inserir"), QStringLiteral("Eliminar"),
                               QStringLiteral("Inserir referência")};

// These sizes are in canvas units, not pixels; the canvas places the widgets by them.
constexpr double kLoadingSize = 430.0;
constexpr double kBusyStepWidth = 520.0;
constexpr double kBusyStepHeight = 44.0;

// The guarded step of "Elim. tudo": the queued line changes go first, then every line
// is deleted and the ticket shown again.
QCoro::Task<void> clearAndReload(QPointer<ClassicTill> till) {
    // Deleting before the queue is empty could let a line change still waiting there put a line
    // back after the ticket was cleared.
    QCoro::Task<void> draining = till->queue()->whenIdle();
    co_await draining;
    // The till can be destroyed during a wait, so the pointer is tested again before the next use.
    if (!till)
        co_return;
    QCoro::Task<std::optional<QList<LinhaPos>>> clearing =
        ClassicTillCommands::deleteAllLines(till->data(), till->terminal(), till->activeMesa());
    const std::optional<QList<LinhaPos>> lines = co_await clearing;
    if (!till)
        co_return;
    // A returned list is shown directly, even an empty one, which is a cleared ticket. Only when
    // no list came back is the ticket read again.
    if (lines) {
        till->applyTemporaryLines(*lines);
        co_return;
    }
    QCoro::Task<void> reloading = till->reloadTicket();
    co_await reloading;
}

// The guarded step of "Copiar": the copy, then the ticket shown again.
QCoro::Task<void> copyAndReload(QPointer<ClassicTill> till, GlobalData data, QString table, QString ticket,
                                CopyDocumentRequest request) {
    // The copy works on values handed in beforehand and needs no till; the till matters only for
    // the reload that follows.
    QCoro::Task<void> copying = ClassicTillCommands::copyDocument(std::move(data), table, ticket, request);
    co_await copying;
    if (!till)
        co_return;
    QCoro::Task<void> reloading = till->reloadTicket();
    co_await reloading;
}

}  // namespace

// The initialisers lean on each other: the till reads m_data and m_terminal, and the screen and
// the customer actions read m_till. Members are built in the order the class declares them,
// whatever the order here, so the declarations must keep this sequence.
ClassicWorkspace::ClassicWorkspace(PosTerminal key, GlobalData data, PosTerminal terminal, ExitCallback onExit,
                                   ConfigureCallback onConfigure, QWidget* parent)
    : QWidget(parent),
      m_key(key),
      m_data(std::move(data)),
      m_terminal(terminal),
      m_onExit(std::move(onExit)),
      m_onConfigure(std::move(onConfigure)),
      m_till(new ClassicTill(m_data, m_terminal, this)),
      m_screen(new ClassicPosScreen(m_till->panel(), m_till->text(), this)),
      m_customer(new ClassicCustomerActions(this, m_till)),
      m_loading(new PosLoadingGif(kLoadingSize)),
      m_busyStep(new QLabel),
      m_notice(new QLabel(this)),
      m_unconfirmed(new ClassicUnconfirmedBanner(this)),
      m_noticeTimer(new ClockTimer(this)) {
    setObjectName(QStringLiteral("classicWorkspace"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);

    // The animation takes no input: taps reach the ordering screen below it.
    m_loading->setObjectName(QStringLiteral("tillLoading"));
    m_loading->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_screen->canvas()->place(m_loading, {(ClassicCanvas::unitsWide - kLoadingSize) / 2,
                                          (ClassicCanvas::unitsHigh - kLoadingSize) / 2, kLoadingSize, kLoadingSize});
    m_loading->hide();
    // What the till waits for, below the animation.
    m_busyStep->setObjectName(QStringLiteral("tillBusyStep"));
    m_busyStep->setTextFormat(Qt::PlainText);
    m_busyStep->setAlignment(Qt::AlignCenter);
    m_busyStep->setWordWrap(true);
    m_busyStep->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_busyStep->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(43, 46, 58, 215); color: white; border-radius: 6px; padding: 6px 12px; "
        "font-weight: 600; }"));
    // The top is the animation's lower edge less the strip's own height, so the strip covers the
    // last 44 of the animation's 430 units and both end at the same height.
    m_screen->canvas()->place(m_busyStep, {(ClassicCanvas::unitsWide - kBusyStepWidth) / 2,
                                           (ClassicCanvas::unitsHigh + kLoadingSize) / 2 - kBusyStepHeight,
                                           kBusyStepWidth, kBusyStepHeight});
    m_busyStep->hide();

    m_notice->setObjectName(QStringLiteral("tillNotice"));
    // Failure texts are shown here too, so characters such as < must appear as they are and not be
    // read as markup.
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(43, 46, 58, 230); color: white; border-radius: 6px; padding: 8px 14px; }"));
    m_notice->hide();
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(kNoticeTime);
    connect(m_noticeTimer, &ClockTimer::timeout, m_notice, &QWidget::hide);
    // The cross changes the till and not the banner: redraw() hides the banner once the till holds
    // no unconfirmed line. Hiding it here alone would let the next redraw bring it back.
    connect(m_unconfirmed, &ClassicUnconfirmedBanner::dismissed, m_till, &ClassicTill::dismissUnconfirmedLine);

    connect(m_till, &ClassicTill::changed, this, &ClassicWorkspace::redraw);
    // A language chosen on the configuration screen shows at once.
    connect(m_till, &ClassicTill::languageChanged, this, [this] { m_screen->setText(m_till->text()); });
    connect(m_till, &ClassicTill::notice, this, &ClassicWorkspace::showNotice);
    connect(m_till, &ClassicTill::closeOutcome, this,
            [this](const ClassicCloseOutcome& outcome) { tellCloseOutcome(outcome); });
    connect(m_till, &ClassicTill::othersRequested, this, &ClassicWorkspace::openOthers);
    connect(m_screen, &ClassicPosScreen::insertRequested, m_till, &ClassicTill::insert);
    connect(m_screen, &ClassicPosScreen::actionRequested, this, &ClassicWorkspace::dispatchAction);
    connect(m_screen, &ClassicPosScreen::categoryRequested, m_till, &ClassicTill::chooseCategory);
    // With mesaZero set, the position is not the cashier's to choose, so the tap is dropped;
    // redraw() tells the screen the same through takesPosition.
    connect(m_screen, &ClassicPosScreen::positionRequested, this, [this](const QString& position) {
        if (!m_till->mesaZero())
            m_till->choosePosition(position);
    });
    connect(m_screen, &ClassicPosScreen::choosePositionRequested, this, &ClassicWorkspace::choosePosition);
    // The ticket's customer: the customer box; "Entidades" comes through the action dispatch.
    connect(m_customer, &ClassicCustomerActions::notice, this, &ClassicWorkspace::showNotice);
    connect(m_screen, &ClassicPosScreen::editVatRequested, m_customer, [this] { m_customer->editVat(); });

    // The screen gets a first state before loading begins. The task of start() is not awaited, so
    // the constructor returns while the load goes on.
    redraw();
    start();
}

// The countdown ends here, before the base destructor deletes the child widgets it acts on.
ClassicWorkspace::~ClassicWorkspace() { m_noticeTimer->stop(); }

// Stays true until the first load has returned, even at moments when the till does not count
// itself busy.
bool ClassicWorkspace::isLoading() const { return !m_started || m_till->isBusy(); }

QString ClassicWorkspace::errorText() const { return m_till->errorText().value_or(QString()); }

// The label keeps its text after the timer hides it, so visibility decides whether there is a
// notice.
QString ClassicWorkspace::noticeText() const { return m_notice->isVisible() ? m_notice->text() : QString(); }

QString ClassicWorkspace::unconfirmedText() const { return m_unconfirmed->text(); }

QCoro::Task<void> ClassicWorkspace::start() {
    QPointer<ClassicWorkspace> self(this);
    QCoro::Task<void> starting = m_till->start();
    co_await starting;
    if (!self)
        co_return;
    // The flag is set before the signal so that a listener asking isLoading() no longer gets the
    // answer for the initial load.
    m_started = true;
    emit started();
}

// Builds the state anew on each change instead of tracking differences, so a value added to the
// state must be filled in here or it falls back to its default. The ticket's lines are absent
// because the panel view follows the till's panel by itself.
void ClassicWorkspace::redraw() {
    ClassicPosScreenState state;
    state.articles = m_till->articles();
    state.categories = m_till->categories();
    state.imageScope = m_data.imageBasePath + u'|' + m_data.companyCode;
    state.activeMesa = m_till->activeMesa();
    state.user = m_data.userName;
    state.entityLabel = m_till->ticketCustomer().customerVat.trimmed();
    // A ticket can carry a VAT number without a customer record, in which case the name is left
    // empty.
    state.entityNameLabel =
        m_till->ticketCustomer().customer ? m_till->ticketCustomer().customer->name.trimmed() : QString();
    state.busy = m_till->isBusy();
    state.mesaZero = m_till->mesaZero();
    state.entryOnly = m_till->entryOnly();
    state.positionLabel = ClassicTerminalRules::positionLabel(m_terminal);
    state.choosesPosition = ClassicTerminalRules::choosesTable(m_terminal);
    state.editsVat = !m_till->entryOnly();
    state.takesPosition = !m_till->mesaZero();
    state.operation = m_till->operation();
    // Pads to two characters: "5" becomes "05", an empty table becomes "00", and "123" stays as it
    // is.
    state.position = m_till->activeMesa().rightJustified(2, u'0');
    state.errorText = m_till->errorText();
    state.ticketOpenedAt = m_till->ticketOpenedAt();
    state.brand = classicBrandForServer(m_data.apiUrl);
    m_screen->setState(state);
    const std::optional<ClassicUnconfirmedLine>& unconfirmed = m_till->unconfirmedLine();
    // Passed on even when there is none, because that is what clears the marks of an earlier line.
    m_screen->ticketPanelView()->setUnconfirmed(unconfirmed);
    if (unconfirmed) {
        m_unconfirmed->showText(unconfirmed->text, m_till->text().ui(QStringLiteral("close")));
        // Placed after the text is set, since the banner's height, and so its top, depends on how
        // the text wraps.
        placeBottomMessages();
    } else {
        m_unconfirmed->hide();
    }
    m_loading->setVisible(m_till->isBusy());
    if (m_till->isBusy())
        m_loading->raise();
    m_busyStep->setText(m_till->busyStep());
    // A till that is busy without naming a step shows the animation alone.
    m_busyStep->setVisible(m_till->isBusy() && !m_till->busyStep().isEmpty());
    // Raised after the animation, which overlaps it and would otherwise cover it.
    if (m_busyStep->isVisible())
        m_busyStep->raise();
}

void ClassicWorkspace::showNotice(const QString& text) {
    m_notice->setText(text);
    m_notice->adjustSize();
    // The limit follows the present width: 1000 pixels allow 960, and a very narrow workspace
    // still allows 200. The size is worked out again afterwards because wrapping at a new limit
    // changes the height.
    m_notice->setMaximumWidth(qMax(200, width() - 40));
    m_notice->adjustSize();
    m_notice->show();
    m_notice->raise();
    // Comes after show(), because the placing asks whether the notice is visible to decide how far
    // to lift the banner.
    placeBottomMessages();
    m_noticeTimer->start();
}

void ClassicWorkspace::placeBottomMessages() {
    // Centred, with 16 pixels left below: in a width of 1000 a notice of 300 starts at x 350.
    m_notice->move((width() - m_notice->width()) / 2, height() - m_notice->height() - 16);
    // The unconfirmed line's message stands over the foot of the article grid, clear of
    // the ticket's total, and above a short message that shows meanwhile.
    ClassicCanvas* canvas = m_screen->canvas();
    // The strip from unit 475 to the right edge, turned into pixels of the canvas at its present
    // scale.
    const QRect grid = canvas->toPixels({475, 0, ClassicCanvas::unitsWide - 475, ClassicCanvas::unitsHigh});
    // The rectangle is moved from the canvas's coordinates to the workspace's, as the banner is a
    // child of the workspace. With a notice 40 high the margin is 64: the notice takes 16 + 40,
    // which leaves 8 between the two when the canvas reaches the workspace's lower edge.
    m_unconfirmed->place(QRect(canvas->mapTo(this, grid.topLeft()), grid.size()),
                         m_notice->isVisible() ? m_notice->height() + 24 : 16);
}

// The notice and the banner are not in the layout, so nothing else moves them when the size
// changes.
void ClassicWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBottomMessages();
}

void ClassicWorkspace::choosePosition() {
    // m_choosing keeps a second tap from opening another chooser over the first; the till is not
    // yet busy while the chooser is open, so isBusy() would not stop it.
    if (m_choosing || m_till->isBusy() || !ClassicTerminalRules::choosesTable(m_terminal))
        return;
    pickTable();
}

QCoro::Task<void> ClassicWorkspace::pickTable() {
    QPointer<ClassicWorkspace> self(this);
    // Set before the first wait, so that a tap arriving while the chooser opens already finds it.
    m_choosing = true;
    std::optional<QString> table;
    try {
        QCoro::Task<std::optional<QString>> choosing =
            ClassicTerminalSelectorScreen::choose(QPointer<QWidget>(this), m_data, m_terminal, m_till->activeMesa(),
                                                  m_till->documentType(), m_till->tableCount());
        table = co_await choosing;
    } catch (const std::exception& error) {
        if (self)
            showNotice(classicFailureText(error));
    }
    if (!self)
        co_return;
    // A choice, a cancel and a failure all pass here, so the flag is released in each case. After
    // a cancel or a failure `table` is empty and the present ticket stays.
    m_choosing = false;
    if (table) {
        QCoro::Task<void> loading = m_till->choosePosition(*table);
        co_await loading;
    }
}

// Both the till's signal and the screen's button lead here, and the flag lets only one dialog be
// open at a time.
void ClassicWorkspace::openOthers() {
    if (!m_othersOpen)
        showOthers();
}

QCoro::Task<void> ClassicWorkspace::showOthers() {
    QPointer<ClassicWorkspace> self(this);
    m_othersOpen = true;
    const PosText text = m_till->text();
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("tillOthersDialog"));
    dialog->setWindowTitle(text.ui(QStringLiteral("others")));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(NorvaneTheme::heading(text.ui(QStringLiteral("others")), 1.2, dialog));
    // Each button ends the dialog with its own code, which is what the wait below returns.
    auto add = [dialog, layout](const char* name, const QString& caption, int choice) {
        auto* button = new QPushButton(caption, dialog);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, dialog, [dialog, choice] { dialog->done(choice); });
        layout->addWidget(button);
    };
    add("othersReload", text.ui(QStringLiteral("refreshTicket")), choiceReload);
    add("othersImages", text.ui(QStringLiteral("refreshImages")), choiceImages);
    add("othersConfigure", text.ui(QStringLiteral("configuration")), choiceConfigure);
    add("othersExit", text.ui(QStringLiteral("exit")), choiceExit);
    auto* cancel = new QPushButton(text.ui(QStringLiteral("close")), dialog);
    cancel->setObjectName(QStringLiteral("othersClose"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(cancel);
    dialog->setMinimumWidth(320);

    // The dialog is a child of the workspace and is destroyed with it, so it is held by a guarded
    // pointer; deleting a null pointer then does nothing.
    QPointer<QDialog> guard(dialog);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
    const std::optional<int> choice = co_await closed;
    delete guard.data();
    if (!self)
        co_return;
    m_othersOpen = false;
    // An empty result equals none of the codes, so a dialog that went away without an answer does
    // nothing.
    if (choice == choiceExit) {
        // The callback may take this workspace down, so no member is used after it.
        if (m_onExit)
            m_onExit();
    } else if (choice == choiceReload) {
        QCoro::Task<void> reloading = m_till->run([till = QPointer<ClassicTill>(m_till)] { return till->reloadTicket(); });
        co_await reloading;
    } else if (choice == choiceImages) {
        QCoro::Task<void> renewing = renewImages();
        co_await renewing;
    } else if (choice == choiceConfigure) {
        QCoro::Task<void> configuring = configure();
        co_await configuring;
    }
}

// Without a callback the choice has no effect. A failure inside the callback becomes a short
// notice, provided the workspace still exists.
QCoro::Task<void> ClassicWorkspace::configure() {
    // The configuration screen behind the callback asks for its PIN when one is set.
    if (!m_onConfigure)
        co_return;
    QPointer<ClassicWorkspace> self(this);
    try {
        QCoro::Task<void> configuring = m_onConfigure();
        co_await configuring;
    } catch (const std::exception& error) {
        if (self)
            showNotice(classicFailureText(error));
    }
}

QCoro::Task<void> ClassicWorkspace::renewImages() {
    QPointer<ClassicWorkspace> self(this);
    try {
        // The cache is emptied before the screen reloads; the other way round the reload could be
        // served the old pictures.
        QCoro::Task<void> clearing = ProductImageCache::shared().clearAll();
        co_await clearing;
    } catch (const std::exception& error) {
        if (self)
            showNotice(classicFailureText(error));
        // Leaves here so that a failed clearing is not followed by the message that the pictures
        // were renewed.
        co_return;
    }
    if (!self)
        co_return;
    m_screen->reloadArticleImages();
    showNotice(m_till->text().ui(QStringLiteral("imagesRenewed")));
}

// Sorts a tap by the action's name. The coroutines started here are not awaited: the call returns
// at their first wait, so whatever they need later is passed by value or as a guarded pointer.
void ClassicWorkspace::dispatchAction(const QString& name, ClassicKeypad* keypad, const QString& position) {
    if (m_till->isBusy())
        return;
    // The entry-only kinds keep no customer, copies, reports or history.
    if (m_till->entryOnly() && (name == kEntities || name == kHistory || name == kReports || name == kCopy ||
                                name == kQuick))
        return;
    // A tapped ticket line: the ordering screen selects it itself.
    if (name.startsWith(kSelectPrefix))
        return;
    if (kLineActions.contains(name)) {
        m_till->action(name, keypad, position);
    } else if (name == kArticles) {
        // The keypad could be gone by the time the search dialog closes, so it travels as a
        // QPointer, which then reads as null.
        searchArticle(QPointer<ClassicKeypad>(keypad), position);
    } else if (name == kBarcode) {
        readBarcode(QPointer<ClassicKeypad>(keypad), position);
    } else if (name == kEntities) {
        selectEntity();
    } else if (name == kHistory) {
        openPage(new PosHistoryScreen(m_data));
    } else if (name == kReports) {
        openPage(new PosReportScreen(m_data));
    } else if (name == kOthers) {
        openOthers();
    } else if (name == kCopy) {
        copyDocument();
    } else if (name == kQuick || name == kClose) {
        // Both buttons share one path and differ only in the `quick` flag.
        closeTicket(position, name == kQuick);
    } else if (name == kDeleteAll) {
        deleteAllLines();
    } else {
        // A name that no branch knows still gets an answer, shown under the button's own name.
        notice(name, m_till->text().ui(QStringLiteral("originalButtonPending")));
    }
}

// Gives a found article the same way into the ticket as a tapped one, the till's insert(), with
// only its code and description filled in.
void ClassicWorkspace::queueArticle(const QString& code, const QString& description, ClassicKeypad* keypad,
                                    const QString& position) {
    m_till->insert(ClassicArticle{code, description, QString(), std::nullopt}, keypad, position);
}

QCoro::Task<void> ClassicWorkspace::searchArticle(QPointer<ClassicKeypad> keypad, QString position) {
    QPointer<ClassicWorkspace> self(this);
    QCoro::Task<std::optional<ProdutoPos>> choosing =
        ClassicArticleSearchDialog::choose(this, m_data, m_till->ticketEntity());
    const std::optional<ProdutoPos> product = co_await choosing;
    // A choice that arrives when the workspace is no longer on screen is dropped, so no line is
    // added unseen.
    if (!self || !product || !isVisible())
        co_return;
    // The reference goes back as the back office wrote it; only the dialog cleans it.
    queueArticle(product->reference, product->description, keypad, position);
}

QCoro::Task<void> ClassicWorkspace::readBarcode(QPointer<ClassicKeypad> keypad, QString position) {
    QPointer<ClassicWorkspace> self(this);
    QCoro::Task<std::optional<QString>> scanning = PosBarcodeScannerScreen::scan(QPointer<QWidget>(this));
    const std::optional<QString> code = co_await scanning;
    // A cancelled scan and a reading of only spaces both end without a message.
    if (!self || !code || code->trimmed().isEmpty() || !isVisible())
        co_return;
    QList<ProdutoPos> products;
    try {
        QCoro::Task<QList<ProdutoPos>> looking =
            ClassicArticleSearch::lookUpBarcode(m_data, m_till->ticketEntity(), code->trimmed());
        products = co_await looking;
    } catch (const std::exception& error) {
        if (self)
            showNotice(classicFailureText(error));
        // Without this return a failed lookup would go on with an empty list and also claim that
        // no article was found.
        co_return;
    }
    if (!self)
        co_return;
    const QString title = m_till->text().ui(QStringLiteral("barcode"));
    // Only a single match is inserted. With several, picking the first could sell the wrong
    // article, so the cashier is told instead.
    if (products.size() == 1) {
        queueArticle(products.first().reference, products.first().description, keypad, position);
    } else if (products.size() > 1) {
        notice(title, QStringLiteral("Existe mais do que um artigo para este código de barras."));
    } else {
        notice(title, QStringLiteral("Nenhum artigo encontrado para este código de barras."));
    }
}

QCoro::Task<void> ClassicWorkspace::copyDocument() {
    QPointer<ClassicWorkspace> self(this);
    // The copy lands after every queued line change.
    QCoro::Task<void> draining = m_till->queue()->whenIdle();
    co_await draining;
    if (!self || !isVisible())
        co_return;
    // Table and ticket are read after the queue has emptied and kept as copies, so the copy goes
    // to the ticket that was open when the dialog appeared.
    const QString table = m_till->activeMesa();
    const QString ticket = m_till->ticketId().trimmed();
    if (table.isEmpty() || ticket.isEmpty()) {
        QCoro::Task<void> telling =
            notice(QStringLiteral("Copiar documento"), QStringLiteral("Selecione primeiro um talão aberto."));
        co_await telling;
        co_return;
    }
    QCoro::Task<std::optional<CopyDocumentRequest>> asking = showCopyDocumentDialog(this);
    const std::optional<CopyDocumentRequest> request = co_await asking;
    if (!self || !request || !isVisible())
        co_return;
    const GlobalData data = m_data;
    // The lambda is a plain function that hands its captures to copyAndReload() by value. That
    // coroutine then owns them, whereas a lambda that awaited by itself would read them from a
    // closure that may already be gone.
    QCoro::Task<void> copying = m_till->run([till = QPointer<ClassicTill>(m_till), data, table, ticket,
                                             request = *request]() -> QCoro::Task<void> {
        return copyAndReload(till, data, table, ticket, request);
    });
    co_await copying;
}

QCoro::Task<void> ClassicWorkspace::deleteAllLines() {
    // With no table or no lines there is nothing to delete, so the question is not asked.
    if (m_till->activeMesa().isEmpty() || m_till->panel()->value().lines.isEmpty())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    const PosText text = m_till->text();
    auto* question = new QMessageBox(QMessageBox::Question, text.ui(QStringLiteral("deleteAllLinesQuestion")),
                                     text.ui(QStringLiteral("deleteAllLinesQuestion")), QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("deleteAllQuestion"));
    QPushButton* no = question->addButton(text.ui(QStringLiteral("cancel")), QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("deleteAllCancel"));
    QPushButton* yes = question->addButton(text.ui(QStringLiteral("delete")), QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("deleteAllConfirm"));
    // Enter on the open question cancels, so deleting takes a deliberate choice.
    question->setDefaultButton(no);
    QPointer<QMessageBox> guard(question);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(question);
    co_await closed;
    // The button is read before the box is deleted. A box destroyed along with the workspace
    // counts as not confirmed.
    const bool confirmed = guard && guard->clickedButton() == yes;
    delete guard.data();
    if (!self || !confirmed)
        co_return;
    QCoro::Task<void> deleting =
        m_till->run([till = QPointer<ClassicTill>(m_till)]() -> QCoro::Task<void> { return clearAndReload(till); });
    co_await deleting;
}

QCoro::Task<void> ClassicWorkspace::openPage(QWidget* page) {
    QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(this), page);
    co_await shown;
}

// Title and message are taken by value because dispatchAction() does not wait, and references to
// its strings would be dead once the box closes.
QCoro::Task<void> ClassicWorkspace::notice(QString title, QString message) {
    auto* box = new QMessageBox(QMessageBox::Information, title, message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("tillNoticeDialog"));
    box->setTextFormat(Qt::PlainText);
    QPointer<QMessageBox> guard(box);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(box);
    co_await closed;
    delete guard.data();
}

// The outcome is taken by value as well, since the signal that delivers it is over long before the
// cashier answers.
QCoro::Task<void> ClassicWorkspace::tellCloseOutcome(ClassicCloseOutcome outcome) {
    QPointer<ClassicWorkspace> self(this);
    const bool issued = outcome.kind == ClassicCloseOutcome::Kind::issued;
    auto* box = new QMessageBox(issued ? QMessageBox::Information : QMessageBox::Warning,
                                issued ? QStringLiteral("Documento emitido") : QStringLiteral("Fecho por confirmar"),
                                outcome.text, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("tillCloseOutcome"));
    box->setTextFormat(Qt::PlainText);
    QPushButton* show = nullptr;
    if (outcome.document) {
        show = box->addButton(QStringLiteral("Ver e imprimir"), QMessageBox::AcceptRole);
        show->setObjectName(QStringLiteral("tillCloseOutcomeShow"));
    }
    QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    ok->setObjectName(QStringLiteral("tillCloseOutcomeOk"));
    // With a document at hand Enter opens it; otherwise Enter just closes the box.
    box->setDefaultButton(show ? show : ok);
    QPointer<QMessageBox> guard(box);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(box);
    co_await closed;
    // `show` is tested too: it is null without a document, and a box closed with no button clicked
    // would otherwise compare null with null and count as a request to show.
    const bool showing = guard && show && guard->clickedButton() == show;
    delete guard.data();
    if (!self || !showing)
        co_return;
    // The document is present here, because the button exists only with one. It can be moved out,
    // as the outcome is this coroutine's own copy.
    auto* preview = new PosInvoicePreviewScreen(std::move(*outcome.document), m_data);
    QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(this), preview);
    co_await shown;
}

void ClassicWorkspace::selectEntity() { m_customer->selectEntity(); }

QCoro::Task<void> ClassicWorkspace::closeTicket(QString position, bool quick) {
    QPointer<ClassicWorkspace> self(this);
    if (m_till->isBusy() || (quick && m_till->entryOnly()))
        co_return;
    // An order card typed but not chosen yet becomes the card in hand, and its ticket is
    // the one closed.
    if (m_till->orderCard() && m_till->activeMesa().isEmpty()) {
        // Text that yields no card code skips this step, and the close goes on with what the till
        // holds.
        if (const std::optional<QString> card = classicCommandCode(position)) {
            QCoro::Task<void> taking = m_till->takeTypedCard(*card);
            co_await taking;
            // A card that ended in an error, or left no table in hand, stops here; the close would
            // otherwise run without the ticket the cashier meant.
            if (!self || m_till->errorText() || m_till->activeMesa().isEmpty())
                co_return;
        }
    }
    QCoro::Task<void> closing = runClose(std::move(position), quick);
    co_await closing;
}

// Supplies the closing with its screens: the order of the steps lies in ClassicTicketClose, and
// the hooks only open what it asks for. They hold the guarded pointer and not `this`, because the
// closing can still call them after the workspace is gone.
QCoro::Task<void> ClassicWorkspace::runClose(QString position, bool quick) {
    QPointer<ClassicWorkspace> self(this);
    ClassicTicketClose::Hooks hooks;
    hooks.choosePayment = [self](ClassicPaymentSetup setup) {
        return ClassicPaymentScreen::choose(QPointer<QWidget>(self.data()), std::move(setup));
    };
    // This hook is itself a coroutine, so it reads `self` only before its wait, while the closure
    // that holds it still exists. The same goes for showEntry.
    hooks.showDocument = [self](PosInvoice invoice) -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto* preview = new PosInvoicePreviewScreen(std::move(invoice), self->m_data);
        QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(self.data()), preview);
        co_await shown;
    };
    hooks.noticeDialog = [self](QString title, QString text) {
        if (!self)
            return;
        auto* dialog = new QDialog(self);
        // Nobody waits for this dialog: open() returns at once, so it has to delete itself when
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("tillNoticeDialog"));
        dialog->setWindowTitle(title);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(NorvaneTheme::heading(title, 1.2, dialog));
        auto* label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("tillNoticeText"));
        layout->addWidget(label);
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        layout->addWidget(ok);
        dialog->open();
    };
    hooks.showEntry = [self](QList<ClassicTicketLine> lines) -> QCoro::Task<void> {
        if (!self)
            co_return;
        ClassicTill* till = self->m_till;
        auto* review = new ClassicEntryReviewScreen(till->activeMesa(), self->m_data.userName, till->orderCard(), lines,
                                                    classicBrandForServer(self->m_data.apiUrl));
        QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(self.data()), review);
        co_await shown;
    };
    hooks.choosePosition = [self] {
        // Goes through the guarded entry and not pickTable(), so a busy till, an open chooser or a
        // terminal without table choice still prevents it.
        if (self && self->isVisible())
            self->choosePosition();
    };
    QCoro::Task<void> closing = ClassicTicketClose::close(QPointer<ClassicTill>(m_till), std::move(hooks),
                                                          std::move(position), quick);
    co_await closing;
}
