#pragma once

#include <QString>

#include "pos/models/app_config_enums.h"

// What the kind of terminal decides in the till: whether the position is an order card
// typed on the ordering screen, whether the lines live in the temporary entry store,
// whether the table is always "0", and the codes and captions that follow from that.
namespace ClassicTerminalRules {

// "balcao" and "varejo": the position is an order-card number; no table selector.
bool orderCard(PosTerminal terminal);
// "restaurante2" and "varejo": the lines are kept in the temporary entry store.
bool entryOnly(PosTerminal terminal);
// "mesaZero": the table is always "0".
bool mesaZero(PosTerminal terminal);
// Whether the table selector is offered: "restaurante" and "restaurante2".
bool choosesTable(PosTerminal terminal);
// "POS 1" ... "POS 4", "POS 0".
QString selectorLabel(PosTerminal terminal);
// Sent with every line change, temporary-store request and tax-number save: "-1" on the
// order-card kinds, else "00".
QString positionCode(PosTerminal terminal);
// "Comanda" on the order-card kinds, else "Posição".
QString positionLabel(PosTerminal terminal);
// The table of a till that has none chosen yet: "0", except on the order-card kinds.
QString startTable(PosTerminal terminal, const QString& mesa);

}  // namespace ClassicTerminalRules
