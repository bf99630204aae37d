/*
 * Reads, writes and deletes keyring entries as coroutines. Each operation sets up its own job,
 * lets run() wait for it and then looks at the job's error, which failure() words for a
 * SecureStoreError. The unique_ptr in the coroutine keeps the job alive across the wait and frees
 * it on return and on throw.
 */
#include "services/keychain_secure_store.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <utility>
#include <qt6keychain/keychain.h>

namespace {

// Starts the job and waits for its end. The job is owned here, not by QtKeychain.
// (Callers await a named task and make no temporaries: g++ 12.)
QCoro::Task<void> run(QKeychain::Job* job) {
    // With auto-delete on, the job would delete itself after finishing, while the caller still
    // reads its error and later frees it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

QString failure(const QKeychain::Job& job, const char* what) {
    return QStringLiteral("O armazenamento seguro falhou (%1): %2")
        .arg(QString::fromUtf8(what), job.errorString());
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName) : m_serviceName(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_serviceName);
    job->setKey(key);
    QCoro::Task<void> running = run(job.get());
    co_await std::move(running);
    // A missing entry is a normal answer and differs from a stored empty text.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failure(*job, "leitura"));
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_serviceName);
    job->setKey(key);
    job->setTextData(value);
    QCoro::Task<void> running = run(job.get());
    co_await std::move(running);
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failure(*job, "escrita"));
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_serviceName);
    job->setKey(key);
    QCoro::Task<void> running = run(job.get());
    co_await std::move(running);
    // An entry that is already gone counts as removed, so removing twice succeeds.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStoreError(failure(*job, "remoção"));
}
