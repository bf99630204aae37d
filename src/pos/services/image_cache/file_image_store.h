#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// The disk half of the product image cache: one file per image in the directory
// "pos_product_images_v1" under the application's data directory, named by its cache key
// (a SHA-256 digest in hexadecimal, never anything taken from the address), holding the
// bytes as they were received. Files stay until clearAll.
class FileImageStore {
public:
    // The directory's parent: the application's data directory unless one is given.
    explicit FileImageStore(QString baseDirectory = QString());

    // The file's bytes, or nothing when there is no file of that name or it cannot be read.
    QCoro::Task<std::optional<QByteArray>> read(QString name) const;
    // Writes a temporary file beside the target, flushed to the device, and renames it to
    // the target, replacing an earlier file: a reader never sees a partly written image.
    // Throws std::runtime_error when the name is not a cache key or the write fails.
    QCoro::Task<void> write(QString name, QByteArray bytes) const;
    // Deletes the directory with everything in it and creates it again, empty.
    QCoro::Task<void> clearAll() const;

    // The directory, created with its parents when missing.
    QString directory() const;
    // The path of a file of the directory; empty for a name that is not a cache key
    // (lower-case hexadecimal digits only), so no name reaches outside the directory.
    QString file(const QString& name) const;

    static bool isValidName(const QString& name);

private:
    QString m_baseDirectory;
};

// The store of the shared cache: under the application's data directory.
std::unique_ptr<FileImageStore> createImageStore();
