/*
 * Decides which customer name a document prints: the trimmed name, a fixed final-consumer text or
 * nothing; the tax number is consulted only when the name is blank or a placeholder.
 */
#include "pos/models/pos_invoice_customer.h"

QString PosInvoiceCustomer::normalizeName(const QString& name, const QString& vat) {
    const QString n = name.trimmed();
    const QString l = n.toLower();
    if (l == u"consumidor final" || l == u"consumidor final.")
        return QStringLiteral("Consumidor final");
    const bool placeholder =
        l == u"none" || l == u"null" || l == u"0" || l == u"entidade 0" || l == u"cliente 0";
    if (!n.isEmpty() && !placeholder)
        return n;
    return isFinalConsumerVat(vat) ? QStringLiteral("Consumidor final") : QString();
}

QString PosInvoiceCustomer::displayName() const { return normalizeName(name, vat); }

bool PosInvoiceCustomer::isFinalConsumerVat(const QString& vat) {
    QString digits;
    // Only the digits 0 to 9 are kept, so "PT 999 999 990" matches as well.
    for (QChar c : vat) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits == u"999999990";
}
