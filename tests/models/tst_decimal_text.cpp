#include <QTest>
#include <cmath>
#include <limits>

#include "services/decimal_text.h"

// Lets a Convention travel through a QTest column and come back out by QFETCH. The macro belongs
// at global scope, so it stands before the unnamed namespace.
Q_DECLARE_METATYPE(DecimalText::Convention)

namespace {

using DecimalText::Convention;

// A literal as "-123e-2"; "none" when nothing was read.
QString shown(const std::optional<DecimalText::Literal>& number) {
    // Gives "nothing was read" a text of its own, so a refused input cannot be mistaken for zero,
    // which shows as "0e0".
    if (!number)
        return QStringLiteral("none");
    // Digits and exponent are printed as they are stored, without normalising them here. A reader
    // that left 1,50 as 150e-2 would therefore fail a row expecting 15e-1, although the value is
    // equal. Zero has an empty digit string, for which "0" is put in.
    return (number->negative ? QStringLiteral("-") : QString()) +
           QString::fromStdString(number->digits.empty() ? std::string("0") : number->digits) + u'e' +
           QString::number(number->exponent);
}

}  // namespace

// Qt Test finds the tests through the private slots, so a new test has to be declared there. A
// slot and its _data partner are matched by name alone; renaming one without the other leaves the
// test without its rows.
class TestDecimalText : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void readTyped_data();
    void readTyped();
    void compare_data();
    void compare();
    void fromDoubleIsExact_data();
    void fromDoubleIsExact();
    void write_data();
    void write();
    void writeStopsAtHugeNumbers();
    void writeForms_data();
    void writeForms();
    void toDouble_data();
    void toDouble();
};

