/*
 * Keeps a four-digit PIN as a salted SHA-256 hash and locks checking for a while after repeated
 * wrong tries. The hash and salt live in the secure store, the failure count and the end of the
 * lock in the preferences store. verify looks at the lock before it reads the hash, so a correct
 * PIN is also turned away while locked. Setting a PIN, entering the right one and disabling it
 * each clear the count and the lock.
 */
#include "pos/services/config/configuration_pin_service.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <limits>
#include <optional>

#include "pos/services/config/preferences_store.h"
#include "services/base/format_exception.h"
#include "services/clock.h"
#include "services/secure_store.h"

namespace {

// These names address entries already stored on devices: with a changed hash or salt name, verify
// would find nothing and answer notConfigured.
const QString saltKey = QStringLiteral("pos.config.pin.salt.v1");
const QString hashKey = QStringLiteral("pos.config.pin.hash.v1");
const QString failedKey = QStringLiteral("pos.config.pin.failed.v1");
const QString lockUntilKey = QStringLiteral("pos.config.pin.lock_until.v1");

constexpr int saltBytes = 24;
constexpr qint64 maxFailures = 5;
// Thirty seconds in the clock's microseconds. The end of the lock is stored in milliseconds, hence
// the factors of 1000 in verify.
constexpr qint64 lockMicroseconds = 30'000'000;

// A new salt: 24 bytes of the system's secure generator as base64url (32 characters).
QString newSalt() {
    QByteArray bytes(saltBytes, Qt::Uninitialized);
    QRandomGenerator* generator = QRandomGenerator::system();
    for (int i = 0; i < saltBytes; ++i) {
        // The bound is exclusive, so the values are 0 to 255 and each byte is filled.
        bytes[i] = static_cast<char>(generator->bounded(256));
    }
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

ConfigurationPinService::ConfigurationPinService(std::shared_ptr<SecureStore> store)
    : m_store(std::move(store)) {}

std::shared_ptr<SecureStore> ConfigurationPinService::store() const {
    return m_store ? m_store : SecureStore::shared();
}

QCoro::Task<bool> ConfigurationPinService::isEnabled() {
    const std::shared_ptr<SecureStore> secrets = store();
    // (Each co_await awaits a named task and makes no temporaries: g++ 12.)
    QCoro::Task<std::optional<QString>> hashRead = secrets->read(hashKey);
    const std::optional<QString> storedHash = co_await std::move(hashRead);
    QCoro::Task<std::optional<QString>> saltRead = secrets->read(saltKey);
    const std::optional<QString> storedSalt = co_await std::move(saltRead);
    // Either entry is enough here, while verify needs both: with only a salt stored this gives
    // true and verify gives notConfigured.
    co_return !storedHash.value_or(QString()).isEmpty() || !storedSalt.value_or(QString()).isEmpty();
}

bool ConfigurationPinService::isValidPin(const QString& pin) {
    // Four ASCII digits; other scripts' digits and surrounding blanks are no PIN.
    if (pin.size() != 4) {
        return false;
    }
    for (const QChar c : pin) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

// Each call makes a new salt, so setting the same PIN again stores a different hash. A badly
// formed PIN throws before anything is written, and the caller receives the exception when it
// awaits the task.
QCoro::Task<void> ConfigurationPinService::setPin(QString pin) {
    if (!isValidPin(pin)) {
        throw FormatException(QStringLiteral("O PIN deve ter exatamente 4 dígitos."));
    }
    const std::shared_ptr<SecureStore> secrets = store();
    const QString salt = newSalt();
    const QString pinHash = hash(pin, salt);
    QCoro::Task<void> saltWrite = secrets->write(saltKey, salt);
    co_await std::move(saltWrite);
    QCoro::Task<void> hashWrite = secrets->write(hashKey, pinHash);
    co_await std::move(hashWrite);
    // Reached only when both writes succeeded; a failed write leaves the count and any lock as
    // they were.
    clearFailures();
}

QCoro::Task<ConfigurationPinResult> ConfigurationPinService::verify(QString pin) {
    using std::chrono::milliseconds;
    const qint64 nowMicroseconds = Clock::currentMicrosecondsSinceEpoch();
    const qint64 lockUntil = PreferencesStore::integer(lockUntilKey).value_or(0);
    // (A damaged entry far in the future must not overflow the conversion.)
    constexpr qint64 latest = std::numeric_limits<qint64>::max() / 1000;
    const qint64 lockUntilMicroseconds =
        lockUntil > latest ? std::numeric_limits<qint64>::max() : lockUntil * 1000;
    if (lockUntilMicroseconds > nowMicroseconds) {
        // The division drops parts of a millisecond: with 1500 microseconds left it gives 1, and
        // below 1000 it gives 0 while the status is still locked.
        co_return ConfigurationPinResult{ConfigurationPinStatus::locked,
                                         milliseconds((lockUntilMicroseconds - nowMicroseconds) / 1000)};
    }
    // A lock that has run out is removed together with the count, so five new tries are allowed.
    // Failures counted without a lock do not expire here.
    if (lockUntil > 0) {
        clearFailures();
    }

    const std::shared_ptr<SecureStore> secrets = store();
    QCoro::Task<std::optional<QString>> hashRead = secrets->read(hashKey);
    const std::optional<QString> storedHash = co_await std::move(hashRead);
    QCoro::Task<std::optional<QString>> saltRead = secrets->read(saltKey);
    const std::optional<QString> storedSalt = co_await std::move(saltRead);
    const QString expected = storedHash.value_or(QString());
    const QString salt = storedSalt.value_or(QString());
    // Returns before the count is touched, so a try without a stored PIN is no failure.
    if (expected.isEmpty() || salt.isEmpty()) {
        co_return ConfigurationPinResult{ConfigurationPinStatus::notConfigured};
    }

    // The format is not checked here: a PIN of the wrong length simply hashes to something else
    // and counts as a failure.
    const QString typed = hash(pin, salt);
    if (typed.size() == expected.size() && constantTimeEquals(typed, expected)) {
        clearFailures();
        co_return ConfigurationPinResult{ConfigurationPinStatus::valid};
    }

    // Wrong tries 1 to 4 store their number and give invalid; the fifth makes 4 + 1 = 5, which
    // resets the count and starts the lock.
    const qint64 failures = PreferencesStore::integer(failedKey).value_or(0) + 1;
    if (failures < maxFailures) {
        PreferencesStore::setInteger(failedKey, failures);
        co_return ConfigurationPinResult{ConfigurationPinStatus::invalid};
    }
    PreferencesStore::setInteger(failedKey, 0);
    PreferencesStore::setInteger(lockUntilKey, (nowMicroseconds + lockMicroseconds) / 1000);
    co_return ConfigurationPinResult{ConfigurationPinStatus::locked, milliseconds(lockMicroseconds / 1000)};
}

// The hash goes first: if removing the salt then fails, verify already answers notConfigured.
QCoro::Task<void> ConfigurationPinService::disable() {
    const std::shared_ptr<SecureStore> secrets = store();
    QCoro::Task<void> hashRemove = secrets->remove(hashKey);
    co_await std::move(hashRemove);
    QCoro::Task<void> saltRemove = secrets->remove(saltKey);
    co_await std::move(saltRemove);
    clearFailures();
}

// Missing entries read as 0 in verify, meaning no failures and no lock.
void ConfigurationPinService::clearFailures() {
    PreferencesStore::remove(failedKey);
    PreferencesStore::remove(lockUntilKey);
}

// The order, the colon and the algorithm are part of the stored format; changing one makes
// existing PINs fail. The result is 64 lowercase hex characters.
QString ConfigurationPinService::hash(const QString& pin, const QString& salt) {
    const QByteArray digest =
        QCryptographicHash::hash((salt + u':' + pin).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

bool ConfigurationPinService::constantTimeEquals(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Every position is looked at, whatever the first difference.
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Differing bits are gathered and never cleared: 'a' against 'c' gives 0x61 ^ 0x63 = 0x02,
        // so the final test fails whatever follows.
        difference |= a.at(i).unicode() ^ b.at(i).unicode();
    }
    return difference == 0;
}
