/*
 * Pins down how current account amounts are read and how a running balance is put on the rows.
 * Text goes through currentAccountMoney into whole ten-thousandths, and currentAccountRows adds
 * debits, subtracts credits and writes the balance as Subtotal. Two of the tests are table-driven:
 * a _data method declares columns and cases, and the method of the same name fetches them by
 * column name. Refused input shows up in both as a FormatException with the same message. The last
 * test checks that the caller's rows survive the call.
 */
#include <QTest>

#include "services/base/format_exception.h"
#include "services/finance/current_account_rows.h"

Q_DECLARE_METATYPE(QList<Row>)

namespace {

// A null argument leaves its column out of the row, while "" puts the column in with an empty
// value, so the cases can cover both an absent and an empty amount.
Row movement(const QString& debit, const QString& credit) {
    Row row{{QStringLiteral("Descricao"), QStringLiteral("movimento")}};
    if (!debit.isNull())
        row.insert(QStringLiteral("Valor_Debito"), debit);
    if (!credit.isNull())
        row.insert(QStringLiteral("Valor_Credito"), credit);
    return row;
}

}  // namespace

// The running balance of the current account, exact in ten-thousandths.
class TestCurrentAccountRows : public QObject {
    Q_OBJECT

private slots:
    void money_data();
    void money();
    void subtotals_data();
    void subtotals();
    void inputUnchanged();
};

void TestCurrentAccountRows::money_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");  // ten-thousandths
    QTest::addColumn<bool>("valid");

    // With a comma present the points only group thousands: 1234.5 times 10000 is 12345000.
    QTest::newRow("grouped with a comma") << "1.234,5" << qint64(12345000) << true;
    QTest::newRow("a negative comma") << "-0,75" << qint64(-7500) << true;
    QTest::newRow("a point is the decimal mark") << "12.5" << qint64(125000) << true;
    // Without a comma the same point is the decimal mark, so this is 1.234 times 10000, or 12340,
    // and not one thousand two hundred and thirty-four.
    QTest::newRow("1.234 without a comma is one unit and a bit") << "1.234" << qint64(12340) << true;
    QTest::newRow("a blank between thousands") << "1 234,56" << qint64(12345600) << true;
    QTest::newRow("a no-break space") << QStringLiteral("1\u00a0234,56") << qint64(12345600) << true;
    QTest::newRow("plus sign") << "+3" << qint64(30000) << true;
    QTest::newRow("four decimals") << "0,0001" << qint64(1) << true;
    QTest::newRow("empty is zero") << "" << qint64(0) << true;
    // A fifth decimal has no place in ten-thousandths and is refused rather than rounded. The
    // units given for refused cases are not compared, because the exception skips that check.
    QTest::newRow("five decimals are refused") << "12.34567" << qint64(0) << false;
    QTest::newRow("two points") << "1.234.567" << qint64(0) << false;
    QTest::newRow("two commas") << "1,2,3" << qint64(0) << false;
    // Times 10000 this is 9223372036854780000, just above the qint64 maximum of
    // 9223372036854775807.
    QTest::newRow("beyond the range") << "922337203685478" << qint64(0) << false;
    QTest::newRow("letters") << "abc" << qint64(0) << false;
}

void TestCurrentAccountRows::money() {
    QFETCH(QString, text);
    QFETCH(qint64, units);
    QFETCH(bool, valid);
    try {
        const MoneyTenThousandths amount = currentAccountMoney(text);
        // Reached when the text was accepted, so a case marked invalid fails here instead of
        // passing unnoticed.
        QVERIFY2(valid, "no error raised");
        QCOMPARE(amount.units(), units);
    } catch (const FormatException& error) {
        QVERIFY(!valid);
        QCOMPARE(error.message(), QStringLiteral("Valor monetário inválido na conta corrente"));
    }
}

void TestCurrentAccountRows::subtotals_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("subtotals");  // empty: the format error

    // The balance carries over from row to row: 10 - 25.5 = -15.5, written with a point and four
    // decimals. The empty credit and debit count as zero.
    QTest::newRow("a debit then a credit") << QList<Row>{movement("10", ""), movement("", "25,5")}
                                           << QStringList{"10.0000", "-15.5000"};
    QTest::newRow("a grouped debit") << QList<Row>{movement("1.234,56", QString())} << QStringList{"1234.5600"};
    QTest::newRow("back to exactly zero") << QList<Row>{movement("0,0005", QString()), movement(QString(), "0.0005")}
                                          << QStringList{"0.0005", "0.0000"};
    // The balance starts from the debit of 5; the 999 that came with the row is neither kept nor
    // added.
    QTest::newRow("a server subtotal is replaced")
        << QList<Row>{Row{{"Valor_Debito", "5"}, {"Subtotal", "999"}}} << QStringList{"5.0000"};
    QTest::newRow("one bad amount fails the whole list")
        << QList<Row>{movement("10", ""), movement("12.34567", "")} << QStringList();
    // One such amount still fits the range, so the failure has to come from the addition, not from
    // reading the text.
    QTest::newRow("a balance beyond the range fails instead of wrapping")
        << QList<Row>{movement("922337203685477", ""), movement("922337203685477", "")} << QStringList();
    QTest::newRow("no rows") << QList<Row>{} << QStringList();
}

void TestCurrentAccountRows::subtotals() {
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, subtotals);
    try {
        const QList<Row> out = currentAccountRows(rows);
        // An empty expectation stands for the error, except where no rows went in and an empty
        // result is right.
        QVERIFY2(!subtotals.isEmpty() || rows.isEmpty(), "no error raised");
        QStringList got;
        for (const Row& row : out)
            got << row.value(u"Subtotal");
        QCOMPARE(got, subtotals);
        // The fields keep their order, with the balance last when it was not there.
        if (!out.isEmpty() && !rows.first().contains(u"Subtotal"))
            QCOMPARE(out.first().begin()->first, rows.first().begin()->first);
    } catch (const FormatException& error) {
        QVERIFY(subtotals.isEmpty());
        QCOMPARE(error.message(), QStringLiteral("Valor monetário inválido na conta corrente"));
    }
}

void TestCurrentAccountRows::inputUnchanged() {
    const QList<Row> rows{movement("10", "")};
    const QList<Row> copy = rows;
    (void)currentAccountRows(rows);
    // A Subtotal written into the caller's own rows would make the two lists differ.
    QCOMPARE(rows, copy);
}

QTEST_GUILESS_MAIN(TestCurrentAccountRows)
#include "tst_current_account_rows.moc"