// Fills the table for read, grouped by convention. Values are streamed in the order the columns
// were added, and the column names have to match the variables fetched in read(). The same text
// may appear under several conventions with different results: "5." reads as 5 under Pos and is
// refused under BackOffice.
void TestDecimalText::read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Convention>("convention");
    QTest::addColumn<QString>("expected");

    const Convention pos = Convention::Pos;
    const Convention office = Convention::BackOffice;
    const Convention till = Convention::Till;
    // With a comma present the point only groups: 1.234,56 becomes 1234,56, which is the digits
    // 123456 with two decimals, hence e-2.
    QTest::newRow("pos: grouped with a comma")
        << QStringLiteral("1.234,56") << pos << QStringLiteral("123456e-2");
    // The comma stays the decimal mark even when it comes first. The point is dropped, leaving
    // 1,23456, so five decimals and e-5; the value is about 1.23, not 1234.56.
    QTest::newRow("pos: a comma before a point is the decimal mark")
        << QStringLiteral("1,234.56") << pos << QStringLiteral("123456e-5");
    QTest::newRow("pos: blanks inside are dropped")
        << QStringLiteral(" 12 , 5 ") << pos << QStringLiteral("125e-1");
    // Only the blanks of the row above may vanish between digits. Were the tab dropped too, this
    // would read as 75.
    QTest::newRow("pos: a tab inside is no blank") << QStringLiteral("7\t5") << pos << QStringLiteral("none");
    // 1,5 is 15e-1, and the written exponent 2 is added to that -1, giving 15e1, which is 150.
    QTest::newRow("pos: exponent") << QStringLiteral("1,5E2") << pos << QStringLiteral("15e1");
    QTest::newRow("pos: bare decimals") << QStringLiteral(",5") << pos << QStringLiteral("5e-1");
    QTest::newRow("pos: trailing point") << QStringLiteral("5.") << pos << QStringLiteral("5e0");
    QTest::newRow("pos: empty reads nothing") << QStringLiteral("  ") << pos << QStringLiteral("none");
    // Qt's own text-to-double conversion accepts "inf" and "nan", so a reader that leaned on it
    // alone would let these through. The till has a matching row for "nan".
    QTest::newRow("pos: infinity does not read") << QStringLiteral("inf") << pos << QStringLiteral("none");
    // The written exponent does not fit a 64-bit integer. It is held at 1000000000000 rather than
    // wrapping round or making the read fail, so the number still counts as huge later on.
    QTest::newRow("pos: a huge exponent is kept")
        << QStringLiteral("1e99999999999999999999") << pos << QStringLiteral("1e1000000000000");
    // As written, the digits are 001200500 with four decimals. Dropping the leading zeros leaves
    // 1200500e-4, and dropping two trailing zeros raises the exponent by two to 12005e-2. The zero
    // in the middle stays.
    QTest::newRow("pos: zeros are dropped both ends")
        << QStringLiteral("-00120,0500") << pos << QStringLiteral("-12005e-2");
    QTest::newRow("office: no-break space and line break dropped")
        << QStringLiteral("1\u00a0234,5\n") << office << QStringLiteral("12345e-1");
    // Blank text means zero here, while Pos, Workspace, Chart and Dashboard read nothing from
    // empty or blank text. A caller that switches conventions has to deal with that difference.
    QTest::newRow("office: empty is zero") << QStringLiteral(" \t") << office << QStringLiteral("0e0");
    QTest::newRow("office: a lone comma") << QStringLiteral(",") << office << QStringLiteral("none");
    QTest::newRow("office: no decimals after the point")
        << QStringLiteral("5.") << office << QStringLiteral("none");
    QTest::newRow("office: no units before the point")
        << QStringLiteral(".5") << office << QStringLiteral("none");
    QTest::newRow("office: two points") << QStringLiteral("1.2.3") << office << QStringLiteral("none");
    QTest::newRow("office: two commas") << QStringLiteral("1,2,3") << office << QStringLiteral("none");
    QTest::newRow("office: double sign") << QStringLiteral("--1") << office << QStringLiteral("none");
    QTest::newRow("office: no exponent") << QStringLiteral("1e3") << office << QStringLiteral("none");
    // U+0661 is a digit to QChar::isDigit, so a check built on that function would accept it. Only
    // a test against 0 to 9 gives the expected refusal.
    QTest::newRow("office: Arabic-Indic digits")
        << QStringLiteral("\u0661") << office << QStringLiteral("none");
    // The till does not take points as grouping. Its comma counts as a point, so this text holds
    // two decimal marks and is refused, where Pos would read 1000.5.
    QTest::newRow("till: points stay decimal points")
        << QStringLiteral("1.000,50") << till << QStringLiteral("none");
    // The blanks go first and leave 1000; its three trailing zeros then move into the exponent,
    // giving 1e3.
    QTest::newRow("till: blanks between thousands")
        << QStringLiteral(" 1 000 ") << till << QStringLiteral("1e3");
    QTest::newRow("till: a comma is a point") << QStringLiteral("12,5") << till << QStringLiteral("125e-1");
    QTest::newRow("till: not a number does not read")
        << QStringLiteral("nan") << till << QStringLiteral("none");

    const Convention workspace = Convention::Workspace;
    const Convention chart = Convention::Chart;
    QTest::newRow("workspace: grouped with a comma")
        << QStringLiteral("1.234,56") << workspace << QStringLiteral("123456e-2");
    QTest::newRow("workspace: a decimal comma") << QStringLiteral("1,5") << workspace << QStringLiteral("15e-1");
    QTest::newRow("workspace: a decimal point") << QStringLiteral("1.5") << workspace << QStringLiteral("15e-1");
    QTest::newRow("workspace: exponent") << QStringLiteral("1e5") << workspace << QStringLiteral("1e5");
    QTest::newRow("workspace: plus sign") << QStringLiteral("+3") << workspace << QStringLiteral("3e0");
    QTest::newRow("workspace: empty reads nothing") << QStringLiteral("") << workspace << QStringLiteral("none");
    // Twenty digits are more than a signed 64-bit integer or a double can hold exactly, so the
    // digits have to be kept as text. The final zero moves into the exponent.
    QTest::newRow("workspace: twenty digits")
        << QStringLiteral("12345678901234567890") << workspace << QStringLiteral("1234567890123456789e1");
    QTest::newRow("workspace: no-break spaces dropped")
        << QStringLiteral("1\u00a0234,5") << workspace << QStringLiteral("12345e-1");
    // Points are taken as grouping when a comma follows as the decimal mark. Without a comma both
    // remain decimal points, and two of them do not read.
    QTest::newRow("workspace: two points, no comma") << QStringLiteral("1.234.56") << workspace
                                                     << QStringLiteral("none");
    QTest::newRow("chart: grouped with a comma")
        << QStringLiteral("1.234,56") << chart << QStringLiteral("123456e-2");
    // Chart does accept points alone as grouping when each group after the first has three digits:
    // 1.234.567 is a whole number here, while Workspace refuses repeated points without a comma.
    QTest::newRow("chart: full groups only") << QStringLiteral("-1.234.567") << chart << QStringLiteral("-1234567e0");
    QTest::newRow("chart: a lone point is decimal") << QStringLiteral("1.5") << chart << QStringLiteral("15e-1");
    QTest::newRow("chart: a comma is a point") << QStringLiteral("1,5") << chart << QStringLiteral("15e-1");
    QTest::newRow("chart: exponent") << QStringLiteral("1e5") << chart << QStringLiteral("1e5");
    QTest::newRow("chart: plus sign") << QStringLiteral(" +3 ") << chart << QStringLiteral("3e0");
    QTest::newRow("chart: empty") << QStringLiteral("") << chart << QStringLiteral("none");
    // The group after the point has two digits instead of three. Chart refuses the text as a whole
    // rather than dropping the point and reading 123.5.
    QTest::newRow("chart: a broken group does not read")
        << QStringLiteral("1.23,5") << chart << QStringLiteral("none");
    const Convention dashboard = Convention::Dashboard;
    // Blanks around the number are allowed under Dashboard, but the rows below refuse blanks
    // inside it, a comma and an exponent.
    QTest::newRow("dashboard: a decimal point") << QStringLiteral(" 12.5 ") << dashboard << QStringLiteral("125e-1");
    QTest::newRow("dashboard: a leading point") << QStringLiteral(".5") << dashboard << QStringLiteral("5e-1");
    QTest::newRow("dashboard: plus sign") << QStringLiteral("+3") << dashboard << QStringLiteral("3e0");
    QTest::newRow("dashboard: a comma does not read") << QStringLiteral("1,5") << dashboard << QStringLiteral("none");
    QTest::newRow("dashboard: no exponent") << QStringLiteral("1E3") << dashboard << QStringLiteral("none");
    QTest::newRow("dashboard: no inner blanks") << QStringLiteral("1 000") << dashboard << QStringLiteral("none");
    QTest::newRow("dashboard: empty") << QStringLiteral("") << dashboard << QStringLiteral("none");
}

