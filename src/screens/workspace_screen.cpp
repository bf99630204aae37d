// The frame of the workspace: rail, drawer, top bar and content panel; module selection,
// logout, the full pages opened from the workspace and the end of a session.

#include "screens/workspace_screen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "pos/models/locale/pos_locale_controller.h"
#include "screens/agenda/agenda_screen.h"
#include "screens/ai/ai_screen.h"
#include "screens/embedded_pos_screen.h"
#include "screens/workspace/catalog/workspace_catalog_page.h"
#include "screens/workspace/documents/workspace_documents_page.h"
#include "screens/workspace/entities/workspace_entities_page.h"
#include "screens/workspace/finance/workspace_current_account_page.h"
#include "screens/workspace/finance/workspace_debt_receipt_page.h"
#include "screens/workspace/kanban/workspace_kanban_page.h"
#include "screens/workspace/workspace_filter_bar.h"
#include "screens/workspace/workspace_module_page.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_paper.h"
#include "screens/workspace_dashboard.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_elided_label.h"
#include "screens/workspace_tool_page.h"
#include "screens/workspace_top_bar.h"
#include "services/norvane_error_text.h"
#include "services/norvane_service.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_icons.h"

namespace {

// Builds the workspace's widgets once, in the constructor, and afterwards changes modules by
// resetting the shared list state and calling refresh(), which redraws from it. select() drops
// what belonged to the module left, clears the rows and hands over to the new module's page
// through prepare(). The point of sale takes another path, runPos() to openPos() to showPosPage(),
// and leaves the selected module alone. select() and logout() raise m_generation, so a load still
// waiting for its answer discards it. A session found to be over leads to sessionEnded(), which
// shows one dialog and then closes the page.
void setBackground(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

}  // namespace

// The order here matters: the model and the module pages must exist before build(), which asks
// three of the pages for widgets to place in the content panel, and refresh() writes to widgets
// that build() creates. The load comes last because it calls refresh() itself before it sends
// anything.
WorkspaceScreen::WorkspaceScreen(NorvaneService* service, NorvaneSession session, QWidget* parent)
    : QWidget(parent), m_service(service), m_session(std::move(session)) {
    setObjectName(QStringLiteral("workspaceScreen"));
    // Single shot, so one pause in the typing gives one load; a repeating timer would reload the
    // list every 400 ms.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(searchDelayMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { startLoad(); });
    m_model = new WorkspaceModuleModel(this);
    m_model->setColumns(m_moduleIndex, ErpModules::columns(m_moduleIndex));
    // WorkspacePageHost is a private base, so this conversion is possible inside the class but not
    // for outside callers. The pages receive the shell through this reference alone.
    WorkspacePageHost& host = *this;
    // The pages are direct children of the screen. select() relies on that: it finds them with a
    // search limited to direct children, so a page created under another parent would not be told
    // to leave.
    m_plainPage = new WorkspaceModulePage(host, this);
    m_documentsPage = new WorkspaceDocumentsPage(host, this);
    m_entitiesPage = new WorkspaceEntitiesPage(host, this);
    m_catalogPage = new WorkspaceCatalogPage(host, this);
    m_accountPage = new WorkspaceCurrentAccountPage(host, this);
    m_debtReceiptPage = new WorkspaceDebtReceiptPage(host, this);
    // The one finance print of the workspace, for the debt receipt and its receipts too.
    m_debtReceiptPage->setPrintCallback([account = QPointer<WorkspaceCurrentAccountPage>(m_accountPage)](Row row) {
        // The callback holds a QPointer, so if the account page is gone it returns a task that has
        // already finished, and a caller can await the result in both cases.
        return account ? account->printFinanceDocument(std::move(row)) : []() -> QCoro::Task<void> { co_return; }();
    });

    build();
    refresh();
    startLoad();
}

WorkspaceScreen::~WorkspaceScreen() = default;

QString WorkspaceScreen::searchText() const { return m_search->text(); }

// Asks about each module index, not just the selected one, because several modules may share a
// page and a page answers per module. One open record anywhere is enough for true.
bool WorkspaceScreen::hasOpenRecord() const {
    for (int module = 0; module < ErpModules::count; ++module) {
        if (modulePage(module)->hasRecord(module))
            return true;
    }
    return false;
}

QString WorkspaceScreen::catalogCategory() const { return m_catalogPage->category(); }

const QList<LookupValue>& WorkspaceScreen::catalogCategories() const { return m_catalogPage->categories(); }

// Rail and top bar connect their buttons through lambdas that read m_drawer when clicked, so the
// drawer may be created after them. It stays out of the layout and takes no room from the panel;
// as the youngest child it also starts above its siblings.
void WorkspaceScreen::build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(rail());
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar());
    column->addWidget(contentPanel(), 1);
    row->addLayout(column, 1);

    m_drawer = new WorkspaceDrawer(this);
    // The drawer's own choices pass true so that select() and logout() close it first; the same
    // actions started from the rail or the top bar leave it alone.
    connect(m_drawer, &WorkspaceDrawer::moduleChosen, this, [this](int index) { select(index, true); });
    connect(m_drawer, &WorkspaceDrawer::logoutChosen, this, [this] { logout(true); });

    // The keyboard's refresh stands for pulling the list down.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    // Unlike the top bar's button, which refresh() disables during a load, the shortcut also works
    // while one is running. The new load then raises the generation and the earlier answer is
    // dropped.
    connect(reload, &QShortcut::activated, this, [this] { startLoad(); });
}

