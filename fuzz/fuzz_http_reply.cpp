// The bytes of a connection as the HTTP reply reader receives them: the first byte of
// the input picks the size of the pieces they arrive in, and the connection may close
// after them.
#include "fuzz_input.h"
#include "services/transport/http_reply_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes = FuzzInput::bytes(data + 1, size - 1);
    const qsizetype piece = 1 + (data[0] & 0x3F);
    HttpReplyReader reader(64 * 1024);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.feed(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
    if (data[0] & 0x40)
        reader.connectionClosed();
    (void)reader.leavesConnectionOpen();
    (void)reader.status();
    (void)reader.body().size();
    return 0;
}
