#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "pos/services/till/classic_payment_lookups.h"
#include "pos/services/till/classic_payment_tax_id_check.h"
#include "pos/services/till/classic_ticket_customer.h"
#include "pos_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entity_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

// QFETCH and addColumn keep their values in a QVariant looked up by type, so the column types used
// below are registered here.
Q_DECLARE_METATYPE(std::optional<PosEntitySearchResult>)
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(std::optional<ScriptedReply>)

namespace {

// `xml` escaped `times` times, as replies carry documents inside a result field.
QString nested(QString xml, int times) {
    // Each pass escapes the whole text made so far and puts it in a new element. One pass turns
    // "<d>" into "&lt;d&gt;" inside Result, and a second turns that into "&amp;lt;d&amp;gt;", so a
    // reader must parse and unescape once per pass. With 0 the text comes back unchanged.
    for (int i = 0; i < times; ++i)
        xml = QStringLiteral("<r><Result>") + xml.toHtmlEscaped() + QStringLiteral("</Result></r>");
    return xml;
}

// B comes before A and appears twice, so a result of B, A shows both that duplicates are dropped
// and that the order of the reply is kept rather than sorted.
const QString kSeriesRows =
    QStringLiteral("<d><Table><Serie>B</Serie></Table><Table><Serie>A</Serie></Table><Table><Serie>B</Serie></Table></d>");

}  // namespace

// The payment screen's choices read from the back office, and its check of the customer's
// tax number; the ticket's customer as the till reads it from a ticket.
class TestClassicPaymentLookups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsLookupRows_data();
    void readsLookupRows();
    void choicesFromTheBackOffice();
    void checksTheTaxNumber_data();
    void checksTheTaxNumber();
    void editDuringTheLookUpDropsItsAnswer();
    void findsThePartyWithAName();
    void fillsTheEmailFromTheEntityRead_data();
    void fillsTheEmailFromTheEntityRead();
    void readsTheTicketsCustomer_data();
    void readsTheTicketsCustomer();

private:
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    GlobalData m_data;
};

void TestClassicPaymentLookups::initTestCase() { TestSupport::trustTestCertificate(m_dir, m_certificate); }

// Runs before each data row, not just once per test function. The handlers are installed before
// listen() so that no request can find them absent, and m_data is taken only after listening has
// succeeded: QVERIFY leaves the method on failure, and Qt Test then skips the row.
void TestClassicPaymentLookups::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    installPosEntityActions(*m_backOffice);
    installErpDocumentActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = TestSupport::demoPosData(*m_backOffice);
}

void TestClassicPaymentLookups::cleanup() { m_backOffice.reset(); }

void TestClassicPaymentLookups::readsLookupRows_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("series");
    QTest::newRow("rows in the reply, each series once in order") << kSeriesRows << QStringList{"B", "A"};
    QTest::newRow("rows escaped inside a result") << nested(kSeriesRows, 1) << QStringList{"B", "A"};
    // Four wrappings plus the rows themselves make five documents, one inside the other. This is
    // the deepest nesting that still gives the series.
    QTest::newRow("five levels deep is still read") << nested(kSeriesRows, 4) << QStringList{"B", "A"};
    // Five wrappings make six documents. The limit shows as an empty list, not as an error.
    QTest::newRow("a sixth level is not") << nested(kSeriesRows, 5) << QStringList{};
    QTest::newRow("not XML") << QStringLiteral("Serie A") << QStringList{};
    QTest::newRow("Codigo when the row has no Serie")
        << QStringLiteral("<d><Empresa><Codigo>C</Codigo></Empresa></d>") << QStringList{"C"};
    // The presence of Serie decides, not its content: the empty element keeps Codigo from being
    // consulted, and the empty value is then left out of the list.
    QTest::newRow("an empty Serie wins over Codigo")
        << QStringLiteral("<d><Empresa><Serie/><Codigo>C</Codigo></Empresa></d>") << QStringList{};
}

