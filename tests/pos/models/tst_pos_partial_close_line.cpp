/*
 * Checks, row by row from data tables, how a ticket line becomes a partial-close line and how that
 * turns back into a ticket line for the quantity chosen. Quantities travel through the tables as
 * thousandths, and -1 stands for no quantity. The way back shares the line total in the proportion
 * chosen / ticket quantity, rounds it to two decimals with ties away from zero, and keeps the
 * whole total where there is nothing to divide by. Results too large to represent must raise
 * FormatException instead of giving a wrong amount.
 */
#include <QTest>

#include <optional>

#include "pos/models/linha_pos.h"
#include "pos/models/pos_partial_close_line.h"
#include "services/base/format_exception.h"

namespace {

// Builds a line whose texts differ from one another, so that a conversion that swaps two of them
// (line number 3 and document line number 7, say) fails the comparison. The accented texts show
// that characters outside ASCII pass through unchanged.
LinhaPos ticketLine(const QString& quantity, const QString& lineTotal) {
    return LinhaPos{
        .lineNumber = QStringLiteral("3"),
        .documentLineNumber = QStringLiteral("7"),
        .reference = QStringLiteral("CAF01"),
        .description = QStringLiteral("Caf\u00e9"),
        .quantity = quantity,
        .unitValue = QStringLiteral("2,50"),
        .lineTotal = lineTotal,
        .taxRate = QStringLiteral("23"),
        .flavours = QStringLiteral("Sem a\u00e7\u00facar"),
        .law = QStringLiteral("M07"),
    };
}

// A quantity written in thousandths; a negative count of thousandths stands for none.
std::optional<Quantity> thousandths(qint64 units) {
    // Zero is a real quantity and is wrapped like any other; a table column of plain qint64 has no
    // empty value, hence the negative marker.
    return units < 0 ? std::nullopt : std::optional(Quantity::fromUnits(units));
}

}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row,
// so both names have to change together.
class TestPosPartialCloseLine : public QObject {
    Q_OBJECT

private slots:
    void fromLinhaCopiesTheLine_data();
    void fromLinhaCopiesTheLine();
    void toLinhaPos_data();
    void toLinhaPos();
    void toLinhaPosBeyondTheRangeRaises_data();
    void toLinhaPosBeyondTheRangeRaises();
};

void TestPosPartialCloseLine::fromLinhaCopiesTheLine_data() {
    QTest::addColumn<QString>("quantityText");
    QTest::addColumn<qint64>("ticketThousandths");  // -1: the quantity does not read

    QTest::newRow("whole quantity") << QStringLiteral("3") << qint64(3000);
    QTest::newRow("quantity with decimal comma") << QStringLiteral("1,500") << qint64(1500);
    QTest::newRow("quantity with decimal comma, 1,5") << QStringLiteral("1,5") << qint64(1500);
    // Without a comma the point is the decimal mark: 1.5 gives 1500 thousandths. In the next row a
    // comma is present, so the point groups thousands and 1.000,5 gives 1000500.
    QTest::newRow("quantity with decimal point, 1.5") << QStringLiteral("1.5") << qint64(1500);
    QTest::newRow("quantity with thousands point") << QStringLiteral("1.000,5") << qint64(1000500);
    QTest::newRow("grouped with decimals, 1.234,56") << QStringLiteral("1.234,56") << qint64(1234560);
    // The exponent is read as a number: 1e5 is 100000, which makes 100000000 thousandths.
    QTest::newRow("exponent, 1e5") << QStringLiteral("1e5") << qint64(100000000);
    QTest::newRow("plus sign, +3") << QStringLiteral("+3") << qint64(3000);
    QTest::newRow("a third as written, 0,333") << QStringLiteral("0,333") << qint64(333);
    // About 1.2e19 is already more than the 9.2e18 a qint64 holds, before the scaling to
    // thousandths. Such a quantity counts as missing and raises nothing.
    QTest::newRow("20 digits lie beyond the range: none") << QStringLiteral("12345678901234567890") << qint64(-1);
    QTest::newRow("empty quantity: none") << QString() << qint64(-1);
    QTest::newRow("blank quantity: none") << QStringLiteral(" ") << qint64(-1);
    QTest::newRow("unreadable quantity: none") << QStringLiteral("x") << qint64(-1);
}

