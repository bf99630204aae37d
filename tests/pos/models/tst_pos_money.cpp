#include <QTest>
#include <cmath>
#include <limits>

#include "pos/models/pos_money.h"

class TestPosMoney : public QObject {
    Q_OBJECT

private slots:
    void parseMoney_data();
    void parseMoney();
    void formatMoney_data();
    void formatMoney();
    void formatQuantity_data();
    void formatQuantity();
    void readMoney_data();
    void readMoney();
    void formatExactMoney_data();
    void formatExactMoney();
    void quantityText_data();
    void quantityText();
};

void TestPosMoney::parseMoney_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("empty text reads as 0") << QString() << 0.0;
    QTest::newRow("blanks only read as 0") << QStringLiteral("   ") << 0.0;
    QTest::newRow("text without digits reads as 0") << QStringLiteral("abc") << 0.0;
    QTest::newRow("blanks around and inside are dropped") << QStringLiteral(" 12 , 5 ") << 12.5;
    QTest::newRow("negative with decimal comma") << QStringLiteral("-3,20") << -3.2;
    QTest::newRow("thousands points and decimal comma") << QStringLiteral("1.234,56") << 1234.56;
    QTest::newRow("several thousands points") << QStringLiteral("1.234.567,89") << 1234567.89;
    QTest::newRow("decimal comma alone") << QStringLiteral("1234,56") << 1234.56;
    QTest::newRow("decimal point alone") << QStringLiteral("1234.56") << 1234.56;
    QTest::newRow("lone point is the decimal mark") << QStringLiteral("1.234") << 1.234;
    QTest::newRow("comma then point: the comma is taken as the decimal mark")
        << QStringLiteral("1,234.56") << 1.23456;
    QTest::newRow("two commas do not read") << QStringLiteral("1,234,567") << 0.0;
    QTest::newRow("two points do not read") << QStringLiteral("1.234.567") << 0.0;
    QTest::newRow("thousands blank") << QStringLiteral("1 234,56") << 1234.56;
    QTest::newRow("plus sign") << QStringLiteral("+5") << 5.0;
    QTest::newRow("leading decimal comma") << QStringLiteral(",5") << 0.5;
    QTest::newRow("trailing decimal point") << QStringLiteral("5.") << 5.0;
    QTest::newRow("exponent") << QStringLiteral("1e3") << 1000.0;
    QTest::newRow("exponent after a decimal comma") << QStringLiteral("1,5E2") << 150.0;
    QTest::newRow("negative exponent") << QStringLiteral("25e-1") << 2.5;
    QTest::newRow("exponent without digits does not read") << QStringLiteral("1e") << 0.0;
    QTest::newRow("exponent alone does not read") << QStringLiteral("e5") << 0.0;
    QTest::newRow("sign alone does not read") << QStringLiteral("-") << 0.0;
    QTest::newRow("double sign does not read") << QStringLiteral("--1") << 0.0;
    QTest::newRow("trailing sign does not read") << QStringLiteral("1-") << 0.0;
    QTest::newRow("currency sign does not read") << QStringLiteral("12\u20ac") << 0.0;
    QTest::newRow("hexadecimal does not read") << QStringLiteral("0x10") << 0.0;
    QTest::newRow("infinity word does not read") << QStringLiteral("Infinity") << 0.0;
    QTest::newRow("inf does not read") << QStringLiteral("inf") << 0.0;
    QTest::newRow("nan does not read") << QStringLiteral("NaN") << 0.0;
    QTest::newRow("number beyond a double reads as 0") << QStringLiteral("1e400") << 0.0;
    QTest::newRow("negative number beyond a double reads as 0") << QStringLiteral("-1e400") << 0.0;
    QTest::newRow("number below a double reads as 0") << QStringLiteral("1e-400") << 0.0;
    QTest::newRow("huge integer") << QStringLiteral("1000000000000000000000") << 1e21;
    QTest::newRow("tab and line feed around are trimmed") << QStringLiteral("\t7,5\n") << 7.5;
    QTest::newRow("tab inside is not a blank") << QStringLiteral("7\t5") << 0.0;
    QTest::newRow("non-ASCII digits do not read") << QStringLiteral("\u0661\u0662") << 0.0;
    QTest::newRow("negative zero") << QStringLiteral("-0,00") << 0.0;
}

