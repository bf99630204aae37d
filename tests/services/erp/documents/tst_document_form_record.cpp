/*
 * Checks how a document form's record is filled from back office rows and turned back into the map
 * that a save sends. Rows built by hand go into DocumentFormRecord, either through its constructor
 * or through applyServerValues, and the fields are then compared as text. The cases separate three
 * stages: the lookup of one value through its aliases, the defaults for a value the row lacks, and
 * the totals worked out from the lines. The last cases flatten lines into numbered keys and read
 * them back with DocumentLines::extractLines. Each test builds its own record, so their order does
 * not matter.
 */
#include <QTest>

#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_numbers.h"

// QTest keeps the cells of a data table through Qt's meta-type system, so these declarations let
// addColumn and QFETCH carry a Row or a list of rows.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)

namespace {

// Handed over as today's date wherever a record is built, so the expected defaults, such as
// 2025-03-14, do not depend on the clock.
const QDate kToday(2025, 3, 14);

// Inserts the pairs in the order written. The texts are decoded as UTF-8 because several values
// carry accents, such as "Café simples".
Row row(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Row made;
    for (const auto& [key, value] : fields)
        made.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return made;
}

// A "Document.Read" row as the back office answers it for an open invoice.
Row recordedRead() {
    // Most of these names differ from the form's own keys (Tipo_Documento for Tipo, Vencimento for
    // Data_Vencimento), so a form field is filled from them through the alias table. The amounts
    // use a decimal point.
    return row({{"Documento", "10004"}, {"Tipo_Documento", "FT"}, {"Serie", "2025"},
                {"Data_Documento", "2025-01-08"}, {"Vencimento", "2025-02-07"}, {"Entidade", "C0034"},
                {"Nome", "Rui Pereira"}, {"Codigo_Morada", "1"}, {"Referencia_Externa", "PO-7781"},
                {"Desconto_Geral1", "2.5"}, {"Valor_Debito", "251.91"}, {"Valor_Credito", "0.00"},
                {"Valor_Impostos", "47.10"}, {"Valor_Total", "251.91"}, {"Estado", "Aberto"},
                {"Fechado", "0"}, {"Anulado", "0"}, {"Observacoes", "Entregar de manhã."}});
}

// Two "Document.Line.Query" rows of a document whose header amounts are still zero.
QList<Row> recordedLines() {
    // Decimal commas and points are mixed on purpose of the sums: the first line gives 10.00 net
    // plus 2.30 tax, 12,30 in total, and the second adds zero to each. The VAT code stands under
    // Codigo_Iva_Empresa and is expected later under IVA.
    return {row({{"Numero_Linha_Documento", "1"}, {"Referencia", "ART001"}, {"Descricao", "Café simples"},
                 {"Quantidade", "2"}, {"Preco", "5,00"}, {"Codigo_Iva_Empresa", "NOR"}, {"Taxa_IVA", "23"},
                 {"Valor_Total", "10.00"}, {"Valor_Impostos", "2.30"}, {"Total_Linha", "12,30"}}),
            row({{"Numero_Linha_Documento", "2"}, {"Referencia", "ART002"}, {"Descricao", "Galão"},
                 {"Quantidade", "1"}, {"Preco", "0"}, {"Valor_Total", "0"}, {"Valor_Impostos", "0"},
                 {"Total_Linha", "0"}})};
}

}  // namespace

// The data core of the document form: its keys, the alias table, the initial values, the
// application of read rows and the map a save sends.
class TestDocumentFormRecord : public QObject {
    Q_OBJECT

private slots:
    void keys();
    // Qt Test runs a slot ending in _data first to fill the table, then calls the slot of the same
    // name without the ending once for each row.
    void serverValue_data();
    void serverValue();
    void initialValue_data();
    void initialValue();
    void money_data();
    void money();
    void applyServerValues_data();
    void applyServerValues();
    void duplicateStartFollowsTheDate();
    void values();
    void saveFlattensTheLines();
    void extractLines_data();
    void extractLines();
};

