/*
 * Tests HttpPoster over real TLS on the loopback address, checking both what the caller gets back
 * and what the server saw arrive. Each test posts a SOAP envelope, runs the coroutine to its end
 * and folds the result into an Outcome holding a reply or a failure kind. Most tests talk to a
 * StandInBackOffice built anew for each data row, so its counts of requests and connections start
 * from nothing. The idle connection test uses IdleClosingPeer on a second thread instead, because
 * there the server must close while the client's event loop stands still. The certificate is set
 * up once, before any server listens with it.
 */
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "http_connection.h"

#include "services/base/norvane_config.h"
#include "services/transport/http_poster.h"
#include "services/transport/transport_failure.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

using namespace std::chrono_literals;

namespace {

// How one post ended.
struct Outcome {
    // After outcomeOf() exactly one of the two is set, which is why the tests compare bool(reply)
    // with !failure.
    std::optional<HttpPostReply> reply;
    std::optional<TransportFailure::Kind> failure;
};

// Turns the exception a post throws into a value, so that tests can compare it with a table
// column. Only TransportFailure is caught; any other exception passes on to whoever awaits the
// result. The task is taken by value so that the coroutine frame owns it across the suspension; a
// reference could dangle once the caller's temporary is gone.
QCoro::Task<Outcome> outcomeOf(QCoro::Task<HttpPostReply> task) {
    Outcome outcome;
    try {
        outcome.reply = co_await task;
    } catch (const TransportFailure& failure) {
        outcome.failure = failure.kind();
    }
    co_return outcome;
}

// Keeps the order and spelling in which the names were received, so a comparison with a list also
// fails on an extra, missing or moved header.
QList<QByteArray> headerNames(const ReceivedRequest& request) {
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        names.append(name);
    }
    return names;
}

// The two-argument arg() fills both places in one pass, so a session text that itself held %1
// would not be replaced again. The %% in Query is no escape for QString and stays in the body as
// two percent signs.
QByteArray envelope(const QString& session) {
    return QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<Mob xmlns=\"%1\"><Session>%2</Session><job><xml ComId=\"a00000000000000000000000000000001\">"
               "<Action>POS.Get</Action><Version>0.1</Version><Query>%%</Query></xml></job></Mob>"
               "</soap:Body></soap:Envelope>")
        .arg(NorvaneConfig::serviceNamespace(), session)
        .toUtf8();
}

// 50 bytes long, with one letter taking two bytes in UTF-8 (c3 a3), so a body that was decoded and
// encoded differently on the way would no longer compare equal.
const QByteArray kSoapReply = "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>Jo\xc3\xa3o</r>";

// A TLS peer on a thread of its own that keeps each connection open after its answer and
// closes the idle ones when told, as servers do after a pause. Its thread closes them while
// the client's thread is blocked, so the client's event loop has not yet read the close when
// its next request goes.
class IdleClosingPeer : public QObject {
public:
    // Atomic because the peer's thread counts while the test's thread reads.
    std::atomic<int> connections{0};
    std::atomic<int> requests{0};
    std::atomic<bool> dropNextRequest{false};  // read it, then close without an answer
    QSemaphore closed;                         // one for each connection that has closed

