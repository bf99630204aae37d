#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/lookup_value.h"
#include "services/decimal.h"
#include "services/row.h"

class DocumentFormRecord;

// A payment recorded on an open document ("Document.Payment.Save"): its input rule, what
// is sent, the reply that confirms it and how the recorded payments are listed.
namespace DocumentPayment {

QString action();
// "Preencha a data, a forma e um valor de pagamento válido."
QString inputErrorText();
// The amount typed as "Pagamento_Valor": a typed amount (DecimalText::readTyped, a minus
// allowed) of at most two decimals, other than zero and within the range of Money;
// nothing otherwise.
std::optional<Money> amount(const QString& typed);
// The amount as it is sent: two decimals and a decimal comma ("1.234,5" goes as
// "1234,50"); empty when the typed text is no amount.
QString sentAmount(const QString& typed);
// The date strictly yyyy-MM-dd as typed, an amount(), a method, and a deposit number of at
// most 50 characters once trimmed; on the keys of the form ("Pagamento_Data", ...).
bool inputValid(const Row& values);
bool inputValid(const DocumentFormRecord& record);
// The form's values with "Documento"; "Pagamento_Valor" as sentAmount().
Row fields(const DocumentFormRecord& record);
// A row with "Gravado" "1" and "Documento" equal to the number.
bool confirmed(const QList<Row>& rows, const QString& number);
// The error of a reply without that row.
QString unconfirmedText();
// What follows the error of a failed or unconfirmed payment.
QString repeatWarning();
// The inputs emptied once a payment is confirmed: "Pagamento_Valor" and
// "Pagamento_Numero_Deposito" (date, method and account stay for the next one).
Row clearedInputs();

// The six cells of a recorded payment: the method's description (code matched ignoring
// case; "Sem descrição" when none), value, bank, number, deposit number and date.
QStringList cells(const Row& row, const QList<LookupValue>& methods);

}  // namespace DocumentPayment
