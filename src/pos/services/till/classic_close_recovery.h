#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"

// What became of a close whose end the till never saw, as the cashier is told it.
struct ClassicCloseOutcome {
    enum class Kind {
        issued,     // the document was issued: `document` holds it when it could be built
        notIssued,  // nothing was issued; the ticket can be closed again
        unknown,    // the back office did not tell; the record stays for the next look
    };
    Kind kind = Kind::unknown;
    QString text;
    std::optional<PosInvoice> document;
};

// The close left unsettled on a table or order card (the program stopped, or its reply
// and read-backs never came) looked up when the position is opened: the back office is
// asked what it did, and the record is settled unless it could not tell.
//
// - A full close: its ticket still open on the position means nothing was issued; a ticket
//   that left it is read in full, and its fiscal identity tells that the document was
//   issued.
// - A partial close: a reply kept in its record names the issued ticket; a ticket that
//   still reads as it did when the close was sent means nothing was issued; otherwise the
//   same request goes out again under its own request id, which the back office carries
//   out once, and its acknowledgement names the issued ticket.
class ClassicCloseRecovery {
public:
    // `openTicket` and `openState` are the ticket now in hand on `position` and its
    // snapshot (ClassicTicketClose::ticketSnapshot). None when no close is pending there.
    static QCoro::Task<std::optional<ClassicCloseOutcome>> check(GlobalData data, QString position,
                                                                 QString openTicket, QString openState);

private:
    ClassicCloseRecovery() = delete;

    struct Issued {
        PosInvoice invoice;
        QString number;  // "FS A/12"
    };
    // The issued document of `ticket`, read from the back office; none when it has no
    // fiscal identity (yet).
    static QCoro::Task<std::optional<Issued>> issuedDocument(GlobalData data, QString ticket, QString position);
};
