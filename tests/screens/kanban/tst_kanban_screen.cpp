#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <algorithm>
#include <QStackedWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <memory>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_fit.h"
#include "screen_test_support.h"
#include "screens/workspace/kanban/kanban_board_column.h"
#include "screens/workspace/kanban/kanban_card_dialog.h"
#include "screens/workspace/kanban/kanban_card_tile.h"
#include "screens/workspace/kanban/kanban_permissions_dialog.h"
#include "screens/workspace/kanban/kanban_screen.h"
#include "services/document_print_native.h"
#include "services/norvane_service.h"
#include "services/write_outcome.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_kanban_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/entity_google_map.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"

namespace {

// Shared by init(), which gives it to the user "solo", and by the sign-in in
// opensFromTheWorkspace(). The two uses must stay the same or that sign-in fails.
const QString kPassword = QStringLiteral("segredo-123");

// Builds an answer that does arrive but carries "Confirmado" = "0". That is a different case from
// an error row, which is a refusal, and from ScriptedReply::silence(), where no answer comes and
// the request times out. Tests expect KanbanService::unconfirmedText() after it.
ScriptedReply unconfirmed() {
    ScriptedReply reply = ScriptedReply::withRows({Row{{QStringLiteral("Confirmado"), QStringLiteral("0")}}});
    reply.replaceRows = true;
    return reply;
}

// Chooses the entry shown as `label` in a pick-list, as a user does.
bool chooseInList(NvValueList* list, const QString& label) {
    // A null list is accepted so that a failed lookup or cast at the call site ends as a failed
    // QVERIFY there instead of a crash. A disabled list counts as failure too, since a user could
    // not open it.
    if (!list || !list->isEnabled())
        return false;
    // The dialog is read straight after the click, with no wait between. This works only while the
    // list opens its dialog within the click and without blocking in an event loop of its own.
    QTest::mouseClick(list, Qt::LeftButton);
    ValueListDialog* dialog = list->openDialog();
    if (!dialog)
        return false;
    const QStringList labels = dialog->shownLabels();
    // The match is exact and case-sensitive, and the first of two equal labels wins. indexOf()
    // gives -1 for an unknown label.
    const int row = int(labels.indexOf(label));
    if (row < 0) {
        // The dialog is closed before reporting failure, so that it does not stay open over
        // whatever the caller does next.
        dialog->reject();
        return false;
    }
    dialog->chooseRow(row);
    return true;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. initTestCase() runs once, init()
// and cleanup() surround every test function and every data row, and a slot ending in _data
// supplies the rows for the slot of the same name without that ending.
class TestKanbanScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensFromTheWorkspace();
    void showsTheBoardsOfTheTemplate();
    void boardTitleIsShownAsTyped_data();
    void boardTitleIsShownAsTyped();
    void withoutATemplateNothingLoads();
    void filtersTheCards();
    void columnViewSettingsAndReset();
    void dragsACardToAnAllowedColumn();
    void showsARefusedMove();
    void createsACardWithItsKeptId();
    void refreshesOnTheClock();
    void onlyTheLatestLoadIsShown();
    void refusedTabWriteKeepsTheInput();
    void writeWithoutReplyIsReadBack_data();
    void writeWithoutReplyIsReadBack();
    void editsEveryFieldTypeAndSaves();
    void validatesBeforeSaving();
    void waitAsksBeforeDroppingEdits();
    void addsANoteAndAFile_data();
    void addsANoteAndAFile();
    void usersTabAndPermissions();
    void linksOpenOnlyWebAddresses();
    void screenshotsOfTheTabs();
    void fitsASmallScreen_data();
    void fitsASmallScreen();

private:
    KanbanScreen* openScreen(QSize size = QSize(1300, 860));
    KanbanCardDialog* openCard(const QString& cardId);
    // Looks up a descendant by type and object name. A null root gives null, so lookups can be
    // nested: find<QLabel>(find<QWidget>(screen, "kanbanBoard-1"), "boardTitle") yields null when
    // the column is absent. The nesting matters because columns, tiles and field rows reuse names
    // such as "boardTitle" and "fieldError", and an unscoped search would return some other
    // column's label.
    template <typename T>
    T* find(QWidget* root, const QString& name) const {
        return root ? root->findChild<T*>(name) : nullptr;
    }
    // Counts the requests of one action that reached the current back office. init() replaces that
    // object, so the count starts at zero for each row; after openScreen() with a template,
    // "Kanban.Query" already stands at 1. Tests that must prove nothing was sent compare it before
    // and after.
    int requests(const QString& action) const { return TestSupport::requestsOf(*m_backOffice, action); }
    void drop(const QString& cardId, const QString& toBoard, bool* accepted);
    void shot(QWidget* widget, const QString& name);

    // The directory and the certificate are prepared once in initTestCase() and serve the whole
    // run, while the back offices that listen with the certificate come and go.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    StandInKanbanBoards m_boards;
    // Screens get this as a raw pointer, so it has to outlive m_window.
    std::unique_ptr<NorvaneService> m_service;
    // Owns the page stack and, through Qt parenting, the pages and dialogs in it. Resetting it
    // takes down the whole widget tree.
    std::unique_ptr<QWidget> m_window;
    // Points into m_window and owns nothing; cleanup() clears it once the window is gone.
    PageStack* m_stack = nullptr;
    // Becomes null by itself when the window deletes the screen, which lets the waiting code in
    // openScreen() notice a screen that vanished while events ran.
    QPointer<KanbanScreen> m_screen;
    NorvaneSession m_session;
    // Addresses passed to the launcher installed in initTestCase(). An empty list proves that
    // nothing was opened.
    QList<QUrl> m_opened;
};

void TestKanbanScreen::initTestCase() {
    NorvaneTheme::apply(*qApp);
    // The expected texts in these tests are Portuguese, so the language is fixed here instead of
    // depending on the machine's settings.
    PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // Replaces the opening of addresses for the whole run: each one is recorded in m_opened and no
    // browser starts. Returning true reports the opening as successful, so the screens show no
    // error for it.
    DocumentPrintNative::setLauncher([this](const QUrl& address) {
        m_opened.append(address);
        return true;
    });
}

void TestKanbanScreen::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    m_boards = installKanbanActions(*m_backOffice);
    m_backOffice->setPassword(QStringLiteral("solo"), kPassword);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
    // The launcher lives for the whole run, so addresses recorded by an earlier test have to be
    // dropped for the size comparisons to hold.
    m_opened.clear();
}

// Takes things down from user to used. The window goes first because its screens hold the service
// pointer, then the service, then pending events are run off while the back office still exists,
// and the back office goes last.
void TestKanbanScreen::cleanup() {
    m_window.reset();
    m_stack = nullptr;
    m_service.reset();
    TestSupport::settleEvents();
    m_backOffice.reset();
}

// Shows a Kanban screen in a window of the given size and waits up to 5 seconds for its first load
// to end. Returns null if the window is not exposed or the load does not end. A load that ended in
// an error still counts as ended, so withoutATemplateNothingLoads() gets its screen and reads
// error() from it.
KanbanScreen* TestKanbanScreen::openScreen(QSize size) {
    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    m_screen = new KanbanScreen(m_service.get(), m_session);
    // show() wants a widget to start from. A new stack may have no current page yet, so the window
    // itself stands in for it.
    PageStack::show(QPointer<QWidget>(m_stack->currentWidget() ? m_stack->currentWidget() : m_window.get()),
                    m_screen.data());
    // Covers a stack that still has no current page after show(). Adding the screen here gives it
    // a place in the window, and so an owner that deletes it.
    if (!m_stack->currentWidget())
        m_stack->addWidget(m_screen);
    (void)QTest::qWaitFor([this] { return m_screen && !m_screen->isLoading(); }, 5000);
    // The pointer is tested again because the wait ran the event loop, during which the screen
    // could have been deleted.
    return m_screen && !m_screen->isLoading() ? m_screen.data() : nullptr;
}

// Opens a card as a user does, through the tile's own button, and waits up to 5 seconds until the
// dialog exists, its data tab has loaded and its fields are there. An unknown card gives null.
// When the time runs out the result is whatever the last look found, so a non-null dialog is not
// by itself proof that the fields arrived.
KanbanCardDialog* TestKanbanScreen::openCard(const QString& cardId) {
    auto* tile = find<KanbanCardTile>(m_screen, QStringLiteral("kanbanCard-") + cardId);
    if (!tile)
        return nullptr;
    QTest::mouseClick(find<QPushButton>(tile, QStringLiteral("cardOpen")), Qt::LeftButton);
    KanbanCardDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Searched again on every poll, since the dialog does not have to exist when the click
            // returns.
            dialog = m_screen->findChild<KanbanCardDialog*>();
            return dialog && !dialog->isTabLoading(KanbanCardDialog::Data) && !dialog->fields().isEmpty();
        },
        5000);
    return dialog;
}

