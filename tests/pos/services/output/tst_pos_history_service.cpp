/*
 * Checks the static functions of PosHistoryService and PosReportService against literal replies
 * and rows, with no server involved. Replies go in as XML text and come out as history cards or
 * report rows. Other slots pass hand-built documents to the search filter, raw words to the
 * Portuguese wording, and rows to the fixed-width printer. Nearly all cases are table rows: Qt
 * Test calls a slot's _data function first, then the slot once per row. The slots share no state,
 * so a case can be added or removed alone.
 */
#include <QTest>

#include "pos/services/output/pos_history_service.h"
#include "pos/services/output/pos_report_service.h"
#include "pos/services/texts/pos_text.h"

namespace {

// The rows are pasted in unescaped, so each must already be well-formed XML with its special
// characters written as entities. An empty list gives a valid envelope with an empty NewDataSet.
QString rowsReply(const QStringList& rows) {
    QString xml = QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                                 "<Result><NewDataSet>");
    for (const QString& row : rows)
        xml += QStringLiteral("<Table>") + row + QStringLiteral("</Table>");
    return xml + QStringLiteral("</NewDataSet></Result></soap:Body></soap:Envelope>");
}

PosReportRow reportRow(std::initializer_list<Row::Field> fields) { return PosReportRow{Row(fields)}; }

}  // namespace

class TestPosHistoryService : public QObject {
    Q_OBJECT

private slots:
    void historyRows_data();
    void historyRows();
    void search_data();
    void search();
    void reportTokens_data();
    void reportTokens();
    void reportRowStrategies_data();
    void reportRowStrategies();
    void printLayout_data();
    void printLayout();
    void printOfAnEmptyReport();
};

void TestPosHistoryService::historyRows_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("tickets");
    // The two rows differ only in Total, so the surviving "1|1" shows that the first is kept and
    // the later one is neither merged nor preferred.
    QTest::newRow("same ticket, type, series, number and date: one card, the first")
        << QStringList{"<Talao>1</Talao><Tipo_Documento>FS</Tipo_Documento><Serie>A</Serie><Numero_Documento>3</Numero_Documento><Data>d</Data><Total>1</Total>",
                       "<Talao>1</Talao><Tipo_Documento>FS</Tipo_Documento><Serie>A</Serie><Numero_Documento>3</Numero_Documento><Data>d</Data><Total>2</Total>"}
        << QStringList{"1|1"};
    // The Talao holding one space counts as missing. What is left, a name and a series, is not
    // enough to identify a document.
    QTest::newRow("a name without ticket, number, type or total gives no card")
        << QStringList{"<Nome>Ana</Nome><Serie>A</Serie><Talao> </Talao>"} << QStringList{};
    // The tickets differ, so the rule that merges equal documents does not swallow the second row.
    QTest::newRow("lower-case and upper-case ticket fields are read")
        << QStringList{"<Tipo_Documento>FS</Tipo_Documento><talao>7</talao><Total>1</Total>",
                       "<Tipo_Documento>FS</Tipo_Documento><TALAO>8</TALAO><Total>2</Total>"}
        << QStringList{"7|1", "8|2"};
    QTest::newRow("a blank Talao falls through to Documento")
        << QStringList{"<Talao>  </Talao><Documento>9</Documento><Total>3</Total>"} << QStringList{"9|3"};
}

void TestPosHistoryService::historyRows() {
    QFETCH(QStringList, rows);
    QFETCH(QStringList, tickets);
    QStringList actual;
    // Ticket and total are joined into one string per card, so comparing the lists also checks the
    // number of cards and their order.
    for (const PosHistoryDocument& d : PosHistoryService::parseHistory(rowsReply(rows)))
        actual.append(d.ticket + u'|' + d.total);
    QCOMPARE(actual, tickets);
}

void TestPosHistoryService::search_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("found");
    // The stored total is "12.50"; the search has to treat comma and point as the same decimal
    // mark.
    QTest::newRow("total with a comma finds a point") << "12,50" << 1;
    QTest::newRow("series and number") << "a/12" << 1;
    // A search of blanks only sets no condition, so both documents come back.
    QTest::newRow("blanks: everything") << "   " << 2;
    QTest::newRow("customer, any case") << "ANA" << 1;
    QTest::newRow("nothing") << "zz" << 0;
}

