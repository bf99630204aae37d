/*
 * Feeds typed texts and line rows to the amount code of a document and compares the texts it gives
 * back. Qt Test runs a slot once per row of the table its _data slot fills, and the slot fetches
 * the values by column name, so those names have to agree. Amounts stay decimal text on both
 * sides, which shows rounding and precision to the last digit. The recalculation writes each
 * line's total into the line itself and returns the document's totals. One rate table serves the
 * recalculation, the form record and the table model.
 */
#include <QAbstractItemModelTester>
#include <QTest>

#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_lines_model.h"
#include "services/erp/documents/document_numbers.h"

#include "hostile_texts.h"
#include "row_literal.h"

// Lets addColumn and QFETCH carry a Row, and a list of them, as a QVariant. The macro specialises
// a Qt template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)

namespace {

using TestSupport::rowOf;

// The rates "Lookup.Vat" gives.
const QHash<QString, QString> kRates = {{QStringLiteral("NOR"), QStringLiteral("23")},
                                        {QStringLiteral("RED"), QStringLiteral("6")}};

}  // namespace

// The form's number reader, the totals of the lines with the rates of the VAT lookup and
// the cells of the lines table.
class TestDocumentLines : public QObject {
    Q_OBJECT

private slots:
    void number_data();
    void number();
    void totals_data();
    void totals();
    void lineTotalMatchesLongHand_data();
    void lineTotalMatchesLongHand();
    void recordTotalsUseTheLookupRates();
    void cells_data();
    void cells();
    void toolTipsShowOutsideTextAsPlainText_data();
    void toolTipsShowOutsideTextAsPlainText();
    void modelFollowsTheLines();
};

void TestDocumentLines::number_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // written with four decimals
    QTest::newRow("decimal comma") << "10,50" << "10,5000";
    QTest::newRow("decimal point") << "10.50" << "10,5000";
    // With a comma in the text, the comma is the decimal sign and the points only group thousands,
    // so 1.234,56 is 1234,56 and not 1,234.
    QTest::newRow("grouped with a decimal comma") << "1.234,56" << "1234,5600";
    QTest::newRow("grouped millions") << "1.234.567,8" << "1234567,8000";
    // Blanks go from inside the number too, not just from its ends.
    QTest::newRow("blanks removed") << " 1 234,5 " << "1234,5000";
    QTest::newRow("signed") << "-3,25" << "-3,2500";
    QTest::newRow("plus sign") << "+3" << "3,0000";
    QTest::newRow("exponent") << "1e3" << "1000,0000";
    // 24 significant digits, where a double keeps about 15 to 17: a reader that passed through a
    // double would change the last digits.
    QTest::newRow("exact beyond a double")
        << "12345678901234567890,1234" << "12345678901234567890,1234";
    // Without a comma a point is the decimal sign, and a number cannot have two. Text that does
    // not read gives 0 here rather than an error.
    QTest::newRow("two points, no comma, does not read") << "1.234.56" << "0,0000";
    QTest::newRow("text") << "abc" << "0,0000";
    QTest::newRow("empty") << "" << "0,0000";
}

void TestDocumentLines::number() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Compares written text, not a floating value, so a digit lost on the way shows. Four decimals
    // are more than most rows type, which is why 10,50 comes back as 10,5000.
    QCOMPARE(DecimalText::write(DocumentNumbers::number(text), 4, u','), expected);
}

