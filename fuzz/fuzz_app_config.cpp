// The stored configuration record, decoded as ConfigService decodes it, stored and read
// back.
#include <QJsonDocument>
#include <QJsonParseError>
#include <cstdlib>
#include <exception>
#include <optional>

#include "fuzz_input.h"
#include "pos/models/app_config.h"

namespace {

std::optional<AppConfig> decode(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return AppConfig::fromJson(document.object());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<AppConfig> config = decode(FuzzInput::text(data, size));
    if (!config)
        return 0;
    (void)config->isComplete();
    (void)config->isPrinterConfigured();
    // A stored record always reads back. The server address is normalised once more on
    // that first read-back (trailing blanks and slashes, e.g. "loja.pt/ /"), so the
    // record must be stable from the second store on.
    const std::optional<AppConfig> stored = decode(QString::fromUtf8(config->toJsonText()));
    if (!stored)
        std::abort();
    const std::optional<AppConfig> again = decode(QString::fromUtf8(stored->toJsonText()));
    if (!again || !(*again == *stored))
        std::abort();
    return 0;
}