// Plays a drag by sending the enter and drop events straight to the column, without starting a
// real drag. *accepted tells whether the column took the drag. A failed QVERIFY here leaves only
// this helper, with *accepted as the caller set it, so callers start it at the opposite of what
// they expect.
void TestKanbanScreen::drop(const QString& cardId, const QString& toBoard, bool* accepted) {
    auto* tile = find<KanbanCardTile>(m_screen, QStringLiteral("kanbanCard-") + cardId);
    auto* column = find<KanbanBoardColumn>(m_screen, QStringLiteral("kanbanBoard-") + toBoard);
    QVERIFY(tile && column);
    // The tile makes the data, so the column receives what a real drag of that card would carry.
    // Both events only borrow the pointer, and this owner keeps it alive until the second one has
    // been handled.
    std::unique_ptr<QMimeData> data(KanbanCardTile::mimeData(tile->card()));
    const QPoint at = column->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(column, &enter);
    *accepted = enter.isAccepted();
    // Qt delivers no drop to a widget that refused the drag, so the helper stops here as well and
    // the column never sees one.
    if (!*accepted)
        return;
    QVERIFY(column->highlighted());
    QDropEvent dropEvent(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(column, &dropEvent);
}

// Saves the widget as a PNG under the given name. A save that fails marks the test as failed,
// though the caller's remaining steps still run.
void TestKanbanScreen::shot(QWidget* widget, const QString& name) {
    // Widgets added to a shown page appear on the next turn of the event loop.
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(widget, name + QStringLiteral(".png")));
}

// The top bar's "Kanban" opens the boards with the workspace's client and session.
void TestKanbanScreen::opensFromTheWorkspace() {
    TestSupport::useAsDefaultHost(*m_backOffice);
    TestSupport::forgetStoredPreferences();
    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    auto* login = new LoginScreen(m_service.get());
    QVERIFY(TestSupport::showLoginPage(m_window.get(), m_stack, login, QSize(1280, 800)));
    WorkspaceScreen* workspace =
        TestSupport::signInToWorkspace(m_window.get(), m_stack, QStringLiteral("solo"), kPassword);
    QVERIFY(workspace);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("shortcut2")), Qt::LeftButton);
    QTRY_COMPARE(m_stack->currentWidget()->objectName(), QStringLiteral("kanbanPage"));
    auto* page = qobject_cast<KanbanScreen*>(m_stack->currentWidget());
    QVERIFY(page);
    QTRY_VERIFY(!page->isLoading());
    QCOMPARE(page->boards().size(), 3);
    // findChild() filters by type as well as by name: "kanbanCard-c1" must not turn up as a QLabel
    // and must turn up as a KanbanCardTile.
    QVERIFY(m_window->findChild<QLabel*>(QStringLiteral("kanbanCard-c1")) == nullptr);
    QVERIFY(page->findChild<KanbanCardTile*>(QStringLiteral("kanbanCard-c1")));
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("pageBack")), Qt::LeftButton);
    // Compares pointers, so going back must return to the same workspace object and not to a newly
    // built one.
    QTRY_COMPARE(qobject_cast<WorkspaceScreen*>(m_stack->currentWidget()), workspace);
}

void TestKanbanScreen::showsTheBoardsOfTheTemplate() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->templateCode(), QStringLiteral("PROJ"));
    // The load has to carry the template code, the signed-in user and both tick boxes as "0" or
    // "1". The request is read from the back office, so this tests what was really sent.
    const ReceivedRequest query = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Query"));
    QCOMPARE(query.content.value(u"Cards"), QStringLiteral("PROJ"));
    QCOMPARE(query.content.value(u"User"), QStringLiteral("solo"));
    QCOMPARE(query.content.value(u"Begin"), QStringLiteral("2026-02-12").left(0) + find<QLineEdit>(screen, QStringLiteral("kanbanBegin"))->text());
    QCOMPARE(query.content.value(u"Open"), QStringLiteral("0"));
    QCOMPARE(query.content.value(u"Agenda"), QStringLiteral("0"));
    QCOMPARE(screen->shownCards(QStringLiteral("1")), (QStringList{"c1", "c2"}));
    // The header reads title, shown cards and the board's maximum: c1 and c2 on a board with a
    // maximum of 10 give "Ideias (2 / 10)".
    QCOMPARE(find<QLabel>(find<QWidget>(screen, QStringLiteral("kanbanBoard-1")), QStringLiteral("boardTitle"))->text(),
             QStringLiteral("Ideias (2 / 10)"));
    // Markup in a card's text is shown as plain text, without its tags.
    auto* c2 = find<KanbanCardTile>(screen, QStringLiteral("kanbanCard-c2"));
    QCOMPARE(find<QLabel>(c2, QStringLiteral("cardDescription"))->text(),
             QStringLiteral("Pedir propostas a três fornecedores & comparar."));
    QCOMPARE(find<QLabel>(c2, QStringLiteral("cardDescription"))->textFormat(), Qt::PlainText);
    QVERIFY(find<QLabel>(find<QWidget>(screen, QStringLiteral("kanbanCard-c5")), QStringLiteral("cardLocked")));

    // "Abertos?" leaves out the done card.
    QTest::mouseClick(find<QCheckBox>(screen, QStringLiteral("kanbanOpenOnly")), Qt::LeftButton);
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Query")).content.value(u"Open"),
             QStringLiteral("1"));
    QCOMPARE(screen->shownCards(QStringLiteral("3")), QStringList{});

    // A bad period sends nothing.
    const int sent = requests(QStringLiteral("Kanban.Query"));
    auto* begin = find<QLineEdit>(screen, QStringLiteral("kanbanBegin"));
    begin->setText(QStringLiteral("abc"));
    // Return in a date field asks for a load. With "abc" as the start date the attempt ends in the
    // screen itself, as an error text and an unchanged request count.
    QTest::keyClick(begin, Qt::Key_Return);
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->error().value_or(QString()), QStringLiteral("Verifique o intervalo de datas."));
    QVERIFY(find<QWidget>(screen, QStringLiteral("kanbanErrorBanner"))->isVisible());
    QCOMPARE(requests(QStringLiteral("Kanban.Query")), sent);
    // The failed attempt leaves the boards of the last good load on the screen next to the error
    // banner.
    QCOMPARE(screen->boards().size(), 3);
    shot(m_window.get(), QStringLiteral("kanban-board-error"));
}

// These titles contain the markers that QString::arg() replaces. With chained calls on "%1 (%2 /
// %3)", the title "Plano %1" would first give "Plano %1 (%2 / %3)"; the count 1 would then land in
// the title, and the maximum 10 in place of the count: "Plano 1 (10 / %3)".
void TestKanbanScreen::boardTitleIsShownAsTyped_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("a first placeholder") << QStringLiteral("Plano %1");
    QTest::newRow("the placeholders of the count") << QStringLiteral("Fila %2 / %3");
    QTest::newRow("every placeholder and a percent") << QStringLiteral("%1%2%3 a 100%");
}

// The column header puts the count beside the board's title: a title holding "%1" or "%2"
// is shown as typed, and the count stays right.
void TestKanbanScreen::boardTitleIsShownAsTyped() {
    QFETCH(QString, title);
    QString quoted = title;
    // Queued before openScreen(), because the screen's first load already asks for it. The payload
    // is not strict JSON: keys are bare and texts stand in single quotes, so a title in the data
    // rows must not contain a single quote. It describes one board with one card and a maximum of
    // 10.
    m_backOffice->script(QStringLiteral("Kanban.Query"),
                         ScriptedReply::withRows({Row{{QStringLiteral("Payload"),
                                                       QStringLiteral("{id: '1', title: '") + quoted +
                                                           QStringLiteral("', color: 'Khaki', max: 10, dragTo: [], "
                                                                          "item: [{id: 'c1', label: 'Um'}]}")}}}));
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    auto* header = find<QLabel>(find<QWidget>(screen, QStringLiteral("kanbanBoard-1")), QStringLiteral("boardTitle"));
    QVERIFY(header);
    // The expectation is joined with + and not with arg(), so it cannot suffer from the
    // replacement it tests for.
    QCOMPARE(header->text(), title + QStringLiteral(" (1 / 10)"));
}

