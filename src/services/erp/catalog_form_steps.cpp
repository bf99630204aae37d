/*
 * Wraps the requests of the article and category forms as tasks or callable objects, with service
 * and session passed in on each call. Apart from the look-ups, which handle their own failures,
 * the steps hand on what ErpRecords returns.
 */
#include "services/erp/catalog_form_steps.h"

#include <exception>
#include <utility>

#include "services/base/norvane_log.h"
#include "services/erp/catalog/catalog_article_record.h"
#include "services/erp/erp_records.h"

namespace CatalogFormSteps {

QCoro::Task<QHash<QString, QList<LookupValue>>> articleLookups(QPointer<NorvaneService> service,
                                                               NorvaneSession session) {
    QHash<QString, QList<LookupValue>> loaded;
    for (const CatalogLookupSpec& spec : CatalogArticleRecord::lookups()) {
        QList<Row> rows;
        // The try block sits inside the loop so that one failed look-up does not stop those after
        // it.
        try {
            QCoro::Task<QList<Row>> asking = ErpRecords::query(service, session, spec.action, spec.query);
            rows = co_await asking;
        } catch (const std::exception&) {
            qCWarning(lcErp).noquote()
                << "article look-up not read, its list left empty:" << NorvaneLog::currentFailure();
            // A look-up that fails leaves its list empty; the field offers its own value.
            rows.clear();
        }
        // Runs after a failure as well, so each look-up's field gets an entry in the result.
        loaded.insert(spec.field, CatalogArticleRecord::lookupValues(rows, spec));
    }
    co_return loaded;
}

// Not a coroutine itself: it returns the query's task, and a failure surfaces where that task is
// awaited.
QCoro::Task<QList<Row>> searchArticles(QPointer<NorvaneService> service, NorvaneSession session, QString text) {
    return ErpRecords::query(std::move(service), std::move(session), QStringLiteral("Catalog.Query"), std::move(text));
}

CatalogSearch articleSearch(QPointer<NorvaneService> service, NorvaneSession session) {
    // The search can be called repeatedly, so service and session are copied on each call; only
    // the text is moved.
    return [service, session](QString text) { return searchArticles(service, session, std::move(text)); };
}

QCoro::Task<QList<Row>> categoryRows(QPointer<NorvaneService> service, NorvaneSession session) {
    return ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Category.Query"), QString(),
                               Row());
}

CatalogExecute panelChannel(QPointer<NorvaneService> service, NorvaneSession session) {
    return ErpRecords::executeOf(std::move(service), std::move(session));
}

}  // namespace CatalogFormSteps
