#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads one HTTP/1.1 reply from the bytes of its connection, as they come: the status
// line, the header fields, and a body framed by Content-Length, by chunks
// (Transfer-Encoding: chunked, extensions and trailers allowed) or by the end of the
// connection. Interim answers (1xx) are passed over. It fails on a head it cannot read,
// a head over 64 KiB, a body over its limit (announced or received) and a connection
// closed before the reply was complete. The bytes come from the server: nothing in them
// is trusted.
class HttpReplyReader {
public:
    enum class State { reading, complete, failed };

    explicit HttpReplyReader(qint64 maxBodyBytes);

    // Takes the next bytes received.
    State feed(QByteArrayView bytes);
    // The server closed the connection: that ends a body without a length; otherwise the
    // reply is broken, unless it was complete already.
    State connectionClosed();

    State state() const { return m_state; }
    // The final head (not an interim one) has been read: status() and contentType() hold.
    bool headRead() const { return m_headRead; }
    int status() const { return m_status; }
    // The Content-Type field of the final head, as sent (empty without one).
    const QByteArray& contentType() const { return m_contentType; }
    const QByteArray& body() const { return m_body; }
    QByteArray takeBody() { return std::move(m_body); }
    // The body received since the last call, for a reader that takes it as it comes; the
    // limit still counts the whole body.
    QByteArray takeBodyPart();
    // It failed because the body went past its limit.
    bool exceededLimit() const { return m_tooLarge; }
    // Why it failed, for a developer.
    const QString& error() const { return m_error; }
    // Complete, and the server leaves the connection open for another request with
    // nothing of it received beyond this reply.
    bool leavesConnectionOpen() const;

private:
    enum class Body { none, length, chunked, untilClose };

    void advance();
    bool takeUntil(QByteArrayView separator, qsizetype limit, QByteArray& taken);
    void consume(qsizetype n);
    bool readHead(const QByteArray& head);
    bool appendBody(QByteArrayView bytes);
    void fail(const QString& why);

    qint64 m_maxBody;
    State m_state = State::reading;
    QString m_error;
    QByteArray m_buffer;         // received and not yet read
    qsizetype m_searchFrom = 0;  // where the separator looked for may begin in m_buffer
    int m_status = 0;
    QByteArray m_body;
    qint64 m_bodyTaken = 0;  // body bytes handed out by takeBodyPart()
    QByteArray m_contentType;
    bool m_headRead = false;
    bool m_tooLarge = false;
    bool m_keepAlive = false;
    Body m_framing = Body::none;
    qint64 m_left = 0;        // Body::length: bytes still to come
    qint64 m_chunkLeft = -1;  // Body::chunked: bytes left of this chunk; -1: a size line is next
    bool m_chunkEnd = false;  // Body::chunked: the line break after a chunk's data is next
    bool m_trailers = false;  // Body::chunked: the last chunk came; trailer lines until a blank one
};