void TestDocumentLines::totals_data() {
    QTest::addColumn<QList<Row>>("lines");
    QTest::addColumn<QStringList>("lineTotals");
    QTest::addColumn<QString>("subTotal");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("total");

    // 2 × 10,50 = 21,00, less 10 % is 18,90. VAT at 23 % is 4,347, shown as 4,35, and the total
    // 23,247 is shown as 23,25.
    QTest::newRow("stored rate")
        << QList<Row>{rowOf({{"Quantidade", "2"}, {"Preco", "10,50"}, {"Desconto", "10"}, {"Taxa_IVA", "23"}})}
        << QStringList{"23,25"} << "18,90" << "4,35" << "23,25";
    // Each line shows 0,33, but the document adds the unrounded values: 3 × 0,333 = 0,999, shown
    // as 1,00. Adding the rounded lines would give 0,99.
    QTest::newRow("sums before rounding")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "0,333"}, {"Taxa_IVA", "0"}}),
                      rowOf({{"Quantidade", "1"}, {"Preco", "0,333"}, {"Taxa_IVA", "0"}}),
                      rowOf({{"Quantidade", "1"}, {"Preco", "0,333"}, {"Taxa_IVA", "0"}})}
        << QStringList{"0,33", "0,33", "0,33"} << "1,00" << "0,00" << "1,00";
    QTest::newRow("no rate at all is taxed at 0")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "10"}})} << QStringList{"10,00"} << "10,00" << "0,00"
        << "10,00";
    QTest::newRow("created line: its code taxed at the lookup's rate")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "NOR"}})} << QStringList{"123,00"}
        << "100,00" << "23,00" << "123,00";
    // The line's own rate of 23 wins over the 6 that RED has in the lookup; the lookup's rate
    // would give 106,00.
    QTest::newRow("the stored rate holds over the lookup's rate of today")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "RED"}, {"Taxa_IVA", "23"}})}
        << QStringList{"123,00"} << "100,00" << "23,00" << "123,00";
    // The two keys differ only in case: IVA carries the code NOR and Iva the rate 13. The lookup's
    // 23 would give 123,00.
    QTest::newRow("a stored Iva holds over the lookup's rate")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "NOR"}, {"Iva", "13"}})}
        << QStringList{"113,00"} << "100,00" << "13,00" << "113,00";
    // A rate of blanks counts as no rate, not as 0, so RED is still looked up and taxed at 6.
    QTest::newRow("a blank stored rate leaves the lookup")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "RED"}, {"Taxa_IVA", " "}})}
        << QStringList{"106,00"} << "100,00" << "6,00" << "106,00";
    // 1 × 1,005 = 1,005 and 7 × 0,145 = 1,015 exactly: both ties go up.
    QTest::newRow("a price tie rounds away from zero")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "1,005"}})} << QStringList{"1,01"} << "1,01" << "0,00"
        << "1,01";
    // Neither 1,005 nor 0,145 has an exact binary form. As a double, 1,005 lies just below the tie
    // and would round to 1,00, so these rows hold the calculation to exact decimals.
    QTest::newRow("a product tie rounds away from zero")
        << QList<Row>{rowOf({{"Quantidade", "7"}, {"Preco", "0,145"}})} << QStringList{"1,02"} << "1,02" << "0,00"
        << "1,02";
    // The sign decides the direction of a tie: rounding half up would turn -1,005 into -1,00.
    QTest::newRow("a negative tie rounds away from zero")
        << QList<Row>{rowOf({{"Quantidade", "-1"}, {"Preco", "1,005"}})} << QStringList{"-1,01"} << "-1,01"
        << "0,00" << "-1,01";
    // net 1,005 + 1,015 + 8,2917 = 10,3117; VAT 0,23115 + 0,0609 + 1,077921 = 1,369971.
    QTest::newRow("several rates, sums of the unrounded values")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "1,005"}, {"Taxa_IVA", "23"}}),
                      rowOf({{"Quantidade", "7"}, {"Preco", "0,145"}, {"IVA", "RED"}}),
                      rowOf({{"Quantidade", "0,333"}, {"Preco", "24,90"}, {"Taxa_IVA", "13"}})}
        << QStringList{"1,24", "1,08", "9,37"} << "10,31" << "1,37" << "11,68";
    // 3 × 3,335 × 0,9 = 9,0045; VAT 6 % 0,54027: 9,54477.
    QTest::newRow("a discount on a tie")
        << QList<Row>{rowOf({{"Quantidade", "3"}, {"Preco", "3,335"}, {"Desconto", "10"}, {"Taxa_IVA", "6"}})}
        << QStringList{"9,54"} << "9,00" << "0,54" << "9,54";
    // XYZ is not in the rate table, which does not matter while the line has a stored rate.
    QTest::newRow("a code without a lookup rate, stored rate kept")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "XYZ"}, {"Taxa_IVA", "13"}})}
        << QStringList{"113,00"} << "100,00" << "13,00" << "113,00";
    // The last resort for a rate: nothing is stored and the lookup does not know the code "23", so
    // the code's own text is read as the percentage.
    QTest::newRow("a code without a rate read as a number")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "23"}})} << QStringList{"123,00"}
        << "100,00" << "23,00" << "123,00";
    QTest::newRow("an unknown code that is no number: 0")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "ISE"}})} << QStringList{"100,00"}
        << "100,00" << "0,00" << "100,00";
    // 2 × 1234,50 = 2469,00 and 23 % of it is 567,87. Grouping is read on the way in but not
    // written into the totals.
    QTest::newRow("grouped amounts")
        << QList<Row>{rowOf({{"Quantidade", "2"}, {"Preco", "1.234,50"}, {"IVA", "NOR"}})} << QStringList{"3036,87"}
        << "2469,00" << "567,87" << "3036,87";
    // The quantity x reads as 0 and takes the whole line to 0; the recalculation still gives
    // totals instead of failing.
    QTest::newRow("unreadable numbers count as 0")
        << QList<Row>{rowOf({{"Quantidade", "x"}, {"Preco", "10"}, {"IVA", "NOR"}})} << QStringList{"0,00"} << "0,00"
        << "0,00" << "0,00";
}

