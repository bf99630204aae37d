/*
 * Checks how ClassicPosRepository reads the replies of a SOAP point-of-sale server and how it
 * loads the layout of families and articles. The first group of tests calls its static functions
 * with literal replies, which may hold further XML as escaped text several levels deep. The second
 * group runs loadLayout() against a local back office: it reads POS.XML, then POS.Catalog for
 * missing images, and hands back a ClassicLayout that setLayout() puts into the repository.
 * Results and exceptions are turned into strings, so one expected column covers both. A fresh back
 * office and fresh GlobalData are set up for each run.
 */
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/session/pos_session_navigation.h"
#include "services/base/format_exception.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_layout_images.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

// The tests compare these messages in full, so a change of wording in the repository has to be
// made here too. They also tell apart failures of one exception type: a reply that never came, a
// fault in it, and a reply without families all arrive as PosStateError.
const QString kNoReply = QStringLiteral("Sem resposta do servidor SOAP.");
const QString kLayoutFault = QStringLiteral("Erro SOAP ao ler o XML do POS.");
const QString kNoFamilies = QStringLiteral("O servidor não devolveu as famílias de artigos.");
const QString kRowsFault = QStringLiteral("O servidor SOAP devolveu um erro.");
const QString kNotConfirmed =
    QStringLiteral("Sem confirmação do servidor. Atualize o talão antes de repetir.");
const QString kChangeFault = QStringLiteral("O servidor devolveu um erro.");
const QString kRefused = QStringLiteral("O servidor recusou a operação.");

// Text escaped once, as XML carried inside an element's text.
QString esc(QString text) {
    // The ampersand must go first. Replaced last, it would also hit the ampersands just written,
    // and "<" would end as "&amp;lt;" instead of "&lt;".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

// `levels` times: the text as the escaped content of a leaf of a new document.
QString nested(QString xml, int levels) {
    // Every round escapes what the earlier rounds wrapped, so the innermost document is reached
    // after exactly `levels` steps of parsing and reading the text. With 0 the text comes back
    // unchanged, and with 2 its "<" is written as "&amp;lt;". The depth limits below are measured
    // with this.
    for (int i = 0; i < levels; ++i)
        xml = QStringLiteral("<Level><Result>") + esc(xml) + QStringLiteral("</Result></Level>");
    return xml;
}

// A SOAP reply whose result holds `xml` as text.
QString soapWith(const QString& xml) {
    // The wrapper itself costs one level: `xml` becomes readable after the envelope has been
    // parsed once. Combined with nested(xml, 2) it therefore lies three levels down.
    return QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<MobResponse><MobResult>") +
           esc(xml) + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

// The second family has no Codigo on purpose. A parser that invents a code or drops the family
// would change the summary, where the missing attribute shows as "-".
const QString kFamilies = QStringLiteral(
    "<Familias><Codigo_Familia Codigo=\"1\" Descricao=\"Bebidas\"><Produto Codigo_Produto=\"101\"/>"
    "<Produto Codigo_Produto=\"102\"/></Codigo_Familia><Codigo_Familia Descricao=\"Sem código\"/>"
    "</Familias>");
const QString kFamiliesSummary = QStringLiteral("1/Bebidas[101,102] -/Sem código[]");

const QString kFault = QStringLiteral(
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
    "<faultcode>soap:Server</faultcode><faultstring>erro</faultstring></soap:Fault></soap:Body></"
    "soap:Envelope>");

// "code/description[products]" per family; "-" for a family without a code.
QString summary(const QList<ClassicLayoutFamily>& families) {
    // A missing Codigo attribute and an empty one look different in the result: the first gives
    // "-/...", the second "/...". A missing Descricao shows as nothing between the slash and the
    // bracket, as in "A/[]".
    QStringList parts;
    for (const ClassicLayoutFamily& family : families) {
        QStringList products;
        for (const Row& product : family.products)
            products.append(product.value(u"Codigo_Produto"));
        parts.append((family.attributes.contains(u"Codigo") ? family.attributes.value(u"Codigo")
                                                            : QStringLiteral("-")) +
                     u'/' + family.attributes.value(u"Descricao") + u'[' + products.join(u',') + u']');
    }
    return parts.join(u' ');
}

QString summary(const QList<Row>& rows) {
    QStringList parts;
    for (const Row& row : rows) {
        // Fields are written in the order in which the row yields them. The case of a repeated
        // field depends on that, since it checks the position as well as the value.
        QStringList fields;
        for (const auto& [name, value] : row)
            fields.append(name + u'=' + value);
        parts.append(fields.join(u','));
    }
    return parts.join(QStringLiteral(" | "));
}

// The outcome of a call: its result, or "state: <message>" / "xml" / "format: <message>".
QString outcomeOf(const std::function<QString()>& run) {
    // An exception outside these three types is not turned into text and leaves the function, so a
    // test that did not expect it fails. For malformed XML the message is dropped, because it
    // depends on the reader and tst_pos_xml_tree.cpp covers its form.
    try {
        return run();
    } catch (const PosStateError& e) {
        return QStringLiteral("state: ") + e.message();
    } catch (const PosXmlParseException&) {
        return QStringLiteral("xml");
    } catch (const FormatException& e) {
        return QStringLiteral("format: ") + e.message();
    }
}

// The defaults describe a ticket that openTicket() accepts: numbered, of type FS, neither
// cancelled nor closed, in state A. A case then spoils one field, so a "none" result can be traced
// to that field alone.
Row ticket(const QString& talao, const QString& mesa,
           const QString& date = QStringLiteral("2026-03-01 10:00:00")) {
    return Row{{QStringLiteral("Talao"), talao},
               {QStringLiteral("Mesa"), mesa},
               {QStringLiteral("Tipo_Documento"), QStringLiteral("FS")},
               {QStringLiteral("Anulado"), QStringLiteral("0")},
               {QStringLiteral("Fechado"), QStringLiteral("0")},
               {QStringLiteral("Estado"), QStringLiteral("A")},
               {QStringLiteral("Data_Talao"), date}};
}

// The row is taken by value, so the caller's row stays as it was. The cases count on insert
// replacing an existing field: ticket() sets Fechado to "0", and with() has to turn it into "1".
Row with(Row row, const QString& name, const QString& value) {
    row.insert(name, value);
    return row;
}

}  // namespace

// Test columns travel through QVariant, which needs these types known to the meta-type system. The
// declarations must come before the addColumn and QFETCH calls that use them.
Q_DECLARE_METATYPE(QList<Row>)
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(std::optional<PosReply>)

class TestClassicPosRepository : public QObject {
    Q_OBJECT

private slots:
    // Qt Test treats these three names specially: initTestCase runs once before the tests, init
    // and cleanup around every test function and, for table-driven ones, around every row.
    void initTestCase();
    void init();
    void cleanup();

    void parseLayout_data();
    void parseLayout();
    void rows_data();
    void rows();
    void rowsOfALargeReplyAllRead();
    void openTicket_data();
    void openTicket();
    void requireNoFault_data();
    void requireNoFault();
    void imageUri_data();
    void imageUri();

    void loadLayoutBuildsTheLists();
    void loadLayoutSendsTheCompactReads();
    void catalogueFailureIsIgnored_data();
    void catalogueFailureIsIgnored();
    void layoutFailureKeepsTheLists_data();
    void layoutFailureKeepsTheLists();
    void sessionExpiryInTheCatalogueEndsTheLoad();
    void readOutlivesItsRepository_data();
    void readOutlivesItsRepository();

private:
    // Declared as a member so that the directory lasts for the whole run. It is deleted with its
    // contents when destroyed, and the preferences file set in initTestCase() lies in it.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    GlobalData m_data;
};

// The certificate has to be trusted before a repository connects, as init() makes the back office
// listen with it. Preferences go to a file in the temporary directory, so the run uses its own
// store.
void TestClassicPosRepository::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

// A new back office per row means that scripted replies, held requests and the request log cannot
// leak from one case into the next. If the QVERIFY here fails, Qt Test skips the test function.
// The session is opened on this same instance, so its id is valid for the requests that follow.
void TestClassicPosRepository::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosLayoutImageActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = GlobalData{};
    m_data.companyCode = QStringLiteral("x");
    m_data.sessionId = m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x"));
    setPosAddress(m_data, m_backOffice->endpoint().toString());
    // The path of this base differs on purpose from where the images are expected. The layout
    // tests look for them under /img/ at the root of the server, which shows that /loja/fotos
    // contributes just its host and port.
    m_data.imageBasePath = m_backOffice->url(QStringLiteral("/loja/fotos")).toString();
}

