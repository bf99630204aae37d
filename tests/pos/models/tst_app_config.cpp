#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <optional>

#include "pos/models/api_configuration.h"
#include "pos/models/app_config.h"
#include "pos/models/app_config_enums.h"
#include "services/base/norvane_config.h"

Q_DECLARE_METATYPE(AppConfig)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString defaultHost = QStringLiteral("erp.norvane.test");

QJsonObject objectOf(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qFatal("bad test JSON: %s", text.constData());
    }
    return document.object();
}

ApiConfiguration entry(const QString& id, const QString& description, const QString& server,
                       bool useHttps = true) {
    return ApiConfiguration{id, description, server, useHttps};
}

// What an empty stored object reads as.
AppConfig readDefaults() {
    AppConfig config;
    config.apiConfigurations = {entry(QStringLiteral("api_1"), QStringLiteral("POS"), defaultHost)};
    config.activeApiId = QStringLiteral("api_1");
    config.server = defaultHost;
    return config;
}

// A record read with the given list, the entry at `active` being the active one.
AppConfig readWith(const QList<ApiConfiguration>& entries, qsizetype active = 0) {
    AppConfig config = readDefaults();
    config.apiConfigurations = entries;
    config.activeApiId = entries.at(active).id;
    config.server = entries.at(active).server;
    config.useHttps = entries.at(active).useHttps;
    return config;
}

QByteArray describe(const AppConfig& config) {
    return config.toJsonText() + " (server " + config.server.toUtf8() + ", activeApiId " +
           config.activeApiId.value_or(QStringLiteral("<none>")).toUtf8() + ", speechLocale " +
           config.speechLocale.toUtf8() + ")";
}

}  // namespace

class TestAppConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void memberNamesAreStoredAsSpelled_data();
    void memberNamesAreStoredAsSpelled();
    void normalizeServer_data();
    void normalizeServer();
    void fromUrl_data();
    void fromUrl();
    void entryFromJson_data();
    void entryFromJson();
    void normalizedTakesTheFallbackId_data();
    void normalizedTakesTheFallbackId();

    void recordWrittenWithKeysInStoredOrder();
    void readsStoredRecord_data();
    void readsStoredRecord();
    void writesRecord_data();
    void writesRecord();
    void isComplete_data();
    void isComplete();
    void isPrinterConfigured_data();
    void isPrinterConfigured();
    void copyWithReplacesTheAddressListOnly();
};

void TestAppConfig::initTestCase() {
    qputenv("NORVANE_DEFAULT_HOST", defaultHost.toUtf8());
    NorvaneConfig::reload();
}

void TestAppConfig::cleanupTestCase() {
    qunsetenv("NORVANE_DEFAULT_HOST");
    NorvaneConfig::reload();
}

namespace {

template <typename E>
QStringList namesOf() {
    QStringList names;
    for (const E member : membersOf<E>()) {
        names.append(nameOf(member));
    }
    return names;
}

template <typename E, typename Read>
bool eachNameReadsBack(Read read) {
    for (const E member : membersOf<E>()) {
        if (read(QJsonValue(nameOf(member))) != member || memberNamed<E>(nameOf(member)) != member) {
            return false;
        }
    }
    return true;
}

}  // namespace

void TestAppConfig::memberNamesAreStoredAsSpelled_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("readBack");

    const auto row = [](const char* name, QStringList names, QString expected, bool readBack) {
        QTest::newRow(name) << names << expected.split(u',') << readBack;
    };
    row("PrinterType", namesOf<PrinterType>(), QStringLiteral("bluetooth,ip"),
        eachNameReadsBack<PrinterType>(readPrinterType));
    row("PrinterPaperSize", namesOf<PrinterPaperSize>(), QStringLiteral("mm58,mm80"),
        eachNameReadsBack<PrinterPaperSize>(readPrinterPaperSize));
    row("PosTerminal", namesOf<PosTerminal>(),
        QStringLiteral("mesaZero,restaurante,restaurante2,balcao,varejo"),
        eachNameReadsBack<PosTerminal>(readPosTerminal));
    row("AiMode", namesOf<AiMode>(), QStringLiteral("disabled,app7"), eachNameReadsBack<AiMode>(readAiMode));
    row("AiModelProfile", namesOf<AiModelProfile>(), QStringLiteral("rapido,medio,lento"),
        eachNameReadsBack<AiModelProfile>(readAiModelProfile));
    row("AiResource", namesOf<AiResource>(), QStringLiteral("openai,googleSpeech,iar"),
        eachNameReadsBack<AiResource>(readAiResource));
    row("VoiceInputMode", namesOf<VoiceInputMode>(), QStringLiteral("button,conversation"),
        eachNameReadsBack<VoiceInputMode>(readVoiceInputMode));
    row("ResponseMode", namesOf<ResponseMode>(), QStringLiteral("voiceAndText,textOnly"),
        eachNameReadsBack<ResponseMode>(readResponseMode));
    row("TestCountry", namesOf<TestCountry>(), QStringLiteral("automatic,portugal,brazil"),
        eachNameReadsBack<TestCountry>(readTestCountry));
    row("BiometricLoginMode", namesOf<BiometricLoginMode>(), QStringLiteral("automatic,button"),
        eachNameReadsBack<BiometricLoginMode>(readBiometricLoginMode));
    row("ScaleParity", namesOf<ScaleParity>(), QStringLiteral("none,odd,even"),
        eachNameReadsBack<ScaleParity>(readScaleParity));
    row("ScaleProtocol", namesOf<ScaleProtocol>(),
        QStringLiteral(
            "genericAsciiStable,genericAsciiRequest,toledoPrix,urano,filizola,cas,epelsa,dibal,bizerba,"
            "mettlerToledo,averyBerkel"),
        eachNameReadsBack<ScaleProtocol>(readScaleProtocol));
}

