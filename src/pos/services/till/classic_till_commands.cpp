/*
 * Sends two till commands to the POS services as coroutines: emptying a table's ticket and copying
 * a document into it. For the emptying, the terminal kind picks the service, and with it whether
 * the caller gets lines back. Each command awaits one request, and an exception from it passes on
 * to the caller.
 */
#include "pos/services/till/classic_till_commands.h"

#include <utility>

#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_temporary_service.h"
#include "pos/services/till/classic_terminal_rules.h"

namespace {

const QString kClear = QStringLiteral("R");

}  // namespace

QCoro::Task<std::optional<QList<LinhaPos>>> ClassicTillCommands::deleteAllLines(GlobalData data,
                                                                                PosTerminal terminal,
                                                                                QString table) {
    const QString position = ClassicTerminalRules::positionCode(terminal);
    // This path gives a list, which may be empty; the nullopt further down says that no lines came
    // at all, so callers must tell the two apart.
    if (ClassicTerminalRules::entryOnly(terminal)) {
        QCoro::Task<PosTemporaryResult> clearing =
            PosTemporaryService::insertTemporary(kClear, std::move(data), table, position, 0, QString());
        const PosTemporaryResult result = co_await clearing;
        co_return result.lines();
    }
    const QString version =
        ClassicTerminalRules::orderCard(terminal) ? QStringLiteral("2.0") : QStringLiteral("1.0");
    QCoro::Task<PosService::Reply> clearing =
        PosService::insertPOS(kClear, std::move(data), table, position, 0, QString(), version);
    const PosService::Reply reply = co_await clearing;
    // The reply serves this check alone, which has to come before the return.
    ClassicPosRepository::requireNoFault(reply);
    co_return std::nullopt;
}

QCoro::Task<void> ClassicTillCommands::copyDocument(GlobalData data, QString table, QString ticket,
                                                    CopyDocumentRequest request) {
    PosEditTicketValues values;
    values.documentType = request.documentType;
    values.series = request.series;
    values.number = request.number;
    // Made before the call that moves `data`: arguments are evaluated in no fixed order, so making
    // the id inside that call could read a moved-from object.
    const QString requestId = PosService::newComId(data);
    QCoro::Task<PosFieldMap> copying =
        PosService::editTicket(QStringLiteral("POS.Copy"), requestId, std::move(data), table, ticket, values);
    co_await copying;
}
