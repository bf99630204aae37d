#pragma once

#include <QString>
#include <optional>

#include "pos/functions/shared_functions.h"

// Reads the replies of the close from their structure (HTTP status, SOAP fault, the
// Status, Error and ComId fields), never from words found somewhere in their text: a
// Status "FAIL" is a refusal even without the word "error", an empty <Error/> is none.
class ClassicCloseReply {
public:
    enum class Verdict {
        accepted,  // HTTP 200, no fault, Status "OK" (and the request id echoed, when given)
        refused,   // HTTP 200 and a Status other than "OK", or an Error text: nothing was issued
        unclear,   // no reply, a fault, another HTTP status, no Status: only a read-back tells
    };

    struct Reading {
        Verdict verdict = Verdict::unclear;
        QString status;  // the Status field, trimmed
        QString error;   // the Error text (else the fault string), trimmed
    };

    // A close reply. `requestId` empty: the echo is not checked.
    static Reading readClose(const std::optional<PosReply>& reply, const QString& requestId = QString());

    // Whether a step of the close (payment, tax number) was carried out: HTTP 200, a reply
    // that is not blank, no fault and no Error text, and a Status that is "OK" when there is
    // one.
    static bool stepAccepted(const std::optional<PosReply>& reply);

    // The text shown for a refused close, after the back office's error code.
    static QString refusalText(const Reading& reading);

    // The one console line of a failed close: a short single-line excerpt of its
    // structure (status and error code) with digit runs and e-mail addresses masked, so
    // no customer data, session or request ids reach the log.
    static QString consoleExcerpt(const Reading& reading);

private:
    ClassicCloseReply() = delete;
};
