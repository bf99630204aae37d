#pragma once

#include <QString>

// One line of a printed document, as printed. For a delivery note the price, rate, total
// and law are empty.
struct PosInvoiceItem {
    QString reference{};
    QString description{};
    QString quantity{};
    QString unitPrice{};
    QString vatRate{};
    QString lineTotal{};
    QString detail{};  // the line's detail text, underscores turned into blanks
    QString law{};     // tax-exemption law text

    friend bool operator==(const PosInvoiceItem&, const PosInvoiceItem&) = default;
};
