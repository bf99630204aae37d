#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <utility>

class QSslSocket;

// One HTTP/1.1 connection of the stand-in back office, over an encrypted socket. It reads
// requests with Content-Length bodies one at a time and hands each on through
// requestReady(); the next request is read only after the current one was answered, so
// answers always leave in request order. The connection stays open between requests unless
// the client asked for "Connection: close" (or spoke HTTP/1.0 without keep-alive).
class HttpConnection : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray version;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool keepAlive = true;
    };

    static constexpr qsizetype maxHeaderBytes = 64 * 1024;
    static constexpr qsizetype maxBodyBytes = 16 * 1024 * 1024;

    // Takes ownership of the socket.
    explicit HttpConnection(QSslSocket* socket, QObject* parent = nullptr);
    ~HttpConnection() override;

    // Answers the current request. With `cutBody` the full Content-Length is announced,
    // half the body is sent and the connection is closed.
    void respond(int status, const QByteArray& body, bool cutBody = false);
    // Answers with a content type and extra header lines of its own ("Name: value").
    void respond(int status, const QByteArray& body, const QByteArray& contentType,
                 const QList<QByteArray>& extraHeaders = {});
    // Sends the head at once, then the body one byte per interval; the connection is
    // closed after the last byte.
    void respondDripping(int status, const QByteArray& body, int intervalMs);
    // Answers with the body in chunks of `chunkSize` bytes (Transfer-Encoding: chunked),
    // or, when `chunkSize` is 0, without a length, ending the body by closing the connection.
    void respondUnsized(int status, const QByteArray& body, int chunkSize);
    // Sends the head at once, then each part (as one chunk) after its delay from the one
    // before, on the program's clock (a ManualClock trickles them as the test moves it);
    // then the last chunk and the connection is closed, unless `stallAtEnd` keeps it open
    // without a word more.
    struct Part {
        int delayMs = 0;
        QByteArray bytes;
    };
    void respondInParts(int status, const QByteArray& contentType, const QList<Part>& parts, bool stallAtEnd = false);
    // Closes the connection without answering the current request.
    void drop();

    static QByteArray reasonPhrase(int status);

signals:
    void requestReady(const HttpConnection::Request& request);

private:
    void respond(int status, const QByteArray& body, const QByteArray& contentType,
                 const QList<QByteArray>& extraHeaders, bool cutBody);
    void readAvailable();
    void parseNext();
    bool parseHead(const QByteArray& head, Request& request, qsizetype& contentLength,
                   int& errorStatus) const;
    void refuse(int status);

    QPointer<QSslSocket> m_socket;
    QByteArray m_buffer;
    bool m_busy = false;     // a request was handed on and waits for its answer
    bool m_closing = false;  // no further request is read
    bool m_keepAlive = true;
};
