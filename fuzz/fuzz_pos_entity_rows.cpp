// The party and address rows of a POS "ReadEntity" or "ReadAddress" reply.
#include <exception>

#include "fuzz_input.h"
#include "pos/services/parsers/pos_soap_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)entitySearchRows(FuzzInput::text(data, size));
    } catch (const std::exception&) {
    }
    return 0;
}
