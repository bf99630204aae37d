#pragma once

#include <QMap>
#include <QString>
#include <utility>

#include "stand_in_back_office.h"

// How the stand-ins write amounts, and how the ERP ones refuse.
namespace StandInValues {

// The error row a refused ERP action answers: "Erro" 1, the "Mensagem" and its code.
ScriptedReply failure(const QString& text, const QString& code);

// An amount in cents as the back office writes it ("-12.05"), and back from a text with a
// comma or a point (0 when it is not a number).
QString cents(qint64 value);
qint64 centsOf(QString text);
// The net of an amount in cents that includes VAT at `rate` percent, rounded half away
// from zero: the VAT of a line is the amount less this (0.80 at 13 % is 0.71 + 0.09).
qint64 netOfGross(qint64 grossCents, int rate);

// The bases and the VAT of a document in cents, by VAT rate.
using VatByRate = QMap<int, std::pair<qint64, qint64>>;
// The sums of the bases and of the VAT.
std::pair<qint64, qint64> totalsOf(const VatByRate& vat);
// The fiscal QR text of a document of the demo issuer (509999990): customer, type, date,
// "<type> A/<number>", the ATCUD, the bases and VAT at 6, 13 and 23 %, the VAT and the
// total.
QString fiscalQrText(const QString& customerVat, const QString& type, const QString& number, const VatByRate& vat);

}  // namespace StandInValues
