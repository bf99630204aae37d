/*
 * Checks ConfigurationPinService: which PINs it takes, what it stores, how wrong PINs lead to a
 * lock, and what failing or damaged stores do to it. Its state lies in two places, the salt and
 * hash in the secure store and the failed count and lock end in the preferences file, so the tests
 * look into both. init puts a memory store, a temporary file and a frozen clock in place before it
 * makes the service, and cleanup takes them out again. Time moves only when a test advances the
 * clock, which makes lock times exact.
 */
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>

#include "configuration_pin_test_support.h"
#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/config/preferences_store.h"
#include "services/base/format_exception.h"
#include "services/clock.h"
#include "services/secure_store.h"
#include "wait_for.h"

using namespace std::chrono_literals;

namespace {

// Must have the form of a PIN and differ from kRightPin, so that a check fails on the comparison
// and not on the form.
const QString wrongPin = QStringLiteral("1111");

// 2026-03-01 09:00:00.250 UTC, in microseconds.
constexpr qint64 startMicroseconds = 1'772'355'600'250'000;

using TestSupport::kPinFailedKey;
using TestSupport::kPinHashKey;
using TestSupport::kPinLockKey;
using TestSupport::kPinSaltKey;
using TestSupport::kRightPin;

// The hash as the stored entry must hold it, computed here from its definition.
QString expectedHash(const QString& pin, const QString& salt) {
    // Worked out apart from the service, so a change there to the separator, the order or the
    // digest fails a test. Such a change would stop PINs already stored from verifying.
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + QStringLiteral(":") + pin).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}

}  // namespace

// Needed for test columns of these types, which Qt Test keeps in QVariant.
Q_DECLARE_METATYPE(ConfigurationPinStatus)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestConfigurationPinService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pinTexts_data();
    void pinTexts();
    void storedEntries();
    void fiveWrongPinsLock();
    void checksAroundTheLock_data();
    void checksAroundTheLock();
    void correctPinClearsTheCount();
    void incompleteStore_data();
    void incompleteStore();
    void settingTwiceMakesNewEntries();
    void disableRemovesEverything();
    void storeFailuresReachTheCaller_data();
    void storeFailuresReachTheCaller();
    void damagedPreferences_data();
    void damagedPreferences();
    void noSecretInThePreferencesFile();

private:
    QString preferencesPath() const { return m_dir->filePath(QStringLiteral("Norvane.ini")); }
    // A path whose file can never be written: it lies under a regular file.
    QString unwritablePath() const;
    // Refers to the live entries: a test can plant entries through it, and must copy the table to
    // compare it with a later state.
    MemorySecureStore::Table& table() { return *m_secrets->table(); }
    // Errors of either store pass through to the test.
    ConfigurationPinResult verify(const QString& pin) { return TestSupport::waitFor(m_service->verify(pin)); }
    void lockOut();

    std::unique_ptr<QTemporaryDir> m_dir;
    // Also held here, besides being the shared store, so that tests can see its entries, count its
    // accesses and make it fail.
    std::shared_ptr<MemorySecureStore> m_secrets;
    std::unique_ptr<ConfigurationPinService> m_service;
    // Clock gets the address of this member, so cleanup has to take it out before the test object
    // goes.
    TestSupport::FrozenClock m_clock{startMicroseconds};
};

void TestConfigurationPinService::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    PreferencesStore::setFilePath(preferencesPath());
    m_secrets = std::make_shared<MemorySecureStore>();
    // A service made without a store uses the shared one.
    SecureStore::setShared(m_secrets);
    m_service = std::make_unique<ConfigurationPinService>();
    // The clock lives on from test to test and may have been advanced, so it is set back.
    m_clock.now = startMicroseconds;
    Clock::setInstance(&m_clock);
}

void TestConfigurationPinService::cleanup() {
    Clock::setInstance(nullptr);
    // The service goes before the store and the folder it works on.
    m_service.reset();
    // An empty store takes the place of the shared one, so nothing later finds the entries of this
    // test.
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    m_secrets.reset();
    PreferencesStore::setFilePath({});
    m_dir.reset();
}

