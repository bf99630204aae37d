#include <QAbstractItemModelTester>
#include <QTest>

#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_lines_model.h"
#include "services/erp/documents/document_numbers.h"

#include "hostile_texts.h"
#include "row_literal.h"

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
    void recordTotalsUseTheLookupRates();
    void cells_data();
    void cells();
    void toolTipsShowOutsideTextAsPlainText_data();
    void toolTipsShowOutsideTextAsPlainText();
    void modelFollowsTheLines();
};

void TestDocumentLines::number_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("decimal comma") << "10,50" << 10.5;
    QTest::newRow("decimal point") << "10.50" << 10.5;
    QTest::newRow("grouped with a decimal comma") << "1.234,56" << 1234.56;
    QTest::newRow("grouped millions") << "1.234.567,8" << 1234567.8;
    QTest::newRow("blanks removed") << " 1 234,5 " << 1234.5;
    QTest::newRow("signed") << "-3,25" << -3.25;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("two points, no comma, does not read") << "1.234.56" << 0.0;
    QTest::newRow("text") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestDocumentLines::number() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(DocumentNumbers::number(text), expected);
}

void TestDocumentLines::totals_data() {
    QTest::addColumn<QList<Row>>("lines");
    QTest::addColumn<QStringList>("lineTotals");
    QTest::addColumn<QString>("subTotal");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("total");

    QTest::newRow("stored rate")
        << QList<Row>{rowOf({{"Quantidade", "2"}, {"Preco", "10,50"}, {"Desconto", "10"}, {"Taxa_IVA", "23"}})}
        << QStringList{"23,25"} << "18,90" << "4,35" << "23,25";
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
    QTest::newRow("the lookup's rate wins over a stale stored rate")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "RED"}, {"Taxa_IVA", "23"}})}
        << QStringList{"106,00"} << "100,00" << "6,00" << "106,00";
    QTest::newRow("a code without a lookup rate, stored rate kept")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "XYZ"}, {"Taxa_IVA", "13"}})}
        << QStringList{"113,00"} << "100,00" << "13,00" << "113,00";
    QTest::newRow("a code without a rate read as a number")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "23"}})} << QStringList{"123,00"}
        << "100,00" << "23,00" << "123,00";
    QTest::newRow("an unknown code that is no number: 0")
        << QList<Row>{rowOf({{"Quantidade", "1"}, {"Preco", "100"}, {"IVA", "ISE"}})} << QStringList{"100,00"}
        << "100,00" << "0,00" << "100,00";
    QTest::newRow("grouped amounts")
        << QList<Row>{rowOf({{"Quantidade", "2"}, {"Preco", "1.234,50"}, {"IVA", "NOR"}})} << QStringList{"3036,87"}
        << "2469,00" << "567,87" << "3036,87";
    QTest::newRow("unreadable numbers count as 0")
        << QList<Row>{rowOf({{"Quantidade", "x"}, {"Preco", "10"}, {"IVA", "NOR"}})} << QStringList{"0,00"} << "0,00"
        << "0,00" << "0,00";
}

void TestDocumentLines::totals() {
    QFETCH(QList<Row>, lines);
    QFETCH(QStringList, lineTotals);
    const DocumentLines::Totals totals = DocumentLines::recalculate(lines, kRates);
    QStringList shown;
    for (const Row& line : lines)
        shown.append(line.value(u"Total_Linha"));
    QCOMPARE(shown, lineTotals);
    QTEST(totals.subTotal, "subTotal");
    QTEST(totals.vat, "vat");
    QTEST(totals.total, "total");
}

void TestDocumentLines::recordTotalsUseTheLookupRates() {
    DocumentFormRecord record(Row{}, true, QDate(2026, 3, 14));
    record.setLines({rowOf({{"Linha", "1"}, {"Quantidade", "1"}, {"Preco", "50"}, {"IVA", "NOR"}})});
    record.recalculateTotals();
    QCOMPARE(record.text(QStringLiteral("Total")), QStringLiteral("50,00"));  // no rates yet: "NOR" reads 0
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
    QTest::newRow("quantity with 3 decimals") << rowOf({{"Quantidade", "3"}}) << int(DocumentLinesModel::Quantity)
                                              << "3,000";
    QTest::newRow("price with 2 decimals") << rowOf({{"Preco", "0,5"}}) << int(DocumentLinesModel::Price) << "0,50";
    QTest::newRow("grouped price") << rowOf({{"Preco", "1234.5"}}) << int(DocumentLinesModel::Price)
                                   << QStringLiteral("1\u00a0234,50");
    QTest::newRow("blank discount") << rowOf({{"Desconto", " "}}) << int(DocumentLinesModel::Discount) << "—";
    QTest::newRow("discount from Desconto1") << rowOf({{"Desconto1", "5"}}) << int(DocumentLinesModel::Discount)
                                             << "5,00";
    QTest::newRow("unreadable price as typed") << rowOf({{"Preco", "abc"}}) << int(DocumentLinesModel::Price) << "abc";
    QTest::newRow("VAT code shown by its rate") << rowOf({{"IVA", "NOR"}}) << int(DocumentLinesModel::Vat) << "23,00";
    QTest::newRow("type described") << rowOf({{"Tipo", "p"}}) << int(DocumentLinesModel::Type) << "Produto";
    QTest::newRow("type from Tipo_Linha") << rowOf({{"Tipo_Linha", "S"}}) << int(DocumentLinesModel::Type)
                                          << "Serviço";
    QTest::newRow("unknown type shows nothing") << rowOf({{"Tipo", "Z"}}) << int(DocumentLinesModel::Type) << "";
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
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.headerData(DocumentLinesModel::Description, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    QCOMPARE(DocumentLinesModel::columnWidth(DocumentLinesModel::Number), 52);
    QCOMPARE(DocumentLinesModel::columnShare(DocumentLinesModel::Reference), 2);
    QCOMPARE(DocumentLinesModel::columnShare(DocumentLinesModel::Description), 4);
    model.setLines({rowOf({{"Linha", "1"}}), rowOf({{"Linha", "2"}})}, {});
    QCOMPARE(model.rowCount(), 2);
    model.setLines({}, {});
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestDocumentLines)
#include "tst_document_lines.moc"