void TestPosMoney::parseMoney() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    const double value = PosMoney::parseMoney(text);
    QVERIFY(std::isfinite(value));
    QCOMPARE(value, expected);
}

void TestPosMoney::formatMoney_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("two decimals, decimal comma") << 1234.5 << QStringLiteral("1234,50");
    QTest::newRow("no thousands separator") << 1234567.891 << QStringLiteral("1234567,89");
    QTest::newRow("negative") << -0.5 << QStringLiteral("-0,50");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0,00");
    QTest::newRow("negative zero has no sign") << -0.0 << QStringLiteral("0,00");
    QTest::newRow("negative value that rounds to zero has no sign") << -0.001 << QStringLiteral("0,00");
    QTest::newRow("exact tie goes away from zero") << 0.125 << QStringLiteral("0,13");
    QTest::newRow("exact negative tie goes away from zero") << -0.125 << QStringLiteral("-0,13");
    QTest::newRow("exact tie 0.375") << 0.375 << QStringLiteral("0,38");
    QTest::newRow("exact tie on a large value") << 1000000.125 << QStringLiteral("1000000,13");
    QTest::newRow("2.675 is just below the tie") << 2.675 << QStringLiteral("2,67");
    QTest::newRow("1.005 is just below the tie") << 1.005 << QStringLiteral("1,00");
    QTest::newRow("0.995 is just below the tie") << 0.995 << QStringLiteral("0,99");
    QTest::newRow("99.995 is just above the tie") << 99.995 << QStringLiteral("100,00");
    QTest::newRow("0.005 is just above the tie") << 0.005 << QStringLiteral("0,01");
    QTest::newRow("-0.005 is just beyond the tie") << -0.005 << QStringLiteral("-0,01");
    QTest::newRow("0.015 is just below the tie") << 0.015 << QStringLiteral("0,01");
    QTest::newRow("carry into a new digit") << 9.999 << QStringLiteral("10,00");
    QTest::newRow("carry through many nines") << 999999.999 << QStringLiteral("1000000,00");
    QTest::newRow("sum with a binary error") << 0.1 + 0.2 << QStringLiteral("0,30");
    QTest::newRow("smallest subnormal") << 5e-324 << QStringLiteral("0,00");
    QTest::newRow("2^70 written in full")
        << std::ldexp(1.0, 70) << QStringLiteral("1180591620717411303424,00");
    QTest::newRow("largest double written in full")
        << std::numeric_limits<double>::max()
        << QStringLiteral(
               "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
               "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
               "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
               "168738177180919299881250404026184124858368,00");
    QTest::newRow("negative largest double")
        << -std::numeric_limits<double>::max()
        << QStringLiteral("-") + PosMoney::formatMoney(std::numeric_limits<double>::max());
    QTest::newRow("not a number writes zero")
        << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("0,00");
    QTest::newRow("infinity writes zero") << inf << QStringLiteral("0,00");
    QTest::newRow("negative infinity writes zero") << -inf << QStringLiteral("0,00");
}

void TestPosMoney::formatMoney() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(PosMoney::formatMoney(value), expected);
}

void TestPosMoney::formatQuantity_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole number") << 2.0 << QStringLiteral("2");
    QTest::newRow("one decimal") << 2.5 << QStringLiteral("2,5");
    QTest::newRow("three decimals") << 0.125 << QStringLiteral("0,125");
    QTest::newRow("zeros of the integer part stay") << 100.5 << QStringLiteral("100,5");
    QTest::newRow("ten stays ten") << 10.0 << QStringLiteral("10");
    QTest::newRow("thousand stays thousand") << 1000.0 << QStringLiteral("1000");
    QTest::newRow("fourth decimal rounds away") << 1.0004 << QStringLiteral("1");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    QTest::newRow("negative value that rounds to zero") << -0.0004 << QStringLiteral("0");
    QTest::newRow("negative quantity") << -2.5 << QStringLiteral("-2,5");
    QTest::newRow("inner zero of the decimals stays") << 10.01 << QStringLiteral("10,01");
    QTest::newRow("exact tie goes away from zero") << 0.0625 << QStringLiteral("0,063");
    QTest::newRow("0.0005 is just above the tie") << 0.0005 << QStringLiteral("0,001");
    QTest::newRow("1.0005 is just below the tie") << 1.0005 << QStringLiteral("1");
    QTest::newRow("rounding up to a whole number") << 2.9996 << QStringLiteral("3");
    QTest::newRow("huge value") << 1e21 << QStringLiteral("1000000000000000000000");
    QTest::newRow("not a number writes zero")
        << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("0");
}