QString TestConfigurationPinService::unwritablePath() const {
    const QString blocker = m_dir->filePath(QStringLiteral("a-file"));
    QFile file(blocker);
    // Made on the first call only. A path below a regular file cannot be created even by an
    // administrator, whom plain file permissions would not stop.
    if (!file.exists() && file.open(QIODevice::WriteOnly)) {
        file.close();
    }
    return blocker + QStringLiteral("/Norvane.ini");
}

// Sets the PIN and types a wrong one five times.
void TestConfigurationPinService::lockOut() {
    TestSupport::waitFor(m_service->setPin(kRightPin));
    for (int i = 0; i < 5; ++i) {
        verify(wrongPin);
    }
    // The clock stands still during all five checks, so the lock ends exactly 30 s from now;
    // checksAroundTheLock starts from this instant.
    QCOMPARE(PreferencesStore::integer(kPinLockKey),
             std::optional<qint64>(m_clock.nowMilliseconds() + 30'000));
}

void TestConfigurationPinService::pinTexts_data() {
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("valid");

    QTest::newRow("four digits") << QStringLiteral("4821") << true;
    // As a number this would be 0; it stays a PIN of four digits only if it is kept as text.
    QTest::newRow("four zeros") << QStringLiteral("0000") << true;
    QTest::newRow("three digits") << QStringLiteral("482") << false;
    QTest::newRow("five digits") << QStringLiteral("48210") << false;
    QTest::newRow("a letter among four") << QStringLiteral("48a1") << false;
    // Four characters long but with only three digits, so a check of the length alone would let it
    // in. The rows after it show that blanks around four good digits are not trimmed away either.
    QTest::newRow("leading blank, four characters") << QStringLiteral(" 482") << false;
    QTest::newRow("leading blank before four digits") << QStringLiteral(" 4821") << false;
    QTest::newRow("trailing blank") << QStringLiteral("4821 ") << false;
    // In a regular expression, $ also matches before a final line break, so a pattern that ends in
    // a plain $ would accept this text.
    QTest::newRow("trailing line break") << QStringLiteral("4821\n") << false;
    QTest::newRow("empty") << QString() << false;
    // QChar::isDigit accepts these digits and those of the next row, so a check built on it would
    // let them in.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0664\u0668\u0662\u0661") << false;
    QTest::newRow("full-width digits") << QStringLiteral("\uFF14\uFF18\uFF12\uFF11") << false;
    QTest::newRow("a sign") << QStringLiteral("-482") << false;
}

// Only four ASCII digits make a PIN; setPin refuses anything else before writing.
void TestConfigurationPinService::pinTexts() {
    QFETCH(QString, pin);
    QFETCH(bool, valid);

    QCOMPARE(ConfigurationPinService::isValidPin(pin), valid);
    if (valid) {
        TestSupport::waitFor(m_service->setPin(pin));
        QCOMPARE(verify(pin).status, ConfigurationPinStatus::valid);
        return;
    }
    try {
        TestSupport::waitFor(m_service->setPin(pin));
        QFAIL("an invalid PIN was accepted");
    } catch (const FormatException& error) {
        QCOMPARE(error.message(), QStringLiteral("O PIN deve ter exatamente 4 dígitos."));
    }
    // The count of writes shows that none was made, which an empty table alone would not: a write
    // could have been undone.
    QCOMPARE(m_secrets->writeCount(), 0);
    QVERIFY(table().isEmpty());
    QVERIFY(!TestSupport::waitFor(m_service->isEnabled()));
}

// The salt is 24 random bytes in base64url, the hash the hex SHA-256 of "salt:PIN".
void TestConfigurationPinService::storedEntries() {
    TestSupport::waitFor(m_service->setPin(kRightPin));

    QCOMPARE(table().size(), 2);
    const QString salt = table().value(kPinSaltKey);
    const QString hash = table().value(kPinHashKey);
    // 24 bytes give 24 / 3 * 4 = 32 base64 characters with no padding, and base64url has - and _
    // where plain base64 has + and /.
    QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{32}$")).match(salt).hasMatch(),
             qPrintable(salt));
    QCOMPARE(QByteArray::fromBase64(salt.toLatin1(), QByteArray::Base64UrlEncoding).size(), 24);
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch(), qPrintable(hash));
    // The salt enters the hash as its base64url text, not as the 24 bytes it stands for.
    QCOMPARE(hash, expectedHash(kRightPin, salt));
    QVERIFY(TestSupport::waitFor(m_service->isEnabled()));
}

