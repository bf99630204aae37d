#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include "models/lookup_value.h"
#include "services/decimal.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The receipt with the back office, once its debts were prepared: the lookups and the
// staged payments, a payment added, and the create under its confirmation protocol. The
// staged payments and the receipt live on the back office only; what is known of them is
// read back after every change.
namespace ReceiptProtocol {

// The first "Codigo" of a lookup row of `kind` ("Type", "Series", "Payment", "Account"),
// for series of `documentType`; empty when none.
QString firstCode(const QList<Row>& lookups, const QString& kind, const QString& documentType = {});
// The rows of `kind`, series only of `documentType`.
QList<Row> rowsOf(const QList<Row>& lookups, const QString& kind, const QString& documentType = {});
// The look-ups of a kind as entries: "Codigo", and "Descricao" or "Sem descrição".
QList<LookupValue> choices(const QList<Row>& lookups, const QString& kind, const QString& documentType = {});
// The name of the account `code` (the "Descricao" of its "Account" look-up), else the code.
QString accountName(const QList<Row>& lookups, const QString& code);

// A staged payment as the dialog lists it, each text as the back office sent it.
struct PaymentCells {
    QString amount;  // "Valor"
    QString description;
    QString bank;
    QString account;  // the account's code
    QString number;
    QString depositNumber;
};
PaymentCells paymentCells(const Row& payment);

// The receipt total less the payments staged ("Valor" of each, absent 0). An amount that
// is no money text raises the format error of debtCents.
Money remaining(Money total, const QList<Row>& payments);

QCoro::Task<QList<Row>> lookups(QPointer<NorvaneService> service, NorvaneSession session);
QCoro::Task<QList<Row>> payments(QPointer<NorvaneService> service, NorvaneSession session);

// One payment to stage.
struct Payment {
    QString type;
    QString account;
    QString bank;
    QString number;
    QString depositNumber;
    QString date;
    QString amount;  // as typed
};
// Checks and sends "DebtReceipt.Payment.Add": a payment type and 0 < amount ≤ remaining,
// else FormatException "Indique a forma de pagamento e um valor positivo não superior ao
// restante."; a reply without a "Success" "1" row raises NorvaneException "Não foi
// possível confirmar o pagamento.".
QCoro::Task<void> addPayment(QPointer<NorvaneService> service, NorvaneSession session, Payment payment,
                             Money total, Money remaining);

// The fields of the create and of its confirmation reads, in order.
struct Receipt {
    QString customer;
    QString currency;
    QString viewMode;
    QString documentType;
    QString series;
    QString externalReference;
    QString notes;
    QString date;

    Row fields() const;
};

// The documents "DebtReceipt.Created.Query" lists for the receipt: rows whose
// "Documento" is a whole number greater than 0. Without a row whose "Confirmed" is "1" it
// raises NorvaneException "Não foi possível consultar a confirmação do recibo.".
QCoro::Task<QList<Row>> created(QPointer<NorvaneService> service, NorvaneSession session, Receipt receipt);
QSet<QString> numbers(const QList<Row>& documents);

// Sends "DebtReceipt.Create" (its reply and its failure are not examined), reads the
// created documents again and gives those not in `before`, which must exist and sum
// (in absolute value) to `total` exactly; otherwise NorvaneException "Não foi possível
// confirmar a criação. Não repita sem consultar os documentos.".
QCoro::Task<QList<Row>> create(QPointer<NorvaneService> service, NorvaneSession session, Receipt receipt,
                               QSet<QString> before, Money total);
// The documents of `after` not in `before`, when they sum to `total`; the failure above
// otherwise.
QList<Row> confirmedDocuments(const QList<Row>& after, const QSet<QString>& before, Money total);

// The line that follows every failure of the create.
QString adviceLine();

}  // namespace ReceiptProtocol
