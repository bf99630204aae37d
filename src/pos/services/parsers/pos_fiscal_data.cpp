/*
 * Tells whether a document carries a fiscal identity, asking more of the ATCUD and the QR data
 * than of the number.
 */
#include "pos/services/parsers/pos_fiscal_data.h"

bool PosFiscalData::hasFiscalIdentity() const {
    return hasValue(documentNumber) || hasFiscalValue(atcud) || hasFiscalValue(qrCode);
}

bool PosFiscalData::hasValue(const std::optional<QString>& value) {
    return value && !value->trimmed().isEmpty();
}

bool PosFiscalData::hasFiscalValue(const std::optional<QString>& value) {
    if (!hasValue(value))
        return false;
    // "atcud: 0" is reduced to "0" and refused, while "ATCUD:ABC-12" leaves "ABC-12" and counts.
    QString text = value->toUpper();
    text.remove(QStringLiteral("ATCUD"));
    text.remove(u':');
    text = text.trimmed();
    return !text.isEmpty() && text != u"0";
}
