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

// The document filter of the documents module with the back office: the customers that
// have open documents, the document types a customer document may have, the choice of a
// customer and the reads behind the customer pickers.
namespace DocumentFilter {

// "<Todos>": the all-choice of the customer and type filters.
QString all();

// --- customers -------------------------------------------------------------------------

// "Document.OpenEntity.Query" with the trimmed text as query.
QCoro::Task<QList<Row>> searchOpenEntities(QPointer<NorvaneService> service, NorvaneSession session, QString text);
// "Entity.Query" with "Limite" 50 for a trimmed text of 3 or more characters; no rows
// (and no request) for a shorter one.
QCoro::Task<QList<Row>> searchNewDocumentEntities(QPointer<NorvaneService> service, NorvaneSession session,
                                                  QString text);
// The customers of an answer ("Entidade"/"Codigo"/"Code", "Nome"/"Descricao"/...), with
// the chosen customer put first when the answer lacks it (named by `chosenName`, else
// by its code).
QList<LookupValue> entityEntries(const QList<Row>& rows, const QString& chosenCode, const QString& chosenName);
// The entries with the chosen customer put first when they lack it, so that the bar
// always shows the customer the list is filtered by.
QList<LookupValue> withChosenEntity(QList<LookupValue> entries, const QString& chosenCode, const QString& chosenName);
// The customers with open documents; none when the read fails.
QCoro::Task<QList<Row>> loadOpenEntities(QPointer<NorvaneService> service, NorvaneSession session);

// The chosen customer.
struct Entity {
    QString code;  // blank: no customer
    QString name = all();
    QString view = all();  // the list request's "Ver"
    std::optional<Row> row;
};
// The customer chosen with code, name and, when given, its row (else one built from them).
Entity chosen(const QString& code, const QString& name, const std::optional<Row>& row = std::nullopt);
// The code and name of a row answered by a customer picker ("Codigo" else "Entidade";
// "Nome" else "Descricao" else the code).
std::pair<QString, QString> pickedEntity(const Row& row);
// The initial row of the new-document picker: the chosen customer's row, or one made of
// its code and name; none without a customer.
std::optional<Row> pickerInitialRow(const Entity& entity);

// --- document types ---------------------------------------------------------------------

// Whether a "Lookup.DocumentType" row is a type for customer documents of the company.
bool acceptsType(const Row& row, const QString& company);
// "<Todos>" followed by the accepted types (code, description).
QList<LookupValue> typeOptions(const QList<Row>& rows, const QString& company);
// The type choice after the types reloaded: the current code when an entry has it
// (case ignored, the current spelling kept), else "<Todos>".
QString settledType(const QString& currentText, const QList<LookupValue>& options);
// The value the type list shows: "<Todos>", the code of an entry of exactly that code, or
// none.
std::optional<QString> shownType(const QString& typeText, const QList<LookupValue>& options);
// "Lookup.DocumentType" for the session's company, customer types, active, no receipts;
// the rows, which the caller turns into options (a failure is raised).
QCoro::Task<QList<Row>> loadTypes(QPointer<NorvaneService> service, NorvaneSession session);

}  // namespace DocumentFilter
