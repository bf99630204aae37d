/*
 * Checks, row by row, how amounts written as text become whole numbers of small units and how such
 * numbers become text again. Quantities are counted in thousandths, money in cents or in
 * ten-thousandths. The expected values are exact integers or exact texts, so ties, signs and the
 * limits of 64 bits are compared without a tolerance. Each test depends only on its row and
 * carries no state to the next.
 */
#include <QTest>
#include <optional>

#include "pos/models/pos_money.h"

class TestPosMoney : public QObject {
    Q_OBJECT

private slots:
    void readQuantity_data();
    void readQuantity();
    void formatQuantity_data();
    void formatQuantity();
    void readMoney_data();
    void readMoney();
    void formatExactMoney_data();
    void formatExactMoney();
    void quantityText_data();
    void quantityText();
};

// Where a text does not read, the thousandths column is a filler 0 that is not compared. The
// separate flag keeps a text that reads as zero, such as "-0,00", apart from one that gives no
// value.
void TestPosMoney::readQuantity_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<qint64>("thousandths");

    QTest::newRow("empty text does not read") << QString() << false << qint64(0);
    QTest::newRow("blanks only do not read") << QStringLiteral("   ") << false << qint64(0);
    QTest::newRow("text without digits does not read") << QStringLiteral("abc") << false << qint64(0);
    QTest::newRow("blanks around and inside are dropped") << QStringLiteral(" 12 , 5 ") << true << qint64(12500);
    QTest::newRow("negative with decimal comma") << QStringLiteral("-3,20") << true << qint64(-3200);
    // With a comma present, the comma is the decimal mark and the points are dropped: 1.234,56 is
    // 1234.56, or 1234560 thousandths.
    QTest::newRow("thousands points and decimal comma") << QStringLiteral("1.234,56") << true << qint64(1234560);
    QTest::newRow("several thousands points") << QStringLiteral("1.234.567,89") << true << qint64(1234567890);
    QTest::newRow("decimal comma alone") << QStringLiteral("1,5") << true << qint64(1500);
    QTest::newRow("decimal point alone") << QStringLiteral("1.5") << true << qint64(1500);
    // Without a comma a single point is decimal even with three digits after it, so 1.234 is 1234
    // thousandths and not 1234000. A second point makes the text unreadable instead of turning
    // both into separators.
    QTest::newRow("lone point is the decimal mark") << QStringLiteral("1.234") << true << qint64(1234);
    // Points are dropped after the comma too: 1,234.56 becomes 1,23456, which is 1234.56
    // thousandths and rounds to 1235.
    QTest::newRow("comma then point: the comma is the decimal mark, 1.23456 rounds")
        << QStringLiteral("1,234.56") << true << qint64(1235);
    QTest::newRow("two commas do not read") << QStringLiteral("1,234,567") << false << qint64(0);
    QTest::newRow("two points do not read") << QStringLiteral("1.234.567") << false << qint64(0);
    QTest::newRow("thousands blank") << QStringLiteral("1 234,56") << true << qint64(1234560);
    QTest::newRow("plus sign") << QStringLiteral("+3") << true << qint64(3000);
    QTest::newRow("leading decimal comma") << QStringLiteral(",5") << true << qint64(500);
    QTest::newRow("trailing decimal point") << QStringLiteral("5.") << true << qint64(5000);
    QTest::newRow("exponent") << QStringLiteral("1e5") << true << qint64(100000000);
    QTest::newRow("exponent after a decimal comma") << QStringLiteral("1,5E2") << true << qint64(150000);
    QTest::newRow("negative exponent") << QStringLiteral("25e-1") << true << qint64(2500);
    QTest::newRow("a third as written, 0,333") << QStringLiteral("0,333") << true << qint64(333);
    // 0,0625 is 62.5 thousandths, exactly halfway, and goes to 63. In the next row 0,0004 is 0.4
    // thousandths and goes to 0, yet still counts as read.
    QTest::newRow("a fourth decimal tie goes away from zero") << QStringLiteral("0,0625") << true << qint64(63);
    QTest::newRow("0,0004 rounds to zero") << QStringLiteral("0,0004") << true << qint64(0);
    QTest::newRow("exponent without digits does not read") << QStringLiteral("1e") << false << qint64(0);
    QTest::newRow("exponent alone does not read") << QStringLiteral("e5") << false << qint64(0);
    QTest::newRow("sign alone does not read") << QStringLiteral("-") << false << qint64(0);
    QTest::newRow("double sign does not read") << QStringLiteral("--1") << false << qint64(0);
    QTest::newRow("trailing sign does not read") << QStringLiteral("1-") << false << qint64(0);
    QTest::newRow("currency sign does not read") << QStringLiteral("12\u20ac") << false << qint64(0);
    QTest::newRow("hexadecimal does not read") << QStringLiteral("0x10") << false << qint64(0);
    QTest::newRow("infinity word does not read") << QStringLiteral("Infinity") << false << qint64(0);
    QTest::newRow("inf does not read") << QStringLiteral("inf") << false << qint64(0);
    QTest::newRow("nan does not read") << QStringLiteral("NaN") << false << qint64(0);
    // Too large and too small are not treated alike: 1e400 gives no value, whereas 1e-400 gives a
    // value of 0.
    QTest::newRow("number beyond a double does not read") << QStringLiteral("1e400") << false << qint64(0);
    QTest::newRow("number below a double reads as 0") << QStringLiteral("1e-400") << true << qint64(0);
    QTest::newRow("20 digits lie beyond the range") << QStringLiteral("12345678901234567890") << false << qint64(0);
    // The expected number is the largest a signed 64-bit integer holds. Neighbouring doubles are 2
    // apart at this size, so a double could not tell ,807 from the ,808 of the next row; the
    // digits have to be kept exactly.
    QTest::newRow("the largest quantity, 15 whole digits and 3 decimals")
        << QStringLiteral("9223372036854775,807") << true << qint64(9223372036854775807);
    QTest::newRow("one thousandth beyond the largest") << QStringLiteral("9223372036854775,808") << false << qint64(0);
    // Tabs and line feeds are dropped only at the ends, while spaces are dropped inside the number
    // as well.
    QTest::newRow("tab and line feed around are trimmed") << QStringLiteral("\t7,5\n") << true << qint64(7500);
    QTest::newRow("tab inside is not a blank") << QStringLiteral("7\t5") << false << qint64(0);
    QTest::newRow("non-ASCII digits do not read") << QStringLiteral("\u0661\u0662") << false << qint64(0);
    QTest::newRow("negative zero") << QStringLiteral("-0,00") << true << qint64(0);
}