// Only the number of hits is compared. The two documents have different values in each field that
// is set, so a term taken from the first cannot also match the second by accident.
void TestPosHistoryService::search() {
    QFETCH(QString, search);
    QFETCH(int, found);
    PosHistoryDocument first;
    first.ticket = QStringLiteral("900");
    first.documentType = QStringLiteral("FS");
    first.series = QStringLiteral("A");
    first.number = QStringLiteral("12");
    first.total = QStringLiteral("12.50");
    first.customerName = QStringLiteral("Ana Sousa");
    PosHistoryDocument second;
    second.ticket = QStringLiteral("901");
    second.documentType = QStringLiteral("FR");
    second.series = QStringLiteral("B");
    second.number = QStringLiteral("7");
    second.total = QStringLiteral("3.00");
    QCOMPARE(PosHistoryService::filter({first, second}, search).size(), found);
}

void TestPosHistoryService::reportTokens_data() {
    QTest::addColumn<bool>("payment");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("FT") << false << "FT" << "Fatura";
    QTest::newRow("simplified") << false << "Fatura Simplificada" << "Fatura S.";
    QTest::newRow("invoice receipt") << false << "Fatura-Recibo" << "Fac/Rec";
    QTest::newRow("transport") << false << "Guia de Transporte" << "G. Transp.";
    // Text that no rule recognises comes back unchanged rather than blank, so a new document type
    // still shows up in the report.
    QTest::newRow("credit note matches no rule") << false << "Nota de Crédito" << "Nota de Crédito";
    // Cleaning applies even where no rule matches: the ends are trimmed and inner runs of blanks
    // shrink to one.
    QTest::newRow("cleaned") << false << "  Venda   a  Dinheiro " << "Venda a Dinheiro";
    QTest::newRow("cash") << true << "Numerário" << "Dinheiro";
    QTest::newRow("credit card") << true << "Cartão de Crédito" << "Cartão de crédito";
    QTest::newRow("MB Way matches no rule") << true << "MB Way" << "MB Way";
}

void TestPosHistoryService::reportTokens() {
    QFETCH(bool, payment);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    const PosText texts = PosText::fromCode(QStringLiteral("pt"));
    QCOMPARE(payment ? PosReportService::localizedPaymentText(text, texts)
                     : PosReportService::localizedDocumentText(text, texts),
             shown);
}

void TestPosHistoryService::reportRowStrategies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("firsts");  // the first field of each row
    // Both element names are present, and only the Empresa row may come back; the Table row is not
    // appended to it.
    QTest::newRow("Empresa wins over Table")
        << "<R><Empresa><A>1</A></Empresa><Table><B>2</B></Table></R>" << QStringList{"A=1"};
    // The children of Message count as rows whatever their own names are, here X and Y.
    QTest::newRow("rows nested in Message") << "<R><Message><X><C>3</C></X><Y><C>4</C></Y></Message></R>"
                                            << QStringList{"C=3", "C=4"};
    // Total is itself one of the four leaves: a, b, c and Total. The next case has a, b and Total,
    // which makes three and falls below the limit.
    QTest::newRow("four leaves with a total") << "<R><L><a>1</a><b>2</b><c>3</c><Total>9</Total></L></R>"
                                              << QStringList{"a=1"};
    QTest::newRow("three leaves are no row") << "<R><L><a>1</a><b>2</b><Total>9</Total></L></R>" << QStringList{};
}

void TestPosHistoryService::reportRowStrategies() {
    QFETCH(QString, reply);
    QFETCH(QStringList, firsts);
    QStringList actual;
    for (const PosReportRow& row : PosReportService::parseRows(reply))
        actual.append(row.fields.fields().first().first + u'=' + row.fields.fields().first().second);
    QCOMPARE(actual, firsts);
}

