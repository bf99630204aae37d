// The reader of the kanban board payloads: it either gives a value or raises its one
// format error, whatever the input, and never goes deeper than its limit.
#include "fuzz_input.h"
#include "services/kanban/kanban_format_error.h"
#include "services/kanban/kanban_literal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)KanbanLiteral::parse(FuzzInput::text(data, size)).textForm();
    } catch (const KanbanFormatError&) {
    }
    return 0;
}