// Runs once per row and compares the shown form, so sign, digits and exponent are all checked in
// one comparison.
void TestDecimalText::read() {
    QFETCH(QString, text);
    QFETCH(Convention, convention);
    QFETCH(QString, expected);
    QCOMPARE(shown(DecimalText::read(text, convention)), expected);
}

// Fills the table for readTyped, which takes no convention: it works out from the text itself
// which mark groups and which is decimal. The second column says whether a minus sign may be
// typed.
void TestDecimalText::readTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowNegative");
    QTest::addColumn<QString>("expected");

    // The plain string literals end up as QString, since QTest stores a streamed const char* that
    // way, and so fit the QString columns.
    QTest::newRow("grouped with points, a decimal comma") << "1.234,56" << false << "123456e-2";
    // Here the last mark decides: the comma groups and the point is decimal, giving 1234.56. Under
    // Pos the same text reads as 1.23456.
    QTest::newRow("grouped with commas, a decimal point") << "1,234.56" << false << "123456e-2";
    QTest::newRow("grouped with blanks") << " 1 234,5 " << false << "12345e-1";
    QTest::newRow("grouped with no-break spaces") << QStringLiteral("1\u00a0000") << false << "1e3";
    // A mark that occurs twice cannot be decimal, so both points group and the result is a whole
    // number.
    QTest::newRow("grouped millions, no decimals") << "1.234.567" << false << "1234567e0";
    // This could be one thousand two hundred and thirty-four or a little over one. A single point
    // counts as decimal even with three digits after it, so the result is 1234e-3, or 1.234.
    QTest::newRow("a lone point is the decimal mark") << "1.234" << false << "1234e-3";
    QTest::newRow("a decimal comma") << "1,5" << false << "15e-1";
    QTest::newRow("a decimal point") << "1.5" << false << "15e-1";
    QTest::newRow("twenty digits read") << "12345678901234567890" << false << "1234567890123456789e1";
    QTest::newRow("a minus where allowed") << "-3,25" << true << "-325e-2";
    // The sign makes the whole text unreadable; it is not dropped to give 3. A plus is refused
    // even where a minus is allowed, as the next row shows.
    QTest::newRow("a minus where not allowed") << "-3" << false << "none";
    QTest::newRow("a plus sign") << "+3" << true << "none";
    QTest::newRow("an exponent") << "1e5" << false << "none";
    QTest::newRow("an exponent after a comma") << "1,5e2" << false << "none";
    QTest::newRow("a tiny exponent") << "1e-300" << false << "none";
    QTest::newRow("no units") << ".5" << false << "none";
    QTest::newRow("no decimals") << "5." << false << "none";
    QTest::newRow("a group of two") << "1.5,2" << false << "none";
    QTest::newRow("a group of four") << "1 0000" << false << "none";
    QTest::newRow("two decimal marks") << "1,5,2" << false << "none";
    // One number may use a single kind of group mark. Point and blank together are refused
    // although both groups have three digits.
    QTest::newRow("two group marks") << "1.234 567" << false << "none";
    // The comma groups and the first point starts the decimals, so the second point has no place
    // left.
    QTest::newRow("a group mark after the decimals") << "1,234.5.6" << false << "none";
    QTest::newRow("empty") << "" << true << "none";
    QTest::newRow("a letter") << "12a" << false << "none";
}

