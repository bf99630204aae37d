/*
 * Checks the text PtNumberFormat makes of a double, of an integer counting decimal fractions, of a
 * parsed decimal literal and of an amount as typed. Apart from the separator check, each test is a
 * pair: the _data slot fills a table, and Qt Test runs the slot of the same name once per row,
 * which fetches the columns and compares the result with the expected text. Rows for doubles round
 * the binary value, while rows for scaled integers and literals round the decimal digits, so 1.005
 * ends as 1,00 in one table and as 1,01 in the others.
 */
#include <QTest>
#include <limits>

#include "services/pt_number_format.h"

namespace {

// Test rows write the group separator as a plain blank; it is U+00A0 in the output.
QString expected(const char* text) {
    // Decoded as UTF-8 because rows also hold letters and signs outside ASCII, such as "∞" and
    // "grátis".
    QString s = QString::fromUtf8(text);
    // Replaces every blank, so a row built here cannot expect an ordinary one. U+0020 and U+00A0
    // look alike in a failure message but compare as different.
    s.replace(QLatin1Char(' '), QChar(0x00A0));
    return s;
}

}  // namespace

// Qt Test finds the private slots through the meta-object. A slot ending in _data is not run as a
// test of its own; it runs before its namesake to supply the rows.
class TestPtNumberFormat : public QObject {
    Q_OBJECT

private slots:
    void separators();
    void formatDouble_data();
    void formatDouble();
    void formatScaled_data();
    void formatScaled();
    void formatExact_data();
    void formatExact();
    void amountText_data();
    void amountText();
};

// Pins both characters by themselves, so a changed separator is told apart from a fault in
// grouping or rounding.
void TestPtNumberFormat::separators() {
    QCOMPARE(PtNumberFormat::decimalSeparator(), QLatin1Char(','));
    QCOMPARE(PtNumberFormat::groupSeparator(), QChar(0x00A0));
}

void TestPtNumberFormat::formatDouble_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("1234.5, 2 decimals, grouped") << 1234.5 << 2 << expected("1 234,50");
    QTest::newRow("quantity 3 with 3 decimals") << 3.0 << 3 << expected("3,000");
    QTest::newRow("price 0.5") << 0.5 << 2 << expected("0,50");
    QTest::newRow("three digits, no group") << 999.99 << 2 << expected("999,99");
    QTest::newRow("four digits are grouped") << 1000.0 << 2 << expected("1 000,00");
    QTest::newRow("millions") << 1234567.891 << 2 << expected("1 234 567,89");
    QTest::newRow("no decimals") << 1234.0 << 0 << expected("1 234");
    // 1234.5 is exact in binary and so a true tie. Rounding half to even would give 1 234.
    QTest::newRow("no decimals, rounding") << 1234.5 << 0 << expected("1 235");
    QTest::newRow("negative") << -1234.5 << 2 << expected("-1 234,50");
    QTest::newRow("negative below one") << -0.5 << 2 << expected("-0,50");
    QTest::newRow("zero") << 0.0 << 2 << expected("0,00");
    // -0.0 equals 0.0 but carries a sign bit, so a sign taken from that bit would show here.
    QTest::newRow("negative zero has no sign") << -0.0 << 2 << expected("0,00");
    // -0.004 is -0.4 hundredths and rounds to 0, so the sign can be settled only after rounding.
    QTest::newRow("a negative that rounds to zero has no sign") << -0.004 << 2 << expected("0,00");
    // 0.125 is one eighth, which a double holds exactly: 12.5 hundredths become 13, where half to
    // even would give 12.
    QTest::newRow("an exact tie goes away from zero") << 0.125 << 2 << expected("0,13");
    QTest::newRow("a negative exact tie goes away from zero") << -0.125 << 2 << expected("-0,13");
    QTest::newRow("an exact tie with no decimals") << 2.5 << 0 << expected("3");
    // The nearest double to 1.005 is slightly smaller, about 1.00499999999999989, so rounding down
    // is right for the value passed in.
    QTest::newRow("1.005 lies below the tie") << 1.005 << 2 << expected("1,00");
    // The double is about 2.67499999999999982. Multiplying it by 100 in floating point gives
    // exactly 267.5, which would then round to 2,68; the expected 2,67 rules out that shortcut.
    QTest::newRow("2.675 lies below the tie") << 2.675 << 2 << expected("2,67");
    QTest::newRow("1.0005 lies below the tie, 3 decimals") << 1.0005 << 3 << expected("1,000");
    QTest::newRow("1.0015 lies above the tie, 3 decimals") << 1.0015 << 3 << expected("1,002");
    // 99 999 999.51 hundredths round to 100 000 000, which adds a digit before the comma. Grouping
    // the digits before rounding would misplace the separators.
    QTest::newRow("the carry runs into a new group") << 999999.9951 << 2 << expected("1 000 000,00");
    QTest::newRow("carry through the integer part") << 9.9996 << 3 << expected("10,000");
    // 1e15 is exact in a double, but as hundredths it is 1e17, beyond 2^53, where doubles no
    // longer hold every whole number.
    QTest::newRow("a large whole number") << 1e15 << 2 << expected("1 000 000 000 000 000,00");
    // The largest double is a whole number of 309 digits, here 103 groups of three. It overflows
    // any built-in integer, and stopping at 17 significant digits would put zeros where these
    // digits stand.
    QTest::newRow("the largest double is written in full")
        << std::numeric_limits<double>::max() << 0
        << expected(
               "179 769 313 486 231 570 814 527 423 731 704 356 798 070 567 525 844 996 598 917 476 803 "
               "157 260 780 028 538 760 589 558 632 766 878 171 540 458 953 514 382 464 234 321 326 889 "
               "464 182 768 467 546 703 537 516 986 049 910 576 551 282 076 245 490 090 389 328 944 075 "
               "868 508 455 133 942 304 583 236 903 222 948 165 808 559 332 123 348 274 797 826 204 144 "
               "723 168 738 177 180 919 299 881 250 404 026 184 124 858 368");
    QTest::newRow("the smallest double rounds to zero")
        << std::numeric_limits<double>::denorm_min() << 3 << expected("0,000");
    // NaN and the infinities have no digits, so the decimals asked for leave no trace in the text.
    // Minus infinity keeps its sign.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 2 << expected("NaN");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2 << expected("∞");
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 2 << expected("-∞");
    // With -1 read as 0 decimals, 12.5 is a tie and gives 13. Rounding to tens would give 10.
    QTest::newRow("negative decimals count as none") << 12.5 << -1 << expected("13");
}

