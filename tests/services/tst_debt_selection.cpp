/*
 * Checks the reading and writing of money texts and the choice of debts to pay that builds on
 * them. debtCents turns a text into whole cents, and a second reading written here without the
 * tested code confirms it over a table of inputs. DebtSelection takes the rows of a debt list;
 * select, setAmount and distribute then decide which rows count and for how much, and total adds
 * them up. Bad input comes as a FormatException whose message is compared, and a refused call has
 * to leave the earlier choice in place.
 */
#include <QTest>
#include <limits>
#include <optional>

#include "services/base/format_exception.h"
#include "services/debt_selection.h"

class TestDebtSelection : public QObject {
    Q_OBJECT

private slots:
    void debtCents_data();
    void debtCents();
    void forms_data();
    void forms();
    void againstReference();
    void setAmount_data();
    void setAmount();
    void totalCountsWhatTheFieldsShow_data();
    void totalCountsWhatTheFieldsShow();
    void selectable_data();
    void selectable();
    void distribute_data();
    void distribute();
    void distributeRefusesZero();
    void debtsBeyondTheRange();
};

namespace {

// The cents of a money text worked out on its own, digit by digit in 128 bits, as the
// rule reads: white space dropped, with a comma points dropped and the comma the point,
// then sign, units and decimals; cents from the first two decimals, one more when the
// third is 5 or more. Nothing when the text does not read or leaves 64 bits.
std::optional<qint64> referenceCents(const QString& input) {
    QString text;
    for (const QChar ch : input) {
        if (!ch.isSpace())
            text += ch;
    }
    // Nothing but white space is zero, not an error. A lone sign is different: it leaves an empty
    // whole part, which is refused further down.
    if (text.isEmpty())
        return 0;
    // "1.234,56" becomes "1234.56", while "1.234" without a comma keeps its point and means one
    // unit and 23 cents. Two commas become two points and are refused by the count of parts.
    if (text.contains(u',')) {
        text.remove(u'.');
        text.replace(u',', u'.');
    }
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        text = text.mid(1);
    }
    const QStringList parts = text.split(u'.');
    if (parts.size() > 2 || parts.at(0).isEmpty() || (parts.size() == 2 && parts.at(1).isEmpty()))
        return std::nullopt;
    for (const QString& part : parts) {
        for (const QChar ch : part) {
            if (ch < u'0' || ch > u'9')
                return std::nullopt;
        }
    }
    // Padding to three digits lets the lines below read them by position: "5" becomes "500", which
    // is 50 cents with nothing to round.
    QString decimals = parts.size() == 2 ? parts.at(1) : QString();
    while (decimals.size() < 3)
        decimals += u'0';
    __int128 value = 0;
    for (const QChar ch : parts.at(0)) {
        value = value * 10 + (ch.unicode() - u'0');
        // The bound is checked after each digit, so a text of any length stops long before 128
        // bits overflow. 2 to the power of 70 is far above the units that fit 64 bits of cents, so
        // no valid amount is lost.
        if (value > __int128(1) << 70)
            return std::nullopt;
    }
    value = value * 100 + (decimals.at(0).unicode() - u'0') * 10 + (decimals.at(1).unicode() - u'0');
    // Only the third decimal counts. "2,345" gives 234 and one more, 235, while "0,0049" stays 0
    // because its third decimal is 4. The carry needs no extra step: "1,9999" is 199 plus 1.
    if (decimals.at(2).unicode() - u'0' > 4)
        value += 1;
    // The magnitude is compared before the sign is put back, so the range is the same on both
    // sides. The one value that 64 bits hold only as a negative is refused, and the negation below
    // cannot overflow.
    if (value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return negative ? -qint64(value) : qint64(value);
}

// Groups the whole part by `mark` in threes.
QString grouped(const QString& whole, QChar mark) {
    QString out;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            out += mark;
        out += whole.at(i);
    }
    return out;
}

Row debt(const QString& document, const QString& amount, const QString& system = QString()) {
    Row row{{QStringLiteral("Documento"), document}, {QStringLiteral("Valor_Divida"), amount}};
    // A null system leaves the field out of the row altogether, while an empty text that is not
    // null would be stored as an empty field.
    if (!system.isNull())
        row.insert(QStringLiteral("Sistema"), system);
    return row;
}

// The debts of the distribution examples: 100,00, 80,00 (a system document), 30,00, 40,00.
QList<Row> examples() {
    return {debt("1", "100.00"), debt("2", "80.00", "1"), debt("3", "30.00"), debt("4", "40.00")};
}

}  // namespace

