/*
 * Checks the fixed-point decimal types: reading from text and from double, arithmetic at the
 * 64-bit limits, changes of scale, ratios and writing to text. Amounts are whole numbers of units,
 * a cent for Money and a ten-thousandth for MoneyTenThousandths, and the tests compare those units
 * so that no rounding of their own can blur a result. For reading and for ratios the expected
 * values come from two reference functions that compute in 128 bits. The other tests use values
 * written out by hand, many of them on a tie or at the edge of the range. An empty optional stands
 * for a refused or unrepresentable result.
 */
#include <QTest>
#include <limits>
#include <optional>

#include "services/base/format_exception.h"
#include "services/decimal.h"

// Needed for the columns whose expected value may be "nothing"; addColumn and QFETCH work through
// the meta-type system.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using DecimalText::Convention;

// The largest number of units. The range is symmetric, from -kMax to kMax, so negating a valid
// amount cannot overflow.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
// One below -kMax and thus outside the range. It serves to show that fromUnits() refuses it.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The cents of a money text computed the long way, as a clerk would: sign, whole part and
// decimals taken from the text, the decimals padded to three, whole × 100 + the first two,
// plus one when the third is 5 or more. Nothing beyond the 64-bit range. It shares no code
// with the reader under test.
std::optional<qint64> referenceCents(bool negative, const QString& whole, const QString& decimals) {
    // Padding makes the third digit readable even for short decimals, and longer ones keep their
    // length. "5" becomes "500", so 50 cents and no carry; "0049" gives 00 and a third digit of 4,
    // so the 9 behind it has no say.
    const QString padded = decimals.leftJustified(3, u'0');
    __int128 cents = 0;
    for (QChar c : whole) {
        cents = cents * 10 + (c.unicode() - u'0');
        // Stops long before 128 bits could overflow, with ample room for the multiplication by 100
        // that follows. Values between the 64-bit limit and this bound are turned away by the
        // check against kMax.
        if (cents > (__int128(1) << 70))
            return std::nullopt;
    }
    // The carry is added to the total and so runs into the whole part by itself: 1234 with "995"
    // is 123400 + 99 + 1 = 123500 cents.
    cents = cents * 100 + padded.left(2).toInt() + (padded.at(2) >= u'5' ? 1 : 0);
    // Tested on the magnitude before the sign is applied, which makes the limit the same on both
    // sides. 92233720368547758 with "07" is exactly kMax and passes; with "125" it is 6 cents too
    // many.
    if (cents > kMax)
        return std::nullopt;
    return negative ? -qint64(cents) : qint64(cents);
}

// numerator / denominator, rounded half away from zero, by comparing twice the remainder
// with the divisor.
std::optional<qint64> referenceQuotient(__int128 numerator, __int128 denominator) {
    // The sign is set aside and the division done on magnitudes, so that rounding up the quotient
    // means away from zero on either side. The denominator must not be zero; the caller sorts that
    // case out first.
    const bool negative = (numerator < 0) != (denominator < 0);
    const __int128 top = numerator < 0 ? -numerator : numerator;
    const __int128 bottom = denominator < 0 ? -denominator : denominator;
    __int128 quotient = top / bottom;
    // The remainder is doubled to avoid halving an odd divisor. For 3500000 / 200000 the quotient
    // is 17 and the remainder 100000; twice that equals the divisor, a tie, and the result is 18.
    if (2 * (top % bottom) >= bottom)
        ++quotient;
    if (quotient > kMax)
        return std::nullopt;
    return negative ? -qint64(quotient) : qint64(quotient);
}

