#include "services/transport/http_poster.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <atomic>
#include <optional>
#include <poll.h>

#include "services/clock_timer.h"
#include "services/transport/http_reply_reader.h"
#include "services/transport/transport_failure.h"

namespace {

// An idle connection is given to a new request of the same server for this long; the
// server may have closed it by then (they do after a minute or two).
constexpr std::chrono::seconds kIdleLimit{30};
constexpr qsizetype kMaxIdle = 4;

bool isSafeHeaderText(const QByteArray& text) {
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\0') {
            return false;
        }
    }
    return true;
}

QByteArray hostHeader(const QUrl& url) {
    const QString host = url.host();
    QByteArray value;
    QHostAddress address;
    if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol) {
        value = '[' + host.toLatin1() + ']';
    } else {
        value = QUrl::toAce(host);
    }
    if (url.port() != -1) {
        value += ':' + QByteArray::number(url.port());
    }
    return value;
}

QByteArray requestTarget(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target;
}

// Whether nothing waits to be read on an idle connection, down to the operating system:
// the server's close (its TLS close_notify, its FIN) may have arrived without the event
// loop having read it yet, and such a connection would fail the request written on it.
bool nothingPending(QSslSocket* socket) {
    if (socket->bytesAvailable() > 0)
        return false;
    pollfd descriptor{};
    descriptor.fd = int(socket->socketDescriptor());
    descriptor.events = POLLIN;
    return descriptor.fd >= 0 && ::poll(&descriptor, 1, 0) == 0;
}

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

std::atomic<int> g_postsUnderWay{0};

// Counts one post for as long as it lives.
struct PostUnderWay {
    PostUnderWay() { ++g_postsUnderWay; }
    ~PostUnderWay() { --g_postsUnderWay; }
    PostUnderWay(const PostUnderWay&) = delete;
    PostUnderWay& operator=(const PostUnderWay&) = delete;
};

}  // namespace

// One request over one TLS connection, a new one or one that the client's previous request
// left open, up to the last byte of the reply. It emits finished() exactly once; reply or
// failure tell how it ended.
class HttpExchange final : public QObject {
    Q_OBJECT

public:
    HttpExchange(QUrl url, QByteArray request, HttpPoster::Options options)
        : m_url(std::move(url)),
          m_request(std::move(request)),
          m_deadline(options.deadline),
          m_onHead(std::move(options.onHead)),
          m_onBody(std::move(options.onBody)),
          m_bodyLimit(options.bodyLimit) {}

    // Starts on a new connection, or on `connected`, an idle one of the same server that
    // this exchange then owns.
    void start(QSslSocket* connected = nullptr);
    // After a success: the connection, when the server keeps it open for another request
    // and nothing of it is left unread; it then belongs to the caller. Otherwise nothing.
    QSslSocket* takeConnection();
    // Ends the exchange as a connection failure, unless it has ended already.
    void abort(const QString& why) { fail(TransportFailure::Kind::connection, why); }

    std::optional<TransportFailure> failure;
    HttpPostReply reply;

signals:
    void finished();

private:
    void readAvailable();
    void connectionEnded(const QString& why);
    void settle(HttpReplyReader::State state);
    // A reply read as it comes: hands over the head and the body received so far. False
    // when the exchange has ended meanwhile.
    bool stream();
    void fail(TransportFailure::Kind kind, const QString& why);
    void end();

    QUrl m_url;
    QByteArray m_request;
    std::chrono::milliseconds m_deadline;
    std::function<bool(int, const QByteArray&)> m_onHead;
    std::function<HttpPoster::BodyStep(const QByteArray&)> m_onBody;
    std::chrono::milliseconds m_bodyLimit;
    bool m_headGiven = false;
    QSslSocket* m_socket = nullptr;
    QTimer m_timer;
    ClockTimer m_bodyTimer;
    bool m_done = false;
    HttpReplyReader m_reader{HttpPoster::maxReplyBytes};
};

