#include <QTest>

#include "pos/models/linha_pos.h"
#include "pos/models/pos_partial_close_line.h"
#include "services/format_exception.h"

namespace {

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

}  // namespace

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
    QTest::addColumn<double>("ticketQuantity");

    QTest::newRow("whole quantity") << QStringLiteral("3") << 3.0;
    QTest::newRow("quantity with decimal comma") << QStringLiteral("1,500") << 1.5;
    QTest::newRow("quantity with thousands point") << QStringLiteral("1.000,5") << 1000.5;
    QTest::newRow("blank quantity reads as 0") << QStringLiteral(" ") << 0.0;
    QTest::newRow("unreadable quantity reads as 0") << QStringLiteral("x") << 0.0;
}

void TestPosPartialCloseLine::fromLinhaCopiesTheLine() {
    QFETCH(QString, quantityText);
    QFETCH(double, ticketQuantity);

    const LinhaPos line = ticketLine(quantityText, QStringLiteral("7,50"));
    const PosPartialCloseLine partial = PosPartialCloseLine::fromLinha(line, 1.25);
    const PosPartialCloseLine expected{
        .lineNumber = line.lineNumber,
        .documentLineNumber = line.documentLineNumber,
        .reference = line.reference,
        .description = line.description,
        .selectedQuantity = 1.25,
        .ticketQuantity = ticketQuantity,
        .unitValue = line.unitValue,
        .lineTotal = line.lineTotal,
        .taxRate = line.taxRate,
        .flavours = line.flavours,
        .law = line.law,
    };
    QCOMPARE(partial, expected);
}

void TestPosPartialCloseLine::toLinhaPos_data() {
    QTest::addColumn<QString>("ticketQuantity");
    QTest::addColumn<double>("selected");
    QTest::addColumn<QString>("lineTotal");
    QTest::addColumn<QString>("expectedQuantity");
    QTest::addColumn<QString>("expectedTotal");

    QTest::newRow("one of three") << QStringLiteral("3") << 1.0 << QStringLiteral("7,50")
                                  << QStringLiteral("1") << QStringLiteral("2,50");
    QTest::newRow("ticket quantity 0 keeps the whole total with two decimals")
        << QStringLiteral("0") << 1.0 << QStringLiteral("7,5") << QStringLiteral("1")
        << QStringLiteral("7,50");
    QTest::newRow("negative ticket quantity keeps the whole total")
        << QStringLiteral("-2") << 1.0 << QStringLiteral("7,50") << QStringLiteral("1")
        << QStringLiteral("7,50");
    QTest::newRow("unreadable ticket quantity keeps the whole total")
        << QStringLiteral("abc") << 2.0 << QStringLiteral("4,00") << QStringLiteral("2")
        << QStringLiteral("4,00");
    QTest::newRow("fractional selection") << QStringLiteral("3") << 1.5 << QStringLiteral("10,00")
                                          << QStringLiteral("1,5") << QStringLiteral("5,00");
    QTest::newRow("thousands in the line total") << QStringLiteral("4") << 2.0 << QStringLiteral("1.234,56")
                                                 << QStringLiteral("2") << QStringLiteral("617,28");
    QTest::newRow("third of a total that does not divide")
        << QStringLiteral("3") << 1.0 << QStringLiteral("10,00") << QStringLiteral("1")
        << QStringLiteral("3,33");
    QTest::newRow("two thirds rounds up") << QStringLiteral("3") << 2.0 << QStringLiteral("10,00")
                                          << QStringLiteral("2") << QStringLiteral("6,67");
    QTest::newRow("negative line total") << QStringLiteral("3") << 1.0 << QStringLiteral("-7,50")
                                         << QStringLiteral("1") << QStringLiteral("-2,50");
    QTest::newRow("blank line total")
        << QStringLiteral("3") << 1.0 << QString() << QStringLiteral("1") << QStringLiteral("0,00");
    QTest::newRow("decimal ticket quantity") << QStringLiteral("0,5") << 0.25 << QStringLiteral("3,00")
                                             << QStringLiteral("0,25") << QStringLiteral("1,50");
    QTest::newRow("half of 0,35 is an exact tie and goes away from zero")
        << QStringLiteral("2") << 1.0 << QStringLiteral("0,35") << QStringLiteral("1")
        << QStringLiteral("0,18");
    QTest::newRow("a negative tie goes away from zero")
        << QStringLiteral("2") << 1.0 << QStringLiteral("-0,35") << QStringLiteral("1")
        << QStringLiteral("-0,18");
    QTest::newRow("the whole total rounds from the text as written")
        << QStringLiteral("0") << 1.0 << QStringLiteral("10,005") << QStringLiteral("1")
        << QStringLiteral("10,01");
    QTest::newRow("a total with four decimals") << QStringLiteral("3") << 1.0 << QStringLiteral("0,0150")
                                                << QStringLiteral("1") << QStringLiteral("0,01");
    QTest::newRow("quantities with three decimals")
        << QStringLiteral("0,003") << 0.001 << QStringLiteral("0,10") << QStringLiteral("0,001")
        << QStringLiteral("0,03");
    QTest::newRow("whole ticket") << QStringLiteral("2") << 2.0 << QStringLiteral("5,00")
                                  << QStringLiteral("2") << QStringLiteral("5,00");
}

void TestPosPartialCloseLine::toLinhaPos() {
    QFETCH(QString, ticketQuantity);
    QFETCH(double, selected);
    QFETCH(QString, lineTotal);
    QFETCH(QString, expectedQuantity);
    QFETCH(QString, expectedTotal);

    const LinhaPos line = ticketLine(ticketQuantity, lineTotal);
    LinhaPos expected = line;
    expected.quantity = expectedQuantity;
    expected.lineTotal = expectedTotal;
    QCOMPARE(PosPartialCloseLine::fromLinha(line, selected).toLinhaPos(), expected);
}

void TestPosPartialCloseLine::toLinhaPosBeyondTheRangeRaises_data() {
    QTest::addColumn<QString>("ticketQuantity");
    QTest::addColumn<double>("selected");
    QTest::addColumn<QString>("lineTotal");

    QTest::newRow("a huge total shared by a huge factor")
        << QStringLiteral("0,001") << 1e6 << QStringLiteral("900000000000000");
    QTest::newRow("a total beyond ten-thousandths")
        << QStringLiteral("2") << 1.0 << QStringLiteral("10000000000000000");
}

void TestPosPartialCloseLine::toLinhaPosBeyondTheRangeRaises() {
    QFETCH(QString, ticketQuantity);
    QFETCH(double, selected);
    QFETCH(QString, lineTotal);
    const PosPartialCloseLine partial =
        PosPartialCloseLine::fromLinha(ticketLine(ticketQuantity, lineTotal), selected);
    QVERIFY_THROWS_EXCEPTION(FormatException, partial.toLinhaPos());
}

QTEST_MAIN(TestPosPartialCloseLine)
#include "tst_pos_partial_close_line.moc"
