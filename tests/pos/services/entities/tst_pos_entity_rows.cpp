/*
 * Checks the text and row functions of PosEntityRows: telling a fault from a usable reply, turning
 * reply XML into rows, and turning rows into search results, look-up queries and new or merged
 * records. The table-driven tests work in pairs: a slot ending in _data fills named rows, and the
 * slot without the ending runs once per row and fetches the columns by name. Replies are built in
 * memory, so no server is involved and no state passes from one test to the next.
 */
#include <QTest>
#include <optional>

#include "pos/services/entities/pos_entity_rows.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos_test_support.h"

// A type needs to be known to the meta-type system before it can be a QTest column, because
// addColumn and QFETCH carry the values through it.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Puts the given row markup where a SOAP reply holds its data set. The rows go in unescaped, so
// they have to be well-formed XML themselves.
QString dataSet(const QString& rows) {
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<NVResponse><NVResult><NewDataSet>%1</NewDataSet></NVResult></NVResponse>"
                          "</soap:Body></soap:Envelope>")
        .arg(rows);
}

// The blanks around the name are intended: tests that expect "Ana" from this row also prove that
// field values are trimmed.
const QString kAna = QStringLiteral("<Empresa><Entidade>C1</Entidade><Nome> Ana </Nome></Empresa>");

}  // namespace

class TestPosEntityRows : public QObject {
    Q_OBJECT

private slots:
    void faults_data();
    void faults();
    void rowsOfReplies_data();
    void rowsOfReplies();
    void notXmlFails();
    void chosenRows_data();
    void chosenRows();
    void lookupQueries_data();
    void lookupQueries();
    void newCustomerRow();
    void detailOverridesTheListRow();
};

void TestPosEntityRows::faults_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("fault");
    QTest::newRow("a SOAP fault") << QStringLiteral("<soap:Fault><faultstring>x</faultstring></soap:Fault>") << true;
    QTest::newRow("a fault without prefix") << QStringLiteral("<Fault/>") << true;
    // This tag is never closed, so the text is not well-formed XML. The fault still has to be
    // recognised, which a check that first parses the whole reply could not do.
    QTest::newRow("another prefix, attributes") << QStringLiteral("<s:Fault xmlns:s=\"x\">") << true;
    QTest::newRow("an SQL exception") << QStringLiteral("<Erro>SqlException: timeout</Erro>") << true;
    QTest::newRow("too many arguments") << QStringLiteral("Procedure has Too Many Arguments") << true;
    // The word Exception inside a customer's name must not turn a good reply into a fault; the SQL
    // case above is recognised by a longer text.
    QTest::newRow("a customer called Exception Lda")
        << dataSet(QStringLiteral("<Empresa><Entidade>C9</Entidade><Nome>Exception Lda</Nome></Empresa>")) << false;
    QTest::newRow("a field named FaultCode is no fault") << QStringLiteral("<FaultCode>0</FaultCode>") << false;
    QTest::newRow("plain rows") << dataSet(kAna) << false;
}

void TestPosEntityRows::faults() {
    QFETCH(QString, reply);
    QFETCH(bool, fault);
    QCOMPARE(PosEntityRows::isSoapFault(reply), fault);
    // The overload for a whole reply must agree with the one for plain text. The status is 200
    // here, so a fault is found from the body alone.
    QCOMPARE(PosEntityRows::isSoapFault(std::optional<PosReply>(PosReply{200, reply})), fault);
    // An empty optional, meaning that there is no reply at all, counts as a fault too.
    QVERIFY(PosEntityRows::isSoapFault(std::optional<PosReply>()));
}

