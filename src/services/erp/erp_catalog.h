#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "models/lookup_value.h"
#include "services/erp/erp_records.h"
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

// The values of an article or category form as they were when `record` opened.
Row loadedValues(ErpRecordKind kind, const Row& record);
// The fields a save sends of `values`: every non-blank one, and, as an empty element,
// every one that was not blank in `loaded` (a field the user cleared), so that a clear
// reaches the back office; fields blank then and now are left out.
Row saveFields(const Row& loaded, const Row& values);
// "Catalog.Save" or "Category.Save" of `values` with its key as query, the fields of
// saveFields() against the form's values when `record` opened. The reply is not
// examined: an answer without an error is a saved record.
QCoro::Task<void> save(QPointer<NorvaneService> service, NorvaneSession session, ErpRecordKind kind, Row record,
                       Row values);

// What the workspace says after a saved article or category: created or changed.
QString savedText(ErpRecordKind kind, bool create);

}  // namespace ErpCatalog