QWidget* WorkspaceScreen::rail() {
    auto* rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("rail"));
    // 72 minus the side margins of 12 each leaves 48 pixels, enough for the 40 pixel logo with 4
    // to spare on either side. Changing one of these numbers means checking the others.
    rail->setFixedWidth(72);
    setBackground(rail, QColor(0xFF, 0xFF, 0xFF));
    auto* layout = new QVBoxLayout(rail);
    layout->setContentsMargins(12, 14, 12, 14);
    layout->setSpacing(10);

    auto* logo = new QLabel(rail);
    logo->setObjectName(QStringLiteral("railLogo"));
    logo->setAccessibleName(QStringLiteral("Norvane"));
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/logo-nv.png"))
                        .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    QToolButton* menu = WorkspaceTopBar::iconButton(WorkspaceIcons::icon(WorkspaceIcon::Menu, NorvaneTheme::onSurface()),
                                                    QStringLiteral("Menu"), QStringLiteral("menuButton"), rail);
    connect(menu, &QToolButton::clicked, this, [this] { m_drawer->openDrawer(); });
    layout->addWidget(menu, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    QToolButton* leave = WorkspaceTopBar::iconButton(NorvaneIcons::logout(NorvaneTheme::onSurface()),
                                                     QStringLiteral("Sair"), QStringLiteral("railLogout"), rail);
    connect(leave, &QToolButton::clicked, this, [this] { logout(); });
    layout->addWidget(leave, 0, Qt::AlignHCenter);
    return rail;
}

// Keeps the bar's title label and refresh button in members because refresh() sets the text of one
// and the enabled state of the other; it must therefore run before the first refresh().
QWidget* WorkspaceScreen::topBar() {
    auto* bar = new WorkspaceTopBar(m_session, this);
    m_title = bar->title();
    m_refresh = bar->refreshButton();
    // Goes through select() like a module choice, but select() turns this index into runPos() and
    // the module on screen stays selected.
    connect(bar, &WorkspaceTopBar::posChosen, this, [this] { select(WorkspaceModules::pos); });
    connect(bar, &WorkspaceTopBar::aiChosen, this, [this] { openAi(); });
    connect(bar, &WorkspaceTopBar::shortcutChosen, this,
            [this](int index) { openShortcut(WorkspaceModules::topShortcuts().at(index)); });
    connect(bar, &WorkspaceTopBar::refreshChosen, this, [this] { startLoad(); });
    connect(bar, &WorkspaceTopBar::logoutChosen, this, [this] { logout(); });
    return bar;
}

