#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/models/pos_partial_close_line.h"
#include "pos/services/tickets/pos_partial_close_ack.h"
#include "pos/services/tickets/pos_partial_close_contract.h"

// What the payment screen chose for a partial close of the ticket in hand.
struct ClassicPartialCloseChoice {
    QString documentType;
    QString series;
    QString paymentType;
    QList<PosInvoicePaymentPart> payments;
    QList<PosPartialCloseLine> lines;  // the chosen quantities (PosPartialCloseScreen)
    QString taxId;
    QString name;
    QString email;
    // A credit note's original document.
    QString originalType;
    QString originalSeries;
    QString originalNumber;
    QString reason;
    // The amount paid, as the payment screen gave it; empty: the chosen lines' sum.
    QString amount;
    // The request tag; empty: one named after the chosen lines, quantities and payments.
    QString tag;
};

// The partial close of the till's ticket: its values and its repeat-safe send. The values
// of one choice are always the same, so a close repeated after a lost reply is the same
// close (PosCloseAttemptStore) and issues no second document.
class ClassicPartialClose {
public:
    // The amount is the choice's, else the sum of the chosen lines' totals (each scaled
    // to its chosen quantity and rounded once to cents), with two decimals and a decimal
    // point; the tag is the choice's, else it names the chosen lines, quantities and
    // payments.
    static PosPartialCloseValues values(const QString& ticket, const QString& table,
                                        const ClassicPartialCloseChoice& choice);
    // The chosen lines' amount, as values() sends it.
    static QString amount(const QList<PosPartialCloseLine>& lines);
    // Sends the close through PosService::partialClosePOS and gives its acknowledgement;
    // its errors pass (PosCloseUncertainException when the outcome is not known). A record
    // left by an attempt made while the ticket read otherwise than `ticketState` is dropped;
    // the record is named under the table of `values`.
    static QCoro::Task<PosPartialCloseAck> send(GlobalData data, PosPartialCloseValues values,
                                                QString ticketState = {});

private:
    ClassicPartialClose() = delete;
};
