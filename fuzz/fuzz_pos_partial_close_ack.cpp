// The acknowledgement of a partial close: the reply of the back office, read for its
// status, its echo of the request id and the ticket numbers. The input's first line is
// the request id, the rest the reply, so the fuzzer can reach the accepted path too.
#include <exception>

#include "fuzz_input.h"
#include "pos/services/tickets/pos_partial_close_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzInput::text(data, size);
    const qsizetype newline = text.indexOf(u'\n');
    const QString requestId = newline < 0 ? QString() : text.left(newline);
    const QString reply = newline < 0 ? text : text.mid(newline + 1);
    try {
        const PosPartialCloseAck ack = PosPartialCloseContract::parseAck(reply, requestId);
        if (ack.issuedTicket().isEmpty() || ack.response() != reply)
            __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
