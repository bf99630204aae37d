/*
 * Feeds hand-written HTTP replies to HttpReplyReader without a socket and compares what the reader
 * then reports. The data method lists the raw bytes, whether the server closes after them, and the
 * expected outcome; the test method builds a fresh reader with a body limit of 1024 bytes, feeds
 * the bytes and only then reports the close. Rows run twice, whole and in pieces of one byte, so a
 * result may not depend on where the network cuts a reply. A new framing case needs only a new
 * row.
 */
#include <QTest>

#include "services/transport/http_reply_reader.h"

Q_DECLARE_METATYPE(HttpReplyReader::State)

// The reader against replies as a server may frame them, each fed whole and byte by byte.
class TestHttpReplyReader : public QObject {
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
};

void TestHttpReplyReader::replies_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closed");  // the server closes the connection after the bytes
    QTest::addColumn<HttpReplyReader::State>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("open");  // the connection may serve another request

    using State = HttpReplyReader::State;
    // The ã takes two bytes in UTF-8, so this is 12 bytes for 11 characters. Content-Length and
    // chunk sizes count bytes, and a reader that counted characters would stop one short.
    const QByteArray body = "<r>Jo\xc3\xa3o</r>";
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    QTest::newRow("a length") << "HTTP/1.1 200 OK\r\n" + length + "\r\n" + body << false
                              << State::complete << 200 << body << true;
    // A 500 is still complete: failed means that the reply could not be read, not that the server
    // answered with an error. The blank after the number must be trimmed before it is parsed.
    QTest::newRow("a length, names in any case, no reason phrase")
        << "HTTP/1.1 500\r\ncontent-LENGTH:" + QByteArray::number(body.size()) + " \r\n\r\n" + body << false << State::complete << 500 << body << true;
    QTest::newRow("the server closes after the reply")
        << "HTTP/1.1 200 OK\r\nConnection: close\r\n" + length + "\r\n" + body << false << State::complete
        << 200 << body << false;
    QTest::newRow("HTTP/1.0 closes") << "HTTP/1.0 200 OK\r\n" + length + "\r\n" + body << false
                                     << State::complete << 200 << body << false;
    // The 5 covers "<r>Jo" and the 7 covers the two bytes of ã, the o and "</r>", together the 12
    // bytes of the body. Neither the extension after the semicolon nor the trailer line may end up
    // in it.
    QTest::newRow("chunks with extensions and trailers")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\n<r>Jo\r\n7\r\n\xc3\xa3o</r>\r\n"
                      "0\r\nX-T: 1\r\n\r\n")
        << false << State::complete << 200 << body << true;
    // The size c is hexadecimal for 12. Going by the length of 2 instead would give "c\r" as the
    // body and leave the rest over.
    QTest::newRow("chunked wins over a length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\nc\r\n") + body +
               "\r\n0\r\n\r\n"
        << false << State::complete << 200 << body << true;
    // Nothing in the bytes marks the end here, so the reply completes only through
    // connectionClosed(), and no connection is left to reuse.
    QTest::newRow("no length: the body ends with the connection")
        << "HTTP/1.1 200 OK\r\n\r\n" + body << true << State::complete << 200 << body << false;
    // The blank line after the 100 ends that head but not the reply: the reader has to begin again
    // with a second head and report its status.
    QTest::newRow("an interim answer first") << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n" + length + "\r\n" +
                                                    body
                                             << false << State::complete << 200 << body << true;
    QTest::newRow("no body for 204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << State::complete
                                     << 204 << QByteArray() << true;
    // Fed byte by byte, the reply is complete before the surplus arrives. Those later calls of
    // feed() must still take back the open connection while state and body stay as they were.
    QTest::newRow("bytes after the reply: the connection goes")
        << "HTTP/1.1 200 OK\r\n" + length + "\r\n" + body + "HTTP/1.1" << false << State::complete << 200
        << body << false;
    QTest::newRow("still waiting for the rest") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n<r>")
                                                << false << State::reading << 200 << QByteArray("<r>")
                                                << false;
    // The same bytes as in the row before, now with a close: 3 of 14 bytes came, and the part that
    // body() showed while reading is dropped with the failure.
    QTest::newRow("closed before the length was read")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\n<r>") << true << State::failed << 200
        << QByteArray() << false;
    QTest::newRow("closed inside a chunk")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n<r>") << true << State::failed << 200
        << QByteArray() << false;
    // The status line has arrived whole, yet the status is 0: it counts only once the head has
    // ended. In the row without a colon the head does end, so 200 is expected despite the failure.
    QTest::newRow("closed before the head ended") << QByteArray("HTTP/1.1 200 OK\r\nContent-") << true
                                                  << State::failed << 0 << QByteArray() << false;
    QTest::newRow("not HTTP") << QByteArray("<html>hello</html>\r\n\r\n") << false << State::failed << 0
                              << QByteArray() << false;
    QTest::newRow("a status that is no number") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n") << false << State::failed
                                                 << 0 << QByteArray() << false;
    QTest::newRow("two different lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd") << false
        << State::failed << 200 << QByteArray() << false;
    QTest::newRow("a negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabc") << false
                                       << State::failed << 200 << QByteArray() << false;
    QTest::newRow("a header line without a colon") << QByteArray("HTTP/1.1 200 OK\r\nBroken\r\n\r\n") << false
                                                   << State::failed << 200 << QByteArray() << false;
    // A number parser that accepts a sign would read +5 as 5 and find a well-formed chunk behind
    // it.
    QTest::newRow("a chunk size that is no hexadecimal number")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n+5\r\nabcde\r\n0\r\n\r\n") << false
        << State::failed << 200 << QByteArray() << false;
    // After the two bytes "ab" the reader meets the c where the line end has to be.
    QTest::newRow("a chunk without its line end")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n0\r\n\r\n") << false
        << State::failed << 200 << QByteArray() << false;
    QTest::newRow("an announced length over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1025\r\n\r\n") << false << State::failed << 200
        << QByteArray() << false;
    // Hexadecimal 401 is 1025, one over the limit. The size line alone must fail the reply, as no
    // chunk data follows it.
    QTest::newRow("a chunk over the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n") << false << State::failed
        << 200 << QByteArray() << false;
    QTest::newRow("a body without a length over the limit")
        << "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(1025, 'x') << true << State::failed << 200 << QByteArray()
        << false;
    QTest::newRow("exactly the limit") << "HTTP/1.1 200 OK\r\nContent-Length: 1024\r\n\r\n" + QByteArray(1024, 'x')
                                       << false << State::complete << 200 << QByteArray(1024, 'x') << true;
    // No close follows, so the reader has to give up by itself on 70 KiB of head without a line
    // end, instead of collecting for ever.
    QTest::newRow("a head that never ends") << "HTTP/1.1 200 OK\r\nX: " + QByteArray(70 * 1024, 'y') << false
                                            << State::failed << 0 << QByteArray() << false;
}

void TestHttpReplyReader::replies() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closed);
    QFETCH(HttpReplyReader::State, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, open);

    for (const qsizetype piece : {bytes.size(), qsizetype(1)}) {
        HttpReplyReader reader(1024);
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            // sliced() must stay within the bytes; qMin shortens the last piece should a piece
            // size be added that does not divide the length.
            reader.feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
        }
        if (closed) {
            reader.connectionClosed();
        }
        QCOMPARE(reader.state(), state);
        QCOMPARE(reader.status(), status);
        QCOMPARE(reader.body(), body);
        QCOMPARE(reader.leavesConnectionOpen(), open);
        // An error text goes with the failed state and with no other, so a caller may test either
        // one.
        QCOMPARE(reader.error().isEmpty(), state != HttpReplyReader::State::failed);
    }
}

QTEST_APPLESS_MAIN(TestHttpReplyReader)
#include "tst_http_reply_reader.moc"
