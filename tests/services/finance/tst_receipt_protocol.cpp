/*
 * Takes a receipt through its whole course: debts are prepared, payments are staged until they
 * cover the total, and the receipt is created and confirmed. Creation is judged by comparing the
 * documents read before it with those read after it, so a lost answer can still end in success.
 * Before each test init sets up a new back office and ledger, on which prepare150, stage and
 * create must run in that order. The tests of confirmedDocuments and accountName need no request
 * and feed rows straight to the functions.
 */
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "screen_test_setup.h"
#include "service_test_case.h"
#include "services/base/format_exception.h"
#include "services/debt_selection.h"
#include "services/finance/debt_receipt.h"
#include "services/finance/receipt_protocol.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_finance_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

Q_DECLARE_METATYPE(QList<Row>)
Q_DECLARE_METATYPE(StandInFinance::Create)

namespace {

// The one message for an unproven creation. It warns against repeating, because the receipt may
// exist although its confirmation failed.
const QString kNotCreated = QStringLiteral("Não foi possível confirmar a criação. Não repita sem consultar os documentos.");

Row document(const QString& number, const QString& total) {
    return Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Valor_Total"), total}};
}

}  // namespace

// The receipt's payments and its create under the confirmation reads, against the
// stand-in's ledger: 150,00 of C0001's debts prepared, then paid and created.
class TestReceiptProtocol : public ServiceTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void payments();
    void create_data();
    void create();
    void confirmedDocuments_data();
    void confirmedDocuments();
    void accountName_data();
    void accountName();

private:
    // Starting point of the payment and create tests; the 15000 units used as the total elsewhere
    // are this sum in cents.
    void prepare150();
    void stage(const QString& amount);
    ReceiptProtocol::Receipt receipt() const;

    // The ledger behind the current back office, used to choose how a creation behaves and to
    // inspect the debts afterwards. It is replaced for each test, so settled debts do not leak
    // into the next one.
    std::shared_ptr<StandInFinance> m_finance;
};

void TestReceiptProtocol::initTestCase() {
    trustCertificate();
}

void TestReceiptProtocol::init() {
    newBackOffice();
    // The actions are attached to the back office made on the line before, and are in place before
    // it accepts requests.
    m_finance = installFinanceActions(*m_backOffice);
    QVERIFY(listen());
}

void TestReceiptProtocol::cleanup() {
    // The back office is closed while the ledger is still held here, and the ledger is released
    // afterwards.
    closeAll();
    m_finance.reset();
}

// The members are filled by position, and several are plain strings, so a changed order in the
// struct could still compile. The create test checks that C0001, RC and 2026 arrive as Entidade,
// Tipo_Documento and Serie.
ReceiptProtocol::Receipt TestReceiptProtocol::receipt() const {
    return ReceiptProtocol::Receipt{QStringLiteral("C0001"), QStringLiteral("EUR"), QStringLiteral("documentos"),
                                    QStringLiteral("RC"),    QStringLiteral("2026"), QString(),
                                    QString(),               QStringLiteral("2026-03-31")};
}

void TestReceiptProtocol::prepare150() {
    // 100,00 + 30,00 + 20,00 of the 40,00.
    DebtSelection selection({Row{{"Documento", "20001"}, {"Valor_Divida", "100.00"}},
                             Row{{"Documento", "20004"}, {"Valor_Divida", "30.00"}},
                             Row{{"Documento", "20005"}, {"Sequencia", "1"}, {"Valor_Divida", "40.00"}}});
    // Spread in row order: 150 - 100 - 30 leaves 20 for the last debt, which stays partly open.
    selection.distribute(QStringLiteral("150"));
    DebtReceipt::Filter filter;
    filter.customer = QStringLiteral("C0001");
    TestSupport::waitFor(DebtReceipt::prepare(m_service.get(), m_session, filter, DebtReceipt::selectionsXml(selection)));
}

// Stages one payment the way a caller must: read what is already staged, work out what is left of
// 150,00, then add. After a payment of 100,00 the next call finds 5000 cents left. A refused
// amount leaves as a FormatException, which the callers catch.
void TestReceiptProtocol::stage(const QString& amount) {
    const QList<Row> staged = TestSupport::waitFor(ReceiptProtocol::payments(m_service.get(), m_session));
    const Money total = Money::fromUnits(15000);
    const Money left = ReceiptProtocol::remaining(total, staged);
    // The amount is passed on as typed text; addPayment parses and checks it.
    ReceiptProtocol::Payment payment{QStringLiteral("NU"), QStringLiteral("CX"), {}, {}, {}, QStringLiteral("2026-03-31"),
                                     amount};
    TestSupport::waitFor(ReceiptProtocol::addPayment(m_service.get(), m_session, payment, total, left));
}

