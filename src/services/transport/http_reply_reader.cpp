/*
 * Reads a reply from bytes that may be cut at any point. feed() appends them to one buffer and
 * advance() takes from its front what is complete: first a head up to its blank line, then body
 * bytes by the framing that readHead() chose. A step that lacks bytes returns and leaves its place
 * in the members, so the next call goes on from there. The complete and failed states are final,
 * and connectionClosed() must still be called at the end of the stream, because a body without a
 * length completes only there.
 */
#include "services/transport/http_reply_reader.h"

#include <QList>
#include <optional>
#include <utility>

namespace {

// The status line and the header fields of a reply; the body counts apart.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
// A chunk-size line with any extension, or one trailer line.
constexpr qsizetype kMaxChunkLine = 1024;

}  // namespace

HttpReplyReader::HttpReplyReader(qint64 maxBodyBytes) : m_maxBody(maxBodyBytes) {}

HttpReplyReader::State HttpReplyReader::feed(QByteArrayView bytes) {
    if (m_state != State::reading) {
        // Anything after a complete reply only means the connection cannot serve again.
        if (!bytes.isEmpty()) {
            m_buffer.append(bytes);
        }
        return m_state;
    }
    m_buffer.append(bytes);
    advance();
    return m_state;
}

HttpReplyReader::State HttpReplyReader::connectionClosed() {
    m_keepAlive = false;
    if (m_state != State::reading) {
        return m_state;
    }
    advance();
    if (m_state == State::reading) {
        // Only a body without a length may end this way. With "Content-Length: 10" and 4 bytes
        // received, or chunks without the last one, the close means that data was lost.
        if (m_headRead && m_framing == Body::untilClose) {
            m_state = State::complete;
        } else {
            fail(QStringLiteral("the connection closed before the reply was complete"));
        }
    }
    return m_state;
}

// A byte left in the buffer would be taken for the start of the next reply, so it rules out
// another request.
bool HttpReplyReader::leavesConnectionOpen() const {
    return m_state == State::complete && m_keepAlive && m_buffer.isEmpty();
}

// Clearing the body keeps a partial one from being taken for a whole reply; parts already handed
// out stay with the caller.
void HttpReplyReader::fail(const QString& why) {
    m_state = State::failed;
    m_error = why;
    m_body.clear();
}

QByteArray HttpReplyReader::takeBodyPart() {
    m_bodyTaken += m_body.size();
    return std::exchange(m_body, QByteArray());
}

bool HttpReplyReader::appendBody(QByteArrayView bytes) {
    // Checked before the copy, so the bytes held never pass the limit. With a limit of 10, 6 taken
    // and 3 held, one more byte fits and two fail.
    if (m_bodyTaken + m_body.size() + bytes.size() > m_maxBody) {
        m_tooLarge = true;
        fail(QStringLiteral("the reply is too large"));
        return false;
    }
    m_body.append(bytes);
    return true;
}

void HttpReplyReader::consume(qsizetype n) {
    m_buffer.remove(0, n);
    // The search position counts from the old front of the buffer; kept, it could skip a separator
    // in the bytes that moved up.
    m_searchFrom = 0;
}

// Gives the bytes before the separator and removes both from the buffer. False means either that
// more bytes are needed or that the reply failed, so callers return at once and leave the
// difference to m_state.
bool HttpReplyReader::takeUntil(QByteArrayView separator, qsizetype limit, QByteArray& taken) {
    // Bytes that arrive one at a time are searched once each, not once per arrival.
    const qsizetype at = m_buffer.indexOf(separator, m_searchFrom);
    if (at < 0) {
        if (m_buffer.size() > limit) {
            fail(QStringLiteral("a line of the reply is too long"));
        }
        // The end of the buffer may hold the start of a separator. With 10 bytes and a separator
        // of 4, the next search begins at 7, so a "\r\n\r" already there is still matched.
        m_searchFrom = qMax<qsizetype>(0, m_buffer.size() - separator.size() + 1);
        return false;
    }
    taken = m_buffer.left(at);
    consume(at + separator.size());
    return true;
}

