/*
 * Cuts HTTP requests out of a byte stream and writes replies that may be whole, cut short, slow,
 * chunked or without a length. Received bytes gather in m_buffer; parseNext() takes one complete
 * request from it, sets m_busy and emits requestReady(), and the receiver then calls one of the
 * respond methods or drop(). A reply that keeps the connection clears m_busy and queues
 * parseNext() again. The others set m_closing, after which input is thrown away and further
 * answers are ignored. The object deletes itself once the socket disconnects.
 */
#include "http_connection.h"

#include <QSslSocket>
#include <QTimer>
#include <functional>
#include <memory>

#include "services/clock_timer.h"

namespace {

// Joins repeated headers in order, so "a" and "b" give "a, b" with a count of 2. The count also
// tells an absent header (0) from one with an empty value (1).
QByteArray headerValue(const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& name,
                       int* count = nullptr) {
    QByteArray value;
    int found = 0;
    for (const auto& [key, text] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            value = found == 0 ? text : value + ", " + text;
            ++found;
        }
    }
    if (count) {
        *count = found;
    }
    return value;
}

// Compares whole list items, so "keep-alive, Upgrade" holds "keep-alive" but not "keep".
bool hasToken(const QByteArray& list, const QByteArray& token) {
    const QList<QByteArray> parts = list.split(',');
    for (const QByteArray& part : parts) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

bool isToken(const QByteArray& text) {
    if (text.isEmpty()) {
        return false;
    }
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Refuses spaces, control characters, bytes outside ASCII and the separators of HTTP, so a
        // method or header name cannot contain a delimiter.
        if (u <= 0x20 || u >= 0x7f || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

HttpConnection::HttpConnection(QSslSocket* socket, QObject* parent) : QObject(parent), m_socket(socket) {
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &HttpConnection::readAvailable);
    connect(socket, &QSslSocket::disconnected, this, &HttpConnection::deleteLater);
    // abort() closes at once and discards unsent output. A close by the peer is left to the
    // socket's own disconnect.
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::RemoteHostClosedError && m_socket) {
            m_socket->abort();
        }
    });
    // Bytes may have arrived with the handshake, before the signals were connected.
    QMetaObject::invokeMethod(this, &HttpConnection::readAvailable, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

QByteArray HttpConnection::reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

void HttpConnection::readAvailable() {
    if (!m_socket) {
        return;
    }
    // The socket is drained even while closing, so late bytes do not pile up in it.
    const QByteArray data = m_socket->readAll();
    if (m_closing) {
        return;
    }
    m_buffer += data;
    parseNext();
}

void HttpConnection::parseNext() {
    if (m_busy || m_closing || !m_socket) {
        return;
    }
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // Without this limit a client that never ends its head would make the buffer grow for
        // ever. The check below covers a head whose end arrived in the same read that passed the
        // limit.
        if (m_buffer.size() > maxHeaderBytes) {
            refuse(431);
        }
        return;
    }
    if (headEnd > maxHeaderBytes) {
        refuse(431);
        return;
    }
    Request request;
    qsizetype contentLength = 0;
    int errorStatus = 400;
    if (!parseHead(m_buffer.left(headEnd), request, contentLength, errorStatus)) {
        refuse(errorStatus);
        return;
    }
    const qsizetype bodyStart = headEnd + 4;
    // Nothing has been removed from the buffer yet, so the next readyRead parses the same head
    // again with more of the body behind it.
    if (m_buffer.size() - bodyStart < contentLength) {
        return;  // the body is still on its way
    }
    request.body = m_buffer.mid(bodyStart, contentLength);
    // Takes out this request only; bytes of a following one stay for the next parseNext().
    m_buffer.remove(0, bodyStart + contentLength);
    m_keepAlive = request.keepAlive;
    // All state is set before the signal, because a receiver may answer inside it. Setting m_busy
    // afterwards would undo the reset made by respond() and leave the connection waiting for ever.
    m_busy = true;
    emit requestReady(request);
}

