/*
 * Accepts a table text of one to six digits and gives its number without leading zeros.
 */
#include "pos/services/transport/pos_table_number.h"

std::optional<QString> PosTableNumber::of(const QString& table) {
    const QString trimmed = table.trimmed();
    // Six digits fit an int, so toInt below cannot overflow.
    bool digits = !trimmed.isEmpty() && trimmed.size() <= 6;
    for (QChar c : trimmed)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        return std::nullopt;
    return QString::number(trimmed.toInt());
}