// Runs after the test function has returned, so the repositories created in it as local variables
// are gone before the server they talked to.
void TestClassicPosRepository::cleanup() { m_backOffice.reset(); }

void TestClassicPosRepository::parseLayout_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the reply itself") << kFamilies << kFamiliesSummary;
    // Elements are matched by local name, so a namespace prefix makes no difference.
    QTest::newRow("a prefixed Familias")
        << QStringLiteral(
               "<a:Familias xmlns:a=\"urn:a\"><a:Codigo_Familia Codigo=\"7\" Descricao=\"D\"/></a:Familias>")
        << QStringLiteral("7/D[]");
    QTest::newRow("held as text in the SOAP result") << soapWith(kFamilies) << kFamiliesSummary;
    // Two levels have to be opened here: the SOAP result holds <S>, and the XML_Familias field in
    // it holds the families as escaped text again.
    QTest::newRow("escaped inside an XML_ field of the result")
        << soapWith(QStringLiteral("<S><XML_Familias>") + esc(kFamilies) +
                    QStringLiteral("</XML_Familias></S>"))
        << kFamiliesSummary;
    // The cut after 40 characters falls inside the first family's start tag, right after ` Des` of
    // its Descricao attribute. Neither half can be parsed alone, so the XML_ fields must be joined
    // in document order first, and the Other element between them must be left out.
    QTest::newRow("split over two XML_ fields, joined")
        << QStringLiteral("<S><XML_A>") + esc(kFamilies.left(40)) +
               QStringLiteral("</XML_A><Other>x</Other><XML_B>") + esc(kFamilies.mid(40)) +
               QStringLiteral("</XML_B></S>")
        << kFamiliesSummary;
    // Parsing undoes one escaping and leaves text that starts with "&lt;" instead of "<". It has
    // to be unescaped once more before it can be recognised as XML.
    QTest::newRow("escaped twice: the &lt; unwrapping")
        << QStringLiteral("<S><R>") + esc(esc(kFamilies)) + QStringLiteral("</R></S>") << kFamiliesSummary;
    // These two rows fix the depth limit from both sides. Beyond it the search ends as if no
    // families were there and reports kNoFamilies, without a parse error. rows() has a lower limit
    // of five.
    QTest::newRow("six levels down is found") << nested(kFamilies, 6) << kFamiliesSummary;
    QTest::newRow("seven levels down is not")
        << nested(kFamilies, 7) << QStringLiteral("state: ") + kNoFamilies;
    QTest::newRow("no Familias") << soapWith(QStringLiteral("<S><Table><A>1</A></Table></S>"))
                                 << QStringLiteral("state: ") + kNoFamilies;
    // An empty list is a valid answer and differs from a reply without any Familias element, which
    // is an error.
    QTest::newRow("an empty Familias gives no families") << QStringLiteral("<S><Familias/></S>") << QString();
    QTest::newRow("the first Familias wins") << QStringLiteral(
                                                    "<S><Familias><Codigo_Familia Codigo=\"A\"/></Familias>"
                                                    "<Familias><Codigo_Familia Codigo=\"B\"/></Familias></S>")
                                             << QStringLiteral("A/[]");
    // The order is the reverse of that in rows(), where the embedded rows come first. Here a
    // Familias in the document at hand ends the search before the XML_ text is considered.
    QTest::newRow("this level's Familias before embedded ones")
        << QStringLiteral("<S><XML_F>") +
               esc(QStringLiteral("<Familias><Codigo_Familia Codigo=\"in\"/></Familias>")) +
               QStringLiteral("</XML_F><Familias><Codigo_Familia Codigo=\"out\"/></Familias></S>")
        << QStringLiteral("out/[]");
    QTest::newRow("only direct children are families, only their direct Produto children articles")
        << QStringLiteral(
               "<Familias><G><Codigo_Familia Codigo=\"deep\"/></G><Codigo_Familia Codigo=\"1\">"
               "<X><Produto Codigo_Produto=\"deep\"/></X><Produto Codigo_Produto=\"p\"/></Codigo_Familia>"
               "<Outro Codigo=\"2\"/></Familias>")
        << QStringLiteral("1/[p]");
    QTest::newRow("a fault") << kFault << QStringLiteral("state: ") + kLayoutFault;
    // The families come first in the document and are complete, yet the fault decides. The reply
    // must therefore be checked for a fault before its families are accepted.
    QTest::newRow("a fault after Familias")
        << QStringLiteral("<S>") + kFamilies + QStringLiteral("<Fault/></S>")
        << QStringLiteral("state: ") + kLayoutFault;
    QTest::newRow("a fault held as text")
        << soapWith(QStringLiteral("<x:Fault xmlns:x=\"u\"/>")) << QStringLiteral("state: ") + kLayoutFault;
    // White space is no XML document, so trying to parse this field would turn a good reply into a
    // parse error. It is passed over and the search goes on to the next leaf, R.
    QTest::newRow("a blank XML_ field carries nothing")
        << QStringLiteral("<S><XML_Empty> </XML_Empty><R>") + esc(kFamilies) + QStringLiteral("</R></S>")
        << kFamiliesSummary;
    QTest::newRow("malformed reply") << QStringLiteral("<S><Familias></S>") << QStringLiteral("xml");
    // After parsing, the text of R is "<broken". It starts like markup, so it is read as a
    // document and its error is passed on. requireNoFault() treats such text differently, as its
    // own table shows.
    QTest::newRow("malformed embedded text")
        << QStringLiteral("<S><R>&lt;broken</R></S>") << QStringLiteral("xml");
    // The declaration alone causes the refusal, since the entity is not used and the families are
    // well formed. PosXmlTree::parse does accept internal entities, so this rule is stricter than
    // the tree's own. The next row shows that it holds for embedded documents too.
    QTest::newRow("a document type declaration")
        << QStringLiteral("<!DOCTYPE S [<!ENTITY e \"x\">]><S>") + kFamilies + QStringLiteral("</S>")
        << QStringLiteral("xml");
    QTest::newRow("a document type declaration held as text")
        << soapWith(QStringLiteral("<!DOCTYPE S><S>") + kFamilies + QStringLiteral("</S>"))
        << QStringLiteral("xml");
}