// Expects the head without its closing blank line. On false, `errorStatus` holds the status to
// refuse with: the caller's 400 unless a more exact one was set. `contentLength` is written only
// when the header is present, so the caller must start it at 0.
bool HttpConnection::parseHead(const QByteArray& head, Request& request, qsizetype& contentLength,
                               int& errorStatus) const {
    QList<QByteArray> lines;
    for (qsizetype start = 0;;) {
        const qsizetype end = head.indexOf("\r\n", start);
        lines.append(head.mid(start, end < 0 ? -1 : end - start));
        if (end < 0) {
            break;
        }
        start = end + 2;
    }
    for (const QByteArray& line : lines) {
        if (line.contains('\n') || line.contains('\r')) {
            return false;  // bare line ends are not HTTP
        }
    }
    const QList<QByteArray> requestLine = lines.first().split(' ');
    // Splitting at single spaces makes "GET  / HTTP/1.1", with two spaces, four parts, which is
    // refused.
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || requestLine[1].isEmpty()) {
        return false;
    }
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.version = requestLine[2];
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") {
        errorStatus = 505;
        return false;
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // Catches a line without a colon (-1), an empty name (0) and a space before the colon, as
        // in "Host : x".
        if (colon <= 0 || !isToken(line.left(colon))) {
            return false;  // also refuses obsolete line folding
        }
        request.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }

    int count = 0;
    // Refused whatever its value and before the length is looked at, so a body is measured by
    // Content-Length alone.
    headerValue(request.headers, "Transfer-Encoding", &count);
    if (count > 0) {
        errorStatus = 501;  // chunked bodies are not needed by any client of ours
        return false;
    }
    const QByteArray length = headerValue(request.headers, "Content-Length", &count);
    // Two lengths are refused even when they agree.
    if (count > 1) {
        return false;
    }
    if (count == 1) {
        bool ok = false;
        const qlonglong n = length.toLongLong(&ok);
        // toLongLong() accepts a leading plus sign, which HTTP does not allow. An empty value or a
        // number too large for the type fails the conversion and gives 400.
        if (!ok || n < 0 || length.startsWith('+')) {
            return false;
        }
        // The limit itself passes: 16777216 is accepted and 16777217 gets 413. Refusing here means
        // the body is never waited for.
        if (n > maxBodyBytes) {
            errorStatus = 413;
            return false;
        }
        contentLength = qsizetype(n);
    }
    const QByteArray connection = headerValue(request.headers, "Connection");
    // HTTP/1.1 stays open unless told to close; HTTP/1.0 closes unless told to stay open.
    request.keepAlive =
        request.version == "HTTP/1.1" ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");
    return true;
}

void HttpConnection::respond(int status, const QByteArray& body, bool cutBody) {
    respond(status, body, QByteArrayLiteral("text/xml; charset=utf-8"), {}, cutBody);
}

void HttpConnection::respond(int status, const QByteArray& body, const QByteArray& contentType,
                             const QList<QByteArray>& extraHeaders) {
    respond(status, body, contentType, extraHeaders, false);
}

