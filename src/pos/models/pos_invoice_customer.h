#pragma once

#include <QString>

// The customer of a printed document.
struct PosInvoiceCustomer {
    QString name{};  // may be a placeholder such as "CONSUMIDOR FINAL" or "Cliente 0"
    QString vat{};

    // The name as printed: placeholders become "Consumidor final" when the tax number is
    // the final-consumer number, else empty text; any other name comes back trimmed.
    static QString normalizeName(const QString& name, const QString& vat);
    QString displayName() const;

    friend bool operator==(const PosInvoiceCustomer&, const PosInvoiceCustomer&) = default;

private:
    // The digits of the tax number are 999999990.
    static bool isFinalConsumerVat(const QString& vat);
};
