/*
 * Exercises KeychainSecureStore, and ConfigurationPinService on top of it, against a live keyring.
 * Each asynchronous call is waited for before the next one starts, so the steps of a test happen
 * in the order written. Entries belong to the keyring and not to the test object, so tests that
 * write also remove their keys at the end. The last test starts this same executable again with an
 * environment variable set, and that variable decides which half of the test a process runs.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/config/preferences_store.h"
#include "services/keychain_secure_store.h"
#include "services/secure_store.h"
#include "wait_for.h"

// Runs inside a private D-Bus session with an unlocked gnome-keyring (the executable's
// name ends in "_keyring"): every entry here lives in the real Secret Service.
class TestSecureStoreKeyring : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test; if it fails, Qt Test runs none of the test functions.
    void initTestCase();
    void cleanupTestCase();

    void textReadsBackIntact_data();
    void textReadsBackIntact();
    void overwriteKeepsTheLastValue();
    void removeDeletesTheEntry();
    void missingEntries();
    void storesAndKeysAreSeparate();
    void pinRoundTrip();
    void withoutKeyringEveryCallFails();

private:
    // Gives nullopt for an entry that does not exist. A failing store throws SecureStoreError
    // instead, and the tests rely on that difference.
    std::optional<QString> read(SecureStore& store, const QString& key) {
        return TestSupport::waitFor(store.read(key));
    }

    // Holds the preferences file for the run and is deleted together with the test object.
    QTemporaryDir m_dir;
    // A service name of its own keeps these entries apart from those of pinRoundTrip, which uses
    // the default name.
    KeychainSecureStore m_store{QStringLiteral("NorvaneTest")};
};

void TestSecureStoreKeyring::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The PIN service counts failed attempts in PreferencesStore, so the path is moved to the
    // temporary directory before any test can write there.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("Norvane.ini")));
    // The keyring must answer at all; otherwise every test below would fail for the
    // same reason. (The child of withoutKeyringEveryCallFails has none on purpose.)
    if (!qEnvironmentVariableIsEmpty("NORVANE_KEYRING_CHILD")) {
        return;
    }
    // No test writes "probe", so nullopt means that the keyring answered and had no such entry.
    QCOMPARE(read(m_store, QStringLiteral("probe")), std::nullopt);
}

// Clears the path while the temporary directory still exists; the directory goes later, with the
// test object.
void TestSecureStoreKeyring::cleanupTestCase() { PreferencesStore::setFilePath({}); }

void TestSecureStoreKeyring::textReadsBackIntact_data() {
    QTest::addColumn<QString>("value");

    QTest::newRow("ASCII") << QStringLiteral("c2FsdC1mb3ItdGhlLXRlc3Q");
    QTest::newRow("Portuguese letters") << QStringLiteral("Configuração: ção, ã, õ, é, ü");
    // Both characters lie above U+FFFF: each takes two UTF-16 units in a QString and four bytes in
    // UTF-8.
    QTest::newRow("letters outside the first plane") << QStringLiteral("cadeado \U0001F512 \U0001D11E");
    QTest::newRow("other scripts") << QStringLiteral("日本語 العربية ייִדיש");
    // "\n" and "\r\n" stand side by side, so any normalising of line ends would show.
    QTest::newRow("line breaks and quotes") << QStringLiteral("a\nb\r\n\"c\" 'd' \\e");
    QTest::newRow("JSON record") << QStringLiteral(R"({"id":"42","ticket":"FT 2026/7","total":"12,50"})");
    // 8000 characters are 16000 bytes in UTF-8, so a length counted in characters would cut the
    // text in half.
    QTest::newRow("long text") << QString(8000, QChar(u'ç'));
}

// A written text reads back exactly, also through another instance of the store.
void TestSecureStoreKeyring::textReadsBackIntact() {
    QFETCH(QString, value);

    // The row's name is part of the key, so a value left behind by a failed row cannot be read by
    // another.
    const QString key = QStringLiteral("roundtrip.%1").arg(QString::fromLatin1(QTest::currentDataTag()));
    TestSupport::waitFor(m_store.write(key, value));
    QCOMPARE(read(m_store, key), std::optional<QString>(value));
    // Shares the service name but no memory with m_store, so a match shows that the value came
    // from the keyring and not from a copy held in the object.
    KeychainSecureStore again(QStringLiteral("NorvaneTest"));
    QCOMPARE(read(again, key), std::optional<QString>(value));
    // Reached only when both comparisons pass, since a failed QCOMPARE returns from the function.
    TestSupport::waitFor(m_store.remove(key));
}

void TestSecureStoreKeyring::overwriteKeepsTheLastValue() {
    const QString key = QStringLiteral("overwrite");
    // The first value is the longer one, so an overwrite that left its tail behind would be
    // noticed.
    TestSupport::waitFor(m_store.write(key, QStringLiteral("primeiro valor mais comprido")));
    TestSupport::waitFor(m_store.write(key, QStringLiteral("segundo")));
    QCOMPARE(read(m_store, key), std::optional<QString>(QStringLiteral("segundo")));
    TestSupport::waitFor(m_store.remove(key));
}

void TestSecureStoreKeyring::removeDeletesTheEntry() {
    const QString key = QStringLiteral("remove");
    TestSupport::waitFor(m_store.write(key, QStringLiteral("valor")));
    TestSupport::waitFor(m_store.remove(key));
    QCOMPARE(read(m_store, key), std::nullopt);
    // Writing after a removal makes the entry again.
    TestSupport::waitFor(m_store.write(key, QStringLiteral("de novo")));
    QCOMPARE(read(m_store, key), std::optional<QString>(QStringLiteral("de novo")));
    TestSupport::waitFor(m_store.remove(key));
}

// An entry never written reads as none, and removing it is no error.
void TestSecureStoreKeyring::missingEntries() {
    const QString key = QStringLiteral("never.written");
    QCOMPARE(read(m_store, key), std::nullopt);
    // Removed twice in a row: removal has to be repeatable, and the read after it shows that
    // neither call created an entry.
    TestSupport::waitFor(m_store.remove(key));
    TestSupport::waitFor(m_store.remove(key));
    QCOMPARE(read(m_store, key), std::nullopt);
}

// Entries are kept per key and per service name.
void TestSecureStoreKeyring::storesAndKeysAreSeparate() {
    // The same key is used under two service names, and "shared.key" is also the beginning of
    // "shared.key.2". Matching by key alone or by prefix would therefore mix the entries up.
    KeychainSecureStore other(QStringLiteral("NorvaneTestOther"));
    TestSupport::waitFor(m_store.write(QStringLiteral("shared.key"), QStringLiteral("um")));
    TestSupport::waitFor(m_store.write(QStringLiteral("shared.key.2"), QStringLiteral("dois")));
    // Read before the other store has written, so a value here could only have leaked in from
    // m_store.
    QCOMPARE(read(other, QStringLiteral("shared.key")), std::nullopt);
    TestSupport::waitFor(other.write(QStringLiteral("shared.key"), QStringLiteral("outro")));
    QCOMPARE(read(m_store, QStringLiteral("shared.key")), std::optional<QString>(QStringLiteral("um")));
    QCOMPARE(read(m_store, QStringLiteral("shared.key.2")), std::optional<QString>(QStringLiteral("dois")));

    TestSupport::waitFor(other.remove(QStringLiteral("shared.key")));
    // Removing the key from the other store must leave the entry of the same name here.
    QCOMPARE(read(m_store, QStringLiteral("shared.key")), std::optional<QString>(QStringLiteral("um")));
    TestSupport::waitFor(m_store.remove(QStringLiteral("shared.key")));
    TestSupport::waitFor(m_store.remove(QStringLiteral("shared.key.2")));
}

// The configuration PIN against the real keyring, under the application's service name.
void TestSecureStoreKeyring::pinRoundTrip() {
    // Shared with the service, so the test can look at the very entries that the service writes.
    auto keyring = std::make_shared<KeychainSecureStore>();
    ConfigurationPinService service(keyring);
    // Needs a keyring without a PIN under the default service name, which a fresh private session
    // provides.
    QVERIFY(!TestSupport::waitFor(service.isEnabled()));

    TestSupport::waitFor(service.setPin(QStringLiteral("4821")));
    QVERIFY(TestSupport::waitFor(service.isEnabled()));
    const std::optional<QString> salt = read(*keyring, QStringLiteral("pos.config.pin.salt.v1"));
    const std::optional<QString> hash = read(*keyring, QStringLiteral("pos.config.pin.hash.v1"));
    // Checks sizes only, 32 characters of salt and 64 of hash, so the test does not depend on the
    // values.
    QVERIFY(salt && salt->size() == 32);
    QVERIFY(hash && hash->size() == 64);

    QCOMPARE(TestSupport::waitFor(service.verify(QStringLiteral("1111"))).status,
             ConfigurationPinStatus::invalid);
    // The count of wrong attempts lives in the preferences, not in the keyring. One wrong PIN
    // makes it 1, and the right PIN then removes the entry instead of setting it to 0.
    QCOMPARE(PreferencesStore::integer(QStringLiteral("pos.config.pin.failed.v1")), std::optional<qint64>(1));
    QCOMPARE(TestSupport::waitFor(service.verify(QStringLiteral("4821"))).status,
             ConfigurationPinStatus::valid);
    QCOMPARE(PreferencesStore::integer(QStringLiteral("pos.config.pin.failed.v1")), std::nullopt);

    TestSupport::waitFor(service.disable());
    QVERIFY(!TestSupport::waitFor(service.isEnabled()));
    QCOMPARE(read(*keyring, QStringLiteral("pos.config.pin.salt.v1")), std::nullopt);
    QCOMPARE(read(*keyring, QStringLiteral("pos.config.pin.hash.v1")), std::nullopt);
    // The PIN that was right a moment ago now gives notConfigured and not invalid, so callers can
    // tell a lock that is off from a wrong entry.
    QCOMPARE(TestSupport::waitFor(service.verify(QStringLiteral("4821"))).status,
             ConfigurationPinStatus::notConfigured);
}

// Without a Secret Service every call fails: a read must never pass for an absent entry
// (the PIN lock would then read as off), and nothing falls back to a file. The check
// runs in a child process whose session bus leads nowhere.
void TestSecureStoreKeyring::withoutKeyringEveryCallFails() {
    // The parent takes this branch and judges the child by its exit; the child finds the variable
    // set and goes on to the checks below it.
    if (qEnvironmentVariableIsEmpty("NORVANE_KEYRING_CHILD")) {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The value must not be empty: the child would otherwise take the parent's branch and
        // start a child of its own.
        environment.insert(QStringLiteral("NORVANE_KEYRING_CHILD"), QStringLiteral("1"));
        // Points to a socket that nobody creates, so connecting to the session bus fails.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=%1/no-bus").arg(home.path()));
        // The home, configuration and data directories all lie in the temporary one, so a fallback
        // file written to any of them turns up in the listing below.
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        child.setProcessEnvironment(environment);
        // Joins error output to standard output, so that readAll() below can show both when the
        // child fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The argument names one test function, so the child runs just that one, between
        // initTestCase and cleanupTestCase.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("withoutKeyringEveryCallFails")});
        // Also false when the child could not be started, not just after the two minutes.
        QVERIFY(child.waitForFinished(120'000));
        // A Qt Test program exits with 0 only when no test failed, so the code carries the child's
        // result.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAll().constData());
        // Nothing was written anywhere in the child's home.
        const QStringList written =
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The bus path itself is the one entry allowed in the home directory.
        QVERIFY2(written.isEmpty() || written == QStringList{QStringLiteral("no-bus")},
                 qPrintable(written.join(u',')));
        return;
    }

    KeychainSecureStore store(QStringLiteral("NorvaneTest"));
    QVERIFY_THROWS_EXCEPTION(SecureStoreError, read(store, QStringLiteral("any")));
    QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                             TestSupport::waitFor(store.write(QStringLiteral("any"), QStringLiteral("x"))));
    // The failure names the step in words, accents and all ("remoção", not "remoÃ§Ã£o").
    QString removal;
    // Caught by hand because the message is needed. If nothing is thrown, removal stays empty and
    // the check below fails.
    try {
        TestSupport::waitFor(store.remove(QStringLiteral("any")));
    } catch (const SecureStoreError& error) {
        removal = QString::fromUtf8(error.what());
    }
    // Compares only the beginning, as the words after the colon come from the cause of the
    // failure.
    QVERIFY2(removal.startsWith(QStringLiteral("O armazenamento seguro falhou (remoção): ")), qPrintable(removal));
    ConfigurationPinService service(std::make_shared<KeychainSecureStore>());
    QVERIFY_THROWS_EXCEPTION(SecureStoreError, TestSupport::waitFor(service.isEnabled()));
}

// This main() serves the child process as well.
QTEST_MAIN(TestSecureStoreKeyring)
#include "tst_secure_store_keyring.moc"