void TestDocumentLines::totals() {
    QFETCH(QList<Row>, lines);
    QFETCH(QStringList, lineTotals);
    // Changes the fetched local copy of the lines by writing Total_Linha into each, so the line
    // totals are read from the same list afterwards.
    const DocumentLines::Totals totals = DocumentLines::recalculate(lines, kRates);
    QStringList shown;
    for (const Row& line : lines)
        shown.append(line.value(u"Total_Linha"));
    QCOMPARE(shown, lineTotals);
    // The document's figures need not equal the sum of the lines shown. In the row with several
    // rates the lines show 1,24 + 1,08 + 9,37 = 11,69, while the unrounded total 11,681671 gives
    // 11,68.
    QTEST(totals.subTotal, "subTotal");
    QTEST(totals.vat, "vat");
    QTEST(totals.total, "total");
}

// One line's total against the long-hand sum in whole numbers: q in thousandths, p in
// thousandths, d and r in hundredths, so that q × p × (100 − d) × (100 + r) over 10^14 is
// the total, rounded to cents half away from zero.
void TestDocumentLines::lineTotalMatchesLongHand_data() {
    QTest::addColumn<qint64>("quantity");  // thousandths
    QTest::addColumn<qint64>("price");     // thousandths
    QTest::addColumn<qint64>("discount");  // hundredths of a per cent
    QTest::addColumn<qint64>("rate");      // hundredths of a per cent
    QTest::newRow("1 × 1,005") << qint64(1000) << qint64(1005) << qint64(0) << qint64(0);
    QTest::newRow("7 × 0,145") << qint64(7000) << qint64(145) << qint64(0) << qint64(0);
    QTest::newRow("0,333 × 24,90 at 23") << qint64(333) << qint64(24900) << qint64(0) << qint64(2300);
    // 12,345 × 6,789 = 83,810205, less 12,5 % is 73,333929375, and with 23 % VAT 90,20073..., so
    // 90,20.
    QTest::newRow("12,345 × 6,789 less 12,5 at 23") << qint64(12345) << qint64(6789) << qint64(1250) << qint64(2300);
    QTest::newRow("1,5 × 0,995 at 13") << qint64(1500) << qint64(995) << qint64(0) << qint64(1300);
    QTest::newRow("2 × 10,5 less 10 at 23") << qint64(2000) << qint64(10500) << qint64(1000) << qint64(2300);
    // A negative total that is no tie: about -0,7067, which has to become -0,71.
    QTest::newRow("-0,333 × 3,003 less 33,33 at 6") << qint64(-333) << qint64(3003) << qint64(3333) << qint64(600);
    QTest::newRow("999999 × 999,999 at 23") << qint64(999999000) << qint64(999999) << qint64(0) << qint64(2300);
}

