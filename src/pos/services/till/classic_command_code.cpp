/*
 * Accepts a typed order-card number: " 0042 " gives "0042", while "12a" and "1234567" give none.
 */
#include "pos/services/till/classic_command_code.h"

std::optional<QString> classicCommandCode(const QString& text) {
    const QString code = text.trimmed();
    if (code.isEmpty() || code.size() > 6)
        return std::nullopt;
    for (const QChar c : code) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return code;
}
