#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What the server answered: its HTTP status and the whole body, as received.
struct HttpPostReply {
    int status = 0;
    QByteArray body;
};

// The one HTTP client of the back-office requests, for the ERP client and the point of
// sale alike. It speaks HTTP/1.1 over TLS itself, so that exactly the request's own headers
// go out, with only what HTTP needs besides (Host and Content-Length): no user agent, no
// language or compression offer, no keep-alive request. Each call:
//   - posts over https only, with the certificate and the host name always verified;
//   - writes the body once and never again (a failed request is not repeated behind the
//     caller's back; a retry, where there is one, is the caller's);
//   - gives the status with the body, whatever the status;
//   - reads at most maxReplyBytes;
//   - ends within its deadline, counted from the start to the last byte of the reply;
// and fails with TransportFailure otherwise.
//
// Requests of the client (Connection::ofClient, the ERP client's) belong to this poster:
// a connection that the server keeps open after a complete reply serves the client's next
// request to the same server (one request at a time, idle for at most 30 s, and only while
// nothing waits to be read on it: a server's close that has arrived unread, or bytes it was
// never asked for, send the request over a new connection instead), and close()
// or the poster's destruction ends those under way, as connection failures on a later turn
// of the event loop, and closes the idle ones. A request with a connection of its own
// (Connection::ofRequest, the point of sale's) asks the server to close it after the reply
// ("Connection: close"), belongs to no client and closes it when the request ends.
class HttpPoster {
public:
    using Header = std::pair<QByteArray, QByteArray>;

    enum class Connection { ofClient, ofRequest };

    // What a reader made of a part of the body: end the exchange there (as a failure), wait
    // for more, or count the part as progress (a whole line, say), which starts the body
    // limit again.
    enum class BodyStep { stop, waiting, advanced };

    struct Options {
        std::chrono::milliseconds deadline{30000};
        Connection connection = Connection::ofClient;
        // A reply read as it comes: onHead gets the status and the Content-Type once the
        // head is in (false ends the exchange there, as a failure), onBody every part of the
        // body as it arrives (the reply's body then stays empty). The deadline then covers
        // the head alone; after it, the body must end within `bodyLimit` of the head, or of
        // the last part that onBody counted as progress. More bytes alone give no more time,
        // so a server that trickles them is still timed out. The body limit runs on the
        // program's clock (ClockTimer).
        std::function<bool(int status, const QByteArray& contentType)> onHead{};
        std::function<BodyStep(const QByteArray& part)> onBody{};
        std::chrono::milliseconds bodyLimit{180000};
    };

    static constexpr qint64 maxReplyBytes = 32LL * 1024 * 1024;

    HttpPoster();
    ~HttpPoster();
    HttpPoster(const HttpPoster&) = delete;
    HttpPoster& operator=(const HttpPoster&) = delete;

    // POSTs `body` to `url` with `headers` (in this order, after Host) and a Content-Length.
    // The poster itself may be gone by the time the reply comes.
    QCoro::Task<HttpPostReply> post(QUrl url, QList<Header> headers, QByteArray body, Options options);

    // How many posts of the whole program have begun and not yet ended. A post ends just
    // before its caller resumes, so a count of 0 seen from the event loop means that no
    // caller is waiting on the network (tests move a manual clock only then).
    static int postsUnderWay();

    // Ends the client's requests under way; its later requests fail at once.
    void close();
    bool isClosed() const;

    struct Client;

private:
    std::shared_ptr<Client> m_client;
};
