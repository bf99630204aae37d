#pragma once

#include <QString>
#include <optional>

// What the state of an open document ("Estado") still allows, and why not: the form
// disables what is refused and gives the reason as the control's tooltip.
namespace DocumentState {

// The title of the form's header: "Documento 123 · Fechado" (the state left out when
// unknown); empty without a number.
QString title(const QString& number, const QString& state);

// Why the document can no longer be saved, closed or have its lines changed: it is closed
// or cancelled. Nothing while it is open.
std::optional<QString> changeRefusal(const QString& state);

// Why it cannot be cancelled: it has been cancelled already. A closed document can.
std::optional<QString> cancelRefusal(const QString& state);

// Whether its A4 print is offered: it is closed.
bool printable(const QString& state);

}  // namespace DocumentState
