#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

// The text rules of the document form's own fields: the date and time validators, where
// their pickers open and what they write, and the company header as plain text.
namespace DocumentFieldRules {

// "Obrigatório" for a blank required date; "Use uma data válida (aaaa-mm-dd)" for a text
// that is not an existing date written strictly as yyyy-MM-dd; none when valid.
std::optional<QString> dateError(const QString& text, bool required);
// "Use uma hora válida (hh:mm)" unless blank or hh:mm (00-23) with optional seconds.
std::optional<QString> timeError(const QString& text);

// A date written strictly as yyyy-MM-dd (an invalid date otherwise).
QDate strictDate(const QString& text);
// Where the date picker opens: the text as yyyy-MM-dd, dd/MM/yyyy or "dd / MM / yyyy",
// else today.
QDate pickerDate(const QString& text, QDate today);
// The first date the picker offers and the last.
QDate firstPickerDate();
QDate lastPickerDate();
// Where the time picker opens: the hour and the minute read from the text split at ":",
// each falling back to `now`'s.
QTime pickerTime(const QString& text, QTime now);
// A chosen time as the field holds it: "09:05".
QString timeText(QTime time);

// The company header (HTML) as plain text: line breaks for "br" and closing "p", "div"
// and "tr" tags, other tags and "&nbsp;" as blanks, "&amp;" as "&", runs of blanks
// collapsed, trimmed.
QString plainHeaderText(const QString& html);
// Its non-blank lines, trimmed: the first is the company's name.
QStringList headerLines(const QString& html);

}  // namespace DocumentFieldRules