void TestDocumentFormRecord::keys() {
    const QStringList& keys = DocumentFormRecord::fieldKeys();
    // The size and the three positions below pin the order of the keys as well as their number, so
    // adding or moving a field means updating them together.
    QCOMPARE(keys.size(), 107);
    QCOMPARE(keys.first(), QStringLiteral("Documento"));
    QCOMPARE(keys.at(15), QStringLiteral("Codigo_Morada_Carga"));
    QCOMPARE(keys.last(), QStringLiteral("Pagamento_Numero_Deposito"));
    // A set drops duplicates, so an equal size proves that no key is listed twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 107);
    const DocumentFormRecord record(Row(), false, kToday);
    QCOMPARE(record.fields().keys(), keys);
    // The 107 form keys plus the six server names that values() appends.
    QCOMPARE(record.values().size(), 113);
}

void TestDocumentFormRecord::serverValue_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The row holds Tipo first, yet FT is expected: the order of the alias table decides, not the
    // order of the fields in the row.
    QTest::newRow("an alias is tried before the key") << row({{"Tipo", "NC"}, {"Tipo_Documento", "FT"}}) << "Tipo"
                                                      << "FT";
    // A value of blanks counts as missing and the search goes on. The value found is trimmed, so "
    // NC " comes back as "NC".
    QTest::newRow("a blank alias gives way to the key") << row({{"Tipo_Documento", "  "}, {"Tipo", " NC "}}) << "Tipo"
                                                        << "NC";
    QTest::newRow("due date: Vencimento before the key")
        << row({{"Data_Vencimento", ""}, {"Vencimento", "2025-04-01"}}) << "Data_Vencimento" << "2025-04-01";
    QTest::newRow("due date: the third alias") << row({{"Data_Limite_Pagamento", "2025-05-02"}}) << "Data_Vencimento"
                                               << "2025-05-02";
    QTest::newRow("total: Valor_Total before Valor") << row({{"Valor", "1"}, {"Valor_Total", "2"}}) << "Total" << "2";
    QTest::newRow("loading address: the last alias") << row({{"Morada_Saida", "3"}}) << "Codigo_Morada_Carga" << "3";
    QTest::newRow("delivery time") << row({{"Hora_Descarga", "08:30"}}) << "Hora_Entrega" << "08:30";
    QTest::newRow("a key without aliases") << row({{"Vendedor", " ana "}}) << "Vendedor" << "ana";
    // When nothing but blanks is found the answer is an empty text, not the blanks themselves.
    QTest::newRow("nothing: empty") << row({{"Morada", " "}}) << "Morada" << "";
}

void TestDocumentFormRecord::serverValue() {
    QFETCH(Row, row);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(DocumentFormRecord::serverValue(row, key), expected);
}

// A server value that is not blank comes first and is trimmed. After it the rows tell a key that
// is present but blank from one that is absent, because only absence lets a default in.
void TestDocumentFormRecord::initialValue_data() {
    QTest::addColumn<Row>("header");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // An existing document gets no invented state or date; the same two keys on a new one become
    // "Aberto" and today in the rows below.
    QTest::newRow("existing without state or date: empty state") << Row() << false << "Estado" << "";
    QTest::newRow("existing without date: empty date") << Row() << false << "Data" << "";
    QTest::newRow("new: Aberto") << Row() << true << "Estado" << "Aberto";
    QTest::newRow("new: today") << Row() << true << "Data" << "2025-03-14";
    QTest::newRow("new: due today") << Row() << true << "Data_Vencimento" << "2025-03-14";
    // The single blank comes back untrimmed. Replacing this presence check by a test for blank
    // text would put today's date here.
    QTest::newRow("a present blank Data_Documento wins over today") << row({{"Data_Documento", " "}}) << true << "Data"
                                                                    << " ";
    QTest::newRow("a present blank currency, not EUR") << row({{"Moeda", ""}}) << true << "Moeda" << "";
    QTest::newRow("no currency: EUR") << Row() << false << "Moeda" << "EUR";
    // Both names are present, so the row also fixes that Numero is tried before Codigo.
    QTest::newRow("number from Numero") << row({{"Numero", "77"}, {"Codigo", "88"}}) << false << "Documento" << "77";
    QTest::newRow("number from Codigo") << row({{"Codigo", "88"}}) << false << "Documento" << "88";
    QTest::newRow("name from Cliente") << row({{"Cliente", "Ana"}, {"Fornecedor", "B"}}) << false << "Nome" << "Ana";
    QTest::newRow("name from Fornecedor") << row({{"Fornecedor", "Frutas do Minho"}}) << false << "Nome"
                                          << "Frutas do Minho";
    QTest::newRow("total from Valor") << row({{"Valor", "12.30"}}) << false << "Total" << "12.30";
    // Unlike Data, the payment date is given today's date on an existing document too.
    QTest::newRow("payment date: today") << Row() << false << "Pagamento_Data" << "2025-03-14";
    QTest::newRow("duplicates: 2") << Row() << false << "Duplicata_Quantidade" << "2";
    QTest::newRow("duplicates: every 15 days") << Row() << false << "Duplicata_Espacamento" << "15";
    QTest::newRow("duplicates: protest 4") << Row() << false << "Duplicata_Protesto" << "4";
    QTest::newRow("a server value first") << row({{"Estado", " Fechado "}}) << true << "Estado" << "Fechado";
    QTest::newRow("any other key: empty") << Row() << true << "Vendedor" << "";
}