void TestAppConfig::memberNamesAreStoredAsSpelled() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QFETCH(bool, readBack);
    QCOMPARE(names, expected);
    QVERIFY2(readBack, "a member's stored name does not read back as that member");
}

void TestAppConfig::normalizeServer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bare host followed by slashes")
        << QStringLiteral("erp.exemplo.pt///") << QStringLiteral("erp.exemplo.pt");
    QTest::newRow("blanks between trailing slashes")
        << QStringLiteral("loja.pt/ / ") << QStringLiteral("loja.pt");
    QTest::newRow("only slashes and blanks") << QStringLiteral("/ /") << QString();
    QTest::newRow("https scheme and service suffix")
        << QStringLiteral("https://erp.exemplo.pt/service.asmx") << QStringLiteral("erp.exemplo.pt");
    QTest::newRow("scheme and suffix in capitals, slash after the suffix")
        << QStringLiteral("  HTTP://erp.exemplo.pt/SERVICE.asmx/ ") << QStringLiteral("erp.exemplo.pt");
    QTest::newRow("path and port are kept") << QStringLiteral("erp.exemplo.pt:8443/norvane/service.asmx")
                                            << QStringLiteral("erp.exemplo.pt:8443/norvane");
    QTest::newRow("blanks before the trailing slashes are trimmed at the end")
        << QStringLiteral("erp.exemplo.pt //") << QStringLiteral("erp.exemplo.pt");
    QTest::newRow("a scheme alone leaves nothing") << QStringLiteral("https://") << QString();
    QTest::newRow("a scheme inside the text is not removed")
        << QStringLiteral("proxy/https://erp.exemplo.pt") << QStringLiteral("proxy/https://erp.exemplo.pt");
}

void TestAppConfig::normalizeServer() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ApiConfiguration::normalizeServer(text), expected);
}