void TestPosPartialCloseLine::fromLinhaCopiesTheLine() {
    QFETCH(QString, quantityText);
    QFETCH(qint64, ticketThousandths);

    const LinhaPos line = ticketLine(quantityText, QStringLiteral("7,50"));
    // The chosen 1250 equals none of the ticket quantities in the table, so a mix-up of the two
    // quantities cannot pass.
    const PosPartialCloseLine partial = PosPartialCloseLine::fromLinha(line, Quantity::fromUnits(1250));
    const PosPartialCloseLine expected{
        .lineNumber = line.lineNumber,
        .documentLineNumber = line.documentLineNumber,
        .reference = line.reference,
        .description = line.description,
        .selectedQuantity = Quantity::fromUnits(1250),
        .ticketQuantity = thousandths(ticketThousandths),
        .unitValue = line.unitValue,
        .lineTotal = line.lineTotal,
        .taxRate = line.taxRate,
        .flavours = line.flavours,
        .law = line.law,
    };
    // Compares the whole structure: the ticket quantity is parsed, while the other fields of the
    // line arrive as the same text, with no reformatting of the amounts.
    QCOMPARE(partial, expected);
}

// The expected total is lineTotal x selected / ticketQuantity. For "one of three" that is 7,50 x
// 1000 / 3000 = 2,50.
void TestPosPartialCloseLine::toLinhaPos_data() {
    QTest::addColumn<QString>("ticketQuantity");
    QTest::addColumn<qint64>("selected");  // thousandths; -1: none
    QTest::addColumn<QString>("lineTotal");
    QTest::addColumn<QString>("expectedQuantity");
    QTest::addColumn<QString>("expectedTotal");

    QTest::newRow("one of three") << QStringLiteral("3") << qint64(1000) << QStringLiteral("7,50")
                                  << QStringLiteral("1") << QStringLiteral("2,50");
    // A ticket quantity of zero cannot divide, so the total is not shared; it is still rewritten
    // with two decimals, 7,5 becoming 7,50.
    QTest::newRow("ticket quantity 0 keeps the whole total with two decimals")
        << QStringLiteral("0") << qint64(1000) << QStringLiteral("7,5") << QStringLiteral("1")
        << QStringLiteral("7,50");
    QTest::newRow("negative ticket quantity keeps the whole total")
        << QStringLiteral("-2") << qint64(1000) << QStringLiteral("7,50") << QStringLiteral("1")
        << QStringLiteral("7,50");
    QTest::newRow("unreadable ticket quantity keeps the whole total")
        << QStringLiteral("abc") << qint64(2000) << QStringLiteral("4,00") << QStringLiteral("2")
        << QStringLiteral("4,00");
    QTest::newRow("fractional selection") << QStringLiteral("3") << qint64(1500) << QStringLiteral("10,00")
                                          << QStringLiteral("1,5") << QStringLiteral("5,00");
    QTest::newRow("thousands in the line total") << QStringLiteral("4") << qint64(2000) << QStringLiteral("1.234,56")
                                                 << QStringLiteral("2") << QStringLiteral("617,28");
    // 10,00 / 3 is 3,333..., which rounds down to 3,33; two thirds in the next row are 6,666...
    // and round up to 6,67. The parts are rounded one by one.
    QTest::newRow("third of a total that does not divide")
        << QStringLiteral("3") << qint64(1000) << QStringLiteral("10,00") << QStringLiteral("1")
        << QStringLiteral("3,33");
    QTest::newRow("two thirds rounds up") << QStringLiteral("3") << qint64(2000) << QStringLiteral("10,00")
                                          << QStringLiteral("2") << QStringLiteral("6,67");
    QTest::newRow("negative line total") << QStringLiteral("3") << qint64(1000) << QStringLiteral("-7,50")
                                         << QStringLiteral("1") << QStringLiteral("-2,50");
    QTest::newRow("blank line total")
        << QStringLiteral("3") << qint64(1000) << QString() << QStringLiteral("1") << QStringLiteral("0,00");
    QTest::newRow("decimal ticket quantity") << QStringLiteral("0,5") << qint64(250) << QStringLiteral("3,00")
                                             << QStringLiteral("0,25") << QStringLiteral("1,50");
    // 0,35 / 2 is exactly 0,175 and gives 0,18. In binary floating point the value lies just below
    // the tie and would round to 0,17, so this row holds the calculation to exact decimals.
    QTest::newRow("half of 0,35 is an exact tie and goes away from zero")
        << QStringLiteral("2") << qint64(1000) << QStringLiteral("0,35") << QStringLiteral("1")
        << QStringLiteral("0,18");
    QTest::newRow("a negative tie goes away from zero")
        << QStringLiteral("2") << qint64(1000) << QStringLiteral("-0,35") << QStringLiteral("1")
        << QStringLiteral("-0,18");
    // The same trap without a division: 10,005 as a double is slightly less than written and would
    // end as 10,00.
    QTest::newRow("the whole total rounds from the text as written")
        << QStringLiteral("0") << qint64(1000) << QStringLiteral("10,005") << QStringLiteral("1")
        << QStringLiteral("10,01");
    // The extra decimals have to survive until the division: 0,0150 / 3 = 0,005, a tie that goes
    // up to 0,01. Rounding the total first would give 0,02 / 3 and hide the tie.
    QTest::newRow("a total with four decimals") << QStringLiteral("3") << qint64(1000) << QStringLiteral("0,0150")
                                                << QStringLiteral("1") << QStringLiteral("0,01");
    QTest::newRow("quantities with three decimals")
        << QStringLiteral("0,003") << qint64(1) << QStringLiteral("0,10") << QStringLiteral("0,001")
        << QStringLiteral("0,03");
    // The chosen quantity is written in plain digits, 50000, whatever notation the ticket used.
    QTest::newRow("a ticket quantity of 1e5") << QStringLiteral("1e5") << qint64(50000000) << QStringLiteral("1000,00")
                                              << QStringLiteral("50000") << QStringLiteral("500,00");
    QTest::newRow("a ticket quantity of 0,333, a third of it")
        << QStringLiteral("0,333") << qint64(111) << QStringLiteral("1,00") << QStringLiteral("0,111")
        << QStringLiteral("0,33");
    QTest::newRow("a grouped ticket quantity, 1.234,56, shares a grouped total")
        << QStringLiteral("1.234,56") << qint64(617280) << QStringLiteral("1.234,56") << QStringLiteral("617,28")
        << QStringLiteral("617,28");
    QTest::newRow("a ticket quantity of 20 digits does not read: the whole total")
        << QStringLiteral("12345678901234567890") << qint64(1000) << QStringLiteral("9,99") << QStringLiteral("1")
        << QStringLiteral("9,99");
    QTest::newRow("no quantity chosen: the whole total and an empty quantity")
        << QStringLiteral("3") << qint64(-1) << QStringLiteral("7,50") << QString() << QStringLiteral("7,50");
    QTest::newRow("whole ticket") << QStringLiteral("2") << qint64(2000) << QStringLiteral("5,00")
                                  << QStringLiteral("2") << QStringLiteral("5,00");
}

