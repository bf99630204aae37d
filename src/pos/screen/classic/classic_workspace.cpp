#include "pos/screen/classic/classic_workspace.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <utility>

#include "pos/screen/classic/classic_brand.h"
#include "pos/screen/classic/classic_canvas.h"
#include "pos/screen/classic/classic_payment_screen.h"
#include "pos/screen/classic/classic_pos_screen.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/services/till/classic_failure_text.h"
#include "pos/screen/documents/pos_invoice_preview_screen.h"
#include "pos/services/till/classic_terminal_rules.h"
#include "pos/services/till/classic_ticket_close.h"
#include "pos/services/till/classic_till.h"
#include "pos/widgets/pos_loading_gif.h"
#include "services/clock_timer.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "widgets/widget_await.h"

namespace {

// The result codes of the "Outros" dialog.
constexpr int choiceReload = 1;
constexpr int choiceConfigure = 2;
constexpr int choiceExit = 3;

constexpr double kLoadingSize = 430.0;

}  // namespace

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
      m_loading(new PosLoadingGif(kLoadingSize)),
      m_notice(new QLabel(this)),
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

    m_notice->setObjectName(QStringLiteral("tillNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(43, 46, 58, 230); color: white; border-radius: 6px; padding: 8px 14px; }"));
    m_notice->hide();
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(kNoticeTime);
    connect(m_noticeTimer, &ClockTimer::timeout, m_notice, &QWidget::hide);

    connect(m_till, &ClassicTill::changed, this, &ClassicWorkspace::redraw);
    connect(m_till, &ClassicTill::notice, this, &ClassicWorkspace::showNotice);
    connect(m_till, &ClassicTill::othersRequested, this, &ClassicWorkspace::openOthers);
    connect(m_screen, &ClassicPosScreen::insertRequested, m_till, &ClassicTill::insert);
    connect(m_screen, &ClassicPosScreen::actionRequested, m_till, &ClassicTill::action);
    connect(m_screen, &ClassicPosScreen::actionRequested, this,
            [this](const QString& name, ClassicKeypad*, const QString& position) {
                if (name == u"Fechar" || name == u"Quick")
                    closeTicket(position, name == u"Quick");
            });
    connect(m_screen, &ClassicPosScreen::categoryRequested, m_till, &ClassicTill::chooseCategory);
    connect(m_screen, &ClassicPosScreen::positionRequested, this, [this](const QString& position) {
        if (!m_till->mesaZero())
            m_till->choosePosition(position);
    });
    connect(m_screen, &ClassicPosScreen::choosePositionRequested, this, &ClassicWorkspace::choosePosition);

    redraw();
    start();
}

ClassicWorkspace::~ClassicWorkspace() { m_noticeTimer->stop(); }

bool ClassicWorkspace::isLoading() const { return !m_started || m_till->isBusy(); }

QString ClassicWorkspace::errorText() const { return m_till->errorText().value_or(QString()); }

QString ClassicWorkspace::noticeText() const { return m_notice->isVisible() ? m_notice->text() : QString(); }

QCoro::Task<void> ClassicWorkspace::start() {
    QPointer<ClassicWorkspace> self(this);
    QCoro::Task<void> starting = m_till->start();
    co_await starting;
    if (!self)
        co_return;
    m_started = true;
    emit started();
}

void ClassicWorkspace::redraw() {
    ClassicPosScreenState state;
    state.articles = m_till->articles();
    state.categories = m_till->categories();
    state.imageScope = m_data.imageBasePath + u'|' + m_data.companyCode;
    state.activeMesa = m_till->activeMesa();
    state.user = m_data.userName;
    state.entityLabel = m_till->ticketEntity();
    state.busy = m_till->isBusy();
    state.mesaZero = m_till->mesaZero();
    state.entryOnly = m_till->entryOnly();
    state.positionLabel = ClassicTerminalRules::positionLabel(m_terminal);
    state.choosesPosition = ClassicTerminalRules::choosesTable(m_terminal);
    state.editsVat = !m_till->entryOnly();
    state.takesPosition = !m_till->mesaZero();
    state.operation = m_till->operation();
    state.position = m_till->activeMesa().rightJustified(2, u'0');
    state.errorText = m_till->errorText();
    state.ticketOpenedAt = m_till->ticketOpenedAt();
    state.brand = classicBrandForServer(m_data.apiUrl);
    m_screen->setState(state);
    m_loading->setVisible(m_till->isBusy());
    if (m_till->isBusy())
        m_loading->raise();
}