void TestPosHistoryService::printLayout_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("w");
    QTest::addColumn<PosReportRow>("row");
    QTest::addColumn<QString>("line");
    // The widths plus two single-space gaps fill the paper: 21 + 1 + 15 + 1 + 10 = 48. The codes
    // FS and NU are printed as words.
    QTest::newRow("2 at 48: 21, 15, 10")
        << "2" << 48 << reportRow({{"Descricao_Tipo_Documento", "FS"}, {"TP", "NU"}, {"Total", "12,50"}})
        << QStringLiteral("Fatura S.").leftJustified(21) + u' ' + QStringLiteral("Dinheiro").leftJustified(15) + u' ' +
               QStringLiteral("12,50").rightJustified(10);
    // Here the columns are 18, 13 and 9, and 18 + 1 + 13 + 1 + 9 = 42. The ten characters of
    // "1234567,89" are cut to nine from the left, and the payment text is cut to 13 in the same
    // way.
    QTest::newRow("2 at 42: a long total keeps its first characters")
        << "2" << 42 << reportRow({{"Descricao", "FT"}, {"TP", "MB"}, {"Total", "1234567,89"}})
        << QStringLiteral("Fatura").leftJustified(18) + u' ' + QStringLiteral("Cartão de débi") .left(13) + u' ' +
               QStringLiteral("1234567,8");
    // The reference is appended to the product name after its inner blanks are collapsed, and both
    // share the 26-character column.
    QTest::newRow("4 at 42: 4, 26, 10 with the reference")
        << "4" << 42 << reportRow({{"Qtd", "3"}, {"Descricao_Produto", "Água   Mineral"}, {"Referencia", "A12"}, {"Total", "3,00"}})
        << QStringLiteral("3").leftJustified(4) + u' ' + QStringLiteral("Água Mineral A12").leftJustified(26) + u' ' +
               QStringLiteral("3,00").rightJustified(10);
    QTest::newRow("3 at 48: 16, 18, 12")
        << "3" << 48 << reportRow({{"Tipo_Documento", "FR"}, {"Familia", "Bebidas"}, {"Valor_Total", "9,90"}})
        << QStringLiteral("Fac/Rec").leftJustified(16) + u' ' + QStringLiteral("Bebidas").leftJustified(18) + u' ' +
               QStringLiteral("9,90").rightJustified(12);
    QTest::newRow("an unknown id prints like 1: 36 and 11 at 48")
        << "7" << 48 << reportRow({{"descricao", "NC"}, {"Total", "1,00"}})
        << QStringLiteral("N. Crédito").leftJustified(36) + u' ' + QStringLiteral("1,00").rightJustified(11);
}

void TestPosHistoryService::printLayout() {
    QFETCH(QString, report);
    QFETCH(int, w);
    QFETCH(PosReportRow, row);
    QFETCH(QString, line);
    const QStringList lines =
        PosReportService::buildTablePrintLines(report, {row}, PosText::fromCode(QStringLiteral("pt")), w);
    // One row gives two lines, a heading and the row itself; the heading must fill the full width
    // too.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).size(), w);
    QCOMPARE(lines.at(1), line);
    // Checks the table's own expected text, so a wrong padding sum in a data row shows up as such.
    QCOMPARE(line.size(), w);
}

void TestPosHistoryService::printOfAnEmptyReport() {
    PosReportService::PrintSource source{QStringLiteral("1"), QStringLiteral("Resumo XY"),
                                         QStringLiteral("Uma empresa com um nome muito comprido, Lda."),
                                         QStringLiteral("123"), QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)), {}};
    const QString rule(42, u'-');
    // Centring rounds the left padding down: "Resumo XY" has 9 characters, and (42 - 9) / 2 gives
    // 16. The company name has 44, more than the 42 available, and is printed whole without
    // padding. With no rows, a message takes the place of the table.
    QCOMPARE(PosReportService::buildPrintLines(source, PosText::fromCode(QStringLiteral("pt")), 42),
             (QStringList{QString(16, u' ') + QStringLiteral("Resumo XY"), QString(),
                          QStringLiteral("Uma empresa com um nome muito comprido, Lda."), rule,
                          QString(16, u' ') + QStringLiteral("NIF : 123"), QString(19, u' ') + QStringLiteral("POS"),
                          QString(11, u' ') + QStringLiteral("2024-03-05 09:07:02"), rule,
                          QStringLiteral("Sem resultados."), rule}));
    // Only an upper-case PT prefix is removed; the lower-case one stays as part of the number.
    QCOMPARE(PosReportService::companyTaxId(QStringLiteral("PT123")), QStringLiteral("123"));
    QCOMPARE(PosReportService::companyTaxId(QStringLiteral("pt123")), QStringLiteral("pt123"));
}

QTEST_GUILESS_MAIN(TestPosHistoryService)
#include "tst_pos_history_service.moc"
