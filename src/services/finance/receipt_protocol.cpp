/*
 * Stages payments against a receipt total and creates the receipt, judging the create by the
 * documents read back and not by its reply. Requests go through one helper to ErpRecords::execute,
 * and the rows that come back are filtered, summed or turned into display entries by plain
 * functions. The numbers of the existing documents have to be collected before `create` runs,
 * because it reads the documents again and accepts only those that are new. Nothing is kept
 * between calls, so that earlier set, the total and the remaining amount travel as arguments.
 */
#include "services/finance/receipt_protocol.h"

#include <algorithm>
#include <exception>

#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"
#include "services/debt_selection.h"
#include "services/erp/erp_records.h"
#include "services/finance/debt_receipt.h"
#include "services/finance/finance_document.h"
#include "services/norvane_exception.h"

namespace ReceiptProtocol {

namespace {

QCoro::Task<QList<Row>> call(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                             Row fields = {}) {
    return ErpRecords::execute(service, std::move(session), std::move(action), QString(), std::move(fields));
}

// One failure for every way the confirmation can miss. Its text warns against repeating because
// the back office may have created the receipt all the same.
[[noreturn]] void notCreated() {
    throw NorvaneException(QStringLiteral("Não foi possível confirmar a criação. Não repita sem consultar os documentos."));
}

}  // namespace

QList<Row> rowsOf(const QList<Row>& lookups, const QString& kind, const QString& documentType) {
    QList<Row> rows;
    for (const Row& row : lookups) {
        if (row.value(u"Kind") != kind)
            continue;
        // Only series depend on the document type; for the other kinds the argument has no effect.
        // Series asked for with an empty type are just those whose own "Tipo_Documento" is empty.
        if (kind == u"Series" && row.value(u"Tipo_Documento") != documentType)
            continue;
        rows.append(row);
    }
    return rows;
}

QList<LookupValue> choices(const QList<Row>& lookups, const QString& kind, const QString& documentType) {
    QList<LookupValue> entries;
    for (const Row& row : rowsOf(lookups, kind, documentType)) {
        const QString description = row.value(u"Descricao");
        entries.append({row.value(u"Codigo"), description.isEmpty() ? NvLookup::noDescription() : description});
    }
    return entries;
}

QString accountName(const QList<Row>& lookups, const QString& code) {
    const QString wanted = code.trimmed();
    // A blank code goes back as it came; without this it would match an account row whose code is
    // blank too.
    if (wanted.isEmpty())
        return code;
    for (const Row& row : rowsOf(lookups, QStringLiteral("Account"))) {
        // Codes are compared without outer blanks, but the name is returned untrimmed. A match
        // with a blank name does not end the search, so a later row with the same code can still
        // supply one.
        if (row.value(u"Codigo").trimmed() == wanted && !row.value(u"Descricao").trimmed().isEmpty())
            return row.value(u"Descricao");
    }
    return code;
}

PaymentCells paymentCells(const Row& payment) {
    return {payment.value(u"Valor"),  payment.value(u"Descricao"), payment.value(u"Banco"),
            payment.value(u"Conta"),  payment.value(u"Numero"),    payment.value(u"Numero_Deposito")};
}

QString firstCode(const QList<Row>& lookups, const QString& kind, const QString& documentType) {
    const QList<Row> rows = rowsOf(lookups, kind, documentType);
    return rows.isEmpty() ? QString() : rows.first().value(u"Codigo");
}

Money remaining(Money total, const QList<Row>& payments) {
    Money left = total;
    // The result may be negative: a total of 100 with 60 and 50 staged leaves -10, and
    // `addPayment` then refuses every amount.
    for (const Row& payment : payments)
        left -= debtCents(payment.value(u"Valor"));
    return left;
}

QCoro::Task<QList<Row>> lookups(QPointer<NorvaneService> service, NorvaneSession session) {
    return call(service, std::move(session), QStringLiteral("DebtReceipt.Lookup"));
}

QCoro::Task<QList<Row>> payments(QPointer<NorvaneService> service, NorvaneSession session) {
    return call(service, std::move(session), QStringLiteral("DebtReceipt.Payment.Query"));
}

QCoro::Task<void> addPayment(QPointer<NorvaneService> service, NorvaneSession session, Payment payment,
                             Money total, Money remaining) {
    // Read before anything is sent, so text that is no amount ends here with the format error of
    // debtCents.
    const Money amount = debtCents(payment.amount);
    if (payment.type.isEmpty() || !amount.isPositive() || amount > remaining)
        throw FormatException(
            QStringLiteral("Indique a forma de pagamento e um valor positivo não superior ao restante."));
    // The amount sent is the parsed one written out again, not the typed text. "Pago_Esperado" is
    // what the caller believes is already staged: with a total of 100 and 40 remaining it is 60,
    // and 40 is the largest payment that gets this far.
    QCoro::Task<QList<Row>> request =
        call(service, std::move(session), QStringLiteral("DebtReceipt.Payment.Add"),
             Row{{QStringLiteral("Tipo_Pagamento"), payment.type},
                 {QStringLiteral("Conta"), payment.account},
                 {QStringLiteral("Banco"), payment.bank},
                 {QStringLiteral("Numero"), payment.number},
                 {QStringLiteral("Numero_Deposito"), payment.depositNumber},
                 {QStringLiteral("Data_Pagamento"), payment.date},
                 {QStringLiteral("Valor"), debtDecimal(amount)},
                 {QStringLiteral("Pago_Esperado"), debtDecimal(total - remaining)}});
    const QList<Row> reply = co_await request;
    if (!DebtReceipt::succeeded(reply))
        throw NorvaneException(QStringLiteral("Não foi possível confirmar o pagamento."));
}

// The create and its confirmation query both send this row, so a field changed here changes both
// and they keep describing the same receipt.
Row Receipt::fields() const {
    return Row{{QStringLiteral("Entidade"), customer},
               {QStringLiteral("Moeda"), currency},
               {QStringLiteral("Ver"), viewMode},
               {QStringLiteral("Tipo_Documento"), documentType},
               {QStringLiteral("Serie"), series},
               {QStringLiteral("Referencia_Externa"), externalReference},
               {QStringLiteral("Observacoes"), notes},
               {QStringLiteral("Data_Documento"), date}};
}

QCoro::Task<QList<Row>> created(QPointer<NorvaneService> service, NorvaneSession session, Receipt receipt) {
    QCoro::Task<QList<Row>> request =
        call(service, std::move(session), QStringLiteral("DebtReceipt.Created.Query"), receipt.fields());
    const QList<Row> reply = co_await request;
    // Checked on the whole reply before the filter below, because a confirmed reply without
    // documents is a valid answer and gives an empty list, while an unconfirmed one says nothing
    // about the documents.
    if (!std::any_of(reply.begin(), reply.end(), [](const Row& row) { return row.value(u"Confirmed") == u"1"; }))
        throw NorvaneException(QStringLiteral("Não foi possível consultar a confirmação do recibo."));
    QList<Row> documents;
    for (const Row& row : reply) {
        if (FinanceDocument::hasDocumentNumber(row.value(u"Documento")))
            documents.append(row);
    }
    co_return documents;
}

QSet<QString> numbers(const QList<Row>& documents) {
    QSet<QString> set;
    for (const Row& row : documents)
        set.insert(row.value(u"Documento"));
    return set;
}

QList<Row> confirmedDocuments(const QList<Row>& after, const QSet<QString>& before, Money total) {
    QList<Row> fresh;
    Money sum;
    for (const Row& row : after) {
        // With 11 and 12 in `before` and 11 to 14 in `after`, only 13 and 14 count; if they read
        // 60 and 40, a total of 100 is confirmed.
        if (before.contains(row.value(u"Documento")))
            continue;
        fresh.append(row);
        try {
            sum += debtCents(row.value(u"Valor_Total"));
        } catch (const FormatException&) {
            // A document whose amount does not read confirms nothing.
            notCreated();
        }
    }
    // The empty check stands apart from the sum so that a total of zero is not confirmed by the
    // absence of new documents. Only the sum loses its sign, so -100 confirms 100, but a negative
    // total never matches.
    if (fresh.isEmpty() || sum.abs() != total)
        notCreated();
    return fresh;
}

QCoro::Task<QList<Row>> create(QPointer<NorvaneService> service, NorvaneSession session, Receipt receipt,
                               QSet<QString> before, Money total) {
    try {
        // The session is copied here, not moved, because the read after the create needs it again.
        QCoro::Task<QList<Row>> request =
            call(service, session, QStringLiteral("DebtReceipt.Create"), receipt.fields());
        co_await request;
    } catch (const NorvaneException&) {
        qCWarning(lcErp).noquote() << "receipt create failed, reading its documents:"
                                   << NorvaneLog::currentFailure();
        // Whatever the create answered, only the documents read next tell what it did.
    } catch (const FormatException&) {
        qCWarning(lcErp).noquote() << "receipt create unreadable, reading its documents:"
                                   << NorvaneLog::currentFailure();
    }
    // Runs whether or not the create threw. A create that failed after taking effect still shows
    // its new document and succeeds; one that did nothing leaves no new document and ends in
    // `notCreated`.
    QCoro::Task<QList<Row>> read = created(service, std::move(session), std::move(receipt));
    const QList<Row> after = co_await read;
    co_return confirmedDocuments(after, before, total);
}

QString adviceLine() {
    return QStringLiteral("Não repita o recebimento sem consultar os documentos e confirmar se o recibo foi criado.");
}

}  // namespace ReceiptProtocol