void TestAppConfig::fromUrl_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("description");
    QTest::addColumn<bool>("useHttps");
    QTest::addColumn<std::optional<QString>>("id");
    QTest::addColumn<ApiConfiguration>("expected");
    QTest::addColumn<QString>("apiUrl");

    const std::optional<QString> none;
    QTest::newRow("HTTP in capitals, a port and the suffix with a slash")
        << QStringLiteral("HTTP://erp.exemplo.pt:8080/service.asmx/") << none << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("erp.exemplo.pt"), false)
        << QStringLiteral("http://erp.exemplo.pt/service.asmx");
    QTest::newRow("https URL keeps host and path; user, query and fragment dropped")
        << QStringLiteral(" https://ana:segredo@ERP.exemplo.pt/norvane/service.asmx?x=1#topo ")
        << std::optional<QString>(QStringLiteral("Sede")) << false
        << std::optional<QString>(QStringLiteral("api_2"))
        << entry(QStringLiteral("api_2"), QStringLiteral("Sede"), QStringLiteral("erp.exemplo.pt/norvane"),
                 true)
        << QStringLiteral("https://erp.exemplo.pt/norvane/service.asmx");
    QTest::newRow("a host text keeps the given flag")
        << QStringLiteral("erp.exemplo.pt") << none << false << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("erp.exemplo.pt"), false)
        << QStringLiteral("http://erp.exemplo.pt/service.asmx");
    QTest::newRow("host and port without a scheme stay whole")
        << QStringLiteral("erp.exemplo.pt:8443") << none << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("erp.exemplo.pt:8443"))
        << QStringLiteral("https://erp.exemplo.pt:8443/service.asmx");
    QTest::newRow("address and port without a scheme stay whole")
        << QStringLiteral("127.0.0.1:8443/") << none << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("127.0.0.1:8443"))
        << QStringLiteral("https://127.0.0.1:8443/service.asmx");
    QTest::newRow("a stored host text loses user, query and fragment, keeps port and path")
        << QStringLiteral(" ana:segredo@erp.exemplo.pt:8443/erp/?x=1#topo ") << none << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("erp.exemplo.pt:8443/erp"))
        << QStringLiteral("https://erp.exemplo.pt:8443/erp/service.asmx");
    QTest::newRow("an at sign after the host's path is no user")
        << QStringLiteral("erp.exemplo.pt/a@b") << none << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("erp.exemplo.pt/a@b"))
        << QStringLiteral("https://erp.exemplo.pt/a@b/service.asmx");
    QTest::newRow("an IPv6 address keeps its brackets")
        << QStringLiteral("https://[::1]:8443/") << none << false << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("[::1]"))
        << QStringLiteral("https://[::1]/service.asmx");
    QTest::newRow("a blank text gives the default host")
        << QStringLiteral("   ") << none << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), defaultHost)
        << QStringLiteral("https://erp.norvane.test/service.asmx");
    QTest::newRow("blank id and description give api_1 and POS")
        << QStringLiteral("erp.exemplo.pt") << std::optional<QString>(QStringLiteral("  ")) << true
        << std::optional<QString>(QStringLiteral(" "))
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("erp.exemplo.pt"))
        << QStringLiteral("https://erp.exemplo.pt/service.asmx");
    QTest::newRow("id and description are trimmed")
        << QStringLiteral("erp.exemplo.pt") << std::optional<QString>(QStringLiteral(" Loja 7 ")) << true
        << std::optional<QString>(QStringLiteral(" api_7 "))
        << entry(QStringLiteral("api_7"), QStringLiteral("Loja 7"), QStringLiteral("erp.exemplo.pt"))
        << QStringLiteral("https://erp.exemplo.pt/service.asmx");
    QTest::newRow("a description of 20 characters keeps its first 15")
        << QStringLiteral("erp.exemplo.pt") << std::optional<QString>(QStringLiteral("Restaurante Central!"))
        << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("Restaurante Cen"), QStringLiteral("erp.exemplo.pt"))
        << QStringLiteral("https://erp.exemplo.pt/service.asmx");
    QTest::newRow("a description of exactly 15 characters is kept whole")
        << QStringLiteral("erp.exemplo.pt") << std::optional<QString>(QStringLiteral("Loja do Porto 1"))
        << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("Loja do Porto 1"), QStringLiteral("erp.exemplo.pt"))
        << QStringLiteral("https://erp.exemplo.pt/service.asmx");
    QTest::newRow("the cut never splits a character made of two code units")
        << QStringLiteral("erp.exemplo.pt")
        << std::optional<QString>(QStringLiteral("Esplanada Sol \U0001F31E mar")) << true << none
        << entry(QStringLiteral("api_1"), QStringLiteral("Esplanada Sol \U0001F31E"),
                 QStringLiteral("erp.exemplo.pt"))
        << QStringLiteral("https://erp.exemplo.pt/service.asmx");
}

void TestAppConfig::fromUrl() {
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, description);
    QFETCH(bool, useHttps);
    QFETCH(std::optional<QString>, id);
    QFETCH(ApiConfiguration, expected);
    QFETCH(QString, apiUrl);

    const ApiConfiguration actual = ApiConfiguration::fromUrl(text, description, useHttps, id);
    QCOMPARE(actual.id, expected.id);
    QCOMPARE(actual.description, expected.description);
    QCOMPARE(actual.server, expected.server);
    QCOMPARE(actual.useHttps, expected.useHttps);
    QCOMPARE(actual.apiUrl(), apiUrl);
    QCOMPARE(actual.apiUrl().count(QStringLiteral("service.asmx")), 1);
}

