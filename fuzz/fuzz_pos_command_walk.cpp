// The confirmation of an order-card registration: the nested walk to the one card
// element and its echo.
#include <exception>

#include "fuzz_input.h"
#include "pos/services/tickets/pos_command_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)PosCommandService::parseResponse(FuzzInput::text(data, size),
                                               QStringLiteral("A1B2C3D4E5F620261220101500123456001"),
                                               QStringLiteral("123"), QStringLiteral("Register"));
    } catch (const std::exception&) {
    }
    return 0;
}