QWidget* WorkspaceScreen::contentPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("contentPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);

    m_filterArea = new QWidget(panel);
    m_filterArea->setObjectName(QStringLiteral("filterArea"));
    auto* filterLayout = new QVBoxLayout(m_filterArea);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_filterArea);

    // The search field is created here but not added to this layout, and it starts hidden. It has
    // to exist whichever module is selected, since select() clears it on every change of module.
    m_search = new QLineEdit(panel);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setMaxLength(NorvaneService::maxQueryLength);
    m_search->addAction(WorkspaceIcons::icon(WorkspaceIcon::Search, NorvaneTheme::outline()),
                        QLineEdit::LeadingPosition);
    QAction* clear = m_search->addAction(WorkspaceIcons::icon(WorkspaceIcon::Clear, NorvaneTheme::outline()),
                                         QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setToolTip(QStringLiteral("Limpar pesquisa"));
    clear->setText(QStringLiteral("Limpar pesquisa"));
    connect(clear, &QAction::triggered, this, [this] { clearSearch(); });
    // textEdited is emitted for the user's typing and not for changes made by code. The clear()
    // calls in select() and clearSearch() therefore do not start the debounce; with textChanged
    // they would.
    connect(m_search, &QLineEdit::textEdited, this, [this] { delayedLoad(); });
    m_search->hide();

    m_progress = NorvaneTheme::thinProgressBar(4, NorvaneTheme::primaryContainer(), panel);
    m_progress->setObjectName(QStringLiteral("listProgress"));
    layout->addWidget(m_progress);

    // A stacked widget shows the first page it was given, which is the error card here. It stays
    // current until refreshBody() picks the page that fits the state, so refresh() has to follow
    // build() before the screen is shown.
    m_body = new QStackedWidget(panel);
    m_body->setObjectName(QStringLiteral("contentBody"));
    layout->addWidget(m_body, 1);

    // The error card.
    m_errorPage = new QWidget(m_body);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    auto* errorContent = new QWidget;
    auto* errorContentLayout = new QVBoxLayout(errorContent);
    errorContentLayout->setContentsMargins(18, 16, 18, 16);
    errorContentLayout->setSpacing(12);
    m_errorLabel = new QLabel(errorContent);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    // The message can come from the back office, so it is shown literally: a "<b>" in it appears
    // as text instead of being taken for markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, NorvaneTheme::error());
    m_errorLabel->setPalette(errorPalette);
    errorContentLayout->addWidget(m_errorLabel);
    // Retrying starts again at page 0, also when it was a later page that failed. The rows kept by
    // that failure are then dropped with the fresh load.
    QPushButton* retry = WorkspaceFilterBar::button(
        QStringLiteral("Tentar novamente"), this, [this] { startLoad(); }, true);
    retry->setObjectName(QStringLiteral("retryButton"));
    errorContentLayout->addWidget(retry, 0, Qt::AlignLeft);
    QWidget* errorCard = WorkspaceFilterBar::paper(errorContent);
    errorCard->setObjectName(QStringLiteral("errorCard"));
    errorLayout->addWidget(errorCard);
    errorLayout->addStretch(1);
    m_body->addWidget(m_errorPage);

    // The centred texts: asking for a filter, nothing found.
    m_messagePage = new QWidget(m_body);
    auto* messageLayout = new QVBoxLayout(m_messagePage);
    m_messageLabel = new QLabel(m_messagePage);
    m_messageLabel->setObjectName(QStringLiteral("listMessage"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    QPalette messagePalette = m_messageLabel->palette();
    messagePalette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    m_messageLabel->setPalette(messagePalette);
    messageLayout->addWidget(m_messageLabel);
    m_body->addWidget(m_messagePage);

    // The home dashboard.
    m_dashboardScroll = new QScrollArea(m_body);
    m_dashboardScroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_dashboardScroll->setFrameShape(QFrame::NoFrame);
    // The dashboard follows the width of the viewport, which is why the horizontal scroll bar can
    // be switched off below; its height may still exceed the viewport and scroll.
    m_dashboardScroll->setWidgetResizable(true);
    m_dashboardScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dashboardScroll->viewport()->setAutoFillBackground(false);
    m_dashboardScroll->setStyleSheet(workspaceScrollBarSheet());
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns and deletes it.
    m_dashboard = new WorkspaceDashboard;
    m_dashboard->setObjectName(QStringLiteral("dashboard"));
    m_dashboardScroll->setWidget(m_dashboard);
    m_body->addWidget(m_dashboardScroll);

    // The module list: the customers and suppliers header or the result count, the
    // framed table and "Carregar mais".
    m_listPage = new QWidget(m_body);
    auto* listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    // The entities page supplies this header. refreshBody() shows either it or the result count,
    // depending on the module, so both sit in the same layout.
    m_entityHeader = m_entitiesPage->listHeader();
    listLayout->addWidget(m_entityHeader);
    m_resultCount = new QLabel(m_listPage);
    m_resultCount->setObjectName(QStringLiteral("resultCount"));
    m_resultCount->setTextFormat(Qt::PlainText);
    listLayout->addWidget(m_resultCount);
    listLayout->addWidget(nvModuleTable(), 1);
    // The current account shows its rows in its own grid.
    QWidget* accountGrid = m_accountPage->grid();
    // Table frame and account grid both have stretch 1. A layout gives no room to hidden widgets,
    // so whichever of the two refreshBody() shows takes the whole height.
    accountGrid->setParent(m_listPage);
    accountGrid->hide();
    listLayout->addWidget(accountGrid, 1);
    m_loadMore = WorkspaceFilterBar::button(
        QStringLiteral("Carregar mais"), this, [this] { startLoad(true); }, true);
    m_loadMore->setObjectName(QStringLiteral("loadMore"));
    listLayout->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    m_body->addWidget(m_listPage);

    m_recordPage = recordPanel();
    m_body->addWidget(m_recordPage);

    // The debt receipt module shows its own view instead of the filter bar and the list.
    m_debtPage = m_debtReceiptPage->view();
    m_body->addWidget(m_debtPage);
    return panel;
}

// Starts no list load itself: it brings the shell into the state of a freshly chosen module and
// leaves the rest to the page's prepare(). Choosing the module that is already selected takes the
// same path, so its records, filter and rows are reset too.
void WorkspaceScreen::select(int index, bool drawer) {
    if (drawer)
        m_drawer->closeDrawer();
    // The point of sale is an action and not a module to show. Returning here, before anything is
    // reset, keeps the current module, its rows and its open record for when the page closes.
    if (index == WorkspaceModules::pos) {
        runPos();
        return;
    }
    // A keystroke still waiting in the debounce would otherwise start a load in the module chosen
    // next.
    m_debounce.stop();
    m_search->clear();
    // The records and the filters that belong to the module left are dropped.
    for (WorkspaceModulePage* page : findChildren<WorkspaceModulePage*>(Qt::FindDirectChildrenOnly))
        page->leave();

    m_moduleIndex = index;
    // The rows on screen belong to the module they were loaded for: drop them, and any
    // answer still in flight, before the new module prepares its list.
    ++m_generation;
    m_model->setColumns(index, ErpModules::columns(index));
    replaceRows({});
    m_total = 0;
    m_page = 0;
    m_error.reset();
    // Set before refresh(), because an empty list that is not loading is drawn as "nothing found";
    // with the flag on, the progress bar shows instead.
    m_loading = true;
    refresh();
    scrollContentToTop(false);
    // Comes last because the page can call back into the shell, for instance to start the load,
    // and must then find the new index, the empty rows and the raised generation in place.
    selectedPage()->prepare(index);
}

// Raises the generation and stops the debounce before closing, so that neither a pending answer
// nor a pending keystroke changes the list while the page goes away.
void WorkspaceScreen::logout(bool drawer) {
    ++m_generation;
    m_debounce.stop();
    if (drawer)
        m_drawer->closeDrawer();
    PageStack::closePage(this);
}

// Agenda and Kanban are recognised by their label and open as full pages, so renaming one of those
// labels in the shortcut list breaks its branch here. Other shortcuts select their module, and one
// without a module does nothing.
void WorkspaceScreen::openShortcut(const WorkspaceModules::TopShortcut& shortcut) {
    // Nothing waits for these pages, and nothing follows their close.
    if (shortcut.label == u"Agenda") {
        PageStack::show(QPointer<QWidget>(this), new AgendaScreen(m_service, m_session));
    } else if (shortcut.label == u"Kanban") {
        PageStack::show(QPointer<QWidget>(this), new WorkspaceKanbanPage(m_service, m_session));
    } else if (shortcut.module) {
        select(*shortcut.module);
    }
}

void WorkspaceScreen::openAi() {
    // Nothing waits for the assistant's page, and nothing follows its close.
    PageStack::show(QPointer<QWidget>(this), new AiScreen(m_session));
}

void WorkspaceScreen::openToolPage(const QString& objectName, const QString& title, const QString& message) {
    auto* page = new WorkspaceToolPage(title, message, QStringLiteral("Voltar"));
    page->setObjectName(objectName);
    // Nothing waits for these pages, and nothing follows their close.
    PageStack::show(QPointer<QWidget>(this), page);
}

// The outermost step of the point of sale. select() drops the returned task, so an exception
// leaving this coroutine would reach nobody; it is caught here and shown as a snack bar, provided
// the workspace still exists.
QCoro::Task<void> WorkspaceScreen::runPos() {
    QPointer<WorkspaceScreen> self(this);
    try {
        QCoro::Task<void> pos = openPos();
        co_await pos;
    } catch (...) {
        // The page failed; the language is back, the workspace stays as it was and says why.
        if (self)
            showSnackBar(NorvaneErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<void> WorkspaceScreen::openPos() {
    QPointer<WorkspaceScreen> self(this);
    // Read before the page opens, since the setting may differ afterwards. An empty value is kept
    // as such and means that no language was configured, in which case the device's is followed
    // again.
    const std::optional<QString> remembered = PosLocaleController::configuredCode();
    std::optional<bool> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<bool>> shown = showPosPage();
        result = co_await shown;
    } catch (...) {
        // Stored and not handled here, so that the language is put back after a failure as well as
        // after a normal close. That step uses static calls and works even if the workspace is
        // gone by then.
        failure = std::current_exception();
    }
    // The point of sale runs in the device configuration's language; the workspace goes
    // back to the one it had.
    if (remembered)
        PosLocaleController::useConfiguredCode(*remembered);
    else
        PosLocaleController::followDevice();
    if (failure)
        std::rethrow_exception(failure);
    // An empty result, left by a page that closed without finishing, does not compare equal to
    // true, and neither does false; just an explicit true ends the session.
    if (self && result == true) {
        QCoro::Task<void> ending = sessionEnded();
        co_await ending;
    }
}

QCoro::Task<std::optional<bool>> WorkspaceScreen::showPosPage() {
    // The point of sale talks to the back office this workspace's client uses; its page
    // ends with true when it found the session ended.
    auto* page = new EmbeddedPosScreen(m_session, m_service ? m_service->endpoint : QUrl());
    // Shared between this coroutine and the lambda on the page, so the value can still be read
    // after the page has been destroyed. It stays empty if the page never emits finished. No
    // member is touched after the wait, because the workspace may be gone too.
    auto result = std::make_shared<std::optional<bool>>();
    connect(page, &EmbeddedPosScreen::finished, page, [result, page] { *result = page->result(); });
    QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(this), page);
    co_await shown;
    co_return *result;
}

QCoro::Task<void> WorkspaceScreen::sessionEnded() {
    // A list load and the point of sale can both find the session over. The second caller returns
    // at once, without waiting for the open dialog, so the user sees one message.
    if (m_sessionEnding)
        co_return;
    m_sessionEnding = true;
    QPointer<WorkspaceScreen> self(this);

    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("sessionEndedDialog"));
    dialog->setWindowTitle(NorvaneErrorText::sessionTitle());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    auto* text = new QLabel(NorvaneErrorText::localize(QStringLiteral("A sessão terminou. Volte a entrar."),
                                                       QStringLiteral("SESSION_INVALID")),
                            dialog);
    text->setObjectName(QStringLiteral("sessionEndedText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("sessionEndedOk"));
    ok->setProperty("variant", QStringLiteral("text"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(360);

    // The dialog is a child of the screen and is destroyed with it. If that happens during the
    // wait, the guard becomes null and the delete does nothing instead of freeing the dialog
    // twice.
    QPointer<QDialog> guard(dialog);
    // The outcome is not looked at: OK and Escape both lead to the closing of the page.
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
    co_await closed;
    delete guard.data();
    if (self)
        PageStack::closePage(this);
}

// Moves the bars of the table, the dashboard and the record panel together, though one of them at
// most is on screen, so a page shown later does not open at an old position.
void WorkspaceScreen::scrollContentToTop(bool animated) {
    QScrollBar* bars[] = {m_table->verticalScrollBar(), m_dashboardScroll->verticalScrollBar(),
                          m_recordPage->verticalScrollBar()};
    for (QScrollBar* bar : bars) {
        // A bar already at the top needs no animation. Without one requested, the bar jumps there
        // directly.
        if (!animated || bar->value() == bar->minimum()) {
            bar->setValue(bar->minimum());
            continue;
        }
        // The bar is the animation's parent, so destroying the bar in mid-scroll ends the
        // animation too; otherwise it deletes itself when it stops.
        auto* scroll = new QPropertyAnimation(bar, "value", bar);
        scroll->setDuration(scrollToTopMs);
        scroll->setEasingCurve(QEasingCurve::OutCubic);
        scroll->setStartValue(bar->value());
        scroll->setEndValue(bar->minimum());
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
    }
}
