/*
 * Checks the rules that turn a reply's debts into a receipt: which rows are listed, which are
 * overdue, what they sum to, how a selection becomes XML and when processing is refused. Those
 * tests call DebtReceipt directly with literal rows and, where time matters, a fixed clock. The
 * last test sends a real request through NorvaneService to a StandInBackOffice and then reads back
 * what arrived. It relies on initTestCase, which QTest runs first, having made the test
 * certificate trusted.
 */
#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "screen_test_setup.h"
#include "services/base/format_exception.h"
#include "services/finance/debt_receipt.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_finance_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

Q_DECLARE_METATYPE(QList<Row>)

// The debt receipt's rules without widgets, and its preparation with the stand-in.
class TestDebtReceipt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listedDebts();
    void overdue_data();
    void overdue();
    void summary();
    void selections_data();
    void selections();
    void processRefusal_data();
    void processRefusal();
    void prepare_data();
    void prepare();

private:
    // The directory is deleted with the test object, so as a member it outlives initTestCase and
    // lasts for the whole run.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
};

void TestDebtReceipt::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestDebtReceipt::listedDebts() {
    // Documents that are zero, negative, empty or not a number must drop out, leaving 5, 6 and 7.
    // Both 5 and 6 fall due on the same day and arrive in the wrong order, so keeping the reply's
    // order would fail.
    const QList<Row> reply{
        Row{{"Documento", "5"}, {"Data_Vencimento", "2026-03-01"}, {"Data_Documento", "2026-01-02"}},
        Row{{"Documento", "0"}, {"Data_Vencimento", "2026-01-01"}},
        Row{{"Documento", "6"}, {"Data_Vencimento", "2026-03-01"}, {"Data_Documento", "2026-01-01"}},
        Row{{"Documento", "-2"}},
        Row{{"Documento", "x"}},
        Row{{"Documento", "7"}},
        Row{{"Documento", ""}},
    };
    QStringList order;
    for (const Row& row : DebtReceipt::listedDebts(reply))
        order << row.value(u"Documento");
    // No due date first, then by due date and, for equal ones, by document date.
    QCOMPARE(order, QStringList({"7", "6", "5"}));
}

void TestDebtReceipt::overdue_data() {
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("overdue");
    QTest::newRow("yesterday") << "2026-03-30" << true;
    // The due date is compared by day: a debt due on the 31st is already overdue at 09:30 that
    // morning.
    QTest::newRow("today counts") << "2026-03-31" << true;
    QTest::newRow("tomorrow") << "2026-04-01" << false;
    QTest::newRow("no date") << "" << false;
    // A date that is not in year-month-day form counts as no date and gives false, not an error.
    QTest::newRow("not a date") << "31/03/2026" << false;
}

void TestDebtReceipt::overdue() {
    QFETCH(QString, due);
    QFETCH(bool, overdue);
    // The clock is passed in, so the cases do not depend on the day the test runs.
    const QDateTime now(QDate(2026, 3, 31), QTime(9, 30));
    QCOMPARE(DebtReceipt::overdue(due, now), overdue);
}

void TestDebtReceipt::summary() {
    const QDateTime now(QDate(2026, 3, 31), QTime(9, 30));
    // The second row has no Valor_Total and the third has nothing, which exercises the fallback
    // and the empty row.
    const QList<Row> rows{Row{{"Valor_Total", "150,00"}, {"Valor_Divida", "100.00"}, {"Data_Vencimento", "2026-03-31"}},
                          Row{{"Valor_Divida", "-30.00"}, {"Data_Vencimento", "2026-05-01"}}, Row{}};
    const DebtReceipt::Summary sums = DebtReceipt::summary(rows, now);
    // 150,00 plus the second row's debt of -30,00, which stands in for its absent total.
    QCOMPARE(debtMoney(sums.documents), QStringLiteral("120,00"));
    QCOMPARE(debtMoney(sums.debt), QStringLiteral("70,00"));
    // Just the first row is due by the 31st, and it adds its open debt of 100,00, not its total of
    // 150,00.
    QCOMPARE(debtMoney(sums.overdue), QStringLiteral("100,00"));
    // Running sums in cents: 10000, then 7000 after the credit, and still 7000 after the empty
    // row.
    QCOMPARE(DebtReceipt::runningDebts(rows).last().units(), qint64(7000));
    // An amount that is no money fails the summary: it is never counted as zero.
    QVERIFY_THROWS_EXCEPTION(FormatException, DebtReceipt::summary({Row{{"Valor_Total", "cem"}}}, now));
}

void TestDebtReceipt::selections_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QList<qsizetype>>("chosen");  // in the order ticked
    QTest::addColumn<QString>("xml");

    // An absent Sequencia is sent as 0, and a credit keeps its minus sign.
    QTest::newRow("one credit row")
        << QList<Row>{Row{{"Documento", "1203"}, {"Valor_Divida", "-12.34"}, {"Data", "2026-01-31"}}}
        << QList<qsizetype>{0}
        << R"(<rows><row Documento="1203" Sequencia="0" Valor="-12.34" Data="2026-01-31"/></rows>)";
    // Index 1 is ticked before 0, yet document 1 comes first in the XML. The date comes from
    // Data_Documento here and from Data in the case above; a row with neither sends an empty Data.
    // Amounts gain two decimals, so "10" becomes 10.00.
    QTest::newRow("rows in the grid's order, not the ticking order")
        << QList<Row>{Row{{"Documento", "1"}, {"Sequencia", "2"}, {"Valor_Divida", "10"}, {"Data_Documento", "2026-01-01"}},
                      Row{{"Documento", "2"}, {"Valor_Divida", "5"}}}
        << QList<qsizetype>{1, 0}
        << R"(<rows><row Documento="1" Sequencia="2" Valor="10.00" Data="2026-01-01"/><row Documento="2" Sequencia="0" Valor="5.00" Data=""/></rows>)";
    // Unescaped, these characters would end the attribute early or make the XML malformed.
    QTest::newRow("marks and quotes are escaped")
        << QList<Row>{Row{{"Documento", "7"}, {"Sequencia", "a&b"}, {"Valor_Divida", "1"}, {"Data", "\"x'<y>"}}}
        << QList<qsizetype>{0}
        << R"(<rows><row Documento="7" Sequencia="a&amp;b" Valor="1.00" Data="&quot;x&apos;&lt;y&gt;"/></rows>)";
}

