/*
 * Checks how a session and a service address are turned into the GlobalData that the POS code
 * reads. Sessions come either from an access row or straight from the constructor, go through
 * posDataFromSession, and the resulting members are compared as text. The endpoint is also checked
 * through setPosAddress, which works on an existing GlobalData. QtTest calls a slot ending in
 * _data first and then runs the slot of the same name once per row it added.
 */
#include <QTest>
#include <QUrl>

#include "pos/models/global_data.h"
#include "services/norvane_session.h"
#include "services/row.h"

// Row is a column type in readsTheAccessRow_data, and QtTest needs its meta-type for that. The
// macro has to stand outside the anonymous namespace and before that use.
Q_DECLARE_METATYPE(Row)

namespace {

// Finds a member by its name as text, so that one table can check different members. A name
// missing from this list cannot be used in a row, so a new member needs its own entry.
QString fieldOf(const GlobalData& data, const QString& name) {
    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("companyCode"), data.companyCode},
        {QStringLiteral("sessionId"), data.sessionId},
        {QStringLiteral("languageCode"), data.languageCode},
        {QStringLiteral("companyCountry"), data.companyCountry},
        {QStringLiteral("userName"), data.userName},
        {QStringLiteral("userLevel"), data.userLevel},
        {QStringLiteral("companyName"), data.companyName},
        {QStringLiteral("imageBasePath"), data.imageBasePath},
        {QStringLiteral("headerText"), data.headerText},
        {QStringLiteral("posFlag"), data.posFlag},
        {QStringLiteral("sellerCode"), data.sellerCode},
        {QStringLiteral("spare"), data.spare},
        {QStringLiteral("apiUrl"), data.apiUrl},
    };
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return value;
        }
    }
    // A misspelt name must not give an empty string, because several rows expect exactly that and
    // would pass.
    return QStringLiteral("<no field %1>").arg(name);
}

}  // namespace

// QtTest pairs the slots by name, so renaming one without its _data partner leaves the QFETCH
// calls without data.
class TestGlobalData : public QObject {
    Q_OBJECT

private slots:
    void takesTheSessionAndTheAddress();
    void makesTheEndpointOnce_data();
    void makesTheEndpointOnce();
    void readsTheAccessRow_data();
    void readsTheAccessRow();
};

void TestGlobalData::takesTheSessionAndTheAddress() {
    // The blanks around PT show that the country is trimmed, and the line break inside the header
    // text has to survive.
    const Row access{{QStringLiteral("Sessao"), QStringLiteral("6f1c2b9e-0a4d-4c1e-9a7b-3d2e1f0a9b8c")},
                     {QStringLiteral("Empresa"), QStringLiteral("x")},
                     {QStringLiteral("Descricao"), QStringLiteral("Empresa X, Lda.")},
                     {QStringLiteral("Utilizador"), QStringLiteral("ana")},
                     {QStringLiteral("Pais"), QStringLiteral(" PT ")},
                     {QStringLiteral("Nivel"), QStringLiteral("9")},
                     {QStringLiteral("Caminho"), QStringLiteral("https://img.example/x/")},
                     {QStringLiteral("Cabecalho"), QStringLiteral("Empresa X\nNIF 500000000")},
                     {QStringLiteral("POS"), QStringLiteral("1")},
                     {QStringLiteral("Vendedor"), QStringLiteral("V07")}};
    const NorvaneSession session = NorvaneSession::fromAccessRow(access, QStringLiteral("ana"));
    const GlobalData data =
        posDataFromSession(session, QUrl(QStringLiteral("https://bo.example:8443/service.asmx")));

    // QCOMPARE leaves the slot at the first mismatch, so the members after it go unchecked in that
    // run.
    QCOMPARE(data.companyCode, QStringLiteral("x"));
    QCOMPARE(data.sessionId, QStringLiteral("6f1c2b9e-0a4d-4c1e-9a7b-3d2e1f0a9b8c"));
    QCOMPARE(data.languageCode, QStringLiteral("PT"));  // the access row had no language
    QCOMPARE(data.companyCountry, QStringLiteral("PT"));
    QCOMPARE(data.userName, QStringLiteral("ana"));
    QCOMPARE(data.userLevel, QStringLiteral("9"));
    QCOMPARE(data.companyName, QStringLiteral("Empresa X, Lda."));
    QCOMPARE(data.imageBasePath, QStringLiteral("https://img.example/x/"));
    QCOMPARE(data.headerText, QStringLiteral("Empresa X\nNIF 500000000"));
    QCOMPARE(data.posFlag, QStringLiteral("1"));
    QCOMPARE(data.sellerCode, QStringLiteral("V07"));
    // A null and an empty QString compare equal, so this accepts either.
    QCOMPARE(data.spare, QString());
    QCOMPARE(data.apiUrl, QStringLiteral("https://bo.example:8443/service.asmx"));

    QCOMPARE(posDataFromSession(session, QUrl()).apiUrl, QString());
}

