#pragma once

#include <QString>

// One row of the VAT summary of a document. Amounts and rates are kept as the back
// office wrote them; a missing value is empty text.
struct PosIvaSummary {
    QString imposto;     // tax name or code
    QString incidencia;  // taxable base
    QString taxa;        // rate
    QString lei;         // exemption law text
    QString valor;       // tax amount

    bool hasAnyValue() const;
    // "PosIvaSummary(imposto=…, incidencia=…, taxa=…, lei=…, valor=…)".
    QString toString() const;

    friend bool operator==(const PosIvaSummary&, const PosIvaSummary&) = default;
};