// QFETCH looks a column up by name and type, so both must match the addColumn calls of the _data
// slot.
void TestPtNumberFormat::formatDouble() {
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(PtNumberFormat::format(value, decimals), text);
}

// The value shown is units divided by ten to the power of scale: 123450 with scale 2 is 1234.50.
void TestPtNumberFormat::formatScaled_data() {
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    // The qint64 casts are needed because a row's values must have exactly the type of their
    // column; a plain int is refused.
    QTest::newRow("cents") << qint64(123450) << 2 << 2 << expected("1 234,50");
    QTest::newRow("a tie goes away from zero") << qint64(-12345) << 3 << 2 << expected("-12,35");
    QTest::newRow("exact ties that a double would miss") << qint64(1005) << 3 << 2 << expected("1,01");
    // 5 with scale 4 is 0.0005, a tie at three decimals that goes up to 0,001. The single digit
    // has to be padded with zeros on the left.
    QTest::newRow("fewer units than the scale") << qint64(5) << 4 << 3 << expected("0,001");
    QTest::newRow("more decimals than the scale") << qint64(-7) << 0 << 3 << expected("-7,000");
    QTest::newRow("a negative that rounds to zero has no sign") << qint64(-4) << 3 << 2 << expected("0,00");
    // The magnitude 9223372036854775808 is one more than the largest qint64, so the number cannot
    // be negated within its own type.
    QTest::newRow("the smallest qint64")
        << std::numeric_limits<qint64>::min() << 2 << 2 << expected("-92 233 720 368 547 758,08");
    // 922337203685477.5807 rounds up. Adding half a unit, 5000, before dividing would overflow a
    // qint64.
    QTest::newRow("the largest qint64, rounded up")
        << std::numeric_limits<qint64>::max() << 4 << 0 << expected("922 337 203 685 478");
    QTest::newRow("zero") << qint64(0) << 4 << 2 << expected("0,00");
}

void TestPtNumberFormat::formatScaled() {
    QFETCH(qint64, units);
    QFETCH(int, scale);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(PtNumberFormat::formatScaled(units, scale, decimals), text);
}

