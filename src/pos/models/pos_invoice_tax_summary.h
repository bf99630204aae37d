#pragma once

#include <QString>

// One VAT summary row of a printed document.
struct PosInvoiceTaxSummary {
    QString rate{};
    QString law{};
    QString taxableBase{};
    QString taxAmount{};

    friend bool operator==(const PosInvoiceTaxSummary&, const PosInvoiceTaxSummary&) = default;
};