void TestKanbanScreen::withoutATemplateNothingLoads() {
    // The lookup fails first: "Tentar novamente" prepares again.
    m_backOffice->script(QStringLiteral("Kanban.Lookup"),
                         ScriptedReply::errorRow(TestSupport::errorRow(QStringLiteral("Sem acesso."), QStringLiteral("Erro_X"))));
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    QCOMPARE(screen->error().value_or(QString()), QStringLiteral("Sem acesso."));
    // This lookup succeeds but lists only a user and no template. The error goes away, yet there
    // is nothing to load, which is a different state from the failure before it.
    m_backOffice->script(QStringLiteral("Kanban.Lookup"),
                         TestSupport::rowsReply({Row{{QStringLiteral("Kind"), QStringLiteral("User")},
                                                     {QStringLiteral("Code"), QStringLiteral("solo")}}}));
    QTest::mouseClick(find<QPushButton>(screen, QStringLiteral("kanbanRetry")), Qt::LeftButton);
    QTRY_VERIFY(!screen->isLoading() && !screen->error());
    // One lookup from opening the screen and one from the retry button.
    QCOMPARE(requests(QStringLiteral("Kanban.Lookup")), 2);
    QVERIFY(find<QLabel>(screen, QStringLiteral("kanbanEmpty"))->isVisible());
    QCOMPARE(find<QLabel>(screen, QStringLiteral("kanbanEmpty"))->text(),
             QStringLiteral("Não há quadros Kanban ativos nesta empresa."));
    // Both buttons are pressed without a template. Neither may reach the back office, since a
    // query or a new card would have no template to refer to.
    QTest::mouseClick(find<QPushButton>(screen, QStringLiteral("kanbanCreate")), Qt::LeftButton);
    QTest::mouseClick(find<QToolButton>(screen, QStringLiteral("kanbanReload")), Qt::LeftButton);
    // Gives a request that was sent by mistake the chance to arrive. Without this turn of the
    // event loop the zero counts below would prove nothing.
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Query")), 0);
    QCOMPARE(requests(QStringLiteral("Kanban.Create")), 0);
}

// Filtering works on the cards already loaded. The request count taken at the start is compared at
// the very end, after text, priority and progress filters have all been used.
void TestKanbanScreen::filtersTheCards() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    const int sent = requests(QStringLiteral("Kanban.Query"));
    TestSupport::typeText(find<QLineEdit>(screen, QStringLiteral("kanbanFilterText")), QStringLiteral("invent"));
    // Cards that do not match are hidden at first: "invent" leaves c3 in the second column and
    // empties the first, which then shows its "no cards" label.
    QCOMPARE(screen->shownCards(QStringLiteral("2")), QStringList{"c3"});
    QCOMPARE(screen->shownCards(QStringLiteral("1")), QStringList{});
    QVERIFY(find<QLabel>(find<QWidget>(screen, QStringLiteral("kanbanBoard-1")), QStringLiteral("boardNoCards")));
    find<QLineEdit>(screen, QStringLiteral("kanbanFilterText"))->clear();

    // The priority filter with hide off dims the others and keeps them in the count.
    QVERIFY(chooseInList(find<NvValueList>(screen, QStringLiteral("kanbanPriority")), QStringLiteral("Alta")));
    // With hiding still on, only the card of priority "Alta" remains. The click that follows turns
    // hiding off, and c4 and c5 come back dimmed.
    QCOMPARE(screen->shownCards(QStringLiteral("2")), QStringList{"c3"});
    QTest::mouseClick(find<QCheckBox>(screen, QStringLiteral("kanbanHideNonMatching")), Qt::LeftButton);
    QCOMPARE(screen->shownCards(QStringLiteral("2")), (QStringList{"c3", "c4", "c5"}));
    // Dimmed cards still count, so the header says 3 of 5 although only c3 matches.
    QCOMPARE(find<QLabel>(find<QWidget>(screen, QStringLiteral("kanbanBoard-2")), QStringLiteral("boardTitle"))->text(),
             QStringLiteral("Em curso (3 / 5)"));
    auto* dimmed = find<KanbanCardTile>(screen, QStringLiteral("kanbanCard-c4"));
    QVERIFY(!dimmed->matching());
    // A dimmed card does not open on a click.
    QTest::mouseClick(dimmed, Qt::LeftButton, {}, QPoint(10, 40));
    // Opening a card takes a turn of the event loop, so the check for no dialog has to wait for
    // one.
    TestSupport::settleEvents();
    QVERIFY(!screen->isDialogOpen());

    // The minimum progress.
    QTest::mouseClick(find<QCheckBox>(screen, QStringLiteral("kanbanHideNonMatching")), Qt::LeftButton);
    QVERIFY(chooseInList(find<NvValueList>(screen, QStringLiteral("kanbanPriority")), QStringLiteral("Todos")));
    // Setting the slider's value emits the same change signal as moving it, so the label and the
    // cards follow.
    find<QSlider>(screen, QStringLiteral("kanbanMinimumProgress"))->setValue(50);
    QCOMPARE(find<QLabel>(screen, QStringLiteral("kanbanMinimumProgressText"))->text(), QStringLiteral("50%"));
    QCOMPARE(screen->shownCards(QStringLiteral("2")), QStringList{"c4"});
    QCOMPARE(requests(QStringLiteral("Kanban.Query")), sent);
    shot(m_window.get(), QStringLiteral("kanban-board-filtered"));
}

void TestKanbanScreen::columnViewSettingsAndReset() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    // The columns use the same button names, so the button is looked up inside the column of the
    // given board.
    const auto press = [&](const QString& board, const QString& button) {
        QTest::mouseClick(find<QToolButton>(find<QWidget>(screen, QStringLiteral("kanbanBoard-") + board), button),
                          Qt::LeftButton);
    };
    press(QStringLiteral("2"), QStringLiteral("boardFirstToLast"));
    // The first card moves to the end: c3, c4, c5 becomes c4, c5, c3.
    QCOMPARE(screen->shownCards(QStringLiteral("2")), (QStringList{"c4", "c5", "c3"}));
    press(QStringLiteral("2"), QStringLiteral("boardReverse"));
    // Both settings are now on, and the reversal applies before the first card moves: c3, c4, c5
    // reversed is c5, c4, c3, and moving c5 to the end gives c4, c3, c5. The other order would
    // have given c3, c5, c4.
    QCOMPARE(screen->shownCards(QStringLiteral("2")), (QStringList{"c4", "c3", "c5"}));
    press(QStringLiteral("2"), QStringLiteral("boardWide"));
    QCOMPARE(find<QWidget>(screen, QStringLiteral("kanbanBoard-2"))->width(), 420);
    press(QStringLiteral("1"), QStringLiteral("boardHide"));
    QVERIFY(!find<QWidget>(screen, QStringLiteral("kanbanBoard-1")) ||
            find<QWidget>(screen, QStringLiteral("kanbanBoard-1"))->property("deleted").isValid() ||
            screen->shownCards(QStringLiteral("1")).isEmpty());
    // Set before the reset to show where the reset stops: hidden columns and card order go back to
    // their defaults, while the refresh interval stays at 3.
    screen->setRefreshMinutes(3);
    QTest::mouseClick(find<QPushButton>(screen, QStringLiteral("kanbanResetFilters")), Qt::LeftButton);
    QCOMPARE(screen->shownCards(QStringLiteral("1")), (QStringList{"c1", "c2"}));
    QCOMPARE(screen->shownCards(QStringLiteral("2")), (QStringList{"c3", "c4", "c5"}));
    QCOMPARE(screen->refreshMinutes(), 3);
}

void TestKanbanScreen::dragsACardToAnAllowedColumn() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    // Starts as true, the opposite of what the first drop must report. If the drag never reached
    // the column, the value would stay true and the test would fail.
    bool accepted = true;
    // "Ideias" lets its cards go to "Em curso" only.
    drop(QStringLiteral("c1"), QStringLiteral("3"), &accepted);
    QVERIFY(!accepted);
    // The column refuses the drag by itself, from the loaded board data, without asking the back
    // office.
    QCOMPARE(requests(QStringLiteral("Kanban.Move")), 0);
    drop(QStringLiteral("c1"), QStringLiteral("2"), &accepted);
    QVERIFY(accepted);
    // A confirmed move is followed by a reload, so both the write and the load have to end before
    // the columns are read.
    QTRY_VERIFY(!screen->isBusy() && !screen->isLoading());
    const ReceivedRequest move = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Move"));
    // "Query" carries the card's id and "State" the id of the board it goes to.
    QCOMPARE(move.content.value(u"Query"), QStringLiteral("c1"));
    QCOMPARE(move.content.value(u"State"), QStringLiteral("2"));
    // The stored place and the shown place are compared separately; a screen that moved only its
    // own tile would pass the second and fail here.
    QCOMPARE(m_boards.boardOf(QStringLiteral("c1")), QStringLiteral("2"));
    QVERIFY(screen->shownCards(QStringLiteral("2")).contains(QStringLiteral("c1")));
    QVERIFY(!screen->error());
}

