/*
 * Checks how the app's configuration travels through ConfigService and PreferencesStore to a file
 * and back, and how trouble with that file reaches the caller. ConfigService keeps the
 * configuration as one JSON text under ConfigService::key; the tests use PreferencesStore directly
 * to plant that text or look at it. The store's file path is shared state: init points it into a
 * new temporary folder and cleanup sets it back, so a test may redirect it. Several tests read a
 * copy of the file to see what reached the disk.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <unistd.h>

#include "pos/models/app_config.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "wait_for.h"

namespace {

// A failed check in here returns from this function only: the test is marked as failed, but its
// caller goes on.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// File permissions bind the process for as long as this lives: run as the administrator,
// it takes the effective user "nobody" (the real user stays, so it can come back).
class Unprivileged {
public:
    // An ordinary user never gets to seteuid, so m_switched stays false and the destructor changes
    // nothing. Otherwise it is true only if the switch succeeded.
    Unprivileged() : m_switched(geteuid() == 0 && seteuid(65534) == 0) {}
    ~Unprivileged() {
        if (m_switched && seteuid(0) != 0) {
            // Ends the whole program, since later tests would otherwise run with the wrong rights
            // and fail for a reason that is not theirs.
            qFatal("cannot take the administrator's rights back");
        }
    }
    // Asks the system instead of m_switched, so it is also true for an ordinary user. It is false
    // only for an administrator who could not switch.
    bool isActive() const { return geteuid() != 0; }

private:
    bool m_switched;
};

}  // namespace

class TestConfigService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedRecordLoadsBack();
    void badStoredTextReadsAsNone_data();
    void badStoredTextReadsAsNone();
    void storeFailureReachesTheCaller_data();
    void storeFailureReachesTheCaller();

    void storedTextSurvivesTheFile_data();
    void storedTextSurvivesTheFile();
    void damagedFileReadsAsNoRecord_data();
    void damagedFileReadsAsNoRecord();
    void integerEntries();
    void failedWriteKeepsThePreviousValue();

private:
    QString storePath() const { return m_dir->filePath(QStringLiteral("Norvane.ini")); }

    // An optional, so that init can make a new folder for each test and row, and cleanup can
    // delete it with its files.
    std::optional<QTemporaryDir> m_dir;
};

void TestConfigService::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    PreferencesStore::setFilePath(storePath());
}

void TestConfigService::cleanup() {
    // The store lets go of the path before the folder behind it is deleted.
    PreferencesStore::setFilePath({});
    m_dir.reset();
}

void TestConfigService::savedRecordLoadsBack() {
    // With nothing saved, load answers nullopt and not a default AppConfig, so a caller can tell a
    // first start from a saved record.
    QCOMPARE(TestSupport::waitFor(ConfigService::load()), std::nullopt);

    AppConfig config;
    config.apiConfigurations = {ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("Sede"),
                                                 QStringLiteral("sede.exemplo.pt"), true},
                                ApiConfiguration{QStringLiteral("api_2"), QStringLiteral("Loja"),
                                                 QStringLiteral("loja.exemplo.pt"), false}};
    config.activeApiId = QStringLiteral("api_2");
    config.server = QStringLiteral("loja.exemplo.pt");
    config.useHttps = false;
    config.terminal = PosTerminal::balcao;
    config.printerType = PrinterType::ip;
    config.printerIp = QStringLiteral("10.0.0.5");
    config.speechLocale = QStringLiteral("es-ES");
    TestSupport::waitFor(ConfigService::save(config));

    // Fixes the stored form: the entry is the text of toJsonText, unchanged.
    QCOMPARE(PreferencesStore::text(ConfigService::key), QString::fromUtf8(config.toJsonText()));
    const std::optional<AppConfig> loaded = TestSupport::waitFor(ConfigService::load());
    QVERIFY(loaded);
    QVERIFY2(*loaded == config, loaded->toJsonText().constData());

    // A second save replaces the first.
    AppConfig changed = config;
    changed.terminal = PosTerminal::varejo;
    TestSupport::waitFor(ConfigService::save(changed));
    const std::optional<AppConfig> reloaded = TestSupport::waitFor(ConfigService::load());
    QVERIFY(reloaded);
    QCOMPARE(reloaded->terminal, PosTerminal::varejo);
}

void TestConfigService::badStoredTextReadsAsNone_data() {
    QTest::addColumn<QString>("stored");

    // Only a JSON object counts as a record. The array, the text value and the number are
    // well-formed JSON and must be turned down all the same; the object cut short lacks its
    // closing brace.
    QTest::newRow("a JSON array") << QStringLiteral(R"([{"server":"loja.pt"}])");
    QTest::newRow("text that is not JSON") << QStringLiteral("server=loja.pt");
    QTest::newRow("a JSON object cut short") << QStringLiteral(R"({"server":"loja.pt")");
    QTest::newRow("a JSON text value") << QStringLiteral(R"("loja.pt")");
    QTest::newRow("a JSON number") << QStringLiteral("5");
    QTest::newRow("an empty text") << QString();
    QTest::newRow("a blank text") << QStringLiteral("  \n ");
}

void TestConfigService::badStoredTextReadsAsNone() {
    QFETCH(QString, stored);
    // Planted through the store because save writes only what toJsonText makes. Bad text gives
    // nullopt, whereas a file that cannot be read makes load throw.
    PreferencesStore::setText(ConfigService::key, stored);
    QCOMPARE(TestSupport::waitFor(ConfigService::load()), std::nullopt);
}

void TestConfigService::storeFailureReachesTheCaller_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loadFails");

    // Loading fails only here, where something stands at the path but cannot be read as a file. In
    // the other rows no file can exist at all, which reads as no record, so only the save fails.
    QTest::newRow("a folder where the file should be") << QStringLiteral("folder.ini") << true;
    QTest::newRow("a path under a regular file") << QStringLiteral("plain/Norvane.ini") << false;
    QTest::newRow("a path under /proc, which nobody can write")
        << QStringLiteral("/proc/norvane/Norvane.ini") << false;
}

void TestConfigService::storeFailureReachesTheCaller() {
    QFETCH(QString, path);
    QFETCH(bool, loadFails);
    // The folder and the plain file are made for every row; the row's path decides which of them
    // the store runs into.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.ini")));
    writeFile(m_dir->filePath(QStringLiteral("plain")), "not a folder");
    // absoluteFilePath leaves an absolute path as it is, so the /proc row is not moved into the
    // temporary folder.
    PreferencesStore::setFilePath(QDir(m_dir->path()).absoluteFilePath(path));

    if (loadFails) {
        QVERIFY_THROWS_EXCEPTION(PreferencesStoreError, TestSupport::waitFor(ConfigService::load()));
    } else {
        QCOMPARE(TestSupport::waitFor(ConfigService::load()), std::nullopt);
    }
    // Caught by hand and not with QVERIFY_THROWS_EXCEPTION because the message is checked as well.
    try {
        TestSupport::waitFor(ConfigService::save(AppConfig{}));
        QFAIL("the save reported success");
    } catch (const PreferencesStoreError& error) {
        QVERIFY(error.message().startsWith(QStringLiteral("Não foi possível")));
    }
}

void TestConfigService::storedTextSurvivesTheFile_data() {
    QTest::addColumn<QString>("value");

    // The rows hold characters with a meaning in INI files: QSettings reads an unquoted comma as a
    // list separator and a semicolon as the start of a comment, and outer blanks are lost without
    // quotes.
    QTest::newRow("JSON with commas, quotes and backslashes")
        << QStringLiteral(R"({"a":"x, y; z=\"q\" \\ 1","b":[1,2]})");
    QTest::newRow("non-ASCII text and line breaks")
        << QStringLiteral("Impressão \U0001F5A8\nlinha 2\r\n# não é nota");
    QTest::newRow("a leading @, which QSettings gives a meaning") << QStringLiteral("@Variant(x)");
    QTest::newRow("blanks around") << QStringLiteral("  x  ");
}

void TestConfigService::storedTextSurvivesTheFile() {
    QFETCH(QString, value);
    PreferencesStore::setText(ConfigService::key, value);
    QCOMPARE(PreferencesStore::text(ConfigService::key), value);

    // Read through a copy of the file, so nothing comes from QSettings' memory.
    const QString copy = m_dir->filePath(QStringLiteral("copy.ini"));
    // QFile::copy does not overwrite, which works here because each row has a new folder.
    QVERIFY(QFile::copy(storePath(), copy));
    PreferencesStore::setFilePath(copy);
    QCOMPARE(PreferencesStore::text(ConfigService::key), value);
}

void TestConfigService::integerEntries() {
    const QString key = QStringLiteral("pos.config.pin.lock_until.v1");
    QCOMPARE(PreferencesStore::integer(key), std::nullopt);
    // Too large for 32 bits, so a value cut down to int on the way would show.
    PreferencesStore::setInteger(key, 1700000000123);
    QCOMPARE(PreferencesStore::integer(key), std::optional<qint64>(1700000000123));

    const QString copy = m_dir->filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(storePath(), copy));
    PreferencesStore::setFilePath(copy);
    QCOMPARE(PreferencesStore::integer(key), std::optional<qint64>(1700000000123));

    // Acts on the copy, which is the store's file by now.
    PreferencesStore::remove(key);
    QCOMPARE(PreferencesStore::integer(key), std::nullopt);
    PreferencesStore::remove(key);  // removing what is not there is no error

    // Text that is no number throws instead of giving nullopt, so a damaged entry is not taken for
    // a missing one.
    PreferencesStore::setText(key, QStringLiteral("amanhã"));
    QVERIFY_THROWS_EXCEPTION(PreferencesStoreError, PreferencesStore::integer(key));
}

void TestConfigService::damagedFileReadsAsNoRecord_data() {
    // With true, the store has already met the damaged file when the save comes; with false, the
    // save is the first to meet it.
    QTest::addColumn<bool>("readFirst");
    QTest::newRow("read first") << true;
    QTest::newRow("written first") << false;
}

void TestConfigService::damagedFileReadsAsNoRecord() {
    QFETCH(bool, readFirst);
    // Neither reading nor writing is refused: what cannot be read is simply absent.
    writeFile(storePath(), "[General\nkey without a value\n[norvane_connections\napp_config=[\n");
    if (readFirst) {
        QCOMPARE(TestSupport::waitFor(ConfigService::load()), std::nullopt);
    }
    AppConfig config;
    config.terminal = PosTerminal::varejo;
    TestSupport::waitFor(ConfigService::save(config));
    const std::optional<AppConfig> loaded = TestSupport::waitFor(ConfigService::load());
    // The save must leave a file that can be read again, whatever it held before.
    QVERIFY(loaded);
    QCOMPARE(loaded->terminal, PosTerminal::varejo);
}

void TestConfigService::failedWriteKeepsThePreviousValue() {
    // A folder in which no new file can be made, holding a store file that can be opened
    // for writing: QSettings writes through a new file, so the write fails only at the end.
    const QString folder = m_dir->filePath(QStringLiteral("locked"));
    const QString file = folder + QStringLiteral("/Norvane.ini");
    QVERIFY(QDir().mkdir(folder));
    PreferencesStore::setFilePath(file);
    // Written while the folder still takes new files, so that the failed write has a value to
    // leave alone.
    PreferencesStore::setText(ConfigService::key, QStringLiteral("anterior"));
    // Group and others as the owner: an administrator's process that leaves its rights
    // keeps the administrator's group.
    const QFile::Permissions enter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                     QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions readWrite = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                         QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // QTemporaryDir makes its folder for the owner alone, which would keep "nobody" from reaching
    // the store file at all. The owner keeps the write right for the copy made later.
    QVERIFY(QFile::setPermissions(m_dir->path(), enter | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(file, readWrite));
    // Nobody may write in the folder now, so no new file can be made beside the store file.
    QVERIFY(QFile::setPermissions(folder, enter));
    {
        // The inner scope ends before the permissions are changed again, because that takes the
        // rights of the folder's owner.
        const Unprivileged unprivileged;
        if (!unprivileged.isActive()) {
            QSKIP("cannot leave the administrator's rights");
        }
        QVERIFY_THROWS_EXCEPTION(PreferencesStoreError,
                                 PreferencesStore::setText(ConfigService::key, QStringLiteral("novo")));
        // Later readers see the stored value, not the one that failed.
        QCOMPARE(PreferencesStore::text(ConfigService::key), QStringLiteral("anterior"));
    }
    // Also needed so that the temporary folder can be deleted with what it holds.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Nor is the failed value written behind the caller's back once the folder takes it.
    QCOMPARE(PreferencesStore::text(ConfigService::key), QStringLiteral("anterior"));
    const QString copy = m_dir->filePath(QStringLiteral("copy.ini"));
    QVERIFY(QFile::copy(file, copy));
    PreferencesStore::setFilePath(copy);
    QCOMPARE(PreferencesStore::text(ConfigService::key), QStringLiteral("anterior"));
}

QTEST_GUILESS_MAIN(TestConfigService)
#include "tst_config_service.moc"