    // These run on the peer's thread.
    bool listen(const TestCertificate& certificate) {
        // Made here and not in a constructor, so that the server and the sockets it accepts belong
        // to the thread that calls listen().
        m_server = new QSslServer(this);
        m_server->setSslConfiguration(certificate.serverConfiguration());
        connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
            // Several connections may be waiting when the signal arrives, so the queue is emptied
            // each time.
            while (m_server->hasPendingConnections()) {
                auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
                if (!socket)
                    continue;
                ++connections;
                auto* connection = new HttpConnection(socket, this);
                m_connections.append(connection);
                // Released from the disconnected signal and not from closeIdle(), so a waiting
                // thread goes on only once the socket has really reached the disconnected state.
                connect(socket, &QSslSocket::disconnected, this, [this] { closed.release(); });
                // The connection is also the context object, so the handler ends with it and the
                // captured pointer is not used after its deletion.
                connect(connection, &HttpConnection::requestReady, connection, [this, connection] {
                    ++requests;
                    // Reads and clears the flag in one step, so it costs a single request its
                    // answer. If a client sent that request again, the copy would be answered and
                    // requests would show one more.
                    if (dropNextRequest.exchange(false))
                        connection->drop();
                    else
                        connection->respond(200, kSoapReply);
                });
            }
        });
        if (!m_server->listen(QHostAddress::LocalHost))
            return false;
        // Stored on the peer's thread and read by endpoint() on the test's thread, hence the
        // atomic. Until listen() has succeeded the port is 0 and the address is of no use.
        m_port = m_server->serverPort();
        return true;
    }
    void closeIdle() {
        // The list is emptied before the first drop, so nothing that happens during a drop can
        // disturb the loop. A connection deleted in the meantime reads as null through its
        // QPointer and is skipped.
        for (const QPointer<HttpConnection>& connection : std::exchange(m_connections, {})) {
            if (connection)
                connection->drop();
        }
    }

    QUrl endpoint() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(m_port)); }

private:
    QSslServer* m_server = nullptr;
    QList<QPointer<HttpConnection>> m_connections;
    std::atomic<quint16> m_port{0};
};

}  // namespace

// Makes these types known to QVariant, through which addColumn() and QFETCH pass the values of a
// data row.
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(HttpPoster::Connection)
Q_DECLARE_METATYPE(std::optional<TransportFailure::Kind>)

class TestHttpPoster : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void options_data();
    void options();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void untrustedCertificateSendsNothing();
    void closeEndsOnlyTheClientsRequests();
    void connections_data();
    void connections();
    void idleConnectionsTheServerClosed_data();
    void idleConnectionsTheServerClosed();

private:
    // Posts the standard envelope and waits for its end. An empty url stands for the back office
    // of the current row.
    Outcome post(HttpPoster& poster, HttpPoster::Options options, QUrl url = {});

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    QString m_session;
};

// Runs once, before the first init(), which needs the certificate to listen.
void TestHttpPoster::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestHttpPoster::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    QVERIFY(m_backOffice->listen(m_certificate));
    m_session = m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x"));
}

void TestHttpPoster::cleanup() { m_backOffice.reset(); }