void HttpExchange::start(QSslSocket* connected) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        fail(TransportFailure::Kind::timedOut, QStringLiteral("no complete reply within the deadline"));
    });
    m_timer.start(m_deadline);
    m_bodyTimer.setSingleShot(true);
    QObject::connect(&m_bodyTimer, &ClockTimer::timeout, this, [this] {
        fail(TransportFailure::Kind::timedOut, QStringLiteral("the body did not go on within the limit"));
    });

    if (connected) {
        m_socket = connected;
        m_socket->setParent(this);
    } else {
        m_socket = new QSslSocket(this);
        QSslConfiguration configuration = m_socket->sslConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket->setSslConfiguration(configuration);
        QObject::connect(m_socket, &QSslSocket::encrypted, this, [this] {
            // The one and only time the request is written.
            m_socket->write(std::exchange(m_request, QByteArray()));
        });
    }
    QObject::connect(m_socket, &QSslSocket::readyRead, this, &HttpExchange::readAvailable);
    QObject::connect(m_socket, &QSslSocket::disconnected, this,
                     [this] { connectionEnded(QStringLiteral("the server closed the connection")); });
    QObject::connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            connectionEnded(m_socket->errorString());
        } else {
            fail(TransportFailure::Kind::connection, m_socket->errorString());
        }
    });
    if (connected) {
        m_socket->write(std::exchange(m_request, QByteArray()));
        return;
    }
    m_socket->connectToHostEncrypted(m_url.host(), quint16(m_url.port(443)));
}

QSslSocket* HttpExchange::takeConnection() {
    if (failure || !m_reader.leavesConnectionOpen() || !m_socket ||
        m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesAvailable() > 0) {
        return nullptr;
    }
    QSslSocket* const socket = std::exchange(m_socket, nullptr);
    socket->setParent(nullptr);
    return socket;
}

void HttpExchange::readAvailable() {
    if (!m_done) {
        settle(m_reader.feed(m_socket->readAll()));
    }
}

void HttpExchange::connectionEnded(const QString& why) {
    if (m_done) {
        return;
    }
    if (m_reader.feed(m_socket->readAll()) == HttpReplyReader::State::reading) {
        m_reader.connectionClosed();
    }
    if (m_reader.state() == HttpReplyReader::State::failed) {
        fail(TransportFailure::Kind::connection, why + QStringLiteral(": ") + m_reader.error());
        return;
    }
    settle(m_reader.state());
}

bool HttpExchange::stream() {
    if (!m_reader.headRead())
        return true;
    if (!m_headGiven) {
        m_headGiven = true;
        m_timer.stop();
        m_bodyTimer.start(m_bodyLimit);
        if (m_onHead && !m_onHead(m_reader.status(), m_reader.contentType())) {
            fail(TransportFailure::Kind::connection, QStringLiteral("the reader ended the reply"));
            return false;
        }
    }
    const QByteArray part = m_reader.takeBodyPart();
    if (part.isEmpty())
        return !m_done;
    switch (m_onBody(part)) {
        case HttpPoster::BodyStep::stop:
            fail(TransportFailure::Kind::connection, QStringLiteral("the reader ended the reply"));
            return false;
        case HttpPoster::BodyStep::advanced:
            // Progress, not bytes, gives the server another limit.
            if (!m_done)
                m_bodyTimer.start();
            break;
        case HttpPoster::BodyStep::waiting:
            break;
    }
    return !m_done;
}

void HttpExchange::settle(HttpReplyReader::State state) {
    if (m_onBody && state != HttpReplyReader::State::failed && !stream())
        return;
    if (state == HttpReplyReader::State::failed) {
        fail(m_reader.exceededLimit() ? TransportFailure::Kind::tooLarge : TransportFailure::Kind::connection,
             m_reader.error());
    } else if (state == HttpReplyReader::State::complete) {
        reply.status = m_reader.status();
        reply.body = m_reader.takeBody();
        end();
    }
}

void HttpExchange::fail(TransportFailure::Kind kind, const QString& why) {
    if (m_done) {
        return;
    }
    failure.emplace(kind, why);
    reply = HttpPostReply();
    end();
}

void HttpExchange::end() {
    m_done = true;
    m_timer.stop();
    m_bodyTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        // A connection the server keeps open may serve the client's next request; any
        // other one ends here.
        if (failure || !m_reader.leavesConnectionOpen()) {
            m_socket->abort();
        }
    }
    // The waiting coroutine resumes on a later turn of the event loop (the await is queued).
    emit finished();
}

struct HttpPoster::Client {
    struct Idle {
        QString server;  // host:port
        QPointer<QSslSocket> socket;
        QDeadlineTimer expiry;
    };

    bool closed = false;
    QList<QPointer<HttpExchange>> live;
    QList<Idle> idle;

    ~Client() { dropIdle(); }