// Lets the data table of distribute carry whole debt lists in a column; addColumn and QFETCH must
// name this same type.
Q_DECLARE_METATYPE(QList<Row>)

void TestDebtSelection::debtCents_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");  // -1 with an error: the format error

    const QString invalid = QStringLiteral("Indique um valor numérico válido.");
    QTest::addColumn<QString>("error");
    QTest::newRow("whole units") << QStringLiteral("12") << qint64(1200) << QString();
    QTest::newRow("decimal comma") << QStringLiteral("1,5") << qint64(150) << QString();
    QTest::newRow("grouped") << QStringLiteral("1.234,56") << qint64(123456) << QString();
    QTest::newRow("a blank between thousands") << QStringLiteral("1 234,56") << qint64(123456) << QString();
    // Without a comma the point is not a grouping mark, so this is 1,23 and not a thousand. The
    // next row has the same digits with a comma and is 1234,00.
    QTest::newRow("a point alone is the decimal mark") << QStringLiteral("1.234") << qint64(123) << QString();
    QTest::newRow("grouped with zero decimals") << QStringLiteral("1.234,00") << qint64(123400) << QString();
    // Half a cent goes away from zero on both sides, so the result for a negative text is that of
    // the positive one with the sign changed.
    QTest::newRow("a tie away from zero") << QStringLiteral("2,345") << qint64(235) << QString();
    QTest::newRow("a negative tie away from zero") << QStringLiteral("-2,345") << qint64(-235) << QString();
    QTest::newRow("under half a cent") << QStringLiteral("0,004") << qint64(0) << QString();
    // Rounding to three decimals first would give 0,005 and then a full cent; rounding in one go
    // gives none.
    QTest::newRow("the third decimal alone decides") << QStringLiteral("0,0049") << qint64(0) << QString();
    QTest::newRow("half a cent") << QStringLiteral("0,005") << qint64(1) << QString();
    QTest::newRow("minus half a cent") << QStringLiteral("-0,005") << qint64(-1) << QString();
    QTest::newRow("a carry into the units") << QStringLiteral("1,9999") << qint64(200) << QString();
    QTest::newRow("plus sign") << QStringLiteral("+7") << qint64(700) << QString();
    QTest::newRow("leading zeros") << QStringLiteral("007,1") << qint64(710) << QString();
    // Whole cents have no negative zero, so nothing is left of the sign that could appear on the
    // screen later.
    QTest::newRow("minus a little is zero without a sign")
        << QStringLiteral("-0,001") << qint64(0) << QString();
    QTest::newRow("empty") << QString() << qint64(0) << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << qint64(0) << QString();
    QTest::newRow("line breaks only") << QStringLiteral("\n\r\n") << qint64(0) << QString();
    // These are the largest cents that 64 bits hold; the next row is one cent more and must be
    // refused instead of wrapping round to a negative amount.
    QTest::newRow("the largest amount")
        << QStringLiteral("92.233.720.368.547.758,07") << qint64(9223372036854775807) << QString();
    QTest::newRow("a cent beyond the largest")
        << QStringLiteral("92233720368547758,08") << qint64(-1) << invalid;
    QTest::newRow("far beyond") << QStringLiteral("1") + QString(40, u'0') << qint64(-1) << invalid;
    QTest::newRow("a lone comma") << QStringLiteral(",") << qint64(-1) << invalid;
    QTest::newRow("a lone point") << QStringLiteral(".") << qint64(-1) << invalid;
    QTest::newRow("no decimals after the point") << QStringLiteral("5.") << qint64(-1) << invalid;
    // Digits are required on both sides of a decimal mark, so neither "5." nor ".5" is completed
    // with a zero.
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
        // The :: reaches the function under test, which the slot of the same name would otherwise
        // hide.
        const Money amount = ::debtCents(text);
        // Arriving here in a row that expects an error means that nothing was thrown. The other
        // way round, an unexpected error is compared with an empty text in the handler and fails
        // there.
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
    // Units and cents are split from the magnitude: -5 divided by 100 is 0, which would lose the
    // sign if it were taken from the units.
    QTest::newRow("minus five cents") << qint64(-5) << QStringLiteral("-0.05") << QStringLiteral("-0,05");
    QTest::newRow("minus one") << qint64(-100) << QStringLiteral("-1.00") << QStringLiteral("-1,00");
    // Counting the minus as a digit would put a grouping point straight after it, as in
    // "-.123,45".
    QTest::newRow("the sign is no digit")
        << qint64(-12345) << QStringLiteral("-123.45") << QStringLiteral("-123,45");
    QTest::newRow("negative thousands")
        << qint64(-123456) << QStringLiteral("-1234.56") << QStringLiteral("-1.234,56");
    // The smallest amount is the largest one negated, one above the smallest 64-bit number, so
    // that the magnitude can still be written out.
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