// Each pass must consume something, change the state or return; otherwise the loop would spin on
// the same bytes.
void HttpReplyReader::advance() {
    while (m_state == State::reading) {
        if (!m_headRead) {
            QByteArray head;
            if (!takeUntil("\r\n\r\n", kMaxHeadBytes, head)) {
                return;
            }
            if (!readHead(head)) {
                // readHead() may have failed the reply itself, with a more exact reason that must
                // not be overwritten.
                if (m_state == State::reading) {
                    fail(QStringLiteral("the reply head cannot be read"));
                }
                return;
            }
            if (m_status < 200) {
                continue;  // an interim answer; the real one follows
            }
            m_headRead = true;
            // A reply without a body has to complete here, since the switch below only returns for
            // it and would leave it reading until the close.
            if (m_framing == Body::none || (m_framing == Body::length && m_left == 0)) {
                m_state = State::complete;
                return;
            }
        }
        switch (m_framing) {
            case Body::none:
                return;
            case Body::untilClose:
                if (appendBody(m_buffer)) {
                    consume(m_buffer.size());
                }
                return;
            case Body::length: {
                // Takes no more than the announced length: with 5 bytes left and 8 buffered, 3
                // stay behind and keep the connection from being used again.
                const qsizetype n = qsizetype(qMin<qint64>(m_left, m_buffer.size()));
                if (!appendBody(QByteArrayView(m_buffer).first(n))) {
                    return;
                }
                consume(n);
                m_left -= n;
                if (m_left == 0) {
                    m_state = State::complete;
                }
                return;
            }
            case Body::chunked:
                // The order is data, line end, then a size or trailer line. For
                // "5\r\nhello\r\n0\r\n\r\n", the size sets m_chunkLeft to 5, the data brings it to
                // 0 and sets m_chunkEnd, the line end resets it to -1, "0" sets m_trailers and the
                // blank line completes the reply.
                if (m_chunkLeft > 0) {
                    const qsizetype n = qsizetype(qMin<qint64>(m_chunkLeft, m_buffer.size()));
                    if (n == 0 || !appendBody(QByteArrayView(m_buffer).first(n))) {
                        return;
                    }
                    consume(n);
                    m_chunkLeft -= n;
                    m_chunkEnd = m_chunkLeft == 0;
                    continue;
                }
                if (m_chunkEnd) {
                    // A lone "\r" may have arrived before its "\n", so fewer than two bytes are no
                    // error yet.
                    if (m_buffer.size() < 2) {
                        return;
                    }
                    if (!m_buffer.startsWith("\r\n")) {
                        fail(QStringLiteral("a chunk without its line end"));
                        return;
                    }
                    consume(2);
                    m_chunkEnd = false;
                    m_chunkLeft = -1;
                    continue;
                }
                {
                    QByteArray line;
                    if (!takeUntil("\r\n", kMaxChunkLine, line)) {
                        return;
                    }
                    if (m_trailers) {
                        if (line.isEmpty()) {
                            m_state = State::complete;
                        }
                        continue;
                    }
                    const qsizetype extension = line.indexOf(';');
                    const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
                    // Fifteen hex digits stay below 2^60 and fit a qint64. The digits are checked
                    // one by one because toLongLong() would also accept a sign.
                    bool ok = !size.isEmpty() && size.size() <= 15;
                    for (const char c : size) {
                        ok = ok &&
                             ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
                    }
                    const qint64 chunk = ok ? size.toLongLong(&ok, 16) : 0;
                    if (!ok) {
                        fail(QStringLiteral("a chunk size cannot be read"));
                        return;
                    }
                    // An announced chunk that cannot fit is refused before its data arrives.
                    if (m_bodyTaken + m_body.size() + chunk > m_maxBody) {
                        m_tooLarge = true;
                        fail(QStringLiteral("the reply is too large"));
                        return;
                    }
                    m_chunkLeft = chunk;
                    m_trailers = chunk == 0;
                }
                continue;
        }
    }
}

bool HttpReplyReader::readHead(const QByteArray& head) {
    const QList<QByteArray> lines = head.split('\n');
    // Splitting at "\n" leaves a "\r" on the lines; trimming removes it.
    const QByteArray statusLine = lines.first().trimmed();
    // "HTTP/1.1 200 OK"; the reason phrase may be missing.
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ' ||
        (statusLine.size() > 12 && statusLine[12] != ' ')) {
        return false;
    }
    int status = 0;
    for (const char c : statusLine.mid(9, 3)) {
        if (c < '0' || c > '9') {
            return false;
        }
        status = status * 10 + (c - '0');
    }
    if (status < 100) {
        return false;
    }
    m_status = status;
    m_contentType.clear();

    std::optional<qint64> length;
    bool chunked = false;
    bool otherCoding = false;
    // A version other than 1.1 counts as closing, whatever its Connection field says.
    bool closes = !statusLine.startsWith("HTTP/1.1");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool digits = !value.isEmpty() && value.size() <= 18;
            for (const char c : value) {
                digits = digits && c >= '0' && c <= '9';
            }
            // Equal repeated lengths are accepted. Two different ones would leave the end of the
            // body undecided, so the head is refused. Eighteen digits always fit a qint64.
            if (!digits || (length && *length != value.toLongLong())) {
                return false;
            }
            length = value.toLongLong();
        } else if (name == "content-type") {
            m_contentType = value;
        } else if (name == "connection") {
            closes = closes || value.toLower().contains("close");
        } else if (name == "transfer-encoding") {
            // "gzip, chunked" is framed by chunks too; only the framing is undone, and the body
            // stays compressed.
            if (value.toLower().endsWith("chunked")) {
                chunked = true;
            } else {
                otherCoding = true;
            }
        }
    }
    // These statuses have no body even when a length is given. After them chunks win over a
    // length, and a length counts only without another coding.
    if (status < 200 || status == 204 || status == 304) {
        m_framing = Body::none;
    } else if (chunked) {
        m_framing = Body::chunked;
    } else if (otherCoding || !length) {
        m_framing = Body::untilClose;
    } else {
        if (*length > m_maxBody) {
            m_tooLarge = true;
            fail(QStringLiteral("the reply is too large"));
            return false;
        }
        m_framing = Body::length;
        m_left = *length;
    }
    m_keepAlive = !closes && m_framing != Body::untilClose;
    return true;
}
