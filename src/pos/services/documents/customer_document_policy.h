#pragma once

#include <QString>

// Which documents need a customer or a tax identifier, and whether the identifier or the
// customer code on a ticket names a real one. Document types are compared trimmed and in
// upper case. Pure functions; every input is answered, a null text counting as empty.
class CustomerDocumentPolicy {
public:
    // Invoices, receipts and credit/debit notes ("FAC", "FT", "FR", "RC", "TC", "FACREC",
    // "NC", "DB", "ND") must name the customer's tax identifier.
    static bool requiresTaxId(const QString& documentType);
    // Receipts and credit/debit notes ("RC", "TC", "DB", "NC") must name a customer.
    static bool requiresCustomer(const QString& documentType);
    // True when the identifier, without case, blanks, ".", "-" and "/", is neither empty
    // nor one of the placeholder numbers the back office uses for "no identifier".
    static bool hasTaxId(const QString& taxId);
    // False only when the type needs a tax identifier and `taxId` is not a real one.
    static bool canIssue(const QString& documentType, const QString& taxId);
    // True when the code is a whole number of at least 1 other than the final consumer's.
    static bool hasCustomer(const QString& customerCode);

private:
    CustomerDocumentPolicy() = delete;
};
