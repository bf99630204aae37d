/*
 * Exercises how the login's list of service connections is loaded, converted and saved, and how it
 * shares one stored record with the till's settings. Most cases write a record or an older list
 * into the preferences store, load it as ConnectionConfig, and then read the record back as
 * AppConfig to see what saving did. Others work on values in memory: server addresses, strict JSON
 * reading, the choice of the active entry and the country code. The store path is process-wide
 * state, so init() points it at a new temporary directory before each run and cleanup() releases
 * it afterwards. The default host comes from an environment variable that is set once for the
 * whole class.
 */
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "models/connection_config.h"
#include "pos/models/app_config.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "wait_for.h"

// QTest::addColumn and QFETCH carry their values through the meta-type system, so the types used
// as columns are declared here, at global scope and ahead of their first use.
Q_DECLARE_METATYPE(ConnectionConfig)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Feeds the environment variable only. The address expected in withoutAnyStoreTheDefaultConnection
// is spelled out there, so a change of host has to be made in both places.
const QString defaultHost = QStringLiteral("erp.norvane.test");

// The three arguments are all QString and go into the aggregate by position: id, description,
// server. A swapped pair would still compile.
ApiConnection connection(const QString& id, const QString& description, const QString& server) {
    return ApiConnection{id, description, server};
}

// Puts a configuration on one line for failure messages, since QVERIFY2 on a comparison would
// otherwise not show the values. An entry comes out as " [api_1 | Sede | sede.pt]", so stray
// blanks inside a field can be seen.
QByteArray describe(const ConnectionConfig& config) {
    QByteArray text = "activeId " + config.activeId.toUtf8() + ", testCountry " +
                      nameOf(config.testCountry).toUtf8() + ", connections";
    for (const ApiConnection& c : config.connections) {
        text += " [" + c.id.toUtf8() + " | " + c.description.toUtf8() + " | " + c.server.toUtf8() + "]";
    }
    return text;
}

// Reads the record as the till's AppConfig instead of through ConnectionConfig. That shows fields
// the login's list does not carry, such as useHttps and printerIp, and a mistake made alike in
// ConnectionConfig's saving and loading cannot hide.
std::optional<AppConfig> storedRecord() { return TestSupport::waitFor(ConfigService::load()); }

}  // namespace

// Qt Test finds the cases through the private slots and runs them in the order declared. A slot
// ending in _data supplies the rows for the slot of the same name without the ending, so the two
// have to be renamed together.
class TestConnectionConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void withoutAnyStoreTheDefaultConnection();
    void olderListIsMovedIntoTheRecordOnce_data();
    void olderListIsMovedIntoTheRecordOnce();
    void damagedOlderListGivesTheDefaultsWithoutMoving_data();
    void damagedOlderListGivesTheDefaultsWithoutMoving();
    void loginAlwaysUsesHttps();
    void blankDescriptionShowsAndStoresConfiguracao();
    void serviceSuffixIsNotRepeated();
    void saveWithoutARecordStartsFromTheDefaults();
    void storeFailureReachesTheCaller();

    void uri_data();
    void uri();
    void connectionFromJsonIsStrict_data();
    void connectionFromJsonIsStrict();
    void activeFallsBackToTheFirst();
    void resolveTestCountry_data();
    void resolveTestCountry();

private:
    // Optional so that init() can build a new directory for each run and cleanup() can destroy it.
    // Destroying a QTemporaryDir removes the directory with its contents by default.
    std::optional<QTemporaryDir> m_dir;
};

void TestConnectionConfig::initTestCase() {
    // The variable has to be in place before reload(), otherwise the reload would run without it.
    qputenv("NORVANE_DEFAULT_HOST", defaultHost.toUtf8());
    NorvaneConfig::reload();
}

// Undoes initTestCase() in the same order, variable first and reload second, so that the test host
// does not stay behind in the configuration.
void TestConnectionConfig::cleanupTestCase() {
    qunsetenv("NORVANE_DEFAULT_HOST");
    NorvaneConfig::reload();
}

// Runs before each test function and, for the ones with data, before each row. The ini file does
// not exist yet in the new directory, so a record written by one row is not found by the next.
void TestConnectionConfig::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    PreferencesStore::setFilePath(m_dir->filePath(QStringLiteral("Norvane.ini")));
}

