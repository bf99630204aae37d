#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "models/lookup_value.h"
#include "services/erp/catalog/catalog_panel_rules.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The back-office steps of the article and category forms through the workspace's
// client and session: the article's look-ups, the article search of its panels, the
// parent choices of a category, and the channel the article panels send their requests
// through. They hold nothing; the forms keep what they return.
namespace CatalogFormSteps {

// The choices of the article's look-ups by field, read one after another in their order;
// a look-up that fails in any way gives no choices.
QCoro::Task<QHash<QString, QList<LookupValue>>> articleLookups(QPointer<NorvaneService> service,
                                                               NorvaneSession session);
// The catalogue rows matching a text ("Catalog.Query").
QCoro::Task<QList<Row>> searchArticles(QPointer<NorvaneService> service, NorvaneSession session, QString text);
// The search above as the panels' editors take it.
CatalogSearch articleSearch(QPointer<NorvaneService> service, NorvaneSession session);
// The rows a category's parent is chosen from: one page of "Category.Query" with an
// empty query and no fields.
QCoro::Task<QList<Row>> categoryRows(QPointer<NorvaneService> service, NorvaneSession session);
// The channel of the article panels: each request their rules build, as an execute.
CatalogExecute panelChannel(QPointer<NorvaneService> service, NorvaneSession session);

}  // namespace CatalogFormSteps