void TestKanbanScreen::showsARefusedMove() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    // The move menu offers the boards that "Em curso" lists, in board order.
    auto* menuButton = find<QToolButton>(find<QWidget>(screen, QStringLiteral("kanbanCard-c3")),
                                         QStringLiteral("cardMoveMenu"));
    QVERIFY(menuButton);
    QCOMPARE(menuButton->toolTip(), QStringLiteral("Mover cartão"));
    const QList<QAction*> entries = menuButton->menu()->actions();
    // Two entries for three boards: the card's own board is not offered.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0)->text(), QStringLiteral("Ideias"));
    QCOMPARE(entries.at(1)->text(), QStringLiteral("Feito"));
    const int loads = requests(QStringLiteral("Kanban.Query"));
    // The entry is triggered directly, with no need to pop up the menu. For c3 the user "solo" is
    // denied the state change, yet the menu still offers the boards, so the refusal comes from the
    // back office and not from the screen.
    entries.at(1)->trigger();
    QTRY_VERIFY(!screen->isBusy());
    QCOMPARE(screen->error().value_or(QString()), QStringLiteral("Sem permissão para esta operação no cartão."));
    QCOMPARE(find<QLabel>(screen, QStringLiteral("kanbanError"))->text(),
             QStringLiteral("Sem permissão para esta operação no cartão."));
    // A refused write changed nothing, so the screen does not load again and the card stays in its
    // column.
    QCOMPARE(requests(QStringLiteral("Kanban.Query")), loads);
    QCOMPARE(m_boards.boardOf(QStringLiteral("c3")), QStringLiteral("2"));
    shot(m_window.get(), QStringLiteral("kanban-board-refused-move"));

    // A move the back office does not confirm.
    m_backOffice->script(QStringLiteral("Kanban.Move"), unconfirmed());
    bool accepted = false;
    drop(QStringLiteral("c4"), QStringLiteral("3"), &accepted);
    QVERIFY(accepted);
    QTRY_VERIFY(!screen->isBusy());
    QCOMPARE(screen->error().value_or(QString()), KanbanService::unconfirmedText());
}

void TestKanbanScreen::createsACardWithItsKeptId() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    auto* create = find<QPushButton>(screen, QStringLiteral("kanbanCreate"));
    QCOMPARE(create->text(), QStringLiteral("CRIAR"));
    // The first creation gets an unconfirmed answer, which leaves open whether the card exists.
    // That is the case in which a second attempt could create it twice.
    m_backOffice->script(QStringLiteral("Kanban.Create"), unconfirmed());
    QTest::mouseClick(create, Qt::LeftButton);
    QTRY_VERIFY(!screen->isBusy());
    QCOMPARE(screen->error().value_or(QString()),
             KanbanService::unconfirmedText() +
                 QStringLiteral("\nA próxima tentativa usa o mesmo identificador para não duplicar o cartão."));
    // The button changes its caption while an id is being kept, and returns to "CRIAR" once the
    // creation is confirmed.
    QCOMPARE(create->text(), QStringLiteral("CONFIRMAR CRIAÇÃO"));
    // The id arrives in the request, so it is chosen on this side. That is what lets a retry name
    // the same card again.
    const QString firstId = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Create")).content.value(u"Query");
    QCOMPARE(firstId.size(), 36);

    // The same button retries. The request must repeat the first id, so a card already created by
    // the first attempt is not duplicated.
    QTest::mouseClick(create, Qt::LeftButton);
    KanbanCardDialog* dialog = nullptr;
    // The assignment sits inside the condition so that each poll searches again. A confirmed
    // creation opens the new card's dialog, which makes the dialog the sign of success.
    QTRY_VERIFY((dialog = screen->findChild<KanbanCardDialog*>()) != nullptr);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Create")).content.value(u"Query"), firstId);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Create")).content.value(u"Cards"),
             QStringLiteral("PROJ"));
    QTRY_VERIFY(!dialog->fields().isEmpty());
    QCOMPARE(dialog->editorText(QStringLiteral("label")), QStringLiteral("Novo cartão"));
    QCOMPARE(create->text(), QStringLiteral("CRIAR"));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("headerCancel")), Qt::LeftButton);
    QTRY_VERIFY(!screen->isDialogOpen() && !screen->isLoading());
    // The card is found under the id it was created with, after the load that follows the closing
    // of the dialog.
    QVERIFY(screen->shownCards(QStringLiteral("1")).contains(firstId));

    // The next card has an id of its own.
    QTest::mouseClick(create, Qt::LeftButton);
    QTRY_VERIFY(screen->isDialogOpen());
    // Once a creation is confirmed its id is used up. Keeping it would make the next new card
    // refer to the previous one.
    QVERIFY(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Create")).content.value(u"Query") != firstId);
}

void TestKanbanScreen::refreshesOnTheClock() {
    // Created before the screen so that the controlled time is in place when the screen starts its
    // timers.
    ManualClock clock;
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    const int loads = requests(QStringLiteral("Kanban.Query"));
    // Two minutes are 120 seconds. At 119 no request may have gone out, and the one remaining
    // second has to cause exactly one.
    find<QSlider>(screen, QStringLiteral("kanbanRefresh"))->setValue(2);
    QCOMPARE(find<QLabel>(screen, QStringLiteral("kanbanRefreshText"))->text(), QStringLiteral("2 min"));
    clock.advance(std::chrono::seconds(119));
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Query")), loads);
    clock.advance(std::chrono::seconds(1));
    QTRY_COMPARE(requests(QStringLiteral("Kanban.Query")), loads + 1);
    QTRY_VERIFY(!screen->isLoading());

    // A tick while the card dialog is open is skipped; its close loads.
    KanbanCardDialog* dialog = openCard(QStringLiteral("c1"));
    QVERIFY(dialog);
    // A full interval passes under the open dialog, so the count must stay at loads + 1. Closing
    // the dialog then brings it to loads + 2.
    clock.advance(std::chrono::minutes(2));
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Query")), loads + 1);
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("dialogClose")), Qt::LeftButton);
    QTRY_COMPARE(requests(QStringLiteral("Kanban.Query")), loads + 2);
    QTRY_VERIFY(!screen->isLoading());

    // Zero switches the refresh off: even ten minutes bring no further request.
    find<QSlider>(screen, QStringLiteral("kanbanRefresh"))->setValue(0);
    clock.advance(std::chrono::minutes(10));
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Query")), loads + 2);
    // The screen is destroyed while the clock still exists. Left to cleanup(), it would outlive
    // the local clock.
    m_window.reset();
}

// Two loads overlap and their answers arrive in the opposite order. The screen has to keep the
// result of the request sent last, not of the answer received last.
void TestKanbanScreen::onlyTheLatestLoadIsShown() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    ScriptedReply older = ScriptedReply::withRows({Row{{QStringLiteral("Payload"), QStringLiteral("{id: 'x', title: 'Antigo'}")}}});
    // The delay holds this answer back until the newer one has been shown. Its single board would
    // be easy to tell from the usual three.
    older.delayMs = 300;
    m_backOffice->script(QStringLiteral("Kanban.Query"), older);
    QTest::mouseClick(find<QToolButton>(screen, QStringLiteral("kanbanReload")), Qt::LeftButton);
    // Waits until the back office has received the delayed request, the second after the opening
    // load. Only then is the scripted answer surely taken by the older request and not by the next
    // one.
    QTRY_COMPARE(requests(QStringLiteral("Kanban.Query")), 2);
    auto* end = find<QLineEdit>(screen, QStringLiteral("kanbanEnd"));
    QTest::keyClick(end, Qt::Key_Return);
    QTRY_VERIFY(!screen->isLoading());
    QCOMPARE(screen->boards().size(), 3);
    // The older answer arrives afterwards and changes nothing.
    flushErpRequests(*m_backOffice, *m_service, m_session, 400);
    TestSupport::settleEvents();
    QCOMPARE(screen->boards().size(), 3);
    QVERIFY(!screen->isLoading());
}