// Turns an amount into its plain number of cents while keeping "nothing" apart from zero, so that
// results compare directly with the reference values.
std::optional<qint64> unitsOf(std::optional<Money> money) {
    return money ? std::optional<qint64>(money->units()) : std::nullopt;
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestDecimal : public QObject {
    Q_OBJECT

private slots:
    void readMatchesTheLongComputation_data();
    void readMatchesTheLongComputation();
    void readExactRefusesMoreDecimals_data();
    void readExactRefusesMoreDecimals();
    void fromDouble_data();
    void fromDouble();
    void arithmeticAtTheLimits();
    void scaleChanges_data();
    void scaleChanges();
    void ofRatioMatchesTheLongComputation_data();
    void ofRatioMatchesTheLongComputation();
    void toText_data();
    void toText();
};

void TestDecimal::readMatchesTheLongComputation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");

    // Every combination of sign, whole part, decimals and way of writing: ties, values
    // just under a tie, carries into the whole part, and the 64-bit limit on both sides.
    const QStringList signs{QString(), QStringLiteral("-"), QStringLiteral("+")};
    // 92233720368547758 is kMax / 100, so the decimals decide whether it fits. Its neighbours lie
    // just inside and just outside, and the last entry is beyond 64 bits even before the cents are
    // added.
    const QStringList wholes{QStringLiteral("0"),
                             QStringLiteral("7"),
                             QStringLiteral("1234"),
                             QStringLiteral("1234567"),
                             QStringLiteral("92233720368547758"),
                             QStringLiteral("92233720368547757"),
                             QStringLiteral("92233720368547759"),
                             QStringLiteral("100000000000000000000")};
    const QStringList decimalsList{QString(),
                                   QStringLiteral("5"),
                                   QStringLiteral("07"),
                                   QStringLiteral("005"),
                                   QStringLiteral("0049"),
                                   QStringLiteral("995"),
                                   QStringLiteral("9999"),
                                   QStringLiteral("125"),
                                   QStringLiteral("00500001"),
                                   QStringLiteral("0700")};
    // Three signs, eight whole parts, ten decimals and three ways of writing give 720 rows. The
    // way of writing is part of the row's name because "7,5" occurs both as comma and as grouped
    // text.
    for (const QString& sign : signs) {
        for (const QString& whole : wholes) {
            for (const QString& decimals : decimalsList) {
                const std::optional<qint64> expected = referenceCents(sign == u"-", whole, decimals);
                QString grouped = whole;
                // Works from the right, so an inserted point does not shift the places still to
                // come: 1234567 becomes 1234.567 and then 1.234.567.
                for (qsizetype i = grouped.size() - 3; i > 0; i -= 3)
                    grouped.insert(i, u'.');
                const QString point = decimals.isEmpty() ? whole : whole + u'.' + decimals;
                const QString comma = decimals.isEmpty() ? whole : whole + u',' + decimals;
                // The grouped form is given a decimal part even when there is none. Without a
                // comma the point would be taken as the decimal mark, and "1.234" would mean one
                // and a fraction.
                const QString withGroups =
                    grouped + u',' + (decimals.isEmpty() ? QStringLiteral("0") : decimals);
                QTest::addRow("%s (point)", qPrintable(sign + point)) << sign + point << expected;
                QTest::addRow("%s (comma)", qPrintable(sign + comma)) << sign + comma << expected;
                QTest::addRow("%s (grouped)", qPrintable(sign + withGroups)) << sign + withGroups << expected;
            }
        }
    }
}

void TestDecimal::readMatchesTheLongComputation() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(unitsOf(Money::read(text, Convention::BackOffice)), expected);
    // The same amount through the readers of the till's models and of the till.
    QCOMPARE(unitsOf(Money::read(text, Convention::Pos)), expected);
    // Texts with both marks, such as "1.234,5", are not put to this convention. With a single
    // mark, "7.5" and "7,5" must both give 750 cents.
    if (!text.contains(u'.') || !text.contains(u','))
        QCOMPARE(unitsOf(Money::read(text, Convention::Till)), expected);
}