void TestClassicPaymentLookups::readsLookupRows() {
    QFETCH(QString, reply);
    QFETCH(QStringList, series);
    // Parses a ready reply without any request. The document type matters when nothing is found:
    // for FS the list stays empty, whereas other types, tested below, fall back to a series.
    QCOMPARE(ClassicPaymentLookups::seriesOf(PosReply{200, reply}, QStringLiteral("FS")), series);
}

void TestClassicPaymentLookups::choicesFromTheBackOffice() {
    QCOMPARE(TestSupport::waitFor(ClassicPaymentLookups::loadSeries(m_data, QStringLiteral("FS"))),
             (QStringList{"2025", "A"}));
    // replaceRows with an empty row list makes the reply a valid answer without rows, which is a
    // different case from a failed request.
    const ScriptedReply noRows = [] {
        ScriptedReply reply;
        reply.replaceRows = true;
        return reply;
    }();
    // Covers the two loads that follow. The same empty answer gives no series for GT but the
    // single series A for TL, so the fallback depends on the document type.
    m_backOffice->script(QStringLiteral("Lookup.DocumentSeries"), noRows, 2);
    QCOMPARE(TestSupport::waitFor(ClassicPaymentLookups::loadSeries(m_data, QStringLiteral("GT"))), QStringList());
    QCOMPARE(TestSupport::waitFor(ClassicPaymentLookups::loadSeries(m_data, QStringLiteral("TL"))), QStringList{"A"});
    // No reply at all is treated like an empty one for a type with a fallback: VM still offers A.
    QCOMPARE(ClassicPaymentLookups::seriesOf(std::nullopt, QStringLiteral("VM")), QStringList{"A"});

    // One user appears twice and the rows are unsorted. The expected list has each name once,
    // ordered by character code, which puts the capital Z of "Zé" before the small a of "ana".
    m_backOffice->script(QStringLiteral("Lookup.Seller"),
                         ScriptedReply::withRows({Row{{QStringLiteral("Utilizador"), QStringLiteral("rui@loja")}},
                                                  Row{{QStringLiteral("Utilizador"), QStringLiteral("ana")}},
                                                  Row{{QStringLiteral("Utilizador"), QStringLiteral("rui@loja")}},
                                                  Row{{QStringLiteral("Utilizador"), QStringLiteral("Zé")}}}));
    const QStringList sellers = TestSupport::waitFor(ClassicPaymentLookups::loadSellers(m_data));
    QCOMPARE(sellers, (QStringList{"Zé", "ana", "rui@loja"}));
    // The list keeps the full user name, and only the text shown is cut at the at sign: "rui@loja"
    // becomes "rui". The part after it stays available to tell users apart.
    QCOMPARE(ClassicPaymentLookups::sellerText(sellers.last()), QStringLiteral("rui"));

    // Three rows go in and two warehouses come out: the row with an empty code is dropped, while a
    // row without a description is kept.
    m_backOffice->script(QStringLiteral("Lookup.Warehouse"),
                         ScriptedReply::withRows({Row{{QStringLiteral("Armazem"), QStringLiteral("A1")},
                                                      {QStringLiteral("Descricao"), QStringLiteral("Armazém central")}},
                                                  Row{{QStringLiteral("Armazem"), QStringLiteral("A2")}},
                                                  Row{{QStringLiteral("Armazem"), QString()}}},
                                                 QStringLiteral("Table")));
    const QList<ClassicPaymentLookups::Warehouse> warehouses =
        TestSupport::waitFor(ClassicPaymentLookups::loadWarehouses(m_data));
    QCOMPARE(warehouses.size(), 2);
    QCOMPARE(warehouses.at(0), (ClassicPaymentLookups::Warehouse{"A1", "Armazém central"}));
    QCOMPARE(warehouses.at(1), (ClassicPaymentLookups::Warehouse{"A2", "A2"}));  // listed under its code
    // The scripted reply served one load only, so this second load gets the description from the
    // demo data. It also shows that the earlier answer is not reused.
    QCOMPARE(TestSupport::waitFor(ClassicPaymentLookups::loadWarehouses(m_data)).first(),
             (ClassicPaymentLookups::Warehouse{"A1", "Armazém principal"}));
}