void TestKanbanScreen::refusedTabWriteKeepsTheInput() {
    // Set before the card is opened. The form for adding a link still works, so the refusal comes
    // as the answer to the write.
    m_boards.setPermission(QStringLiteral("c2"), QStringLiteral("solo"), QStringLiteral("Link.Insert"), false);
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c2"));
    QVERIFY(dialog);
    find<QTabBar>(dialog, QStringLiteral("cardTabs"))->setCurrentIndex(KanbanCardDialog::Links);
    QTRY_VERIFY(find<QWidget>(dialog, QStringLiteral("linksTab")));
    TestSupport::typeText(find<QLineEdit>(dialog, QStringLiteral("linkUrl")), QStringLiteral("example.org"));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("addLink")), Qt::LeftButton);
    QTRY_VERIFY(dialog->errorText());
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(*dialog->errorText(), QStringLiteral("Sem permissão para esta operação no cartão."));
    // The typed address stays after a refusal, so the user need not type it again. After an
    // accepted link the field is emptied, as linksOpenOnlyWebAddresses() shows.
    QCOMPARE(find<QLineEdit>(dialog, QStringLiteral("linkUrl"))->text(), QStringLiteral("example.org"));
    // Only a write that succeeded marks the dialog as changed; compare
    // editsEveryFieldTypeAndSaves(), where the save does.
    QVERIFY(!dialog->isChanged());
    QCOMPARE(dialog->tabRows(KanbanCardDialog::Links).size(), 0);
    shot(dialog, QStringLiteral("kanban-card-refused-link"));
}

void TestKanbanScreen::writeWithoutReplyIsReadBack_data() {
    QTest::addColumn<QString>("write");
    // The literal is stored as a QString, which is what the column declares and QFETCH asks for.
    QTest::newRow("a move: the boards read back show where the card is") << "move";
    QTest::newRow("a note: the notes read back show it once") << "note";
}

// After a timeout nobody knows whether the write was carried out. Sending it again could do it
// twice, so the screen must send it once, warn the user, and load the current state again. Both
// rows expect the same text: the timeout message followed by the advice about reading back.
void TestKanbanScreen::writeWithoutReplyIsReadBack() {
    QFETCH(QString, write);
    const QString text = QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.") +
                         WriteOutcome::warning(WriteOutcome::readBackAdvice());
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    if (write == u"move") {
        // Shortened only after the screen has loaded, so that the opening is not held to it. The
        // silent write ends after 300 ms, and the reads that follow have to answer within the same
        // limit.
        m_service->setTimeout(std::chrono::milliseconds(300));
        m_backOffice->script(QStringLiteral("Kanban.Move"), ScriptedReply::silence());  // carried out
        bool accepted = false;
        drop(QStringLiteral("c1"), QStringLiteral("2"), &accepted);
        QVERIFY(accepted);
        QTRY_COMPARE(screen->error().value_or(QString()), text);
        // The error text can appear before the boards have been read back, so the idle state is
        // awaited separately before the columns are checked.
        QTRY_VERIFY(!screen->isBusy() && !screen->isLoading());
        // Exactly one request shows that the timeout did not cause an automatic repeat.
        QCOMPARE(requests(QStringLiteral("Kanban.Move")), 1);
        QCOMPARE(m_boards.boardOf(QStringLiteral("c1")), QStringLiteral("2"));
        QVERIFY(screen->shownCards(QStringLiteral("2")).contains(QStringLiteral("c1")));
        return;
    }
    KanbanCardDialog* dialog = openCard(QStringLiteral("c1"));
    QVERIFY(dialog);
    find<QTabBar>(dialog, QStringLiteral("cardTabs"))->setCurrentIndex(KanbanCardDialog::Notes);
    QTRY_VERIFY(!dialog->isTabLoading(KanbanCardDialog::Notes) && find<QWidget>(dialog, QStringLiteral("notesTab")));
    TestSupport::typeText(find<QPlainTextEdit>(dialog, QStringLiteral("noteText")), QStringLiteral("Ligar amanhã"));
    m_service->setTimeout(std::chrono::milliseconds(300));
    m_backOffice->script(QStringLiteral("Kanban.Note.Add"), ScriptedReply::silence());
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("addNote")), Qt::LeftButton);
    QTRY_COMPARE(dialog->errorText().value_or(QString()), text);
    QTRY_VERIFY(!dialog->isBusy() && !dialog->isTabLoading(KanbanCardDialog::Notes));
    QCOMPARE(requests(QStringLiteral("Kanban.Note.Add")), 1);
    // The card starts with one note, so two means that the new one was stored once; three would
    // mean that it was written twice.
    QCOMPARE(m_boards.notes(QStringLiteral("c1")).size(), 2);
    // The number in the table's name is the tab's index: 1 for users, 2 for notes, 3 for files, 6
    // for links.
    QCOMPARE(find<QTableWidget>(dialog, QStringLiteral("tabTable2"))->rowCount(), 2);
}

void TestKanbanScreen::editsEveryFieldTypeAndSaves() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c1"));
    QVERIFY(dialog);
    // Editors are named after the field they are bound to. The helper returns a plain QWidget, and
    // the caller casts it to the editor class it expects, so a wrong editor type becomes a null
    // pointer.
    const auto field = [&](const QString& bind) -> QWidget* {
        return find<QWidget>(dialog, QStringLiteral("kanban-field-") + bind);
    };
    // Locked and masked editors.
    QVERIFY(qobject_cast<QLineEdit*>(field(QStringLiteral("code")))->isReadOnly());
    QCOMPARE(qobject_cast<QLineEdit*>(field(QStringLiteral("secret")))->echoMode(), QLineEdit::Password);
    // A field of this kind has no editor at all, so there must be no widget under its name.
    QVERIFY(!field(QStringLiteral("header")));
    QCOMPARE(qobject_cast<NvValueList*>(field(QStringLiteral("color")))->shownLabel(), QStringLiteral("Laranja"));

    auto* label = qobject_cast<QLineEdit*>(field(QStringLiteral("label")));
    // Typing replaces the selection, so the old label does not remain in front of the new one.
    label->selectAll();
    // The angle brackets test the escaping: the request must carry &lt;já&gt;, while the stored
    // value must read <já> again.
    TestSupport::typeText(label, QStringLiteral("Rever catálogo <já>"));
    auto* description = qobject_cast<QPlainTextEdit*>(field(QStringLiteral("description")));
    description->selectAll();
    TestSupport::typeText(description, QStringLiteral("Duas linhas"));
    QVERIFY(chooseInList(qobject_cast<NvValueList*>(field(QStringLiteral("priority"))), QStringLiteral("Baixa")));
    QVERIFY(chooseInList(qobject_cast<NvValueList*>(field(QStringLiteral("color"))), QStringLiteral("Azul-marinho")));
    auto* start = qobject_cast<QLineEdit*>(field(QStringLiteral("start_date")));
    start->clear();
    TestSupport::typeText(start, QStringLiteral("2026-04-01"));
    qobject_cast<QSlider*>(field(QStringLiteral("progress")))->setValue(75);
    auto* budget = qobject_cast<QLineEdit*>(field(QStringLiteral("budget")));
    budget->clear();
    // The leading blank and the decimal comma are deliberate. The value has to be stored as "1.5",
    // and the reload has to show it in that form.
    TestSupport::typeText(budget, QStringLiteral(" 1,5"));
    auto* secret = qobject_cast<QLineEdit*>(field(QStringLiteral("secret")));
    // Typed into a masked editor. The ampersand has to survive the way through the XML unchanged.
    TestSupport::typeText(secret, QStringLiteral("s3gr&do"));

    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("headerSave")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy() && !dialog->isTabLoading(KanbanCardDialog::Data));
    QVERIFY2(!dialog->errorText(), qPrintable(dialog->errorText().value_or(QString())));
    QVERIFY(dialog->isChanged());
    // The save says so over the card.
    QTRY_VERIFY(dialog->findChild<QLabel*>(QStringLiteral("kanbanCardSnack")) &&
                dialog->findChild<QLabel*>(QStringLiteral("kanbanCardSnack"))->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("kanbanCardSnack"))->text(), QStringLiteral("Cartão gravado."));
    const QString values =
        TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Save")).content.value(u"Values");
    // The values travel as an XML list of fields, each with its id and a stamp. The label comes
    // first because the read-only code field is left out, as the check on "code" below confirms.
    QVERIFY(values.startsWith(QStringLiteral("<fields><field id=\"label\" stamp=\"")));
    QVERIFY(values.contains(QStringLiteral(">Rever catálogo &lt;já&gt;</field>")));
    QVERIFY(!values.contains(QStringLiteral("\"code\"")));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("label")), QStringLiteral("Rever catálogo <já>"));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("description")), QStringLiteral("Duas linhas"));
    // Lists show captions but store codes: "Baixa" is stored as "Low" and "Azul-marinho" as
    // "Navy".
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("priority")), QStringLiteral("Low"));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("color")), QStringLiteral("Navy"));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("start_date")), QStringLiteral("2026-04-01"));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("progress")), QStringLiteral("75"));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("budget")), QStringLiteral("1.5"));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("secret")), QStringLiteral("s3gr&do"));
    // The locked field keeps its original value, since it was never part of the request.
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("code")), QStringLiteral("K-001"));
    // The reload shows the stored values.
    QCOMPARE(dialog->editorText(QStringLiteral("budget")), QStringLiteral("1.5"));

    // Nothing changed: nothing is sent.
    const int saves = requests(QStringLiteral("Kanban.Save"));
    // The data tab has just been loaded again, so the button is awaited before it is pressed.
    QTRY_VERIFY(find<QPushButton>(dialog, QStringLiteral("dataSave")));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("dataSave")), Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Save")), saves);

    // An unconfirmed save keeps what was typed and says so.
    m_backOffice->script(QStringLiteral("Kanban.Save"), unconfirmed());
    auto* hours = qobject_cast<QLineEdit*>(find<QWidget>(dialog, QStringLiteral("kanban-field-hours")));
    // A real change is needed here. Without one the save would send nothing, as just shown, and
    // the scripted answer would never be used.
    TestSupport::typeText(hours, QStringLiteral("8"));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("headerSave")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(dialog->errorText().value_or(QString()), KanbanService::unconfirmedText());
    QCOMPARE(hours->text(), QStringLiteral("8"));
    QCOMPARE(find<QLabel>(dialog, QStringLiteral("dialogError"))->text(), KanbanService::unconfirmedText());
}

