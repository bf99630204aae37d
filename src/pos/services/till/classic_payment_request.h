#pragma once

#include <QList>
#include <QString>

#include "pos/models/pos_invoice_payment_part.h"
#include "pos/models/pos_partial_close_line.h"

// What the payment screen hands to the close of a ticket: the document, its payment (in
// parts or whole) and its customer. Texts are trimmed; amounts carry two decimals and a
// decimal point.
struct ClassicPaymentRequest {
    QString paymentCode;
    QString documentType;
    QString series;
    QString customerName;
    QString customerEmail;
    QString amount;
    QString taxId;
    QString entityCode;
    QString originalDocumentType;
    QString originalSeries;
    QString originalNumber;
    QString creditReason;
    QList<PosInvoicePaymentPart> paymentParts;
    QList<PosPartialCloseLine> partialLines;

    friend bool operator==(const ClassicPaymentRequest&, const ClassicPaymentRequest&) = default;
};
