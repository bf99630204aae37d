#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "models/lookup_value.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The catalogue and categories modules with the back office: the catalogue's list
// fields and its category filter, the read of a tapped article and the new records.
namespace ErpCatalog {

// {"Categoria": the category, "Limite": "20"}.
Row listFields(const QString& category);
// The reference of a list row: the first present of "Referencia", "Codigo", "Artigo".
// A row whose reference is empty opens as a new article.
QString reference(const Row& row);
// The values of a new article in `category` (trimmed) and of a new category.
Row newArticle(const QString& category);
Row newCategory();

// "Catalog.Query" with {"Referencia": the reference} written over the row (the row alone
// when it answers nothing or fails in the back office).
QCoro::Task<Row> readArticle(QPointer<NorvaneService> service, NorvaneSession session, Row row);

// Whether a category row is active: its "Activo" (else "Active"), trimmed and in lower
// case, is empty, "1", "true" or "sim".
bool isActive(const Row& row);
// The active categories the catalogue filter offers, in the reply's order, from
// "Category.Query" with {"Limite": "50"}.
QCoro::Task<QList<LookupValue>> readCategories(QPointer<NorvaneService> service, NorvaneSession session);

}  // namespace ErpCatalog