// Where Money::read rounds surplus decimals, readExact gives nothing. The number of digits written
// counts, not their value, so "1,00000" is refused as well.
void TestDecimal::readExactRefusesMoreDecimals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");  // ten-thousandths

    const std::optional<qint64> refused;
    QTest::newRow("grouped with one decimal") << QStringLiteral("1.234,5") << std::optional<qint64>(12345000);
    QTest::newRow("negative below one") << QStringLiteral("-0,75") << std::optional<qint64>(-7500);
    QTest::newRow("decimal point") << QStringLiteral("12.5") << std::optional<qint64>(125000);
    // The same point is a thousands separator in "1.234,5" and a decimal mark here; the comma
    // decides. This text is 1.2340 and not one thousand two hundred and thirty-four.
    QTest::newRow("a point without a comma is the decimal mark")
        << QStringLiteral("1.234") << std::optional<qint64>(12340);
    QTest::newRow("a blank between thousands")
        << QStringLiteral("1 234,56") << std::optional<qint64>(12345600);
    QTest::newRow("plus sign") << QStringLiteral("+3") << std::optional<qint64>(30000);
    QTest::newRow("four decimals") << QStringLiteral("0,0001") << std::optional<qint64>(1);
    QTest::newRow("empty is zero") << QString() << std::optional<qint64>(0);
    QTest::newRow("five decimals are refused") << QStringLiteral("12.34567") << refused;
    QTest::newRow("five decimals are refused even when zero") << QStringLiteral("1,00000") << refused;
    QTest::newRow("two points without a comma") << QStringLiteral("1.234.567") << refused;
    QTest::newRow("two commas") << QStringLiteral("1,2,3") << refused;
    // kMax ten-thousandths written out. The rows after it go one unit further and repeat both
    // cases with a minus sign, where the limit is -kMax and not the smallest qint64.
    QTest::newRow("the largest amount")
        << QStringLiteral("922337203685477,5807") << std::optional<qint64>(kMax);
    QTest::newRow("one unit beyond the largest") << QStringLiteral("922337203685477,5808") << refused;
    QTest::newRow("the smallest amount")
        << QStringLiteral("-922337203685477,5807") << std::optional<qint64>(-kMax);
    QTest::newRow("the smallest qint64 lies outside the range")
        << QStringLiteral("-922337203685477,5808") << refused;
}

void TestDecimal::readExactRefusesMoreDecimals() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    const std::optional<MoneyTenThousandths> value =
        MoneyTenThousandths::readExact(text, Convention::BackOffice);
    QCOMPARE(value ? std::optional<qint64>(value->units()) : std::nullopt, expected);
}

void TestDecimal::fromDouble_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<std::optional<qint64>>("expected");

    // 0.125 has an exact binary form, so 12.5 cents is a true tie and goes to 13.
    QTest::newRow("an exact binary tie goes away from zero") << 0.125 << std::optional<qint64>(13);
    QTest::newRow("a negative exact tie") << -0.125 << std::optional<qint64>(-13);
    // The nearest double to 2.675 is slightly smaller than the number written, so the value lies
    // below 267.5 cents and gives 267. Rounding the product value * 100 could lose that
    // difference.
    QTest::newRow("2.675 lies below the tie") << 2.675 << std::optional<qint64>(267);
    QTest::newRow("0.1 + 0.2 is 30 cents") << 0.1 + 0.2 << std::optional<qint64>(30);
    QTest::newRow("negative zero") << -0.0 << std::optional<qint64>(0);
    // 1e17 is 1e19 cents, above the limit of about 9.22e18. Like NaN and infinity it gives
    // nothing, not a clamped amount.
    QTest::newRow("beyond the range") << 1e17 << std::optional<qint64>();
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << std::optional<qint64>();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::optional<qint64>();
}

void TestDecimal::fromDouble() {
    QFETCH(double, value);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(unitsOf(Money::fromDouble(value)), expected);
}

