#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "services/row.h"

// The rules of the sub-record dialog that depend on the kind of record (its title): the
// label and lock of each key, and the checks a record passes before it is saved.
namespace EntityDialogRules {

// "Codigo_MM" is "Modelo", ...; any other key is its own label with "_" as blanks.
QString label(const QString& key);
// Whether the key's input is locked: always in a read-only dialog and for the codes, and
// for the variable and the contact type of an existing record (a "Data" text).
bool locked(const QString& key, bool readOnly, const Row& values);
// The typed passwords, shown masked.
bool masked(const QString& key);
// Whether the key takes a decimal number (the price's limits, value and discount).
bool decimal(const QString& title, const QString& key);
// The keys that must not be blank before a save.
QStringList requiredKeys(const QString& title);

// Checks the record before it is saved; a price's numbers are rewritten in place with
// "." as the decimal point (those before a refused one keep their rewritten text). Gives
// the message of the first failed check (not yet localized), or none.
std::optional<QString> check(const QString& title, Row& record);

// The line of a read-only access: its level waits for the back office.
QString accessLevelNote();
// The text of the delete confirmation: "Confirma a eliminação de " + title + "?".
QString deleteQuestion(const QString& title);

}  // namespace EntityDialogRules