void TestPosMoney::readQuantity() {
    QFETCH(QString, text);
    QFETCH(bool, reads);
    QFETCH(qint64, thousandths);
    const std::optional<Quantity> quantity = PosMoney::readQuantity(text);
    // A mismatch returns from the function here, so the units are compared only when the row
    // expects a value and there is one.
    QCOMPARE(quantity.has_value(), reads);
    if (quantity)
        QCOMPARE(quantity->units(), thousandths);
}

// The form is a decimal comma, no thousands separator and no trailing zeros after the comma. Zeros
// before it must stay: 100500 is 100,500 and loses only the last two, while 10000 has no decimals
// left and loses the comma too.
void TestPosMoney::formatQuantity_data() {
    QTest::addColumn<qint64>("thousandths");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole number") << qint64(2000) << QStringLiteral("2");
    QTest::newRow("one decimal") << qint64(2500) << QStringLiteral("2,5");
    QTest::newRow("three decimals") << qint64(125) << QStringLiteral("0,125");
    QTest::newRow("zeros of the integer part stay") << qint64(100500) << QStringLiteral("100,5");
    QTest::newRow("ten stays ten") << qint64(10000) << QStringLiteral("10");
    QTest::newRow("thousand stays thousand") << qint64(1000000) << QStringLiteral("1000");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0");
    QTest::newRow("negative quantity") << qint64(-2500) << QStringLiteral("-2,5");
    // The whole part of -1 thousandth is 0, which carries no sign, so the minus has to come from
    // the full number.
    QTest::newRow("negative thousandth") << qint64(-1) << QStringLiteral("-0,001");
    QTest::newRow("inner zero of the decimals stays") << qint64(10010) << QStringLiteral("10,01");
    QTest::newRow("the largest quantity")
        << qint64(9223372036854775807) << QStringLiteral("9223372036854775,807");
}

void TestPosMoney::formatQuantity() {
    QFETCH(qint64, thousandths);
    QFETCH(QString, expected);
    QCOMPARE(PosMoney::formatQuantity(Quantity::fromUnits(thousandths)), expected);
}

