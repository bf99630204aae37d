#pragma once

#include <QList>
#include <QString>

#include "pos/models/linha_pos.h"
#include "pos/services/till/linha_ui.h"
#include "services/decimal.h"

// One line of the till's ticket panel, made from a grouped line (agruparLinhas).
struct ClassicTicketLine {
    QString reference;
    QString description;
    QString detail;    // one detail text a line; empty when none
    QString quantity;  // as the grouping writes it
    Money total;       // the grouped line total read back with the till's number reader

    static ClassicTicketLine fromLinhaUI(const LinhaUI& line);
    // The panel lines of a ticket's rows: agruparLinhas, then one line each.
    static QList<ClassicTicketLine> fromRows(const QList<LinhaPos>& rows);

    friend bool operator==(const ClassicTicketLine&, const ClassicTicketLine&) = default;
};
