#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <optional>

#include "services/row.h"

// The commands an open document runs on the back office ("Document.Close",
// "Document.Cancel", "Document.Payment.Save" and those of the commands tab): the checks
// before sending, the field map each sends and the answers that confirm them.
namespace DocumentCommands {

// The payment inputs pass: "Pagamento_Data" exactly "yyyy-MM-dd", "Pagamento_Valor" a
// finite number other than zero, a "Pagamento_Forma", a deposit number of at most 50.
bool paymentInputsValid(const Row& values);
QString paymentInputsText();

// The cancel reason the dialog accepts: trimmed, at least 5 characters.
std::optional<QString> cancelReason(const QString& typed);
constexpr int cancelReasonLength = 50;

// The map a command sends: the form's values with "Documento" = `number`, for a cancel
// "Motivo" = the reason, for a payment "Pagamento_Valor" trimmed as typed.
Row fields(const Row& values, const QString& action, const QString& number, const QString& reason = {});

// A close is confirmed by a row whose "Fechado" is "1" or "true" (any case).
bool closeConfirmed(const QList<Row>& rows);
// A payment is confirmed by a row with "Gravado" "1" and "Documento" equal to `number`.
bool paymentConfirmed(const QList<Row>& rows, const QString& number);
// A cancel is confirmed by the document read back: its "Estado" is "Anulado".
bool cancelConfirmed(const QString& stateReadBack);

// The texts of the failures.
QString closeNotConfirmedText();
QString paymentNotConfirmedText();
QString paymentRepeatWarning();
QString cancelNotConfirmedText();
QString printFailedText();
QString noPrintText();

// The text a failed write of the document shows. A write whose reply never came (a
// time-out or a lost connection, codes "TIMEOUT" and "CONNECTION") may have been carried
// out all the same, so its text ends with unknownOutcomeWarning().
QString writeFailureText(std::exception_ptr error);
QString unknownOutcomeWarning();

}  // namespace DocumentCommands