void TestKanbanScreen::validatesBeforeSaving() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c2"));
    QVERIFY(dialog);
    auto* hours = find<QLineEdit>(dialog, QStringLiteral("kanban-field-hours"));
    TestSupport::typeText(hours, QStringLiteral("abc"));
    auto* label = find<QLineEdit>(dialog, QStringLiteral("kanban-field-label"));
    label->clear();
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("headerSave")), Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Save")), 0);
    // The error labels share one name, so each is looked up inside the row of its own field.
    QCOMPARE(find<QLabel>(find<QWidget>(dialog, QStringLiteral("fieldRow-label")), QStringLiteral("fieldError"))->text(),
             QStringLiteral("Campo obrigatório"));
    QCOMPARE(find<QLabel>(find<QWidget>(dialog, QStringLiteral("fieldRow-hours")), QStringLiteral("fieldError"))->text(),
             QStringLiteral("Número inválido"));
    // "." passes the form and stops the save with its own text.
    hours->clear();
    TestSupport::typeText(label, QStringLiteral("."));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("headerSave")), Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Save")), 0);
    QCOMPARE(dialog->errorText().value_or(QString()), QStringLiteral("Preencha o campo Título."));
    shot(dialog, QStringLiteral("kanban-card-data-invalid"));
}

// A confirmed Wait write reloads the fields; edits not yet saved go only when the user says so.
void TestKanbanScreen::waitAsksBeforeDroppingEdits() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c2"));
    QVERIFY(dialog);
    auto* label = find<QLineEdit>(dialog, QStringLiteral("kanban-field-label"));
    // The text is added behind the existing label "Novo fornecedor". This unsaved edit is what
    // makes the click on the box ask first.
    TestSupport::typeText(label, QStringLiteral(" urgente"));
    QTest::mouseClick(find<QCheckBox>(dialog, QStringLiteral("waitBox")), Qt::LeftButton);
    QDialog* ask = nullptr;
    QTRY_VERIFY((ask = dialog->findChild<QDialog*>(QStringLiteral("kanbanConfirm"))) != nullptr);
    QTest::mouseClick(find<QPushButton>(ask, QStringLiteral("confirmCancel")), Qt::LeftButton);
    // The question has to be gone before the next click, or the later search could find the old
    // one again.
    QTRY_VERIFY(!dialog->findChild<QDialog*>(QStringLiteral("kanbanConfirm")));
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Wait")), 0);
    QCOMPARE(label->text(), QStringLiteral("Novo fornecedor urgente"));
    // The click had already ticked the box, so cancelling has to put it back to the state that is
    // really stored.
    QVERIFY(!find<QCheckBox>(dialog, QStringLiteral("waitBox"))->isChecked());

    // Unconfirmed: the flag stays, the text says why.
    m_backOffice->script(QStringLiteral("Kanban.Wait"), unconfirmed());
    QTest::mouseClick(find<QCheckBox>(dialog, QStringLiteral("waitBox")), Qt::LeftButton);
    QTRY_VERIFY((ask = dialog->findChild<QDialog*>(QStringLiteral("kanbanConfirm"))) != nullptr);
    QTest::mouseClick(find<QPushButton>(ask, QStringLiteral("confirmOk")), Qt::LeftButton);
    QTRY_COMPARE(requests(QStringLiteral("Kanban.Wait")), 1);
    QTRY_VERIFY(!dialog->isBusy());
    QVERIFY(!dialog->isWaiting());
    QCOMPARE(dialog->errorText().value_or(QString()), KanbanService::unconfirmedText());
    // An unconfirmed write does not reload the fields, so the edit survives even though the user
    // had agreed to lose it.
    QCOMPARE(label->text(), QStringLiteral("Novo fornecedor urgente"));

    QTest::mouseClick(find<QCheckBox>(dialog, QStringLiteral("waitBox")), Qt::LeftButton);
    QTRY_VERIFY((ask = dialog->findChild<QDialog*>(QStringLiteral("kanbanConfirm"))) != nullptr);
    QTest::mouseClick(find<QPushButton>(ask, QStringLiteral("confirmOk")), Qt::LeftButton);
    QTRY_VERIFY(dialog->isWaiting());
    QTRY_VERIFY(!dialog->isBusy() && !dialog->isTabLoading(KanbanCardDialog::Data));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Wait")).content.value(u"Wait"),
             QStringLiteral("1"));
    // Waiting locks the fields and the save.
    QTRY_VERIFY(find<QLineEdit>(dialog, QStringLiteral("kanban-field-label")));
    // The field is looked up by name again and `label` is not reused: the reload after a confirmed
    // write can replace the editors, and the earlier pointer might then be dangling.
    QVERIFY(find<QLineEdit>(dialog, QStringLiteral("kanban-field-label"))->isReadOnly());
    QVERIFY(!find<QPushButton>(dialog, QStringLiteral("headerSave"))->isEnabled());
}

void TestKanbanScreen::addsANoteAndAFile_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a small text file") << qint64(11) << true;
    // The limit itself is allowed: 4 * 1024 * 1024 = 4,194,304 bytes pass and 4,194,305 do not.
    // Zero bytes fail at the other end.
    QTest::newRow("exactly 4 MB") << qint64(4 * 1024 * 1024) << true;
    QTest::newRow("one byte more") << qint64(4 * 1024 * 1024 + 1) << false;
    QTest::newRow("empty") << qint64(0) << false;
}