// Four wrong PINs count 1 to 4; the fifth locks for 30 seconds and restarts the count.
void TestConfigurationPinService::fiveWrongPinsLock() {
    TestSupport::waitFor(m_service->setPin(kRightPin));
    for (qint64 count = 1; count <= 4; ++count) {
        // Moves the time between checks, so the lock end tested below can only be counted from the
        // fifth wrong PIN and not from the first.
        m_clock.advance(1s);
        const ConfigurationPinResult result = verify(wrongPin);
        QCOMPARE(result.status, ConfigurationPinStatus::invalid);
        QCOMPARE(result.remaining, 0ms);
        QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::optional<qint64>(count));
        QCOMPARE(PreferencesStore::integer(kPinLockKey), std::nullopt);
    }
    m_clock.advance(1s);
    const ConfigurationPinResult fifth = verify(wrongPin);
    QCOMPARE(fifth.status, ConfigurationPinStatus::locked);
    QCOMPARE(fifth.remaining, 30'000ms);
    // The lock writes a count of 0 and keeps the entry, while a correct PIN or a new one removes
    // it.
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::optional<qint64>(0));
    QCOMPARE(PreferencesStore::integer(kPinLockKey),
             std::optional<qint64>(m_clock.nowMilliseconds() + 30'000));
}

void TestConfigurationPinService::checksAroundTheLock_data() {
    QTest::addColumn<qint64>("afterMicroseconds");  // time since the fifth wrong PIN
    QTest::addColumn<bool>("correct");
    QTest::addColumn<ConfigurationPinStatus>("status");
    QTest::addColumn<qint64>("remainingMs");
    QTest::addColumn<std::optional<qint64>>("failedAfter");
    QTest::addColumn<bool>("lockRemains");
    QTest::addColumn<bool>("storeRead");

    using Count = std::optional<qint64>;
    // Count(0) is the entry that the lock left behind; Count(), used in the last row, means that
    // there is no entry.
    QTest::newRow("at once, correct PIN is locked")
        << qint64(0) << true << ConfigurationPinStatus::locked << qint64(30'000) << Count(0) << true << false;
    // 30 000 ms less the 10 500 passed leaves 19 500.
    QTest::newRow("during the lock, correct PIN is locked with the time left")
        << qint64(10'500'000) << true << ConfigurationPinStatus::locked << qint64(19'500) << Count(0) << true
        << false;
    QTest::newRow("during the lock, a wrong PIN is not counted")
        << qint64(20'000'000) << false << ConfigurationPinStatus::locked << qint64(10'000) << Count(0) << true
        << false;
    // With 29 999.5 ms passed, the half millisecond left is cut to 0 but the lock still holds. A
    // caller must go by the status, since a remaining time of 0 does not mean that the lock is
    // over.
    QTest::newRow("half a millisecond before the end is still locked")
        << qint64(29'999'500) << true << ConfigurationPinStatus::locked << qint64(0) << Count(0) << true
        << false;
    // The end itself no longer belongs to the lock: at exactly 30 000 ms a wrong PIN is compared
    // and counted.
    QTest::newRow("at the end, a wrong PIN counts 1")
        << qint64(30'000'000) << false << ConfigurationPinStatus::invalid << qint64(0) << Count(1) << false
        << true;
    QTest::newRow("after the end, a wrong PIN counts 1")
        << qint64(95'000'000) << false << ConfigurationPinStatus::invalid << qint64(0) << Count(1) << false
        << true;
    QTest::newRow("after the end, the correct PIN clears both entries")
        << qint64(31'000'000) << true << ConfigurationPinStatus::valid << qint64(0) << Count() << false
        << true;
}

// During the lock every check answers locked without looking at the PIN; the first check
// after it removes the lock and the old count before it compares.
void TestConfigurationPinService::checksAroundTheLock() {
    QFETCH(qint64, afterMicroseconds);
    QFETCH(bool, correct);
    QFETCH(ConfigurationPinStatus, status);
    QFETCH(qint64, remainingMs);
    QFETCH(std::optional<qint64>, failedAfter);
    QFETCH(bool, lockRemains);
    QFETCH(bool, storeRead);

    lockOut();
    // Noted before the clock moves. An entry that still equals it afterwards shows that checks
    // during the lock do not make it longer.
    const qint64 lockEnd = m_clock.nowMilliseconds() + 30'000;
    const int readsBefore = m_secrets->readCount();
    m_clock.advance(std::chrono::microseconds(afterMicroseconds));

    const ConfigurationPinResult result = verify(correct ? kRightPin : wrongPin);
    QCOMPARE(result.status, status);
    QCOMPARE(result.remaining, std::chrono::milliseconds(remainingMs));
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), failedAfter);
    QCOMPARE(PreferencesStore::integer(kPinLockKey),
             lockRemains ? std::optional<qint64>(lockEnd) : std::nullopt);
    // Reading the secure store is the sign that the PIN was compared at all; during the lock the
    // salt and hash are not even fetched.
    QCOMPARE(m_secrets->readCount() > readsBefore, storeRead);
}

// A correct PIN removes the count of earlier wrong ones.
void TestConfigurationPinService::correctPinClearsTheCount() {
    TestSupport::waitFor(m_service->setPin(kRightPin));
    verify(wrongPin);
    verify(wrongPin);
    verify(wrongPin);
    // Three wrong PINs stay below the lock, so the correct one that follows is still compared.
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::optional<qint64>(3));

    const ConfigurationPinResult result = verify(kRightPin);
    QCOMPARE(result.status, ConfigurationPinStatus::valid);
    QCOMPARE(result.remaining, 0ms);
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::nullopt);
    QCOMPARE(PreferencesStore::integer(kPinLockKey), std::nullopt);
    // The count starts again from nothing.
    verify(wrongPin);
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::optional<qint64>(1));
}