// An empty firstName means that the name is not compared; for those rows the count alone decides.
void TestPosEntityRows::rowsOfReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("entity");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("rows in the reply") << dataSet(kAna) << true << 1 << QStringLiteral("Ana");
    QTest::newRow("Table rows with a code") << dataSet(QStringLiteral("<Table><Codigo>C2</Codigo><Nome>Rui</Nome></Table>"))
                                            << true << 1 << QStringLiteral("Rui");
    // Codigo stands in for Entidade when that element is absent, as in the case above, but not
    // when it is there and empty. This row therefore has no code and is dropped, giving 0 rows.
    QTest::newRow("an empty Entidade drops the row although Codigo is filled")
        << dataSet(QStringLiteral("<Empresa><Entidade/><Codigo>C3</Codigo><Nome>X</Nome></Empresa>")) << true << 0
        << QString();
    // The row has neither Entidade nor Codigo. With entity false the code is not required, so the
    // row is kept.
    QTest::newRow("without entity every row stays")
        << dataSet(QStringLiteral("<Empresa><Pais>PT</Pais><Descricao>Portugal</Descricao></Empresa>")) << false << 1
        << QString();
    // The data set is turned into text once by embeddedXml and the result is escaped again, so the
    // reader has to unpack XML from text twice before it meets the Empresa row.
    QTest::newRow("two levels of XML held as text")
        << dataSet(QStringLiteral("<Empresa><XML_Dados>%1</XML_Dados></Empresa>")
                       .arg(TestSupport::escapedXml(TestSupport::embeddedXml(
                           QStringLiteral("<NewDataSet>%1</NewDataSet>").arg(kAna), 1))))
        << true << 1 << QStringLiteral("Ana");
    QTest::newRow("three levels are read")
        << QStringLiteral("<r>%1</r>")
               .arg(TestSupport::embeddedXml(QStringLiteral("<NewDataSet>%1</NewDataSet>").arg(kAna), 3))
        << true << 1 << QStringLiteral("Ana");
    // Together with the case above this fixes the depth limit: the same data set yields 1 row at
    // three levels and 0 at four, without an error.
    QTest::newRow("a fourth is not")
        << QStringLiteral("<r>%1</r>")
               .arg(TestSupport::embeddedXml(QStringLiteral("<NewDataSet>%1</NewDataSet>").arg(kAna), 4))
        << true << 0 << QString();
    // Once unescaped the text is "<not xml", which starts like a tag but cannot be parsed. A bad
    // inner text is passed over, whereas a reply that is itself not XML throws, as notXmlFails
    // shows.
    QTest::newRow("text that only looks like markup is skipped")
        << QStringLiteral("<r><a>&lt;not xml</a></r>") << true << 0 << QString();
}

void TestPosEntityRows::rowsOfReplies() {
    QFETCH(QString, reply);
    QFETCH(bool, entity);
    QFETCH(int, count);
    QFETCH(QString, firstName);
    const QList<Row> rows = PosEntityRows::maps(reply, entity);
    QCOMPARE(rows.size(), count);
    // The count guard keeps first() from being called on an empty list, which is not allowed.
    if (count > 0 && !firstName.isEmpty())
        QCOMPARE(rows.first().value(u"Nome"), firstName);
}

void TestPosEntityRows::notXmlFails() {
    QVERIFY_THROWS_EXCEPTION(PosXmlParseException, PosEntityRows::maps(QStringLiteral("Service unavailable")));
}

void TestPosEntityRows::chosenRows_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("tillCountry");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<QString>("email");
    const Row base{{QStringLiteral("Entidade"), QStringLiteral("C1")}, {QStringLiteral("Nome"), QStringLiteral("Ana")}};
    // The row's own country wins over the till's: " pt " is trimmed and matched without regard to
    // case, so the till in ES still gets the Portuguese number 999999990 for a customer without
    // tax id.
    Row pt = base;
    pt.insert(QStringLiteral("Pais"), QStringLiteral(" pt "));
    QTest::newRow("Portuguese without tax id") << pt << QStringLiteral("ES") << QStringLiteral("999999990") << QString();
    Row es = base;
    es.insert(QStringLiteral("Pais"), QStringLiteral("ES"));
    QTest::newRow("Spanish without tax id") << es << QStringLiteral("PT") << QString() << QString();
    QTest::newRow("no country: the till's") << base << QStringLiteral("PT") << QStringLiteral("999999990") << QString();
    // A Pais field that is present but empty differs from a missing one. The till's PT is not used
    // in its place, so no tax id is filled in.
    Row emptyCountry = base;
    emptyCountry.insert(QStringLiteral("Pais"), QString());
    QTest::newRow("an empty country stays empty") << emptyCountry << QStringLiteral("PT") << QString() << QString();
    // The tax id present in the row is kept, trimmed. Email holds just a blank, which counts as
    // empty, so the trimmed E-mail value is taken.
    Row mails = base;
    mails.insert(QStringLiteral("Contribuinte"), QStringLiteral(" 501964843 "));
    mails.insert(QStringLiteral("Email"), QStringLiteral(" "));
    mails.insert(QStringLiteral("E-mail"), QStringLiteral(" ana@exemplo.pt "));
    QTest::newRow("an empty Email gives way to E-mail")
        << mails << QStringLiteral("PT") << QStringLiteral("501964843") << QStringLiteral("ana@exemplo.pt");
}