void TestDocumentFormRecord::initialValue() {
    QFETCH(Row, header);
    QFETCH(bool, isNew);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(DocumentFormRecord::initialValue(header, isNew, key, kToday), expected);
    // The constructor must agree with the static function, so each row is checked both ways. Total
    // of a new document is set apart: there the field is expected to start empty.
    QCOMPARE(DocumentFormRecord(header, isNew, kToday).text(key), key == u"Total" && isNew ? QString() : expected);
}

// Each text is first parsed by number() and then written by money(), so a row covers both the
// reading of separators and the rounding to two decimals.
void TestDocumentFormRecord::money_data() {
    QTest::addColumn<QString>("value");  // read as the form reads numbers
    QTest::addColumn<QString>("expected");

    // 0.125 is exact in binary, so this is a true tie; rounding half to even would give 0,12
    // instead.
    QTest::newRow("a tie goes away from zero") << "0,125" << "0,13";
    QTest::newRow("a negative tie too") << "-0,125" << "-0,13";
    // The nearest double to 1.005 lies slightly below it, so plain rounding of the binary value
    // would give 1,00. The tie has to be judged on the decimal value.
    QTest::newRow("1,005 is a tie") << "1,005" << "1,01";
    // With both separators present the point groups and the comma is the decimal mark, giving
    // 1234.5. In "-3.456" below there is no comma, and the point is the decimal mark.
    QTest::newRow("no thousands separator") << "1.234,5" << "1234,50";
    QTest::newRow("a whole negative") << "-3" << "-3,00";
    QTest::newRow("zero") << "0" << "0,00";
    QTest::newRow("-3.456") << "-3.456" << "-3,46";
    // Rounding leaves zero, and the sign must go with it, or the form would show "-0,00".
    QTest::newRow("negative below a cent: no sign") << "-0,004" << "0,00";
    QTest::newRow("not a number") << "abc" << "0,00";
}

void TestDocumentFormRecord::money() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(DocumentNumbers::money(DocumentNumbers::number(value)), expected);
}

