// The VAT summary rows of a document's POS reply.
#include <exception>

#include "fuzz_input.h"
#include "pos/services/parsers/pos_iva_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)PosIvaParser::parse(FuzzInput::text(data, size));
    } catch (const std::exception&) {
    }
    return 0;
}
