#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "services/erp/documents/document_loading.h"
#include "services/erp/documents/document_lookups.h"
#include "services/erp/documents/document_tab_commands.h"
#include "services/row.h"

// The writes of an open document, one step each: a step sends its write, checks the
// answer that confirms it and returns what was confirmed, or throws (a refusal, an answer
// that does not confirm, a failure of the transport). What a step confirmed holds even
// when the document cannot be read again afterwards: the form applies it, says so and
// offers the reload (doneButUnreadText).
namespace DocumentSession {

// The host's save of the whole document: a create for a new one, an update otherwise.
using Save = std::function<QCoro::Task<Row>(Row values)>;

// The save of the form's fields (DocumentFormRecord::saveFields): the header as saved.
QCoro::Task<Row> save(Save save, Row fields);

// The lines of a stored document. A creation is confirmed by the line identifier it
// answers ("Numero_Linha_Documento" > 0), which it returns; without one it throws
// DocumentLineRules::creationNotConfirmedText(). A change and a delete are confirmed by
// an answer without an error. The fields sent are DocumentLineRules::saveFields() and
// deleteFields(): quantity, price and discount with a decimal point. A line that
// DocumentLineRules::saveError() refuses throws NorvaneException with that text (code
// "INVALID_REQUEST") and nothing is sent.
QCoro::Task<QString> createLine(DocumentLookups::Execute execute, QString number, Row line);
QCoro::Task<void> updateLine(DocumentLookups::Execute execute, QString number, Row line);
QCoro::Task<void> deleteLine(DocumentLookups::Execute execute, QString number, Row line);
// The article of a line, read before its dialog opens; throws when none comes back.
QCoro::Task<QList<Row>> article(DocumentLookups::Lookup lookup, QString reference);
// The search of the product pick: the articles matching a typed text.
std::function<QCoro::Task<QList<Row>>(QString typed)> articleSearch(DocumentLookups::Lookup lookup);
// The addresses of the document's entity; none (logged) when they could not be read.
QCoro::Task<std::optional<QList<Row>>> entityAddresses(DocumentLookups::Execute execute, QString entity);
// The row of the A4 print of a document; throws DocumentCommands::noPrintText() when the
// back office answers none.
QCoro::Task<Row> printRow(DocumentLookups::Lookup lookup, QString number);

// "Document.Close" of the number with the form's values; throws
// DocumentCommands::closeNotConfirmedText() when no row confirms the close.
QCoro::Task<void> close(DocumentLookups::Execute execute, QString number, Row values);
// "Document.Cancel" with the reason. Its answer confirms nothing: the cancel is confirmed
// by the document read back (DocumentCommands::cancelConfirmed).
QCoro::Task<void> cancel(DocumentLookups::Execute execute, QString number, Row values, QString reason);
// "Document.Payment.Save" of the payment fields: whether the back office confirmed it
// (DocumentPayment::confirmed); a payment not confirmed may still have been recorded.
QCoro::Task<bool> pay(DocumentLookups::Execute execute, QString number, Row fields);
// "Document.Duplicate.Create": the rows it answered, which the caller checks once the
// duplicates are read again (DocumentSubRecords::requireDuplicatesConfirmed).
QCoro::Task<QList<Row>> createDuplicates(DocumentLookups::Execute execute, QString number, Row fields);
// "Document.Seal.Save" of the seal number.
QCoro::Task<void> saveSeal(DocumentLookups::Execute execute, QString number, QString seal);
// "Document.File.Save" of the file fields; throws when the answer does not confirm it
// (DocumentSubRecords::requireFileConfirmed).
QCoro::Task<void> attachFile(DocumentLookups::Execute execute, QString number, Row fields);
// One command of the commands tab (duplicate, copy, move, ...): the rows it answered.
QCoro::Task<QList<Row>> command(DocumentLookups::Execute execute, DocumentTabCommands::Command command,
                                QString number, Row fields);

// What a confirmed write did, for the text that follows it when the read fails.
QString closedText();       // "Documento fechado."
QString paidText();         // "Pagamento gravado."
QString savedText();        // "Documento gravado."
QString commandDoneText();  // "Operação feita."
// `done`, then " Não foi possível recarregar o documento: ", the read's error and
// " Use «Tentar novamente»." The write is not to be repeated.
QString doneButUnreadText(const QString& done, const QString& readError);
// A create answered with the number but whose read failed: the document exists.
QString createdUnreadText(const QString& number);
// A create whose answer carried no number.
QString createNotConfirmedText();

}  // namespace DocumentSession