void TestClassicPosRepository::parseLayout() {
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf([&] { return summary(ClassicPosRepository::parseLayout(reply)); }), expected);
}

void TestClassicPosRepository::rows_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected");

    const QString two = QStringLiteral(
        "<NewDataSet><Table><A>1</A><B> b </B></Table><Empresa><A>2</A></Empresa>"
        "</NewDataSet>");
    // Rows keep document order across both element names, and the blanks around b are removed from
    // the value.
    QTest::newRow("Table and Empresa rows, trimmed") << two << QStringLiteral("A=1,B=b | A=2");
    QTest::newRow("prefixed rows and fields")
        << QStringLiteral("<d:Set xmlns:d=\"u\"><d:Table><d:A>1</d:A></d:Table></d:Set>")
        << QStringLiteral("A=1");
    QTest::newRow("held as text in the SOAP result") << soapWith(two) << QStringLiteral("A=1,B=b | A=2");
    // The outer Table stands before the XML_ field in the document, yet its row comes second. Code
    // that reads the first row gets the embedded one.
    QTest::newRow("XML_ rows come before this level's")
        << QStringLiteral("<S><Table><A>outer</A></Table><XML_Rows>") +
               esc(QStringLiteral("<Set><Table><A>inner</A></Table></Set>")) +
               QStringLiteral("</XML_Rows></S>")
        << QStringLiteral("A=inner | A=outer");
    // Each field alone is unbalanced XML: the first ends after an opening <A>, the second starts
    // with its text. Joined they give one Table with A=j.
    QTest::newRow("XML_ fields joined")
        << QStringLiteral("<S><XML_1>") + esc(QStringLiteral("<Set><Table><A>")) +
               QStringLiteral("</XML_1><XML_2>") + esc(QStringLiteral("j</A></Table></Set>")) +
               QStringLiteral("</XML_2></S>")
        << QStringLiteral("A=j");
    QTest::newRow("escaped twice: the &lt; unwrapping")
        << QStringLiteral("<S><R>") + esc(esc(two)) + QStringLiteral("</R></S>")
        << QStringLiteral("A=1,B=b | A=2");
    // One level less than for the families. Past the limit the result is an empty list and not an
    // error, so an empty result does not prove that the reply held no rows.
    QTest::newRow("five levels down is found") << nested(two, 5) << QStringLiteral("A=1,B=b | A=2");
    QTest::newRow("six levels down is not") << nested(two, 6) << QString();
    // At least one direct child must be a leaf for the element to count as a row. The next case
    // adds the leaf A, and then G is taken too, with the joined text "xy" of its children.
    QTest::newRow("a Table whose children all have children gives no row")
        << QStringLiteral("<S><Table><G><A>1</A></G></Table></S>") << QString();
    QTest::newRow("a row takes non-leaf children as their text")
        << QStringLiteral("<S><Table><A>1</A><G><X>x</X><Y>y</Y></G></Table></S>")
        << QStringLiteral("A=1,G=xy");
    // The outer element has the leaf A=1 and would otherwise qualify. It acts here as a carrier of
    // the embedded document, so the Table with B=2 is the whole result.
    QTest::newRow("a row with an XML_ field is left out, its XML read")
        << QStringLiteral("<S><Empresa><A>1</A><XML_D>") + esc(QStringLiteral("<Table><B>2</B></Table>")) +
               QStringLiteral("</XML_D></Empresa></S>")
        << QStringLiteral("B=2");
    QTest::newRow("a repeated field keeps its place and takes the later text")
        << QStringLiteral("<S><Table><A>1</A><B>2</B><A>3</A></Table></S>") << QStringLiteral("A=3,B=2");
    QTest::newRow("elements of other names give no rows")
        << QStringLiteral("<S><Linha><A>1</A></Linha></S>") << QString();
    QTest::newRow("a blank XML_ field carries nothing")
        << QStringLiteral("<S><XML_R></XML_R><Table><A>1</A></Table></S>") << QStringLiteral("A=1");
    QTest::newRow("a fault") << kFault << QStringLiteral("state: ") + kRowsFault;
    // Faults are looked for in the embedded documents as well. Without that, this reply would pass
    // as an empty list of rows.
    QTest::newRow("a fault two levels down")
        << nested(QStringLiteral("<a:Fault xmlns:a=\"u\"/>"), 2) << QStringLiteral("state: ") + kRowsFault;
    QTest::newRow("malformed reply") << QStringLiteral("<S><Table></S>") << QStringLiteral("xml");
    // Were the entity expanded, this would give the row A=x. The parse error shows that the
    // declaration is refused before any row is built.
    QTest::newRow("a document type declaration")
        << QStringLiteral("<!DOCTYPE S [<!ENTITY e \"x\">]><S><Table><A>&e;</A></Table></S>")
        << QStringLiteral("xml");
}