void TestDecimalText::readTyped() {
    QFETCH(QString, text);
    QFETCH(bool, allowNegative);
    QFETCH(QString, expected);
    QCOMPARE(shown(DecimalText::readTyped(text, allowNegative)), expected);
}

// Fills pairs of texts and the expected order of a against b: -1 for less, 0 for equal, 1 for
// greater.
void TestDecimalText::compare_data() {
    QTest::addColumn<QString>("a");  // read under BackOffice
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("equal, written apart") << "1,50" << "1,5" << 0;
    // The digit strings alone would mislead: 10 is stored as "1" with exponent 1, and 9,99 as
    // "999" with exponent -2. Counting digits plus exponent gives two whole digits against one, so
    // 10 is greater.
    QTest::newRow("more whole digits") << "10" << "9,99" << 1;
    QTest::newRow("a later digit") << "1,234" << "1,2341" << -1;
    QTest::newRow("negatives turn around") << "-10" << "-9" << -1;
    QTest::newRow("zero and a negative") << "0" << "-0,01" << 1;
    // Zero has no sign in a comparison, so "-0" is equal to "0,00" and not below it.
    QTest::newRow("zero against zero") << "0,00" << "-0" << 0;
    // The same reckoning works below one: 1e-3 gives 1 - 3 = -2 and 9e-4 gives 1 - 4 = -3, so the
    // first is greater although its digit is smaller.
    QTest::newRow("small against smaller") << "0,001" << "0,0009" << 1;
}

void TestDecimalText::compare() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    const std::strong_ordering found =
        DecimalText::compare(*DecimalText::read(a, Convention::BackOffice), *DecimalText::read(b, Convention::BackOffice));
    // The ordering is turned into an int so that it can be compared with the table column and
    // printed when a row fails.
    QCOMPARE(found < 0 ? -1 : (found > 0 ? 1 : 0), order);
}