// Each text goes through readMoney(), readFineMoney() and isPositive(). Unlike readQuantity(), the
// two money readers give 0 for a text that does not read, so "vinte" and a real zero look the
// same.
void TestPosMoney::readMoney_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<bool>("positive");

    QTest::newRow("grouped") << QStringLiteral("1.234,56") << qint64(123456) << qint64(12345600) << true;
    QTest::newRow("a point alone") << QStringLiteral("12.5") << qint64(1250) << qint64(125000) << true;
    // 1,005 is 100.5 cents, a tie that goes to 101. The nearest double lies slightly below 1.005
    // and would give 100, so the written digits have to decide.
    QTest::newRow("half a cent as written rounds away (a double is below it)")
        << QStringLiteral("1,005") << qint64(101) << qint64(10050) << true;
    QTest::newRow("a negative tie") << QStringLiteral("-0,125") << qint64(-13) << qint64(-1250) << false;
    QTest::newRow("under half a cent") << QStringLiteral("10,0049") << qint64(1000) << qint64(100049) << true;
    // 0,00499 is 0.499 cents and rounds to 0. By way of ten-thousandths it would be 49.9, then 50,
    // then 0.5 cents and so 1 cent.
    QTest::newRow("rounded once from the text, not through ten-thousandths")
        << QStringLiteral("0,00499") << qint64(0) << qint64(50) << true;
    QTest::newRow("exponent") << QStringLiteral("1e3") << qint64(100000) << qint64(10000000) << true;
    // isPositive() goes by the number written and not by the rounded amount, so it is true here
    // although both amounts are 0.
    QTest::newRow("positive below a cent") << QStringLiteral("0,00001") << qint64(0) << qint64(0) << true;
    QTest::newRow("negative zero") << QStringLiteral("-0,00") << qint64(0) << qint64(0) << false;
    QTest::newRow("without digits") << QStringLiteral("vinte") << qint64(0) << qint64(0) << false;
    QTest::newRow("empty") << QString() << qint64(0) << qint64(0) << false;
    // This is 10^19 cents, above the 64-bit limit of about 9.22 * 10^18, and the result is 0
    // rather than a capped or wrapped number. isPositive() stays true, so a positive text with
    // amount 0 may be tiny or too large.
    QTest::newRow("beyond 64-bit cents counts as 0")
        << QStringLiteral("100000000000000000") << qint64(0) << qint64(0) << true;
    // Each unit has its own limit: the text just fits in cents, but needs 100 times as many
    // ten-thousandths and so counts as 0 there.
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
    // -49 is -0.49 cents and rounds to 0. The sign follows the rounded amount, so the text has no
    // minus.
    QTest::newRow("a negative that rounds to zero") << qint64(-49) << QStringLiteral("0,00");
    // 99950 is 999.5 cents and rounds to 1000. Rounding has to come before the split into whole
    // part and decimals, or the 99.5 would become 100 decimals beside a 9.
    QTest::newRow("a carry into a new digit") << qint64(99950) << QStringLiteral("10,00");
}

void TestPosMoney::formatExactMoney() {
    QFETCH(qint64, tenThousandths);
    QFETCH(QString, expected);
    const MoneyTenThousandths fine = MoneyTenThousandths::fromUnits(tenThousandths);
    // formatMoney() takes both units, and its own rounding has to agree with that of
    // Money::from(), ties and negatives included.
    QCOMPARE(PosMoney::formatMoney(fine), expected);
    // Rounded to cents first, the same text.
    QCOMPARE(PosMoney::formatMoney(*Money::from(fine)), expected);
}

// A second text form for quantities, with a decimal point and three decimals even when they are
// zeros: 1500 is "1.500" here but "1,5" from formatQuantity().
void TestPosMoney::quantityText_data() {
    QTest::addColumn<qint64>("thousandths");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one and a half") << qint64(1500) << QStringLiteral("1.500");
    QTest::newRow("whole") << qint64(2000) << QStringLiteral("2.000");
    QTest::newRow("a thousandth") << qint64(1) << QStringLiteral("0.001");
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0.000");
    QTest::newRow("negative") << qint64(-2500) << QStringLiteral("-2.500");
    QTest::newRow("no thousands separator") << qint64(1234567890) << QStringLiteral("1234567.890");
}

void TestPosMoney::quantityText() {
    QFETCH(qint64, thousandths);
    QFETCH(QString, expected);
    QCOMPARE(PosMoney::quantityText(Quantity::fromUnits(thousandths)), expected);
}

QTEST_MAIN(TestPosMoney)
#include "tst_pos_money.moc"