Outcome TestHttpPoster::post(HttpPoster& poster, HttpPoster::Options options, QUrl url) {
    QList<HttpPoster::Header> headers{
        {QByteArrayLiteral("SOAPAction"), (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8()},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
    };
    // The task is waited for before this returns, so posts made through this helper follow one
    // another and never overlap. A test that needs two at once has to call poster.post() itself.
    return TestSupport::waitFor(outcomeOf(poster.post(url.isEmpty() ? m_backOffice->endpoint() : url,
                                                      std::move(headers), envelope(m_session), options)));
}

// Each row pairs a connection kind and a deadline with a scripted answer. Rows that expect a
// failure carry status 0 and an empty body, which options() does not look at.
void TestHttpPoster::options_data() {
    QTest::addColumn<HttpPoster::Connection>("connection");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<ScriptedReply>("script");
    QTest::addColumn<std::optional<TransportFailure::Kind>>("failure");  // none: a reply
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    using Kind = TransportFailure::Kind;
    const auto client = HttpPoster::Connection::ofClient;
    const auto request = HttpPoster::Connection::ofRequest;
    const std::optional<Kind> none;
    const int erp = 30000;
    const int pos = 25000;
    const int close = 120000;

    QTest::newRow("ERP client, 30 s: the body as it came")
        << client << erp << ScriptedReply::raw(kSoapReply) << none << 200 << kSoapReply;
    QTest::newRow("POS request, 25 s: the body as it came")
        << request << pos << ScriptedReply::raw(kSoapReply) << none << 200 << kSoapReply;
    QTest::newRow("POS close, 120 s, a slow answer")
        << request << close << [] {
               ScriptedReply slow = ScriptedReply::raw(kSoapReply);
               // Far below the row's deadline, so the delay must not turn into a timeout.
               slow.delayMs = 300;
               return slow;
           }() << none << 200 << kSoapReply;
    QTest::newRow("status 500: handed back with its body")
        << client << erp << ScriptedReply::raw("<fault/>", 500) << none << 500 << QByteArray("<fault/>");
    QTest::newRow("status 404 with an empty body")
        << request << pos << ScriptedReply::httpStatus(404) << none << 404 << QByteArray();
    QTest::newRow("a chunked body with extensions and trailers") << request << pos << [] {
        ScriptedReply chunked = ScriptedReply::raw(kSoapReply);
        // 50 bytes in pieces of 7 give seven full chunks and a last one of a single byte, so the
        // body has to be put together from many parts.
        chunked.chunkSize = 7;
        return chunked;
    }() << none << 200 << kSoapReply;
    QTest::newRow("a body ended by closing the connection") << client << erp << [] {
        ScriptedReply unsized = ScriptedReply::raw(kSoapReply);
        unsized.lengthByClose = true;
        return unsized;
    }() << none << 200 << kSoapReply;
    // The limit is inclusive: a body of exactly maxReplyBytes passes, and the next row shows that
    // one more byte does not.
    QTest::newRow("a reply of exactly 32 MiB is read")
        << request << pos << ScriptedReply::raw(QByteArray(HttpPoster::maxReplyBytes, 'x')) << none << 200
        << QByteArray(HttpPoster::maxReplyBytes, 'x');
    QTest::newRow("one byte over 32 MiB is refused")
        << client << erp << ScriptedReply::raw(QByteArray(HttpPoster::maxReplyBytes + 1, 'x'))
        << std::optional(Kind::tooLarge) << 0 << QByteArray();
    QTest::newRow("chunks past 32 MiB are refused") << request << pos << [] {
        ScriptedReply chunked = ScriptedReply::raw(QByteArray(HttpPoster::maxReplyBytes + 1, 'x'));
        // With pieces of 4 MiB, eight chunks reach the limit exactly and a ninth brings the one
        // byte too many. A chunked reply announces no total length, so the excess can only be
        // noticed by counting what arrives.
        chunked.chunkSize = 4 * 1024 * 1024;
        return chunked;
    }() << std::optional(Kind::tooLarge) << 0 << QByteArray();
    QTest::newRow("dropped connection: sent once, a connection failure")
        << client << erp << ScriptedReply::drop() << std::optional(Kind::connection) << 0 << QByteArray();
    QTest::newRow("body cut short") << request << pos << [] {
        ScriptedReply cut = ScriptedReply::raw(QByteArray(600, 'x'));
        // The part that did arrive must not be handed back as if it were a reply.
        cut.cutBody = true;
        return cut;
    }() << std::optional(Kind::connection) << 0 << QByteArray();
    // The server stays silent, so the 150 ms deadline is what ends the post. The short value keeps
    // the row quick.
    QTest::newRow("no reply within the deadline")
        << request << 150 << ScriptedReply::silence() << std::optional(Kind::timedOut) << 0 << QByteArray();
}

void TestHttpPoster::options() {
    QFETCH(HttpPoster::Connection, connection);
    QFETCH(int, deadlineMs);
    QFETCH(ScriptedReply, script);
    QFETCH(std::optional<TransportFailure::Kind>, failure);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    m_backOffice->script(QStringLiteral("Mob"), script, -1);
    HttpPoster poster;
    const Outcome outcome = post(poster, {std::chrono::milliseconds(deadlineMs), connection});

    QCOMPARE(outcome.failure, failure);
    QCOMPARE(bool(outcome.reply), !failure);
    if (outcome.reply) {
        QCOMPARE(outcome.reply->status, status);
        // Sizes are compared first, so a truncated or overlong body of many megabytes shows up as
        // two numbers; the contents are then only tested for equality.
        QCOMPARE(outcome.reply->body.size(), body.size());
        QVERIFY(outcome.reply->body == body);
    }

    // Sent once, whatever became of it, with exactly the named headers and what HTTP needs.
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    // Holds for the failing rows too: a dropped, cut or timed out request must not be sent a
    // second time.
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& sent = requests.first();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, QByteArray("/service.asmx"));
    QCOMPARE(sent.body, envelope(m_session));
    // The order counts. For ofRequest, Connection comes after the caller's own headers and before
    // Content-Length; a header added by default, such as User-Agent, would make the comparison
    // fail.
    QList<QByteArray> expected{"Host", "SOAPAction", "Content-Type"};
    if (connection == HttpPoster::Connection::ofRequest) {
        expected.append("Connection");
    }
    expected.append("Content-Length");
    QCOMPARE(headerNames(sent), expected);
    QCOMPARE(sent.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(m_backOffice->port()));
    QCOMPARE(sent.header("Content-Length"), QByteArray::number(sent.body.size()));
    if (connection == HttpPoster::Connection::ofRequest) {
        QCOMPARE(sent.header("Connection"), QByteArray("close"));
    }
}

