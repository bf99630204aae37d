#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "services/base/logged_failure.h"

#include "pos/services/image_cache/file_image_store.h"

class QNetworkAccessManager;

// The GET of an image did not complete: it ran out of time, the connection failed or was
// refused. Nothing was stored.
class ProductImageFetchError : public std::runtime_error, public LoggedFailure {
public:
    QString logKind() const override {
        return m_timedOut ? QStringLiteral("image fetch timed out") : QStringLiteral("image fetch failed");
    }
    QString logDetail() const override { return QString::fromUtf8(what()); }
    ProductImageFetchError(const QString& message, bool timedOut);

    bool timedOut() const { return m_timedOut; }

private:
    bool m_timedOut = false;
};

// The images of the till's article buttons: fetched once, kept in memory (the 64 most
// recently used) and on disk across runs (FileImageStore), and shared between loads of
// the same image that overlap in time, so that one image is never fetched twice at once.
//
// Images come over https only. A redirect is followed only to another https address, a
// body is read only up to maxBytes, and the whole reply must arrive within the time-out.
// Everything runs on the thread that owns the cache.
class ProductImageCache : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultTimeout{20000};
    static constexpr qint64 defaultMaxBytes = 10485760;  // 10 MiB
    static constexpr int memoryCapacity = 64;

    explicit ProductImageCache(std::unique_ptr<FileImageStore> store = createImageStore(),
                               std::chrono::milliseconds timeout = defaultTimeout,
                               qint64 maxBytes = defaultMaxBytes, QObject* parent = nullptr);
    ~ProductImageCache() override;

    // The instance of the whole run, made at first use.
    static ProductImageCache& shared();

    // The bytes of the image at `uri`, kept under `key` (a text of the caller's; the till
    // passes its image base path and company code joined with "|", so the same address of
    // another company is another entry). Fails with FormatException "URL de imagem
    // inválida" for an address that is not https, has no host or carries user information
    // (nothing is fetched); PosStateError "Resposta de imagem inválida" for a reply whose
    // status is not 200, whose content type is not image/..., whose body is empty or
    // longer than maxBytes, or that redirects to an address that is not https;
    // ProductImageFetchError for a time-out or a transport failure. Failures are not
    // kept: the next load tries again.
    QCoro::Task<QByteArray> load(QString key, QUrl uri);

    // The cache key: lower-case hexadecimal SHA-256 of the compact JSON array [key, uri].
    static QString keyFor(const QString& key, const QUrl& uri);

    // Forgets the images in memory and on disk, and the reads now running (they go on;
    // what they bring is kept in memory).
    QCoro::Task<void> clearAll();

    // For tests: what the memory holds, the least recently used first.
    QList<QString> memoryKeys() const { return m_memoryOrder; }
    FileImageStore& store() const { return *m_store; }

private:
    struct PendingRead;

    QCoro::Task<void> read(QString cacheKey, QUrl uri, std::shared_ptr<PendingRead> pending);
    QCoro::Task<QByteArray> fetch(QUrl uri);
    void remember(const QString& cacheKey, const QByteArray& bytes);

    std::unique_ptr<FileImageStore> m_store;
    QNetworkAccessManager* m_client = nullptr;
    std::chrono::milliseconds m_timeout;
    qint64 m_maxBytes;
    QHash<QString, std::shared_ptr<PendingRead>> m_inFlight;
    QHash<QString, QByteArray> m_memory;
    QList<QString> m_memoryOrder;  // least recently used first
};
