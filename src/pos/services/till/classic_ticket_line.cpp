#include "pos/services/till/classic_ticket_line.h"

#include "pos/services/till/pos_pedido_utils.h"
#include "services/decimal_text.h"

ClassicTicketLine ClassicTicketLine::fromLinhaUI(const LinhaUI& line) {
    return ClassicTicketLine{line.reference, line.description, line.detail, line.quantity,
                             Money::read(line.total, DecimalText::Convention::Till).value_or(Money())};
}

QList<ClassicTicketLine> ClassicTicketLine::fromRows(const QList<LinhaPos>& rows) {
    QList<ClassicTicketLine> lines;
    for (const LinhaUI& line : agruparLinhas(rows))
        lines.append(fromLinhaUI(line));
    return lines;
}