// Every amount of a table of signs, marks, groupings, decimals and magnitudes up to and
// beyond the range reads as the reference reads it, or fails where the reference fails.
void TestDebtSelection::againstReference() {
    const QStringList signs = {QString(), QStringLiteral("-"), QStringLiteral("+")};
    // The two long numbers that differ in the last digit stand on either side of the range: the
    // first fits with the decimals 07 but not with 5, the second is too large with any. The 21
    // digits after them do not fit even without cents.
    const QStringList wholes = {QStringLiteral("0"),       QStringLiteral("7"),        QStringLiteral("12"),
                                QStringLiteral("999"),     QStringLiteral("1000"),     QStringLiteral("1234567"),
                                QStringLiteral("92233720368547758"), QStringLiteral("92233720368547759"),
                                QStringLiteral("123456789012345678901")};
    const QStringList decimals = {QString(),           QStringLiteral("5"),    QStringLiteral("05"),
                                  QStringLiteral("004"), QStringLiteral("005"), QStringLiteral("0049"),
                                  QStringLiteral("07"),  QStringLiteral("9999"), QStringLiteral("995")};
    int checked = 0;
    for (const QString& sign : signs) {
        for (const QString& whole : wholes) {
            for (const QString& fraction : decimals) {
                QStringList texts;
                texts << sign + whole + (fraction.isEmpty() ? QString() : u'.' + fraction);
                // Without decimals this form still needs a comma: "1.000" alone would read as one
                // unit, and "1.234.567" would be refused for its two points.
                texts << sign + grouped(whole, u'.') + (fraction.isEmpty() ? QStringLiteral(",") + u'0' : u',' + fraction);
                // The third form tries white space in three places: before the sign, between the
                // thousands and as a tab at the end.
                texts << QStringLiteral(" ") + sign + grouped(whole, u' ') + u',' + (fraction.isEmpty() ? QStringLiteral("00") : fraction) + u'\t';
                for (const QString& text : texts) {
                    const std::optional<qint64> expected = referenceCents(text);
                    try {
                        const Money amount = ::debtCents(text);
                        // Both ways of disagreeing are caught: a text read although the reference
                        // refuses it fails here, and one refused although the reference reads it
                        // fails in the handler.
                        QVERIFY2(expected, qPrintable(QStringLiteral("read %1").arg(text)));
                        QCOMPARE(amount.units(), *expected);
                    } catch (const FormatException& error) {
                        QVERIFY2(!expected, qPrintable(QStringLiteral("refused %1").arg(text)));
                        QCOMPARE(error.message(), QStringLiteral("Indique um valor numérico válido."));
                    }
                    ++checked;
                }
            }
        }
    }
    // 3 signs, 9 whole parts, 9 decimals and 3 ways of writing make 729 texts. The bound notices
    // when a table is emptied or cut down so far that the loops prove little.
    QVERIFY(checked > 600);
}

void TestDebtSelection::setAmount_data() {
    QTest::addColumn<QString>("debt");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<QString>("error");  // refused: the amount stays the full debt

    // An amount has to lie between zero and the debt, both included, on the debt's own side of
    // zero. A credit of -100,00 therefore takes -50 but neither 50 nor -100,01.
    const QString over = QStringLiteral("O montante não pode exceder a dívida nem inverter o sinal.");
    QTest::newRow("a debt takes zero") << "100.00" << "0" << qint64(0) << QString();
    QTest::newRow("a debt takes an empty text as zero") << "100.00" << "" << qint64(0) << QString();
    QTest::newRow("a debt takes itself") << "100.00" << "100,00" << qint64(10000) << QString();
    QTest::newRow("a debt refuses a cent more") << "100.00" << "100,01" << qint64(10000) << over;
    QTest::newRow("a debt refuses a negative amount") << "100.00" << "-1" << qint64(10000) << over;
    QTest::newRow("a credit takes less of itself") << "-100.00" << "-50" << qint64(-5000) << QString();
    QTest::newRow("a credit takes zero") << "-100.00" << "0" << qint64(0) << QString();
    QTest::newRow("a credit refuses a positive amount") << "-100.00" << "50" << qint64(-10000) << over;
    QTest::newRow("a credit refuses more than itself") << "-100.00" << "-100,01" << qint64(-10000) << over;
    QTest::newRow("no amount text") << "100.00" << "abc" << qint64(10000)
                                    << QStringLiteral("Indique um valor numérico válido.");
}

