/*
 * Checks which rows PosIvaParser::parse finds in recorded and inline replies, including documents
 * carried as escaped text inside an element. The data functions supply a reply and its expected
 * text, and the test of the same name parses the reply and compares the rows through toString, so
 * field values, row order and repeats are checked together. Separate tests cover replies that must
 * throw and a carried document of 20000 rows.
 */
#include <QFile>
#include <QTest>

#include "pos/services/parsers/pos_iva_parser.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "services/norvane_service.h"

namespace {

// A recording that cannot be opened ends the run through qFatal. Returning empty text instead
// would let the fault case pass, because a blank reply gives no rows either.
QString recorded(const QString& name) {
    QFile file(QStringLiteral(NORVANE_TEST_DATA_DIR "/pos/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recorded reply %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// An empty list joins to an empty string, so a case that expects "" expects no rows at all.
QString describe(const QList<PosIvaSummary>& rows) {
    QStringList described;
    for (const PosIvaSummary& row : rows)
        described << row.toString();
    return described.join(QStringLiteral(" | "));
}

// Both values go into one arg call, which fills the places in a single pass, so a "%1" inside the
// document would stay as it is.
QString carried(const QString& document, const QString& name = QStringLiteral("Result")) {
    return QStringLiteral("<%1>%2</%1>").arg(name, NorvaneService::xmlText(document));
}

const QString kSummary = QStringLiteral(
    "<NewDataSet><Table><Imposto>IVA</Imposto><Taxa>23</Taxa><Incidencia>10,00</Incidencia><Valor>2,30</"
    "Valor>"
    "</Table></NewDataSet>");
// The toString form of the one row in kSummary. It has no Lei element, hence the empty "lei="; the
// two constants must change together.
const QString kSummaryRow =
    QStringLiteral("PosIvaSummary(imposto=IVA, incidencia=10,00, taxa=23, lei=, valor=2,30)");

// The summary document carried `levels` levels down.
QString carriedLevels(int levels) {
    QString text = kSummary;
    // Each pass escapes the text of the pass before once more. With levels = 2, a Resposta holds a
    // Result whose text is another Resposta, whose Result text is kSummary; with 0 the summary
    // comes back bare.
    for (int i = 0; i < levels; ++i)
        text = QStringLiteral("<Resposta>%1</Resposta>").arg(carried(text));
    return text;
}

}  // namespace

class TestPosIvaParser : public QObject {
    Q_OBJECT

private slots:
    void summaries_data();
    void summaries();
    void malformedReply();
    void summaryText_data();
    void summaryText();
    void largeReplyReadWhole();
};

void TestPosIvaParser::summaries_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("rows");

    QTest::newRow(
        "plain elements: prefixed children, a lone Lei gives none, the first non-empty value of a "
        "repeated name, names matched in their normalised form")
        << recorded("iva_plain.xml")
        << "PosIvaSummary(imposto=, incidencia=10,00, taxa=23, lei=, valor=2,30)"
           " | PosIvaSummary(imposto=IVA, incidencia=4,00, taxa=6, lei=, valor=0,24)"
           " | PosIvaSummary(imposto=, incidencia=, taxa=13, lei=, valor=1,30)";
    QTest::newRow("a carried document enclosed by elements holding nothing else gives each row once")
        << recorded("iva_embedded.xml")
        << "PosIvaSummary(imposto=IVA, incidencia=10,00, taxa=23, lei=, valor=2,30)"
           " | PosIvaSummary(imposto=IVA, incidencia=5,00, taxa=0, lei=M07 - Isento artigo 9.º do CIVA, "
           "valor=0,00)";
    // The whole text of Body is "OK" followed by the document, which is not well-formed XML, so
    // the row can only come from the Result element itself.
    QTest::newRow("a carried document beside other text is read from its holder")
        << "<Envelope><Body><Status>OK</Status>" + carried(kSummary) + "</Body></Envelope>" << kSummaryRow;
    // Body's whole text here is the document with blanks around it, the same content that Result
    // holds, yet the row must appear only once.
    QTest::newRow("a carried document between blank-only elements is read once")
        << "<Envelope><Header/><Body>\n  <Aviso> </Aviso>" + carried(kSummary) + "<Fim/>\n</Body></Envelope>"
        << kSummaryRow;
    QTest::newRow("two documents, each read once")
        << "<r>" + carried(kSummary) + carried(kSummary) + "</r>" << kSummaryRow + " | " + kSummaryRow;
    QTest::newRow("rows of a carried document come where it stands")
        << "<r><A><Taxa>6</Taxa></A>" + carried(kSummary) + "<B><Taxa>13</Taxa></B></r>"
        << "PosIvaSummary(imposto=, incidencia=, taxa=6, lei=, valor=) | " + kSummaryRow +
               " | PosIvaSummary(imposto=, incidencia=, taxa=13, lei=, valor=)";
    QTest::newRow("two levels down are read") << carriedLevels(2) << kSummaryRow;
    // Past the second level the text is left unread without an exception, so the result is simply
    // empty.
    QTest::newRow("three levels down are not") << carriedLevels(3) << "";
    // The text of A decodes to an unclosed b element. Only a malformed outer reply throws; a
    // malformed carried text must not cost the rows of its neighbours.
    QTest::newRow("a carried text that does not parse is skipped")
        << "<r><A>&lt;b&gt;sem fim</A>" + carried(kSummary) + "</r>" << kSummaryRow;
    // The name decides, not the position: Imposto comes first in the reply, but the value of
    // Impostos is taken.
    QTest::newRow("Impostos before Imposto")
        << "<r><Imposto>IS</Imposto><Impostos>IVA</Impostos></r>"
        << "PosIvaSummary(imposto=IVA, incidencia=, taxa=, lei=, valor=)";
    QTest::newRow("a child element counts with its whole text")
        << "<r><Valor><a>1</a><b>,50</b></Valor></r>"
        << "PosIvaSummary(imposto=, incidencia=, taxa=, lei=, valor=1,50)";
    // Taxa is the root here, so no element encloses it that could form the row.
    QTest::newRow("leaves alone give no row") << "<Taxa>23</Taxa>"
                                              << "";
    QTest::newRow("a fault has no rows") << recorded("fault_status_500.xml") << "";
    QTest::newRow("blank reply") << "  \n"
                                 << "";
    QTest::newRow("no reply") << QString() << "";
}

void TestPosIvaParser::summaries() {
    QFETCH(QString, reply);
    QFETCH(QString, rows);
    QCOMPARE(describe(PosIvaParser::parse(reply)), rows);
}

void TestPosIvaParser::malformedReply() {
    QVERIFY_THROWS_EXCEPTION(PosXmlParseException, PosIvaParser::parse(QStringLiteral("<r><Taxa>23</Taxa>")));
    // Text that is not XML throws, unlike the blank and null replies above, which give an empty
    // list.
    QVERIFY_THROWS_EXCEPTION(PosXmlParseException, PosIvaParser::parse(QStringLiteral("Bad Gateway")));
}

void TestPosIvaParser::summaryText_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hasAnyValue");

    QTest::newRow("rate, base and amount")
        << "<r><Taxa>23</Taxa><Incidencia>10,00</Incidencia><Valor>2,30</Valor></r>"
        << "PosIvaSummary(imposto=, incidencia=10,00, taxa=23, lei=, valor=2,30)" << true;
    QTest::newRow("a law with a rate")
        << "<r><Taxa>0</Taxa><Lei>M07</Lei></r>"
        << "PosIvaSummary(imposto=, incidencia=, taxa=0, lei=M07, valor=)" << true;
}

void TestPosIvaParser::summaryText() {
    QFETCH(QString, reply);
    QFETCH(QString, text);
    QFETCH(bool, hasAnyValue);
    const QList<PosIvaSummary> rows = PosIvaParser::parse(reply);
    // A failed QCOMPARE leaves the function, so first() below is not reached with an empty list.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toString(), text);
    QCOMPARE(rows.first().hasAnyValue(), hasAnyValue);
    QVERIFY(!PosIvaSummary{}.hasAnyValue());
    // Fields of blanks only count as no value. The parentheses around the braced list keep its
    // commas from being read as separate macro arguments.
    QVERIFY(!PosIvaSummary({" ", "\t", "", "", "\n"}).hasAnyValue());
}

void TestPosIvaParser::largeReplyReadWhole() {
    const auto reply = [](int count) {
        QString document = QStringLiteral("<NewDataSet>");
        for (int i = 0; i < count; ++i)
            document +=
                QStringLiteral("<Table><Imposto>IVA</Imposto><Taxa>%1</Taxa><Valor>1,00</Valor></Table>")
                    .arg(i);
        document += QStringLiteral("</NewDataSet>");
        return QStringLiteral("<Envelope><Body><Resp>%1</Resp></Body></Envelope>").arg(carried(document));
    };
    const QList<PosIvaSummary> rows = PosIvaParser::parse(reply(20000));
    // The exact count also fails if Envelope, Body or Resp, whose whole text is the same document,
    // gave the rows again. Numbering starts at 0, so the last rate is 19999.
    QCOMPARE(rows.size(), 20000);
    QCOMPARE(rows.last().taxa, QStringLiteral("19999"));
}

QTEST_MAIN(TestPosIvaParser)
#include "tst_pos_iva_parser.moc"
