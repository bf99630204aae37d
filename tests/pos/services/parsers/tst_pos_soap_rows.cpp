/*
 * Checks the two readers of POS replies: readPosSoapRows, which returns rows of named fields, and
 * entitySearchRows, which returns the matching elements themselves. Both follow documents carried
 * as escaped text, but under different rules: the first fails when the nesting is too deep, on a
 * fault or on a malformed result text, while the second passes over such content and returns what
 * it found. The helpers build nested replies to exact depths, and describe turns either result
 * into one string, so content and order are compared together. Only a malformed outer reply makes
 * both throw.
 */
#include <QFile>
#include <QTest>

#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "services/base/format_exception.h"
#include "services/norvane_service.h"

namespace {

// A recording that cannot be opened ends the run. An empty string in its place could be taken for
// a parse failure that a case does not mean to test.
QString recorded(const QString& name) {
    QFile file(QStringLiteral(NORVANE_TEST_DATA_DIR "/pos/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recorded reply %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// "name=text;name=text | name=text": every row in order, every field in order.
QString describe(const QList<Row>& rows) {
    QStringList described;
    for (const Row& row : rows) {
        QStringList fields;
        for (const auto& [name, value] : row)
            fields << name + u'=' + value;
        described << fields.join(u';');
    }
    return described.join(QStringLiteral(" | "));
}

QString describe(const QList<PosXmlElement>& elements) {
    QStringList described;
    // The qualified name would show a prefix if a prefixed element were returned. The code is read
    // under both names and joined; a missing child adds nothing, so a row with only Entidade
    // prints as "Table{1001}".
    for (const PosXmlElement& element : elements)
        described << element.qualifiedName() + u'{' + element.childText(u"Entidade") +
                         element.childText(u"ENTITY") + u'}';
    return described.join(QStringLiteral(" | "));
}

// A SOAP reply whose result element carries `document` as text.
QString inResult(const QString& document, const QString& result = QStringLiteral("MobResult")) {
    // Both values are filled in one pass, so a "%1" in the document is not taken for a place to
    // fill.
    return QStringLiteral("<Envelope><Body><MobResponse><%1>%2</%1></MobResponse></Body></Envelope>")
        .arg(result, NorvaneService::xmlText(document));
}

const QString kLine =
    QStringLiteral("<Linha><Referencia>FUNDO</Referencia><Descricao>No fundo</Descricao></Linha>");

// `document` carried as text `levels` times, one result element inside the other.
QString nestedInResults(int levels) {
    QString text = kLine;
    for (int i = 0; i < levels; ++i)
        text = inResult(text);
    return text;
}

// kLine carried in result elements, one inside the other, each escaped once more than
// the document around it needs: the leaf's text is still escaped markup, which the
// "&lt;" rule decodes at the next level. So every result costs two levels.
QString nestedTwiceEscaped(int results, int plainResults = 0) {
    QString text = kLine;
    // The plain results are wrapped first and so lie innermost. They cost one level each: 4
    // results alone make 8 levels, and 4 results with 1 plain one make 9.
    for (int i = 0; i < plainResults; ++i)
        text = inResult(text);
    for (int i = 0; i < results; ++i)
        text = inResult(NorvaneService::xmlText(text));
    return text;
}

QString entityTables(const QString& code) {
    return QStringLiteral("<NewDataSet><Table><Entidade>%1</Entidade><Nome>N</Nome></Table></NewDataSet>")
        .arg(code);
}

// `document` carried as text in a leaf `levels` times. A leaf is only followed when its
// text names "<Table" or "<Empresa" as written, so every level has an element whose name
// begins with "Table" and which is no row itself.
QString entityNested(const QString& document, int levels) {
    QString text = document;
    for (int i = 0; i < levels; ++i)
        text = QStringLiteral("<Resposta><TableInfo/><Resultado>%1</Resultado></Resposta>")
                   .arg(NorvaneService::xmlText(text));
    return text;
}

// Which exception a failing reply must raise: Parse for PosXmlParseException, Format for
// FormatException.
enum class Failure { Parse, Format };

enum class LargeShape { Plain, Carried, Deep };

// A reply of `count` rows of the given shape.
QString largeReply(LargeShape shape, int count) {
    QString reply;
    // Here count is the depth of the nesting, not the number of rows: the reply holds a single row
    // however large it is.
    if (shape == LargeShape::Deep) {
        // Every level indented: the white space before the row is part of the text of
        // every element around it.
        for (int i = 0; i < count; ++i)
            reply += QStringLiteral("<a>\n ");
        reply += QStringLiteral("<Table><Entidade>1</Entidade><Referencia>X</Referencia></Table>");
        for (int i = 0; i < count; ++i)
            reply += QStringLiteral("\n</a>");
        return reply;
    }
    reply = QStringLiteral("<NewDataSet>");
    for (int i = 0; i < count; ++i) {
        // One arg call fills all the "%1" places, so row 7 has Entidade 7, Nome "Cliente 7" and
        // Referencia R7. Referencia makes it a row for readPosSoapRows, and the Table element with
        // its code serves entitySearchRows.
        reply += QStringLiteral(
                     "<Table><Entidade>%1</Entidade><Nome>Cliente %1</Nome><Referencia>R%1</Referencia>"
                     "<Descricao>Artigo &amp; %1</Descricao><Quantidade>1</Quantidade><Valor>1,00</Valor>"
                     "</Table>\n")
                     .arg(i);
    }
    reply += QStringLiteral("</NewDataSet>");
    return shape == LargeShape::Carried ? inResult(reply) : reply;
}

}  // namespace

// Needed to use the enum as a column type. It stands after the unnamed namespace because the macro
// must be used at global scope.
Q_DECLARE_METATYPE(Failure)

class TestPosSoapRows : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void rowFailures_data();
    void rowFailures();
    void entityRows_data();
    void entityRows();
    void entityRowsOutliveTheirReader();
    void entityRowsOfMalformedReply();
    void largeRepliesAreReadWhole_data();
    void largeRepliesAreReadWhole();
};

void TestPosSoapRows::rows_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("rows");

    QTest::newRow(
        "plain rows: empty Referencia is a row, an element without a key is none, a repeated "
        "name keeps its first position and the later text, a row's element children are rows "
        "of their own")
        << recorded("rows_plain.xml")
        << "Numero_Linha=1;Referencia=CAFE;Descricao=Café & nata;Quantidade=2;Valor=0,80"
           " | Numero_Linha=2;Referencia=;Descricao=Bolo <rei>"
           " | Referencia=SEGUNDA;Descricao=Repetida"
           " | Tipo_Documento=FS;Numero_Documento=12"
           " | Talao=34;Mesa=5";

    const QString inner = QStringLiteral(
        "Referencia=AGUA50;Descricao=Água 50cl;Preco_Venda=1,00 | Talao=77;Nome=Loja & Cia"
        " | Referencia=PAO;Descricao=Pão;Preco_Venda=0,25");
    QTest::newRow("result element holding escaped markup") << recorded("rows_escaped_result.xml") << inner;
    QTest::newRow("the same markup escaped twice") << recorded("rows_escaped_twice.xml") << inner;
    // Rows from "XML_" leaves are moved ahead of the row that contains them, unlike rows from a
    // result element, which keep their place in the document.
    QTest::newRow("XML_ leaves joined into one document come first, and are no fields")
        << recorded("rows_xml_fields.xml")
        << "Referencia=L1;Descricao=Primeira | Referencia=L2;Descricao=Segunda | Talao=5;Tipo_Documento=FS";
    QTest::newRow("an empty XML_ leaf carries no document and is skipped")
        << recorded("rows_xml_field_empty.xml") << "Talao=5";
    QTest::newRow("an XML_ leaf of blanks only is skipped too")
        << "<r><Linha><Talao>5</Talao><XML_Linhas> \n\t </XML_Linhas></Linha></r>" << "Talao=5";
    QTest::newRow("prefixes on every element")
        << recorded("rows_prefixed.xml") << "Referencia=PREF;Descricao=Com prefixo";

    // The outer reply is decoded once when it starts as escaped markup. A second round of escaping
    // there is a parse failure, although inside a result element it is accepted.
    QTest::newRow("a reply that is escaped markup as a whole")
        << NorvaneService::xmlText(kLine) << "Referencia=FUNDO;Descricao=No fundo";
    QTest::newRow("escaped markup after leading blanks")
        << "\n  " + NorvaneService::xmlText(kLine) << "Referencia=FUNDO;Descricao=No fundo";
    QTest::newRow("a leaf named string")
        << inResult(kLine, "string") << "Referencia=FUNDO;Descricao=No fundo";
    QTest::newRow("a leaf named return")
        << inResult(kLine, "return") << "Referencia=FUNDO;Descricao=No fundo";
    // The name fits both the "XML_" rule and the result rule, so following each of them separately
    // would give the row twice.
    QTest::newRow("an XML_ leaf named like a result is read once")
        << inResult(kLine, "XML_MobResult") << "Referencia=FUNDO;Descricao=No fundo";
    QTest::newRow("rows of the result come where the result stands")
        << "<r><Linha><Talao>1</Talao></Linha><MobResult>" + NorvaneService::xmlText(kLine) +
               "</MobResult><Linha><Talao>2</Talao></Linha></r>"
        << "Talao=1 | Referencia=FUNDO;Descricao=No fundo | Talao=2";
    // The text of Notas comes out as plain markup because reading the XML removes one round of
    // escaping. It stays a field value and adds no row.
    QTest::newRow("markup in a leaf not named as a result is data")
        << "<r><Linha><Referencia>A</Referencia><Notas>" + NorvaneService::xmlText(kLine) +
               "</Notas></Linha></r>"
        << "Referencia=A;Notas=" + kLine;
    // Text without markup is passed over, whereas text that starts as markup but is not
    // well-formed ends the read with an exception.
    QTest::newRow("a result leaf whose text is no markup") << "<r><MobResult>OK</MobResult></r>"
                                                           << "";
    QTest::newRow("an empty result leaf") << "<r><MobResult/></r>"
                                          << "";
    QTest::newRow("the keys are matched exactly") << "<r><Linha><referencia>x</referencia></Linha></r>"
                                                  << "";
    QTest::newRow("fields are trimmed") << "<r><Linha><Talao>\n 7 \t</Talao></Linha></r>"
                                        << "Talao=7";
    QTest::newRow("a root that is a row") << "<Linha><Talao>1</Talao></Linha>"
                                          << "Talao=1";
    // Eight is the deepest nesting accepted; the ninth level is among the failures.
    QTest::newRow("text nested eight times is read")
        << nestedInResults(8) << "Referencia=FUNDO;Descricao=No fundo";
    QTest::newRow("eight levels, four of them by the &lt; rule")
        << nestedTwiceEscaped(4) << "Referencia=FUNDO;Descricao=No fundo";
    // The same words select the expired session message only when they stand in a fault.
    QTest::newRow("fault words outside a Fault element are data")
        << "<r><Linha><Talao>1</Talao><Obs>POS_SESSION_EXPIRED</Obs></Linha></r>"
        << "Talao=1;Obs=POS_SESSION_EXPIRED";
}

void TestPosSoapRows::rows() {
    QFETCH(QString, reply);
    QFETCH(QString, rows);
    QCOMPARE(describe(readPosSoapRows(reply)), rows);
}

void TestPosSoapRows::rowFailures_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<Failure>("failure");
    // Left empty for parse failures, where only the presence of a reader error is checked.
    QTest::addColumn<QString>("message");  // for format errors