void TestDebtSelection::setAmount() {
    QFETCH(QString, debt);
    QFETCH(QString, typed);
    QFETCH(qint64, stored);
    QFETCH(QString, error);
    // The :: is needed because the fetched text is also called debt and hides the helper. The row
    // starts with its full debt as the amount, which is what the refused rows expect to find
    // afterwards.
    DebtSelection selection({::debt("1", debt)});
    selection.select(0);
    try {
        selection.setAmount(0, typed);
        QVERIFY2(error.isEmpty(), "no error raised");
    } catch (const FormatException& e) {
        QCOMPARE(e.message(), error);
    }
    QCOMPARE(selection.amount(0).units(), stored);
    // Setting an amount never chooses or drops the row.
    QCOMPARE(selection.selected(), QList<qsizetype>({0}));
}

// Two selected debts of 40,00 and 10,00; the first field typed key by key.
void TestDebtSelection::totalCountsWhatTheFieldsShow_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<qint64>("total");
    QTest::newRow("untouched") << QStringList{} << qint64(5000);
    // 45 is over the debt of 40, so the field shows a text that is no valid amount. The first row
    // then adds nothing to the total, neither the 4 accepted before nor the full debt, and only
    // the 10,00 of the second remains.
    QTest::newRow("4 then 45 over a debt of 40: left out") << QStringList{"4", "45"} << qint64(1000);
    QTest::newRow("back to 4 after a refusal") << QStringList{"4", "45", "4"} << qint64(1400);
    QTest::newRow("letters: left out") << QStringList{"3", "3x"} << qint64(1000);
    // 25,50 and the untouched 10,00 make 3550 cents.
    QTest::newRow("an amount taken") << QStringList{"2", "25", "25,5"} << qint64(3550);
}

void TestDebtSelection::totalCountsWhatTheFieldsShow() {
    QFETCH(QStringList, typed);
    QFETCH(qint64, total);
    DebtSelection selection({::debt("1", "40.00"), ::debt("2", "10.00")});
    selection.select(0);
    selection.select(1);
    // Only the last text decides, as a later valid one takes a refusal back. With nothing typed
    // the field holds the full debt and counts as taken.
    bool taken = true;
    for (const QString& text : typed) {
        try {
            selection.setAmount(0, text);
            taken = true;
        } catch (const FormatException&) {
            taken = false;  // the field shows the refused text
        }
    }
    QCOMPARE(selection.total().units(), total);
    QCOMPARE(selection.refused(0), !taken);
    if (!typed.isEmpty()) {
        // 50,00 covers both debts in full. Distributing writes new amounts into the fields, so a
        // refusal left from typing has to go with it.
        selection.distribute(u"50");
        QVERIFY(!selection.refused(0));
        QCOMPARE(selection.total().units(), qint64(5000));
    }
}

void TestDebtSelection::selectable_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("selectable");

    QTest::newRow("a document") << debt("12", "1") << true;
    QTest::newRow("blanks around the number") << debt(" 12 ", "1") << true;
    // The 24 digits do not fit 64 bits, so the number has to be judged without turning it into an
    // integer of that size.
    QTest::newRow("a number of any size") << debt("123456789012345678901234", "1") << true;
    QTest::newRow("zero") << debt("0", "1") << false;
    QTest::newRow("negative") << debt("-3", "1") << false;
    QTest::newRow("empty") << debt("", "1") << false;
    QTest::newRow("not a number") << debt("FT12", "1") << false;
    QTest::newRow("a system document") << debt("12", "1", "1") << false;
    // Only the exact text "1" marks a system document; it is neither trimmed nor read as a truth
    // value, although blanks around the document number are accepted.
    QTest::newRow("the word true is no system flag") << debt("12", "1", "true") << true;
    QTest::newRow("a 1 after a blank is no system flag") << debt("12", "1", " 1") << true;
}

void TestDebtSelection::selectable() {
    QFETCH(Row, row);
    QFETCH(bool, selectable);
    QCOMPARE(DebtSelection({row}).selectable(0), selectable);
}

