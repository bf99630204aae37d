#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/lookup_value.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The documents module with the back office: the fields of its list, the document-type
// rule its list applies, the read of a tapped document with its header merge, and the
// save of the document form followed by the read of the saved header.
namespace ErpDocuments {

// The document number of a row: the first present of "Documento", "Numero", "Codigo".
QString number(const Row& row);

// The type code sent for a document-type choice: none for a blank choice or "<Todos>",
// "Fac" for "Factura"/"Fatura" (any case), else the trimmed text.
QString typeCode(const QString& text);
// The description a list row shows for its type: the row's own description, else the
// description of the type option whose code is the row's type (case ignored), else the
// type itself.
QString typeDescription(const Row& row, const QList<LookupValue>& typeOptions);
// Whether a row is of the chosen type (every row is, with no type chosen).
bool rowMatchesType(const Row& row, const QString& typeText);

// The fields of the list request.
Row listFields(const QString& entity, const QString& view, const QString& typeText);
// The rows of one answer as the list shows them: each with its type description, only
// those of the chosen type.
QList<Row> listPage(const QList<Row>& answer, const QString& typeText, const QList<LookupValue>& typeOptions);

// The document header of a list row completed by its read: the read's fields over the
// row's, keeping the row's customer name in "Nome" when the read names nobody.
Row mergeHeader(const Row& row, const Row& read);

// A tapped document as it opens: the record, and whether "Document.Read" answered (a
// back-office failure of the read opens the list row alone, which cannot be saved).
struct Opened {
    Row record;
    bool read = false;
};
// "Document.Read" of the row's number merged over the row (the row alone when the read
// answers nothing or fails in the back office). None for a row without a number, which
// opens nothing.
QCoro::Task<std::optional<Opened>> open(QPointer<NorvaneService> service, NorvaneSession session, Row row);
// The record of open().
QCoro::Task<std::optional<Row>> read(QPointer<NorvaneService> service, NorvaneSession session, Row row);
// The record a tapped row of the document search opens: "Document.Search.Read" of its
// identifier written over the row, or the row as it is.
QCoro::Task<Row> readSearchRow(QPointer<NorvaneService> service, NorvaneSession session, Row row);

// What "Document.Create" or "Document.Update" answered: its rows and the number of the
// saved document (the reply's, else the one the fields carried).
struct SaveReply {
    QList<Row> rows;
    QString number;
    // What the save gives back when no header is read: the first reply row, else the fields.
    Row saved;
};
// Creates (isNew) or updates the document; an update also sends the blank fields.
QCoro::Task<SaveReply> save(QPointer<NorvaneService> service, NorvaneSession session, Row fields, bool isNew);
// The header of a saved document that could not be read: the reply's row over the
// fields, with "Documento" = the number.
Row savedHeader(const Row& fields, const SaveReply& reply);
// After a save with a number: "Document.Read" of it merged over the fields, none when it
// answers no row.
QCoro::Task<std::optional<Row>> readSaved(QPointer<NorvaneService> service, NorvaneSession session,
                                          Row fields, QString number);

}  // namespace ErpDocuments
