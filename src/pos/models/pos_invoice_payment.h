#pragma once

#include <QList>
#include <QString>

#include "pos/models/pos_invoice_payment_part.h"

// The payment of a printed document.
struct PosInvoicePayment {
    QString type{};    // payment type code, "X" when there are several parts
    QString method{};  // as printed, "Multiplos" when there are several parts
    QString paidAmount{};
    QString status{};                             // "Totalmente pago" or "Pagamento parcial"
    QList<PosInvoicePaymentPart> paymentParts{};  // empty when the payment came from the fiscal data

    friend bool operator==(const PosInvoicePayment&, const PosInvoicePayment&) = default;
};
