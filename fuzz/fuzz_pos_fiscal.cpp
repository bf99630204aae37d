// The fiscal data and the field map of an issued document's POS reply.
#include <exception>

#include "fuzz_input.h"
#include "pos/services/parsers/pos_fiscal_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzInput::text(data, size);
    try {
        (void)PosFiscalParser::parse(text);
    } catch (const std::exception&) {
    }
    try {
        const PosFieldMap fields = PosFiscalParser::parseFields(text);
        (void)PosFiscalParser::customerNameFromFields(fields);
        (void)PosFiscalParser::customerVatFromFields(fields);
    } catch (const std::exception&) {
    }
    return 0;
}
