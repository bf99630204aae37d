/*
 * Keeps images as files in one directory, each under a key that has to pass isValidName before a
 * path is built from it. Reading gives nothing for a bad key or a file that is absent or cannot be
 * opened, whereas writing throws. Writing goes through a temporary file and a rename; clearing
 * deletes the whole directory and makes it again. The object holds only its base directory, and
 * its coroutines contain no wait, so their work is done when the call returns.
 */
#include "pos/services/image_cache/file_image_store.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kDirectoryName = QStringLiteral("pos_product_images_v1");
constexpr qsizetype kMaxNameLength = 128;

}  // namespace

FileImageStore::FileImageStore(QString baseDirectory) : m_baseDirectory(std::move(baseDirectory)) {}

bool FileImageStore::isValidName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (const QChar c : name) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString FileImageStore::directory() const {
    const QString base = m_baseDirectory.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                             : m_baseDirectory;
    const QString path = base + u'/' + kDirectoryName;
    QDir().mkpath(path);
    return path;
}

QString FileImageStore::file(const QString& name) const {
    if (!isValidName(name))
        return QString();
    return directory() + u'/' + name;
}

QCoro::Task<std::optional<QByteArray>> FileImageStore::read(QString name) const {
    const QString path = file(name);
    if (path.isEmpty())
        co_return std::nullopt;
    QFile image(path);
    if (!image.exists() || !image.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return image.readAll();
}

QCoro::Task<void> FileImageStore::write(QString name, QByteArray bytes) const {
    const QString target = file(name);
    if (target.isEmpty())
        throw std::runtime_error("not a cache key");
    // A key cannot contain a dot, so a temporary name such as "ab12.1700000000000000.tmp" is never
    // taken for an image by read().
    const QString temporary = target + u'.' +
                              QString::number(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count()) +
                              QStringLiteral(".tmp");
    {
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot create the image file");
        // A short write, a failed flush and a failed fsync all count as failure. The rename below
        // must not come before the bytes have reached the device, or a power cut could leave a
        // damaged target.
        const bool written = out.write(bytes) == bytes.size() && out.flush();
#ifdef Q_OS_UNIX
        const bool synced = written && ::fsync(out.handle()) == 0;
#else
        const bool synced = written;
#endif
        out.close();
        if (!synced) {
            QFile::remove(temporary);
            throw std::runtime_error("cannot write the image file");
        }
    }
    std::error_code error;
    // This rename replaces an existing target, which QFile::rename refuses to do.
    std::filesystem::rename(std::filesystem::path(temporary.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error) {
        QFile::remove(temporary);
        throw std::runtime_error("cannot replace the image file");
    }
    co_return;
}

QCoro::Task<void> FileImageStore::clearAll() const {
    QDir(directory()).removeRecursively();
    // directory() creates what is missing, so this call brings the empty directory back.
    directory();
    co_return;
}

std::unique_ptr<FileImageStore> createImageStore() { return std::make_unique<FileImageStore>(); }