void TestConfigurationPinService::incompleteStore_data() {
    QTest::addColumn<std::optional<QString>>("salt");
    QTest::addColumn<std::optional<QString>>("hash");
    QTest::addColumn<bool>("enabled");

    using Text = std::optional<QString>;
    const QString salt = QStringLiteral("c2FsdC1mb3ItdGhlLXRlc3QtYnl0ZXMtMjQ");
    // Fits kRightPin and the salt above, so in the rows with one entry only the absence of its
    // partner keeps the right PIN from verifying.
    const QString hash = expectedHash(kRightPin, salt);
    QTest::newRow("nothing stored") << Text() << Text() << false;
    // Empty entries count as missing, so two of them leave the PIN disabled. In the rows below,
    // one entry with content is enough to show it as enabled.
    QTest::newRow("both empty") << Text(QString()) << Text(QString()) << false;
    QTest::newRow("hash without salt") << Text() << Text(hash) << true;
    QTest::newRow("hash with an empty salt") << Text(QString()) << Text(hash) << true;
    QTest::newRow("salt without hash") << Text(salt) << Text() << true;
    QTest::newRow("salt with an empty hash") << Text(salt) << Text(QString()) << true;
}

// Without both entries no PIN can be right: verify answers notConfigured and counts
// nothing, while a lone entry still shows the PIN as enabled.
void TestConfigurationPinService::incompleteStore() {
    QFETCH(std::optional<QString>, salt);
    QFETCH(std::optional<QString>, hash);
    QFETCH(bool, enabled);

    if (salt) {
        // Planted directly, because setPin would store both entries.
        table().insert(kPinSaltKey, *salt);
    }
    if (hash) {
        table().insert(kPinHashKey, *hash);
    }
    QCOMPARE(TestSupport::waitFor(m_service->isEnabled()), enabled);
    // The right PIN is tried too, as it must not match on half of the pair.
    for (const QString& pin : {kRightPin, wrongPin}) {
        const ConfigurationPinResult result = verify(pin);
        QCOMPARE(result.status, ConfigurationPinStatus::notConfigured);
        QCOMPARE(result.remaining, 0ms);
    }
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::nullopt);
    QCOMPARE(PreferencesStore::integer(kPinLockKey), std::nullopt);
}