void HttpConnection::respond(int status, const QByteArray& body, const QByteArray& contentType,
                             const QList<QByteArray>& extraHeaders, bool cutBody) {
    if (!m_socket || m_closing) {
        return;
    }
    // A cut body has to end in a close: on an open connection the client would take the next reply
    // for the missing bytes.
    const bool close = cutBody || !m_keepAlive;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Cache-Control: private\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    // Lines go out as given, so each must come without a line end of its own.
    for (const QByteArray& line : extraHeaders) {
        head += line + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (close) {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    m_socket->write(head);
    // A cut body of 5 bytes sends 2, while the head has announced 5.
    m_socket->write(cutBody ? body.left(body.size() / 2) : body);
    m_busy = false;
    if (close) {
        m_closing = true;
        // Pending output is still sent before the socket closes, so the reply is not lost.
        m_socket->disconnectFromHost();
        return;
    }
    // The next request may already wait in the buffer; read it from the event loop so a
    // client sending many requests does not nest one answer inside another.
    QMetaObject::invokeMethod(this, &HttpConnection::parseNext, Qt::QueuedConnection);
}

void HttpConnection::respondDripping(int status, const QByteArray& body, int intervalMs) {
    if (!m_socket || m_closing) {
        return;
    }
    // Set before the first byte, so no second answer can mix with the body while the timer runs.
    m_closing = true;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: text/xml; charset=utf-8\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    m_socket->write(head);
    auto* timer = new QTimer(this);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, body, sent] {
        // The close takes a tick of its own: 3 bytes at 100 ms leave at 100, 200 and 300 ms, and
        // the connection closes at 400 ms.
        if (!m_socket || *sent >= body.size()) {
            timer->stop();
            if (m_socket)
                m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(body.mid((*sent)++, 1));
    });
    timer->start(intervalMs);
}

void HttpConnection::respondInParts(int status, const QByteArray& contentType, const QList<Part>& parts,
                                    bool stallAtEnd) {
    if (!m_socket || m_closing) {
        return;
    }
    m_closing = true;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: " + contentType + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    m_socket->write(head);
    // Each part goes after its own delay, the next one timed from it.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    const QPointer<HttpConnection> self(this);
    // The step holds itself only weakly; the timer of the part on its way holds it.
    *next = [self, parts, stallAtEnd, weak = std::weak_ptr<std::function<void(qsizetype)>>(next)](qsizetype index) {
        const auto step = weak.lock();
        if (!self || !self->m_socket || !step)
            return;
        // When stalling, no further timer is started and the final chunk stays unsent, so the
        // client keeps waiting for the rest of the body.
        if (index >= parts.size()) {
            if (!stallAtEnd) {
                self->m_socket->write("0\r\n\r\n");
                self->m_socket->disconnectFromHost();
            }
            return;
        }
        const Part& part = parts[index];
        // On the program's clock: a test that moves the clock by hand trickles the parts.
        auto* timer = new ClockTimer(self.data());
        timer->setSingleShot(true);
        QObject::connect(timer, &ClockTimer::timeout, self.data(), [self, timer, part, index, step] {
            // Deleted later, not at once, because this code runs inside the timer's own signal and
            // its captures belong to that connection.
            timer->deleteLater();
            if (!self || !self->m_socket)
                return;
            // An empty part is a pause only: written as a chunk its size would be 0, which ends a
            // chunked body. Sizes are hexadecimal, so 26 bytes are announced as "1a".
            if (!part.bytes.isEmpty())
                self->m_socket->write(QByteArray::number(part.bytes.size(), 16) + "\r\n" + part.bytes + "\r\n");
            (*step)(index + 1);
        });
        timer->start(std::chrono::milliseconds(part.delayMs));
    };
    (*next)(0);
}

void HttpConnection::respondUnsized(int status, const QByteArray& body, int chunkSize) {
    if (!m_socket || m_closing) {
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Content-Type: text/xml; charset=utf-8\r\n";
    if (chunkSize > 0) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        // With `chunkSize` 4 a body of 10 bytes goes out as chunks of 4, 4 and 2. Each size line
        // carries an extension and the last chunk a trailer, both of which a client has to skip.
        for (qsizetype at = 0; at < body.size(); at += chunkSize) {
            const QByteArray chunk = body.mid(at, chunkSize);
            head += QByteArray::number(chunk.size(), 16) + ";part=x\r\n" + chunk + "\r\n";
        }
        head += "0\r\nX-Trailer: 1\r\n\r\n";
        m_socket->write(head);
        m_busy = false;
        if (!m_keepAlive) {
            m_closing = true;
            m_socket->disconnectFromHost();
            return;
        }
        QMetaObject::invokeMethod(this, &HttpConnection::parseNext, Qt::QueuedConnection);
        return;
    }
    head += "Connection: close\r\n\r\n";
    // With neither a length nor chunks, only the close tells the client where the body ends, so
    // the connection closes even if keep-alive was asked for.
    m_socket->write(head + body);
    m_busy = false;
    m_closing = true;
    m_socket->disconnectFromHost();
}

void HttpConnection::drop() {
    if (!m_socket || m_closing) {
        return;
    }
    m_closing = true;
    m_busy = false;
    m_socket->disconnectFromHost();
}

// The rejected bytes stay in the buffer and the start of a next request cannot be told, so
// keep-alive is turned off to make respond() close the connection.
void HttpConnection::refuse(int status) {
    m_keepAlive = false;
    m_busy = true;
    respond(status, QByteArray());
}
