#pragma once

#include <QString>

// One payment of a ticket, as the till's payment screen builds it.
struct PosInvoicePaymentPart {
    QString type{};    // payment type code: "N" cash, "C" cheque, "V" visa, "M" multibanco, ...
    QString method{};  // its display label
    QString amount{};  // two decimals, decimal point or comma

    friend bool operator==(const PosInvoicePaymentPart&, const PosInvoicePaymentPart&) = default;
};