void TestClassicPosRepository::rows() {
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf([&] { return summary(ClassicPosRepository::rows(reply)); }), expected);
}

void TestClassicPosRepository::rowsOfALargeReplyAllRead() {
    // 40000 rows escaped twice inside XML_ fields: every row is read (the time it takes is
    // measured by bench_classic_pos_rows).
    QString set = QStringLiteral("<Set>");
    // arg() replaces both %1 in one call, so the number and the description of a row agree and the
    // last row can be recognised by its 39999.
    for (int i = 0; i < 40000; ++i)
        set += QStringLiteral("<Table><Referencia>%1</Referencia><Descricao>Artigo %1</Descricao></Table>")
                   .arg(i);
    set += QStringLiteral("</Set>");
    const QString reply =
        soapWith(QStringLiteral("<S><XML_Rows>") + esc(set) + QStringLiteral("</XML_Rows></S>"));
    // Checking the count together with the last number shows that nothing was cut off at the end.
    const QList<Row> found = ClassicPosRepository::rows(reply);
    QCOMPARE(found.size(), 40000);
    QCOMPARE(found.last().value(u"Referencia"), QStringLiteral("39999"));
}

void TestClassicPosRepository::openTicket_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("documentType");
    QTest::addColumn<QString>("expected");  // the Talao, or "none"

    // Table numbers match despite leading zeros and blanks, in either direction. The row with Mesa
    // 15 guards against the opposite mistake: a comparison by ending would accept it for table 5.
    QTest::newRow("table 5 matches Mesa 05")
        << QList<Row>{ticket(QStringLiteral("1"), QStringLiteral("05"))} << QStringLiteral("5")
        << QStringLiteral("FS") << QStringLiteral("1");
    QTest::newRow("table 05 matches Mesa 5, blanks around")
        << QList<Row>{ticket(QStringLiteral("1"), QStringLiteral(" 5 "))} << QStringLiteral(" 05")
        << QStringLiteral("FS") << QStringLiteral("1");
    QTest::newRow("another table") << QList<Row>{ticket(QStringLiteral("1"), QStringLiteral("15"))}
                                   << QStringLiteral("5") << QStringLiteral("FS") << QStringLiteral("none");
    QTest::newRow("document type compared in upper case, trimmed")
        << QList<Row>{with(ticket(QStringLiteral("1"), QStringLiteral("5")), QStringLiteral("Tipo_Documento"),
                           QStringLiteral(" fs "))}
        << QStringLiteral("5") << QStringLiteral("Fs ") << QStringLiteral("1");
    QTest::newRow("another document type")
        << QList<Row>{ticket(QStringLiteral("1"), QStringLiteral("5"))} << QStringLiteral("5")
        << QStringLiteral("FT") << QStringLiteral("none");
    // The value has blanks around it, so the flag must be trimmed before the comparison. Taken as
    // it stands, " 1 " would leave a cancelled ticket open.
    QTest::newRow("cancelled") << QList<Row>{with(ticket(QStringLiteral("1"), QStringLiteral("5")),
                                                  QStringLiteral("Anulado"), QStringLiteral(" 1 "))}
                               << QStringLiteral("5") << QStringLiteral("FS") << QStringLiteral("none");
    QTest::newRow("closed") << QList<Row>{with(ticket(QStringLiteral("1"), QStringLiteral("5")),
                                               QStringLiteral("Fechado"), QStringLiteral("1"))}
                            << QStringLiteral("5") << QStringLiteral("FS") << QStringLiteral("none");
    // Estado closes a ticket by itself, in lower case too: Fechado is still "0" in this row.
    QTest::newRow("state f is closed")
        << QList<Row>{with(ticket(QStringLiteral("1"), QStringLiteral("5")), QStringLiteral("Estado"),
                           QStringLiteral("f"))}
        << QStringLiteral("5") << QStringLiteral("FS") << QStringLiteral("none");
    // A ticket without a number is passed over although all its other fields fit.
    QTest::newRow("no ticket number")
        << QList<Row>{ticket(QString(), QStringLiteral("5"))} << QStringLiteral("5") << QStringLiteral("FS")
        << QStringLiteral("none");
    // The newest row of all is dated 2027 but closed, so filtering has to come before the dates
    // are compared. Of the other two, the one later by a second stands first in the list, which
    // rules out simply taking the last match.
    QTest::newRow("the later Data_Talao wins, whatever the order")
        << QList<Row>{ticket(QStringLiteral("new"), QStringLiteral("5"),
                             QStringLiteral("2026-03-01 10:00:01")),
                      ticket(QStringLiteral("old"), QStringLiteral("5"),
                             QStringLiteral("2026-03-01 10:00:00")),
                      with(
                          ticket(QStringLiteral("closed"), QStringLiteral("5"), QStringLiteral("2027-01-01")),
                          QStringLiteral("Fechado"), QStringLiteral("1"))}
        << QStringLiteral("5") << QStringLiteral("FS") << QStringLiteral("new");
    // A date without a time counts as midnight at its start. 2026-03-02 is thus half a second
    // later than 2026-03-01T23:59:59.500, and both forms have to be read for the right one to win.
    QTest::newRow("a date alone and a date with T and milliseconds")
        << QList<Row>{ticket(QStringLiteral("day"), QStringLiteral("5"), QStringLiteral("2026-03-02")),
                      ticket(QStringLiteral("ms"), QStringLiteral("5"),
                             QStringLiteral("2026-03-01T23:59:59.500"))}
        << QStringLiteral("5") << QStringLiteral("FS") << QStringLiteral("day");
    // Day-first dates are not understood. As 1900 the row loses to one of 1950, though its text
    // means 2026 to a reader, but it stays a candidate.
    QTest::newRow("an unreadable date counts as 1900")
        << QList<Row>{ticket(QStringLiteral("bad"), QStringLiteral("5"), QStringLiteral("01/03/2026")),
                      ticket(QStringLiteral("old"), QStringLiteral("5"), QStringLiteral("1950-01-01"))}
        << QStringLiteral("5") << QStringLiteral("FS") << QStringLiteral("old");
    // The lambda builds the row because removing a field takes a statement. Being the sole
    // candidate, the ticket is chosen, so a missing date lowers its rank without excluding it.
    QTest::newRow("a missing date still qualifies") << QList<Row>{[] {
        Row row = ticket(QStringLiteral("nodate"), QStringLiteral("5"));
        row.remove(u"Data_Talao");
        return row;
    }()} << QStringLiteral("5") << QStringLiteral("FS")
                                                    << QStringLiteral("nodate");
    QTest::newRow("no rows") << QList<Row>{} << QStringLiteral("5") << QStringLiteral("FS")
                             << QStringLiteral("none");
}