// The columns accepted and message are independent: a number can be accepted and still produce a
// warning. lookUps counts calls of the look-up function, so 0 means the number was decided
// locally.
void TestClassicPaymentLookups::checksTheTaxNumber_data() {
    const Row party = ErpDemoData::entities().first();
    QTest::addColumn<QString>("vat");
    QTest::addColumn<bool>("lookUpFails");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("lookUps");
    QTest::newRow("a party's number") << party.value(u"Contribuinte") << false << true << party.value(u"Codigo")
                                      << QString() << 1;
    QTest::newRow("a generic number: no look-up, no customer") << QStringLiteral("999999990") << false << true
                                                                << QString() << QString() << 0;
    // The check digit follows from the first eight digits: 1*9 + 2*8 + 3*7 + 4*6 + 5*5 + 6*4 + 7*3
    // + 8*2 = 156, which leaves 2 when divided by 11, and 11 - 2 = 9. So 123456789 is well formed
    // and the same number ending in 0 is refused before any look-up.
    QTest::newRow("a wrong check digit") << QStringLiteral("123456780") << false << false << QString()
                                         << QStringLiteral("NIF inválido.") << 0;
    // An answer without a match does not block the payment: the number is accepted with a message
    // and without a customer.
    QTest::newRow("a number nobody has") << QStringLiteral("123456789") << false << true << QString()
                                         << QStringLiteral("NIF não validado ou cliente não encontrado.") << 1;
    // Same number as the row above, but here no answer exists, so the check must refuse instead of
    // treating the failure as "not found".
    QTest::newRow("the look-up fails") << QStringLiteral("123456789") << true << false << QString()
                                       << QStringLiteral("Não foi possível pesquisar entidades.") << 1;
}

void TestClassicPaymentLookups::checksTheTaxNumber() {
    QFETCH(QString, vat);
    QFETCH(bool, lookUpFails);
    QFETCH(bool, accepted);
    QFETCH(QString, customer);
    QFETCH(QString, message);
    QFETCH(int, lookUps);

    const GlobalData data = m_data;
    // Declared before the check because the look-up function holds a reference to it; locals are
    // destroyed in reverse order, so the counter outlives its user.
    int calls = 0;
    // The look-up function is injected, which lets the test count calls and make them fail. It is
    // no coroutine itself: the exception leaves at the call, before any task exists, and the check
    // has to cope with that too. The text "down" must not reach the cashier, as the expected
    // message shows.
    ClassicPaymentTaxIdCheck check(QStringLiteral("PT"), PosText::fromCode(QStringLiteral("pt")),
                                   [data, &calls, lookUpFails](QString number) {
                                       ++calls;
                                       if (lookUpFails)
                                           throw std::runtime_error("down");
                                       return ClassicTicketCustomer::findEntityByVat(data, number);
                                   });
    QSignalSpy messages(&check, &ClassicPaymentTaxIdCheck::message);
    check.taxIdChanged(vat);
    QCOMPARE(TestSupport::waitFor(check.check()), accepted);
    QCOMPARE(calls, lookUps);
    QCOMPARE(check.customer() ? check.customer()->code : QString(), customer);
    // Only the last message counts, and no message at all compares equal to an empty text.
    QCOMPARE(messages.isEmpty() ? QString() : messages.last().first().toString(), message);
    // A settled number is not looked up again.
    if (accepted) {
        QCOMPARE(TestSupport::waitFor(check.check()), true);
        // The count is the same as before the second check. This also holds for a number nobody
        // has: its one look-up is not repeated, although it found no customer.
        QCOMPARE(calls, lookUps);
    }
}

