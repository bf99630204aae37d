// The readers of the assistant's answers: the JSON reader that keeps number literals and
// member order, a streamed answer fed in two parts cut at the first byte of the input,
// and a whole body. Besides not crashing: a value read and written again reads back to the
// same text, and a failure is one of the readers' own errors.
#include <cstdlib>
#include <exception>

#include "fuzz_input.h"
#include "services/assistant/nv_ai_exception.h"
#include "services/assistant/nv_ai_response.h"
#include "services/assistant/nv_ai_stream_reader.h"
#include "services/base/format_exception.h"
#include "services/json_text_value.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    if (const std::optional<JsonTextValue> value = JsonTextValue::parse(text)) {
        const std::optional<JsonTextValue> again = JsonTextValue::parse(value->text());
        check(value->type() == JsonTextValue::Type::Text || (again && again->text() == value->text()));
    }
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(uint8_t(bytes[0])) % (bytes.size() + 1);
    try {
        NvAiStreamReader reader;
        reader.feed(QByteArrayView(bytes).first(cut));
        reader.feed(QByteArrayView(bytes).sliced(cut));
        (void)reader.finish();
    } catch (const NvAiException&) {
    } catch (const FormatException&) {
    }
    try {
        (void)NvAiResponse::fromBody(text);
    } catch (const NvAiException&) {
    }
    return 0;
}