void TestAppConfig::entryFromJson_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<ApiConfiguration>("expected");

    QTest::newRow("every key")
        << QByteArray(R"({"id":"api_2","description":"Loja","server":"loja.pt","useHttps":false})")
        << entry(QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral("loja.pt"), false);
    QTest::newRow("the scheme of the server decides over the flag")
        << QByteArray(R"({"id":"api_2","server":"https://loja.pt/service.asmx","useHttps":false})")
        << entry(QStringLiteral("api_2"), QStringLiteral("POS"), QStringLiteral("loja.pt"), true);
    QTest::newRow("apiUrl when server is absent")
        << QByteArray(R"({"apiUrl":"http://loja.pt/service.asmx"})")
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("loja.pt"), false);
    QTest::newRow("a flag that is not a boolean reads as true")
        << QByteArray(R"({"server":"loja.pt","useHttps":"false"})")
        << entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("loja.pt"), true);
    QTest::newRow("numbers are read in their text form")
        << QByteArray(R"({"id":7,"description":2024,"server":"loja.pt"})")
        << entry(QStringLiteral("7"), QStringLiteral("2024"), QStringLiteral("loja.pt"));
    QTest::newRow("no address gives the default host")
        << QByteArray(R"({"id":"api_3"})")
        << entry(QStringLiteral("api_3"), QStringLiteral("POS"), defaultHost);
}

void TestAppConfig::entryFromJson() {
    QFETCH(QByteArray, stored);
    QFETCH(ApiConfiguration, expected);
    const ApiConfiguration actual = ApiConfiguration::fromJson(objectOf(stored));
    QCOMPARE(actual.id, expected.id);
    QCOMPARE(actual.description, expected.description);
    QCOMPARE(actual.server, expected.server);
    QCOMPARE(actual.useHttps, expected.useHttps);
    // Written back, the entry keeps its four keys in order.
    QCOMPARE(actual.toJsonText(),
             QByteArray(R"({"id":")" + expected.id.toUtf8() + R"(","description":")" +
                        expected.description.toUtf8() + R"(","server":")" + expected.server.toUtf8() +
                        R"(","useHttps":)" + (expected.useHttps ? "true" : "false") + "}"));
}

void TestAppConfig::normalizedTakesTheFallbackId_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<QString>>("fallbackId");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a trimmed id wins")
        << QStringLiteral(" api_4 ") << std::optional<QString>(QStringLiteral("api_9"))
        << QStringLiteral("api_4");
    QTest::newRow("a blank id takes the fallback")
        << QStringLiteral("  ") << std::optional<QString>(QStringLiteral("api_9")) << QStringLiteral("api_9");
    QTest::newRow("a blank id without a fallback is api_1")
        << QString() << std::optional<QString>() << QStringLiteral("api_1");
}

void TestAppConfig::normalizedTakesTheFallbackId() {
    QFETCH(QString, id);
    QFETCH(std::optional<QString>, fallbackId);
    QFETCH(QString, expected);
    QCOMPARE(entry(id, QStringLiteral("x"), QStringLiteral("loja.pt")).normalized(fallbackId).id, expected);
}

