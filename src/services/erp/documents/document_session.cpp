/*
 * Runs the writes and reads of an open document as coroutines over the execute and lookup
 * functions they are given. A typical step builds its fields, awaits the answer and either checks
 * it or hands the rows on, and a failure reaches the caller when it awaits the task. The
 * coroutines take their parameters by value because they live on across a suspension, when a
 * reference to a caller's temporary would dangle. No state is kept between steps, so the caller
 * passes the document number each time.
 */
#include "services/erp/documents/document_session.h"

#include <exception>
#include <utility>

#include "services/base/norvane_log.h"
#include "services/erp/documents/document_commands.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/documents/document_sub_records.h"
#include "services/norvane_exception.h"

namespace DocumentSession {

QCoro::Task<Row> save(Save save, Row fields) { return save(std::move(fields)); }

namespace {

// A line the rules refuse is never sent: the refusal is the form's own text.
void requireSendable(const Row& line, bool create) {
    // saveError() holds a text only when the line is refused. Thrown from within the calling
    // coroutine, it surfaces when the caller awaits that step.
    if (const std::optional<QString> refused = DocumentLineRules::saveError(line, create))
        throw NorvaneException(*refused, QStringLiteral("INVALID_REQUEST"), false);
}

}  // namespace

QCoro::Task<QString> createLine(DocumentLookups::Execute execute, QString number, Row line) {
    // Must stay ahead of execute(), which is what sends the line; the same holds in updateLine().
    requireSendable(line, true);
    // The number is copied, not moved, because saveFields() reads it in the same call and the
    // order in which arguments are evaluated is not fixed.
    QCoro::Task<QList<Row>> sending = execute(QStringLiteral("Document.Line.Create"), number,
                                              DocumentLineRules::saveFields(number, line, true));
    const QList<Row> answer = co_await sending;
    const std::optional<QString> id = DocumentLineRules::createdLine(answer);
    // An answer that came back without an error is not enough here: the caller needs the
    // identifier to address the new line later.
    if (!id)
        throw NorvaneException(DocumentLineRules::creationNotConfirmedText());
    co_return *id;
}

QCoro::Task<void> updateLine(DocumentLookups::Execute execute, QString number, Row line) {
    requireSendable(line, false);
    QCoro::Task<QList<Row>> sending = execute(QStringLiteral("Document.Line.Update"), number,
                                              DocumentLineRules::saveFields(number, line, false));
    // The rows are dropped; the await is still needed, as it is where a failed update is thrown.
    co_await sending;
}

// Does not go through requireSendable(), so a line whose values the save rules would refuse can
// still be deleted.
QCoro::Task<void> deleteLine(DocumentLookups::Execute execute, QString number, Row line) {
    QCoro::Task<QList<Row>> sending =
        execute(QStringLiteral("Document.Line.Delete"), number, DocumentLineRules::deleteFields(number, line));
    co_await sending;
}

QCoro::Task<QList<Row>> article(DocumentLookups::Lookup lookup, QString reference) {
    QCoro::Task<QList<Row>> reading = lookup(QStringLiteral("Catalog.Read"), std::move(reference));
    QList<Row> rows = co_await reading;
    // An empty answer becomes an exception, so a caller that gets rows can count on at least one.
    if (rows.isEmpty())
        throw NorvaneException(QStringLiteral("O servidor não devolveu a ficha do artigo."));
    co_return rows;
}

std::function<QCoro::Task<QList<Row>>(QString typed)> articleSearch(DocumentLookups::Lookup lookup) {
    // The returned function holds its own copy of the lookup and can be called once per search.
    return [lookup](QString typed) { return lookup(QStringLiteral("Catalog.Query"), std::move(typed)); };
}

QCoro::Task<std::optional<QList<Row>>> entityAddresses(DocumentLookups::Execute execute, QString entity) {
    // The try covers the await as well as the call, because a failed read is rethrown there. Only
    // exceptions derived from std::exception are turned into "no list"; others pass through.
    try {
        QCoro::Task<QList<Row>> reading =
            execute(QStringLiteral("Entity.Address.Query"), entity, Row{{QStringLiteral("Entidade"), entity}});
        co_return co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "document customer addresses not read, the code shown:"
                                   << NorvaneLog::currentFailure();
    }
    // Reached only after a failed read. An entity without addresses gives an empty list instead,
    // so the caller can tell the two apart.
    co_return std::nullopt;
}

QCoro::Task<Row> printRow(DocumentLookups::Lookup lookup, QString number) {
    QCoro::Task<QList<Row>> reading = lookup(QStringLiteral("Document.Print.Query"), std::move(number));
    const QList<Row> rows = co_await reading;
    if (rows.isEmpty())
        throw NorvaneException(DocumentCommands::noPrintText());
    // Only the first row is used, even if more are answered.
    co_return rows.first();
}

QCoro::Task<void> close(DocumentLookups::Execute execute, QString number, Row values) {
    // The same action name goes to the call and to the fields built for it, so the two cannot
    // drift apart.
    const QString action = QStringLiteral("Document.Close");
    QCoro::Task<QList<Row>> sending = execute(action, number, DocumentCommands::fields(values, action, number));
    const QList<Row> answer = co_await sending;
    if (!DocumentCommands::closeConfirmed(answer))
        throw NorvaneException(DocumentCommands::closeNotConfirmedText());
}

QCoro::Task<void> cancel(DocumentLookups::Execute execute, QString number, Row values, QString reason) {
    const QString action = QStringLiteral("Document.Cancel");
    QCoro::Task<QList<Row>> sending =
        execute(action, number, DocumentCommands::fields(values, action, number, reason));
    // Returning normally means only that the request did not fail; the caller still has to read
    // the document again to know its state.
    co_await sending;
}

QCoro::Task<bool> pay(DocumentLookups::Execute execute, QString number, Row fields) {
    // The fields can be moved, but the number is copied because the confirmation below compares
    // against it.
    QCoro::Task<QList<Row>> sending = execute(DocumentPayment::action(), number, std::move(fields));
    const QList<Row> answer = co_await sending;
    // An unconfirmed payment is a false result, while a failed request still throws, so callers
    // have both outcomes to handle.
    co_return DocumentPayment::confirmed(answer, number);
}

QCoro::Task<QList<Row>> createDuplicates(DocumentLookups::Execute execute, QString number, Row fields) {
    QCoro::Task<QList<Row>> sending =
        execute(QStringLiteral("Document.Duplicate.Create"), std::move(number), std::move(fields));
    // Returned unchecked: the quantity to compare with is not known here.
    co_return co_await sending;
}

QCoro::Task<void> saveSeal(DocumentLookups::Execute execute, QString number, QString seal) {
    QCoro::Task<QList<Row>> sending =
        execute(QStringLiteral("Document.Seal.Save"), number, DocumentSubRecords::sealFields(number, seal));
    co_await sending;
}

QCoro::Task<void> attachFile(DocumentLookups::Execute execute, QString number, Row fields) {
    QCoro::Task<QList<Row>> sending = execute(QStringLiteral("Document.File.Save"), std::move(number), std::move(fields));
    const QList<Row> answer = co_await sending;
    // Throws unless a row names the stored file, so a normal return means the file was confirmed.
    DocumentSubRecords::requireFileConfirmed(answer);
}

QCoro::Task<QList<Row>> command(DocumentLookups::Execute execute, DocumentTabCommands::Command command,
                                QString number, Row fields) {
    // Not a coroutine itself: it passes on the task of execute(), and the rows come back without
    // any check.
    return execute(DocumentTabCommands::action(command), std::move(number), std::move(fields));
}

QString closedText() { return QStringLiteral("Documento fechado."); }

QString paidText() { return QStringLiteral("Pagamento gravado."); }

QString savedText() { return QStringLiteral("Documento gravado."); }

QString commandDoneText() { return QStringLiteral("Operação feita."); }

QString doneButUnreadText(const QString& done, const QString& readError) {
    // The pieces carry their own spaces but add no full stop after the read's error. With
    // closedText() and "Sem ligação." the result is "Documento fechado. Não foi possível
    // recarregar o documento: Sem ligação. Use «Tentar novamente»."
    return done + QStringLiteral(" Não foi possível recarregar o documento: ") + readError +
           QStringLiteral(" Use «Tentar novamente».");
}

QString createdUnreadText(const QString& number) {
    return QStringLiteral("Documento ") + number +
           QStringLiteral(" criado, mas não foi possível lê-lo: use «Tentar novamente».");
}

QString createNotConfirmedText() {
    return QStringLiteral(
        "A criação do documento não foi confirmada: o servidor não devolveu o número. Consulte a lista de "
        "documentos antes de repetir.");
}

}  // namespace DocumentSession
