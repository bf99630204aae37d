#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include "pos/models/global_data.h"
#include "pos/services/tickets/pos_command_registration.h"
#include "pos/services/tickets/pos_temporary_service.h"

// The registration of a numbered order card ("POS.Command"): the customer's name and
// phone that a card carries. "Read" gives a card's registration; "Register" (which sets
// it and makes the back office open the card's ticket) is known to the envelope and the
// reply check, and the till sends no such request.
//
// Like the temporary ticket (PosTemporaryService, whose envelope, table rule and single
// retry it shares), every reply must echo its request: exactly one "PosCommand" element
// with Command_Contract "1", Status "OK", the request id as ComId, the operation as
// Operation and the card number as Table; a registration must also name the ticket
// (Talao). Everything else fails with FormatException, and the selector shows its own
// text for it.
class PosCommandService {
public:
    using Reply = PosTemporaryService::Reply;

    // "Read": the card's registration as the back office holds it.
    static QCoro::Task<PosCommandRegistration> read(GlobalData data, QString card);

    // The envelope of one request: Action "POS.Command", Version "1.0", Query (the
    // operation), Table, Name and Phone (trimmed), RequestId; `card` is placed as given
    // (callers pass it through the table rule). Raises PosArgumentError "operation" for an
    // operation other than "Read" and "Register".
    static QString buildEnvelope(const GlobalData& data, const QString& requestId, const QString& operation,
                                 const QString& card, const QString& name = QString(),
                                 const QString& phone = QString());

    // The confirmed registration of a reply, or FormatException (PosXmlParseException
    // when the reply or the XML it carries is not a document; a DOCTYPE is refused).
    // `card` is compared after the table rule.
    static PosCommandRegistration parseResponse(const QString& text, const QString& requestId,
                                                const QString& card, const QString& operation);
    // parseResponse of the reply's text (none counts as empty); a reply whose status is
    // not 200 never confirms the registration.
    static PosCommandRegistration checkReply(const Reply& reply, const QString& requestId,
                                             const QString& card, const QString& operation);

private:
    PosCommandService() = delete;

    static QCoro::Task<PosCommandRegistration> request(GlobalData data, QString card, QString operation);
};