void TestAppConfig::recordWrittenWithKeysInStoredOrder() {
    AppConfig config;
    config.server = QStringLiteral("ignorado.pt");
    config.useHttps = true;
    config.showUpdates = false;
    config.allowBiometricLogin = false;
    config.biometricLoginMode = BiometricLoginMode::automatic;
    config.testCountry = TestCountry::brazil;
    config.apiConfigurations = {entry(QStringLiteral("api_1"), QStringLiteral("Sede"),
                                      QStringLiteral("https://sede.exemplo.pt/service.asmx")),
                                entry(QStringLiteral(" api_2 "), QStringLiteral(" Loja \"Porto\" "),
                                      QStringLiteral("loja.exemplo.pt:8443/erp/"), false)};
    config.activeApiId = QStringLiteral("api_2");
    config.printerType = PrinterType::ip;
    config.printerPaperSize = PrinterPaperSize::mm80;
    config.bluetoothPrinterName = QStringLiteral("Impressão \\ 1");
    config.printerIp = QStringLiteral("192.168.1.50");
    config.terminal = PosTerminal::varejo;
    config.aiMode = AiMode::disabled;
    config.aiModelProfile = AiModelProfile::lento;
    config.speechLocale = QStringLiteral("pt_BR");
    config.aiResource = AiResource::iar;
    config.inputMode = VoiceInputMode::conversation;
    config.responseMode = ResponseMode::textOnly;
    config.ttsVoiceName = QStringLiteral("Joana");
    config.ttsVoiceLocale = QStringLiteral("pt-PT");
    config.scaleComPort = QStringLiteral("/dev/ttyUSB0");
    config.scaleBaudRate = 19200;
    config.scaleParity = ScaleParity::even;
    config.scaleProtocol = ScaleProtocol::averyBerkel;
    config.softwareCertificateNumber = QStringLiteral("1234/AT");
    config.ticketClosingLine = QStringLiteral("Volte sempre!");
    config.documentClosingLine = QStringLiteral("Obrigado \"cliente\"");
    config.documentEmailFooter = {QStringLiteral("Siga-nos"), QStringLiteral("<b>-10%</b>")};

    const QByteArray expected = QByteArray(
        R"({"apiUrl":"http://loja.exemplo.pt:8443/erp/service.asmx","server":"loja.exemplo.pt:8443/erp",)"
        R"("useHttps":false,"showUpdates":false,"allowBiometricLogin":false,"biometricLoginMode":"automatic",)"
        R"("testCountry":"brazil","apiConfigurations":[)"
        R"({"id":"api_1","description":"Sede","server":"sede.exemplo.pt","useHttps":true},)"
        R"({"id":"api_2","description":"Loja \"Porto\"","server":"loja.exemplo.pt:8443/erp","useHttps":false}],)"
        R"("activeApiId":"api_2","printerType":"ip","printerPaperSize":"mm80",)"
        R"("bluetoothPrinterName":"Impressão \\ 1","bluetoothPrinterMac":null,"printerIp":"192.168.1.50",)"
        R"("terminal":"varejo","aiMode":"disabled","aiModelProfile":"lento","speechLocale":"pt-BR",)"
        R"("aiResource":"iar","inputMode":"conversation","responseMode":"textOnly","ttsVoiceName":"Joana",)"
        R"("ttsVoiceLocale":"pt-PT","scaleComPort":"/dev/ttyUSB0","scaleBaudRate":19200,"scaleParity":"even",)"
        R"("scaleProtocol":"averyBerkel","softwareCertificateNumber":"1234/AT",)"
        R"("ticketClosingLine":"Volte sempre!","documentClosingLine":"Obrigado \"cliente\"",)"
        R"("documentEmailFooter":["Siga-nos","<b>-10%</b>"]})");
    const QByteArray written = config.toJsonText();
    QCOMPARE(written, expected);
    QCOMPARE(config.toJson(), objectOf(expected));
    QCOMPARE(config.toJson().size(), 31);

    // Read back, the record holds the normalised values and writes the same text again.
    AppConfig reread = config;
    reread.apiConfigurations = {
        entry(QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.exemplo.pt")),
        entry(QStringLiteral("api_2"), QStringLiteral("Loja \"Porto\""),
              QStringLiteral("loja.exemplo.pt:8443/erp"), false)};
    reread.server = QStringLiteral("loja.exemplo.pt:8443/erp");
    reread.useHttps = false;
    reread.speechLocale = QStringLiteral("pt-BR");
    const AppConfig actual = AppConfig::fromJson(objectOf(written));
    QVERIFY2(actual == reread, describe(actual).constData());
    QCOMPARE(actual.toJsonText(), expected);
}

