#pragma once

#include <QList>
#include <optional>

#include "pos/services/till/classic_ticket_line.h"
#include "services/decimal.h"

// What the ticket panel shows: the grouped lines and the ticket's sums. A sum is none
// where the till does not know it (the temporary tickets of the entry-only terminals carry
// no net value and no tax).
struct ClassicTicketPanelData {
    QList<ClassicTicketLine> lines;
    std::optional<Money> subtotal;  // sum of the net line values
    std::optional<Money> tax;       // sum of the line taxes
    std::optional<Money> total;     // sum of the line totals

    friend bool operator==(const ClassicTicketPanelData&, const ClassicTicketPanelData&) = default;
};