    // Never called from a signal of the socket itself.
    static void end(QSslSocket* socket) {
        if (socket) {
            socket->disconnect();
            socket->abort();
            delete socket;
        }
    }

    void dropIdle() {
        for (const Idle& connection : std::exchange(idle, {})) {
            end(connection.socket);
        }
    }

    // An open connection to `server` that no request uses, or nothing. Connections that
    // have closed (or have anything to read), or have waited too long, go on the way.
    QSslSocket* takeIdle(const QString& server) {
        for (qsizetype i = 0; i < idle.size(); ++i) {
            const Idle connection = idle[i];
            const bool usable = connection.socket && !connection.expiry.hasExpired() &&
                                connection.socket->state() == QAbstractSocket::ConnectedState &&
                                connection.socket->isEncrypted() && nothingPending(connection.socket);
            if (usable && connection.server != server) {
                continue;
            }
            idle.removeAt(i--);
            if (!usable) {
                end(connection.socket);
                continue;
            }
            connection.socket->disconnect();
            return connection.socket;
        }
        return nullptr;
    }

    // Keeps `socket` for the next request to `server`, until the server closes it or says
    // anything unasked, which ends it.
    void park(const QString& server, QSslSocket* socket) {
        const auto close = [socket] {
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        };
        QObject::connect(socket, &QSslSocket::disconnected, socket, close);
        QObject::connect(socket, &QSslSocket::readyRead, socket, close);
        QObject::connect(socket, &QSslSocket::errorOccurred, socket, close);
        idle.append(Idle{server, socket, QDeadlineTimer(kIdleLimit)});
        while (idle.size() > kMaxIdle) {
            end(idle.takeFirst().socket);
        }
    }
};

HttpPoster::HttpPoster() : m_client(std::make_shared<Client>()) {}

HttpPoster::~HttpPoster() { close(); }

bool HttpPoster::isClosed() const { return m_client->closed; }

void HttpPoster::close() {
    m_client->closed = true;
    m_client->dropIdle();
    const QList<QPointer<HttpExchange>> live = std::exchange(m_client->live, {});
    for (const QPointer<HttpExchange>& exchange : live) {
        if (exchange) {
            exchange->abort(QStringLiteral("the client was closed"));
        }
    }
}

int HttpPoster::postsUnderWay() { return g_postsUnderWay.load(); }

QCoro::Task<HttpPostReply> HttpPoster::post(QUrl url, QList<Header> headers, QByteArray body,
                                            Options options) {
    const PostUnderWay underWay;
    // Only this stretch, before the first suspension, reads the poster.
    const std::shared_ptr<Client> client = options.connection == Connection::ofClient ? m_client : nullptr;
    if (client && client->closed) {
        throw TransportFailure(TransportFailure::Kind::connection, QStringLiteral("the client is closed"));
    }
    if (url.scheme() != u"https" || url.host().isEmpty() || !url.isValid()) {
        throw TransportFailure(TransportFailure::Kind::connection,
                               QStringLiteral("not an https address: ") + url.toDisplayString());
    }
    if (options.connection == Connection::ofRequest) {
        headers.append({QByteArrayLiteral("Connection"), QByteArrayLiteral("close")});
    }
    QByteArray request = "POST " + requestTarget(url) + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const auto& [name, value] : headers) {
        if (name.isEmpty() || !isSafeHeaderText(name) || name.contains(':') || !isSafeHeaderText(value)) {
            throw TransportFailure(TransportFailure::Kind::connection,
                                   QStringLiteral("a header that cannot be sent"));
        }
        request += name + ": " + value + "\r\n";
    }
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    request += body;

    const QString server = url.host() + u':' + QString::number(url.port(443));
    const std::unique_ptr<HttpExchange, LaterDeleter> exchange(
        new HttpExchange(std::move(url), std::move(request), std::move(options)));
    if (client) {
        client->live.removeAll(nullptr);
        client->live.append(exchange.get());
    }
    QCoro::Task<std::tuple<>> finished = qCoro(exchange.get(), &HttpExchange::finished);
    exchange->start(client ? client->takeIdle(server) : nullptr);
    co_await finished;
    if (client) {
        client->live.removeAll(exchange.get());
        if (QSslSocket* const connection = exchange->takeConnection(); connection && !client->closed) {
            client->park(server, connection);
        } else {
            delete connection;
        }
    }
    if (exchange->failure) {
        throw *exchange->failure;
    }
    co_return std::move(exchange->reply);
}

#include "http_poster.moc"