void TestAppConfig::readsStoredRecord_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<AppConfig>("expected");

    const ApiConfiguration loja =
        entry(QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral("loja.pt"));
    QTest::newRow("an empty object reads as every default") << QByteArray("{}") << readDefaults();
    QTest::newRow("an empty list and a server: one entry api_1 / POS on that server")
        << QByteArray(R"({"apiConfigurations":[],"server":" loja.pt/ ","useHttps":false,"activeApiId":"x"})")
        << readWith(
               {entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("loja.pt"), false)});
    QTest::newRow("the single-entry form from apiUrl when server is absent")
        << QByteArray(R"({"apiUrl":"http://loja.pt:8080/service.asmx"})")
        << readWith(
               {entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("loja.pt"), false)});
    QTest::newRow("an entry without a server is dropped, the others kept")
        << QByteArray(
               R"({"apiConfigurations":[{"id":"api_1","server":" / "},{"id":"api_2","description":"Loja","server":"loja.pt"}],)"
               R"("activeApiId":"api_1"})")
        << readWith({loja});
    QTest::newRow("every entry dropped: one entry from the record's server")
        << QByteArray(
               R"({"apiConfigurations":[{"id":"api_3","server":"https://"},{"id":"api_4"}],"server":"sede.pt"})")
        << readWith({entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("sede.pt"))});
    QTest::newRow("elements that are not objects are skipped")
        << QByteArray(
               R"({"apiConfigurations":[5,"loja.pt",null,[],{"id":"api_2","description":"Loja","server":"loja.pt"}]})")
        << readWith({loja});
    QTest::newRow("a list that is not an array: the single-entry form")
        << QByteArray(R"({"apiConfigurations":{"id":"api_2","server":"loja.pt"},"server":"sede.pt"})")
        << readWith({entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("sede.pt"))});
    QTest::newRow("the active entry named by activeApiId")
        << QByteArray(R"({"apiConfigurations":[{"id":"api_1","server":"sede.pt"},)"
                      R"({"id":"api_2","description":"Loja","server":"loja.pt"}],"activeApiId":"api_2"})")
        << readWith({entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("sede.pt")), loja},
                    1);
    QTest::newRow("an activeApiId naming no entry makes the first active")
        << QByteArray(R"({"apiConfigurations":[{"id":"api_2","description":"Loja","server":"loja.pt"},)"
                      R"({"id":"api_3","server":"sede.pt"}],"activeApiId":"api_9"})")
        << readWith({loja, entry(QStringLiteral("api_3"), QStringLiteral("POS"), QStringLiteral("sede.pt"))});
    QTest::newRow("activeApiId is compared exactly, blanks included")
        << QByteArray(R"({"apiConfigurations":[{"id":"api_1","server":"sede.pt"},)"
                      R"({"id":"api_2","description":"Loja","server":"loja.pt"}],"activeApiId":" api_2"})")
        << readWith({entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("sede.pt")), loja});
    QTest::newRow("two entries without an id are both api_1 and api_1 selects the first")
        << QByteArray(R"({"apiConfigurations":[{"server":"a.pt"},{"server":"b.pt"}],"activeApiId":"api_1"})")
        << readWith({entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("a.pt")),
                     entry(QStringLiteral("api_1"), QStringLiteral("POS"), QStringLiteral("b.pt"))});

    AppConfig expected = readDefaults();
    expected.terminal = PosTerminal::mesaZero;
    QTest::newRow("terminal vendedor reads as mesaZero")
        << QByteArray(R"({"terminal":"vendedor"})") << expected;
    QTest::newRow("terminal stock reads as mesaZero") << QByteArray(R"({"terminal":"stock"})") << expected;
    QTest::newRow("terminal names are compared exactly")
        << QByteArray(R"({"terminal":"Varejo"})") << readDefaults();

    expected = readDefaults();
    expected.aiResource = AiResource::openai;
    QTest::newRow("aiResource regardless of letter case and blanks")
        << QByteArray(R"({"aiResource":"  OpenAI "})") << expected;
    QTest::newRow("an unknown aiResource is googleSpeech")
        << QByteArray(R"({"aiResource":"whisper"})") << readDefaults();
    QTest::newRow("printerType differing in letter case reads as bluetooth")
        << QByteArray(R"({"printerType":"IP"})") << readDefaults();
    QTest::newRow("enumerations that are not texts take their defaults")
        << QByteArray(
               R"({"printerType":1,"printerPaperSize":null,"testCountry":true,"scaleProtocol":["cas"]})")
        << readDefaults();

    expected = readDefaults();
    expected.printerType = PrinterType::ip;
    expected.printerPaperSize = PrinterPaperSize::mm80;
    expected.terminal = PosTerminal::balcao;
    expected.aiMode = AiMode::disabled;
    expected.aiModelProfile = AiModelProfile::medio;
    expected.inputMode = VoiceInputMode::conversation;
    expected.responseMode = ResponseMode::textOnly;
    expected.testCountry = TestCountry::portugal;
    expected.biometricLoginMode = BiometricLoginMode::automatic;
    expected.scaleParity = ScaleParity::odd;
    expected.scaleProtocol = ScaleProtocol::toledoPrix;
    QTest::newRow("every enumeration by its member name")
        << QByteArray(
               R"({"printerType":"ip","printerPaperSize":"mm80","terminal":"balcao","aiMode":"disabled",)"
               R"("aiModelProfile":"medio","inputMode":"conversation","responseMode":"textOnly",)"
               R"("testCountry":"portugal","biometricLoginMode":"automatic","scaleParity":"odd",)"
               R"("scaleProtocol":"toledoPrix"})")
        << expected;

    expected = readDefaults();
    expected.scaleBaudRate = 19200;
    QTest::newRow("scaleBaudRate as a text that reads as an integer")
        << QByteArray(R"({"scaleBaudRate":" 19200 "})") << expected;
    QTest::newRow("scaleBaudRate as an integer") << QByteArray(R"({"scaleBaudRate":19200})") << expected;
    QTest::newRow("scaleBaudRate as another text is 9600")
        << QByteArray(R"({"scaleBaudRate":"19200 bps"})") << readDefaults();
    QTest::newRow("scaleBaudRate with a fraction is 9600")
        << QByteArray(R"({"scaleBaudRate":4800.5})") << readDefaults();
    QTest::newRow("scaleBaudRate beyond an integer is 9600")
        << QByteArray(R"({"scaleBaudRate":1e12})") << readDefaults();

    expected = readDefaults();
    expected.showUpdates = false;
    expected.allowBiometricLogin = false;
    QTest::newRow("flags stored as false")
        << QByteArray(R"({"showUpdates":false,"allowBiometricLogin":false})") << expected;
    QTest::newRow("flags that are not booleans read as true")
        << QByteArray(R"({"showUpdates":"false","allowBiometricLogin":0})") << readDefaults();

    expected = readDefaults();
    expected.bluetoothPrinterName = QStringLiteral(" BT-58 ");
    expected.printerIp = QString();
    expected.ttsVoiceName = QStringLiteral("Joana");
    expected.scaleComPort = QStringLiteral(" COM3 ");
    QTest::newRow("printer texts untrimmed, null is none; voice texts trimmed, blank is none")
        << QByteArray(R"({"bluetoothPrinterName":" BT-58 ","bluetoothPrinterMac":null,"printerIp":"",)"
                      R"("ttsVoiceName":"  Joana ","ttsVoiceLocale":"  ","scaleComPort":" COM3 "})")
        << expected;

    expected = readDefaults();
    expected.speechLocale = QStringLiteral("pt-BR");
    QTest::newRow("speechLocale is normalised through the catalogue")
        << QByteArray(R"({"speechLocale":"pt_BR"})") << expected;
    QTest::newRow("an unknown speechLocale is pt-PT")
        << QByteArray(R"({"speechLocale":"xx-YY"})") << readDefaults();
    QTest::newRow("keys the record does not know are ignored")
        << QByteArray(R"({"pin":"1234","theme":{"dark":true}})") << readDefaults();

    expected = readDefaults();
    QCOMPARE(expected.softwareCertificateNumber, AppConfig::defaultSoftwareCertificateNumber());
    QVERIFY(!expected.softwareCertificateNumber.isEmpty());
    QVERIFY(expected.ticketClosingLine.isEmpty() && expected.documentClosingLine.isEmpty());
    QVERIFY(expected.documentEmailFooter.isEmpty());
    QTest::newRow("a blank certificate number reads as the default")
        << QByteArray(R"({"softwareCertificateNumber":"  "})") << expected;
    QTest::newRow("a null closing line and a footer that is not an array read as empty")
        << QByteArray(R"({"ticketClosingLine":null,"documentEmailFooter":"Siga-nos"})") << expected;
    expected.softwareCertificateNumber = QStringLiteral("2468/AT");
    expected.ticketClosingLine = QStringLiteral("  Volte sempre  ");
    expected.documentClosingLine = QStringLiteral("Bom apetite");
    expected.documentEmailFooter = {QStringLiteral("Siga-nos"), QString(), QStringLiteral("www.loja.pt")};
    QTest::newRow("the document output: certificate trimmed, closing lines kept, footer texts only")
        << QByteArray(R"({"softwareCertificateNumber":" 2468/AT ","ticketClosingLine":"  Volte sempre  ",)"
                      R"("documentClosingLine":"Bom apetite","documentEmailFooter":["Siga-nos","",5,"www.loja.pt"]})")
        << expected;
}

