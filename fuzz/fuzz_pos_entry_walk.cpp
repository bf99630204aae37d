// The confirmation of a temporary-ticket request: the nested walk to the one entry
// element, its echo and its lines.
#include <exception>

#include "fuzz_input.h"
#include "pos/services/tickets/pos_temporary_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const PosTemporaryResult result = PosTemporaryService::parseResponse(
            FuzzInput::text(data, size), QStringLiteral("A1B2C3D4E5F620261220101500123456001"),
            QStringLiteral("7"), QStringLiteral("Insert"));
        (void)result.lines();
    } catch (const std::exception&) {
    }
    return 0;
}
