#pragma once

#include "services/secure_store.h"

// The system keyring through QtKeychain: the Secret Service on Linux, the Keychain on
// macOS, the credential store on Windows. Entries live under the service name "Norvane";
// QtKeychain's plain-text fallback stays off.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString serviceName = QStringLiteral("Norvane"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_serviceName;
};
