/*
 * One process-wide pointer holds the store in use: shared fills it on first need and setShared
 * swaps it. The memory store reaches its entries through a shared pointer, so instances can work
 * on the same table. Its operations finish without suspending.
 */
#include "services/secure_store.h"

#include "services/keychain_secure_store.h"

namespace {

std::shared_ptr<SecureStore>& sharedStore() {
    static std::shared_ptr<SecureStore> store;
    return store;
}

}  // namespace

SecureStoreError::SecureStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

SecureStore::~SecureStore() = default;

std::shared_ptr<SecureStore> SecureStore::shared() {
    auto& store = sharedStore();
    // Checked on each call, so after setShared(nullptr) the next call builds a new keychain store.
    if (!store)
        store = std::make_shared<KeychainSecureStore>();
    return store;
}

void SecureStore::setShared(std::shared_ptr<SecureStore> store) { sharedStore() = std::move(store); }

MemorySecureStore::MemorySecureStore() : m_table(std::make_shared<Table>()) {}

// A null table is replaced by a fresh one, as the operations dereference m_table unchecked.
MemorySecureStore::MemorySecureStore(std::shared_ptr<Table> table)
    : m_table(table ? std::move(table) : std::make_shared<Table>()) {}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    // Counted before the failure check, so failed reads count too.
    ++m_reads;
    if (m_failReads)
        throw SecureStoreError(QStringLiteral("O armazenamento seguro não respondeu."));
    const auto it = m_table->constFind(key);
    if (it == m_table->constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value) {
    ++m_writes;
    // Inside a coroutine the throw is kept in the task and reaches the caller at co_await.
    if (m_failWrites)
        throw SecureStoreError(QStringLiteral("O armazenamento seguro não gravou o valor."));
    m_table->insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    if (m_failRemoves)
        throw SecureStoreError(QStringLiteral("O armazenamento seguro não apagou o valor."));
    m_table->remove(key);
    co_return;
}