void TestClassicPosRepository::openTicket() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, table);
    QFETCH(QString, documentType);
    QFETCH(QString, expected);
    const std::optional<Row> found = ClassicPosRepository::openTicket(rows, table, documentType);
    QCOMPARE(found ? found->value(u"Talao") : QStringLiteral("none"), expected);
}

// The check guards operations that change data, so silence is not success: a missing or blank
// reply asks the user to refresh the ticket before repeating. An accepted reply makes the function
// return normally, which appears as an empty string.
void TestClassicPosRepository::requireNoFault_data() {
    QTest::addColumn<std::optional<PosReply>>("reply");
    QTest::addColumn<QString>("expected");  // empty: accepted

    // Wraps a body as a reply of status 200. Cases about other status codes build their PosReply
    // directly.
    auto ok = [](const QString& body) { return std::optional<PosReply>(PosReply{200, body}); };
    QTest::newRow("no reply") << std::optional<PosReply>() << QStringLiteral("state: ") + kNotConfirmed;
    QTest::newRow("a blank reply") << ok(QStringLiteral("  \n")) << QStringLiteral("state: ") + kNotConfirmed;
    QTest::newRow("Status ok") << ok(QStringLiteral("<S><Status>ok</Status></S>")) << QString();
    // Acceptance does not depend on a Status element. What leads to a refusal is a Status that
    // reads as an error, such as Erro, ERROR or fail in the rows below.
    QTest::newRow("no Status at all") << ok(QStringLiteral("<S><Talao>1</Talao></S>")) << QString();
    QTest::newRow("Status Erro") << ok(QStringLiteral("<S><Status> Erro </Status></S>"))
                                 << QStringLiteral("state: ") + kRefused;
    QTest::newRow("Status ERROR, prefixed")
        << ok(QStringLiteral("<a:S xmlns:a=\"u\"><a:Status>ERROR</a:Status></a:S>"))
        << QStringLiteral("state: ") + kRefused;
    QTest::newRow("Status fail") << ok(QStringLiteral("<S><Status>fail</Status></S>"))
                                 << QStringLiteral("state: ") + kRefused;
    // The body is still examined at status 500, so a fault yields its own message and not the
    // general one about a missing confirmation.
    QTest::newRow("a fault") << std::optional<PosReply>(PosReply{500, kFault})
                             << QStringLiteral("state: ") + kChangeFault;
    // The refusal comes first in the document but the fault is reported. The two checks therefore
    // cannot be one pass that stops at the first hit.
    QTest::newRow("a fault before a refusal") << ok(QStringLiteral("<S><Status>ERROR</Status><Fault/></S>"))
                                              << QStringLiteral("state: ") + kChangeFault;
    QTest::newRow("a refusal held as text, the usual POS form")
        << ok(soapWith(QStringLiteral("<S><Status>ERROR</Status></S>"))) << QStringLiteral("state: ") + kRefused;
    // The refusal lies three levels deep: one from the SOAP result and two from nested(). A search
    // that stopped at the result's own text would take the change as accepted.
    QTest::newRow("a refusal escaped twice") << ok(soapWith(nested(QStringLiteral("<S><Status>ERRO</Status></S>"), 2)))
                                             << QStringLiteral("state: ") + kRefused;
    QTest::newRow("a fault held as text") << ok(soapWith(QStringLiteral("<Fault><faultstring>x</faultstring></Fault>")))
                                          << QStringLiteral("state: ") + kChangeFault;
    QTest::newRow("Status ok held as text") << ok(soapWith(QStringLiteral("<S><Status>OK</Status></S>"))) << QString();
    // The leaf's text is "<b Loja", which starts like markup but does not parse. The reply around
    // it is sound, so a product name of this kind must not turn a confirmed change into an error.
    // parseLayout() does report such text as malformed.
    QTest::newRow("a leaf text that only looks like markup")
        << ok(QStringLiteral("<S><Descricao>&lt;b Loja</Descricao></S>")) << QString();
    QTest::newRow("malformed") << ok(QStringLiteral("<S>")) << QStringLiteral("xml");
    // A positive Status does not outweigh the HTTP status. Without this rule a failing server
    // could appear to have confirmed the change.
    QTest::newRow("status 500 without a fault confirms nothing")
        << std::optional<PosReply>(PosReply{500, QStringLiteral("<S><Status>OK</Status></S>")})
        << QStringLiteral("state: ") + kNotConfirmed;
    // The page is not well-formed XML, yet the result is the message about a missing confirmation
    // and no parse error. At status 200 a malformed body does give "xml", as in the row
    // "malformed".
    QTest::newRow("an error page of status 502")
        << std::optional<PosReply>(PosReply{502, QStringLiteral("<html><body>Bad gateway")})
        << QStringLiteral("state: ") + kNotConfirmed;
}