void TestDebtReceipt::selections() {
    QFETCH(QList<Row>, rows);
    QFETCH(QList<qsizetype>, chosen);
    QFETCH(QString, xml);
    DebtSelection selection(rows);
    for (const qsizetype index : chosen)
        selection.select(index);
    QCOMPARE(DebtReceipt::selectionsXml(selection), xml);
}

void TestDebtReceipt::processRefusal_data() {
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<QString>("message");

    // The invalid flag refuses by itself: the selected 10 would otherwise be enough.
    QTest::newRow("a row marked invalid") << QStringList{"10"} << true
                                          << "Corrija os valores assinalados antes de processar.";
    QTest::newRow("nothing selected") << QStringList{} << false
                                      << "Selecione pelo menos um documento com valor maior que zero.";
    // Two rows are selected here, but -30 + 30 = 0, so the sum decides and not the number of rows.
    QTest::newRow("amounts summing to zero") << QStringList{"-30", "30"} << false
                                             << "Selecione pelo menos um documento com valor maior que zero.";
    // -30 + 100 = 70 may be processed, and an empty message means no refusal.
    QTest::newRow("a credit and a debit") << QStringList{"-30", "100"} << false << "";
}

void TestDebtReceipt::processRefusal() {
    QFETCH(QStringList, amounts);
    QFETCH(bool, invalid);
    QFETCH(QString, message);
    QList<Row> rows;
    for (int i = 0; i < amounts.size(); ++i)
        rows << Row{{"Documento", QString::number(i + 1)}, {"Valor_Divida", amounts.at(i)}};
    DebtSelection selection(rows);
    for (int i = 0; i < amounts.size(); ++i)
        selection.select(i);
    QCOMPARE(DebtReceipt::processRefusal(selection, invalid).message, message);
    // For the accepted case the total is checked too, so the credit must have been subtracted and
    // not dropped.
    if (message.isEmpty())
        QCOMPARE(debtMoney(selection.total().abs()), QStringLiteral("70,00"));
}

void TestDebtReceipt::prepare_data() {
    QTest::addColumn<QString>("selections");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("debts of the customer")
        << R"(<rows><row Documento="20001" Sequencia="0" Valor="100.00" Data=""/></rows>)" << true;
    // One cent above the 100.00 accepted in the case before, which fixes the limit at the debt
    // itself.
    QTest::newRow("more than the debt is not confirmed")
        << R"(<rows><row Documento="20001" Sequencia="0" Valor="100.01" Data=""/></rows>)" << false;
    QTest::newRow("a system document is not confirmed")
        << R"(<rows><row Documento="20002" Sequencia="0" Valor="10.00" Data=""/></rows>)" << false;
}

// "DebtReceipt.Prepare" is confirmed only by a "Success" "1" row; the selections travel
// escaped once more as the field's value.
void TestDebtReceipt::prepare() {
    QFETCH(QString, selections);
    QFETCH(bool, confirmed);
    StandInBackOffice backOffice;
    installFinanceActions(backOffice);
    QVERIFY(backOffice.listen(m_certificate));
    auto service = std::make_unique<NorvaneService>();
    service->endpoint = backOffice.endpoint();
    const NorvaneSession session = TestSupport::soloSession(backOffice);
    DebtReceipt::Filter filter;
    filter.customer = QStringLiteral("C0001");
    try {
        TestSupport::waitFor(DebtReceipt::prepare(service.get(), session, filter, selections));
        // Getting here means the preparation was confirmed, so a case that expects a refusal has
        // to fail.
        QVERIFY2(confirmed, "no error raised");
    } catch (const NorvaneException& error) {
        QVERIFY(!confirmed);
        QCOMPARE(error.rawMessage(), QStringLiteral("Não foi possível confirmar a preparação dos documentos."));
    }
    // Read after both outcomes, since a preparation that is not confirmed has still been sent and
    // must carry the same fields.
    const ReceivedRequest request = TestSupport::lastRequestOf(backOffice, QStringLiteral("DebtReceipt.Prepare"));
    QCOMPARE(request.content.value(u"Selections"), selections);
    QCOMPARE(request.content.value(u"Entidade"), QStringLiteral("C0001"));
    // The filter above sets the customer and nothing else, so this value comes from the filter's
    // defaults.
    QCOMPARE(request.content.value(u"Ver"), QStringLiteral("documentos"));
    // The parsed content shows the selections as they were given; the raw body shows that their
    // markup was escaped inside the field.
    QVERIFY(request.body.contains("&lt;rows&gt;"));
}

QTEST_GUILESS_MAIN(TestDebtReceipt)
#include "tst_debt_receipt.moc"