void TestDocumentLines::lineTotalMatchesLongHand() {
    QFETCH(qint64, quantity);
    QFETCH(qint64, price);
    QFETCH(qint64, discount);
    QFETCH(qint64, rate);
    // Writes a whole number of units as decimal text. The sign comes off first and zeros pad to
    // one digit more than the scale, so there is always a digit before the comma: 5 at scale 2
    // becomes 005 and then 0,05, and -333 at scale 3 becomes -0,333.
    const auto text = [](qint64 units, int scale) {
        const bool negative = units < 0;
        QString digits = QString::number(negative ? -units : units).rightJustified(scale + 1, u'0');
        digits.insert(digits.size() - scale, u',');
        return (negative ? QStringLiteral("-") : QString()) + digits;
    };
    QList<Row> lines{Row{{QStringLiteral("Quantidade"), text(quantity, 3)},
                         {QStringLiteral("Preco"), text(price, 3)},
                         {QStringLiteral("Desconto"), text(discount, 2)},
                         {QStringLiteral("Taxa_IVA"), text(rate, 2)}}};
    // The row 999999 × 999,999 reaches about 1,23 × 10^23, far beyond 64 bits. Widening the first
    // factor makes the whole product run in 128 bits.
    const __int128 top = __int128(quantity) * price * (10000 - discount) * (10000 + rate);
    const __int128 unit = __int128(1'000'000'000'000);  // 10^14 / 100: cents
    __int128 cents = top / unit;
    const __int128 rest = top % unit;
    // Division cuts toward zero and the rest takes the sign of the dividend, so the rest is
    // compared by size and the step follows the sign of the product. For 1 × 1,005 the quotient is
    // 100 cents and the rest exactly half a cent, which gives 101. The sign of cents would not do,
    // as cents may be 0 for a small negative total.
    if ((rest < 0 ? -rest : rest) * 2 >= unit)
        cents += top < 0 ? -1 : 1;
    // No rate table is passed, since the line carries its rate in Taxa_IVA.
    DocumentLines::recalculate(lines);
    QCOMPARE(lines.first().value(u"Total_Linha"), text(qint64(cents), 2));
}

void TestDocumentLines::recordTotalsUseTheLookupRates() {
    DocumentFormRecord record(Row{}, true, QDate(2026, 3, 14));
    record.setLines({rowOf({{"Linha", "1"}, {"Quantidade", "1"}, {"Preco", "50"}, {"IVA", "NOR"}})});
    record.recalculateTotals();
    QCOMPARE(record.text(QStringLiteral("Total")), QStringLiteral("50,00"));  // no rates yet: "NOR" reads 0
    // Rates may come after the lines. The record still holds the line, so the second recalculation
    // taxes it: 23 % of 50,00 is 11,50.
    record.setVatRates(kRates);
    record.recalculateTotals();
    QCOMPARE(record.text(QStringLiteral("Sub_Total")), QStringLiteral("50,00"));
    QCOMPARE(record.text(QStringLiteral("IVA_Total")), QStringLiteral("11,50"));
    QCOMPARE(record.text(QStringLiteral("Total")), QStringLiteral("61,50"));
}

