#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "pos/models/app_config_enums.h"
#include "pos/models/copy_document_request.h"
#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"

// The till's commands that go straight to the back office, beside the queue of line
// changes: deleting every line of a ticket and copying a document into it.
class ClassicTillCommands {
public:
    // "Elim. tudo": on the entry-only kinds "POS.Entry" "Insert" with command "R", which
    // gives the table's lines as they are afterwards; on the other kinds "POS.Insert"
    // with command "R" ("2.0" on the order-card kinds, else "1.0"), accepted by
    // ClassicPosRepository::requireNoFault, and no lines. Quantity 0, an empty reference,
    // price and discount "0", the kind's position code.
    static QCoro::Task<std::optional<QList<LinhaPos>>> deleteAllLines(GlobalData data, PosTerminal terminal,
                                                                      QString table);
    // "Copiar": "POS.Copy" of `request` into the ticket, with a new request id; throws
    // unless the back office confirms it (PosService::editTicket).
    static QCoro::Task<void> copyDocument(GlobalData data, QString table, QString ticket, CopyDocumentRequest request);

private:
    ClassicTillCommands() = delete;
};