void ClassicWorkspace::showNotice(const QString& text) {
    m_notice->setText(text);
    m_notice->adjustSize();
    m_notice->setMaximumWidth(qMax(200, width() - 40));
    m_notice->adjustSize();
    m_notice->move((width() - m_notice->width()) / 2, height() - m_notice->height() - 16);
    m_notice->show();
    m_notice->raise();
    m_noticeTimer->start();
}

void ClassicWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_notice->isVisible())
        m_notice->move((width() - m_notice->width()) / 2, height() - m_notice->height() - 16);
}

void ClassicWorkspace::choosePosition() {
    if (m_choosing || m_till->isBusy() || !ClassicTerminalRules::choosesTable(m_terminal))
        return;
    pickTable();
}

QCoro::Task<void> ClassicWorkspace::pickTable() {
    QPointer<ClassicWorkspace> self(this);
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
    m_choosing = false;
    if (table) {
        QCoro::Task<void> loading = m_till->choosePosition(*table);
        co_await loading;
    }
}

void ClassicWorkspace::openOthers() {
    if (!m_othersOpen)
        showOthers();
}

QCoro::Task<void> ClassicWorkspace::showOthers() {
    QPointer<ClassicWorkspace> self(this);
    m_othersOpen = true;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("tillOthersDialog"));
    dialog->setWindowTitle(QStringLiteral("Outros"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(NorvaneTheme::heading(QStringLiteral("Outros"), 1.2, dialog));
    auto add = [dialog, layout](const char* name, const QString& caption, int choice) {
        auto* button = new QPushButton(caption, dialog);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, dialog, [dialog, choice] { dialog->done(choice); });
        layout->addWidget(button);
    };
    add("othersReload", QStringLiteral("Atualizar talão"), choiceReload);
    add("othersConfigure", QStringLiteral("Configuração"), choiceConfigure);
    add("othersExit", QStringLiteral("Sair"), choiceExit);
    auto* cancel = new QPushButton(QStringLiteral("Fechar"), dialog);
    cancel->setObjectName(QStringLiteral("othersClose"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(cancel);
    dialog->setMinimumWidth(320);

    QPointer<QDialog> guard(dialog);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
    const std::optional<int> choice = co_await closed;
    delete guard.data();
    if (!self)
        co_return;
    m_othersOpen = false;
    if (choice == choiceExit) {
        if (m_onExit)
            m_onExit();
    } else if (choice == choiceReload) {
        QCoro::Task<void> reloading = m_till->run([till = QPointer<ClassicTill>(m_till)] { return till->reloadTicket(); });
        co_await reloading;
    } else if (choice == choiceConfigure && m_onConfigure) {
        try {
            QCoro::Task<void> configuring = m_onConfigure();
            co_await configuring;
        } catch (const std::exception& error) {
            if (self)
                showNotice(classicFailureText(error));
        }
    }
}

void ClassicWorkspace::closeTicket(const QString& position, bool quick) {
    if (m_till->isBusy() || (quick && m_till->entryOnly()))
        return;
    runClose(position, quick);
}

QCoro::Task<void> ClassicWorkspace::runClose(QString position, bool quick) {
    QPointer<ClassicWorkspace> self(this);
    ClassicTicketClose::Hooks hooks;
    hooks.choosePayment = [self](ClassicPaymentSetup setup) {
        return ClassicPaymentScreen::choose(QPointer<QWidget>(self.data()), std::move(setup));
    };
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
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("tillNoticeDialog"));
        dialog->setWindowTitle(title);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(NorvaneTheme::heading(title, 1.2, dialog));
        auto* label = new QLabel(text, dialog);
        label->setObjectName(QStringLiteral("tillNoticeText"));
        layout->addWidget(label);
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        layout->addWidget(ok);
        dialog->open();
    };
    QCoro::Task<void> closing = ClassicTicketClose::close(QPointer<ClassicTill>(m_till), std::move(hooks),
                                                          std::move(position), quick);
    co_await closing;
}
