#pragma once

#include <QString>
#include <optional>

#include "pos/models/pos_document_language.h"

// The labels of a printed document: Portuguese, followed by the second document language
// when one is chosen ("TOTAL EUR / TOTAL TTC").
struct PosInvoiceLabels {
    PosDocumentLanguage language{};  // none: Portuguese only

    QString date() const;
    QString customerSection() const;
    QString itemsSection() const;
    QString taxSummarySection() const;
    QString quantity() const;
    QString price() const;
    QString vat() const;
    QString amount() const;
    QString rate() const;
    QString taxable() const;
    QString law() const;
    QString subtotal() const;
    QString taxes() const;
    QString paymentSection() const;
    QString paymentMethod() const;
    QString paidAmount() const;
    QString change() const;
    QString paymentStatus() const;
    QString total() const;

    // The total label of the narrow thermal layout, without the currency: "TOTAL / GESAMT".
    QString thermalTotal() const;

    // primary, or primary + " / " + the trimmed second when that is not blank and differs
    // from primary (ignoring letter case).
    static QString dual(const QString& primary, const std::optional<QString>& second);

    // The text of a label key in the second language; none without a second language or
    // for a key no table holds.
    std::optional<QString> invoice(const QString& key) const;

    // The title line in the second language for a simplified invoice; any other title
    // comes back unchanged.
    QString documentTitle(const QString& title) const;

    // "Totalmente pago" and "Pagamento parcial" with their translation; any other status
    // comes back unchanged.
    QString paymentStatusValue(const QString& status) const;

    bool hasSecondDocumentTitle() const;

    friend bool operator==(const PosInvoiceLabels&, const PosInvoiceLabels&) = default;
};
