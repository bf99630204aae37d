/*
 * Loads the look-up lists and the tab rows of the entity form and writes the sub-records, all
 * through PosEntityGateway. Look-ups pass through lookup(), which turns a failure into an empty
 * result, so one unread list doesn't stop the others or the form. Tab reads and writes have no
 * such net: their exceptions reach the caller.
 */
#include "pos/services/entities/pos_entity_sub_records.h"

#include <exception>
#include <utility>

#include "pos/services/entities/pos_entity_gateway.h"
#include "pos/services/entities/pos_entity_tabs.h"
#include "services/base/norvane_log.h"

namespace PosEntitySubRecords {

QCoro::Task<QList<LookupValue>> lookup(GlobalData data, PosEntityLookupSpec spec) {
    QList<Row> rows;
    try {
        // The name and query are copied, because spec is still needed for its key names after the
        // reply.
        QCoro::Task<QList<Row>> reading = PosEntityGateway::lookup(spec.name, std::move(data), spec.query);
        rows = co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "entity look-up not read, its list keeps the current value:"
                                   << NorvaneLog::currentFailure();
        // A failed look-up counts as one without rows: the list keeps its current value.
        rows.clear();
    }
    co_return PosEntityFormRecord::parseLookup(rows, spec.codeKeys, spec.descriptionKeys);
}

QCoro::Task<QHash<QString, QList<LookupValue>>> recordLookups(GlobalData data) {
    QHash<QString, QList<LookupValue>> lists;
    for (const PosEntityFormRecord::RecordLookup& list : PosEntityFormRecord::recordLookups()) {
        // Each list is awaited before the next request is made, so the requests go out one at a
        // time and data is copied for each.
        QCoro::Task<QList<LookupValue>> reading = lookup(data, list.spec);
        lists.insert(list.key, co_await reading);
    }
    co_return lists;
}

QCoro::Task<QList<LookupValue>> states(GlobalData data, QString country) {
    // Not a coroutine itself: it hands on the task of lookup(), which takes its arguments by value
    // and so doesn't depend on this call's parameters.
    return lookup(std::move(data), PosEntityFormRecord::statesLookup(country));
}

QCoro::Task<QList<LookupValue>> cities(GlobalData data, QString country, QString state) {
    return lookup(std::move(data), PosEntityFormRecord::citiesLookup(country, state));
}

PosEntityLookupSpec sellersLookup() {
    return {QStringLiteral("Zidi_De.Ver_Vendedores"),
            QString(),
            {QStringLiteral("Utilizador"), QStringLiteral("User"), QStringLiteral("Codigo"), QStringLiteral("Code")},
            PosEntityFormRecord::statesLookup(QString()).descriptionKeys};
}

QCoro::Task<QList<Row>> loadTab(GlobalData data, int tab, QString entityCode) {
    const QString name = PosEntityTabs::tab(tab).readName;
    // A tab without a read name has nothing to load, so no request is sent.
    if (name.isEmpty())
        co_return QList<Row>{};
    QCoro::Task<QList<Row>> reading = PosEntityGateway::execute(name, std::move(data), std::move(entityCode), Row{});
    co_return co_await reading;
}

QCoro::Task<QHash<QString, QList<LookupValue>>> tabDialogLookups(GlobalData data, int tab, Row fields,
                                                                 QList<LookupValue> countries) {
    QHash<QString, QList<LookupValue>> lookups;
    // Only the dialog of tab 2 has look-up lists; any other gets an empty map.
    if (tab != 2)
        co_return lookups;
    // The countries come from the caller and are not read again.
    lookups.insert(QStringLiteral("Pais"), PosEntityFormRecord::withCurrent(countries, fields.value(u"Pais")));
    // The keys are also the field names in the record, which lets the loop fetch each list's
    // current value with fields.value(key). States follow the record's country, and cities its
    // country and state.
    const QList<std::pair<QString, PosEntityLookupSpec>> reads{
        {QStringLiteral("Estado"), PosEntityFormRecord::statesLookup(fields.value(u"Pais"))},
        {QStringLiteral("Municipio"),
         PosEntityFormRecord::citiesLookup(fields.value(u"Pais"), fields.value(u"Estado"))},
        {QStringLiteral("Vendedor"), sellersLookup()}};
    for (const auto& [key, spec] : reads) {
        QCoro::Task<QList<LookupValue>> reading = lookup(data, spec);
        const QList<LookupValue> values = co_await reading;
        lookups.insert(key, PosEntityFormRecord::withCurrent(values, fields.value(key)));
    }
    co_return lookups;
}

QCoro::Task<void> executeTab(GlobalData data, int tab, Operation operation, QString entityCode, Row fields) {
    // Whatever is neither Create nor Update becomes "Eliminar", so a further operation needs its
    // own branch here or it would delete.
    const QString word = operation == Operation::Create   ? QStringLiteral("Criar")
                         : operation == Operation::Update ? QStringLiteral("Alterar")
                                                          : QStringLiteral("Eliminar");
    // Uses write() rather than execute(), so a write left without an answer surfaces as
    // PosWriteUnknownError. The rows of the answer are dropped.
    QCoro::Task<QList<Row>> writing = PosEntityGateway::write(PosEntityTabs::writeName(tab, word), std::move(data),
                                                              std::move(entityCode), std::move(fields));
    co_await writing;
}

}  // namespace PosEntitySubRecords