void TestDocumentLines::cells_data() {
    QTest::addColumn<Row>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    // The enumerators are cast because a value's type has to match the declared column type, here
    // int.
    QTest::newRow("quantity with 3 decimals") << rowOf({{"Quantidade", "3"}}) << int(DocumentLinesModel::Quantity)
                                              << "3,000";
    QTest::newRow("price with 2 decimals") << rowOf({{"Preco", "0,5"}}) << int(DocumentLinesModel::Price) << "0,50";
    // The thousands are split by a no-break space, U+00A0; an ordinary space in the expected text
    // would fail.
    QTest::newRow("grouped price") << rowOf({{"Preco", "1234.5"}}) << int(DocumentLinesModel::Price)
                                   << QStringLiteral("1\u00a0234,50");
    QTest::newRow("blank discount") << rowOf({{"Desconto", " "}}) << int(DocumentLinesModel::Discount) << "—";
    QTest::newRow("discount from Desconto1") << rowOf({{"Desconto1", "5"}}) << int(DocumentLinesModel::Discount)
                                             << "5,00";
    // Unlike in the totals, text that does not read is not turned into 0 here: the cell keeps what
    // was typed.
    QTest::newRow("unreadable price as typed") << rowOf({{"Preco", "abc"}}) << int(DocumentLinesModel::Price) << "abc";
    QTest::newRow("VAT code shown by its rate") << rowOf({{"IVA", "NOR"}}) << int(DocumentLinesModel::Vat) << "23,00";
    // The lower-case p finds the type listed as P.
    QTest::newRow("type described") << rowOf({{"Tipo", "p"}}) << int(DocumentLinesModel::Type) << "Produto";
    QTest::newRow("type from Tipo_Linha") << rowOf({{"Tipo_Linha", "S"}}) << int(DocumentLinesModel::Type)
                                          << "Serviço";
    QTest::newRow("unknown type shows nothing") << rowOf({{"Tipo", "Z"}}) << int(DocumentLinesModel::Type) << "";
    // The leading blank stays: this cell does not go through the number reader.
    QTest::newRow("line number raw") << rowOf({{"Linha", " 7"}}) << int(DocumentLinesModel::Number) << " 7";
}

void TestDocumentLines::cells() {
    QFETCH(Row, line);
    QFETCH(int, column);
    DocumentLinesModel model;
    model.setLines({line}, {LookupValue{QStringLiteral("P"), QStringLiteral("Produto")},
                            LookupValue{QStringLiteral("S"), QStringLiteral("Serviço")}},
                   kRates);
    QTEST(model.data(model.index(0, column)).toString(), "shown");
}

void TestDocumentLines::toolTipsShowOutsideTextAsPlainText_data() {
    TestSupport::addHostileTextRows("text");
}

// A line's description, reference or type typed in the back office is never read as
// markup in the cell's tooltip.
void TestDocumentLines::toolTipsShowOutsideTextAsPlainText() {
    QFETCH(QString, text);
    DocumentLinesModel model;
    Row line;
    for (const char* key : {"Linha", "Tipo", "Referencia", "Descricao", "Quantidade", "Preco", "Desconto", "IVA",
                            "Total_Linha"})
        line.insert(QString::fromLatin1(key), text);
    // The text serves as both code and description of the one type, so the type cell finds its
    // entry and shows the text as well.
    model.setLines({line}, {LookupValue{text, text}}, kRates);
    for (int column = 0; column < DocumentLinesModel::ColumnCount; ++column) {
        const QModelIndex index = model.index(0, column);
        const QString shown = model.data(index, Qt::DisplayRole).toString();
        QString why;
        QVERIFY2(TestSupport::showsAsPlainText(model.data(index, Qt::ToolTipRole).toString(), shown, &why),
                 qPrintable(QStringLiteral("column %1: %2").arg(column).arg(why)));
    }
}

void TestDocumentLines::modelFollowsTheLines() {
    DocumentLinesModel model;
    // Attached before the first change, the tester follows the resets or row changes the model
    // signals and reports a broken model contract as a test failure. Declared after the model, it
    // is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.headerData(DocumentLinesModel::Description, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    QCOMPARE(DocumentLinesModel::columnWidth(DocumentLinesModel::Number), 52);
    QCOMPARE(DocumentLinesModel::columnShare(DocumentLinesModel::Reference), 2);
    QCOMPARE(DocumentLinesModel::columnShare(DocumentLinesModel::Description), 4);
    model.setLines({rowOf({{"Linha", "1"}}), rowOf({{"Linha", "2"}})}, {});
    QCOMPARE(model.rowCount(), 2);
    // Going back to no lines covers the removal of rows under the tester, not just a model that
    // starts empty.
    model.setLines({}, {});
    QCOMPARE(model.rowCount(), 0);
}

// Runs with a core application only, so no display is needed. The moc output is included below
// because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestDocumentLines)
#include "tst_document_lines.moc"