    const QString expired = QStringLiteral("Sessão terminada. Volte a entrar no POS.");
    const QString fault = QStringLiteral("O servidor devolveu um erro SOAP.");
    const QString tooDeep = QStringLiteral("Resposta SOAP demasiado aninhada.");

    QTest::newRow("fault of an expired POS session")
        << recorded("fault_session_expired.xml") << Failure::Format << expired;
    QTest::newRow("fault with the words in lower case only")
        << recorded("fault_session_lower_case.xml") << Failure::Format << fault;
    QTest::newRow("any other fault") << recorded("fault_generic.xml") << Failure::Format << fault;
    QTest::newRow("the SOAP 1.2 fault of a status 500 reply")
        << recorded("fault_status_500.xml") << Failure::Format << fault;
    QTest::newRow("fault inside a carried document")
        << recorded("fault_nested_session_expired.xml") << Failure::Format << expired;
    // The row read before the fault is lost too, so a caller cannot take a partial result for a
    // complete one. A Fault without prefix or content is enough.
    QTest::newRow("fault beside rows: nothing is returned")
        << "<r><Linha><Talao>1</Talao></Linha><Fault/></r>" << Failure::Format << fault;
    QTest::newRow("text nested nine times") << nestedInResults(9) << Failure::Format << tooDeep;
    QTest::newRow("nine levels, four of them by the &lt; rule")
        << nestedTwiceEscaped(4, 1) << Failure::Format << tooDeep;
    QTest::newRow("markup escaped twice as the whole reply is not decoded twice")
        << NorvaneService::xmlText(NorvaneService::xmlText(kLine)) << Failure::Parse << QString();
    QTest::newRow("result text that is no document ends the read")
        << "<r><Linha><Talao>1</Talao></Linha><MobResult>&lt;b&gt;Olá</MobResult></r>" << Failure::Parse
        << QString();
    QTest::newRow("not XML") << "Service Unavailable" << Failure::Parse << QString();
    QTest::newRow("unclosed element") << "<r><Linha>" << Failure::Parse << QString();
    // Empty input is an error here, while PosIvaParser::parse answers it with an empty list.
    QTest::newRow("empty reply") << "" << Failure::Parse << QString();
    QTest::newRow("two root elements") << "<a/><b/>" << Failure::Parse << QString();
}

