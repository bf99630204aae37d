/*
 * Drives the till in its own window with simulated clicks and keys, and checks both what it shows
 * and what requests the scripted back office received. Each test, and each row of a data-driven
 * one, starts from a fresh back office made by init(), opens a kind of till with openTill() and
 * acts on controls found by label or object name. Replies arrive through the event loop, so the
 * tests wait on signals or poll before they compare. Time is held by m_clock: the debounced reload
 * after taps and the short messages move on only when a test advances it. A reply set with
 * script() replaces the back office's own answer, which is how failures and late answers are made.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/screen/classic/classic_pos_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/screen/classic/classic_ticket_panel_view.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/till/classic_keypad.h"
#include "pos/services/till/classic_till.h"
#include "pos/widgets/classic_canvas.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "services/clock.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "till_test_case.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

// Data columns and QFETCH carry their values through Qt's meta type system, so a type used as a
// column has to be known to it.
Q_DECLARE_METATYPE(ScriptedReply)

using namespace std::chrono_literals;

// The till as its user meets it, against the stand-in's restaurant: choose a table in the
// selector, tap articles, type a quantity on the keys, see the ticket reload, change
// tables, type an order card.
class TestClassicWorkspace : public TillTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void ordersOnAChosenTableAndSwitchesTables();
    void orderCardTypedOnTheKeys();
    void entryOnlyTapsShowTheStoresLines();
    void selectorRefusesATableNotOffered_data();
    void selectorRefusesATableNotOffered();
    void selectorLeftBeforeItsTablesCame();
    void selectorSaysWhatItCouldNotRead_data();
    void selectorSaysWhatItCouldNotRead();
    void tapsDuringACloseAreRefused();
    void lateReloadOfTheTableLeftIsDropped();
    void followsTheLanguageChosenMeanwhile_data();
    void followsTheLanguageChosenMeanwhile();
    void ticketsShowHowLongTheyHaveBeenOpen_data();
    void ticketsShowHowLongTheyHaveBeenOpen();
    void unconfirmedTapStaysMarked_data();
    void unconfirmedTapStaysMarked();
    void screensAtTheirSizes_data();
    void screensAtTheirSizes();

private:
    ClassicWorkspace* openTill(PosTerminal terminal);
    ClassicArticleButton* article(const QString& description) const;
    ClassicButton* button(const QString& name) const;
    ClassicTerminalSelectorScreen* openSelector();
    // Lets the queue send what was tapped and the debounced reload run.
    bool reloadAfterTaps();
    QStringList lines() const;
    QList<ReceivedRequest> requestsOf(const QString& action) const;
};

void TestClassicWorkspace::initTestCase() {
    trustCertificate();
}

void TestClassicWorkspace::init() {
    // The back office has to exist before the install calls, which dereference it, and its actions
    // are in place before start(), so that whatever is asked from then on finds its handler.
    newBackOffice();
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    installPosEntryActions(*m_backOffice);
    // When this fails Qt Test skips the test function but still runs cleanup(), so a test body can
    // rely on a started window and back office.
    QVERIFY(start());
}

// Runs after each test and each data row, also after a failed one, so no window or held reply is
// carried into the next.
void TestClassicWorkspace::cleanup() {
    closeAll();
}

void TestClassicWorkspace::cleanupTestCase() {
    forgetDevice();
}

// Gives null when the till could not be shown. Callers wrap it in QVERIFY, which ends the test
// there, because everything after it dereferences m_till.
ClassicWorkspace* TestClassicWorkspace::openTill(PosTerminal terminal) {
    if (!showTill(terminal))
        return nullptr;
    return m_till;
}

// Looks by caption among the visible buttons only, so an article of a family that is not on
// display gives null. Tests use that both to find a button and to show that a family is gone.
ClassicArticleButton* TestClassicWorkspace::article(const QString& description) const {
    for (ClassicArticleButton* button : m_till->findChildren<ClassicArticleButton*>()) {
        if (button->label() == description && button->isVisible())
            return button;
    }
    return nullptr;
}

// Searches the whole tree below the till by object name. Hidden controls are found too, which lets
// a test check that one is not visible; an unknown name gives null, and most callers use the
// result unchecked.
ClassicButton* TestClassicWorkspace::button(const QString& name) const {
    return m_till->findChild<ClassicButton*>(name);
}

// Opens the table selector from the till and returns it once it has stopped reading, whether or
// not the reads succeeded. Tests that need the page while it is still busy click the control
// themselves.
ClassicTerminalSelectorScreen* TestClassicWorkspace::openSelector() {
    QTest::mouseClick(button(QStringLiteral("choose-position")), Qt::LeftButton);
    ClassicTerminalSelectorScreen* selector = nullptr;
    // The page comes onto the stack asynchronously, so it is looked up again on every poll. After
    // a timeout the variable may hold a page that is still busy, hence the explicit null below
    // instead of returning it.
    if (!QTest::qWaitFor(
            [&] {
                selector = qobject_cast<ClassicTerminalSelectorScreen*>(m_stack->currentWidget());
                return selector && !selector->isBusy();
            },
            5000))
        return nullptr;
    return selector;
}

// Brings the ticket up to date after taps, in two stages: real waiting until the queue has sent
// every change, then a jump of the manual clock over the debounce delay. False means that one of
// the stages ran out of its five seconds.
bool TestClassicWorkspace::reloadAfterTaps() {
    ClassicTill* till = m_till->till();
    // The clock must not move before this holds: the reload is meant to show the effect of all the
    // taps, so they have to be sent first.
    if (!QTest::qWaitFor([till] { return till->queue()->pending() == 0; }, 5000))
        return false;
    // Connected before the clock moves, because the advance is what sets the reload off. wait()
    // then runs the event loop in which the reply comes in.
    QSignalSpy shown(till, &ClassicTill::ticketShown);
    m_clock->advance(ClassicLineChangeQueue::kRefreshDelay);
    return shown.wait(5000);
}

// One text per ticket line: position, description, quantity and the amount of the whole line. "1.
// Café expresso 2 1,60" is two coffees at 0,80.
QStringList TestClassicWorkspace::lines() const { return m_till->screen()->ticketPanelView()->lineTexts(); }

// Copies the matching requests in the order the back office lists them, so first() and last() mean
// oldest and newest. They count from the start of the test or from the latest clearRequests().
QList<ReceivedRequest> TestClassicWorkspace::requestsOf(const QString& action) const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == action)
            found.append(request);
    }
    return found;
}

namespace {

// Returns the first field of that name. A missing field gives a null string, which compares equal
// to an empty one, so a check against an empty text does not tell the two apart.
QString fieldOf(const ReceivedRequest& request, const QString& name) {
    for (const auto& [key, value] : request.fields) {
        if (key == name)
            return value;
    }
    return {};
}

}  // namespace

// One running story in which each step builds on the amounts left by the one before: table 1 goes
// from 5,10 to 10,90, and the selector has to show that figure when it is opened again.
void TestClassicWorkspace::ordersOnAChosenTableAndSwitchesTables() {
    QVERIFY(openTill(PosTerminal::restaurante));
    QCOMPARE(m_till->errorText(), QString());
    QCOMPARE(button(QStringLiteral("choose-position"))->label(), QStringLiteral("00"));
    QCOMPARE(lines(), QStringList());

    // Table 1 from the selector: its ticket fills the panel.
    ClassicTerminalSelectorScreen* selector = openSelector();
    QVERIFY(selector);
    // Stays connected for the whole test. The reloads in between are recorded as well, but each
    // wait() looks for a new signal, so the later use for table 5 is not met by an old one.
    QSignalSpy shown(m_till->till(), &ClassicTill::ticketShown);
    QTest::mouseClick(selector->tableButton(QStringLiteral("1")), Qt::LeftButton);
    QVERIFY(shown.wait(5000));
    QCOMPARE(m_stack->currentWidget(), m_till.data());
    QCOMPARE(button(QStringLiteral("choose-position"))->label(), QStringLiteral("01"));
    QCOMPARE(lines(), QStringList({"1. Café expresso 2 1,60", "2. Tosta mista 1 3,50"}));
    // Money counts in cents here: 1,60 for the coffees and 3,50 for the toast make 510.
    QCOMPARE(m_till->screen()->ticketPanelView()->data().total, Money::fromUnits(510));

    // Two taps on the coffee: two line changes, one reload after the last.
    m_backOffice->clearRequests();
    QTest::mouseClick(article(QStringLiteral("Café expresso")), Qt::LeftButton);
    QTest::mouseClick(article(QStringLiteral("Café expresso")), Qt::LeftButton);
    QVERIFY(reloadAfterTaps());
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 2);
    QCOMPARE(lines(), QStringList({"1. Café expresso 4 3,20", "2. Tosta mista 1 3,50"}));

    // Three on the keys, then the other hot drink: one change of three.
    QTest::mouseClick(m_till->findChild<QWidget*>(QStringLiteral("field-quantity")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("key-3")), Qt::LeftButton);
    QCOMPARE(m_till->screen()->keypad()->value(ClassicField::quantity), QStringLiteral("3"));
    QTest::mouseClick(article(QStringLiteral("Galão")), Qt::LeftButton);
    // The tap uses the quantity up at once, before any reply. With the field empty a tap counts as
    // one, as the two coffee taps showed.
    QCOMPARE(m_till->screen()->keypad()->value(ClassicField::quantity), QString());
    QVERIFY(reloadAfterTaps());
    // The requests were not cleared since the coffee taps, so the list holds three inserts and
    // only the last is the Galão.
    const ReceivedRequest insert = requestsOf(QStringLiteral("POS.Insert")).last();
    QCOMPARE(fieldOf(insert, QStringLiteral("Quantity")), QStringLiteral("3"));
    QCOMPARE(fieldOf(insert, QStringLiteral("Reference")), QStringLiteral("GAL01"));
    QCOMPARE(fieldOf(insert, QStringLiteral("Table")), QStringLiteral("1"));
    QCOMPARE(lines(), QStringList({"1. Café expresso 4 3,20", "2. Tosta mista 1 3,50", "3. Galão 3 4,20"}));

    // Another family, then table 5: its ticket, and the keypad emptied.
    QTest::mouseClick(button(QStringLiteral("category-2")), Qt::LeftButton);
    // Both checks rest on article() skipping hidden buttons: the toast has come into view with its
    // family, and the Galão has left it.
    QVERIFY(article(QStringLiteral("Tosta mista")));
    QVERIFY(!article(QStringLiteral("Galão")));
    // Leaves a quantity half typed for the change of table to clear. Without it the keypad check
    // at the end would pass on a field that was empty anyway.
    QTest::mouseClick(button(QStringLiteral("key-2")), Qt::LeftButton);
    selector = openSelector();
    QVERIFY(selector);
    // The selector reads the open tickets afresh: 3,20 + 3,50 + 4,20 = 10,90, which includes the
    // taps made above.
    QCOMPARE(selector->tableCaption(QStringLiteral("1")), QStringLiteral("10,90 €"));
    QTest::mouseClick(selector->tableButton(QStringLiteral("5")), Qt::LeftButton);
    QVERIFY(shown.wait(5000));
    QCOMPARE(lines(), QStringList({"1. Prato do dia 2 19,00"}));
    QCOMPARE(m_till->screen()->keypad()->value(ClassicField::quantity), QString());
    QCOMPARE(m_till->till()->ticketId(), QStringLiteral("1005"));
}

// This kind of till takes its position from a typed card number instead of the selector. The
// number keys serve two fields, the card input while no card is open and the keypad quantity
// afterwards, and the test follows them across that change.
void TestClassicWorkspace::orderCardTypedOnTheKeys() {
    QVERIFY(openTill(PosTerminal::balcao));
    QVERIFY(!button(QStringLiteral("choose-position"))->isVisible());
    auto* card = m_till->findChild<QLineEdit*>(QStringLiteral("command-position-input"));
    QVERIFY(card && card->isVisible());
    // No card yet: the keys type the card number from empty, not after "00".
    for (const char* key : {"4", "2"})
        QTest::mouseClick(button(QStringLiteral("key-") + QLatin1String(key)), Qt::LeftButton);
    QCOMPARE(card->text(), QStringLiteral("42"));
    // The digits went to the card field alone. If they also reached the quantity, the first
    // article tapped would be sold 42 times.
    QCOMPARE(m_till->screen()->keypad()->value(ClassicField::quantity), QString());

    QSignalSpy shown(m_till->till(), &ClassicTill::ticketShown);
    QTest::keyClick(card, Qt::Key_Return);
    QVERIFY(shown.wait(5000));
    QCOMPARE(m_till->till()->activeMesa(), QStringLiteral("42"));
    QCOMPARE(lines(), QStringList({"1. Sumo de laranja 1 2,50", "2. Pastel de nata 3 3,90"}));
    // Reads and changes are sent with different protocol versions: 0.3 for POS.Get here, 2.0 for
    // the POS.Insert further down.
    const ReceivedRequest read = requestsOf(QStringLiteral("POS.Get")).first();
    QCOMPARE(read.version, QStringLiteral("0.3"));

    // Once the card is in hand the keys go to the keypad again.
    QTest::mouseClick(button(QStringLiteral("key-2")), Qt::LeftButton);
    QCOMPARE(m_till->screen()->keypad()->value(ClassicField::quantity), QStringLiteral("2"));
    // article() sees only the family on display, so the family of the pastry is tapped first.
    QTest::mouseClick(button(QStringLiteral("category-3")), Qt::LeftButton);
    QTest::mouseClick(article(QStringLiteral("Pastel de nata")), Qt::LeftButton);
    QVERIFY(reloadAfterTaps());
    const ReceivedRequest insert = requestsOf(QStringLiteral("POS.Insert")).last();
    QCOMPARE(insert.version, QStringLiteral("2.0"));
    // The tap does not name the ticket line it adds to, yet the pastry stays on one line: 3 + 2 =
    // 5, and at 1,30 each that makes 6,50.
    QCOMPARE(fieldOf(insert, QStringLiteral("Position")), QStringLiteral("-1"));
    QCOMPARE(lines(), QStringList({"1. Sumo de laranja 1 2,50", "2. Pastel de nata 5 6,50"}));
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("till_ordering_card.png")));
}

// This kind of till sends its taps as POS.Entry rather than POS.Insert, and the answer itself
// carries the table's lines. That is why the test waits for ticketShown without moving the clock.
void TestClassicWorkspace::entryOnlyTapsShowTheStoresLines() {
    QVERIFY(openTill(PosTerminal::restaurante2));
    // Hidden, not absent: button() has to find these controls for the check to run at all.
    QVERIFY(!button(QStringLiteral("function-Copiar"))->isVisible());
    QVERIFY(!button(QStringLiteral("customer-box"))->isVisible());
    QCOMPARE(requestsOf(QStringLiteral("POS.Entry")).size(), 1);  // the temporary lines of table 0
    ClassicTill* till = m_till->till();
    QSignalSpy shown(till, &ClassicTill::ticketShown);
    QTest::mouseClick(article(QStringLiteral("Café expresso")), Qt::LeftButton);
    // The store answers with the table's lines: they show at once, before any reload.
    QVERIFY(shown.wait(5000));
    QCOMPARE(lines(), QStringList({"1. Café expresso 1 0,80"}));
    const ClassicTicketPanelData panel = m_till->screen()->ticketPanelView()->data();
    // The panel has no value for subtotal and tax, which is not the same as showing zero. Only the
    // total is given, one coffee at 0,80.
    QCOMPARE(panel.subtotal, std::nullopt);
    QCOMPARE(panel.tax, std::nullopt);
    QCOMPARE(panel.total, Money::fromUnits(80));
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 0);
    // The first POS.Entry was the read made on opening, so the last one is the tap.
    QCOMPARE(fieldOf(requestsOf(QStringLiteral("POS.Entry")).last(), QStringLiteral("Command")), QStringLiteral("I"));
}

// Each row is a sequence of keys pressed on an emptied number, and the table that Open should then
// lead to.
void TestClassicWorkspace::selectorRefusesATableNotOffered_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("chosen");  // empty: refused

    // The typed 007 is taken as the number 7, not compared as text with the names of the tables.
    QTest::newRow("leading zeros name the table") << QStringList{"0", "0", "7"} << "7";
    QTest::newRow("a table not among the twelve") << QStringList{"1", "3"} << "";
    QTest::newRow("table 0 is always offered") << QStringList{"0"} << "0";
    QTest::newRow("a typed and taken back digit") << QStringList{"9", "9", "⌫"} << "9";
    // C leaves no number at all. Were it to leave 0, the row would be accepted like the one for
    // table 0.
    QTest::newRow("an empty number") << QStringList{"4", "C"} << "";
}

void TestClassicWorkspace::selectorRefusesATableNotOffered() {
    QFETCH(QStringList, keys);
    QFETCH(QString, chosen);
    QVERIFY(openTill(PosTerminal::restaurante));
    ClassicTerminalSelectorScreen* selector = openSelector();
    QVERIFY(selector);
    QCOMPARE(selector->tables().first(), QStringLiteral("0"));
    // Table 0 and the twelve of the restaurant.
    QCOMPARE(selector->tables().size(), 13);
    QVERIFY(selector->statuses().contains(QStringLiteral("5")));
    QCOMPARE(selector->tableCaption(QStringLiteral("5")), QStringLiteral("19,00 €"));
    // The number starts at 0 when the page opens, so it is cleared first and each row decides the
    // whole number by itself.
    QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("tableKey-C")), Qt::LeftButton);
    for (const QString& key : keys)
        QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("tableKey-") + key), Qt::LeftButton);
    // A choice that is accepted closes and deletes the page. The guarded pointer turns null then,
    // where a plain one would be left dangling.
    QPointer<ClassicTerminalSelectorScreen> alive(selector);
    QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("tableOpen")), Qt::LeftButton);
    if (chosen.isEmpty()) {
        QCOMPARE(selector->errorText(), std::optional<QString>(QStringLiteral("Selecione uma mesa cadastrada.")));
        // A refusal keeps the user on the selector, with the message on the page itself.
        QCOMPARE(m_stack->currentWidget(), selector);
        // The next key takes the message away.
        QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("tableKey-1")), Qt::LeftButton);
        QCOMPARE(selector->errorText(), std::nullopt);
        return;
    }
    // The selector leaves and the till moves to the table asynchronously, so both results are
    // polled. The second shows that the page is really deleted and not merely covered by the till.
    QTRY_COMPARE(m_till->till()->activeMesa(), chosen);
    QTRY_VERIFY(!alive);
}

// The user goes back while the list of tables is still on its way. The answer then arrives for a
// page that no longer exists, and must neither disturb the till nor move it to another table.
void TestClassicWorkspace::selectorLeftBeforeItsTablesCame() {
    QVERIFY(openTill(PosTerminal::restaurante));
    // Set before the click, because opening the selector is what sends the request.
    m_backOffice->script(QStringLiteral("POS.Tables"), ScriptedReply::holdBack());
    QTest::mouseClick(button(QStringLiteral("choose-position")), Qt::LeftButton);
    QPointer<ClassicTerminalSelectorScreen> selector;
    // The extra parentheses mark the assignment inside the condition as intended. The pointer is
    // guarded so that the test can see the page being deleted later on.
    QTRY_VERIFY((selector = qobject_cast<ClassicTerminalSelectorScreen*>(m_stack->currentWidget())));
    // Waits until the request has reached the back office and is held there; from here on the page
    // stays busy for as long as the test wants.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(selector->isBusy());
    // While the tables are read, the keys and the Open control take nothing.
    QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("tableKey-4")), Qt::LeftButton);
    QCOMPARE(selector->number(), QStringLiteral("0"));
    QTest::mouseClick(selector->findChild<QToolButton*>(QStringLiteral("tableSelectorBack")), Qt::LeftButton);
    QTRY_VERIFY(!selector);
    QCOMPARE(m_stack->currentWidget(), m_till.data());
    m_backOffice->releaseHeld();
    // Gives whatever was waiting for the late answer its turn to run, so that harm done by it
    // would show in the checks below.
    TestSupport::settleEvents();
    QTRY_VERIFY(!m_till->isLoading());
    // Nothing was chosen: the till stays on its table.
    QCOMPARE(m_till->till()->activeMesa(), QStringLiteral("0"));
    QCOMPARE(m_till->errorText(), QString());
}

// In each row one of the two reads fails: POS.Tables gives the list of tables, POS.Get the open
// tickets. The two flags say which half the page still has to show correctly.
void TestClassicWorkspace::selectorSaysWhatItCouldNotRead_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("tablesRead");
    QTest::addColumn<bool>("statusesRead");

    QTest::newRow("table list: an error status") << "POS.Tables" << ScriptedReply::httpStatus(500, "erro") << false
                                                 << true;
    QTest::newRow("table list: a fault") << "POS.Tables" << ScriptedReply::fault(QStringLiteral("boom")) << false
                                         << true;
    QTest::newRow("table list: no reply") << "POS.Tables" << ScriptedReply::drop() << false << true;
    QTest::newRow("open tickets: an error status") << "POS.Get" << ScriptedReply::httpStatus(500, "erro") << true
                                                   << false;
    QTest::newRow("open tickets: no reply") << "POS.Get" << ScriptedReply::drop() << true << false;
    // The cut is a plain field of the reply, so a lambda called on the spot builds the value
    // inside the row.
    QTest::newRow("open tickets: a cut reply") << "POS.Get" << [] {
        ScriptedReply cut;
        cut.cutBody = true;
        return cut;
    }() << true << false;
}

// A read of the tables that fails keeps the till usable with the default tables, but the
// page says so, never shows a table as free while the open tickets are unknown, offers
// the tables that have an open ticket, and reads everything again on request.
void TestClassicWorkspace::selectorSaysWhatItCouldNotRead() {
    QFETCH(QString, action);
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, tablesRead);
    QFETCH(bool, statusesRead);
    QVERIFY(openTill(PosTerminal::restaurante));
    // Set only after the till is open, so that a read made on opening cannot use it up. The reply
    // serves a single request, which is why the retry at the end succeeds without anything being
    // reset.
    m_backOffice->script(action, reply);
    ClassicTerminalSelectorScreen* selector = openSelector();
    QVERIFY(selector);
    QVERIFY(!selector->isComplete());
    QCOMPARE(selector->readFailureText(), QStringLiteral("Não foi possível ler as mesas. Volte a tentar."));
    QVERIFY(selector->findChild<QPushButton*>(QStringLiteral("tablesRetry"))->isVisible());
    if (!tablesRead) {
        // The configured ten, and the tables of the open tickets beyond them (card 42).
        QCOMPARE(selector->tables().first(), QStringLiteral("0"));
        QVERIFY(selector->tables().contains(QStringLiteral("10")));
        QVERIFY(!selector->tables().contains(QStringLiteral("11")));
        QCOMPARE(selector->tables().last(), QStringLiteral("42"));
        // The open tickets were read in these rows, so amounts and free tables are still told
        // apart although the list of tables is a substitute.
        QCOMPARE(selector->tableCaption(QStringLiteral("5")), QStringLiteral("19,00 €"));
        QCOMPARE(selector->tableCaption(QStringLiteral("2")), QStringLiteral("Livre"));
    } else {
        QCOMPARE(selector->tables().size(), 13);
    }
    if (!statusesRead) {
        // Tables 1 and 5 have a ticket and table 2 has none, but without the tickets all three
        // must look the same. Showing table 2 as free would be right only by luck.
        for (const QString& table : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}) {
            QCOMPARE(selector->tableCaption(table), QStringLiteral("?"));
            QVERIFY(!selector->isKnownFree(table));
            // The spoken name is checked as well as the caption, as it could claim a free table on
            // its own.
            QVERIFY(!selector->tableButton(table)->accessibleName().contains(QStringLiteral("Livre")));
        }
        TestSupport::settleEvents();
        QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("till_tables_unknown.png")));
    }
    // A table can still be chosen: its ticket is read when it opens.

    QSignalSpy loaded(selector, &ClassicTerminalSelectorScreen::loaded);
    QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("tablesRetry")), Qt::LeftButton);
    // Waits for this round of reading to end; the state left by the failed one would otherwise
    // still be on the page.
    QVERIFY(loaded.wait(5000));
    QVERIFY(selector->isComplete());
    QCOMPARE(selector->readFailureText(), QString());
    QCOMPARE(selector->tables().size(), 13);
    QCOMPARE(selector->tableCaption(QStringLiteral("5")), QStringLiteral("19,00 €"));
    QCOMPARE(selector->tableCaption(QStringLiteral("2")), QStringLiteral("Livre"));
    QVERIFY(selector->isKnownFree(QStringLiteral("2")));
}

// While a close is running a tap is refused with a message, not kept for later. The close is stood
// in for by a reload whose reply is held, which keeps it open for as long as the test needs.
void TestClassicWorkspace::tapsDuringACloseAreRefused() {
    QVERIFY(openTill(PosTerminal::restaurante));
    ClassicTill* till = m_till->till();
    // The coroutine starts at once and goes on while the test polls. The slot is no coroutine and
    // cannot await it, so the end is seen by isBusy().
    QCoro::Task<void> choosing = till->choosePosition(QStringLiteral("1"));
    QTRY_VERIFY(!till->isBusy());
    m_backOffice->clearRequests();

    // A close that waits for the back office: its reload is held.
    m_backOffice->script(QStringLiteral("POS.Get"), ScriptedReply::holdBack());
    // runClose() is given the work as a callable and counts as closing until that work is done,
    // here until the held reply is released.
    QCoro::Task<void> closing = till->runClose([till] { return till->reloadTicket(); });
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(till->isClosing());
    QTest::mouseClick(article(QStringLiteral("Café expresso")), Qt::LeftButton);
    // Checked straight after the click: the tap was never queued, so there is nothing that could
    // be sent once the close is over.
    QCOMPARE(till->queue()->pending(), 0);
    QCOMPARE(m_till->errorText(), QStringLiteral("Aguarde: o talão está a ser fechado."));
    QCOMPARE(m_till->noticeText(), QStringLiteral("Aguarde: o talão está a ser fechado."));

    m_backOffice->releaseHeld();
    QTRY_VERIFY(!till->isBusy());
    QVERIFY(!till->isClosing());
    QTest::mouseClick(article(QStringLiteral("Café expresso")), Qt::LeftButton);
    // The same tap is accepted now. It still counts as pending because sending it needs the event
    // loop, which has not run since the click.
    QCOMPARE(till->queue()->pending(), 1);
    QVERIFY(reloadAfterTaps());
    // One insert for two taps: the refused one was dropped for good.
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 1);
}

// Two reads overlap, the slow reload of table 1 and the read of table 5 that began after it.
// Whatever the order of the answers, the panel must follow the table the user is on.
void TestClassicWorkspace::lateReloadOfTheTableLeftIsDropped() {
    QVERIFY(openTill(PosTerminal::restaurante));
    ClassicTill* till = m_till->till();
    QCoro::Task<void> choosing = till->choosePosition(QStringLiteral("1"));
    QTRY_VERIFY(!till->isBusy());

    // The reload after a tap on table 1 is slow to come back.
    QTest::mouseClick(article(QStringLiteral("Galão")), Qt::LeftButton);
    // The tap has to be sent before the reply is scripted and the clock moves; the next POS.Get is
    // then the debounced reload, and that is the one held back.
    QTRY_COMPARE(till->queue()->pending(), 0);
    m_backOffice->script(QStringLiteral("POS.Get"), ScriptedReply::holdBack());
    m_clock->advance(ClassicLineChangeQueue::kRefreshDelay);
    QTRY_COMPARE(m_backOffice->heldCount(), 1);

    // Meanwhile the user moves to table 5, which shows at once.
    QSignalSpy shown(till, &ClassicTill::ticketShown);
    QCoro::Task<void> moving = till->choosePosition(QStringLiteral("5"));
    // The held reply was used up by the reload, so the read of table 5 is answered normally and
    // overtakes it.
    QVERIFY(shown.wait(5000));
    QCOMPARE(lines(), QStringList({"1. Prato do dia 2 19,00"}));

    // Table 1's late answer writes nothing under table 5.
    m_backOffice->releaseHeld();
    // The queue counts as refreshing until the late answer has been dealt with. Without this wait
    // the checks could pass before that answer had arrived.
    QTRY_VERIFY(!till->queue()->isRefreshing());
    TestSupport::settleEvents();
    // The spy was connected after the reload was held, so the single signal is table 5's own; a
    // second one would mean the late answer was shown.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(lines(), QStringList({"1. Prato do dia 2 19,00"}));
    QCOMPARE(till->ticketId(), QStringLiteral("1005"));
}

// The expected captions of one function button and one key, and the words the waiting time begins
// with, in each language.
void TestClassicWorkspace::followsTheLanguageChosenMeanwhile_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("others");
    QTest::addColumn<QString>("waiting");
    QTest::addColumn<QString>("close");

    QTest::newRow("English") << "en" << "Other" << "Wait time" << "Close";
    QTest::newRow("German") << "de" << "Weitere" << "Wartezeit" << "Schließen";
}

// A language saved on the configuration screen while the till is open shows on the till at
// once, without leaving it.
void TestClassicWorkspace::followsTheLanguageChosenMeanwhile() {
    QFETCH(QString, code);
    QFETCH(QString, others);
    QFETCH(QString, waiting);
    QFETCH(QString, close);
    QVERIFY(openTill(PosTerminal::restaurante));
    QCoro::Task<void> choosing = m_till->till()->choosePosition(QStringLiteral("1"));
    QTRY_VERIFY(!m_till->till()->isBusy());
    // Establishes the Portuguese captions first, so that the checks below prove a change.
    QCOMPARE(button(QStringLiteral("function-Outros"))->text(), QStringLiteral("Outros"));
    QVERIFY(m_till->screen()->waitingText().startsWith(QStringLiteral("Tempo Espera")));

    PosLocaleController::useConfiguredCode(code);
    // Compared without waiting: the new language has to be in force by the time the call above
    // returns.
    QCOMPARE(m_till->till()->localeCode(), std::optional<QString>(code));
    // Object names keep the Portuguese action whatever the language, so the same lookup works
    // before and after the change. Only the caption is translated.
    QCOMPARE(button(QStringLiteral("function-Outros"))->text(), others);
    QCOMPARE(button(QStringLiteral("key-Fechar"))->text(), close);
    // A running time follows the words, so only the beginning is compared, and the full text is
    // printed on failure.
    QVERIFY2(m_till->screen()->waitingText().startsWith(waiting), qPrintable(m_till->screen()->waitingText()));
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("till_language_") + code + QStringLiteral(".png")));
}

// The waiting time reads as minutes and seconds: a ticket opened 30 minutes before the read shows
// 31:00 one minute later.
void TestClassicWorkspace::ticketsShowHowLongTheyHaveBeenOpen_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("waiting");

    QTest::newRow("a demo ticket, a week on: opened half an hour before the first read") << "1" << "Tempo Espera : 31:00";
    QTest::newRow("a ticket opened by the first tap, a minute ago") << "3" << "Tempo Espera : 01:00";
}

// The stand-in's tickets carry the time they were opened by the program's clock, so the
// waiting time a cashier reads is that of the ticket, whenever the stand-in runs.
void TestClassicWorkspace::ticketsShowHowLongTheyHaveBeenOpen() {
    QFETCH(QString, table);
    QFETCH(QString, waiting);
    // Moved before the till opens. A ticket stamped when the back office was made would now be a
    // week old, while the row for table 1 expects half an hour.
    m_clock->advance(std::chrono::hours(24 * 7));
    QVERIFY(openTill(PosTerminal::restaurante));
    ClassicTill* till = m_till->till();
    QCoro::Task<void> choosing = till->choosePosition(table);
    QTRY_VERIFY(!till->isBusy());
    // Table 3 starts without lines, so its ticket is opened by the first tap. Table 1 already has
    // one and is left as it is.
    if (lines().isEmpty()) {
        QTest::mouseClick(article(QStringLiteral("Café expresso")), Qt::LeftButton);
        QVERIFY(reloadAfterTaps());
    }
    QVERIFY(till->ticketOpenedAt());
    // Measured with the program's clock, the same one the test moves. The division drops the
    // seconds, so the short delay passed in reloadAfterTaps() still counts as 0 minutes.
    const qint64 minutes = till->ticketOpenedAt()->secsTo(Clock::currentDateTime()) / 60;
    QCOMPARE(minutes, table == u"1" ? 30 : 0);
    m_clock->advance(std::chrono::minutes(1));
    // Hands the screen its own state again, so that the waiting time is worked out for the new
    // minute.
    m_till->screen()->setState(m_till->screen()->state());
    QTRY_COMPARE(m_till->screen()->waitingText(), waiting);
}

// The rows pair each way a tap can go wrong with its message, with how the article is marked and
// with one of the two ways to clear the mark.
void TestClassicWorkspace::unconfirmedTapStaysMarked_data() {
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("article");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("onTheTicket");  // the article has lines of its own to mark
    QTest::addColumn<bool>("dismiss");      // else the cashier reloads the ticket

    // An empty answer leaves open whether the tap was carried out, so the message asks for a
    // reload before the tap is repeated. A plain refusal, as in the next row, does not.
    QTest::newRow("no confirmation of a tap on a line of the ticket, dismissed")
        << ScriptedReply::raw(QByteArray()) << "Café expresso"
        << "Café expresso: Sem confirmação do servidor. Atualize o talão antes de repetir." << true << true;
    QTest::newRow("a tap refused, its article not on the ticket, reloaded")
        << ScriptedReply::withRows({Row{{QStringLiteral("Status"), QStringLiteral("ERROR")}}}) << "Galão"
        << "Galão: O servidor recusou a operação." << false << false;
    // The scripted OK takes the place of the back office's own handling, so it comes without a
    // line having been added.
    QTest::newRow("an OK for a tap that left the ticket as it was, reloaded")
        << ScriptedReply::resultXml(QStringLiteral("<PosCommand><Status>OK</Status><ComId>x</ComId></PosCommand>"))
        << "Café expresso"
        << "Café expresso: O servidor respondeu OK, mas o talão não mostra a linha. Atualize o talão antes de repetir."
        << true << false;
    QTest::newRow("an error for a tap, dismissed")
        << ScriptedReply::fault(QStringLiteral("boom")) << "Galão" << "Galão: O servidor devolveu um erro." << false
        << true;
}

// A tap the back office did not confirm is named, stays on the screen past the short
// messages and the reload after the taps, and its article is marked on the ticket panel,
// until the cashier dismisses it or reloads the ticket.
void TestClassicWorkspace::unconfirmedTapStaysMarked() {
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, article);
    QFETCH(QString, message);
    QFETCH(bool, onTheTicket);
    QFETCH(bool, dismiss);
    QVERIFY(openTill(PosTerminal::restaurante));
    ClassicTill* till = m_till->till();
    QCoro::Task<void> choosing = till->choosePosition(QStringLiteral("1"));
    QTRY_VERIFY(!till->isBusy());
    // Kept to show later that the unconfirmed tap changed nothing on the ticket.
    const QStringList before = lines();

    m_backOffice->script(QStringLiteral("POS.Insert"), reply);
    // The fetched column hides the method of the same name, hence this->.
    QTest::mouseClick(this->article(article), Qt::LeftButton);
    QTRY_COMPARE(m_till->unconfirmedText(), message);
    QCOMPARE(m_till->errorText(), message);
    ClassicTicketPanelView* panel = m_till->screen()->ticketPanelView();
    // An article with a line on the ticket is marked there, by its reference. One without a line
    // has nothing to mark and gets a row of its own, so exactly one of the two signs is on the
    // panel.
    QCOMPARE(panel->markedReferences(), onTheTicket ? QStringList{QStringLiteral("CAF01")} : QStringList());
    QCOMPARE(panel->showsUnconfirmedRow(), !onTheTicket);
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("till_unconfirmed_tap.png")));

    // The reload after the taps and the time of a short message pass: it stays.
    QVERIFY(reloadAfterTaps());
    // Twice the life of a short message, so an ordinary notice would be gone by now.
    m_clock->advance(ClassicWorkspace::kNoticeTime * 2);
    TestSupport::settleEvents();
    QCOMPARE(lines(), before);
    QCOMPARE(m_till->unconfirmedText(), message);
    QCOMPARE(panel->showsUnconfirmedRow(), !onTheTicket);

    if (dismiss) {
        QTest::mouseClick(m_till->findChild<QToolButton*>(QStringLiteral("tillUnconfirmedDismiss")), Qt::LeftButton);
    } else {
        // The same kind of read as the one after the taps, which left the mark alone. Asked for
        // through run() it counts as the cashier's own reload and clears it.
        QCoro::Task<void> reloading = till->run([till] { return till->reloadTicket(); });
        QTRY_VERIFY(!till->isBusy());
    }
    QCOMPARE(m_till->unconfirmedText(), QString());
    QCOMPARE(panel->markedReferences(), QStringList());
    QVERIFY(!panel->showsUnconfirmedRow());
}

void TestClassicWorkspace::screensAtTheirSizes_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("970x600") << QSize(970, 600);
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

// The canvas keeps its proportions at every size; the controls scale with it. (With
// NORVANE_SCREENSHOT_DIR set the ordering screen and the selector are saved as pictures.)
void TestClassicWorkspace::screensAtTheirSizes() {
    QFETCH(QSize, size);
    // Done before the till is opened, so that it is laid out at this size from the start.
    m_window->resize(size);
    QVERIFY(openTill(PosTerminal::restaurante));
    QCoro::Task<void> choosing = m_till->till()->choosePosition(QStringLiteral("1"));
    QTRY_VERIFY(!m_till->till()->isBusy());
    TestSupport::settleEvents();
    ClassicCanvas* canvas = m_till->screen()->canvas();
    // The tighter side decides. 1280x800 gives min(1.320, 1.333), so the width limits; 1920x1080
    // gives min(1.979, 1.8), so the height does; 970x600 gives exactly 1.
    const double scale = qMin(size.width() / 970.0, size.height() / 600.0);
    QVERIFY(qAbs(canvas->scale() - scale) < 1e-9);
    const QRect key = button(QStringLiteral("key-5"))->geometry();
    // The key is 55 by 45 on the unscaled canvas, so 99 by 81 at scale 1.8. Widget geometry is in
    // whole pixels, and the tolerance allows for the rounding of position and size.
    QVERIFY(qAbs(key.width() - 55 * scale) <= 1.5);
    QVERIFY(qAbs(key.height() - 45 * scale) <= 1.5);
    const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("till_ordering_") + tag + QStringLiteral(".png")));
    ClassicTerminalSelectorScreen* selector = openSelector();
    QVERIFY(selector);
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("till_tables_") + tag + QStringLiteral(".png")));
}

// Supplies main() with a QApplication. The moc include after it is needed because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestClassicWorkspace)
#include "tst_classic_workspace.moc"