// Every setPin draws a new salt, so the same PIN gives a new hash; it verifies after both.
void TestConfigurationPinService::settingTwiceMakesNewEntries() {
    TestSupport::waitFor(m_service->setPin(kRightPin));
    // A copy, because the second setPin replaces the entries that table() refers to.
    const MemorySecureStore::Table first = table();
    QCOMPARE(verify(kRightPin).status, ConfigurationPinStatus::valid);
    // Leaves a count of 1, so that the second setPin has something to clear.
    verify(wrongPin);

    TestSupport::waitFor(m_service->setPin(kRightPin));
    QVERIFY(table().value(kPinSaltKey) != first.value(kPinSaltKey));
    QVERIFY(table().value(kPinHashKey) != first.value(kPinHashKey));
    QCOMPARE(table().value(kPinHashKey), expectedHash(kRightPin, table().value(kPinSaltKey)));
    // Setting a PIN clears the count.
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::nullopt);
    QCOMPARE(verify(kRightPin).status, ConfigurationPinStatus::valid);
}

void TestConfigurationPinService::disableRemovesEverything() {
    lockOut();
    // The lock left a count of 0; with 2 in its place, disable has both a real count and a lock
    // end to remove.
    PreferencesStore::setInteger(kPinFailedKey, 2);

    TestSupport::waitFor(m_service->disable());
    QVERIFY(table().isEmpty());
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::nullopt);
    QCOMPARE(PreferencesStore::integer(kPinLockKey), std::nullopt);
    QVERIFY(!TestSupport::waitFor(m_service->isEnabled()));
    // The answer is notConfigured and not locked, so the lock has gone together with the PIN.
    QCOMPARE(verify(kRightPin).status, ConfigurationPinStatus::notConfigured);
    // Disabling again, with nothing stored, is no error.
    TestSupport::waitFor(m_service->disable());
}

// What the test calls, what it breaks beforehand, and whose error must arrive. They stand outside
// the class because Q_DECLARE_METATYPE must be used at file scope, before the first use as a test
// column.
enum class Operation { isEnabled, setPin, verifyRight, verifyWrong, disable };
enum class Failure { secureRead, secureWrite, secureRemove, preferencesUnwritable, preferencesUnreadable };
enum class Raised { secureStore, preferences };

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Raised)

void TestConfigurationPinService::storeFailuresReachTheCaller_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<Raised>("raised");
    QTest::addColumn<bool>("oldPinStays");  // the secure entries are those of the first PIN

    QTest::newRow("isEnabled, secure read fails")
        << Operation::isEnabled << Failure::secureRead << Raised::secureStore << true;
    QTest::newRow("verify, secure read fails")
        << Operation::verifyRight << Failure::secureRead << Raised::secureStore << true;
    QTest::newRow("setPin, secure write fails")
        << Operation::setPin << Failure::secureWrite << Raised::secureStore << true;
    QTest::newRow("disable, secure remove fails")
        << Operation::disable << Failure::secureRemove << Raised::secureStore << true;
    QTest::newRow("wrong PIN, preferences cannot be written")
        << Operation::verifyWrong << Failure::preferencesUnwritable << Raised::preferences << true;
    // No wrong PIN has been counted here, yet the correct one still fails: verify goes to the
    // preferences file to clear the count even then.
    QTest::newRow("right PIN, preferences cannot be written")
        << Operation::verifyRight << Failure::preferencesUnwritable << Raised::preferences << true;
    // The secure entries are written before the count is cleared. The caller therefore gets an
    // error although the new PIN is already in force.
    QTest::newRow("setPin, preferences cannot be written after the new PIN is stored")
        << Operation::setPin << Failure::preferencesUnwritable << Raised::preferences << false;
    QTest::newRow("verify, preferences cannot be read")
        << Operation::verifyRight << Failure::preferencesUnreadable << Raised::preferences << true;
    // disable removes the secure entries first as well, so the PIN is gone in spite of the error.
    QTest::newRow("disable, preferences cannot be written after the entries are gone")
        << Operation::disable << Failure::preferencesUnwritable << Raised::preferences << false;
}