void TestPosSoapRows::rowFailures() {
    QFETCH(QString, reply);
    QFETCH(Failure, failure);
    QFETCH(QString, message);
    // The catch block that is entered tells the kind of failure, and its first comparison rejects
    // the wrong kind. Any other exception type is left to the test framework.
    try {
        readPosSoapRows(reply);
        QFAIL("no error");
    } catch (const PosXmlParseException& error) {
        QCOMPARE(failure, Failure::Parse);
        QVERIFY(!error.readerError().isEmpty());
    } catch (const FormatException& error) {
        QCOMPARE(failure, Failure::Format);
        QCOMPARE(error.message(), message);
    }
}

void TestPosSoapRows::entityRows_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("rows");

    // The two kinds are not mixed: once there are Table rows, the Empresa rows are left out.
    QTest::newRow("Table rows win over Empresa rows")
        << recorded("entity_table_and_empresa.xml") << "Table{1001} | Table{1002}";
    QTest::newRow("Empresa rows need a code and a name or tax number; the full name counts")
        << recorded("entity_empresa.xml") << "Empresa{1001} | Empresa{1003}";
    QTest::newRow("a data set carried in a leaf; a leaf that does not parse is skipped")
        << recorded("entity_nested_dataset.xml") << "Table{1001} | Table{1002}";
    QTest::newRow("a prefixed Table is no Table")
        << "<r><a:Table xmlns:a=\"x\"><Entidade>1</Entidade></a:Table></r>"
        << "";
    QTest::newRow("a document three levels down is searched")
        << entityNested(entityTables("3"), 3) << "Table{3}";
    // The fourth level is ignored without an exception, so the search is just empty.
    // readPosSoapRows, in contrast, fails beyond its own limit.
    QTest::newRow("text inside it is not followed") << entityNested(entityTables("4"), 4) << "";
    // Rows of several leaves are not joined. The data set in B is well-formed and has a row, but
    // the search has already ended with A.
    QTest::newRow("the first leaf with rows wins")
        << "<r><A>" + NorvaneService::xmlText(entityTables("1")) + "</A><B>" +
               NorvaneService::xmlText(entityTables("2")) + "</B></r>"
        << "Table{1}";
    // The Empresa in A has a name but no code, so it is no row and the search goes on to B.
    QTest::newRow("a leaf document without rows is passed over")
        << "<r><A>" + NorvaneService::xmlText(QStringLiteral("<x><Empresa><Nome>a</Nome></Empresa></x>")) +
               "</A><B>" + NorvaneService::xmlText(entityTables("2")) + "</B></r>"
        << "Table{2}";
    // The word alone is not enough. A holds "Table" without a bracket, and B decodes to an x
    // element around the word, so neither contains "<Table".
    QTest::newRow("leaf text that only names Table") << "<r><A>Table</A><B>&lt;x&gt;Table&lt;/x&gt;</B></r>"
                                                     << "";
    QTest::newRow("faults are not looked for") << recorded("fault_status_500.xml") << "";
    QTest::newRow("Table found at any depth of the document")
        << "<r><x><y><Table><Entidade>8</Entidade></Table></y></x></r>"
        << "Table{8}";
}

