#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "services/row.h"

// The commands an open document runs on the back office ("Document.Close",
// "Document.Cancel" and those of the commands tab): the checks
// before sending, the field map each sends and the answers that confirm them.
namespace DocumentCommands {

// The cancel reason the dialog accepts: trimmed, at least 5 characters.
std::optional<QString> cancelReason(const QString& typed);
constexpr int cancelReasonLength = 50;

// The map a command sends: the form's values with "Documento" = `number` and, for a
// cancel, "Motivo" = the reason. A payment has its own rules (DocumentPayment).
Row fields(const Row& values, const QString& action, const QString& number, const QString& reason = {});

// Whether the host sends the fields the form emptied with an action: the document's
// update and close do, so that a cleared field is cleared on the back office too.
bool sendsBlankFields(const QString& action);

// A close is confirmed by a row whose "Fechado" is "1" or "true" (any case).
bool closeConfirmed(const QList<Row>& rows);
// A cancel is confirmed by the document read back: its "Estado" is "Anulado".
bool cancelConfirmed(const QString& stateReadBack);

// The texts of the failures.
QString closeNotConfirmedText();
QString cancelNotConfirmedText();
QString printFailedText();
QString noPrintText();

// The text a failed write of the document shows. A write whose reply never came (a
// time-out or a lost connection, codes "TIMEOUT" and "CONNECTION") may have been carried
// out all the same, so its text ends with unknownOutcomeWarning().
QString writeFailureText(std::exception_ptr error);
QString unknownOutcomeWarning();

}  // namespace DocumentCommands