// Each store's failure reaches the caller as that store's error; what was stored before
// the failing step stays as it was.
void TestConfigurationPinService::storeFailuresReachTheCaller() {
    QFETCH(Operation, operation);
    QFETCH(Failure, failure);
    QFETCH(Raised, raised);
    QFETCH(bool, oldPinStays);

    // Done while both stores still work, so each row starts from a complete PIN.
    TestSupport::waitFor(m_service->setPin(kRightPin));
    // A copy to compare with once the operation has failed.
    const MemorySecureStore::Table before = table();

    switch (failure) {
        case Failure::secureRead:
            m_secrets->setFailReads(true);
            break;
        case Failure::secureWrite:
            m_secrets->setFailWrites(true);
            break;
        case Failure::secureRemove:
            m_secrets->setFailRemoves(true);
            break;
        case Failure::preferencesUnwritable:
            PreferencesStore::setFilePath(unwritablePath());
            break;
        // A folder in place of the file makes reading fail too, whereas the path below a regular
        // file fails only when written.
        case Failure::preferencesUnreadable: {
            const QString folder = m_dir->filePath(QStringLiteral("a-folder"));
            QVERIFY(QDir().mkpath(folder));
            PreferencesStore::setFilePath(folder);
            break;
        }
    }

    // Stays empty if nothing is thrown, so a failure that was swallowed matches neither store.
    std::optional<Raised> caught;
    try {
        switch (operation) {
            case Operation::isEnabled:
                TestSupport::waitFor(m_service->isEnabled());
                break;
            case Operation::setPin:
                // Differs from kRightPin, so the last check can tell which of the two PINs is in
                // force.
                TestSupport::waitFor(m_service->setPin(QStringLiteral("7305")));
                break;
            case Operation::verifyRight:
                verify(kRightPin);
                break;
            case Operation::verifyWrong:
                verify(wrongPin);
                break;
            case Operation::disable:
                TestSupport::waitFor(m_service->disable());
                break;
        }
    } catch (const SecureStoreError&) {
        caught = Raised::secureStore;
    } catch (const PreferencesStoreError&) {
        caught = Raised::preferences;
    }
    QCOMPARE(caught, std::optional<Raised>(raised));
    // Works both ways: a row with false demands that the entries have changed.
    QCOMPARE(table() == before, oldPinStays);

    // Once the stores work again, the PIN that is stored verifies.
    m_secrets->setFailReads(false);
    m_secrets->setFailWrites(false);
    m_secrets->setFailRemoves(false);
    PreferencesStore::setFilePath(preferencesPath());
    // None of the failed operations may leave a count in the ordinary file.
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::nullopt);
    // The table is empty only after the disable row that got as far as removing the entries; then
    // there is no PIN to verify.
    if (!table().isEmpty()) {
        const QString stored = oldPinStays ? kRightPin : QStringLiteral("7305");
        QCOMPARE(verify(stored).status, ConfigurationPinStatus::valid);
    }
}

void TestConfigurationPinService::damagedPreferences_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<ConfigurationPinStatus>("status");

    // Turned from milliseconds into microseconds, this number would no longer fit into 64 bits.
    QTest::newRow("lock end at the largest number is a lock, not an overflow")
        << kPinLockKey << QString::number(std::numeric_limits<qint64>::max()) << false
        << ConfigurationPinStatus::locked;
    // Five milliseconds before 1970 is long past for the frozen clock, so the wrong PIN is
    // compared and counted as usual.
    QTest::newRow("lock end before the epoch is no lock")
        << kPinLockKey << QStringLiteral("-5") << false << ConfigurationPinStatus::invalid;
    // The service counts no further than 4 before it locks. From 7 the next wrong PIN must still
    // lock, so the test for the limit has to be "at least five" and not "equal to five".
    QTest::newRow("count above four locks at the next wrong PIN")
        << kPinFailedKey << QStringLiteral("7") << false << ConfigurationPinStatus::locked;
    // The status in this row and the next only fills the column: the test returns before it looks
    // at it.
    QTest::newRow("lock end that is no number")
        << kPinLockKey << QStringLiteral("soon") << true << ConfigurationPinStatus::invalid;
    QTest::newRow("count that is no number")
        << kPinFailedKey << QStringLiteral("many") << true << ConfigurationPinStatus::invalid;
}