void TestClassicPosRepository::requireNoFault() {
    QFETCH(std::optional<PosReply>, reply);
    QFETCH(QString, expected);
    QCOMPARE(outcomeOf([&] {
                 // requireNoFault() reports by throwing. The empty string returned after it stands
                 // for acceptance and matches the empty cells of the table.
                 ClassicPosRepository::requireNoFault(reply);
                 return QString();
             }),
             expected);
}

void TestClassicPosRepository::imageUri_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");  // "none" for no address

    // Scheme and path are odd on purpose. The expected addresses keep h.example:8443 from this
    // base, replace ftp by https and contain nothing of /any/path/.
    const QString base = QStringLiteral("ftp://h.example:8443/any/path/");
    QTest::newRow("relative with backslashes")
        << QStringLiteral("img\\a.png") << base << QStringLiteral("https://h.example:8443/img/a.png");
    QTest::newRow("relative with a leading slash")
        << QStringLiteral(" /img/a.png ") << base << QStringLiteral("https://h.example:8443/img/a.png");
    // The backslash after the host must be read as a slash, or fotos would become part of the host
    // name. The user name and password of the base do not reach the image address.
    QTest::newRow("a base with backslashes and user information")
        << QStringLiteral("img/a.png") << QStringLiteral("http://u:p@h.example\\fotos")
        << QStringLiteral("https://h.example/img/a.png");
    QTest::newRow("blanks are encoded") << QStringLiteral("img/my file.png") << base
                                        << QStringLiteral("https://h.example:8443/img/my%20file.png");
    // img/.. cancels out and the single dot disappears, leaving x/a.png.
    QTest::newRow("dot segments are resolved")
        << QStringLiteral("img/../x/./a.png") << base << QStringLiteral("https://h.example:8443/x/a.png");
    // The question mark still starts the query. If the relative text were encoded as a path as a
    // whole, it would become %3F and name another file.
    QTest::newRow("the query stays") << QStringLiteral("img/a.png?v=2") << base
                                     << QStringLiteral("https://h.example:8443/img/a.png?v=2");
    QTest::newRow("absolute http becomes https") << QStringLiteral("http://cdn.example/p/a.png") << base
                                                 << QStringLiteral("https://cdn.example/p/a.png");
    // An absolute address needs no base, so an empty one is given. Port and fragment are kept,
    // while "me@" is removed and the scheme is written in lower case.
    QTest::newRow("absolute HTTPS loses its user information")
        << QStringLiteral("HTTPS://me@cdn.example:444/a.png#f") << QString()
        << QStringLiteral("https://cdn.example:444/a.png#f");
    QTest::newRow("another scheme") << QStringLiteral("ftp://cdn.example/a.png") << base
                                    << QStringLiteral("none");
    // With the backslashes turned round this is C:/img/a.png, where "C" is a scheme by URL syntax.
    // Not being http or https, it is turned down like ftp in the row above.
    QTest::newRow("a drive letter reads as a scheme")
        << QStringLiteral("C:\\img\\a.png") << base << QStringLiteral("none");
    QTest::newRow("an absolute address without host")
        << QStringLiteral("https:///a.png") << base << QStringLiteral("none");
    // A lone dot counts as "no image". Resolved as a path it would give the address of the
    // server's root.
    QTest::newRow("the dot") << QStringLiteral(".") << base << QStringLiteral("none");
    QTest::newRow("empty") << QStringLiteral("  ") << base << QStringLiteral("none");
    QTest::newRow("relative with a base without host")
        << QStringLiteral("img/a.png") << QStringLiteral("fotos/") << QStringLiteral("none");
    QTest::newRow("relative with no base")
        << QStringLiteral("img/a.png") << QString() << QStringLiteral("none");
    // Two leading slashes introduce a host name in URL syntax, so removing just one of the three
    // would let evil.example replace the host of the base. A single leading slash, as in
    // /img/a.png above, is accepted.
    QTest::newRow("a relative path never names another server")
        << QStringLiteral("///evil.example/a.png") << base << QStringLiteral("none");
}

void TestClassicPosRepository::imageUri() {
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    const std::optional<QUrl> uri = ClassicPosRepository::imageUri(path, base);
    // FullyEncoded keeps blanks as %20, which is how the expected addresses are written.
    QCOMPARE(uri ? uri->toString(QUrl::FullyEncoded) : QStringLiteral("none"), expected);
}