void TestAppConfig::readsStoredRecord() {
    QFETCH(QByteArray, stored);
    QFETCH(AppConfig, expected);
    const AppConfig actual = AppConfig::fromJson(objectOf(stored));
    QVERIFY2(actual == expected, (describe(actual) + "\n   expected " + describe(expected)).constData());
}

void TestAppConfig::writesRecord_data() {
    QTest::addColumn<AppConfig>("config");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");

    AppConfig config;
    config.server = QStringLiteral("sede.pt");
    config.useHttps = false;
    config.apiConfigurations = {
        entry(QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral(" https:// "))};
    QTest::newRow("every entry without a server dropped: one entry from the record's server")
        << config << QStringLiteral("apiConfigurations")
        << QByteArray(R"([{"description":"POS","id":"api_1","server":"sede.pt","useHttps":false}])");
    QTest::newRow("the service URL of that entry")
        << config << QStringLiteral("apiUrl") << QByteArray(R"("http://sede.pt/service.asmx")");

    config = AppConfig{};
    config.apiConfigurations = {
        entry(QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral("//")),
        entry(QStringLiteral("api_3"), QStringLiteral("Sede"), QStringLiteral("sede.pt"))};
    config.activeApiId = QStringLiteral("api_2");
    QTest::newRow("an entry without a server is dropped")
        << config << QStringLiteral("apiConfigurations")
        << QByteArray(R"([{"description":"Sede","id":"api_3","server":"sede.pt","useHttps":true}])");
    QTest::newRow("an activeApiId naming no usable entry stores the first entry's id")
        << config << QStringLiteral("activeApiId") << QByteArray(R"("api_3")");

    config = AppConfig::fromJson(objectOf(R"({"terminal":"vendedor"})"));
    QTest::newRow("terminal read as vendedor is written as mesaZero")
        << config << QStringLiteral("terminal") << QByteArray(R"("mesaZero")");

    config = AppConfig{};
    config.speechLocale = QStringLiteral("es_es");
    QTest::newRow("speechLocale written normalised")
        << config << QStringLiteral("speechLocale") << QByteArray(R"("es-ES")");
    config.activeApiId.reset();
    QTest::newRow("no entries and no activeApiId: api_1 on the default host")
        << config << QStringLiteral("apiUrl") << QByteArray(R"("https://erp.norvane.test/service.asmx")");
    QTest::newRow("absent texts are written as null")
        << config << QStringLiteral("ttsVoiceName") << QByteArray("null");
}

void TestAppConfig::writesRecord() {
    QFETCH(AppConfig, config);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    const QJsonObject written = objectOf(config.toJsonText());
    QCOMPARE(written.size(), 31);
    QVERIFY(written.contains(key));
    QCOMPARE(ConfigJson::valueText(written.value(key)), expected);
}

void TestAppConfig::isComplete_data() {
    QTest::addColumn<AppConfig>("config");
    QTest::addColumn<bool>("expected");

    AppConfig config;
    QTest::newRow("the default record") << config << true;
    config.server = QStringLiteral(" / ");
    QTest::newRow("no entries and a blank server") << config << false;
    config.apiConfigurations = {entry(QStringLiteral("api_1"), QString(), QStringLiteral("loja.pt"))};
    QTest::newRow("an entry with a server") << config << true;
}

void TestAppConfig::isComplete() {
    QFETCH(AppConfig, config);
    QFETCH(bool, expected);
    QCOMPARE(config.isComplete(), expected);
}

void TestAppConfig::isPrinterConfigured_data() {
    QTest::addColumn<AppConfig>("config");
    QTest::addColumn<bool>("expected");

    AppConfig config;
    QTest::newRow("Bluetooth without a hardware address") << config << false;
    config.printerIp = QStringLiteral("10.0.0.5");
    QTest::newRow("Bluetooth with only a network address") << config << false;
    config.bluetoothPrinterMac = QStringLiteral("  ");
    QTest::newRow("Bluetooth with a blank hardware address") << config << false;
    config.bluetoothPrinterMac = QStringLiteral("00:11:22:33:44:55");
    QTest::newRow("Bluetooth with a hardware address") << config << true;
    config.printerType = PrinterType::ip;
    config.printerIp = QStringLiteral(" ");
    QTest::newRow("network with a blank address") << config << false;
    config.printerIp = QStringLiteral("10.0.0.5");
    QTest::newRow("network with an address") << config << true;
}

void TestAppConfig::isPrinterConfigured() {
    QFETCH(AppConfig, config);
    QFETCH(bool, expected);
    QCOMPARE(config.isPrinterConfigured(), expected);
}

void TestAppConfig::copyWithReplacesTheAddressListOnly() {
    AppConfig config;
    config.useHttps = false;
    config.speechLocale = QStringLiteral("pt_br");
    config.terminal = PosTerminal::varejo;
    config.printerIp = QStringLiteral("10.0.0.5");
    config.scaleBaudRate = 4800;

    const QList<ApiConfiguration> entries = {
        entry(QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral("loja.pt"))};
    const AppConfig copy =
        config.copyWith(QStringLiteral("api_2"), entries, QStringLiteral("loja.pt"), TestCountry::brazil);

    AppConfig expected = config;
    expected.activeApiId = QStringLiteral("api_2");
    expected.apiConfigurations = entries;
    expected.server = QStringLiteral("loja.pt");
    expected.testCountry = TestCountry::brazil;
    expected.useHttps = true;
    expected.speechLocale = QStringLiteral("pt-BR");
    QVERIFY2(copy == expected, describe(copy).constData());
}

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