// The same overflow has three outcomes, depending on the call: the checked functions return
// nothing, saturatingAdd() stays at the limit, and the operators throw FormatException.
void TestDecimal::arithmeticAtTheLimits() {
    const Money largest = Money::fromUnits(kMax);
    const Money one = Money::fromUnits(1);
    QCOMPARE((largest - one).units(), kMax - 1);
    QCOMPARE((-largest).units(), -kMax);
    QCOMPARE((-largest).abs(), largest);
    QVERIFY(!largest.checkedAdd(one));
    QVERIFY(!(-largest).checkedSubtract(one));
    QCOMPARE(largest.saturatingAdd(one), largest);
    QCOMPARE((-largest).saturatingAdd(-one), -largest);
    // Saturation depends on the result, not on the operand: an addition that leads away from the
    // limit is carried out normally.
    QCOMPARE(largest.saturatingAdd(-one).units(), kMax - 1);
    QVERIFY_THROWS_EXCEPTION(FormatException, largest + one);
    QVERIFY_THROWS_EXCEPTION(FormatException, -largest - one);
    // The smallest qint64 is refused on entry, which is what lets negation and abs() above work
    // for the whole range.
    QVERIFY_THROWS_EXCEPTION(FormatException, Money::fromUnits(kMin));
    // A default Money is zero, so 250 - 1000 leaves -750.
    Money sum;
    sum += Money::fromUnits(250);
    sum -= Money::fromUnits(1000);
    QCOMPARE(sum.units(), qint64(-750));
    QVERIFY(sum.isNegative() && !sum.isZero() && !sum.isPositive());
    QVERIFY(Money::fromUnits(-1) < Money() && Money() < one);
}

void TestDecimal::scaleChanges_data() {
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<std::optional<qint64>>("cents");

    QTest::newRow("a tie goes away from zero") << qint64(50) << std::optional<qint64>(1);
    QTest::newRow("a negative tie") << qint64(-50) << std::optional<qint64>(-1);
    QTest::newRow("just under a tie") << qint64(49) << std::optional<qint64>(0);
    // -149 ten-thousandths is -1.49 cents and goes to -1. Rounding downwards instead of to the
    // nearest would give -2.
    QTest::newRow("just under a negative tie") << qint64(-149) << std::optional<qint64>(-1);
    // kMax ends in 5807, so the remainder after dividing by 100 is 7 and the plain integer
    // division already gives the rounded value.
    QTest::newRow("the largest rounds down (it ends in 07)") << kMax << std::optional<qint64>(kMax / 100);
    QTest::newRow("the smallest rounds to its nearest cent") << -kMax << std::optional<qint64>(-(kMax / 100));
    QTest::newRow("a large tie") << qint64(922337203685477550) << std::optional<qint64>(9223372036854776);
}

void TestDecimal::scaleChanges() {
    QFETCH(qint64, tenThousandths);
    QFETCH(std::optional<qint64>, cents);
    const MoneyTenThousandths fine = MoneyTenThousandths::fromUnits(tenThousandths);
    const std::optional<Money> rounded = Money::from(fine);
    QCOMPARE(unitsOf(rounded), cents);
    // Back to ten-thousandths is exact, or nothing when it leaves the range.
    const std::optional<MoneyTenThousandths> back = MoneyTenThousandths::from(*rounded);
    // Computed in 128 bits so that the multiplication cannot overflow before it is compared with
    // the range. The way back starts from the rounded cents, so the digits lost in rounding do not
    // return: 49 becomes 0 and stays 0.
    const __int128 wanted = __int128(*cents) * 100;
    QCOMPARE(bool(back), wanted <= kMax && wanted >= -kMax);
    if (back)
        QCOMPARE(back->units(), qint64(wanted));
}

void TestDecimal::ofRatioMatchesTheLongComputation_data() {
    QTest::addColumn<qint64>("value");      // ten-thousandths
    QTest::addColumn<qint64>("numerator");  // thousandths
    QTest::addColumn<qint64>("denominator");

    QTest::newRow("a third") << qint64(100000) << qint64(1000) << qint64(3000);
    QTest::newRow("two thirds") << qint64(100000) << qint64(2000) << qint64(3000);
    // 0.3500 times one half is 17.5 cents, which goes to 18; the next row gives -18. A negative
    // denominator alone also turns the sign of the result.
    QTest::newRow("half of 0,35 is a tie") << qint64(3500) << qint64(1000) << qint64(2000);
    QTest::newRow("half of -0,35 is a tie") << qint64(-3500) << qint64(1000) << qint64(2000);
    QTest::newRow("a negative denominator") << qint64(3500) << qint64(1000) << qint64(-2000);
    QTest::newRow("a fractional quantity") << qint64(30000) << qint64(250) << qint64(500);
    // The two rows separate an overflow of the result from one on the way. kMax times kMax is too
    // large for Money and gives nothing; kMax * 7 / 7 fits again, although the product in between
    // exceeds 64 bits.
    QTest::newRow("the largest value by a large ratio") << kMax << kMax << qint64(1);
    QTest::newRow("the largest value by one") << kMax << qint64(7) << qint64(7);
    QTest::newRow("by zero") << qint64(100) << qint64(1) << qint64(0);
}