// Fills doubles with the exact decimal value of their binary form. The shortest text that would
// round back to the same double is not enough: 0.1 has to give all 55 digits of what is stored.
void TestDecimalText::fromDoubleIsExact_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.1 as stored") << 0.1
                                   << QStringLiteral(
                                          "1000000000000000055511151231257827021181583404541015625e-55");
    QTest::newRow("a binary tie") << -0.125 << QStringLiteral("-125e-3");
    // A double holds 1e21 exactly, so its digits are a 1 and zeros, and the zeros move into the
    // exponent.
    QTest::newRow("a whole number") << 1e21 << QStringLiteral("1e21");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0e0");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("none");
}

void TestDecimalText::fromDoubleIsExact() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(shown(DecimalText::fromDouble(value)), expected);
}

// Fills texts with the number of decimals to write. Rounding goes to the nearest value, and a tie
// goes away from zero: -2,345 becomes -2,35.
void TestDecimalText::write_data() {
    QTest::addColumn<QString>("text");  // read under BackOffice
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a tie away from zero") << QStringLiteral("-2,345") << 2 << QStringLiteral("-2,35");
    // Rounding has to look at the original digits once. Rounding step by step would first make
    // 2,345 and then 2,35.
    QTest::newRow("under a tie") << QStringLiteral("2,3449999") << 2 << QStringLiteral("2,34");
    // The carry adds a whole digit, and grouping has to come after it: 9999,995 grows to 10000,00
    // and only then gets its point.
    QTest::newRow("a carry through every digit")
        << QStringLiteral("9999,995") << 2 << QStringLiteral("10.000,00");
    QTest::newRow("more decimals than written") << QStringLiteral("-7") << 3 << QStringLiteral("-7,000");
    QTest::newRow("no decimals") << QStringLiteral("1234,5") << 0 << QStringLiteral("1.235");
    // The sign is judged after rounding. The value keeps no digit at two decimals, so it is
    // written without a minus.
    QTest::newRow("a negative that rounds to zero")
        << QStringLiteral("-0,004") << 2 << QStringLiteral("0,00");
    // The stored digits are a single 9, many places below the second decimal. A writer that looked
    // just at the first stored digit would round up by mistake; the digit right after the last
    // kept one is a 0.
    QTest::newRow("far below the last decimal")
        << QStringLiteral("0,0000000000000009") << 2 << QStringLiteral("0,00");
    // The counterpart: the single stored digit 5 sits exactly in the first dropped place, so the
    // tie rounds up to 0,01 although no stored digit is kept.
    QTest::newRow("half of the last decimal, far down")
        << QStringLiteral("0,005") << 2 << QStringLiteral("0,01");
    // The closing zero is held in the exponent after reading, so the writer has to put it back
    // before it groups the digits in threes from the right.
    QTest::newRow("sixty digits") << QStringLiteral(
                                         "123456789012345678901234567890123456789012345678901234567890")
                                  << 0
                                  << QStringLiteral(
                                         "123.456.789.012.345.678.901.234.567.890.123.456.789.012.345.678."
                                         "901.234.567.890");
}

void TestDecimalText::write() {
    QFETCH(QString, text);

    QFETCH(int, decimals);
    QFETCH(QString, expected);
    // The two characters are the decimal mark and the group mark, in that order; swapping them
    // would turn 10.000,00 into 10,000.00.
    QCOMPARE(DecimalText::write(*DecimalText::read(text, Convention::BackOffice), decimals, u',', u'.'),
             expected);
}

