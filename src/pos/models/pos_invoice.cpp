/*
 * Works out the cash change of an invoice from its money texts, adding up what was paid and how
 * much of it was cash.
 */
#include "pos/models/pos_invoice.h"

#include <algorithm>

#include "pos/models/pos_money.h"

std::optional<QString> PosInvoice::cashChange() const {
    if (!payment)
        return std::nullopt;
    const Money totalAmount = moneyCents(total);
    // Sums are held at the end of the range: amounts that large are nonsense anyway, and
    // a wrapped sum would turn them into change.
    Money paid;
    Money cash;
    // Once there are payment parts they alone count, and the overall paid amount is ignored.
    if (payment->paymentParts.isEmpty()) {
        paid = moneyCents(payment->paidAmount);
        cash = isCash(payment->type, payment->method) ? paid : Money();
    } else {
        for (const PosInvoicePaymentPart& part : payment->paymentParts) {
            const Money amount = moneyCents(part.amount);
            paid = paid.saturatingAdd(amount);
            if (isCash(part.type, part.method))
                cash = cash.saturatingAdd(amount);
        }
    }
    const Money over = paid.saturatingAdd(-totalAmount);
    if (!over.isPositive() || !cash.isPositive())
        return std::nullopt;
    // Total 10,00 paid with 5,00 by card and 10,00 in cash: 5,00 over, so 5,00 back. With 12,00 by
    // card and 1,00 in cash, 3,00 is over but only 1,00 is returned.
    return PosMoney::formatMoney(std::min(over, cash));
}

bool PosInvoice::isCash(const QString& type, const QString& method) {
    // Either the type or the method is enough to count as cash.
    const QString t = type.trimmed().toUpper();
    if (t == u"N" || t == u"NUM" || t == u"CASH" || t == u"DINHEIRO")
        return true;
    const QString m = method.trimmed().toUpper();
    return m == u"DINHEIRO" || m == QStringLiteral("NUMER\u00c1RIO") || m == u"NUMERARIO" || m == u"CASH";
}

Money PosInvoice::moneyCents(const QString& text) { return PosMoney::readMoney(text); }