void TestDocumentFormRecord::applyServerValues_data() {
    QTest::addColumn<Row>("header");
    QTest::addColumn<Row>("read");
    QTest::addColumn<QList<Row>>("lines");
    QTest::addColumn<Row>("expected");  // the fields after, those listed

    // The row the record starts from, before the read is applied. It names the customer under
    // Cliente, which gives the initial Nome.
    const Row listRow = row({{"Documento", "10004"}, {"Cliente", "Rui Pereira"}, {"Estado", "Aberto"}});
    // Amounts taken from the read keep its text, "251.91", while Duplicata_Valor is derived from
    // the total and written in the form's own format, "251,91".
    QTest::newRow("a recorded read fills the header by its aliases")
        << listRow << recordedRead() << QList<Row>()
        << row({{"Tipo", "FT"}, {"Data", "2025-01-08"}, {"Data_Vencimento", "2025-02-07"}, {"Morada", "1"},
                {"Referencia", "PO-7781"}, {"DescontoGeral1", "2.5"}, {"Sub_Total", "251.91"},
                {"IVA_Total", "47.10"}, {"Total", "251.91"}, {"Duplicata_Valor", "251,91"}, {"Estado", "Aberto"}});
    // A blank in the read must not erase what the list row supplied, so Nome stays "Rui Pereira".
    QTest::newRow("blank values change nothing")
        << listRow << row({{"Documento", " "}, {"Nome", ""}, {"Estado", "  "}}) << QList<Row>()
        << row({{"Documento", "10004"}, {"Nome", "Rui Pereira"}, {"Estado", "Aberto"}});
    // The flag is compared without regard to case, and a cancelled document stays cancelled even
    // when it is also closed.
    QTest::newRow("Anulado in capitals wins over Fechado")
        << listRow << row({{"Anulado", "TRUE"}, {"Fechado", "1"}}) << QList<Row>() << row({{"Estado", "Anulado"}});
    QTest::newRow("Fechado 1 closes") << listRow << row({{"Fechado", "1"}}) << QList<Row>()
                                      << row({{"Estado", "Fechado"}});
    // The flag text is not trimmed, so " 1" does not count as set and Estado is taken as read.
    QTest::newRow("an Anulado with a blank before it is not read")
        << listRow << row({{"Anulado", " 1"}, {"Estado", "Aberto"}}) << QList<Row>() << row({{"Estado", "Aberto"}});
    // "0", "0,00" and an empty text all count as zero, so the lines are summed: 10.00 + 0 net,
    // 2.30 + 0 tax, 12,30 + 0 in total. Debito "0" marks the credit side, which moves the net
    // amount to Credito_Total and leaves Sub_Total at 0,00.
    QTest::newRow("zero header, lines summing 12,30, credit document: totals from the lines")
        << listRow
        << row({{"Valor_Debito", "0"}, {"Valor_Credito", "0,00"}, {"Valor_Impostos", ""}, {"Valor_Total", "0"},
                {"Debito", "0"}})
        << recordedLines()
        << row({{"Sub_Total", "0,00"}, {"Credito_Total", "10,00"}, {"IVA_Total", "2,30"}, {"Total", "12,30"},
                {"Duplicata_Valor", "12,30"}});
    // Without a Debito field the same lines count as a debit, and the net 10,00 goes to Sub_Total.
    QTest::newRow("zero header, debit document") << listRow << row({{"Valor_Total", "0"}}) << recordedLines()
                                                 << row({{"Sub_Total", "10,00"}, {"Credito_Total", "0,00"},
                                                         {"Total", "12,30"}});
    // The lines are handed over here too, but a closed document is not recalculated: Total keeps
    // the "0" that was read and is not rewritten as "0,00".
    QTest::newRow("zero header of a closed document: totals as read")
        << listRow << row({{"Valor_Total", "0"}, {"Debito", "0"}, {"Fechado", "1"}}) << recordedLines()
        << row({{"Sub_Total", ""}, {"Total", "0"}, {"Estado", "Fechado"}});
    // Numero is trimmed and replaces the 10004 that the list row had given.
    QTest::newRow("the number from Numero when there is no Documento")
        << listRow << row({{"Numero", " 10005 "}}) << QList<Row>() << row({{"Documento", "10005"}});
}

void TestDocumentFormRecord::applyServerValues() {
    QFETCH(Row, header);
    QFETCH(Row, read);
    QFETCH(QList<Row>, lines);
    QFETCH(Row, expected);
    DocumentFormRecord record(header, false, kToday);
    record.applyServerValues(read, lines);
    // Expected names just the fields a case is about; the others are not compared.
    for (const Row::Field& field : expected)
        QCOMPARE(record.text(field.first), field.second);
    // The lines are stored whether or not the totals were taken from them. The guard below keeps
    // first() from being called on an empty list.
    QCOMPARE(record.lines().size(), lines.size());
    if (!lines.isEmpty())
        QCOMPARE(record.lines().first().value(u"IVA"), QStringLiteral("NOR"));
}

void TestDocumentFormRecord::duplicateStartFollowsTheDate() {
    DocumentFormRecord record(row({{"Data_Documento", "2025-01-08"}}), false, kToday);
    QCOMPARE(record.text(QStringLiteral("Duplicata_Inicio")), QStringLiteral("2025-01-08"));
    // The first instalment date still follows the document date here, so a read that moves the
    // date by one day moves it too.
    record.applyServerValues(row({{"Data", "2025-01-09"}}));
    QCOMPARE(record.text(QStringLiteral("Duplicata_Inicio")), QStringLiteral("2025-01-09"));
    // Once the start is set to another date by hand, the next read changes Data but must leave
    // this choice alone.
    record.setText(QStringLiteral("Duplicata_Inicio"), QStringLiteral("2025-02-01"));
    record.applyServerValues(row({{"Data", "2025-01-10"}}));
    QCOMPARE(record.text(QStringLiteral("Duplicata_Inicio")), QStringLiteral("2025-02-01"));
}

