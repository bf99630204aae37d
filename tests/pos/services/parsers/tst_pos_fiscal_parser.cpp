/*
 * Checks how an XML reply of the back office becomes fiscal data. parseFields turns the leaves of
 * the reply, and of documents carried as text inside it, into an ordered map of names and values,
 * and parse picks each fiscal field out of such a map by a list of aliases. The tables pair a
 * reply, recorded or written in place, with the expected text of the whole map or of one field.
 * Helpers turn maps, optional texts and dates into plain strings, so that order, absence and time
 * zone can all be compared as text.
 */
#include <QFile>
#include <QTest>
#include <QTimeZone>
#include <optional>

#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "services/norvane_service.h"

namespace {

// Stops the whole run when the file cannot be opened. An empty string would not do, since a blank
// reply is valid input and would only give misleading results in the rows.
QString recorded(const QString& name) {
    QFile file(QStringLiteral(NORVANE_TEST_DATA_DIR "/pos/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recorded reply %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// Writes the map as name=value pairs in its own order, joined by semicolons, so a single
// comparison covers the names, the values and the order.
QString describe(const PosFieldMap& fields) {
    QStringList described;
    for (const auto& [name, value] : fields)
        described << name + u'=' + value;
    return described.join(u';');
}

// Absent and empty must not look alike: a missing value gives a marker text, while an empty one
// gives an empty string.
QString describe(const std::optional<QString>& text) { return text ? *text : QStringLiteral("<none>"); }

// `document` as the text of a `name` element.
QString carried(const QString& document, const QString& name = QStringLiteral("Result")) {
    // Both values go into one arg() call, which replaces the markers in a single pass. A percent
    // sign followed by a digit in the document is therefore left alone.
    return QStringLiteral("<%1>%2</%1>").arg(name, NorvaneService::xmlText(document));
}

// The document of `level` in a chain of `levels` levels, each carried in the one above
// as the text of a "Result" leaf, with one plain field "F<level>" at every level.
QString levelDocument(int level, int levels) {
    // Starts with the innermost document and wraps it from the inside out. For level 1 of 3, it
    // begins with the document holding F3, puts it as text into the one holding F2, and that one
    // into the one holding F1. When level equals levels the loop does not run and the plain
    // document is returned.
    QString text = QStringLiteral("<d%1><F%1>%1</F%1></d%1>").arg(levels);
    for (int k = levels - 1; k >= level; --k)
        text = QStringLiteral("<d%1><F%1>%1</F%1>%2</d%1>").arg(QString::number(k), carried(text));
    return text;
}

// The value of one PosFiscalData field by its name.
QString fieldOf(const PosFiscalData& data, const QString& field) {
    // Maps the names used in the tables to the fields. The pointers refer to data, so the values
    // are not copied and the table is valid only during the call.
    const std::pair<const char*, const std::optional<QString>*> texts[] = {
        {"documentNumber", &data.documentNumber},
        {"documentId", &data.documentId},
        {"documentType", &data.documentType},
        {"series", &data.series},
        {"atcud", &data.atcud},
        {"qrCode", &data.qrCode},
        {"hash", &data.hash},
        {"uniqueId", &data.uniqueId},
        {"companyName", &data.companyName},
        {"companyAddress", &data.companyAddress},
        {"companyNif", &data.companyNif},
        {"companyPhone", &data.companyPhone},
        {"companyHeader", &data.companyHeader},
        {"notes", &data.notes},
        {"netAmount", &data.netAmount},
        {"taxAmount", &data.taxAmount},
        {"discountAmount", &data.discountAmount},
        {"totalAmount", &data.totalAmount},
        {"certification", &data.certification},
        {"atSubmission", &data.atSubmission},
    };
    for (const auto& [name, value] : texts) {
        if (field == QLatin1StringView(name))
            return describe(*value);
    }
    // The customer's name and VAT number are plain strings, not optional ones. When absent they
    // read as empty and never give the marker text.
    if (field == u"customerName")
        return data.customerName;
    if (field == u"customerVat")
        return data.customerVat;
    // The letter at the end tells local time (L) from any other time specification (U), a
    // difference the comparison would otherwise miss. A date in UTC also carries the Z that Qt
    // writes, so it ends in "Z U".
    if (field == u"date")
        return data.date ? data.date->toString(Qt::ISODateWithMs) + u' ' +
                               (data.date->timeSpec() == Qt::LocalTime ? u'L' : u'U')
                         : QStringLiteral("<none>");
    // Reached when a row names a field that is not listed. qFatal does not return, so a misspelt
    // name ends the run instead of passing as an absent value.
    qFatal("unknown field %s", qPrintable(field));
}

}  // namespace

// Tables and tests come in pairs: a slot ending in _data fills the rows for the slot of the same
// name, and only largeReplyReadWhole stands alone.
class TestPosFiscalParser : public QObject {
    Q_OBJECT

private slots:
    void recordedDocument_data();
    void recordedDocument();
    void fieldMap_data();
    void fieldMap();
    void malformedReply_data();
    void malformedReply();
    void aliases_data();
    void aliases();
    void fiscalIdentity_data();
    void fiscalIdentity();
    void customerFromRow_data();
    void customerFromRow();
    void largeReplyReadWhole();
};

void TestPosFiscalParser::recordedDocument_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    const QString issued = recorded("fiscal_document.xml");
    // Adds a row that reads one field of the same recorded document and is named after that field,
    // so a failure shows at once which field is wrong.
    const auto issuedRow = [&](const char* field, const QString& value) {
        QTest::newRow(qPrintable(QStringLiteral("issued: ") + QLatin1StringView(field)))
            << issued << field << value;
    };
    issuedRow("documentNumber", "FS A/123");
    issuedRow("documentId", "4711");
    issuedRow("documentType", "FS");
    issuedRow("series", "A");
    // The reply gives no zone, so the time is taken as local time and ends in L.
    issuedRow("date", "2024-03-15T14:05:09.000 L");
    issuedRow("atcud", "JJ3K4L5M-123");
    issuedRow("qrCode", "A:500000000*B:999999990*C:PT*D:FS*E:N*F:20240315*G:FS A/123*H:JJ3K4L5M-123");
    issuedRow("hash", "Ab1c");
    issuedRow("uniqueId", "FS A/123");
    issuedRow("companyName", "Loja Exemplo, Lda");
    issuedRow("companyAddress", "Rua Direita 1, 1000-001 Lisboa");
    issuedRow("companyNif", "500000000");
    issuedRow("companyPhone", "210000000");
    // The header is markup carried as text and must arrive unchanged. Its paragraphs may not be
    // split into fields of their own.
    issuedRow("companyHeader", "<p>Loja Exemplo, Lda</p><p>Rua Direita 1<br/>1000-001 Lisboa</p>");
    issuedRow("customerName", "Maria Silva");
    issuedRow("customerVat", "123456789");
    issuedRow("notes", "Sem glúten");
    issuedRow("netAmount", "10,00");
    issuedRow("taxAmount", "2,30");
    issuedRow("discountAmount", "0,00");
    issuedRow("totalAmount", "12,30");
    issuedRow("certification", "Processado por programa certificado n.º 0000/AT");
    issuedRow("atSubmission", "2024-03-15");

    const QString pending = recorded("fiscal_pending.xml");
    QTest::newRow("pending: an empty number is none") << pending << "documentNumber"
                                                      << "<none>";
    // A zero ATCUD is kept as sent, whereas a zero QR code in the next row counts as absent. The
    // two fields follow different rules on purpose of the data they carry, so they cannot share
    // one lookup.
    QTest::newRow("pending: a zero ATCUD is kept") << pending << "atcud"
                                                   << "ATCUD:0";
    QTest::newRow("pending: QR data of 0 and empty is none") << pending << "qrCode"
                                                             << "<none>";
    // The same NIF is expected for the customer here and for the issuer in the next row, so one
    // field of a reply may serve both.
    QTest::newRow("pending: NIF is the customer's") << pending << "customerVat"
                                                    << "999999990";
    QTest::newRow("pending: and the issuer's") << pending << "companyNif"
                                               << "999999990";
    // No total is above zero, so the first one is given as it was sent. An amount of zero must not
    // turn into an absent one.
    QTest::newRow("pending: all totals zero give the first") << pending << "totalAmount"
                                                             << "0,00";
    QTest::newRow("pending: absent texts are none") << pending << "hash"
                                                    << "<none>";
    QTest::newRow("pending: no date") << pending << "date"
                                      << "<none>";

    // A blank reply is no error: it gives data without values, while a reply that is not
    // well-formed throws.
    QTest::newRow("blank reply: customer name empty") << "  \n"
                                                      << "customerName"
                                                      << "";
    QTest::newRow("blank reply: no number") << ""
                                            << "documentNumber"
                                            << "<none>";
    // A fault is read like any other document. Its fields hold no document number, so the absence
    // shows up here without an exception.
    QTest::newRow("fault: its own fields") << recorded("fault_generic.xml") << "documentNumber"
                                           << "<none>";
}

void TestPosFiscalParser::recordedDocument() {
    QFETCH(QString, reply);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QCOMPARE(fieldOf(PosFiscalParser::parse(reply), field), value);
}

void TestPosFiscalParser::fieldMap_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("fields");

    // Zeros are placeholders for a value that may follow under the same name. This row and the
    // next have the same result, so a real value wins whether it comes before or after the zero.
    QTest::newRow("Total 0,00 then 12,50 holds 12,50") << "<r><Total>0,00</Total><Total>12,50</Total></r>"
                                                       << "Total=12,50";
    QTest::newRow("Total 12,50 then 0,00 holds 12,50") << "<r><Total>12,50</Total><Total>0,00</Total></r>"
                                                       << "Total=12,50";
    // Only a zero gives way. Once 12,50 is stored, the later 13,00 is ignored.
    QTest::newRow("of two values the first stays") << "<r><Total>12,50</Total><Total>13,00</Total></r>"
                                                   << "Total=12,50";
    // The values 0, 0,000, 7 and 0 end as 7: the first value other than zero replaces what is
    // there, and the last zero cannot take its place.
    QTest::newRow("a zero gives way once: later zeros change nothing")
        << "<r><Total>0</Total><Total>0,000</Total><Total>7</Total><Total>0</Total></r>"
        << "Total=7";
    QTest::newRow("ATCUD:0 gives way to a code") << "<r><ATCUD>ATCUD:0</ATCUD><ATCUD>JJ-1</ATCUD></r>"
                                                 << "ATCUD=JJ-1";
    // Total takes the value 5, which comes after Nome, but stays where it first appeared. The
    // order matters because aliases found by their normalised names are searched in the order of
    // the map.
    QTest::newRow("a replaced value keeps its first position")
        << "<r><Total>0</Total><Nome>Ana</Nome><Total>5</Total></r>"
        << "Total=5;Nome=Ana";
    QTest::newRow("blank leaves are not stored, values are trimmed")
        << "<r><Nome>  </Nome><Obs/><Morada>\n Rua 1 \t</Morada></r>"
        << "Morada=Rua 1";
    // The element s:A has a child and so gives no field of its own. The prefix of s:B is dropped,
    // and the content of the CDATA section is stored as plain text.
    QTest::newRow("only leaves are fields, by local name")
        << "<s:r xmlns:s=\"x\"><s:A><s:B>1</s:B></s:A><C><![CDATA[a&b]]></C></s:r>"
        << "B=1;C=a&b";
    // The carrying element keeps its whole text as a value, and the inner fields follow it
    // directly, before the sibling that comes after it.
    QTest::newRow("a document carried as text is read too")
        << "<r>" + carried("<d><X>1</X></d>") + "<Y>2</Y></r>"
        << "Result=<d><X>1</X></d>;X=1;Y=2";
    // levelDocument(0, 3) holds F0 to F3. F1 and F2 come from the two carried documents that are
    // read, while F3 lies one level deeper and stays inside the text. The inner Result leaves do
    // not replace the first one, which already has a value.
    QTest::newRow("two levels down are read, the third is not")
        << levelDocument(0, 3) << "F0=0;Result=" + levelDocument(1, 3) + ";F1=1;F2=2";
    // The two paragraphs have no common root, so the text is not a document. It must be kept as a
    // value without causing an exception for the whole reply.
    QTest::newRow("text that only looks like markup is kept as data")
        << "<r><H>&lt;p&gt;a&lt;/p&gt;&lt;p&gt;b&lt;/p&gt;</H><X>1</X></r>"
        << "H=<p>a</p><p>b</p>;X=1";
    // A goes from 0 to 2 and keeps its place before B. The line breaks and blanks around the
    // elements must not create fields for Envelope, Body or Resp.
    QTest::newRow("an envelope around a carried document reads it once, in its order")
        << "<Envelope>\n <Body>\n  <Resp>\n   " + carried("<d><A>0</A><B>1</B><A>2</A></d>") +
               "\n  </Resp>\n </Body>\n</Envelope>"
        << "Result=<d><A>0</A><B>1</B><A>2</A></d>;A=2;B=1";
    QTest::newRow("the fields of a fault")
        << recorded("fault_generic.xml")
        << "faultcode=soap:Server;faultstring=Server was unable to process "
           "request. ---> Referencia inexistente";
    QTest::newRow("blank reply") << " \n\t"
                                 << "";
    // A null string is treated like a blank one and gives an empty map.
    QTest::newRow("no reply") << QString() << "";
}

void TestPosFiscalParser::fieldMap() {
    QFETCH(QString, reply);
    QFETCH(QString, fields);
    QCOMPARE(describe(PosFiscalParser::parseFields(reply)), fields);
}

void TestPosFiscalParser::malformedReply_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("unclosed") << "<r><Total>1</Total>";
    QTest::newRow("plain text") << "Bad Gateway";
    QTest::newRow("two roots") << "<a/><b/>";
    // XML predefines only five entities, and nbsp, known from HTML, is not one of them. Without a
    // declaration it makes the reply malformed.
    QTest::newRow("undeclared entity") << "<r>&nbsp;</r>";
}