// 100,00 leaves 50,00; 60,00 is refused before anything is sent; 50,00 covers the total.
// Each payment tells what the staged ones covered before it.
void TestReceiptProtocol::payments() {
    prepare150();
    stage(QStringLiteral("100,00"));
    // Nothing was staged before the first payment, so the expected paid sum is zero. The typed
    // "100,00" is sent with a point.
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Payment.Add").content.value(u"Pago_Esperado"),
             QStringLiteral("0.00"));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Payment.Add").content.value(u"Valor"),
             QStringLiteral("100.00"));
    // Counted after the accepted payment, so the comparison further down shows that the refused
    // ones sent no Add request. The read that stage makes first is not part of this count.
    const int sent = TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Payment.Add");
    // One amount above the 50,00 left, one zero and one negative; they share a single message.
    for (const QString& refused : {QStringLiteral("60,00"), QStringLiteral("0"), QStringLiteral("-5")}) {
        try {
            stage(refused);
            QFAIL("no error raised");
        } catch (const FormatException& error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Indique a forma de pagamento e um valor positivo não superior ao restante."));
        }
    }
    // Text that is not an amount is refused as well; here the type of the error is checked, not
    // its wording.
    QVERIFY_THROWS_EXCEPTION(FormatException, stage(QStringLiteral("cinquenta")));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Payment.Add"), sent);
    // Exactly what is left is allowed, so the limit is inclusive.
    stage(QStringLiteral("50"));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Payment.Add").content.value(u"Pago_Esperado"),
             QStringLiteral("100.00"));
    const QList<Row> staged = TestSupport::waitFor(ReceiptProtocol::payments(m_service.get(), m_session));
    QCOMPARE(staged.size(), 2);
    QVERIFY(ReceiptProtocol::remaining(Money::fromUnits(15000), staged).isZero());

    // A payment the back office does not confirm.
    m_backOffice->script(QStringLiteral("DebtReceipt.Payment.Add"),
                         ScriptedReply::withRows({Row{{"Success", "0"}}}));
    // An amount of 1 is well within the 200 cents left, so it passes the local checks and the
    // failure has to come from the scripted reply.
    ReceiptProtocol::Payment payment{QStringLiteral("NU"), {}, {}, {}, {}, {}, QStringLiteral("1")};
    try {
        TestSupport::waitFor(ReceiptProtocol::addPayment(m_service.get(), m_session, payment, Money::fromUnits(200),
                                                         Money::fromUnits(200)));
        QFAIL("no error raised");
    } catch (const NorvaneException& error) {
        QCOMPARE(error.rawMessage(), QStringLiteral("Não foi possível confirmar o pagamento."));
    }
}

void TestReceiptProtocol::create_data() {
    QTest::addColumn<StandInFinance::Create>("mode");
    QTest::addColumn<QString>("script");  // "": none; "unconfirmed": the reads are not confirmed;
                                          // "dropped": the create's answer is lost
    QTest::addColumn<QString>("error");

    QTest::newRow("confirmed") << StandInFinance::Create::Settle << "" << "";
    QTest::newRow("not confirmed: nothing new") << StandInFinance::Create::NotConfirmed << "" << kNotCreated;
    QTest::newRow("documents that do not sum") << StandInFinance::Create::ShortByACent << "" << kNotCreated;
    // When the state before is unknown, new documents could not be told from old ones, so nothing
    // may be created.
    QTest::newRow("the read before is not confirmed")
        << StandInFinance::Create::Settle << "unconfirmed"
        << QStringLiteral("Não foi possível consultar a confirmação do recibo.");
    // The ledger settles the receipt but the client gets no answer; the document found by the
    // second read is enough to confirm it.
    QTest::newRow("a lost answer is judged by the read after") << StandInFinance::Create::Settle << "dropped" << "";
}

void TestReceiptProtocol::create() {
    QFETCH(StandInFinance::Create, mode);
    QFETCH(QString, script);
    QFETCH(QString, error);
    prepare150();
    stage(QStringLiteral("100"));
    stage(QStringLiteral("50"));
    // Set after the payments are staged and before the creation, which is the step it governs.
    m_finance->create = mode;
    if (script == u"unconfirmed")
        m_backOffice->script(QStringLiteral("DebtReceipt.Created.Query"),
                             ScriptedReply::withRows({Row{{"Confirmed", "0"}}}));
    if (script == u"dropped")
        m_backOffice->script(QStringLiteral("DebtReceipt.Create"), ScriptedReply::drop());
    try {
        // The read before gives the numbers that already exist. This ledger is new, so there are
        // none yet.
        const QList<Row> before = TestSupport::waitFor(ReceiptProtocol::created(m_service.get(), m_session, receipt()));
        QVERIFY(before.isEmpty());
        // The known numbers and the total go in together: just documents outside those numbers
        // count, and they must add up to 150,00.
        const QList<Row> documents = TestSupport::waitFor(ReceiptProtocol::create(
            m_service.get(), m_session, receipt(), ReceiptProtocol::numbers(before), Money::fromUnits(15000)));
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(documents.size(), 1);
        QCOMPARE(documents.first().value(u"Valor_Total"), QStringLiteral("150.00"));
        // The receipt settled the debts it was prepared with.
        const StandInFinance::Customer* customer = m_finance->customer(QStringLiteral("C0001"));
        // The first debt is fully paid. The fourth keeps 2000 cents, the 20,00 of its 40,00 that
        // the distribution did not reach.
        QCOMPARE(customer->debts.at(0).debt, qint64(0));
        QCOMPARE(customer->debts.at(3).debt, qint64(2000));
    } catch (const NorvaneException& e) {
        // A failure in a case that expects none is caught here too, because its message is
        // compared with an empty one.
        QCOMPARE(e.rawMessage(), error);
    }
    // The last read is the one after the creation, or the one before it where that was not
    // confirmed; both must identify the receipt by the same fields.
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("DebtReceipt.Created.Query"));
    QCOMPARE(sent.content.value(u"Entidade"), QStringLiteral("C0001"));
    QCOMPARE(sent.content.value(u"Tipo_Documento"), QStringLiteral("RC"));
    QCOMPARE(sent.content.value(u"Serie"), QStringLiteral("2026"));
    // One request at most: a lost answer must not lead to a second creation, which could produce
    // the receipt twice.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Create"), script == u"unconfirmed" ? 0 : 1);
}

