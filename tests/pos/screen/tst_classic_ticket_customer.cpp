/*
 * Sets a ticket's customer by clicking through the restaurant till and compares what the back
 * office received with what the till shows. A test opens a table with openTable, then gives a
 * number through typeVat or picks an entity in the search screen, and counts the "Pos.Vat" writes
 * with requestsOf. Two results are kept apart throughout: the customer shown in the screen's
 * state, and the customer the ticket itself carries in ticketCustomer. Replies come in through the
 * event loop, so the steps are joined by waits with time limits, and the search also needs the
 * manual clock moved past its debounce.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_customer_actions.h"
#include "pos/screen/classic/classic_payment_screen.h"
#include "pos/screen/classic/classic_pos_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/screen/customers/pos_entity_search_screen.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/till/classic_till.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_entity_store.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entity_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "till_test_case.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

// Needed for the data tables: addColumn and QFETCH pass the optional through a QVariant.
Q_DECLARE_METATYPE(std::optional<ScriptedReply>)

namespace {

const QString kNoParty = QStringLiteral("123456789");  // a valid Portuguese number nobody has
// A Spanish company number (pattern only) and a Spanish DNI whose letter is wrong:
// 12345678 mod 23 = 14 gives Z.
const QString kSpanishCompany = QStringLiteral("ESB12345674");
const QString kWrongSpanishDni = QStringLiteral("ES12345678A");
// Code of the extra customer that init adds to the entity store.
const QString kForeignCustomer = QStringLiteral("C0777");

// Gives the first field of that name. A field that was not sent and one sent empty both come back
// as an empty string, so comparing with an empty Entity accepts either.
QString fieldOf(const ReceivedRequest& request, const QString& name) {
    for (const auto& [key, value] : request.fields) {
        if (key == name)
            return value;
    }
    return {};
}

}  // namespace

// The ticket's customer as the user sets it on the till against the stand-in: the
// tax-number dialog of the customer box, "Pos.Vat" and its echo in the reloaded ticket.
class TestClassicTicketCustomer : public TillTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void typedTaxNumberGoesOnTheTicket_data();
    void typedTaxNumberGoesOnTheTicket();
    void invalidTaxNumberChangesNothing_data();
    void invalidTaxNumberChangesNothing();
    void pickedCustomerWithRefusedNumberShowsOnlyTheRefusal();
    void customerWithoutTicketIsNotSent();
    void picksACustomerInTheSearch();
    void ticketsOwnCustomerIsShown_data();
    void ticketsOwnCustomerIsShown();

private:
    bool openTable(const QString& table);
    bool typeVat(const QString& vat);
    QList<ReceivedRequest> requestsOf(const QString& action) const;
};

void TestClassicTicketCustomer::initTestCase() {
    // Runs once, before the first init starts a till.
    trustCertificate();
}

void TestClassicTicketCustomer::init() {
    newBackOffice();
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    // A Spanish customer whose number the Spanish rule refuses.
    const std::shared_ptr<StandInEntityStore> store = makePosEntityStore();
    // A copy of the first entity with four fields replaced, so the rest of the record stays
    // complete. It is appended, which leaves the positions of the existing entities as they were.
    Row foreign = store->entities.first();
    foreign.insert(QStringLiteral("Codigo"), kForeignCustomer);
    foreign.insert(QStringLiteral("Nome"), QStringLiteral("Comercial Ibérica"));
    foreign.insert(QStringLiteral("Contribuinte"), kWrongSpanishDni);
    foreign.insert(QStringLiteral("Pais"), QStringLiteral("ES"));
    store->entities.append(foreign);
    // The store already holds the extra customer when it is handed over, and the actions are in
    // place before start() runs.
    installPosEntityActions(*m_backOffice, store);
    installErpDocumentActions(*m_backOffice);  // the series and sellers of the payment screen
    // A failed check in init makes Qt Test skip the test function for that row, so no test runs on
    // a till that did not start.
    QVERIFY(start());
    QVERIFY(showTill(PosTerminal::restaurante));
}

void TestClassicTicketCustomer::cleanup() {
    closeAll();
}

void TestClassicTicketCustomer::cleanupTestCase() {
    forgetDevice();
}

// Opens a table through the selector page and returns once its ticket is shown and the till is
// idle. Each wait is limited to 5 seconds; running out gives false, which the callers turn into a
// failure with QVERIFY.
bool TestClassicTicketCustomer::openTable(const QString& table) {
    QTest::mouseClick(m_till->findChild<ClassicButton*>(QStringLiteral("choose-position")), Qt::LeftButton);
    ClassicTerminalSelectorScreen* selector = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                // The cast gives null while another page is on top of the stack. The busy check
                // then holds the tap back until the selector has finished its own work.
                selector = qobject_cast<ClassicTerminalSelectorScreen*>(m_stack->currentWidget());
                return selector && !selector->isBusy();
            },
            5000))
        return false;
    QSignalSpy shown(m_till->till(), &ClassicTill::ticketShown);
    QTest::mouseClick(selector->tableButton(table), Qt::LeftButton);
    // ticketShown alone is not enough, since the till may still be loading when it comes.
    return shown.wait(5000) && QTest::qWaitFor([this] { return !m_till->isLoading(); }, 5000);
}

// Taps the customer box, types the number and saves; waits until the till is idle again.
bool TestClassicTicketCustomer::typeVat(const QString& vat) {
    QTest::mouseClick(m_till->findChild<ClassicButton*>(QStringLiteral("customer-box")), Qt::LeftButton);
    // customerActions owns the flow of the number: the dialog, the look-up and the notice of a
    // refusal are all reached through it.
    ClassicCustomerActions* actions = m_till->customerActions();
    if (!QTest::qWaitFor([actions] { return actions->vatDialog() && actions->vatDialog()->isVisible(); }, 3000))
        return false;
    auto* input = actions->vatDialog()->findChild<QLineEdit*>(QStringLiteral("tillVatInput"));
    // Clears whatever the field holds, so the typed number is not joined to an earlier one.
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, vat);
    TestSupport::saveScreenshot(actions->vatDialog(), QStringLiteral("classic_vat_dialog.png"));
    QTest::mouseClick(actions->vatDialog()->findChild<QPushButton*>(QStringLiteral("tillVatSave")), Qt::LeftButton);
    // The look-up runs beside the guarded steps; the write that follows is one of them.
    return QTest::qWaitFor(
        [this, actions, vat] {
            // Ends in one of two ways: the refusal notice is open, or the dialog is gone, the till
            // is idle and the number is shown. True therefore doesn't mean accepted, and the
            // caller checks which. Without the label in the condition, the gap between the dialog
            // closing and the write starting would pass for the end.
            return actions->invalidNotice() || (!actions->vatDialog() && !m_till->isLoading() &&
                                                m_till->screen()->state().entityLabel == vat);
        },
        5000);
}

// Copies the matching requests in the order they came, so first() is the earliest. An empty list
// proves that the action was never called.
QList<ReceivedRequest> TestClassicTicketCustomer::requestsOf(const QString& action) const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == action)
            found.append(request);
    }
    return found;
}

void TestClassicTicketCustomer::typedTaxNumberGoesOnTheTicket_data() {
    const Row party = ErpDemoData::entities().first();
    QTest::addColumn<QString>("vat");
    QTest::addColumn<std::optional<ScriptedReply>>("vatReply");
    // Empty when no entity is known under the number.
    QTest::addColumn<QString>("sentEntity");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("error");

    // The number belongs to a known entity, so the look-up turns it into a code and a name before
    // the write.
    QTest::newRow("a party's number: its code is sent, the reload confirms it")
        << party.value(u"Contribuinte") << std::optional<ScriptedReply>() << party.value(u"Codigo")
        << party.value(u"Nome") << QString();
    QTest::newRow("a number nobody has: Consumidor final, no entity sent")
        << kNoParty << std::optional<ScriptedReply>() << QString() << QStringLiteral("Consumidor final") << QString();
    // The write is answered with OK, but the scripted reply stores nothing, so the reloaded ticket
    // lacks the number. The till must trust the reload and not the OK.
    QTest::newRow("confirmed but not kept: the echo check refuses")
        << kNoParty << std::optional<ScriptedReply>(ScriptedReply::withRows({Row{{QStringLiteral("Status"), QStringLiteral("OK")}}}))
        << QString() << QStringLiteral("Consumidor final")
        << QStringLiteral("O servidor não confirmou o NIF no talão; o fecho foi impedido.");
    // The row's Error text is empty, so the till falls back on its own general message.
    QTest::newRow("an error row: refused")
        << kNoParty
        << std::optional<ScriptedReply>(ScriptedReply::withRows({Row{{QStringLiteral("Status"), QStringLiteral("FAIL")},
                                                                     {QStringLiteral("Error"), QString()}}}))
        << QString() << QStringLiteral("Consumidor final") << QStringLiteral("O servidor recusou a operação.");
    QTest::newRow("a fault: not confirmed")
        << kNoParty << std::optional<ScriptedReply>(ScriptedReply::fault(QStringLiteral("Server was unable")))
        << QString() << QStringLiteral("Consumidor final") << QStringLiteral("O servidor devolveu um erro.");
    // Number and country prefix stay together: the test expects "ESB12345674" to be sent and shown
    // whole.
    QTest::newRow("a Spanish company number: the Spanish rule accepts it")
        << kSpanishCompany << std::optional<ScriptedReply>() << QString() << QStringLiteral("Consumidor final")
        << QString();
    QTest::newRow("a German number: no rule refuses it")
        << QStringLiteral("DE136695976") << std::optional<ScriptedReply>() << QString()
        << QStringLiteral("Consumidor final") << QString();
}

void TestClassicTicketCustomer::typedTaxNumberGoesOnTheTicket() {
    QFETCH(QString, vat);
    QFETCH(std::optional<ScriptedReply>, vatReply);
    QFETCH(QString, sentEntity);
    QFETCH(QString, shownName);
    QFETCH(QString, error);

    QVERIFY(openTable(QStringLiteral("1")));
    // Scripted after the table is open, just before the write it is meant for.
    if (vatReply)
        m_backOffice->script(QStringLiteral("Pos.Vat"), *vatReply);
    QVERIFY(typeVat(vat));

    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("Pos.Vat"));
    // Exactly one write, in the failing rows too: a refusal or fault is not tried again by itself.
    QCOMPARE(sent.size(), 1);
    // The number goes out just as it was typed.
    QCOMPARE(fieldOf(sent.first(), QStringLiteral("VatNumber")), vat);
    QCOMPARE(fieldOf(sent.first(), QStringLiteral("Entity")), sentEntity);
    QCOMPARE(m_till->errorText(), error);
    // The customer stays in the till either way: the close sends it again.
    QCOMPARE(m_till->screen()->state().entityLabel, vat);
    QCOMPARE(m_till->screen()->state().entityNameLabel, shownName);
    // Only a confirmed write has to be found on the ticket. In the error rows the screen shows a
    // number that the ticket may not carry, which is why the error text is compared first.
    if (error.isEmpty()) {
        QCOMPARE(m_till->till()->ticketCustomer().ticketVat, vat);
        QCOMPARE(m_till->till()->ticketCustomer().ticketEntity, sentEntity);
    }
    // One picture is enough, so only one row takes it. The text has to equal the row's name
    // exactly; if they differ, the picture is missing and no check fails.
    if (QTest::currentDataTag() == QByteArrayLiteral("a party's number: its code is sent, the reload confirms it"))
        TestSupport::saveScreenshot(m_till, QStringLiteral("classic_ticket_customer.png"));
}

void TestClassicTicketCustomer::invalidTaxNumberChangesNothing_data() {
    QTest::addColumn<QString>("vat");
    // The first eight digits weighted 9 down to 2 add up to 156, and 156 mod 11 is 2. The check
    // digit must be 11 - 2 = 9, so a final 0 is refused while kNoParty, with the same eight
    // digits, passes.
    QTest::newRow("Portuguese number with a wrong check digit") << QStringLiteral("123456780");
    QTest::newRow("Spanish prefix: the Spanish rule refuses the DNI letter") << kWrongSpanishDni;
}

// A refused number: the refusal alone, nothing sent, and the dialog still open with the
// number in its field to be corrected.
void TestClassicTicketCustomer::invalidTaxNumberChangesNothing() {
    QFETCH(QString, vat);
    QVERIFY(openTable(QStringLiteral("1")));
    // True here because the notice opened, the first of typeVat's two endings.
    QVERIFY(typeVat(vat));
    ClassicCustomerActions* actions = m_till->customerActions();
    QVERIFY(QTest::qWaitFor([actions] { return actions->invalidNotice() != nullptr; }, 3000));
    QCOMPARE(actions->invalidNotice()->findChild<QLabel*>(QStringLiteral("tillInvalidVatMessage"))->text(),
             QStringLiteral("NIF inválido."));
    // The number is refused before the write, so the back office never hears of it.
    QCOMPARE(requestsOf(QStringLiteral("Pos.Vat")).size(), 0);
    QCOMPARE(m_till->screen()->state().entityLabel, QString());
    // The refusal has its own window; the till's notice line stays empty.
    QCOMPARE(m_till->noticeText(), QString());
    QVERIFY(actions->vatDialog());
    QCOMPARE(actions->vatDialog()->findChild<QLineEdit*>(QStringLiteral("tillVatInput"))->text(), vat);
    QVERIFY(TestSupport::saveScreenshot(actions->vatDialog(), QStringLiteral("classic_vat_refused_dialog.png")));
    QVERIFY(TestSupport::saveScreenshot(actions->invalidNotice(), QStringLiteral("classic_vat_refused_notice.png")));
    // The notice is closed before typing goes on in the dialog beneath it.
    QTest::mouseClick(actions->invalidNotice()->findChild<QPushButton*>(QStringLiteral("tillInvalidVatOk")),
                      Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([actions] { return !actions->invalidNotice(); }, 3000));

    // Corrected in the same field, the number goes on the ticket.
    auto* input = actions->vatDialog()->findChild<QLineEdit*>(QStringLiteral("tillVatInput"));
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, kNoParty);
    // Return saves too, as the save button does in typeVat.
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor(
        [&] { return !actions->vatDialog() && !m_till->isLoading() && m_till->screen()->state().entityLabel == kNoParty; },
        5000));
    // The count covers the whole test: the one write is the corrected number's.
    QCOMPARE(requestsOf(QStringLiteral("Pos.Vat")).size(), 1);
}

// A customer picked in the search whose number its country's rule refuses: the refusal
// shows alone, without the notice of a chosen number, and the ticket keeps no customer.
void TestClassicTicketCustomer::pickedCustomerWithRefusedNumberShowsOnlyTheRefusal() {
    QVERIFY(openTable(QStringLiteral("1")));
    QTest::mouseClick(m_till->findChild<ClassicButton*>(QStringLiteral("function-Entidades")), Qt::LeftButton);
    PosEntitySearchScreen* search = nullptr;
    // The lambda assigns search as it polls, so the pointer is set once the wait succeeds. The
    // screen is looked for under the window, not on the till's page stack.
    QVERIFY(QTest::qWaitFor([&] { return (search = m_window->findChild<PosEntitySearchScreen*>()) != nullptr; }, 3000));
    // Connected before the typing, so the count covers this search from its start.
    QSignalSpy settled(search, &PosEntitySearchScreen::settled);
    TestSupport::typeText(search->findChild<QLineEdit*>(QStringLiteral("searchField")), kForeignCustomer);
    // The search waits for a pause in typing, measured on the manual clock. Without this step
    // settled would not come, however long the test waited.
    m_clock->advance(std::chrono::milliseconds(PosEntitySearchScreen::debounceMs));
    QVERIFY(settled.wait(5000));
    auto* entry = search->findChild<QPushButton*>(QStringLiteral("result0"));
    QVERIFY(entry);
    // The entry is itself a button with a second one inside it; the inner one picks the customer.
    QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("resultSelect")), Qt::LeftButton);

    ClassicCustomerActions* actions = m_till->customerActions();
    QVERIFY(QTest::qWaitFor([actions] { return actions->invalidNotice() != nullptr; }, 5000));
    // The search closes even though its customer was refused, so the user is back at the till with
    // only the notice to answer.
    QVERIFY(QTest::qWaitFor([this] { return !m_window->findChild<PosEntitySearchScreen*>(); }, 3000));
    // An accepted pick leaves "NIF: " and the number here, as picksACustomerInTheSearch checks.
    QCOMPARE(m_till->noticeText(), QString());
    QCOMPARE(m_till->screen()->state().entityLabel, QString());
    QCOMPARE(requestsOf(QStringLiteral("Pos.Vat")).size(), 0);
}

void TestClassicTicketCustomer::customerWithoutTicketIsNotSent() {
    // Table 3 has no open ticket: the customer shows, nothing is written.
    QVERIFY(openTable(QStringLiteral("3")));
    QVERIFY(typeVat(kNoParty));
    // No write although a number is shown. In the refusal tests neither happens.
    QCOMPARE(requestsOf(QStringLiteral("Pos.Vat")).size(), 0);
    QCOMPARE(m_till->screen()->state().entityLabel, kNoParty);
    QCOMPARE(m_till->screen()->state().entityNameLabel, QStringLiteral("Consumidor final"));
}

void TestClassicTicketCustomer::picksACustomerInTheSearch() {
    // The third demo entity, not the first, so a search that simply offered the first record would
    // fail here.
    const Row party = ErpDemoData::entities().at(2);
    QVERIFY(openTable(QStringLiteral("1")));
    QTest::mouseClick(m_till->findChild<ClassicButton*>(QStringLiteral("function-Entidades")), Qt::LeftButton);
    PosEntitySearchScreen* search = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (search = m_window->findChild<PosEntitySearchScreen*>()) != nullptr; }, 3000));
    QSignalSpy settled(search, &PosEntitySearchScreen::settled);
    TestSupport::typeText(search->findChild<QLineEdit*>(QStringLiteral("searchField")), party.value(u"Codigo"));
    m_clock->advance(std::chrono::milliseconds(PosEntitySearchScreen::debounceMs));
    QVERIFY(settled.wait(5000));
    auto* entry = search->findChild<QPushButton*>(QStringLiteral("result0"));
    QVERIFY(entry);
    QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("resultSelect")), Qt::LeftButton);

    const QString vat = party.value(u"Contribuinte");
    // The write and the reload follow the pick, so the label alone could be set while the till is
    // still loading.
    QVERIFY(QTest::qWaitFor(
        [&] { return m_till->screen()->state().entityLabel == vat && !m_till->isLoading(); }, 5000));
    QCOMPARE(m_till->errorText(), QString());
    QCOMPARE(m_till->noticeText(), QStringLiteral("NIF: ") + vat);
    QCOMPARE(m_till->screen()->state().entityNameLabel, party.value(u"Nome"));
    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("Pos.Vat"));
    QCOMPARE(sent.size(), 1);
    // The code comes from the picked record; the number was never typed.
    QCOMPARE(fieldOf(sent.first(), QStringLiteral("Entity")), party.value(u"Codigo"));
    // The till keeps the record's e-mail as well as the code, number and name.
    QCOMPARE(m_till->till()->ticketCustomer().customer->email.isEmpty(), false);
}

void TestClassicTicketCustomer::ticketsOwnCustomerIsShown_data() {
    // A value here is the scripted answer to "ReadEntity", the read that turns the ticket's code
    // into a name.
    QTest::addColumn<std::optional<ScriptedReply>>("entityRead");
    QTest::addColumn<QString>("shownName");

    QTest::newRow("the back office's name for the code the ticket carries")
        << std::optional<ScriptedReply>() << ErpDemoData::entities().first().value(u"Nome");
    // An HTTP 500 on the read must not cost the ticket its customer: the code is kept and only the
    // name falls back.
    QTest::newRow("the entity read fails: the code stays, as Consumidor final")
        << std::optional(ScriptedReply::httpStatus(500, "erro")) << QStringLiteral("Consumidor final");
}

// Table 5's ticket names its customer by code only: the till and the payment screen show
// the customer the back office holds under that code, the one the document goes to.
void TestClassicTicketCustomer::ticketsOwnCustomerIsShown() {
    QFETCH(std::optional<ScriptedReply>, entityRead);
    QFETCH(QString, shownName);
    const Row party = ErpDemoData::entities().first();
    // Guards the test data: the checks below expect C0001, and a changed first entity should fail
    // here, where the cause is plain.
    QCOMPARE(party.value(u"Codigo"), QStringLiteral("C0001"));
    // Scripted before the table is opened, because opening it already triggers the read.
    if (entityRead)
        m_backOffice->script(QStringLiteral("ReadEntity"), *entityRead, 10);
    // Drops the requests made while starting, so the counts below begin with the opening of the
    // table.
    m_backOffice->clearRequests();
    QVERIFY(openTable(QStringLiteral("5")));
    QCOMPARE(m_till->screen()->state().entityNameLabel, shownName);
    // Holds in both rows, as the code comes from the ticket and not from the read.
    QCOMPARE(m_till->till()->ticketCustomer().customer->code, QStringLiteral("C0001"));
    QCOMPARE(requestsOf(QStringLiteral("ReadEntity")).size(), 1);
    QCOMPARE(requestsOf(QStringLiteral("ReadEntity")).first().content.value(u"Query"),
             QStringLiteral("C0001"));

    // Another reload of the same ticket reads the name again only while it is unknown.
    QCoro::Task<void> reloading = m_till->till()->run([till = m_till->till()] { return till->reloadTicket(); });
    // Lets the event loop run until the reload is done; the task stays in a named local meanwhile.
    QTRY_VERIFY(!m_till->isLoading());
    QCOMPARE(m_till->screen()->state().entityNameLabel, shownName);
    // A failed read leaves the name unknown, so the reload asks again: 1 + 1 = 2. A known name is
    // kept and the count stays at 1.
    QCOMPARE(requestsOf(QStringLiteral("ReadEntity")).size(), entityRead ? 2 : 1);
    if (entityRead)
        return;

    // The payment screen offers the document to the same customer.
    QTest::mouseClick(m_till->findChild<ClassicButton*>(QStringLiteral("key-Fechar")), Qt::LeftButton);
    ClassicPaymentScreen* payment = nullptr;
    // The expression is evaluated again on each try, so payment is set by the try that finds the
    // payment screen on top.
    QTRY_VERIFY((payment = qobject_cast<ClassicPaymentScreen*>(m_stack->currentWidget())));
    // A missing customer becomes an empty string, so it fails the comparison instead of being
    // dereferenced.
    QCOMPARE(payment->form().customer() ? payment->form().customer()->code : QString(), QStringLiteral("C0001"));
    QCOMPARE(payment->form().name, shownName);
    // Turns null by itself when the screen is deleted, which the plain pointer would not show.
    QPointer<ClassicPaymentScreen> alive(payment);
    QTest::mouseClick(payment->findChild<QWidget*>(QStringLiteral("payment-back")), Qt::LeftButton);
    // Going back has to destroy the payment screen, not just hide it. Waiting for that also keeps
    // it from outliving the test into cleanup.
    QTRY_VERIFY(!alive);
}

QTEST_MAIN(TestClassicTicketCustomer)
#include "tst_classic_ticket_customer.moc"