// Two callers wait on one check while the number is edited. The answer for the old number must not
// be attached to the new one, so both callers get false and neither a customer nor a validated
// number is left behind.
void TestClassicPaymentLookups::editDuringTheLookUpDropsItsAnswer() {
    const Row party = ErpDemoData::entities().first();
    const GlobalData data = m_data;
    ClassicPaymentTaxIdCheck check(QStringLiteral("PT"), PosText::fromCode(QStringLiteral("pt")),
                                   [data](QString number) { return ClassicTicketCustomer::findEntityByVat(data, number); });
    // The delay keeps the look-up open long enough for the edit below to arrive in the middle of
    // it.
    m_backOffice->script(QStringLiteral("ReadEntity"), ScriptedReply::delayed(200));
    check.taxIdChanged(party.value(u"Contribuinte"));
    // A QCoro task starts running when it is created, not when it is awaited, so the check is
    // already under way at the isValidating() test below.
    QCoro::Task<bool> first = check.check();
    QCoro::Task<bool> second = check.check();  // shares the running check
    QVERIFY(check.isValidating());
    // The new number is well formed and would pass a check of its own. The result is false only
    // because the running answer belongs to the previous number.
    check.taxIdChanged(QStringLiteral("123456789"));
    QCOMPARE(TestSupport::waitFor(std::move(first)), false);
    QCOMPARE(TestSupport::waitFor(std::move(second)), false);
    QVERIFY(!check.customer());
    QCOMPARE(check.validatedTaxId(), QString());
}

// Two records carry the same tax number. The first has no name and is passed over; the second is
// taken although its number is written "PT 123 456 789", so prefix and spaces must not count in
// the comparison.
void TestClassicPaymentLookups::findsThePartyWithAName() {
    const QString vat = QStringLiteral("123456789");
    m_backOffice->script(QStringLiteral("ReadEntity"),
                         ScriptedReply::withRows({Row{{QStringLiteral("Entidade"), QStringLiteral("C1")},
                                                      {QStringLiteral("Nome"), QString()},
                                                      {QStringLiteral("Contribuinte"), vat}},
                                                  Row{{QStringLiteral("Entidade"), QStringLiteral("C2")},
                                                      {QStringLiteral("Nome"), QStringLiteral("Bento")},
                                                      {QStringLiteral("Contribuinte"), QStringLiteral("PT 123 456 789")},
                                                      {QStringLiteral("E_mail"), QStringLiteral("bento@example.pt")}}},
                                                 QStringLiteral("Table")));
    const std::optional<PosEntitySearchResult> found =
        TestSupport::waitFor(ClassicTicketCustomer::findEntityByVat(m_data, vat));
    QVERIFY(found);
    QCOMPARE(found->code, QStringLiteral("C2"));
    QCOMPARE(found->email, QStringLiteral("bento@example.pt"));
}

void TestClassicPaymentLookups::fillsTheEmailFromTheEntityRead_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<ScriptedReply>>("answer");  // none: the stand-in's record
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("reads");

    // Builds a reply with one row from a fixed code and name plus the fields given, so each data
    // row states only what matters for the e-mail.
    const auto record = [](const Row& fields) {
        Row row{{QStringLiteral("Entidade"), QStringLiteral("C0001")}, {QStringLiteral("Nome"), QStringLiteral("Ana")}};
        for (const auto& [name, value] : fields)
            row.insert(name, value);
        return std::optional(ScriptedReply::withRows({row}));
    };
    QTest::newRow("the customer's record gives its e-mail")
        << "C0001" << std::optional<ScriptedReply>() << "c0001@exemplo.pt" << 1;
    // Email holds just a blank and counts as empty, so E_mail is next and its value is trimmed;
    // Mail is not reached. The blanks around the code test that the request is sent with "C0001".
    QTest::newRow("the first e-mail key with a value wins")
        << " C0001 " << record(Row{{"Email", " "}, {"E_mail", " ana@exemplo.pt "}, {"Mail", "outro@exemplo.pt"}})
        << "ana@exemplo.pt" << 1;
    QTest::newRow("a record without an e-mail leaves it empty")
        << "C0001" << record(Row{{"Telefone", "210000000"}}) << "" << 1;
    QTest::newRow("a fault leaves it empty")
        << "C0001" << std::optional(ScriptedReply::fault(QStringLiteral("Entidade inexistente"))) << "" << 1;
    // The record does hold an e-mail, yet the exception text in Erro makes the whole reply
    // unusable, so the address is not taken.
    QTest::newRow("an exception text in the reply leaves it empty")
        << "C0001" << record(Row{{"Email", "ana@exemplo.pt"}, {"Erro", "SqlException: timeout"}}) << "" << 1;
    // A code made of blanks is empty once trimmed, so no request may go out: reads is 0.
    QTest::newRow("no code: nothing is read") << "  " << std::optional<ScriptedReply>() << "" << 0;
}