void TestPosEntityRows::chosenRows() {
    QFETCH(Row, row);
    QFETCH(QString, tillCountry);
    QFETCH(QString, taxId);
    QFETCH(QString, email);
    GlobalData data;
    data.companyCountry = tillCountry;
    const PosEntitySearchResult result = PosEntityRows::resultOf(row, data);
    // The extra parentheses keep the preprocessor from reading the commas inside the braces as
    // macro argument separators.
    QCOMPARE(result, (PosEntitySearchResult{QStringLiteral("C1"), QStringLiteral("Ana"), taxId, email}));
}

void TestPosEntityRows::lookupQueries_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sent");
    // The state is optional so that "no state given" can be told from a state that is an empty
    // text.
    QTest::addColumn<std::optional<QString>>("state");
    const QString cities = QStringLiteral("Zidi_De.Ver_Municipios");
    QTest::newRow("PT|11") << cities << QStringLiteral("PT|11") << QStringLiteral("PT")
                           << std::optional<QString>(QStringLiteral("11"));
    // What follows the first bar is kept whole: "PT|11|x" is sent as "PT" with the state "11|x".
    QTest::newRow("split at the first bar") << cities << QStringLiteral("PT|11|x") << QStringLiteral("PT")
                                            << std::optional<QString>(QStringLiteral("11|x"));
    QTest::newRow("no bar, no state") << cities << QStringLiteral("PT") << QStringLiteral("PT")
                                      << std::optional<QString>();
    // Splitting belongs to the cities action. Here the bar is part of the query, which goes out
    // unchanged and without a state.
    QTest::newRow("other look-ups keep their query") << QStringLiteral("Zidi_De.Ver_Estados") << QStringLiteral("PT|11")
                                                     << QStringLiteral("PT|11") << std::optional<QString>();
}

void TestPosEntityRows::lookupQueries() {
    QFETCH(QString, action);
    QFETCH(QString, query);
    QFETCH(QString, sent);
    QFETCH(std::optional<QString>, state);
    const auto [q, s] = PosEntityRows::lookupQuery(action, query);
    QCOMPARE(q, sent);
    QCOMPARE(s, state);
}

void TestPosEntityRows::newCustomerRow() {
    GlobalData data;
    // Data in which no company country has been set gives PT.
    QCOMPARE(PosEntityRows::newEntityRow(data).value(u"Pais"), QStringLiteral("PT"));
    data.companyCountry = QStringLiteral("ES");
    const Row row = PosEntityRows::newEntityRow(data);
    // Comparing the whole row, not single fields, makes the test fail as well when a field is
    // added to new customers.
    QCOMPARE(row, (Row{{QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
                       {QStringLiteral("Activo"), QStringLiteral("1")},
                       {QStringLiteral("Privado"), QStringLiteral("0")},
                       {QStringLiteral("Pais"), QStringLiteral("ES")},
                       {QStringLiteral("Actividade"), QStringLiteral("00")}}));
}

void TestPosEntityRows::detailOverridesTheListRow() {
    const Row list{{QStringLiteral("Entidade"), QStringLiteral("C1")}, {QStringLiteral("Nome"), QStringLiteral("Ana")}};
    // Without any detail row the list row comes back unchanged.
    QCOMPARE(PosEntityRows::withDetail(list, {}), list);
    // Detail values replace list values of the same name and new names are added: Nome becomes
    // "Ana Silva", Fax appears, and Entidade survives although the detail lacks it.
    const Row merged = PosEntityRows::withDetail(
        list, {Row{{QStringLiteral("Nome"), QStringLiteral("Ana Silva")}, {QStringLiteral("Fax"), QStringLiteral("1")}}});
    QCOMPARE(merged, (Row{{QStringLiteral("Entidade"), QStringLiteral("C1")},
                          {QStringLiteral("Nome"), QStringLiteral("Ana Silva")},
                          {QStringLiteral("Fax"), QStringLiteral("1")}}));
}

// The main function needs no display. The moc output is included below it because the Q_OBJECT
// class is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestPosEntityRows)
#include "tst_pos_entity_rows.moc"
