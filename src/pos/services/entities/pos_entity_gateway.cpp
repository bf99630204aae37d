/*
 * Sends the entity requests and turns each optional reply into rows or an exception. The search
 * and the detail read go to PosNvEntityService first and are repeated through PosService after a
 * fault or a missing reply. Sub-record reads and writes share subRecordRows(), which treats every
 * unusable reply as an error, whereas a look-up without a reply or with a fault is just an empty
 * list. The coroutines take their arguments by value, so these outlive each suspension.
 */
#include "pos/services/entities/pos_entity_gateway.h"

#include <utility>

#include "pos/services/entities/pos_entity_rows.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/errors/pos_write_unknown_error.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/requests/pos_nv_entity_service.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/texts/pos_text.h"
#include "services/write_outcome.h"

namespace PosEntityGateway {

namespace {

// What a sub-record step without a usable answer tells, in the till's language.
QString noResponse() { return PosText::of().ui(QStringLiteral("soapNvNoResponse")); }

// The rows of a sub-record answer; a missing, unusable or unreadable one is no answer.
QList<Row> subRecordRows(const std::optional<PosReply>& reply) {
    // Has to come before the body is read: a missing reply counts as unusable, and reply-> below
    // needs a value.
    if (PosEntityRows::isUnusable(reply))
        throw PosStateError(noResponse());
    try {
        // With false, rows without an entity code are kept, since sub-records need not carry one.
        return PosEntityRows::maps(reply->body, false);
    } catch (const PosXmlParseException&) {
        throw PosStateError(noResponse());
    }
}

}  // namespace

QCoro::Task<QList<Row>> search(GlobalData data, QString text) {
    const QString noResponse = PosText::of().ui(QStringLiteral("soapNvNoResponse"));
    // The arguments are copied, not moved, because the fallback may need them again.
    QCoro::Task<std::optional<PosReply>> searching = PosNvEntityService::searchEntities(data, text);
    std::optional<PosReply> reply = co_await searching;
    // A missing reply counts as a fault here, so it also starts the fallback. A blank reply or one
    // of another status does not; it goes straight to the error below.
    if (PosEntityRows::isSoapFault(reply)) {
        QCoro::Task<std::optional<PosReply>> fallback = PosService::searchParties(data, text);
        reply = co_await fallback;
    }
    if (PosEntityRows::isUnusable(reply))
        throw PosStateError(noResponse);
    try {
        co_return PosEntityRows::maps(reply->body, true);
    } catch (const PosXmlParseException&) {
        throw PosStateError(noResponse);
    }
}

QCoro::Task<QList<Row>> readDetail(GlobalData data, QString code) {
    QCoro::Task<std::optional<PosReply>> reading = PosNvEntityService::readEntityDetail(data, code);
    std::optional<PosReply> reply = co_await reading;
    if (PosEntityRows::isSoapFault(reply)) {
        QCoro::Task<std::optional<PosReply>> fallback = PosService::readEntityDetail(data, code);
        reply = co_await fallback;
    }
    // Looks at whichever reply came last, and also guards the reply-> below against a missing one.
    if (PosEntityRows::isSoapFault(reply))
        co_return QList<Row>{};
    co_return PosEntityRows::maps(reply->body, true);
}

QCoro::Task<void> save(bool isNew, GlobalData data, Row values) {
    const QString failed = PosText::of().ui(QStringLiteral("entitySaveFailed"));
    QCoro::Task<std::optional<PosReply>> saving =
        PosNvEntityService::saveEntityValues(isNew, std::move(data), std::move(values));
    const std::optional<PosReply> reply = co_await saving;
    // Only the usability of the reply matters; its rows are not read.
    if (PosEntityRows::isUnusable(reply))
        throw PosStateError(failed);
}

QCoro::Task<QList<Row>> execute(QString action, GlobalData data, QString query, Row fields) {
    QCoro::Task<std::optional<PosReply>> running =
        PosNvEntityService::execute(std::move(action), std::move(data), std::move(query), std::move(fields));
    const std::optional<PosReply> reply = co_await running;
    co_return subRecordRows(reply);
}

QCoro::Task<QList<Row>> write(QString action, GlobalData data, QString query, Row fields) {
    QCoro::Task<std::optional<PosReply>> running =
        PosNvEntityService::execute(std::move(action), std::move(data), std::move(query), std::move(fields));
    const std::optional<PosReply> reply = co_await running;
    // This case is split off first because subRecordRows() would report it as a plain
    // PosStateError, and the caller could no longer tell that the write may have been done. A
    // reply that did arrive, even a fault, is handled as in execute().
    if (!reply)
        throw PosWriteUnknownError(noResponse() + WriteOutcome::warning(WriteOutcome::readBackAdvice()));
    co_return subRecordRows(reply);
}

QCoro::Task<QList<Row>> lookup(QString action, GlobalData data, QString query) {
    // The query is split while action still holds its text; the request below moves it away.
    auto [sent, state] = PosEntityRows::lookupQuery(action, query);
    QCoro::Task<std::optional<PosReply>> reading =
        PosNvEntityService::readLookup(std::move(action), std::move(data), std::move(sent), std::move(state));
    const std::optional<PosReply> reply = co_await reading;
    if (!reply || PosEntityRows::isSoapFault(reply->body))
        co_return QList<Row>{};
    co_return PosEntityRows::maps(reply->body, false);
}

}  // namespace PosEntityGateway