void TestKanbanScreen::addsANoteAndAFile() {
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c1"));
    QVERIFY(dialog);
    auto* tabs = find<QTabBar>(dialog, QStringLiteral("cardTabs"));

    tabs->setCurrentIndex(KanbanCardDialog::Notes);
    QTRY_VERIFY(!dialog->isTabLoading(KanbanCardDialog::Notes) && find<QWidget>(dialog, QStringLiteral("notesTab")));
    auto* note = find<QPlainTextEdit>(dialog, QStringLiteral("noteText"));
    // A note of blanks only must not be sent, and it must not count as text.
    TestSupport::typeText(note, QStringLiteral("   "));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("addNote")), Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(requests(QStringLiteral("Kanban.Note.Add")), 0);
    note->clear();
    TestSupport::typeText(note, QStringLiteral("Olá <equipa>"));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("addNote")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(m_boards.notes(QStringLiteral("c1")).size(), 2);
    // The angle brackets are part of the message and have to be stored unchanged.
    QCOMPARE(m_boards.notes(QStringLiteral("c1")).last().value(u"Message"), QStringLiteral("Olá <equipa>"));
    QCOMPARE(m_boards.notes(QStringLiteral("c1")).last().value(u"To"), QStringLiteral("solo"));
    // A confirmed note empties the input. After the write without a reply in the other test, only
    // the table and the count are looked at.
    QCOMPARE(note->toPlainText(), QString());
    auto* notes = find<QTableWidget>(dialog, QStringLiteral("tabTable2"));
    QCOMPARE(notes->rowCount(), 2);
    // Table cells and tooltips show the text as text.
    QCOMPARE(notes->item(0, 2)->text(), QStringLiteral("Vê isto , por favor."));
    // Qt shows a tool tip inside <qt> as rich text, so whatever markup the note held must already
    // be out of the text placed in it.
    QCOMPARE(notes->item(0, 2)->toolTip(), QStringLiteral("<qt>Vê isto , por favor.</qt>"));
    // Liking a note sends Like 1, Dislike 0 with its id and date.
    QTest::mouseClick(qobject_cast<QToolButton*>(notes->cellWidget(0, 4)->findChild<QToolButton*>(QStringLiteral("noteLike"))),
                      Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy());
    const ReceivedRequest react = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Note.React"));
    QCOMPARE(react.content.value(u"IDMessage"), QStringLiteral("c1-n1"));
    QCOMPARE(react.content.value(u"Like"), QStringLiteral("1"));
    QCOMPARE(react.content.value(u"Dislike"), QStringLiteral("0"));

    tabs->setCurrentIndex(KanbanCardDialog::Files);
    QTRY_VERIFY(find<QWidget>(dialog, QStringLiteral("filesTab")));
    // Nothing can be sent before a file has been chosen and accepted.
    QVERIFY(!find<QPushButton>(dialog, QStringLiteral("addFile"))->isEnabled());
    QTemporaryDir files;
    // The ending is in capitals and the content is no PDF. The expected type "application/pdf"
    // therefore has to come from the file name, regardless of case.
    const QString path = files.filePath(QStringLiteral("Relatorio.PDF"));
    {
        // The inner block closes the file at its end, so that its size on disk is final before the
        // picker hands it over.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 11 is the length of "hello world", which gives this row real text. The other rows need
        // only a size, so the file is set to that length directly.
        if (size == 11)
            file.write("hello world");
        else
            QVERIFY(file.resize(size));
    }
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("chooseFile")), Qt::LeftButton);
    QFileDialog* picker = nullptr;
    QTRY_VERIFY((picker = dialog->findChild<QFileDialog*>(QStringLiteral("kanbanFilePicker"))) != nullptr);
    picker->selectFile(path);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system.
    QMetaObject::invokeMethod(picker, "accept");
    // The picker may be deleted or only hidden after accepting. The search comes first so that
    // `picker` is touched only while the object still exists.
    QTRY_VERIFY(!dialog->findChild<QFileDialog*>(QStringLiteral("kanbanFilePicker")) || !picker->isVisible());
    // For the refused sizes the test ends here: the error text is shown, no file is kept and the
    // add button stays disabled.
    if (!accepted) {
        QTRY_COMPARE(dialog->errorText().value_or(QString()), QStringLiteral("Escolha um ficheiro não vazio até 4 MB."));
        QVERIFY(!dialog->chosenFile());
        QVERIFY(!find<QPushButton>(dialog, QStringLiteral("addFile"))->isEnabled());
        return;
    }
    QTRY_VERIFY(dialog->chosenFile());
    QCOMPARE(find<QPushButton>(dialog, QStringLiteral("chooseFile"))->text(), QStringLiteral("Relatorio.PDF"));
    TestSupport::typeText(find<QLineEdit>(dialog, QStringLiteral("fileDescription")), QStringLiteral("Relatório"));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("addFile")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy() && !dialog->isTabLoading(KanbanCardDialog::Files));
    QVERIFY2(!dialog->errorText(), qPrintable(dialog->errorText().value_or(QString())));
    const QList<Row> stored = m_boards.files(QStringLiteral("c1"));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().value(u"Nome_Ficheiro"), QStringLiteral("Relatorio.PDF"));
    QCOMPARE(stored.first().value(u"Nome"), QStringLiteral("Relatório"));
    QCOMPARE(stored.first().value(u"Tipo"), QStringLiteral("application/pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The content is stored as base64. The file is read again and encoded here, so even the 4 MB
    // row is compared byte for byte.
    QCOMPARE(stored.first().value(u"Conteudo"), QString::fromLatin1(file.readAll().toBase64()));
    // After a successful upload the chosen file and its description are cleared, so the same file
    // is not sent twice by another click.
    QVERIFY(!dialog->chosenFile());
    QCOMPARE(find<QLineEdit>(dialog, QStringLiteral("fileDescription"))->text(), QString());
    auto* table = find<QTableWidget>(dialog, QStringLiteral("tabTable3"));
    QCOMPARE(table->rowCount(), 1);
    // The file opens at its https address.
    QTest::mouseClick(table->cellWidget(0, 3)->findChild<QToolButton*>(QStringLiteral("openFile")), Qt::LeftButton);
    // The opening ends in the launcher from initTestCase(), which records the address.
    QTRY_COMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().scheme(), QStringLiteral("https"));
}

void TestKanbanScreen::usersTabAndPermissions() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c3"));
    QVERIFY(dialog);
    find<QTabBar>(dialog, QStringLiteral("cardTabs"))->setCurrentIndex(KanbanCardDialog::Users);
    QTRY_VERIFY(find<QWidget>(dialog, QStringLiteral("usersTab")));
    auto* table = find<QTableWidget>(dialog, QStringLiteral("tabTable1"));
    // Row 0 is "All" and row 1 is "solo". A user added below becomes row 2.
    QCOMPARE(table->rowCount(), 2);
    // The "All" row has no delete button and opens nothing.
    QVERIFY(!table->cellWidget(0, 3)->findChild<QToolButton*>(QStringLiteral("removeUser")));
    QVERIFY(table->cellWidget(1, 3)->findChild<QToolButton*>(QStringLiteral("removeUser")));
    // The signal is emitted directly, which stands for a click on the cell without needing its
    // position.
    emit table->cellClicked(0, 0);
    TestSupport::settleEvents();
    QVERIFY(!dialog->findChild<KanbanPermissionsDialog*>());

    QVERIFY(chooseInList(find<NvValueList>(dialog, QStringLiteral("userList")), QStringLiteral("Ana Marques")));
    QTest::mouseClick(find<QCheckBox>(dialog, QStringLiteral("coOwner")), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("addUser")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy() && !dialog->isTabLoading(KanbanCardDialog::Users));
    const ReceivedRequest add = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.User.Add"));
    // The list shows "Ana Marques", but the request has to carry the user's code.
    QCOMPARE(add.content.value(u"User"), QStringLiteral("ana"));
    QCOMPARE(add.content.value(u"CoOwner"), QStringLiteral("1"));
    QCOMPARE(table->rowCount(), 3);

    // The permissions of "solo" on this card: moving is denied.
    emit table->cellClicked(1, 0);
    KanbanPermissionsDialog* permissions = nullptr;
    QTRY_VERIFY((permissions = dialog->findChild<KanbanPermissionsDialog*>()) != nullptr);
    QTRY_VERIFY(!permissions->isLoading());
    QCOMPARE(permissions->windowTitle(), QStringLiteral("Permissões · solo"));
    QWidget* list = permissions->findChild<QWidget*>(QStringLiteral("permissionsList"));
    QVERIFY(list);
    // Object names of the marks consist of "permission-" and the permission's name, so the
    // anchored pattern picks out the marks and leaves the captions aside. The first and last
    // entries also fix the order of the list.
    const QList<QLabel*> marks = list->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^permission-")));
    QCOMPARE(marks.size(), 21);
    QCOMPARE(marks.last()->objectName(), QStringLiteral("permission-State.Change"));
    QCOMPARE(marks.last()->text(), QStringLiteral("✘"));
    // The state is kept as a property next to the sign, and both have to agree.
    QVERIFY(!marks.last()->property("allowed").toBool());
    QCOMPARE(marks.first()->objectName(), QStringLiteral("permission-File.View"));
    QCOMPARE(marks.first()->text(), QStringLiteral("✔"));
    shot(permissions, QStringLiteral("kanban-permissions"));
    // On a short screen the list scrolls and "Fechar" stays inside the screen.
    const QRect available = permissions->screen()->availableGeometry();
    QVERIFY(permissions->height() <= available.height());
    auto* close = permissions->findChild<QPushButton*>(QStringLiteral("permissionsClose"));
    // The visible part of the button equals its whole area, so no edge of the dialog or of the
    // scrolling list covers or cuts it.
    QCOMPARE(close->visibleRegion().boundingRect(), close->rect());
    QTest::mouseClick(permissions->findChild<QPushButton*>(QStringLiteral("permissionsClose")), Qt::LeftButton);

    // Removing asks first; "Cancelar" sends nothing.
    QTest::mouseClick(table->cellWidget(2, 3)->findChild<QToolButton*>(QStringLiteral("removeUser")), Qt::LeftButton);
    QDialog* ask = nullptr;
    QTRY_VERIFY((ask = dialog->findChild<QDialog*>(QStringLiteral("kanbanConfirm"))) != nullptr);
    QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("confirmCancel")), Qt::LeftButton);
    TestSupport::settleEvents();
    // Counted after the question was cancelled and events had settled, so a deletion sent in spite
    // of that would have shown up.
    QCOMPARE(requests(QStringLiteral("Kanban.User.Delete")), 0);
}

