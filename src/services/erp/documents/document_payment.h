#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "models/lookup_value.h"
#include "services/row.h"

class DocumentFormRecord;

// A payment recorded on an open document ("Document.Payment.Save"): its input rule, what
// is sent, the reply that confirms it and how the recorded payments are listed.
namespace DocumentPayment {

QString action();
// "Preencha a data, a forma e um valor de pagamento válido."
QString inputErrorText();
// The date strictly yyyy-MM-dd as typed, a value other than zero, a method, and a deposit
// number of at most 50 characters once trimmed.
bool inputValid(const DocumentFormRecord& record);
// The form's values with "Documento"; "Pagamento_Valor" travels as typed (trimmed).
Row fields(const DocumentFormRecord& record);
// A row with "Gravado" "1" and "Documento" equal to the number.
bool confirmed(const QList<Row>& rows, const QString& number);
// The error of a reply without that row.
QString unconfirmedText();
// What follows the error of a failed or unconfirmed payment.
QString repeatWarning();

// The six cells of a recorded payment: the method's description (code matched ignoring
// case; "Sem descrição" when none), value, bank, number, deposit number and date.
QStringList cells(const Row& row, const QList<LookupValue>& methods);

}  // namespace DocumentPayment