void TestPosFiscalParser::malformedReply() {
    QFETCH(QString, reply);
    // Both entry points must throw the same exception type, so a caller can handle a broken reply
    // alike whichever of them it uses.
    QVERIFY_THROWS_EXCEPTION(PosXmlParseException, PosFiscalParser::parseFields(reply));
    QVERIFY_THROWS_EXCEPTION(PosXmlParseException, PosFiscalParser::parse(reply));
}

void TestPosFiscalParser::aliases_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    // Normalising ignores case and separators: NUMERO_DOCUMENTO, Numero-Documento and
    // NUMERODOCUMENTO all match the same alias.
    QTest::newRow("upper-case name found by its normalised form")
        << "<r><NUMERO_DOCUMENTO>FS 1</NUMERO_DOCUMENTO></r>"
        << "documentNumber"
        << "FS 1";
    QTest::newRow("hyphen for the underscore") << "<r><Numero-Documento>FS 2</Numero-Documento></r>"
                                               << "documentNumber"
                                               << "FS 2";
    // Exact names are searched first over the whole map. The lower-case name comes earlier in the
    // reply but matches only when normalised, so B wins.
    QTest::newRow("an exact alias beats an earlier normalised match")
        << "<r><numero_documento>A</numero_documento><Numero_Documento>B</Numero_Documento></r>"
        << "documentNumber"
        << "B";
    // Both names are exact aliases. The order of the alias list decides, not that of the reply, so
    // the second element is taken.
    QTest::newRow("aliases are tried in their order")
        << "<r><NumDocumento>2</NumDocumento><Numero_Documento>1</Numero_Documento></r>"
        << "documentNumber"
        << "1";
    // Neither name is exact, so the order of the reply decides, the opposite of the row above.
    QTest::newRow("normalised matches in the map's order")
        << "<r><numdocumento>2</numdocumento><NUMERODOCUMENTO>1</NUMERODOCUMENTO></r>"
        << "documentNumber"
        << "2";
    QTest::newRow("header by its accented name")
        << QStringLiteral("<r><Cabeçalho>Olá</Cabeçalho></r>") << "companyHeader" << QStringLiteral("Olá");
    QTest::newRow("header by a dotted name") << "<r><UE.Empresa.Cabecalho>H</UE.Empresa.Cabecalho></r>"
                                             << "companyHeader"
                                             << "H";
    // For amounts the search goes on past a zero: the first alias with a value above zero wins,
    // here 15,00 over the earlier 0,00.
    QTest::newRow("Valor_Total 0,00 and Total 15,00")
        << "<r><Valor_Total>0,00</Valor_Total><Total>15,00</Total></r>"
        << "totalAmount"
        << "15,00";
    QTest::newRow("both 0,00") << "<r><Valor_Total>0,00</Valor_Total><Total>0,00</Total></r>"
                               << "totalAmount"
                               << "0,00";
    // -5,00 is skipped because the test is "above zero", not "other than zero".
    QTest::newRow("a negative total is no amount above zero")
        << "<r><Valor_Total>-5,00</Valor_Total><TotalDocumento>5,00</TotalDocumento></r>"
        << "totalAmount"
        << "5,00";
    // The point separates thousands and the comma decimals, so 1.234,56 counts as more than zero.
    // The text is returned as sent, not reformatted.
    QTest::newRow("money read with thousands points") << "<r><Impostos>0,00</Impostos><IVA>1.234,56</IVA></r>"
                                                      << "taxAmount"
                                                      << "1.234,56";
    // Total is an exact alias but holds zero, so the search goes on to the normalised names and
    // finds 9,00 under valor_total.
    QTest::newRow("money by normalised name after the exact ones")
        << "<r><valor_total>9,00</valor_total><Total>0</Total></r>"
        << "totalAmount"
        << "9,00";
    QTest::newRow("QR code: 0 and an empty text give none") << "<r><QRCode>0</QRCode><QrData/></r>"
                                                            << "qrCode"
                                                            << "<none>";
    // 0,00 counts as zero for a QR code too, so the next alias is used although the text is not a
    // bare 0.
    QTest::newRow("QR code: the first that is not zero") << "<r><QRCode>0,00</QRCode><QR>A:1</QR></r>"
                                                         << "qrCode"
                                                         << "A:1";
    QTest::newRow("an ATCUD of 0 is kept as sent") << "<r><ATCUD>0</ATCUD></r>"
                                                   << "atcud"
                                                   << "0";
    // No search for a better value takes place here: the first ATCUD found is final, unlike the QR
    // code above. A caller has to judge a zero itself.
    QTest::newRow("the first ATCUD wins even when zero")
        << "<r><ATCUD>0</ATCUD><CodigoATCUD>JJ-1</CodigoATCUD></r>"
        << "atcud"
        << "0";
    // The blank after the colon makes no difference: the text still counts as zero, and a zero is
    // no hash.
    QTest::newRow("hash: ATCUD-like zero is no hash") << "<r><Hash>ATCUD: 0</Hash></r>"
                                                      << "hash"
                                                      << "<none>";
    QTest::newRow("customer name empty when none") << "<r><Outro>x</Outro></r>"
                                                   << "customerName"
                                                   << "";
    QTest::newRow("customer name by a later alias") << "<r><NomeCliente>Rui</NomeCliente></r>"
                                                    << "customerName"
                                                    << "Rui";
    QTest::newRow("issuer by its own name") << "<r><Empresa>Loja</Empresa><Nome>Rui</Nome></r>"
                                            << "companyName"
                                            << "Loja";
    // A blank is accepted in place of the T between the date and the time.
    QTest::newRow("date and time separated by a blank") << "<r><Data>2024-03-15 14:05:09</Data></r>"
                                                        << "date"
                                                        << "2024-03-15T14:05:09.000 L";
    QTest::newRow("date alone") << "<r><Data>2024-03-15</Data></r>"
                                << "date"
                                << "2024-03-15T00:00:00.000 L";
    QTest::newRow("minutes without seconds") << "<r><Date>2024-03-15T09:30</Date></r>"
                                             << "date"
                                             << "2024-03-15T09:30:00.000 L";
    // 14:05:09 at one hour ahead of UTC is 13:05:09 in UTC. The fraction .1234 is cut to
    // milliseconds, which gives .123.
    QTest::newRow("fraction and zone") << "<r><Date>2024-03-15T14:05:09.1234+01:00</Date></r>"
                                       << "date"
                                       << "2024-03-15T13:05:09.123Z U";
    QTest::newRow("UTC designator") << "<r><Date>2024-03-15T14:05:09Z</Date></r>"
                                    << "date"
                                    << "2024-03-15T14:05:09.000Z U";
    QTest::newRow("day/month/year gives no date") << "<r><Data>15/03/2024</Data></r>"
                                                  << "date"
                                                  << "<none>";
    // February 2024 has 29 days. The 30th must give no date and may not roll over into March.
    QTest::newRow("an impossible day gives no date") << "<r><Data>2024-02-30</Data></r>"
                                                     << "date"
                                                     << "<none>";
    // The first alias that is present decides, even when its text is not a date. The valid date
    // under Data is not used as a substitute, unlike with amounts, where the search goes on.
    QTest::newRow("an earlier alias with no date wins") << "<r><Data_Documento>ontem</Data_Documento>"
                                                           "<Data>2024-03-15</Data></r>"
                                                        << "date"
                                                        << "<none>";
}

