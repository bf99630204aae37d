#include <QTest>
#include <cmath>
#include <limits>

#include "models/decimal_text.h"

Q_DECLARE_METATYPE(DecimalText::Convention)

namespace {

using DecimalText::Convention;

// A literal as "-123e-2"; "none" when nothing was read.
QString shown(const std::optional<DecimalText::Literal>& number) {
    if (!number)
        return QStringLiteral("none");
    return (number->negative ? QStringLiteral("-") : QString()) +
           QString::fromStdString(number->digits.empty() ? std::string("0") : number->digits) + u'e' +
           QString::number(number->exponent);
}

}  // namespace

class TestDecimalText : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void fromDoubleIsExact_data();
    void fromDoubleIsExact();
    void write_data();
    void write();
    void writeStopsAtHugeNumbers();
    void toDouble_data();
    void toDouble();
};

void TestDecimalText::read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Convention>("convention");
    QTest::addColumn<QString>("expected");

    const Convention pos = Convention::Pos;
    const Convention office = Convention::BackOffice;
    const Convention till = Convention::Till;
    QTest::newRow("pos: grouped with a comma")
        << QStringLiteral("1.234,56") << pos << QStringLiteral("123456e-2");
    QTest::newRow("pos: a comma before a point is the decimal mark")
        << QStringLiteral("1,234.56") << pos << QStringLiteral("123456e-5");
    QTest::newRow("pos: blanks inside are dropped")
        << QStringLiteral(" 12 , 5 ") << pos << QStringLiteral("125e-1");
    QTest::newRow("pos: a tab inside is no blank") << QStringLiteral("7\t5") << pos << QStringLiteral("none");
    QTest::newRow("pos: exponent") << QStringLiteral("1,5E2") << pos << QStringLiteral("15e1");
    QTest::newRow("pos: bare decimals") << QStringLiteral(",5") << pos << QStringLiteral("5e-1");
    QTest::newRow("pos: trailing point") << QStringLiteral("5.") << pos << QStringLiteral("5e0");
    QTest::newRow("pos: empty reads nothing") << QStringLiteral("  ") << pos << QStringLiteral("none");
    QTest::newRow("pos: infinity does not read") << QStringLiteral("inf") << pos << QStringLiteral("none");
    QTest::newRow("pos: a huge exponent is kept")
        << QStringLiteral("1e99999999999999999999") << pos << QStringLiteral("1e1000000000000");
    QTest::newRow("pos: zeros are dropped both ends")
        << QStringLiteral("-00120,0500") << pos << QStringLiteral("-12005e-2");
    QTest::newRow("office: no-break space and line break dropped")
        << QStringLiteral("1\u00a0234,5\n") << office << QStringLiteral("12345e-1");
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
    QTest::newRow("office: Arabic-Indic digits")
        << QStringLiteral("\u0661") << office << QStringLiteral("none");
    QTest::newRow("till: points stay decimal points")
        << QStringLiteral("1.000,50") << till << QStringLiteral("none");
    QTest::newRow("till: blanks between thousands")
        << QStringLiteral(" 1 000 ") << till << QStringLiteral("1e3");
    QTest::newRow("till: a comma is a point") << QStringLiteral("12,5") << till << QStringLiteral("125e-1");
    QTest::newRow("till: not a number does not read")
        << QStringLiteral("nan") << till << QStringLiteral("none");
}

void TestDecimalText::read() {
    QFETCH(QString, text);
    QFETCH(Convention, convention);
    QFETCH(QString, expected);
    QCOMPARE(shown(DecimalText::read(text, convention)), expected);
}

void TestDecimalText::fromDoubleIsExact_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.1 as stored") << 0.1
                                   << QStringLiteral(
                                          "1000000000000000055511151231257827021181583404541015625e-55");
    QTest::newRow("a binary tie") << -0.125 << QStringLiteral("-125e-3");
    QTest::newRow("a whole number") << 1e21 << QStringLiteral("1e21");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0e0");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("none");
}

void TestDecimalText::fromDoubleIsExact() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(shown(DecimalText::fromDouble(value)), expected);
}

void TestDecimalText::write_data() {
    QTest::addColumn<QString>("text");  // read under BackOffice
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a tie away from zero") << QStringLiteral("-2,345") << 2 << QStringLiteral("-2,35");
    QTest::newRow("under a tie") << QStringLiteral("2,3449999") << 2 << QStringLiteral("2,34");
    QTest::newRow("a carry through every digit")
        << QStringLiteral("9999,995") << 2 << QStringLiteral("10.000,00");
    QTest::newRow("more decimals than written") << QStringLiteral("-7") << 3 << QStringLiteral("-7,000");
    QTest::newRow("no decimals") << QStringLiteral("1234,5") << 0 << QStringLiteral("1.235");
    QTest::newRow("a negative that rounds to zero")
        << QStringLiteral("-0,004") << 2 << QStringLiteral("0,00");
    QTest::newRow("far below the last decimal")
        << QStringLiteral("0,0000000000000009") << 2 << QStringLiteral("0,00");
    QTest::newRow("half of the last decimal, far down")
        << QStringLiteral("0,005") << 2 << QStringLiteral("0,01");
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
    QCOMPARE(DecimalText::write(*DecimalText::read(text, Convention::BackOffice), decimals, u',', u'.'),
             expected);
}

void TestDecimalText::writeStopsAtHugeNumbers() {
    // A text such as "1e999999999" must not make the writer spell out its digits.
    QCOMPARE(DecimalText::write(*DecimalText::read(u"1e99999", Convention::Pos), 0, u',').size(), 100000);
    QVERIFY(DecimalText::write(*DecimalText::read(u"1e100000", Convention::Pos), 0, u',').isEmpty());
    QVERIFY(DecimalText::write(*DecimalText::read(u"-1e999999999", Convention::Pos), 2, u',').isEmpty());
    QCOMPARE(DecimalText::write(*DecimalText::read(u"1e-999999999", Convention::Pos), 2, u','),
             QStringLiteral("0,00"));
}

void TestDecimalText::toDouble_data() {
    QTest::addColumn<QString>("text");  // read under Pos
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("readable");

    QTest::newRow("a decimal") << QStringLiteral("1234,56") << 1234.56 << true;
    QTest::newRow("many digits round once")
        << QStringLiteral("0.1000000000000000055511151231257827") << 0.1 << true;
    QTest::newRow("beyond a double") << QStringLiteral("1e400") << 0.0 << false;
    QTest::newRow("below a double") << QStringLiteral("1e-400") << 0.0 << false;
    QTest::newRow("the smallest double")
        << QStringLiteral("5e-324") << std::numeric_limits<double>::denorm_min() << true;
}

void TestDecimalText::toDouble() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QFETCH(bool, readable);
    const std::optional<double> value = DecimalText::toDouble(*DecimalText::read(text, Convention::Pos));
    QCOMPARE(value.has_value(), readable);
    if (readable)
        QCOMPARE(*value, expected);
}

QTEST_MAIN(TestDecimalText)
#include "tst_decimal_text.moc"
