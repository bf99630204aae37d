/*
 * Loads images by key and address: from memory, then from the disk store, then with an https GET.
 * load() answers a memory hit itself; otherwise it joins the PendingRead registered in m_inFlight
 * under the cache key, or registers one and starts read(), which runs on its own and wakes the
 * waiting loads through finish(). A failure in read() is kept as an exception pointer that each
 * waiting load throws again. The maps and the order list have no lock, so calls must stay on one
 * thread.
 */
#include "pos/services/image_cache/product_image_cache.h"

#include <QCoro/QCoroNetworkReply>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

#include "pos/services/errors/pos_state_error.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"

namespace {

const QString kInvalidAddress = QStringLiteral("URL de imagem inválida");
const QString kInvalidReply = QStringLiteral("Resposta de imagem inválida");
constexpr int kMaxRedirects = 5;

// A reply must not be deleted directly in a slot of its finished signal, and fetch() can be
// resumed from there, so deletion is left to the event loop.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Resumes the awaiting coroutine on a later turn of the event loop.
struct LaterTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

// JSON string text as the cache key spells it: quote and backslash escaped, control
// characters escaped, everything else as it is.
QString jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out.append(u'"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'"':
                out.append(QStringLiteral("\\\""));
                break;
            case u'\\':
                out.append(QStringLiteral("\\\\"));
                break;
            case u'\b':
                out.append(QStringLiteral("\\b"));
                break;
            case u'\f':
                out.append(QStringLiteral("\\f"));
                break;
            case u'\n':
                out.append(QStringLiteral("\\n"));
                break;
            case u'\r':
                out.append(QStringLiteral("\\r"));
                break;
            case u'\t':
                out.append(QStringLiteral("\\t"));
                break;
            default:
                // The remaining control characters get four padded hexadecimal digits: U+001F
                // becomes a backslash, u and 001f.
                if (c.unicode() < 0x20)
                    out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0')));
                else
                    out.append(c);
        }
    }
    out.append(u'"');
    return out;
}

// What one GET went through, shared with the reply's signal handlers.
struct FetchState {
    QByteArray body;
    bool oversize = false;
    bool timedOut = false;
    bool unsafeRedirect = false;
};

}  // namespace

// One read of an image, awaited by every load that asks for it while it runs.
struct ProductImageCache::PendingRead {
    bool done = false;
    QByteArray bytes;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // done is set first, so a load that reaches its wait while others are being resumed does not
    // join a list that nobody will walk again. The list is moved out so that a resumed coroutine
    // cannot change what the loop is walking.
    void finish() {
        done = true;
        std::vector<std::coroutine_handle<>> resumed = std::move(waiters);
        waiters.clear();
        for (std::coroutine_handle<> handle : resumed)
            handle.resume();
    }

