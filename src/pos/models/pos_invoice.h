#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "pos/models/pos_invoice_company.h"
#include "pos/models/pos_invoice_customer.h"
#include "pos/models/pos_invoice_item.h"
#include "pos/models/pos_invoice_payment.h"
#include "pos/models/pos_invoice_tax_summary.h"
#include "services/decimal.h"

// A document the till issues, as every rendering (printer, screen, PDF, e-mail) prints
// it. Money amounts are texts with two decimals and a decimal comma.
struct PosInvoice {
    PosInvoiceCompany company{};
    PosInvoiceCustomer customer{};
    QList<PosInvoiceItem> items{};
    QList<PosInvoiceTaxSummary> taxSummaries{};  // empty for a delivery note
    QString title{};                             // in Portuguese, such as "FATURA SIMPLIFICADA"
    QString documentId{};                        // the back office's internal id
    QString documentType{};                      // "FR", "DB", "TL", "VM", ...
    std::optional<QString> documentNumber{};
    QString uniqueId{};
    QString originReference{};  // credit notes: the document corrected
    QString creditReason{};     // credit notes: the reason
    QString table{};            // table or order card
    QDateTime date{};
    QString notes{};
    QString grossSubtotal{};
    QString netSubtotal{};
    QString discounts{};
    QString serviceFee{};
    QString taxes{};
    QString total{};
    std::optional<QString> atcud{};
    std::optional<QString> qrData{};             // none for delivery notes and table previews
    std::optional<PosInvoicePayment> payment{};  // none for delivery notes and table previews
    QString footer{};                            // "Obrigado pela sua visita"
    QString certification{};
    QString atSubmission{};
    QString hash{};  // the document hash as the back office gives it, or empty
    // Printed under the title by every rendering: "2.ª via" on a second copy, else empty.
    QString copyMark{};

    // The change to give back in cash: what was paid over the total, but never more than
    // the cash handed over; none when there is nothing to give back.
    std::optional<QString> cashChange() const;

    friend bool operator==(const PosInvoice&, const PosInvoice&) = default;

private:
    static bool isCash(const QString& type, const QString& method);
    // The amount of a money text in cents (PosMoney::readMoney): rounded once from the text
    // as written, halves away from zero; 0 when it is no number or beyond the range.
    static Money moneyCents(const QString& text);
};