void TestPosFiscalParser::aliases() {
    QFETCH(QString, reply);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QCOMPARE(fieldOf(PosFiscalParser::parse(reply), field), value);
}

void TestPosFiscalParser::fiscalIdentity_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("identity");

    QTest::newRow("a document number") << "<r><Numero_Documento>FS A/1</Numero_Documento></r>" << true;
    QTest::newRow("an ATCUD code") << "<r><ATCUD>JJ-1</ATCUD></r>" << true;
    QTest::newRow("QR data") << "<r><QRCode>A:1</QRCode></r>" << true;
    // Keeping a value and accepting it as proof of identity are separate questions: the ATCUD
    // field still holds the 0, but it does not make the document an issued one.
    QTest::newRow("ATCUD 0 is kept but is no identity") << "<r><ATCUD>0</ATCUD></r>" << false;
    QTest::newRow("ATCUD:0") << "<r><ATCUD>ATCUD:0</ATCUD></r>" << false;
    // The check compares the text and not the number, so 0,00 passes although it is zero as an
    // amount.
    QTest::newRow("ATCUD 0,00 counts: only a bare 0 does not") << "<r><ATCUD>0,00</ATCUD></r>" << true;
    // This document has an ATCUD of zero and neither a number nor QR data, so none of the three
    // marks of identity is there.
    QTest::newRow("recorded pending document") << recorded("fiscal_pending.xml") << false;
    QTest::newRow("recorded issued document") << recorded("fiscal_document.xml") << true;
    QTest::newRow("nothing") << "<r/>" << false;
}

