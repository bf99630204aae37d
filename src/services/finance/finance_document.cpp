/*
 * Reads the state of a finance document from its row, and prints or cancels it through the back
 * office. The yes/no fields go through flag(), so they accept the same spellings.
 * CancelState::fromRow() fills the dialog, cancelRefusal() checks the input, and cancel() sends it
 * and then demands proof from cancelConfirmed().
 */
#include "services/finance/finance_document.h"

#include "services/debt_selection.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"

namespace FinanceDocument {

bool flag(QStringView text) {
    // " True " counts as set; an empty text, "0" or "yes" does not.
    const QString value = text.trimmed().toString().toLower();
    return value == u"1" || value == u"true";
}

bool hasDocumentNumber(QStringView text) { return DebtSelection::isDocumentNumber(text); }

bool canPrint(const Row& row) { return hasDocumentNumber(row.value(u"Documento")) && !flag(row.value(u"Sistema")); }

QCoro::Task<Row> printRow(QPointer<NorvaneService> service, NorvaneSession session, QString document) {
    QCoro::Task<QList<Row>> request =
        ErpRecords::execute(service, std::move(session), QStringLiteral("Document.Print.Query"), document,
                            Row{{QStringLiteral("Documento"), document}});
    const QList<Row> reply = co_await request;
    if (reply.isEmpty())
        throw NorvaneException(QStringLiteral("O servidor não devolveu o relatório do documento."));
    co_return reply.first();
}

QString number(const Row& row) { return row.value(u"Documento"); }

QString description(const Row& row) { return row.value(u"Descricao"); }

bool isSystem(const Row& row) { return flag(row.value(u"Sistema")); }

bool isCancelled(const Row& row) { return flag(row.value(u"Anulado")); }

CancelState CancelState::fromRow(const Row& row) {
    CancelState state;
    state.cancelled = flag(row.value(u"Anulado"));
    state.system = flag(row.value(u"Sistema"));
    state.paid = flag(row.value(u"Abatido"));
    state.document = row.value(u"Documento");
    state.reason = row.value(u"Motivo_Estado");
    // A document that can still be cancelled opens with "1" already chosen, as does one already
    // cancelled. A paid or system document that is not cancelled opens with "0".
    state.situation = state.cancelled || (!state.system && !state.paid) ? QStringLiteral("1") : QStringLiteral("0");
    return state;
}

Refusal cancelRefusal(const QString& situation, const QString& reason) {
    // The situation is checked before the reason, so only one refusal is given at a time.
    if (situation != u"1")
        return {QStringLiteral("Selecione a situação Anulado."), QStringLiteral("INVALID_REQUEST")};
    // Five characters are refused and six pass.
    if (reason.size() <= 5)
        return {QStringLiteral("Indique um motivo com mais de 5 caracteres."), QString()};
    return {};
}

bool cancelConfirmed(const QList<Row>& reply, const QString& document) {
    const QString number = document.trimmed();
    for (const Row& row : reply) {
        // The number and the cancelled flag must be on the same row. Numbers are compared as
        // trimmed text, so "010" does not confirm "10".
        if (row.value(u"Documento").trimmed() == number && flag(row.value(u"Anulado")))
            return true;
    }
    return false;
}

QCoro::Task<void> cancel(QPointer<NorvaneService> service, NorvaneSession session, QString document,
                         QString reason) {
    QCoro::Task<QList<Row>> request = ErpRecords::execute(
        service, std::move(session), QStringLiteral("Document.Cancel"), document,
        Row{{QStringLiteral("Documento"), document}, {QStringLiteral("Motivo"), reason}});
    const QList<Row> reply = co_await request;
    // A reply that arrives without error is not enough: unless it shows this document as
    // cancelled, the task fails.
    if (!cancelConfirmed(reply, document))
        throw NorvaneException(QStringLiteral("O servidor não confirmou a anulação."));
}

}  // namespace FinanceDocument