void TestPosSoapRows::entityRows() {
    QFETCH(QString, reply);
    QFETCH(QString, rows);
    QCOMPARE(describe(entitySearchRows(reply)), rows);
}

void TestPosSoapRows::entityRowsOutliveTheirReader() {
    // The rows of a carried data set live in a document that only they keep.
    QList<PosXmlElement> rows = entitySearchRows(recorded("entity_nested_dataset.xml"));
    QCOMPARE(rows.size(), 2);
    const PosXmlElement second = rows.takeLast();
    // Destroys the first row as well, so that from here on the second is the only element that can
    // keep the carried document alive.
    rows.clear();
    QCOMPARE(second.localName(), QStringLiteral("Table"));
    QCOMPARE(second.childText(u"Nome"), QStringLiteral("João Sousa"));
    // Asking for a child that does not exist gives an empty text, not an error.
    QCOMPARE(second.childText(u"Morada"), QString());
    QCOMPARE(second.childRow(),
             (Row{{"Entidade", "1002"}, {"Nome", "João Sousa"}, {"Contribuinte", "987654321"}}));
    QCOMPARE(second.childElements().size(), 3);
}

// Both the unclosed element and the null reply throw, because they are the outer reply; an
// unreadable leaf inside a readable reply is merely skipped.
void TestPosSoapRows::entityRowsOfMalformedReply() {
    QVERIFY_THROWS_EXCEPTION(PosXmlParseException, entitySearchRows(QStringLiteral("<r>")));
    QVERIFY_THROWS_EXCEPTION(PosXmlParseException, entitySearchRows(QString()));
}

