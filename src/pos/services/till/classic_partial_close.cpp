/*
 * Builds the values of a partial close from the payment screen's choice and hands them to
 * PosService. The result of values() depends on its arguments alone: it falls back to amount()
 * when the choice has no sum and derives a tag when none is given. The order of lines and payments
 * is part of that tag, so callers repeating a close must keep it.
 */
#include "pos/services/till/classic_partial_close.h"

#include <QStringList>
#include <utility>

#include "pos/models/pos_money.h"
#include "pos/services/requests/pos_service.h"
#include "services/decimal.h"

QString ClassicPartialClose::amount(const QList<PosPartialCloseLine>& lines) {
    Money total;
    for (const PosPartialCloseLine& line : lines)
        total = total + PosMoney::readMoney(line.toLinhaPos().lineTotal);
    return total.toText(2, u'.');
}

PosPartialCloseValues ClassicPartialClose::values(const QString& ticket, const QString& table,
                                                  const ClassicPartialCloseChoice& choice) {
    PosPartialCloseValues values;
    values.amount = choice.amount.trimmed().isEmpty() ? amount(choice.lines) : choice.amount.trimmed();
    QStringList tag;
    for (const PosPartialCloseLine& line : choice.lines) {
        tag.append(line.lineNumber.trimmed() + u'/' + line.documentLineNumber.trimmed() + u'=' +
                   (line.selectedQuantity ? PosMoney::quantityText(*line.selectedQuantity) : QString()));
    }
    for (const PosInvoicePaymentPart& payment : choice.payments)
        tag.append(payment.type.trimmed() + u':' + payment.amount.trimmed());
    values.tag = choice.tag.isEmpty() ? QStringLiteral("partial|") + tag.join(u';') : choice.tag;
    values.taxId = choice.taxId.trimmed();
    values.documentType = choice.documentType.trimmed();
    values.email = choice.email.trimmed();
    values.lines = choice.lines;
    values.table = table.trimmed();
    values.name = choice.name.trimmed();
    values.originalNumber = choice.originalNumber;
    values.originalType = choice.originalType;
    values.paymentType = choice.paymentType;
    values.payments = choice.payments;
    values.reason = choice.reason;
    values.originalSeries = choice.originalSeries;
    values.series = choice.series;
    values.ticket = ticket.trimmed();
    return values;
}

QCoro::Task<PosPartialCloseAck> ClassicPartialClose::send(GlobalData data, PosPartialCloseValues values,
                                                          QString ticketState) {
    // Copied out first: `values` is moved from in the call below, and the order in which arguments
    // are evaluated is not fixed.
    const QString table = values.table;
    return PosService::partialClosePOS(std::move(data), std::move(values), std::move(ticketState), table);
}
