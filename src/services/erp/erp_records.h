#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The kinds of record the workspace opens in place of its list.
enum class ErpRecordKind { Document, Entity, Catalog, Category };

// One open record: the row its form edits and whether it is a new one.
struct ErpRecord {
    Row row;
    bool isNew = false;
};

// What every record of the workspace shares with the back office: the overlay rule of
// its read, the look-ups and executes of its form, its form key and title. The steps take the client as a guarded
// pointer: a client that is gone fails them as a refused connection.
namespace ErpRecords {

// A copy of `row` with every field of `read` written over it.
Row overlaid(Row row, const Row& read);

// The record a read opens on: `row` with the first row the read answers written over it,
// `row` itself when the read answers none. A back-office failure of the read opens on
// `row` alone; any other failure is raised.
QCoro::Task<Row> overlay(Row row, QCoro::Task<QList<Row>> read);

// The failure of a step whose client is gone.
[[noreturn]] void throwNoClient();

QCoro::Task<QList<Row>> query(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                              QString text);
QCoro::Task<QList<Row>> execute(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                                QString query, Row fields, bool includeEmptyFields = false);
// The look-up rule of the document and entity forms: "Entity.Query" and
// "Category.Query" go out as executes with the text as query and {"Limite": "100"},
// every other action as a query of the text.
QCoro::Task<QList<Row>> lookup(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                               QString text);

// lookup() and execute() with the client and session bound, as the rule units that take
// their channel as a function are given it.
using Lookup = std::function<QCoro::Task<QList<Row>>(QString action, QString text)>;
using Execute = std::function<QCoro::Task<QList<Row>>(QString action, QString query, Row fields)>;
Lookup lookupOf(QPointer<NorvaneService> service, NorvaneSession session);
Execute executeOf(QPointer<NorvaneService> service, NorvaneSession session);

// The identifier of a record of `kind` as its form key and title name it: the first
// present of "Documento", "Numero", "Codigo" (document), "Entidade", "Codigo"
// (entity), "Referencia", "Codigo" (article) or "Categoria", "Codigo" (category).
QString identifier(ErpRecordKind kind, const Row& row);
// "document-form-10042", "entity-form-new", ...: a new key gives a fresh form.
QString formKey(ErpRecordKind kind, const ErpRecord& record);
// "Documento 10042", "Nova entidade", ...
QString title(ErpRecordKind kind, const ErpRecord& record);

}  // namespace ErpRecords