    struct Awaiter {
        std::shared_ptr<PendingRead> pending;
        // Already true when read() ran through without suspending, as it can on a disk hit: a
        // handle queued after finish() would never be resumed.
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> handle) const { pending->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

ProductImageFetchError::ProductImageFetchError(const QString& message, bool timedOut)
    : std::runtime_error(message.toStdString()), m_timedOut(timedOut) {}

ProductImageCache::ProductImageCache(std::unique_ptr<FileImageStore> store, std::chrono::milliseconds timeout,
                                     qint64 maxBytes, QObject* parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_client(new QNetworkAccessManager(this)),
      m_timeout(timeout),
      m_maxBytes(maxBytes) {
    m_client->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ProductImageCache::~ProductImageCache() = default;

ProductImageCache& ProductImageCache::shared() {
    static ProductImageCache* instance = new ProductImageCache();
    return *instance;
}

QString ProductImageCache::keyFor(const QString& key, const QUrl& uri) {
    // The two quoted texts cannot run into each other, so different pairs give different JSON. The
    // hash comes out as 64 lower-case hexadecimal digits, which isValidName() accepts.
    const QString json = u'[' + jsonString(key) + u',' + jsonString(uri.toString(QUrl::FullyEncoded)) + u']';
    return QString::fromLatin1(QCryptographicHash::hash(json.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QByteArray> ProductImageCache::load(QString key, QUrl uri) {
    // Images come over https only: an http address would let anyone on the way change
    // what the till shows.
    if (!uri.isValid() || uri.scheme().toLower() != u"https" || uri.host().isEmpty() ||
        !uri.userInfo().isEmpty()) {
        throw FormatException(kInvalidAddress);
    }
    const QString cacheKey = keyFor(key, uri);

    // The bytes are copied out before the wait, since the entry may be evicted or cleared by the
    // time the coroutine goes on. Moving the key to the end makes it the most recent: from A, B, C
    // a hit on A leaves B, C, A.
    if (const auto found = m_memory.constFind(cacheKey); found != m_memory.cend()) {
        const QByteArray bytes = *found;
        m_memoryOrder.removeOne(cacheKey);
        m_memoryOrder.append(cacheKey);
        LaterTurn later;
        co_await later;
        co_return bytes;
    }

    std::shared_ptr<PendingRead> pending = m_inFlight.value(cacheKey);
    if (!pending) {
        pending = std::make_shared<PendingRead>();
        // Registered before read() starts, because read() runs at once and may finish within the
        // call, removing the entry itself; inserted afterwards, a finished read would stay in the
        // map.
        m_inFlight.insert(cacheKey, pending);
        // Runs on its own; every load of the key meanwhile waits for it below.
        read(cacheKey, uri, pending);
    }
    PendingRead::Awaiter waiting{pending};
    co_await waiting;
    if (pending->error)
        std::rethrow_exception(pending->error);
    // A copy: QCoro moves from a non-const lvalue that is co_returned, and the other
    // loads of this read still need the bytes.
    QByteArray bytes = pending->bytes;
    co_return bytes;
}

QCoro::Task<void> ProductImageCache::read(QString cacheKey, QUrl uri, std::shared_ptr<PendingRead> pending) {
    // Becomes null when the cache is destroyed during one of the waits, so it has to be tested
    // after each of them before a member is touched.
    QPointer<ProductImageCache> self(this);
    try {
        std::optional<QByteArray> bytes;
        try {
            QCoro::Task<std::optional<QByteArray>> reading = m_store->read(cacheKey);
            bytes = co_await reading;
        } catch (const std::exception&) {
            qCDebug(lcOutput).noquote()
                << "image not read from the disk cache:" << NorvaneLog::currentFailure();
            bytes.reset();
        }
        if (!self)
            throw ProductImageFetchError(QStringLiteral("image cache closed"), false);
        // fetch() refuses an empty body, so an empty file cannot be a stored image and counts as a
        // miss.
        if (!bytes || bytes->isEmpty()) {
            QCoro::Task<QByteArray> fetching = fetch(uri);
            bytes = co_await fetching;
            if (!self)
                throw ProductImageFetchError(QStringLiteral("image cache closed"), false);
            try {
                QCoro::Task<void> writing = m_store->write(cacheKey, *bytes);
                co_await writing;
            } catch (const std::exception&) {
                qCWarning(lcOutput).noquote()
                    << "image not written to the disk cache:" << NorvaneLog::currentFailure();
                // Only the disk copy is lost.
            }
            if (!self)
                throw ProductImageFetchError(QStringLiteral("image cache closed"), false);
        }
        remember(cacheKey, *bytes);
        pending->bytes = *bytes;
    } catch (...) {
        // Nobody awaits this coroutine's own result: an exception that escaped would be lost and
        // the waiting loads would never be resumed.
        pending->error = std::current_exception();
    }
    if (self) {
        // Only this read's own record: after clearAll another read of the key may run.
        const auto entry = self->m_inFlight.constFind(cacheKey);
        if (entry != self->m_inFlight.cend() && *entry == pending)
            self->m_inFlight.erase(entry);
    }
    // Comes after the entry is removed, so that a resumed load that failed and asks again starts a
    // new read instead of joining this finished one.
    pending->finish();
}

QCoro::Task<QByteArray> ProductImageCache::fetch(QUrl uri) {
    QNetworkRequest request(uri);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);

    std::unique_ptr<QNetworkReply, LaterDeleter> reply(m_client->get(request));
    QNetworkReply* const raw = reply.get();
    auto state = std::make_shared<FetchState>();
    const qint64 maxBytes = m_maxBytes;

    // The redirect policy already refuses a step from https to http; this also stops targets with
    // other schemes. The flag has to be set before abort(), which can emit finished and so resume
    // the coroutine inside the call.
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, state](const QUrl& target) {
        if (target.scheme().toLower() != u"https") {
            state->unsafeRedirect = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, state, maxBytes] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            state->oversize = true;
            raw->abort();
        }
    });
    // The body is taken as it comes, so a reply longer than the limit is never held whole.
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, state, maxBytes] {
        // One byte above the limit is enough to prove it exceeded: with maxBytes 10 and 8 bytes
        // held, at most 3 are read, and a size of 11 ends the request.
        state->body.append(raw->read(maxBytes + 1 - state->body.size()));
        if (state->body.size() > maxBytes || raw->bytesAvailable() > 0) {
            state->oversize = true;
            raw->abort();
        }
    });

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, state] {
        state->timedOut = true;
        raw->abort();
    });
    deadline.start(m_timeout);

    co_await raw;
    deadline.stop();
    if (!state->oversize && !state->unsafeRedirect && !state->timedOut) {
        state->body.append(raw->read(maxBytes + 1 - state->body.size()));
        state->oversize = state->body.size() > maxBytes || raw->bytesAvailable() > 0;
    }
    raw->disconnect();

    // An aborted reply reports an error as well, so the flags are tested before the general error
    // and each cause keeps its own exception.
    if (state->timedOut)
        throw ProductImageFetchError(QStringLiteral("image request timed out"), true);
    if (state->oversize || state->unsafeRedirect || raw->error() == QNetworkReply::InsecureRedirectError ||
        raw->error() == QNetworkReply::TooManyRedirectsError)
        throw PosStateError(kInvalidReply);
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP answer arrived, which makes it a transport failure.
    if (!status.isValid())
        throw ProductImageFetchError(raw->errorString(), false);
    const QByteArray contentType = raw->rawHeader(QByteArrayLiteral("Content-Type")).toLower();
    // Tested before the general error because Qt reports a 404 as an error too, and that has to
    // count as an invalid reply, not as a failed connection.
    if (status.toInt() != 200 || !contentType.startsWith("image/") || state->body.isEmpty())
        throw PosStateError(kInvalidReply);
    // A 200 whose connection broke midway may have left part of a body, which must not be stored
    // as the image.
    if (raw->error() != QNetworkReply::NoError)
        throw ProductImageFetchError(raw->errorString(), false);
    co_return state->body;
}

void ProductImageCache::remember(const QString& cacheKey, const QByteArray& bytes) {
    // A key must stand in the order list only once: a leftover duplicate near the front would
    // later evict an image that was used recently.
    if (m_memory.contains(cacheKey))
        m_memoryOrder.removeOne(cacheKey);
    m_memory.insert(cacheKey, bytes);
    m_memoryOrder.append(cacheKey);
    while (m_memoryOrder.size() > memoryCapacity)
        m_memory.remove(m_memoryOrder.takeFirst());
}

QCoro::Task<void> ProductImageCache::clearAll() {
    // The running reads hold their own record, so their loads are still resumed, while later loads
    // of the same keys start new reads.
    m_inFlight.clear();
    m_memory.clear();
    m_memoryOrder.clear();
    QCoro::Task<void> clearing = m_store->clearAll();
    co_await clearing;
}