void TestDecimal::ofRatioMatchesTheLongComputation() {
    QFETCH(qint64, value);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    const std::optional<Money> result =
        Money::ofRatio(MoneyTenThousandths::fromUnits(value), Quantity::fromUnits(numerator),
                       Quantity::fromUnits(denominator));
    // Ten-thousandths to cents: the divisor takes the hundred.
    const std::optional<qint64> expected =
        denominator == 0 ? std::nullopt
                         : referenceQuotient(__int128(value) * numerator, __int128(denominator) * 100);
    QCOMPARE(unitsOf(result), expected);
}

void TestDecimal::toText_data() {
    QTest::addColumn<qint64>("tenThousandths");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("grouped");

    QTest::newRow("zero with four decimals")
        << qint64(0) << 4 << QStringLiteral("0.0000") << QStringLiteral("0,0000");
    QTest::newRow("five ten-thousandths")
        << qint64(5) << 4 << QStringLiteral("0.0005") << QStringLiteral("0,0005");
    QTest::newRow("twelve and a fraction")
        << qint64(123456) << 4 << QStringLiteral("12.3456") << QStringLiteral("12,3456");
    QTest::newRow("negative") << qint64(-15000) << 4 << QStringLiteral("-1.5000")
                              << QStringLiteral("-1,5000");
    QTest::newRow("rounded to cents, a tie away from zero")
        << qint64(-12345) << 2 << QStringLiteral("-1.23") << QStringLiteral("-1,23");
    // -12350 is -1.2350, exactly halfway between two cents, and goes away from zero to -1.24.
    QTest::newRow("rounded to cents up")
        << qint64(-12350) << 2 << QStringLiteral("-1.24") << QStringLiteral("-1,24");
    // -0.0049 rounds to zero, and the sign has to be decided after rounding, or the text would
    // read "-0.00".
    QTest::newRow("a negative that rounds to zero has no sign")
        << qint64(-49) << 2 << QStringLiteral("0.00") << QStringLiteral("0,00");
    QTest::newRow("thousands are grouped from four digits")
        << qint64(12345670000) << 2 << QStringLiteral("1234567.00") << QStringLiteral("1.234.567,00");
    QTest::newRow("three digits are not grouped")
        << qint64(-1230000) << 2 << QStringLiteral("-123.00") << QStringLiteral("-123,00");
    // 999.9995 rounds up to 1000.00. Grouping therefore has to work on the rounded digits, because
    // the whole part has gained a fourth one.
    QTest::newRow("the carry makes a new group")
        << qint64(9999995) << 2 << QStringLiteral("1000.00") << QStringLiteral("1.000,00");
    QTest::newRow("the largest") << kMax << 4 << QStringLiteral("922337203685477.5807")
                                 << QStringLiteral("922.337.203.685.477,5807");
}

void TestDecimal::toText() {
    QFETCH(qint64, tenThousandths);
    QFETCH(int, decimals);
    QFETCH(QString, point);
    QFETCH(QString, grouped);
    const MoneyTenThousandths value = MoneyTenThousandths::fromUnits(tenThousandths);
    // Without a third argument the thousands stay ungrouped. The next line passes the grouping
    // mark as well and swaps the decimal mark for a comma.
    QCOMPARE(value.toText(decimals, u'.'), point);
    QCOMPARE(value.toText(decimals, u',', u'.'), grouped);
}

// Supplies main() for this class. The moc file included after it holds the meta-object code for
// the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestDecimal)
#include "tst_decimal.moc"
