/*
 * Converts between the form's number texts and exact decimals, with one convention for what the
 * user sees and another for what is sent.
 */
#include "services/erp/documents/document_numbers.h"

#include <optional>

#include "services/pt_number_format.h"

namespace DocumentNumbers {

DecimalText::Literal number(const QString& text) {
    // An unreadable text becomes the default literal, so a sum can go on; shown() keeps such a
    // text visible instead.
    return DecimalText::read(text, DecimalText::Convention::Workspace).value_or(DecimalText::Literal{});
}

QString money(const DecimalText::Literal& value) { return DecimalText::write(value, 2, u','); }

QString shown(const QString& text, int decimals) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("—");
    const std::optional<DecimalText::Literal> value = DecimalText::read(trimmed, DecimalText::Convention::Workspace);
    return value ? PtNumberFormat::format(*value, decimals) : trimmed;
}

std::optional<DecimalText::Literal> pointedNumber(const QString& text) {
    return DecimalText::read(text.trimmed(), DecimalText::Convention::Till);
}

QString pointed(const QString& text) {
    const std::optional<DecimalText::Literal> number = pointedNumber(text);
    // Writing back with the decimals that were read keeps trailing zeros: "0,50" leaves as "0.50",
    // not "0.5".
    return number ? DecimalText::write(*number, number->writtenDecimals, u'.') : text.trimmed();
}

}  // namespace DocumentNumbers