void TestClassicPaymentLookups::fillsTheEmailFromTheEntityRead() {
    QFETCH(QString, code);
    QFETCH(std::optional<ScriptedReply>, answer);
    QFETCH(QString, email);
    QFETCH(int, reads);

    if (answer)
        m_backOffice->script(QStringLiteral("Entity.Read"), *answer);
    // Starts without an e-mail, so any address in the result must come from the read.
    const PosEntitySearchResult entity{code, QStringLiteral("Ana"), QStringLiteral("123456789"), QString()};
    const PosEntitySearchResult filled =
        TestSupport::waitFor(ClassicTicketCustomer::loadEntityEmail(m_data, entity));
    QCOMPARE(filled.email, email);
    // The result keeps the code exactly as passed in, blanks included. Only the query that goes to
    // the back office is trimmed, which the last comparison of this method checks.
    QCOMPARE(filled.code, code);
    QCOMPARE(filled.name, entity.name);
    QCOMPARE(filled.taxId, entity.taxId);
    // The customer's record, the "NV" read of its code; never the party search of the tax number.
    QList<ReceivedRequest> read;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        QVERIFY2(request.action != u"ReadEntity", "the e-mail was read with the party search");
        if (request.action == u"Entity.Read")
            read.append(request);
    }
    QCOMPARE(read.size(), reads);
    if (!read.isEmpty())
        QCOMPARE(read.first().content.value(u"Query"), code.trimmed());
}