void TestPosFiscalParser::fiscalIdentity() {
    QFETCH(QString, reply);
    QFETCH(bool, identity);
    QCOMPARE(PosFiscalParser::parse(reply).hasFiscalIdentity(), identity);
}

void TestPosFiscalParser::customerFromRow_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vat");

    // Values are trimmed on reading, so " Ana " gives Ana.
    QTest::newRow("exact names") << Row{{"Nome", " Ana "}, {"Contribuinte", "123"}} << "Ana"
                                 << "123";
    // A blank value counts as missing, and the search moves on to the next alias instead of giving
    // an empty name.
    QTest::newRow("a blank first alias gives way")
        << Row{{"Nome", " "}, {"Nome_Cliente", "Rui"}, {"Nif", "9"}} << "Rui"
        << "9";
    QTest::newRow("normalised names") << Row{{"NOME-CLIENTE", "Eva"}, {"nif_cliente", "7"}} << "Eva"
                                      << "7";
    QTest::newRow("NIF alone is the customer's") << Row{{"NIF", "500"}} << ""
                                                 << "500";
    QTest::newRow("nothing") << Row{{"Referencia", "X"}} << ""
                             << "";
}

void TestPosFiscalParser::customerFromRow() {
    QFETCH(Row, row);
    QFETCH(QString, name);
    QFETCH(QString, vat);
    QCOMPARE(PosFiscalParser::customerNameFromFields(row), name);
    QCOMPARE(PosFiscalParser::customerVatFromFields(row), vat);

    // The same values are put into the other container. Both overloads must give the same answers,
    // so a customer reads alike from a row and from a parsed reply.
    PosFieldMap fields;
    for (const auto& [key, value] : row)
        fields.insert(key, value);
    QCOMPARE(PosFiscalParser::customerNameFromFields(fields), name);
    QCOMPARE(PosFiscalParser::customerVatFromFields(fields), vat);
}