void TestGlobalData::makesTheEndpointOnce_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("endpoint");  // "<none>": the requests take the configured address

    // A visible marker keeps a missing endpoint apart from one that is present but empty.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("the ERP client's address as it is")
        << QStringLiteral("https://bo.example:8443/service.asmx")
        << QStringLiteral("https://bo.example:8443/service.asmx");
    // The rewriting applies to the endpoint alone; apiUrl keeps the http address, as the slot
    // checks.
    QTest::newRow("http without a path: https and the service path")
        << QStringLiteral("http://bo.example") << QStringLiteral("https://bo.example/service.asmx");
    QTest::newRow("blank") << QStringLiteral("  ") << none;
    // A well-formed URL is not enough: ftp gives no endpoint, yet apiUrl still holds the address.
    QTest::newRow("another scheme") << QStringLiteral("ftp://bo.example") << none;
}

// Sends the address through both ways of setting it and expects the same endpoint from them.
void TestGlobalData::makesTheEndpointOnce() {
    QFETCH(QString, address);
    QFETCH(QString, endpoint);

    const NorvaneSession session(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("X"),
                                 QStringLiteral("ana"), QStringLiteral("PT"), {});
    const GlobalData data = posDataFromSession(session, QUrl(address));
    // On this way the text has passed through QUrl, so the expected text does too.
    QCOMPARE(data.apiUrl, QUrl(address).toString());
    QCOMPARE(data.endpoint ? data.endpoint->toString() : QStringLiteral("<none>"), endpoint);

    GlobalData other;
    setPosAddress(other, address);
    // Here the text stays as given: the blank row leaves two blanks in apiUrl and still no
    // endpoint.
    QCOMPARE(other.apiUrl, address);
    QCOMPARE(other.endpoint ? other.endpoint->toString() : QStringLiteral("<none>"), endpoint);
}

void TestGlobalData::readsTheAccessRow_data() {
    QTest::addColumn<Row>("access");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // Blank and empty values count as missing, so the search goes on to the third key and trims
    // what it finds.
    QTest::newRow("header from Empresa_Cabecalho when the others are blank")
        << Row{{QStringLiteral("Cabecalho"), QStringLiteral("  ")},
               {QStringLiteral("Cabeçalho"), QString()},
               {QStringLiteral("Empresa_Cabecalho"), QStringLiteral(" Empresa X ")}}
        << QStringLiteral("headerText") << QStringLiteral("Empresa X");
    // The key of lower rank stands first in the row; taking the first match in row order would
    // give B.
    QTest::newRow("header from the accented key before Empresa_Cabecalho")
        << Row{{QStringLiteral("Empresa_Cabecalho"), QStringLiteral("B")},
               {QStringLiteral("Cabeçalho"), QStringLiteral("A")}}
        << QStringLiteral("headerText") << QStringLiteral("A");
    // The session itself is built with PT, and the country must not borrow that value.
    QTest::newRow("no Pais: empty country") << Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}
                                            << QStringLiteral("companyCountry") << QString();
    QTest::newRow("keys match with their case") << Row{{QStringLiteral("pais"), QStringLiteral("ES")}}
                                                << QStringLiteral("companyCountry") << QString();
    QTest::newRow("blank POS, TPV 1")
        << Row{{QStringLiteral("POS"), QStringLiteral("   ")}, {QStringLiteral("TPV"), QStringLiteral("1")}}
        << QStringLiteral("posFlag") << QStringLiteral("1");
    // The key order decides, and the value stays text: sim is not turned into a flag.
    QTest::newRow("POS before Pos whatever the row's order")
        << Row{{QStringLiteral("Pos"), QStringLiteral("0")}, {QStringLiteral("POS"), QStringLiteral("sim")}}
        << QStringLiteral("posFlag") << QStringLiteral("sim");
    QTest::newRow("lower-case Tpv as last alias") << Row{{QStringLiteral("Tpv"), QStringLiteral(" true ")}}
                                                  << QStringLiteral("posFlag") << QStringLiteral("true");
    QTest::newRow("seller under the misspelt key") << Row{{QStringLiteral("Vendedor"), QStringLiteral(" ")},
                                                          {QStringLiteral("Vendeddor"), QStringLiteral("V2")}}
                                                   << QStringLiteral("sellerCode") << QStringLiteral("V2");
    QTest::newRow("level trimmed") << Row{{QStringLiteral("Nivel"), QStringLiteral("\t3 \n")}}
                                   << QStringLiteral("userLevel") << QStringLiteral("3");
    // The outer blanks go, but the closing backslash belongs to the path and stays.
    QTest::newRow("image path") << Row{{QStringLiteral("Caminho"), QStringLiteral(" C:\\Imagens\\ ")}}
                                << QStringLiteral("imageBasePath") << QStringLiteral("C:\\Imagens\\");
    QTest::newRow("spare stays empty whatever the row holds")
        << Row{{QStringLiteral("spare"), QStringLiteral("x")}, {QStringLiteral("Spare"), QStringLiteral("y")}}
        << QStringLiteral("spare") << QString();
}

void TestGlobalData::readsTheAccessRow() {
    QFETCH(Row, access);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    // The row goes straight into the constructor here, so fromAccessRow plays no part in these
    // cases.
    const NorvaneSession session(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("X"),
                                 QStringLiteral("ana"), QStringLiteral("PT"), access);
    QCOMPARE(fieldOf(posDataFromSession(session, QUrl()), field), expected);
}

// Supplies main. The moc file included after it is needed because the Q_OBJECT class is declared
// in a source file.
QTEST_MAIN(TestGlobalData)
#include "tst_global_data.moc"