void TestClassicPaymentLookups::readsTheTicketsCustomer_data() {
    using Customer = std::optional<PosEntitySearchResult>;
    const PosEntitySearchResult picked{QStringLiteral("C0007"), QStringLiteral("Rita Sousa"), QStringLiteral("123456789"),
                                       QStringLiteral("rita@example.pt")};
    QTest::addColumn<Customer>("before");
    QTest::addColumn<Row>("ticketRow");
    QTest::addColumn<Customer>("after");
    QTest::addColumn<QString>("customerVat");
    QTest::addColumn<Customer>("party");  // the back office's record of the code the ticket names

    // This code does not count as a named customer, so the ticket row is handled like one without
    // an entity and the earlier choice survives.
    QTest::newRow("the picked customer stays while the ticket names entity 99999990")
        << Customer(picked) << Row{{QStringLiteral("Entidade"), QStringLiteral("99999990")}} << Customer(picked)
        << QString() << Customer();
    QTest::newRow("the picked customer stays while the ticket names none")
        << Customer(picked) << Row{{QStringLiteral("Mesa"), QStringLiteral("1")}} << Customer(picked) << QString() << Customer();
    QTest::newRow("an entity code without a name: Consumidor final")
        << Customer() << Row{{QStringLiteral("Entidade"), QStringLiteral("C0009")}}
        << Customer(PosEntitySearchResult{QStringLiteral("C0009"), QStringLiteral("Consumidor final"), QString(), QString()})
        << QString() << Customer();
    // The record carries a tax number, but the rows using it expect an empty one: the record lends
    // its name and e-mail only, while the number has to come from the ticket.
    const PosEntitySearchResult held{QStringLiteral("C0009"), QStringLiteral("Ana Silva"), QStringLiteral("123456789"),
                                     QStringLiteral("c0009@exemplo.pt")};
    QTest::newRow("an entity code without a name: the back office's name for it")
        << Customer() << Row{{QStringLiteral("Entidade"), QStringLiteral("C0009")}}
        << Customer(PosEntitySearchResult{QStringLiteral("C0009"), QStringLiteral("Ana Silva"), QString(),
                                          QStringLiteral("c0009@exemplo.pt")})
        << QString() << Customer(held);
    // The ticket names C0010 and the record is for C0009. Without comparing codes, the ticket
    // would show another customer's name and e-mail.
    QTest::newRow("the back office's record of another code lends nothing")
        << Customer() << Row{{QStringLiteral("Entidade"), QStringLiteral("C0010")}}
        << Customer(PosEntitySearchResult{QStringLiteral("C0010"), QStringLiteral("Consumidor final"), QString(), QString()})
        << QString() << Customer(held);
    // The ticket row has neither name nor e-mail. Both come from the customer held before, whose
    // code C0007 matches the one on the ticket.
    QTest::newRow("the saved customer keeps its name and e-mail")
        << Customer(picked)
        << Row{{QStringLiteral("Entidade"), QStringLiteral("C0007")}, {QStringLiteral("Contribuinte"), QStringLiteral("123456789")}}
        << Customer(picked) << QStringLiteral("123456789") << Customer();
    QTest::newRow("a tax number without entity: Consumidor final with that number")
        << Customer() << Row{{QStringLiteral("Contribuinte"), QStringLiteral("123456789")}}
        << Customer(PosEntitySearchResult{QString(), QStringLiteral("Consumidor final"), QStringLiteral("123456789"), QString()})
        << QStringLiteral("123456789") << Customer();
    // The same ticket row leaves a picked customer in place further up. The placeholder stands for
    // no real customer, so here it is removed.
    QTest::newRow("a ticket without customer clears a typed number")
        << Customer(ClassicTicketCustomer::placeholder()) << Row{{QStringLiteral("Mesa"), QStringLiteral("1")}}
        << Customer() << QString() << Customer();
}

void TestClassicPaymentLookups::readsTheTicketsCustomer() {
    using Customer = std::optional<PosEntitySearchResult>;
    QFETCH(Customer, before);
    QFETCH(Row, ticketRow);
    QFETCH(Customer, after);
    QFETCH(QString, customerVat);
    QFETCH(Customer, party);
    ClassicTicketCustomerState state;
    state.customer = before;
    // Updates the state in place from the ticket row, with the previous customer and the back
    // office's record as further sources for what the row lacks.
    ClassicTicketCustomer::applyTicketCustomerInfo(state, ticketRow, {}, QStringLiteral("PT"), party);
    // The expected value is worked out from the row: a code beginning with C and no Nome gives
    // that code, anything else gives an empty text. Entity 99999990 therefore asks for no name.
    QCOMPARE(ClassicTicketCustomer::unnamedEntity(ticketRow, {}),
             ticketRow.value(u"Entidade").startsWith(u'C') && ticketRow.value(u"Nome").isEmpty()
                 ? ticketRow.value(u"Entidade")
                 : QString());
    QCOMPARE(state.customer, after);
    // The number is not compared where a customer was held, stays the same and the row expects no
    // number, as with the two picked customers that stay. In the other rows it must match exactly.
    if (!(before && after == before && customerVat.isEmpty()))
        QCOMPARE(state.customerVat, customerVat);
}

// The guiless main provides an event loop, which the requests and tasks need, without requiring a
// display.
QTEST_GUILESS_MAIN(TestClassicPaymentLookups)
#include "tst_classic_payment_lookups.moc"
