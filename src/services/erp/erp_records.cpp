/*
 * Turns a list row into an open record and carries its reads and writes to the back office. A form
 * opens on overlay(), which awaits a read and writes its first row over the list row. Look-ups go
 * through lookup(), which picks query() or execute() by action, and lookupOf() and executeOf()
 * bind a client and session for callers that only take a function. formKey() and title() name the
 * record, mostly through identifier(). No state is kept here; the client is checked at each call.
 */
#include "services/erp/erp_records.h"

#include <utility>

#include "services/base/norvane_log.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"

namespace ErpRecords {

Row overlaid(Row row, const Row& read) {
    // Fields that only `row` has survive, and a field in both takes the value read, even an empty
    // one. {A: 1, B: 2} overlaid with {B: 3} gives {A: 1, B: 3}.
    for (const Row::Field& field : read)
        row.insert(field.first, field.second);
    return row;
}

QCoro::Task<Row> overlay(Row row, QCoro::Task<QList<Row>> read) {
    QList<Row> rows;
    // Only the await stands inside the try, and only NorvaneException is caught, so any other
    // exception still reaches whoever awaits this task.
    try {
        rows = co_await read;
    } catch (const NorvaneException&) {
        qCWarning(lcErp).noquote() << "record read failed, the list row stands:"
                                   << NorvaneLog::currentFailure();
        co_return row;
    }
    // Rows after the first are ignored. The emptiness test must come first, since first() needs a
    // non-empty list.
    co_return rows.isEmpty() ? row : overlaid(std::move(row), rows.first());
}

void throwNoClient() { throw NorvaneException(QString(), QStringLiteral("CONNECTION")); }

QCoro::Task<QList<Row>> query(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                              QString text) {
    // A coroutine, so that a missing client fails the task rather than its caller.
    if (!service)
        throwNoClient();
    // QCoro tasks start running when called, so the client is checked and used before the first
    // suspension and the guarded pointer is not read again after it.
    QCoro::Task<QList<Row>> request = service->query(std::move(session), std::move(action), std::move(text));
    co_return co_await request;
}

QCoro::Task<QList<Row>> execute(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                                QString query, Row fields, bool includeEmptyFields) {
    // As in query(), the check sits inside a coroutine, so a missing client surfaces when the task
    // is awaited.
    if (!service)
        throwNoClient();
    NorvaneService::ExecuteOptions options;
    options.query = std::move(query);
    options.fields = std::move(fields);
    options.includeEmptyFields = includeEmptyFields;
    QCoro::Task<QList<Row>> request =
        service->execute(std::move(session), std::move(action), std::move(options));
    co_return co_await request;
}

QCoro::Task<QList<Row>> lookup(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                               QString text) {
    // This is a plain function that hands on the task of the coroutine it picks, so a missing
    // client still fails the task and not this call.
    if (action == u"Entity.Query" || action == u"Category.Query")
        return execute(std::move(service), std::move(session), std::move(action), std::move(text),
                       Row{{QStringLiteral("Limite"), QStringLiteral("100")}});
    return query(std::move(service), std::move(session), std::move(action), std::move(text));
}

Lookup lookupOf(QPointer<NorvaneService> service, NorvaneSession session) {
    // The lambda holds copies and passes fresh ones on each call, so it can be called repeatedly
    // and may outlive the client. It keeps the session it was bound with.
    return [service, session](QString action, QString text) {
        return lookup(service, session, std::move(action), std::move(text));
    };
}

Execute executeOf(QPointer<NorvaneService> service, NorvaneSession session) {
    return [service, session](QString action, QString query, Row fields) {
        return execute(service, session, std::move(action), std::move(query), std::move(fields));
    };
}

QString identifier(ErpRecordKind kind, const Row& row) {
    switch (kind) {
        case ErpRecordKind::Document:
            return row.firstPresent({u"Documento", u"Numero", u"Codigo"});
        case ErpRecordKind::Entity:
            return row.firstPresent({u"Entidade", u"Codigo"});
        case ErpRecordKind::Catalog:
            return row.firstPresent({u"Referencia", u"Codigo"});
        case ErpRecordKind::Category:
            return row.firstPresent({u"Categoria", u"Codigo"});
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return {};
}

QString formKey(ErpRecordKind kind, const ErpRecord& record) {
    // Indexed by the enum's numeric value, so the order must follow ErpRecordKind: Entity is 1 and
    // takes "entity-form-". A new kind needs an entry here, or the index runs past the array.
    static const QString prefixes[] = {QStringLiteral("document-form-"), QStringLiteral("entity-form-"),
                                       QStringLiteral("catalog-form-"), QStringLiteral("category-form-")};
    return prefixes[int(kind)] + (record.isNew ? QStringLiteral("new") : identifier(kind, record.row));
}

QString title(ErpRecordKind kind, const ErpRecord& record) {
    QString title;
    switch (kind) {
        case ErpRecordKind::Document:
            title = record.isNew ? QStringLiteral("Novo documento")
                                 : QStringLiteral("Documento ") + identifier(kind, record.row);
            break;
        case ErpRecordKind::Entity:
            title = record.isNew ? QStringLiteral("Nova entidade")
                                 : QStringLiteral("Entidade ") + record.row.firstPresent({u"Codigo", u"Entidade"});
            break;
        case ErpRecordKind::Catalog:
            title = record.isNew ? QStringLiteral("Novo artigo")
                                 : QStringLiteral("Artigo ") +
                                       record.row.firstPresent({u"Referencia", u"Codigo", u"Artigo"});
            break;
        case ErpRecordKind::Category:
            title = record.isNew ? QStringLiteral("Nova categoria")
                                 : QStringLiteral("Categoria ") + identifier(kind, record.row);
            break;
    }
    // With an empty identifier the text would end in a blank; trimming leaves just "Documento".
    return title.trimmed();
}

}  // namespace ErpRecords
