#include <QTest>

#include "services/debt_selection.h"
#include "services/format_exception.h"

class TestDebtSelection : public QObject {
    Q_OBJECT

private slots:
    void debtCents_data();
    void debtCents();
    void forms_data();
    void forms();
};

void TestDebtSelection::debtCents_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");  // -1 with an error: the format error

    const QString invalid = QStringLiteral("Indique um valor numérico válido.");
    QTest::addColumn<QString>("error");
    QTest::newRow("whole units") << QStringLiteral("12") << qint64(1200) << QString();
    QTest::newRow("decimal comma") << QStringLiteral("1,5") << qint64(150) << QString();
    QTest::newRow("grouped") << QStringLiteral("1.234,56") << qint64(123456) << QString();
    QTest::newRow("a blank between thousands") << QStringLiteral("1 234,56") << qint64(123456) << QString();
    QTest::newRow("a point alone is the decimal mark") << QStringLiteral("1.234") << qint64(123) << QString();
    QTest::newRow("grouped with zero decimals") << QStringLiteral("1.234,00") << qint64(123400) << QString();
    QTest::newRow("a tie away from zero") << QStringLiteral("2,345") << qint64(235) << QString();
    QTest::newRow("a negative tie away from zero") << QStringLiteral("-2,345") << qint64(-235) << QString();
    QTest::newRow("under half a cent") << QStringLiteral("0,004") << qint64(0) << QString();
    QTest::newRow("the third decimal alone decides") << QStringLiteral("0,0049") << qint64(0) << QString();
    QTest::newRow("half a cent") << QStringLiteral("0,005") << qint64(1) << QString();
    QTest::newRow("minus half a cent") << QStringLiteral("-0,005") << qint64(-1) << QString();
    QTest::newRow("a carry into the units") << QStringLiteral("1,9999") << qint64(200) << QString();
    QTest::newRow("plus sign") << QStringLiteral("+7") << qint64(700) << QString();
    QTest::newRow("leading zeros") << QStringLiteral("007,1") << qint64(710) << QString();
    QTest::newRow("minus a little is zero without a sign")
        << QStringLiteral("-0,001") << qint64(0) << QString();
    QTest::newRow("empty") << QString() << qint64(0) << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << qint64(0) << QString();
    QTest::newRow("line breaks only") << QStringLiteral("\n\r\n") << qint64(0) << QString();
    QTest::newRow("the largest amount")
        << QStringLiteral("92.233.720.368.547.758,07") << qint64(9223372036854775807) << QString();
    QTest::newRow("a cent beyond the largest")
        << QStringLiteral("92233720368547758,08") << qint64(-1) << invalid;
    QTest::newRow("far beyond") << QStringLiteral("1") + QString(40, u'0') << qint64(-1) << invalid;
    QTest::newRow("a lone comma") << QStringLiteral(",") << qint64(-1) << invalid;
    QTest::newRow("a lone point") << QStringLiteral(".") << qint64(-1) << invalid;
    QTest::newRow("no decimals after the point") << QStringLiteral("5.") << qint64(-1) << invalid;
    QTest::newRow("no units") << QStringLiteral(".5") << qint64(-1) << invalid;
    QTest::newRow("two points") << QStringLiteral("1.2.3") << qint64(-1) << invalid;
    QTest::newRow("two commas") << QStringLiteral("1,2,3") << qint64(-1) << invalid;
    QTest::newRow("letters") << QStringLiteral("abc") << qint64(-1) << invalid;
    QTest::newRow("double sign") << QStringLiteral("--1") << qint64(-1) << invalid;
    QTest::newRow("exponent") << QStringLiteral("1e3") << qint64(-1) << invalid;
}

void TestDebtSelection::debtCents() {
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QFETCH(QString, error);
    try {
        const Money amount = ::debtCents(text);
        QVERIFY2(error.isEmpty(), "no error raised");
        QCOMPARE(amount.units(), cents);
    } catch (const FormatException& e) {
        QCOMPARE(e.message(), error);
    }
}

void TestDebtSelection::forms_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QString>("screen");

    QTest::newRow("thousands") << qint64(1234567) << QStringLiteral("12345.67")
                               << QStringLiteral("12.345,67");
    QTest::newRow("a thousand") << qint64(100000) << QStringLiteral("1000.00") << QStringLiteral("1.000,00");
    QTest::newRow("three digits") << qint64(99999) << QStringLiteral("999.99") << QStringLiteral("999,99");
    QTest::newRow("ten cents") << qint64(10) << QStringLiteral("0.10") << QStringLiteral("0,10");
    QTest::newRow("one cent") << qint64(1) << QStringLiteral("0.01") << QStringLiteral("0,01");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0.00") << QStringLiteral("0,00");
    QTest::newRow("minus five cents") << qint64(-5) << QStringLiteral("-0.05") << QStringLiteral("-0,05");
    QTest::newRow("minus one") << qint64(-100) << QStringLiteral("-1.00") << QStringLiteral("-1,00");
    QTest::newRow("the sign is no digit")
        << qint64(-12345) << QStringLiteral("-123.45") << QStringLiteral("-123,45");
    QTest::newRow("negative thousands")
        << qint64(-123456) << QStringLiteral("-1234.56") << QStringLiteral("-1.234,56");
    QTest::newRow("the smallest") << -qint64(9223372036854775807) << QStringLiteral("-92233720368547758.07")
                                  << QStringLiteral("-92.233.720.368.547.758,07");
}

void TestDebtSelection::forms() {
    QFETCH(qint64, cents);
    QFETCH(QString, wire);
    QFETCH(QString, screen);
    const Money amount = Money::fromUnits(cents);
    QCOMPARE(debtDecimal(amount), wire);
    QCOMPARE(debtMoney(amount), screen);
    // Both forms read back to the same amount.
    QCOMPARE(::debtCents(wire), amount);
    QCOMPARE(::debtCents(screen), amount);
}

QTEST_MAIN(TestDebtSelection)
#include "tst_debt_selection.moc"