// Fills texts with a named form in place of the two marks. The form settles the marks, while the
// number of decimals is still given separately.
void TestDecimalText::writeForms_data() {
    QTest::addColumn<QString>("text");  // read under BackOffice
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("expected");  // the group mark of the workspace written as "_"

    // The forms are carried as int, since only Convention is declared as a metatype above;
    // writeForms() casts them back.
    const int wire = int(DecimalText::Form::Wire);
    const int till = int(DecimalText::Form::Till);
    const int workspace = int(DecimalText::Form::Workspace);
    const int debt = int(DecimalText::Form::Debt);
    QTest::newRow("sent: a point, no grouping") << QStringLiteral("1.234,5") << 2 << wire << "1234.50";
    QTest::newRow("the till: a comma, no grouping") << QStringLiteral("1.234,5") << 2 << till << "1234,50";
    // Each "_" stands for a no-break space, which would look like an ordinary blank in the source.
    // The last decimal is a tie as well: ,125 becomes ,13.
    QTest::newRow("the workspace: a comma and grouping")
        << QStringLiteral("-1.234.567,125") << 2 << workspace << "-1_234_567,13";
    QTest::newRow("the workspace groups from four digits") << QStringLiteral("999") << 0 << workspace << "999";
    QTest::newRow("a rate sent with five decimals, a tie away from zero")
        << QStringLiteral("12,345675") << 5 << wire << "12.34568";
    QTest::newRow("a quantity sent with three decimals") << QStringLiteral("0,333") << 3 << wire << "0.333";
    // The same marks as in write(), but chosen through the form; only the group mark differs from
    // the workspace row.
    QTest::newRow("the debt receipt: a comma and points grouping")
        << QStringLiteral("-1234567,125") << 2 << debt << "-1.234.567,13";
    QTest::newRow("the debt receipt groups from four digits") << QStringLiteral("999,5") << 2 << debt << "999,50";
    QTest::newRow("zero in the till") << QStringLiteral("-0,001") << 2 << till << "0,00";
}

void TestDecimalText::writeForms() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(int, form);
    QFETCH(QString, expected);
    const QString written = DecimalText::write(*DecimalText::read(text, Convention::BackOffice), decimals,
                                               DecimalText::Form(form));
    // The placeholder is replaced in a copy of the expected text. Wire, Till and Debt rows hold no
    // "_" and pass through unchanged.
    QCOMPARE(written, QString(expected).replace(u'_', QChar(0x00A0)));
}

// The limit is on written length: 1e99999 is a 1 and 99999 zeros, 100000 characters without
// decimals or grouping, and is still written. One more zero gives an empty string, so a caller has
// to take empty as "not written".
void TestDecimalText::writeStopsAtHugeNumbers() {
    // A text such as "1e999999999" must not make the writer spell out its digits.
    QCOMPARE(DecimalText::write(*DecimalText::read(u"1e99999", Convention::Pos), 0, u',').size(), 100000);
    QVERIFY(DecimalText::write(*DecimalText::read(u"1e100000", Convention::Pos), 0, u',').isEmpty());
    QVERIFY(DecimalText::write(*DecimalText::read(u"-1e999999999", Convention::Pos), 2, u',').isEmpty());
    // A hugely negative exponent is no such case. The value rounds to zero at two decimals, so the
    // text stays short.
    QCOMPARE(DecimalText::write(*DecimalText::read(u"1e-999999999", Convention::Pos), 2, u','),
             QStringLiteral("0,00"));
}

// Fills texts with the double they stand for. The last column tells whether a double is expected
// at all; where it is false, the 0.0 beside it is just a filler.
void TestDecimalText::toDouble_data() {
    QTest::addColumn<QString>("text");  // read under Pos
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("readable");

    QTest::newRow("a decimal") << QStringLiteral("1234,56") << 1234.56 << true;
    QTest::newRow("many digits round once")
        << QStringLiteral("0.1000000000000000055511151231257827") << 0.1 << true;
    QTest::newRow("beyond a double") << QStringLiteral("1e400") << 0.0 << false;
    // Too small a number gives no value instead of a silent 0, just as too large a number gives no
    // infinity.
    QTest::newRow("below a double") << QStringLiteral("1e-400") << 0.0 << false;
    // The lower edge of the range: 5e-324 rounds to the smallest denormal double and still has to
    // be accepted.
    QTest::newRow("the smallest double")
        << QStringLiteral("5e-324") << std::numeric_limits<double>::denorm_min() << true;
}

void TestDecimalText::toDouble() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(bool, readable);
    const std::optional<double> value = DecimalText::toDouble(*DecimalText::read(text, Convention::Pos));
    // QCOMPARE leaves the function when it fails, so the value below is dereferenced only once it
    // is known to be there.
    QCOMPARE(value.has_value(), readable);
    if (readable)
        QCOMPARE(*value, expected);
}

// Supplies main() for this single test class. The moc file is included below because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDecimalText)
#include "tst_decimal_text.moc"