// Requests that must fail before anything goes out. The last row's value contains a line break,
// which would end the header and begin a second one on the wire.
void TestHttpPoster::refusedBeforeSending_data() {
    QTest::addColumn<QString>("url");  // %1: the stand-in's port
    QTest::addColumn<QByteArray>("headerValue");

    const QByteArray action = (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8();
    QTest::newRow("plain http") << QStringLiteral("http://127.0.0.1:%1/service.asmx") << action;
    QTest::newRow("no host") << QStringLiteral("https:///service.asmx") << action;
    QTest::newRow("a header value that would start another header")
        << QStringLiteral("https://127.0.0.1:%1/service.asmx") << action + "\r\nX-Injected: 1";
}

void TestHttpPoster::refusedBeforeSending() {
    QFETCH(QString, url);
    QFETCH(QByteArray, headerValue);

    HttpPoster poster;
    // The row without a host has no %1, and arg() would print a warning for it, so only the others
    // get the port.
    const QUrl address(url.contains(u"%1") ? url.arg(m_backOffice->port()) : url);
    const Outcome outcome = TestSupport::waitFor(outcomeOf(poster.post(
        address, {{QByteArrayLiteral("SOAPAction"), headerValue}}, envelope(m_session), {})));
    // A request refused locally is reported with the same kind as a broken connection, so callers
    // have one case to handle.
    QCOMPARE(outcome.failure, std::optional(TransportFailure::Kind::connection));
    QVERIFY(m_backOffice->requests().isEmpty());
}

// The second certificate is valid in itself but is never passed to trustTestCertificate(), so the
// handshake must fail. Both connection kinds are tried, and the empty request list at the end
// shows that neither sent its envelope first.
void TestHttpPoster::untrustedCertificateSendsNothing() {
    const TestCertificate other = TestCertificate::create(m_dir.path(), QStringLiteral("localhost"));
    QVERIFY(other.isValid());
    StandInBackOffice untrusted;
    QVERIFY(untrusted.listen(other));
    HttpPoster poster;
    for (const HttpPoster::Connection connection :
         {HttpPoster::Connection::ofClient, HttpPoster::Connection::ofRequest}) {
        const Outcome outcome = post(poster, {30s, connection}, untrusted.endpoint());
        QCOMPARE(outcome.failure, std::optional(TransportFailure::Kind::connection));
    }
    QVERIFY(untrusted.requests().isEmpty());
}

// Destroying the poster must end requests on its shared client connection, while one with a
// connection of its own still gets its reply.
void TestHttpPoster::closeEndsOnlyTheClientsRequests() {
    ScriptedReply late = ScriptedReply::raw(kSoapReply);
    // Leaves time for both requests to arrive and the poster to go before either answer is sent.
    // If the replies came sooner, the first post would succeed and the test would prove nothing.
    late.delayMs = 400;
    m_backOffice->script(QStringLiteral("Mob"), late, -1);
    auto poster = std::make_unique<HttpPoster>();
    const auto headers = QList<HttpPoster::Header>{
        {QByteArrayLiteral("SOAPAction"), (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8()},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")}};
    // QCoro tasks start running when they are called, so both posts are under way before either is
    // waited for.
    QCoro::Task<Outcome> ofClient = outcomeOf(
        poster->post(m_backOffice->endpoint(), headers, envelope(m_session), {30s, HttpPoster::Connection::ofClient}));
    QCoro::Task<Outcome> ofRequest = outcomeOf(poster->post(m_backOffice->endpoint(), headers, envelope(m_session),
                                                            {30s, HttpPoster::Connection::ofRequest}));
    // Runs the event loop until both requests have reached the server; only then does the reset
    // hit requests in flight.
    QTRY_COMPARE(m_backOffice->requests().size(), 2);

    poster.reset();  // closes the client
    const Outcome first = TestSupport::waitFor(std::move(ofClient));
    QCOMPARE(first.failure, std::optional(TransportFailure::Kind::connection));
    const Outcome second = TestSupport::waitFor(std::move(ofRequest));
    QVERIFY(second.reply);
    QCOMPARE(second.reply->body, kSoapReply);

    // A poster closed beforehand refuses the post, and the count staying at 2 shows that nothing
    // was sent, nor was either earlier request repeated.
    HttpPoster closed;
    closed.close();
    QVERIFY(closed.isClosed());
    QCOMPARE(post(closed, {30s, HttpPoster::Connection::ofClient}).failure,
             std::optional(TransportFailure::Kind::connection));
    QCOMPARE(m_backOffice->requests().size(), 2);
}

void TestHttpPoster::connections_data() {
    QTest::addColumn<HttpPoster::Connection>("connection");
    QTest::addColumn<ScriptedReply>("script");
    QTest::addColumn<int>("expectedConnections");  // for three requests one after the other

    const auto client = HttpPoster::Connection::ofClient;
    const auto request = HttpPoster::Connection::ofRequest;
    QTest::newRow("the client's requests share its open connection")
        << client << ScriptedReply::raw(kSoapReply) << 1;
    QTest::newRow("a chunked reply leaves it open too") << client << [] {
        ScriptedReply chunked = ScriptedReply::raw(kSoapReply);
        chunked.chunkSize = 5;
        return chunked;
    }() << 1;
    // Here the end of the connection marks the end of the body, so no connection is left to reuse
    // and three requests need three.
    QTest::newRow("a reply ended by closing: a new connection each time") << client << [] {
        ScriptedReply unsized = ScriptedReply::raw(kSoapReply);
        unsized.lengthByClose = true;
        return unsized;
    }() << 3;
    QTest::newRow("a reply of status 500 leaves it open as well")
        << client << ScriptedReply::raw("<fault/>", 500) << 1;
    QTest::newRow("requests with connections of their own") << request << ScriptedReply::raw(kSoapReply) << 3;
}

void TestHttpPoster::connections() {
    QFETCH(HttpPoster::Connection, connection);
    QFETCH(ScriptedReply, script);
    QFETCH(int, expectedConnections);

    m_backOffice->script(QStringLiteral("Mob"), script, -1);
    // One poster serves all three rounds, since the connection to be shared is kept by it; a new
    // one for each round would open three every time.
    HttpPoster poster;
    for (int i = 0; i < 3; ++i) {
        const Outcome outcome = post(poster, {30s, connection});
        QVERIFY(outcome.reply);
        QCOMPARE(outcome.reply->body, script.rawBody.value_or(QByteArray()));
    }
    QCOMPARE(m_backOffice->requests().size(), 3);
    QCOMPARE(m_backOffice->connectionCount(), expectedConnections);
}

// The three rows tell apart a connection still usable, one already closed before the request was
// written, and one lost after it was written. Only the middle case may open a second connection,
// because there the server cannot have seen the request.
void TestHttpPoster::idleConnectionsTheServerClosed_data() {
    QTest::addColumn<bool>("serverClosesIdle");
    QTest::addColumn<bool>("serverDropsTheRequest");
    QTest::addColumn<std::optional<TransportFailure::Kind>>("failure");  // of the second request
    QTest::addColumn<int>("expectedConnections");

    const std::optional<TransportFailure::Kind> none;
    QTest::newRow("still open: the next request goes over it") << false << false << none << 1;
    QTest::newRow("closed by the server while idle: the next request goes over a new one")
        << true << false << none << 2;
    QTest::newRow("a request written and dropped by the server: a connection failure, never sent again")
        << false << true << std::optional(TransportFailure::Kind::connection) << 1;
}

void TestHttpPoster::idleConnectionsTheServerClosed() {
    QFETCH(bool, serverClosesIdle);
    QFETCH(bool, serverDropsTheRequest);
    QFETCH(std::optional<TransportFailure::Kind>, failure);
    QFETCH(int, expectedConnections);

    QThread thread;
    thread.start();
    // Created without a parent, since Qt refuses to move an object that has one to another thread.
    auto* peer = new IdleClosingPeer;
    peer->moveToThread(&thread);
    // A failed QVERIFY or QCOMPARE returns from the function at once, so the cleanup sits in a
    // guard. The peer is deleted on its own thread while that thread's event loop still runs, and
    // only then is the thread stopped. Declared after thread, the guard runs before the QThread is
    // destroyed.
    const auto stop = qScopeGuard([&] {
        QMetaObject::invokeMethod(peer, [peer] { delete peer; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    });
    bool listening = false;
    // Blocks until the call has finished on the peer's thread, which makes it sound to capture the
    // local variable by reference and to read it right after.
    QMetaObject::invokeMethod(
        peer, [&] { listening = peer->listen(m_certificate); }, Qt::BlockingQueuedConnection);
    QVERIFY(listening);

    HttpPoster poster;
    const Outcome first = post(poster, {30s, HttpPoster::Connection::ofClient}, peer->endpoint());
    QVERIFY(first.reply);
    if (serverClosesIdle) {
        // This thread runs no event loop until the next request is written.
        QMetaObject::invokeMethod(peer, [peer] { peer->closeIdle(); }, Qt::BlockingQueuedConnection);
        // Waits up to five seconds by blocking, not by running events, so the client stays unaware
        // of the close.
        QVERIFY(peer->closed.tryAcquire(1, 5000));
    }
    // Set only after the first request has been answered, so that it falls on the second.
    peer->dropNextRequest = serverDropsTheRequest;
    const Outcome second = post(poster, {30s, HttpPoster::Connection::ofClient}, peer->endpoint());

    QCOMPARE(second.failure, failure);
    QCOMPARE(bool(second.reply), !failure);
    if (second.reply)
        QCOMPARE(second.reply->body, kSoapReply);
    // Two in every row. In the row with the dropped request, a repeat by the client would make it
    // three and would also come back with a reply in place of the expected failure.
    QCOMPARE(peer->requests.load(), 2);
    QCOMPARE(peer->connections.load(), expectedConnections);
}

// Starts a QCoreApplication, so the tests need no display. The moc file is included below because
// a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHttpPoster)
#include "tst_http_poster.moc"