void TestDocumentFormRecord::values() {
    DocumentFormRecord record(Row(), false, kToday);
    // This discount is sent under two names in two forms: trimmed with its comma under the form
    // key, and with a decimal point under Desconto_Geral1. Peso_Bruto has no second name, so its
    // own entry changes from "1,250" to "1.250", keeping its three decimals.
    record.setText(QStringLiteral("DescontoGeral1"), QStringLiteral(" 1,5 "));
    record.setText(QStringLiteral("Peso_Bruto"), QStringLiteral("1,250"));
    record.setText(QStringLiteral("Tipo"), QStringLiteral("FT"));
    record.setText(QStringLiteral("Morada"), QStringLiteral("2"));
    const Row values = record.values();
    const QStringList keys = values.keys();
    QCOMPARE(keys.mid(0, 107), DocumentFormRecord::fieldKeys());
    // The server names come after the form keys, so positions 0 to 106 still match fieldKeys().
    QCOMPARE(keys.mid(107), (QStringList{QStringLiteral("Tipo_Documento"), QStringLiteral("Data_Documento"),
                                         QStringLiteral("Codigo_Morada"), QStringLiteral("Referencia_Externa"),
                                         QStringLiteral("Desconto_Geral1"), QStringLiteral("Desconto_Geral2")}));
    QCOMPARE(values.value(u"DescontoGeral1"), QStringLiteral("1,5"));
    QCOMPARE(values.value(u"Desconto_Geral1"), QStringLiteral("1.5"));
    QCOMPARE(values.value(u"Peso_Bruto"), QStringLiteral("1.250"));
    QCOMPARE(values.value(u"Tipo_Documento"), QStringLiteral("FT"));
    QCOMPARE(values.value(u"Codigo_Morada"), QStringLiteral("2"));
}

void TestDocumentFormRecord::saveFlattensTheLines() {
    DocumentFormRecord record(Row(), false, kToday);
    record.setLines({row({{"Linha", "1"}, {"Referencia", "ART001"}}), row({{"Linha", "2"}, {"Referencia", "ART002"}})});
    const Row fields = record.saveFields();
    const QStringList keys = fields.keys();
    // 113 values, one line count, and two lines of two fields each: 118 keys.
    QCOMPARE(keys.size(), 113 + 1 + 4);
    QCOMPARE(keys.at(113), QStringLiteral("Total_Linhas"));
    QCOMPARE(fields.value(u"Total_Linhas"), QStringLiteral("2"));
    // The fields of one line stay together, each with its line number as suffix, before the next
    // line starts.
    QCOMPARE(keys.mid(114), (QStringList{QStringLiteral("Linha_1"), QStringLiteral("Referencia_1"),
                                         QStringLiteral("Linha_2"), QStringLiteral("Referencia_2")}));
    QCOMPARE(fields.value(u"Referencia_2"), QStringLiteral("ART002"));
    // The lines read back from the numbered keys are the lines saved.
    QCOMPARE(DocumentLines::extractLines(fields), record.lines());
}

void TestDocumentFormRecord::extractLines_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QList<Row>>("expected");

    // Lines are ordered by number, so 10 follows 2, where sorting the text would put it before.
    // Number 0 makes no line, and each line found gets its number under Linha.
    QTest::newRow("numbered keys by number, with _ and .")
        << row({{"Preco.2", "3"}, {"Referencia_1", "A"}, {"Referencia.10", "C"}, {"Preco_0", "x"}})
        << QList<Row>{row({{"Linha", "1"}, {"Referencia", "A"}}), row({{"Linha", "2"}, {"Preco", "3"}}),
                      row({{"Linha", "10"}, {"Referencia", "C"}})};
    // Line fields without a number make one line, numbered 1. Values are trimmed and the blank
    // Preco is left out.
    QTest::newRow("a single line of its own") << row({{"Referencia", " ART001 "}, {"Quantidade", "2"}, {"Preco", ""}})
                                              << QList<Row>{row({{"Referencia", "ART001"}, {"Quantidade", "2"},
                                                                 {"Linha", "1"}})};
    QTest::newRow("no line") << row({{"Documento", "1"}}) << QList<Row>();
}

void TestDocumentFormRecord::extractLines() {
    QFETCH(Row, row);
    QFETCH(QList<Row>, expected);
    QCOMPARE(DocumentLines::extractLines(row), expected);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc included after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDocumentFormRecord)
#include "tst_document_form_record.moc"
