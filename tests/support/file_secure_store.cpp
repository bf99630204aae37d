/*
 * Keeps string pairs as one JSON object on disk and holds only the path in memory, so each call
 * starts from what the file says at that moment. A change reads the whole file, alters the copy
 * and replaces the file through store(). The coroutines await nothing, so their work is done by
 * the time the caller gets the task.
 */
#include "file_secure_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <utility>

FileSecureStore::FileSecureStore(QString path) : m_path(std::move(path)) {}

QHash<QString, QString> FileSecureStore::entries() const {
    QHash<QString, QString> entries;
    QFile file(m_path);
    // A missing file reads as no entries, so the first write() creates it.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        entries.insert(it.key(), it.value().toString());
    return entries;
}

void FileSecureStore::store(const QHash<QString, QString>& entries) const {
    QJsonObject object;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(m_path);
    // The chain stops at the first step that fails, and without commit() the old file stays in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
        throw SecureStoreError(QStringLiteral("O armazenamento de teste não foi gravado."));
}

QCoro::Task<std::optional<QString>> FileSecureStore::read(QString key) {
    const QHash<QString, QString> all = entries();
    const auto it = all.constFind(key);
    if (it == all.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> FileSecureStore::write(QString key, QString value) {
    QHash<QString, QString> all = entries();
    all.insert(key, value);
    store(all);
    co_return;
}

QCoro::Task<void> FileSecureStore::remove(QString key) {
    QHash<QString, QString> all = entries();
    // An unknown key changes nothing, so the file is not rewritten.
    if (all.remove(key))
        store(all);
    co_return;
}
