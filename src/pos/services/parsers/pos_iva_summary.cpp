/*
 * Tells whether a VAT row holds any value and writes a row out as text.
 */
#include "pos/services/parsers/pos_iva_summary.h"

bool PosIvaSummary::hasAnyValue() const {
    for (const QString* value : {&imposto, &incidencia, &taxa, &lei, &valor}) {
        // Blanks alone count as missing, so a row of spaces has no value.
        if (!value->trimmed().isEmpty())
            return true;
    }
    return false;
}

QString PosIvaSummary::toString() const {
    return QStringLiteral("PosIvaSummary(imposto=") + imposto + QStringLiteral(", incidencia=") + incidencia +
           QStringLiteral(", taxa=") + taxa + QStringLiteral(", lei=") + lei + QStringLiteral(", valor=") +
           valor + u')';
}
