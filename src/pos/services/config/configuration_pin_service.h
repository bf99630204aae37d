#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>

class SecureStore;

enum class ConfigurationPinStatus { valid, invalid, locked, notConfigured };

// The answer of a PIN check. `remaining` is the time left until the lock ends; zero for
// every status but `locked`.
struct ConfigurationPinResult {
    ConfigurationPinStatus status = ConfigurationPinStatus::invalid;
    std::chrono::milliseconds remaining{0};
};

// The four-digit PIN that locks the configuration screen. The PIN is kept only as a salted
// SHA-256 hash in the secure store; the failure count and the lock end live in the
// preferences store. Store failures reach the caller (SecureStoreError,
// PreferencesStoreError).
class ConfigurationPinService {
public:
    // Uses the shared secure store unless one is given.
    explicit ConfigurationPinService(std::shared_ptr<SecureStore> store = {});

    QCoro::Task<bool> isEnabled();
    static bool isValidPin(const QString& pin);
    // Throws FormatException "O PIN deve ter exatamente 4 dígitos." for an invalid PIN.
    QCoro::Task<void> setPin(QString pin);
    QCoro::Task<ConfigurationPinResult> verify(QString pin);
    QCoro::Task<void> disable();

private:
    // The store given to the constructor, else the shared one at the time of the call.
    std::shared_ptr<SecureStore> store() const;
    static void clearFailures();
    static QString hash(const QString& pin, const QString& salt);
    static bool constantTimeEquals(const QString& a, const QString& b);

    std::shared_ptr<SecureStore> m_store;
};