void TestReceiptProtocol::confirmedDocuments_data() {
    QTest::addColumn<QList<Row>>("after");
    QTest::addColumn<QStringList>("fresh");  // empty: not confirmed

    // Its number is among those known beforehand. It has the full amount on purpose, so that
    // counting it by mistake would change the result.
    const Row old = document("1", "150.00");
    QTest::newRow("a new document of the total") << QList<Row>{old, document("2", "150.00")} << QStringList{"2"};
    // 100 + 50 = 150, with the old document between them left out. The order of the reply is kept,
    // and both decimal marks are read.
    QTest::newRow("two new documents summing to it")
        << QList<Row>{document("3", "100.00"), old, document("4", "50,00")} << QStringList{"3", "4"};
    // The sign is ignored in the comparison: 150.00 is the magnitude of -150.00.
    QTest::newRow("a credit document confirms by its magnitude") << QList<Row>{document("5", "-150.00")}
                                                                 << QStringList{"5"};
    // The sum has to match to the cent; 14999 against 15000 is no confirmation.
    QTest::newRow("a cent short") << QList<Row>{document("6", "149.99")} << QStringList{};
    QTest::newRow("documents that existed before never count") << QList<Row>{old} << QStringList{};
    // The unreadable amount must end as the same NorvaneException as the other cases: a
    // FormatException would escape the catch below.
    QTest::newRow("an amount that is no money") << QList<Row>{document("7", "cento e cinquenta")} << QStringList{};
}

void TestReceiptProtocol::confirmedDocuments() {
    QFETCH(QList<Row>, after);
    QFETCH(QStringList, fresh);
    try {
        // The second argument is the set of numbers known before the creation, here just that of
        // the old document.
        const QList<Row> documents =
            ReceiptProtocol::confirmedDocuments(after, {QStringLiteral("1")}, Money::fromUnits(15000));
        QStringList numbers;
        for (const Row& row : documents)
            numbers << row.value(u"Documento");
        QCOMPARE(numbers, fresh);
    } catch (const NorvaneException& error) {
        QVERIFY(fresh.isEmpty());
        QCOMPARE(error.rawMessage(), kNotCreated);
    }
}

// A staged payment names its account by code; the dialog lists the account's name where
// the look-ups know it.
void TestReceiptProtocol::accountName_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("known") << "CX" << "Caixa";
    QTest::newRow("blanks around the code") << " CX " << "Caixa";
    // The look-up exists but its name is a single blank, which would show as an empty entry in the
    // list.
    QTest::newRow("known without a name: the code") << "BK" << "BK";
    // The code does occur among the look-ups, but under the kind Series, so a match on the code
    // alone would wrongly show "Série 1".
    QTest::newRow("a series' code is no account") << "S1" << "S1";
    QTest::newRow("unknown") << "ZZ" << "ZZ";
    // A payment without an account stays blank.
    QTest::newRow("blank") << "" << "";
}

void TestReceiptProtocol::accountName() {
    QFETCH(QString, code);
    QFETCH(QString, shown);
    // Three look-ups for three outcomes: an account with a name, an account with a blank name, and
    // a row of another kind.
    const QList<Row> lookups{Row{{"Kind", "Account"}, {"Codigo", "CX"}, {"Descricao", "Caixa"}},
                             Row{{"Kind", "Account"}, {"Codigo", "BK"}, {"Descricao", " "}},
                             Row{{"Kind", "Series"}, {"Codigo", "S1"}, {"Descricao", "Série 1"}}};
    QCOMPARE(ReceiptProtocol::accountName(lookups, code), shown);
}

QTEST_GUILESS_MAIN(TestReceiptProtocol)
#include "tst_receipt_protocol.moc"