// Also runs after a failed case. The path is changed before the directory is removed, so the store
// is not left pointing into a deleted directory, and the special paths set by
// storeFailureReachesTheCaller are dropped too.
void TestConnectionConfig::cleanup() {
    PreferencesStore::setFilePath({});
    m_dir.reset();
}

void TestConnectionConfig::withoutAnyStoreTheDefaultConnection() {
    const ConnectionConfig loaded = TestSupport::waitFor(ConnectionConfig::load());
    QVERIFY2(loaded == ConnectionConfig::defaults(), describe(loaded).constData());
    QCOMPARE(loaded.connections.size(), 1);
    QCOMPARE(loaded.active().description, QStringLiteral("POS"));
    QCOMPARE(loaded.active().uri(), QUrl(QStringLiteral("https://erp.norvane.test/service.asmx")));
    QCOMPARE(loaded.testCountry, TestCountry::automatic);
    // Loading the defaults must not write them: the record's key is still absent after the load.
    QCOMPARE(PreferencesStore::text(ConfigService::key), std::nullopt);
}

void TestConnectionConfig::olderListIsMovedIntoTheRecordOnce_data() {
    QTest::addColumn<QString>("older");
    QTest::addColumn<ConnectionConfig>("expected");

    // The second server is written with scheme, suffix and closing slash, and the expected list
    // keeps it exactly so. The first load hands back the older text as it stood; only the stored
    // record gets the normalized form.
    QTest::newRow("two connections, the second active")
        << QStringLiteral(R"({"connections":[{"id":"api_1","description":"Sede","server":"sede.pt"},)"
                          R"({"id":"api_2","description":"Loja","server":"https://loja.pt/service.asmx/"}],)"
                          R"("activeId":"api_2","testCountry":"brazil"})")
        << ConnectionConfig{
               {connection(QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.pt")),
                connection(QStringLiteral("api_2"), QStringLiteral("Loja"),
                           QStringLiteral("https://loja.pt/service.asmx/"))},
               QStringLiteral("api_2"),
               TestCountry::brazil};
    // The value is matched with its case: "brazil" in the row above is recognised, "Brazil" here
    // is not. An unknown country does not make the list damaged.
    QTest::newRow("an unknown testCountry is automatic")
        << QStringLiteral(R"({"connections":[{"id":"api_1","description":"Sede","server":"sede.pt"}],)"
                          R"("activeId":"api_1","testCountry":"Brazil"})")
        << ConnectionConfig{
               {connection(QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.pt"))},
               QStringLiteral("api_1"),
               TestCountry::automatic};
    // testCountry may be left out, unlike activeId, whose absence makes the whole list count as
    // damaged in the next test.
    QTest::newRow("no testCountry is automatic")
        << QStringLiteral(R"({"connections":[{"id":"api_1","description":"Sede","server":"sede.pt"}],)"
                          R"("activeId":"api_1"})")
        << ConnectionConfig{
               {connection(QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.pt"))},
               QStringLiteral("api_1"),
               TestCountry::automatic};
}

void TestConnectionConfig::olderListIsMovedIntoTheRecordOnce() {
    QFETCH(QString, older);
    QFETCH(ConnectionConfig, expected);
    PreferencesStore::setText(ConnectionConfig::legacyKey, older);

    // This first load does two things: it returns the older list and writes it into the record.
    // The checks below depend on it having run.
    const ConnectionConfig migrated = TestSupport::waitFor(ConnectionConfig::load());
    QVERIFY2(migrated == expected, describe(migrated).constData());

    // The record now holds the list, every entry over HTTPS, with the same active entry.
    const std::optional<AppConfig> record = storedRecord();
    QVERIFY(record);
    QCOMPARE(record->apiConfigurations.size(), expected.connections.size());
    for (qsizetype i = 0; i < expected.connections.size(); ++i) {
        const ApiConfiguration& entry = record->apiConfigurations.at(i);
        QCOMPARE(entry.id, expected.connections.at(i).id);
        QCOMPARE(entry.description, expected.connections.at(i).description);
        // Compared with the normalized server, because the record does not keep the text as typed.
        QCOMPARE(entry.server, ApiConfiguration::normalizeServer(expected.connections.at(i).server));
        QVERIFY(entry.useHttps);
    }
    QCOMPARE(record->activeApiId, std::optional<QString>(expected.activeId));
    QCOMPARE(record->testCountry, expected.testCountry);
    // The move copies: the older text stays under its own key, unchanged.
    QCOMPARE(PreferencesStore::text(ConnectionConfig::legacyKey), older);

    // From now on the record is read: a changed older list is not moved again.
    PreferencesStore::setText(
        ConnectionConfig::legacyKey,
        QStringLiteral(R"({"connections":[{"id":"x","description":"Outra","server":"outra.pt"}],)"
                       R"("activeId":"x"})"));
    const ConnectionConfig reread = TestSupport::waitFor(ConnectionConfig::load());
    QCOMPARE(reread.activeId, expected.activeId);
    QCOMPARE(reread.connections.size(), expected.connections.size());
    QCOMPARE(reread.active().uri(), expected.active().uri());
}

// Each row breaks one thing in a list that would otherwise be readable, or replaces the list by a
// text of another shape.
void TestConnectionConfig::damagedOlderListGivesTheDefaultsWithoutMoving_data() {
    QTest::addColumn<QString>("older");

    QTest::newRow("activeId missing")
        << QStringLiteral(R"({"connections":[{"id":"api_1","description":"Sede","server":"sede.pt"}]})");
    QTest::newRow("activeId not a text") << QStringLiteral(
        R"({"connections":[{"id":"api_1","description":"Sede","server":"sede.pt"}],"activeId":1})");
    QTest::newRow("a connection without server")
        << QStringLiteral(R"({"connections":[{"id":"api_1","description":"Sede"}],"activeId":"api_1"})");
    QTest::newRow("a server that is not a text") << QStringLiteral(
        R"({"connections":[{"id":"api_1","description":"Sede","server":8443}],"activeId":"api_1"})");
    QTest::newRow("a connection without description")
        << QStringLiteral(R"({"connections":[{"id":"api_1","server":"sede.pt"}],"activeId":"api_1"})");
    // One bad element rejects the whole list; the valid entry before it is not rescued.
    QTest::newRow("an array holding something other than objects") << QStringLiteral(
        R"({"connections":[{"id":"api_1","description":"Sede","server":"sede.pt"},"loja.pt"],)"
        R"("activeId":"api_1"})");
    QTest::newRow("connections not an array") << QStringLiteral(
        R"({"connections":{"id":"api_1","description":"Sede","server":"sede.pt"},"activeId":"api_1"})");
    // An empty array is well formed but leaves nothing to be active, so it is treated like damage.
    QTest::newRow("no connections") << QStringLiteral(R"({"connections":[],"activeId":"api_1"})");
    // Valid JSON, but the outermost value has to be an object.
    QTest::newRow("a JSON array") << QStringLiteral(
        R"([{"id":"api_1","description":"Sede","server":"sede.pt"}])");
    QTest::newRow("text that is not JSON") << QStringLiteral("sede.pt");
    QTest::newRow("a blank text") << QStringLiteral("  ");
}

void TestConnectionConfig::damagedOlderListGivesTheDefaultsWithoutMoving() {
    QFETCH(QString, older);
    PreferencesStore::setText(ConnectionConfig::legacyKey, older);
    const ConnectionConfig loaded = TestSupport::waitFor(ConnectionConfig::load());
    QVERIFY2(loaded == ConnectionConfig::defaults(), describe(loaded).constData());
    // A list that cannot be read is neither converted nor erased: no record appears, and the older
    // text is still there character for character.
    QCOMPARE(PreferencesStore::text(ConfigService::key), std::nullopt);
    QCOMPARE(PreferencesStore::text(ConnectionConfig::legacyKey), older);
}

// HTTPS is switched off both on the entries and on the record as a whole, and the login still has
// to connect over https. The settings the login knows nothing of are given unusual values so that
// their loss would be noticed.
void TestConnectionConfig::loginAlwaysUsesHttps() {
    AppConfig config;
    config.apiConfigurations = {
        ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.pt"), false},
        ApiConfiguration{QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral("http://loja.pt"),
                         false}};
    config.activeApiId = QStringLiteral("api_1");
    config.useHttps = false;
    config.terminal = PosTerminal::varejo;
    config.printerIp = QStringLiteral("10.0.0.5");
    config.speechLocale = QStringLiteral("es-ES");
    TestSupport::waitFor(ConfigService::save(config));
    // Confirms the starting point: the till's own address follows the stored flag and is plain
    // http. Without this the https checks below could pass for the wrong reason.
    QVERIFY(storedRecord()->apiUrl().startsWith(QStringLiteral("http://")));

    const ConnectionConfig loaded = TestSupport::waitFor(ConnectionConfig::load());
    QCOMPARE(loaded.active().uri(), QUrl(QStringLiteral("https://sede.pt/service.asmx")));
    QCOMPARE(loaded.connections.at(1).uri(), QUrl(QStringLiteral("https://loja.pt/service.asmx")));

    // Choosing another connection on the login stores every entry with the flag on and
    // keeps the other settings.
    TestSupport::waitFor(loaded.withActiveId(QStringLiteral("api_2")).save());
    const std::optional<AppConfig> record = storedRecord();
    QVERIFY(record);
    QCOMPARE(record->activeApiId, std::optional<QString>(QStringLiteral("api_2")));
    QCOMPARE(record->apiConfigurations.size(), 2);
    for (const ApiConfiguration& entry : record->apiConfigurations) {
        QVERIFY2(entry.useHttps, qPrintable(entry.id));
    }
    // Saving raises the flag of the record too, not only those of the entries checked in the loop.
    QVERIFY(record->useHttps);
    QCOMPARE(record->apiUrl(), QStringLiteral("https://loja.pt/service.asmx"));
    // ConnectionConfig has no fields for these three, so they survive only if save() starts from
    // the existing record and replaces just its own part.
    QCOMPARE(record->terminal, PosTerminal::varejo);
    QCOMPARE(record->printerIp, std::optional<QString>(QStringLiteral("10.0.0.5")));
    QCOMPARE(record->speechLocale, QStringLiteral("es-ES"));
    QCOMPARE(TestSupport::waitFor(ConnectionConfig::load()).active().uri(),
             QUrl(QStringLiteral("https://loja.pt/service.asmx")));
}

void TestConnectionConfig::blankDescriptionShowsAndStoresConfiguracao() {
    AppConfig config;
    config.apiConfigurations = {
        ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("   "), QStringLiteral("sede.pt"), true}};
    // Converts an AppConfig held in memory, with no store involved. The three blanks count as no
    // description here and get this fallback, which differs from the one seen at the end of the
    // test when the same entry comes from the store.
    const ConnectionConfig connections = ConnectionConfig::fromPos(config);
    QCOMPARE(connections.connections.size(), 1);
    QCOMPARE(connections.active().description, QStringLiteral("Configuração"));

    TestSupport::waitFor(connections.save());
    const std::optional<AppConfig> record = storedRecord();
    QVERIFY(record);
    // The fallback is written out as real text; the blank does not return to the record.
    QCOMPARE(record->apiConfigurations.first().description, QStringLiteral("Configuração"));

    // A stored entry always has a description: a blank one is read as "POS".
    TestSupport::waitFor(ConfigService::save(config));
    QCOMPARE(TestSupport::waitFor(ConnectionConfig::load()).active().description, QStringLiteral("POS"));
}

// The server already ends in the service name and a slash. Both are taken off, leaving
// "sede.pt/norvane", and uri() then adds the suffix once. The path in between has to survive.
void TestConnectionConfig::serviceSuffixIsNotRepeated() {
    AppConfig config;
    config.apiConfigurations = {ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("Sede"),
                                                 QStringLiteral("sede.pt/norvane/service.asmx/"), true}};
    TestSupport::waitFor(ConfigService::save(config));
    const ConnectionConfig loaded = TestSupport::waitFor(ConnectionConfig::load());
    QCOMPARE(loaded.active().server, QStringLiteral("sede.pt/norvane"));
    QCOMPARE(loaded.active().uri(), QUrl(QStringLiteral("https://sede.pt/norvane/service.asmx")));
    // With the HTTPS flag on, the login and the till must arrive at the same address for the same
    // entry.
    QCOMPARE(loaded.active().uri().toString(), storedRecord()->apiUrl());
}

void TestConnectionConfig::saveWithoutARecordStartsFromTheDefaults() {
    const ConnectionConfig connections{
        {connection(QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.pt")),
         connection(QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral("loja.pt"))},
        QStringLiteral("api_2"),
        TestCountry::portugal};
    TestSupport::waitFor(connections.save());

    // Starts as a default AppConfig and changes only what the connections determine. The
    // comparison of the whole record below therefore also shows that save() invents nothing in the
    // other fields.
    AppConfig expected;
    expected.apiConfigurations = {
        ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.pt"), true},
        ApiConfiguration{QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral("loja.pt"), true}};
    expected.activeApiId = QStringLiteral("api_2");
    // The record repeats the server of the active entry at the top level, so it follows api_2 and
    // not the first entry.
    expected.server = QStringLiteral("loja.pt");
    expected.testCountry = TestCountry::portugal;
    const std::optional<AppConfig> record = storedRecord();
    QVERIFY(record);
    QVERIFY2(*record == expected, record->toJsonText().constData());
    // The lists can be compared whole here because "sede.pt" and "loja.pt" are already in
    // normalized form and come back unchanged.
    QVERIFY2(TestSupport::waitFor(ConnectionConfig::load()) == connections,
             "the saved list does not load back");
}

void TestConnectionConfig::storeFailureReachesTheCaller() {
    // Nothing can be written under /proc; reading finds no store and gives the defaults.
    PreferencesStore::setFilePath(QStringLiteral("/proc/norvane/Norvane.ini"));
    const ConnectionConfig loaded = TestSupport::waitFor(ConnectionConfig::load());
    QVERIFY(loaded == ConnectionConfig::defaults());
    // The failure has to come out of waitFor() as an exception of this type; a save that quietly
    // did nothing would leave the caller believing the choice was stored.
    QVERIFY_THROWS_EXCEPTION(PreferencesStoreError,
                             TestSupport::waitFor(loaded.withActiveId(QStringLiteral("api_1")).save()));

    // A store that cannot be read is an error, not an empty store.
    const QString folder = m_dir->filePath(QStringLiteral("folder.ini"));
    // A directory bearing the file's name exists but cannot be read as a file. This separates it
    // from the missing store above, for which the defaults are the right answer.
    QVERIFY(QDir().mkdir(folder));
    PreferencesStore::setFilePath(folder);
    QVERIFY_THROWS_EXCEPTION(PreferencesStoreError, TestSupport::waitFor(ConnectionConfig::load()));
}

// Each row gives the text as typed, its normalized form and the resulting address, so stripping
// and rebuilding are checked separately.
void TestConnectionConfig::uri_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("normalized");
    QTest::addColumn<QUrl>("uri");

    QTest::newRow("a bare host") << QStringLiteral("sede.pt") << QStringLiteral("sede.pt")
                                 << QUrl(QStringLiteral("https://sede.pt/service.asmx"));
    QTest::newRow("an http address is reached over https")
        << QStringLiteral("HTTP://sede.pt:8080/") << QStringLiteral("sede.pt:8080")
        << QUrl(QStringLiteral("https://sede.pt:8080/service.asmx"));
    // The outer blank, the scheme, the closing slash and the suffix all go, the last whatever its
    // case. The address then carries the suffix in lower case.
    QTest::newRow("the suffix with a slash after it")
        << QStringLiteral(" https://sede.pt/erp/Service.asmx/") << QStringLiteral("sede.pt/erp")
        << QUrl(QStringLiteral("https://sede.pt/erp/service.asmx"));
    // Blanks are trimmed before the slashes are removed and not again afterwards, so the one in
    // front of the slash stays in the normalized text.
    QTest::newRow("no trimming after the slashes")
        << QStringLiteral("sede.pt /") << QStringLiteral("sede.pt ")
        << QUrl(QStringLiteral("https://sede.pt /service.asmx"));
    // A stored text cannot add a user, a query or a fragment to the service address.
    QTest::newRow("user, query and fragment of a stored server never reach the address")
        << QStringLiteral("user:pw@evil.example:1/x?y#z") << QStringLiteral("user:pw@evil.example:1/x?y#z")
        << QUrl(QStringLiteral("https://evil.example:1/x/service.asmx"));
}

void TestConnectionConfig::uri() {
    QFETCH(QString, server);
    QFETCH(QString, normalized);
    QFETCH(QUrl, uri);
    const ApiConnection c = connection(QStringLiteral("api_1"), QStringLiteral("Sede"), server);
    QCOMPARE(ApiConnection::normalizeServer(server), normalized);
    QCOMPARE(c.uri(), uri);
    QCOMPARE(c.uri().scheme(), QStringLiteral("https"));
    // toJson() writes the normalized server, not the text the connection was built with.
    QCOMPARE(c.toJson().value(QStringLiteral("server")).toString(), normalized);
}

void TestConnectionConfig::connectionFromJsonIsStrict_data() {
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("valid");

    // The valid object from which the loop below makes its broken variants, changing one key at a
    // time so that a refusal can be put down to that key.
    const QJsonObject complete{{QStringLiteral("id"), QStringLiteral("api_1")},
                               {QStringLiteral("description"), QStringLiteral("Sede")},
                               {QStringLiteral("server"), QStringLiteral("sede.pt")}};
    QTest::newRow("every key a text") << complete << true;
    // Only presence and type are checked, not content, so an empty text passes.
    QTest::newRow("empty texts are texts") << QJsonObject{{QStringLiteral("id"), QString()},
                                                          {QStringLiteral("description"), QString()},
                                                          {QStringLiteral("server"), QString()}}
                                           << true;
    // Three variants for each of the three keys give nine refused rows. A null is tested apart
    // from a missing key because JSON tells the two apart.
    for (const QString& key :
         {QStringLiteral("id"), QStringLiteral("description"), QStringLiteral("server")}) {
        QJsonObject missing = complete;
        missing.remove(key);
        QTest::addRow("%s missing", qPrintable(key)) << missing << false;
        QJsonObject number = complete;
        number.insert(key, 1);
        QTest::addRow("%s a number", qPrintable(key)) << number << false;
        QJsonObject null = complete;
        null.insert(key, QJsonValue::Null);
        QTest::addRow("%s null", qPrintable(key)) << null << false;
    }
}

void TestConnectionConfig::connectionFromJsonIsStrict() {
    QFETCH(QJsonObject, object);
    QFETCH(bool, valid);
    if (valid) {
        const ApiConnection c = ApiConnection::fromJson(object);
        // The round trip is exact only because the servers in the valid rows are already
        // normalized; toJson() would change one such as "sede.pt/".
        QCOMPARE(c.toJson(), object);
    } else {
        QVERIFY_THROWS_EXCEPTION(FormatException, ApiConnection::fromJson(object));
    }
}

// The server " / " has nothing left after normalization, so fromPos() drops its entry and api_3
// moves up to index 1. The active id named the dropped entry and falls back to api_1.
void TestConnectionConfig::activeFallsBackToTheFirst() {
    AppConfig config;
    config.apiConfigurations = {
        ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("Sede"), QStringLiteral("sede.pt"), true},
        ApiConfiguration{QStringLiteral("api_2"), QStringLiteral("Loja"), QStringLiteral(" / "), true},
        ApiConfiguration{QStringLiteral("api_3"), QStringLiteral("Bar"), QStringLiteral("bar.pt/"), true}};
    config.activeApiId = QStringLiteral("api_2");  // names an entry without a server
    const ConnectionConfig connections = ConnectionConfig::fromPos(config);
    QCOMPARE(connections.connections.size(), 2);
    QCOMPARE(connections.connections.at(1),
             connection(QStringLiteral("api_3"), QStringLiteral("Bar"), QStringLiteral("bar.pt")));
    QCOMPARE(connections.activeId, QStringLiteral("api_1"));
    // An id not in the list is no error: active() gives the first entry. The next line shows that
    // a known id is honoured.
    QCOMPARE(connections.withActiveId(QStringLiteral("api_9")).active().id, QStringLiteral("api_1"));
    QCOMPARE(connections.withActiveId(QStringLiteral("api_3")).active().id, QStringLiteral("api_3"));
}

void TestConnectionConfig::resolveTestCountry_data() {
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<TestCountry>("expected");

    // Blanks around the code and its case do not matter.
    QTest::newRow("br in lower case with blanks")
        << std::optional<QString>(QStringLiteral(" br ")) << TestCountry::brazil;
    QTest::newRow("BR") << std::optional<QString>(QStringLiteral("BR")) << TestCountry::brazil;
    QTest::newRow("PT") << std::optional<QString>(QStringLiteral("PT")) << TestCountry::portugal;
    // The whole code is compared, not its beginning. Whatever is not BR gives Portugal, including
    // an empty text and no code at all.
    QTest::newRow("a longer code that starts with BR")
        << std::optional<QString>(QStringLiteral("BRA")) << TestCountry::portugal;
    QTest::newRow("an empty text") << std::optional<QString>(QString()) << TestCountry::portugal;
    QTest::newRow("none") << std::optional<QString>() << TestCountry::portugal;
}

void TestConnectionConfig::resolveTestCountry() {
    QFETCH(std::optional<QString>, code);
    QFETCH(TestCountry, expected);
    // The leading :: is needed: inside the class the plain name means this test slot, which hides
    // the free function.
    QCOMPARE(::resolveTestCountry(code), expected);
}

// Runs the class under a QCoreApplication, without a GUI. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestConnectionConfig)
#include "tst_connection_config.moc"