void TestClassicPosRepository::loadLayoutBuildsTheLists() {
    ClassicPosRepository repository(m_data);
    QVERIFY(repository.categories().isEmpty());
    // loadLayout() returns the result without storing it, and setLayout() then replaces the lists.
    // Every test that looks at the lists after a load needs both steps.
    repository.setLayout(TestSupport::waitFor(repository.loadLayout()));

    // Sobremesas is third and its code is "2", so the position is counted from zero. Codes are
    // therefore not unique here, and code that treats them as keys would merge two categories.
    QCOMPARE(repository.categories(),
             (QList<ClassicCategory>{{QStringLiteral("1"), QStringLiteral("Bebidas")},
                                     {QStringLiteral("2"), QStringLiteral("Comida")},
                                     {QStringLiteral("2"), QStringLiteral("Sobremesas")}}));
    const QString img = m_backOffice->url(QStringLiteral("/img/")).toString();
    // Builds an expected article. An empty image name means no address at all, which differs from
    // an address that ends in /img/.
    auto article = [&](const QString& code, const QString& description, const QString& category,
                       const QString& image) {
        return ClassicArticle{code, description, category,
                              image.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(img + image))};
    };
    // 101 keeps its own image over the catalogue's, 102 takes the catalogue's, 103's http
    // address becomes https, 202 has none anywhere.
    QCOMPARE(repository.articles(QStringLiteral("1")),
             (QList<ClassicArticle>{article(QStringLiteral("101"), QStringLiteral("Café"),
                                            QStringLiteral("1"), QStringLiteral("cafe.png")),
                                    article(QStringLiteral("102"), QStringLiteral("Água"),
                                            QStringLiteral("1"), QStringLiteral("agua.png")),
                                    article(QStringLiteral("103"), QStringLiteral("Sumo & Co"),
                                            QStringLiteral("1"), QStringLiteral("sumo.png"))}));
    // The family without a code takes its position ("2") and shares it with family "2".
    QCOMPARE(repository.articles(QStringLiteral("2")),
             (QList<ClassicArticle>{
                 article(QStringLiteral("201"), QStringLiteral("Tosta"), QStringLiteral("2"),
                         QStringLiteral("tosta.png")),
                 article(QStringLiteral("202"), QStringLiteral("Bolo"), QStringLiteral("2"), QString()),
                 article(QStringLiteral("301"), QStringLiteral("Gelado"), QStringLiteral("2"),
                         QStringLiteral("gelado.png"))}));
    // An unknown category gives an empty list and no error. In total there are six articles, three
    // under "1" and three under the shared "2", so sharing a code does not list any twice.
    QVERIFY(repository.articles(QStringLiteral("9")).isEmpty());
    QCOMPARE(repository.allArticles().size(), 6);
}