void TestPosFiscalParser::largeReplyReadWhole() {
    // Rows of the same fields, and as many fields of names of their own: every field is
    // read (the time it takes is measured by bench_pos_fiscal_replies).
    const auto reply = [](int count) {
        // Each table repeats Total and adds one name of its own, and the whole document is then
        // carried as text inside an envelope. A large reply thus passes through the reading of
        // carried documents as well.
        QString document = QStringLiteral("<NewDataSet>");
        for (int i = 0; i < count; ++i)
            document += QStringLiteral("<Table><Total>0,00</Total><Valor_%1>%1</Valor_%1></Table>").arg(i);
        document += QStringLiteral("</NewDataSet>");
        return QStringLiteral("<Envelope><Body>%1</Body></Envelope>").arg(carried(document));
    };
    const PosFiscalData data = PosFiscalParser::parse(reply(20000));
    // The 20000 names of their own plus Total, stored once however often it repeats, plus Result,
    // the element that carries the document.
    QCOMPARE(data.fields.size(), 20000 + 2);
    // Every Total is zero, so none replaces the first, and the amount falls back to that first
    // zero.
    QCOMPARE(describe(data.totalAmount), QStringLiteral("0,00"));
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestPosFiscalParser)
#include "tst_pos_fiscal_parser.moc"
