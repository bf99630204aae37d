#pragma once

#include <QList>
#include <QString>

#include "models/lookup_value.h"
#include "services/row.h"

// The agenda's choice lists, the rows of "Agenda.Lookup" ("Kind", "Code", "Description";
// kinds "Estado", "Posicao" and "Atendente").
namespace AgendaLookups {

// A code in its normal form: a whole number (blanks and a sign allowed) in its decimal
// form ("007" is "7"), else the trimmed text, else `fallback`.
QString code(const QString& text, const QString& fallback);
// The code a new appointment starts with: "0" when the kind has no rows or one of them
// is "0", else the first row's code.
QString firstCode(const QList<Row>& lookups, const QString& kind);

// The filter of the agenda screen: "<Todos>" ("%") and the rows of the kind, each its
// "Description" with its "Code" as value.
QList<LookupValue> filterOptions(const QList<Row>& lookups, const QString& kind);
// The value a filter shows: `value` when a row of the kind has that code, else "%".
QString shownFilter(const QList<Row>& lookups, const QString& kind, const QString& value);

// The choices of the editor: the rows of the kind without repeated normal codes (the
// first stays), after an extra first option for `value` when no row has it.
QList<LookupValue> choiceOptions(const QList<Row>& lookups, const QString& kind, const QString& value);

}  // namespace AgendaLookups
