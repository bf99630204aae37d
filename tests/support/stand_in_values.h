#pragma once

#include <QString>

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

}  // namespace StandInValues