void TestPtNumberFormat::formatExact_data() {
    QTest::addColumn<QString>("text");  // a back-office number with a decimal point
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a tie that a double would miss") << QStringLiteral("1.005") << 2 << expected("1,01");
    QTest::newRow("a negative tie") << QStringLiteral("-2.675") << 2 << expected("-2,68");
    QTest::newRow("grouped") << QStringLiteral("1234567.891") << 2 << expected("1 234 567,89");
    // Has 21 digits before the point, where a qint64 ends at 19. The tie carries from 901 to 902.
    QTest::newRow("beyond a qint64") << QStringLiteral("123456789012345678901.5") << 0
                                     << expected("123 456 789 012 345 678 902");
    QTest::newRow("a negative that rounds to zero") << QStringLiteral("-0.004") << 2 << expected("0,00");
}

void TestPtNumberFormat::formatExact() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    // This local variable hides the helper function of the same name; the helper is needed only
    // where rows are built.
    QFETCH(QString, expected);
    const std::optional<DecimalText::Literal> number = DecimalText::parse(text, DecimalText::Syntax::Strict);
    // QVERIFY leaves the function on failure, so an empty optional is not dereferenced below.
    QVERIFY(number);
    QCOMPARE(PtNumberFormat::format(*number, decimals), expected);
    // The same amount kept as ten-thousandths.
    if (const std::optional<MoneyTenThousandths> money = MoneyTenThousandths::fromLiteral(*number)) {
        // Ten-thousandths hold four decimals, so a longer literal could differ from its money form
        // before any formatting.
        if (number->writtenDecimals <= 4)
            QCOMPARE(PtNumberFormat::format(*money, decimals), expected);
    }
}

// A readable amount shows at least two decimals and keeps further ones as written; text that is no
// plain number comes back unchanged.
void TestPtNumberFormat::amountText_data() {
    QTest::addColumn<QString>("text");  // as typed into a form or sent by the back office
    QTest::addColumn<QString>("expected");

    QTest::newRow("a decimal point becomes a comma") << QStringLiteral("15.67") << expected("15,67");
    QTest::newRow("a decimal comma stays") << QStringLiteral("1,25") << expected("1,25");
    QTest::newRow("1,5 shows two decimals") << QStringLiteral("1,5") << expected("1,50");
    QTest::newRow("1.5 shows two decimals") << QStringLiteral("1.5") << expected("1,50");
    QTest::newRow("a whole number shows two decimals") << QStringLiteral("3") << expected("3,00");
    QTest::newRow("four decimals are kept") << QStringLiteral("1,2345") << expected("1,2345");
    // The count of decimals follows the digits written, not the value, so four zeros stay.
    QTest::newRow("a back-office zero") << QStringLiteral("0.0000") << expected("0,0000");
    QTest::newRow("grouped with a comma, 1.234,56") << QStringLiteral("1.234,56") << expected("1 234,56");
    QTest::newRow("thousands grouped from four digits") << QStringLiteral("1234.5") << expected("1 234,50");
    QTest::newRow("negative") << QStringLiteral("-1234,5") << expected("-1 234,50");
    QTest::newRow("a plus sign, +3") << QStringLiteral("+3") << expected("3,00");
    QTest::newRow("a third as typed, 0,333") << QStringLiteral("0,333") << expected("0,333");
    // Above the largest qint64 and past what a double holds exactly, so either type on the way
    // would change the digits.
    QTest::newRow("20 digits, exactly") << QStringLiteral("12345678901234567890")
                                        << expected("12 345 678 901 234 567 890,00");
    QTest::newRow("blanks around are dropped") << QStringLiteral(" 7,5 ") << expected("7,50");
    // A general number parser would accept 1e5 as 100000; here it counts as unreadable and is left
    // alone.
    QTest::newRow("an exponent stays as it came, 1e5") << QStringLiteral("1e5") << expected("1e5");
    QTest::newRow("two commas stay as they came") << QStringLiteral("1,2,3") << expected("1,2,3");
    QTest::newRow("a lone minus stays") << QStringLiteral("-") << expected("-");
    QTest::newRow("a word stays") << QStringLiteral("grátis") << expected("grátis");
    // A null QString equals an empty one in QCOMPARE, so this row does not tell the two apart.
    QTest::newRow("empty stays empty") << QString() << QString();
}

void TestPtNumberFormat::amountText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PtNumberFormat::amountText(text), expected);
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestPtNumberFormat)
#include "tst_pt_number_format.moc"