void TestClassicPosRepository::loadLayoutSendsTheCompactReads() {
    ClassicPosRepository repository(m_data);
    repository.setLayout(TestSupport::waitFor(repository.loadLayout()));
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    // One load makes two requests, the layout first. The checks below fix their exact form, down
    // to how an empty field is written.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].action, QStringLiteral("POS.XML"));
    // Nothing besides these three elements is sent, not even an empty container for fields, and
    // the body starts without an XML declaration.
    QCOMPARE(requests[0].content.keys(),
             (QStringList{QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version")}));
    QCOMPARE(requests[0].version, QStringLiteral("1.0"));
    QVERIFY2(!requests[0].body.startsWith("<?xml"), requests[0].body.constData());
    QCOMPARE(requests[1].action, QStringLiteral("POS.Catalog"));
    QCOMPARE(requests[1].fields,
             (QList<std::pair<QString, QString>>{{QStringLiteral("Category"), QString()}}));
    // The parsed field would look the same for <Category/>, so the raw body is checked for the
    // form with separate start and end tags.
    QVERIFY2(requests[1].body.contains("<Category></Category>"), requests[1].body.constData());
    QVERIFY(requests[0].comId != requests[1].comId);
}

void TestClassicPosRepository::catalogueFailureIsIgnored_data() {
    QTest::addColumn<ScriptedReply>("catalogue");
    QTest::newRow("a fault") << ScriptedReply::fault(QStringLiteral("falhou"));
    QTest::newRow("a dropped connection") << ScriptedReply::drop();
    QTest::newRow("a malformed reply") << ScriptedReply::raw(QByteArrayLiteral("<broken"));
    // The rows in this reply are good and hold the image of article 102. If the status were
    // ignored, that article would get its image and the check on drinks[1] would fail.
    QTest::newRow("status 500 with rows") << [] {
        ScriptedReply reply =
            ScriptedReply::withRows({Row{{QStringLiteral("Referencia"), QStringLiteral("102")},
                                         {QStringLiteral("Imagem"), QStringLiteral("img/agua.png")}}},
                                    QStringLiteral("Table"));
        reply.status = 500;
        return reply;
    }();
}

void TestClassicPosRepository::catalogueFailureIsIgnored() {
    QFETCH(ScriptedReply, catalogue);
    // Replaces the back office's normal answer for this action before the load starts. The layout
    // itself is still answered as usual, so the load has something to deliver.
    m_backOffice->script(QStringLiteral("POS.Catalog"), catalogue);
    ClassicPosRepository repository(m_data);
    repository.setLayout(TestSupport::waitFor(repository.loadLayout()));
    const QList<ClassicArticle> drinks = repository.articles(QStringLiteral("1"));
    QCOMPARE(drinks.size(), 3);
    // Café brings its image from the layout and so keeps it without the catalogue. Missing images
    // are the whole loss: articles and categories are complete.
    QCOMPARE(drinks[0].imageUri, std::optional<QUrl>(m_backOffice->url(QStringLiteral("/img/cafe.png"))));
    // Água has its image only in the catalogue.
    QCOMPARE(drinks[1].imageUri, std::optional<QUrl>());
    QCOMPARE(repository.categories().size(), 3);
}

void TestClassicPosRepository::layoutFailureKeepsTheLists_data() {
    QTest::addColumn<ScriptedReply>("layout");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a fault") << ScriptedReply::fault(QStringLiteral("falhou"))
                             << QStringLiteral("state: ") + kLayoutFault;
    QTest::newRow("a dropped connection") << ScriptedReply::drop() << QStringLiteral("state: ") + kNoReply;
    // An empty body and a dropped connection give the same message, since neither contains an
    // answer.
    QTest::newRow("an empty body") << ScriptedReply::raw(QByteArray())
                                   << QStringLiteral("state: ") + kNoReply;
    QTest::newRow("no Familias") << ScriptedReply::resultXml(QStringLiteral("<S/>"))
                                 << QStringLiteral("state: ") + kNoFamilies;
    QTest::newRow("a malformed reply")
        << ScriptedReply::raw(QByteArrayLiteral("<broken")) << QStringLiteral("xml");
    // The body would parse into a family "z", so only the status speaks against it. Accepting it
    // would replace the three categories that the test expects to find unchanged.
    QTest::newRow("status 500 with a layout and no fault") << [] {
        ScriptedReply reply =
            ScriptedReply::resultXml(QStringLiteral("<Familias><Codigo_Familia Codigo=\"z\"/></Familias>"));
        reply.status = 500;
        return reply;
    }() << QStringLiteral("state: ") + kNoReply;
    // As in requireNoFault(), the status is judged before the unparsable page, so the outcome is
    // kNoReply and not "xml".
    QTest::newRow("status 503 with an error page")
        << ScriptedReply::httpStatus(503, QByteArrayLiteral("<html>busy"))
        << QStringLiteral("state: ") + kNoReply;
}

void TestClassicPosRepository::layoutFailureKeepsTheLists() {
    QFETCH(ScriptedReply, layout);
    QFETCH(QString, expected);
    ClassicPosRepository repository(m_data);
    // A good load comes first, so that there are lists to lose. Comparing empty lists afterwards
    // would prove nothing.
    repository.setLayout(TestSupport::waitFor(repository.loadLayout()));
    const QList<ClassicCategory> before = repository.categories();
    const QList<ClassicArticle> articlesBefore = repository.allArticles();
    QCOMPARE(before.size(), 3);

    m_backOffice->script(QStringLiteral("POS.XML"), layout);
    // Clears the two requests of the first load, so that the count at the end covers the failed
    // load alone.
    m_backOffice->clearRequests();
    QCOMPARE(outcomeOf([&] {
                 // The exception leaves waitFor() before setLayout() is called. This is what keeps
                 // the old lists: a layout is put in place after a complete read or not at all.
                 repository.setLayout(TestSupport::waitFor(repository.loadLayout()));
                 return QString();
             }),
             expected);
    QCOMPARE(repository.categories(), before);
    QCOMPARE(repository.allArticles(), articlesBefore);
    // A failed layout read ends the load: the catalogue is not asked.
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().action, QStringLiteral("POS.XML"));
}

void TestClassicPosRepository::sessionExpiryInTheCatalogueEndsTheLoad() {
    // Other catalogue failures are ignored; an expired session closes the page, so the load
    // must not go on as if nothing happened.
    PosSessionNavigation::setExpiredHandler({});
    // The expiry arrives as a row with an error number and text, not as a SOAP fault. It must be
    // recognised before the rule that ignores catalogue failures applies.
    m_backOffice->script(QStringLiteral("POS.Catalog"),
                         ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                                     {QStringLiteral("Erro_Texto"),
                                                      QStringLiteral("Sessão expirada. Volte a entrar.")}}));
    ClassicPosRepository repository(m_data);
    QVERIFY_THROWS_EXCEPTION(PosSessionExpiredException, TestSupport::waitFor(repository.loadLayout()));
    // The layout had already been read when the catalogue failed, yet nothing of it appears in the
    // repository.
    QVERIFY(repository.categories().isEmpty());
    QVERIFY(repository.allArticles().isEmpty());
}

// The two rows destroy the repository at different points: before the catalogue request has been
// made, and while its reply is awaited. In the first the read must still send a request on its
// own.
void TestClassicPosRepository::readOutlivesItsRepository_data() {
    QTest::addColumn<QString>("held");
    QTest::newRow("gone while the layout is read") << QStringLiteral("POS.XML");
    QTest::newRow("gone while the catalogue is read") << QStringLiteral("POS.Catalog");
}

// The till that asked for the layout may be gone when a reply comes: the read goes on
// without its repository and still gives the whole layout.
void TestClassicPosRepository::readOutlivesItsRepository() {
    QFETCH(QString, held);
    m_backOffice->script(held, ScriptedReply::holdBack());
    auto repository = std::make_unique<ClassicPosRepository>(m_data);
    // The task starts running at the call, so the request is under way before anything waits for
    // the result.
    QCoro::Task<ClassicLayout> reading = repository->loadLayout();
    // Runs the event loop until the back office holds the request. Without this wait the
    // repository could be destroyed before the request had arrived, and the case would not test a
    // read in progress.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    repository.reset();
    m_backOffice->releaseHeld();

    // A QCoro task can be moved but not copied, so it is handed over to waitFor().
    const ClassicLayout layout = TestSupport::waitFor(std::move(reading));
    QCOMPARE(layout.categories.size(), 3);
    QCOMPARE(layout.articles.size(), 6);
    // The images still come from the record's base path and the catalogue.
    QCOMPARE(layout.articles.at(1).imageUri,
             std::optional<QUrl>(m_backOffice->url(QStringLiteral("/img/agua.png"))));
    QCOMPARE(m_backOffice->requests().size(), 2);
}

// Supplies main() with an application object, whose event loop the network replies and coroutines
// depend on. The .moc file has to be included because the class with Q_OBJECT is defined in this
// source file.
QTEST_MAIN(TestClassicPosRepository)
#include "tst_classic_pos_repository.moc"