void TestPosMoney::formatQuantity() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(PosMoney::formatQuantity(value), expected);
}

void TestPosMoney::readMoney_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<bool>("positive");

    QTest::newRow("grouped") << QStringLiteral("1.234,56") << qint64(123456) << qint64(12345600) << true;
    QTest::newRow("a point alone") << QStringLiteral("12.5") << qint64(1250) << qint64(125000) << true;
    QTest::newRow("half a cent as written rounds away (a double is below it)")
        << QStringLiteral("1,005") << qint64(101) << qint64(10050) << true;
    QTest::newRow("a negative tie") << QStringLiteral("-0,125") << qint64(-13) << qint64(-1250) << false;
    QTest::newRow("under half a cent") << QStringLiteral("10,0049") << qint64(1000) << qint64(100049) << true;
    QTest::newRow("rounded once from the text, not through ten-thousandths")
        << QStringLiteral("0,00499") << qint64(0) << qint64(50) << true;
    QTest::newRow("exponent") << QStringLiteral("1e3") << qint64(100000) << qint64(10000000) << true;
    QTest::newRow("positive below a cent") << QStringLiteral("0,00001") << qint64(0) << qint64(0) << true;
    QTest::newRow("negative zero") << QStringLiteral("-0,00") << qint64(0) << qint64(0) << false;
    QTest::newRow("without digits") << QStringLiteral("vinte") << qint64(0) << qint64(0) << false;
    QTest::newRow("empty") << QString() << qint64(0) << qint64(0) << false;
    QTest::newRow("beyond 64-bit cents counts as 0")
        << QStringLiteral("100000000000000000") << qint64(0) << qint64(0) << true;
    QTest::newRow("the largest cents, beyond ten-thousandths")
        << QStringLiteral("92233720368547758,07") << qint64(9223372036854775807) << qint64(0) << true;
}

void TestPosMoney::readMoney() {
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QFETCH(qint64, tenThousandths);
    QFETCH(bool, positive);
    QCOMPARE(PosMoney::readMoney(text).units(), cents);
    QCOMPARE(PosMoney::readFineMoney(text).units(), tenThousandths);
    QCOMPARE(PosMoney::isPositive(text), positive);
}

void TestPosMoney::formatExactMoney_data() {
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no thousands separator") << qint64(12345000) << QStringLiteral("1234,50");
    QTest::newRow("a tie away from zero") << qint64(1250) << QStringLiteral("0,13");
    QTest::newRow("a negative tie away from zero") << qint64(-1250) << QStringLiteral("-0,13");
    QTest::newRow("just under a tie") << qint64(1249) << QStringLiteral("0,12");
    QTest::newRow("a negative that rounds to zero") << qint64(-49) << QStringLiteral("0,00");
    QTest::newRow("a carry into a new digit") << qint64(99950) << QStringLiteral("10,00");
}

void TestPosMoney::formatExactMoney() {
    QFETCH(qint64, tenThousandths);
    QFETCH(QString, expected);
    const MoneyTenThousandths fine = MoneyTenThousandths::fromUnits(tenThousandths);
    QCOMPARE(PosMoney::formatMoney(fine), expected);
    // Rounded to cents first, the same text.
    QCOMPARE(PosMoney::formatMoney(*Money::from(fine)), expected);
}

void TestPosMoney::quantityText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");  // "none": not finite

    QTest::newRow("one and a half") << 1.5 << QStringLiteral("1.500");
    QTest::newRow("whole") << 2.0 << QStringLiteral("2.000");
    QTest::newRow("an exact tie goes away from zero") << 0.0625 << QStringLiteral("0.063");
    QTest::newRow("just under a tie") << 1.0005 << QStringLiteral("1.000");
    QTest::newRow("rounds to zero") << 0.0004 << QStringLiteral("0.000");
    QTest::newRow("negative") << -2.5 << QStringLiteral("-2.500");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("none");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("none");
}

void TestPosMoney::quantityText() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(PosMoney::quantityText(value).value_or(QStringLiteral("none")), expected);
}

QTEST_MAIN(TestPosMoney)
#include "tst_pos_money.moc"
