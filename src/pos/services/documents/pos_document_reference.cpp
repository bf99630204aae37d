/*
 * Reduces document ids to digits without leading zeros, working on text so that length is not
 * bound by an integer type; resolveInternalId tries its second argument before its first.
 */
#include "pos/services/documents/pos_document_reference.h"

#include <QStringView>

std::optional<QString> PosDocumentReference::normalizeInternalId(const QString& id) {
    const QStringView digits = QStringView(id).trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // " 00120 " ends up as "120"; "000" runs to the end and has no canonical form.
    qsizetype firstNonZero = 0;
    while (firstNonZero < digits.size() && digits[firstNonZero] == u'0')
        ++firstNonZero;
    if (firstNonZero == digits.size())
        return std::nullopt;  // zero, however many digits
    return digits.sliced(firstNonZero).toString();
}

std::optional<QString> PosDocumentReference::resolveInternalId(const QString& first, const QString& second) {
    if (auto id = normalizeInternalId(second))
        return id;
    return normalizeInternalId(first);
}