// Hand-edited or damaged entries neither crash the check nor unlock it.
void TestConfigurationPinService::damagedPreferences() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, fails);
    QFETCH(ConfigurationPinStatus, status);

    TestSupport::waitFor(m_service->setPin(kRightPin));
    // Planted after setPin, which clears the count.
    PreferencesStore::setText(key, value);
    if (fails) {
        // Taking the entry as absent would end a lock or start the count again, so the error has
        // to reach the caller.
        QVERIFY_THROWS_EXCEPTION(PreferencesStoreError, verify(wrongPin));
        return;
    }
    const ConfigurationPinResult result = verify(wrongPin);
    QCOMPARE(result.status, status);
    if (status == ConfigurationPinStatus::locked) {
        // An overflow in the time left could show as a negative number.
        QVERIFY(result.remaining > 0ms);
    }
}

// The PIN, its salt and its hash live only in the secure store: the preferences file
// holds none of them as text at any point.
void TestConfigurationPinService::noSecretInThePreferencesFile() {
    const QString pin = QStringLiteral("9736");
    // (The file holds the lock's end time; the PIN's digits must not occur in it by chance.)
    QVERIFY(!QByteArray::number(m_clock.nowMilliseconds() + 30'000).contains(pin.toLatin1()));

    // Takes the salt and hash from the live table at each step and reads the file's bytes
    // directly, past the store. An empty salt or hash is left out because any byte array contains
    // the empty one. The PIN is also sought as base64, the hash in capitals and the salt as its
    // decoded bytes, so a change of form does not hide them.
    const auto check = [&](const char* step) {
        QFile file(preferencesPath());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QString salt = table().value(kPinSaltKey);
        const QString hash = table().value(kPinHashKey);
        QVERIFY2(!bytes.contains(pin.toLatin1()), step);
        QVERIFY2(!bytes.contains(pin.toUtf8().toBase64()), step);
        QVERIFY2(salt.isEmpty() || !bytes.contains(salt.toLatin1()), step);
        QVERIFY2(hash.isEmpty() || !bytes.contains(hash.toLatin1()), step);
        QVERIFY2(hash.isEmpty() || !bytes.contains(hash.toUpper().toLatin1()), step);
        QVERIFY2(salt.isEmpty() ||
                     !bytes.contains(QByteArray::fromBase64(salt.toLatin1(), QByteArray::Base64UrlEncoding)),
                 step);
    };

    // An ordinary entry, so that the file exists before the first check.
    PreferencesStore::setText(QStringLiteral("app_config"), QStringLiteral("{}"));
    TestSupport::waitFor(m_service->setPin(pin));
    check("after setPin");
    // Four wrong PINs write the count and the fifth writes the lock end, so the file is looked at
    // in both states.
    for (int i = 0; i < 4; ++i) {
        verify(QStringLiteral("0000"));
        check("after a wrong PIN");
    }
    verify(QStringLiteral("0000"));
    QVERIFY(PreferencesStore::integer(kPinLockKey).has_value());
    check("after the lock");
    // One second past the 30 s lock, so the right PIN is compared again.
    m_clock.advance(31s);
    QCOMPARE(verify(pin).status, ConfigurationPinStatus::valid);
    check("after the right PIN");
    // A file that cannot be opened gives empty bytes, in which no secret would be found; its
    // existence is checked so that the steps above have something to show.
    QVERIFY(QFile::exists(preferencesPath()));
}

QTEST_MAIN(TestConfigurationPinService)
#include "tst_configuration_pin_service.moc"
