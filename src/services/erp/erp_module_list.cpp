/*
 * Takes a module's list from the decision to load to the rows on screen. sendsRequest and
 * refusesFilter judge the filter, read fetches one page, apply joins its rows to the earlier ones
 * and works out the total, and failureOf sorts a failure. No rows are kept here, so the caller
 * passes the previous ones in.
 */
#include "services/erp/erp_module_list.h"

#include <algorithm>
#include <utility>

#include "services/erp/erp_modules.h"
#include "services/erp/erp_records.h"
#include "services/norvane_service.h"

namespace ErpModuleList {

bool loadsWithoutFilter(int module) {
    return module == ErpModules::home || module == ErpModules::documents || module == ErpModules::categories ||
           module == ErpModules::currentAccount || module == ErpModules::debtReceipt;
}

// Not the same question as loadsWithoutFilter: the current account and the debt receipt are named
// there, but here they need a filter that is not blank.
bool sendsRequest(int module, const QString& filter, const QString& catalogCategory) {
    return module == ErpModules::home || !filter.trimmed().isEmpty() ||
           (module == ErpModules::catalog && !catalogCategory.trimmed().isEmpty()) ||
           module == ErpModules::documents || module == ErpModules::categories;
}

bool refusesFilter(int module, const QString& filter) {
    return module != ErpModules::home && filter.trimmed() == u"%";
}

QCoro::Task<QList<Row>> read(QPointer<NorvaneService> service, NorvaneSession session, int module,
                             QString filter, Row fields, int page) {
    if (!service)
        ErpRecords::throwNoClient();
    const QString action = ErpModules::action(module);
    // The home goes through query, which takes no fields, so `fields` is left unused for it.
    if (module == ErpModules::home) {
        QCoro::Task<QList<Row>> request = service->query(std::move(session), action, std::move(filter), page);
        co_return co_await request;
    }
    NorvaneService::ExecuteOptions options;
    options.query = module == ErpModules::categories ? QString() : std::move(filter);
    options.page = page;
    options.fields = std::move(fields);
    QCoro::Task<QList<Row>> request = service->execute(std::move(session), action, std::move(options));
    co_return co_await request;
}

Page apply(int module, const QList<Row>& answer, QList<Row> added, const QList<Row>& previous, bool more,
           bool countShown) {
    const bool catalog = module == ErpModules::catalog;
    if (catalog)
        added = added.mid(0, ErpModules::catalogRowLimit);
    QList<Row> shown = more ? previous + added : added;
    // Cut again after joining: 15 earlier rows and 10 new ones make 25, of which 20 stay.
    if (catalog)
        shown = shown.mid(0, ErpModules::catalogRowLimit);

    // The total rule, on the answer as it came.
    int total = int(shown.size());
    if (!answer.isEmpty()) {
        bool ok = false;
        // "Total" = "137" on a page of 50 rows gives 137; a missing or unreadable "Total" gives
        // 50.
        const int reported = answer.first().value(u"Total").trimmed().toInt(&ok);
        total = ok ? reported : int(answer.size());
    }
    // Replaces the reported total, which may also count rows that the type filter has taken out of
    // the list.
    if (countShown || module == ErpModules::currentAccount)
        total = int(shown.size());
    // Comes last so that it also limits a reported total: 137 becomes 20 for the catalogue.
    if (catalog)
        total = std::min(total, ErpModules::catalogRowLimit);
    return Page{std::move(added), std::move(shown), total};
}

Failure failureOf(int module, const NorvaneException& error) {
    // Tested before the module is looked at, so an ended session is treated alike everywhere.
    if (error.code() == u"SESSION_INVALID")
        return Failure::SessionEnded;
    // Only the code says that the back office does not offer the module: a text that
    // merely says "não disponível" is an error like any other.
    if (module != ErpModules::currentAccount && error.code() == u"ACTION_UNKNOWN")
        return Failure::NotOffered;
    return Failure::Shown;
}

}  // namespace ErpModuleList