void TestPosPartialCloseLine::toLinhaPos() {
    QFETCH(QString, ticketQuantity);
    QFETCH(qint64, selected);
    QFETCH(QString, lineTotal);
    QFETCH(QString, expectedQuantity);
    QFETCH(QString, expectedTotal);

    const LinhaPos line = ticketLine(ticketQuantity, lineTotal);
    // Starting from the source line makes the test demand that everything except quantity and
    // total comes back as it was.
    LinhaPos expected = line;
    expected.quantity = expectedQuantity;
    expected.lineTotal = expectedTotal;
    QCOMPARE(PosPartialCloseLine::fromLinha(line, thousandths(selected)).toLinhaPos(), expected);
}

void TestPosPartialCloseLine::toLinhaPosBeyondTheRangeRaises_data() {
    QTest::addColumn<QString>("ticketQuantity");
    QTest::addColumn<qint64>("selected");  // thousandths
    QTest::addColumn<QString>("lineTotal");

    // The total alone still fits in ten-thousandths (9e18), but the factor is 1000000 / 0,001 =
    // 1e9, so the shared amount would be 9e23.
    QTest::newRow("a huge total shared by a huge factor")
        << QStringLiteral("0,001") << qint64(1000000000) << QStringLiteral("900000000000000");
    // Here the total is too large by itself: 1e16 is 1e20 ten-thousandths, beyond a qint64.
    QTest::newRow("a total beyond ten-thousandths")
        << QStringLiteral("2") << qint64(1000) << QStringLiteral("10000000000000000");
}

void TestPosPartialCloseLine::toLinhaPosBeyondTheRangeRaises() {
    QFETCH(QString, ticketQuantity);
    QFETCH(qint64, selected);
    QFETCH(QString, lineTotal);
    // Built outside the checking macro, so that the exception has to come from toLinhaPos();
    // fromLinha() must accept these texts.
    const PosPartialCloseLine partial =
        PosPartialCloseLine::fromLinha(ticketLine(ticketQuantity, lineTotal), Quantity::fromUnits(selected));
    QVERIFY_THROWS_EXCEPTION(FormatException, partial.toLinhaPos());
}

// The class with Q_OBJECT lives in this source file, so its generated .moc has to be included at
// the end.
QTEST_MAIN(TestPosPartialCloseLine)
#include "tst_pos_partial_close_line.moc"