void TestDebtSelection::distribute_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QList<qsizetype>>("selected");
    QTest::addColumn<QList<qint64>>("amounts");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("left");

    // The money goes down the list in its order: 100 to the first debt, 30 to the third and the
    // last 20 to the fourth, which is paid in part. The second row is passed and keeps its 80,00
    // as amount, but it is not selected and adds nothing to the total.
    QTest::newRow("150 takes the oldest, passing the system document")
        << examples() << "150" << QList<qsizetype>{0, 2, 3} << QList<qint64>{10000, 8000, 3000, 2000} << qint64(15000)
        << qint64(0);
    // The debts take 100, 30 and 40, together 170, so 830 come back as the rest.
    QTest::newRow("1000 takes every selectable debt in full and leaves the rest")
        << examples() << "1000" << QList<qsizetype>{0, 2, 3} << QList<qint64>{10000, 8000, 3000, 4000}
        << qint64(17000) << qint64(83000);
    QTest::newRow("a negative amount distributes its magnitude")
        << examples() << "-50" << QList<qsizetype>{0} << QList<qint64>{5000, 8000, 3000, 4000} << qint64(5000)
        << qint64(0);
    // The credit uses up 30 of the 100 and the debt gets the other 70. The total still adds with
    // signs, -30 and 70, so it is 40 and differs from the amount distributed.
    QTest::newRow("a credit consumes its magnitude, not netted")
        << QList<Row>{debt("1", "-30.00"), debt("2", "100.00")} << "100" << QList<qsizetype>{0, 1}
        << QList<qint64>{-3000, 7000} << qint64(4000) << qint64(0);
    // Document 7 could be selected by its number, but with a debt of zero there is nothing to pay
    // and it is passed as well. The 5 reaches the last row, of whose 10,00 it covers half.
    QTest::newRow("unreadable and zero documents are passed")
        << QList<Row>{debt("x", "10.00"), debt("0", "10.00"), debt("7", "0"), debt("8", "10.00")} << "5"
        << QList<qsizetype>{3} << QList<qint64>{1000, 1000, 0, 500} << qint64(500) << qint64(0);
}

void TestDebtSelection::distribute() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, amount);
    QFETCH(QList<qsizetype>, selected);
    QFETCH(QList<qint64>, amounts);
    QFETCH(qint64, total);
    QFETCH(qint64, left);
    DebtSelection selection(rows);
    // A hand-made choice before is replaced.
    selection.select(1);
    // Zero is accepted for debts and credits alike, so this works for all the rows above. Where
    // the first row is passed over, its full debt is expected back, so distributing has to reset
    // the amounts of rows it does not choose as well.
    selection.setAmount(0, QStringLiteral("0"));
    QCOMPARE(selection.distribute(amount).units(), left);
    QCOMPARE(selection.selected(), selected);
    QList<qint64> got;
    for (qsizetype i = 0; i < rows.size(); ++i)
        got << selection.amount(i).units();
    QCOMPARE(got, amounts);
    QCOMPARE(selection.total().units(), total);
}

void TestDebtSelection::distributeRefusesZero() {
    // -0,004 reads as zero cents and is refused as a zero, so the check has to come after the
    // rounding. Text that is no number keeps its own message.
    for (const QString& amount : {QStringLiteral("0"), QStringLiteral("-0,004"), QStringLiteral("abc")}) {
        DebtSelection selection(examples());
        selection.select(2);
        selection.setAmount(2, QStringLiteral("10"));
        try {
            selection.distribute(amount);
            QFAIL("no error raised");
        } catch (const FormatException& error) {
            QCOMPARE(error.message(), amount == u"abc" ? QStringLiteral("Indique um valor numérico válido.")
                                                       : QStringLiteral("Indique um valor maior que zero."));
        }
        // The choice of the third row and its 10,00 are still there, so the amount has to be
        // checked before the old selection is cleared.
        QCOMPARE(selection.selected(), QList<qsizetype>({2}));
        QCOMPARE(selection.amount(2).units(), qint64(1000));
    }
}

// Debts that could not be added up are refused when the list is taken, so that no total
// of the selection can overflow afterwards; an amount that is no money is refused too.
void TestDebtSelection::debtsBeyondTheRange() {
    const QString largest = QStringLiteral("92233720368547758.07");
    // A single debt may use the whole range; the limit itself is still accepted.
    DebtSelection one({debt("1", largest)});
    one.select(0);
    QCOMPARE(one.total().units(), std::numeric_limits<qint64>::max());
    try {
        // With its sign the second debt would bring the sum down, and the net would fit. The
        // magnitudes together are one cent over the range, and this is enough to refuse the list.
        DebtSelection({debt("1", largest), debt("2", "-0.01")});
        QFAIL("no error raised");
    } catch (const FormatException& error) {
        QCOMPARE(error.message(), QStringLiteral("Valor fora dos limites suportados."));
    }
    try {
        DebtSelection({debt("1", "12,3,4")});
        QFAIL("no error raised");
    } catch (const FormatException& error) {
        QCOMPARE(error.message(), QStringLiteral("Indique um valor numérico válido."));
    }
}

QTEST_MAIN(TestDebtSelection)
#include "tst_debt_selection.moc"