void TestPosSoapRows::largeRepliesAreReadWhole_data() {
    // The shape travels as an int, since LargeShape is not declared as a metatype, and is cast
    // back in the test.
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("oneRow");

    QTest::newRow("plain rows") << int(LargeShape::Plain) << false;
    QTest::newRow("rows carried as text") << int(LargeShape::Carried) << false;
    QTest::newRow("one row under as many nested elements") << int(LargeShape::Deep) << true;
}

void TestPosSoapRows::largeRepliesAreReadWhole() {
    QFETCH(int, shape);
    QFETCH(bool, oneRow);
    // Every row of a large reply is read, whatever its shape. How the time grows with the
    // reply is measured by bench_pos_soap_rows, not here.
    for (const int size : {2000, 20000}) {
        const QString reply = largeReply(LargeShape(shape), size);
        // Both readers must agree on the count. For the deep shape it stays 1 at either size,
        // which also shows that the many enclosing elements, whose text includes that of the row,
        // are not taken for rows.
        QCOMPARE(readPosSoapRows(reply).size(), oneRow ? 1 : size);
        QCOMPARE(entitySearchRows(reply).size(), oneRow ? 1 : size);
    }
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QTEST_MAIN(TestPosSoapRows)
#include "tst_pos_soap_rows.moc"