void TestKanbanScreen::linksOpenOnlyWebAddresses() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c1"));
    QVERIFY(dialog);
    find<QTabBar>(dialog, QStringLiteral("cardTabs"))->setCurrentIndex(KanbanCardDialog::Links);
    QTRY_VERIFY(find<QWidget>(dialog, QStringLiteral("linksTab")));
    // Adding accepts this address and stores it. The limit to web addresses applies when a link is
    // opened, which is why the row exists but leads to an error.
    TestSupport::typeText(find<QLineEdit>(dialog, QStringLiteral("linkUrl")), QStringLiteral("ftp://example.org/x"));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("addLink")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy() && !dialog->isTabLoading(KanbanCardDialog::Links));
    QCOMPARE(find<QLineEdit>(dialog, QStringLiteral("linkUrl"))->text(), QString());
    auto* table = find<QTableWidget>(dialog, QStringLiteral("tabTable6"));
    // Row 0 is the link the card already had, row 1 the one just added.
    QCOMPARE(table->rowCount(), 2);
    QTest::mouseClick(table->cellWidget(1, 3)->findChild<QToolButton*>(QStringLiteral("openLink")), Qt::LeftButton);
    QTRY_COMPARE(dialog->errorText().value_or(QString()), QStringLiteral("Endereço de ficheiro/link inválido."));
    // The refused address must not have reached the launcher at all.
    QVERIFY(m_opened.isEmpty());
    QTest::mouseClick(table->cellWidget(0, 3)->findChild<QToolButton*>(QStringLiteral("openLink")), Qt::LeftButton);
    QTRY_COMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/catalogo"))}));

    // The map tab shows the stored address and saves what is typed.
    find<QTabBar>(dialog, QStringLiteral("cardTabs"))->setCurrentIndex(KanbanCardDialog::Maps);
    QTRY_VERIFY(find<QWidget>(dialog, QStringLiteral("mapsTab")));
    QCOMPARE(find<QLineEdit>(dialog, QStringLiteral("mapAddress"))->text(), QStringLiteral("Rua Augusta 10, Lisboa"));
    QCOMPARE(find<QLineEdit>(dialog, QStringLiteral("mapLatitude"))->text(), QStringLiteral("38.7100"));
    QCOMPARE(find<EntityGoogleMap>(dialog, QStringLiteral("cardMap"))->address(), QStringLiteral("Rua Augusta 10, Lisboa"));
    auto* address = find<QLineEdit>(dialog, QStringLiteral("mapAddress"));
    address->clear();
    // A lone "-" is kept as the typed address but is not passed on as a place: the field shows "-"
    // again after saving, while the map's address is empty.
    TestSupport::typeText(address, QStringLiteral("-"));
    QTest::mouseClick(find<QPushButton>(dialog, QStringLiteral("saveMap")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->isBusy() && !dialog->isTabLoading(KanbanCardDialog::Maps));
    QCOMPARE(find<QLineEdit>(dialog, QStringLiteral("mapAddress"))->text(), QStringLiteral("-"));
    QCOMPARE(find<EntityGoogleMap>(dialog, QStringLiteral("cardMap"))->address(), QString());
}

void TestKanbanScreen::screenshotsOfTheTabs() {
    KanbanScreen* screen = openScreen();
    QVERIFY(screen);
    shot(m_window.get(), QStringLiteral("kanban-board"));
    KanbanCardDialog* dialog = openCard(QStringLiteral("c1"));
    QVERIFY(dialog);
    auto* tabs = find<QTabBar>(dialog, QStringLiteral("cardTabs"));
    // The names are read by tab index, so they must stay in the order of the dialog's tabs and
    // there must be at least TabCount of them.
    const QStringList names = {"data", "users", "notes", "files", "history", "maps", "links"};
    for (int tab = 0; tab < KanbanCardDialog::TabCount; ++tab) {
        tabs->setCurrentIndex(tab);
        QTRY_VERIFY(!dialog->isTabLoading(tab));
        QCOMPARE(dialog->findChild<QStackedWidget*>(QStringLiteral("cardTab%1").arg(tab))->currentIndex() >= 2, true);
        shot(dialog, QStringLiteral("kanban-card-") + names.at(tab));

    }
}

void TestKanbanScreen::fitsASmallScreen_data() {
    QTest::addColumn<int>("tab");
    // One row per tab, so a layout fault is reported under the number of its tab and the other
    // tabs are still tested.
    for (int tab = 0; tab < KanbanCardDialog::TabCount; ++tab)
        QTest::addRow("tab %d", tab) << tab;
}

// The card dialog on a 1024 × 768 screen (760 px wide, the screen's height less 28 px, as
// it sizes itself): in every tab each control can be scrolled to, nothing stands past the
// right edge and no caption is cut.
void TestKanbanScreen::fitsASmallScreen() {
    QFETCH(int, tab);
    KanbanScreen* screen = openScreen(QSize(1024, 768));
    QVERIFY(screen);
    KanbanCardDialog* dialog = openCard(QStringLiteral("c1"));
    QVERIFY(dialog);
    dialog->resize(760, 768 - 28);
    find<QTabBar>(dialog, QStringLiteral("cardTabs"))->setCurrentIndex(tab);
    QTRY_VERIFY(!dialog->isTabLoading(tab));
    TestSupport::settleEvents();
    shot(dialog, QStringLiteral("kanban-card-1024x768-tab%1").arg(tab));
    auto* page = dialog->findChild<QStackedWidget*>(QStringLiteral("cardTab%1").arg(tab));
    QVERIFY(page && page->isVisible());
    // Faults are collected and reported together at the end, so one run names every widget that
    // needs attention in this tab.
    QStringList faults;
    QList<QScrollArea*> scrolls;
    for (QScrollArea* scroll : page->findChildren<QScrollArea*>()) {
        // isVisibleTo() asks whether the area would show along with the dialog, which leaves out
        // scroll areas on pages that are not current.
        if (!scroll->isVisibleTo(dialog) || qobject_cast<QAbstractItemView*>(scroll))
            continue;
        scrolls.append(scroll);
        faults += TestSupport::cutAtTheRight(scroll->widget(), scroll);
        faults += TestSupport::unreachable(scroll->widget(), scroll);
    }
    // What stands outside a scroll area must be inside the dialog.
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        // Only controls and labels are judged. Plain containers may reach beyond the visible part
        // without the user losing anything.
        if (!widget->isVisibleTo(dialog) || !(TestSupport::isControl(widget) || qobject_cast<QLabel*>(widget)))
            continue;
        // Content of a scroll area was judged in the first loop and may lie outside the dialog's
        // rectangle until it is scrolled into view.
        if (std::any_of(scrolls.cbegin(), scrolls.cend(), [widget](QScrollArea* scroll) {
                return scroll->widget() && scroll->widget()->isAncestorOf(widget);
            }))
            continue;
        // Positions are relative to the parent widget, so they are converted to the dialog's
        // coordinates before being compared with its rectangle.
        const QRect shown(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
        if (!dialog->rect().contains(shown))
            faults.append(QStringLiteral("outside the dialog: ") + TestSupport::nameOf(widget));
        // Caught by measuring: a button narrower than its own text in its own font cannot show the
        // whole caption. Buttons without text, such as pure icons, are left out.
        if (auto* button = qobject_cast<QPushButton*>(widget);
            button && !button->text().isEmpty() &&
            button->width() < button->fontMetrics().horizontalAdvance(button->text()))
            faults.append(QStringLiteral("button text cut: ") + TestSupport::nameOf(widget));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// Supplies main() with a QApplication, which the widgets and the qApp in initTestCase() need. The
// .moc include after it is required because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestKanbanScreen)
#include "tst_kanban_screen.moc"
