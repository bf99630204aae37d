/*
 * Maps the kind of terminal to the till's behaviour through functions without state. The yes-or-no
 * rules name the kinds they cover, and the position and start-table functions build on them, so a
 * change to one rule also moves the codes and captions derived from it. The groups overlap:
 * `varejo` both takes order cards and keeps its lines in the entry store.
 */
#include "pos/services/till/classic_terminal_rules.h"

namespace ClassicTerminalRules {

bool orderCard(PosTerminal terminal) { return terminal == PosTerminal::balcao || terminal == PosTerminal::varejo; }

bool entryOnly(PosTerminal terminal) {
    return terminal == PosTerminal::restaurante2 || terminal == PosTerminal::varejo;
}

bool mesaZero(PosTerminal terminal) { return terminal == PosTerminal::mesaZero; }

bool choosesTable(PosTerminal terminal) {
    return terminal == PosTerminal::restaurante || terminal == PosTerminal::restaurante2;
}

QString selectorLabel(PosTerminal terminal) {
    switch (terminal) {
        case PosTerminal::restaurante:
            return QStringLiteral("POS 1");
        case PosTerminal::restaurante2:
            return QStringLiteral("POS 2");
        case PosTerminal::balcao:
            return QStringLiteral("POS 3");
        case PosTerminal::varejo:
            return QStringLiteral("POS 4");
        case PosTerminal::mesaZero:
            return QStringLiteral("POS 0");
    }
    // Reached only by a value outside the cases above. Without a default label, compilers can warn
    // when a new kind is not handled.
    return QStringLiteral("POS");
}

QString positionCode(PosTerminal terminal) { return orderCard(terminal) ? QStringLiteral("-1") : QStringLiteral("00"); }

QString positionLabel(PosTerminal terminal) {
    return orderCard(terminal) ? QStringLiteral("Comanda") : QStringLiteral("Posição");
}

QString startTable(PosTerminal terminal, const QString& mesa) {
    // Tested first, so a table passed in is ignored on this kind. An order-card terminal keeps an
    // empty table, which lets the card number be taken from the position text at the tap.
    if (mesaZero(terminal))
        return QStringLiteral("0");
    if (choosesTable(terminal) && mesa.trimmed().isEmpty())
        return QStringLiteral("0");
    return mesa;
}

}  // namespace ClassicTerminalRules
