#pragma once

#include <QString>

#include "services/secure_store.h"

// Entries in one JSON file, for tests whose program is started again: a process killed
// at any point leaves the file as it was before or after a write (QSaveFile), never half
// written, and the next process reopens it. Test data only: the values are plain text.
class FileSecureStore : public SecureStore {
public:
    explicit FileSecureStore(QString path);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Every entry of the file (none when it cannot be read).
    QHash<QString, QString> entries() const;

private:
    void store(const QHash<QString, QString>& entries) const;

    QString m_path;
};
