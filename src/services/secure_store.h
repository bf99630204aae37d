#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "services/base/logged_failure.h"

// A store operation failed (no keyring service, access refused, the entry could not be
// written). The message says what happened and never holds the stored value.
class SecureStoreError : public std::runtime_error, public LoggedFailure {
public:
    explicit SecureStoreError(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
    // The store's messages are the system's own: they are logged, masked.
    QString logKind() const override { return QStringLiteral("secure store error"); }
    QString logDetail() const override { return message(); }
};

// The device's store for secrets: the configuration PIN's salt and hash, and the pending
// records of repeat-safe ticket closes. Entries are texts under fixed keys, kept across
// restarts, readable whenever the application runs. An absent entry reads as none; every
// other failure throws SecureStoreError. Nothing here ever falls back to plain files.
class SecureStore {
public:
    virtual ~SecureStore();

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing an absent entry is not an error.
    virtual QCoro::Task<void> remove(QString key) = 0;

    // The store the application uses: the system keyring unless another was set.
    static std::shared_ptr<SecureStore> shared();
    // For tests and for the application start: replaces the shared store (none goes back
    // to the system keyring).
    static void setShared(std::shared_ptr<SecureStore> store);
};

// Entries in memory, for tests. Several instances may share one backing table, so that a
// "restarted" program sees what the earlier one wrote; each operation can be made to fail.
class MemorySecureStore : public SecureStore {
public:
    using Table = QHash<QString, QString>;

    MemorySecureStore();
    explicit MemorySecureStore(std::shared_ptr<Table> table);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    std::shared_ptr<Table> table() const { return m_table; }

    // While set, the operation throws SecureStoreError without touching the table.
    void setFailReads(bool fail) { m_failReads = fail; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    void setFailRemoves(bool fail) { m_failRemoves = fail; }

    int readCount() const { return m_reads; }
    int writeCount() const { return m_writes; }

private:
    std::shared_ptr<Table> m_table;
    bool m_failReads = false;
    bool m_failWrites = false;
    bool m_failRemoves = false;
    int m_reads = 0;
    int m_writes = 0;
};
