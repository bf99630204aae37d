#include "pos/models/pos_partial_close_line.h"

#include "pos/models/pos_money.h"

PosPartialCloseLine PosPartialCloseLine::fromLinha(const LinhaPos& line, double quantity) {
    return PosPartialCloseLine{
        .lineNumber = line.lineNumber,
        .documentLineNumber = line.documentLineNumber,
        .reference = line.reference,
        .description = line.description,
        .selectedQuantity = quantity,
        .ticketQuantity = PosMoney::parseMoney(line.quantity),
        .unitValue = line.unitValue,
        .lineTotal = line.lineTotal,
        .taxRate = line.taxRate,
        .flavours = line.flavours,
        .law = line.law,
    };
}

LinhaPos PosPartialCloseLine::toLinhaPos() const {
    const double factor = ticketQuantity <= 0 ? 1.0 : selectedQuantity / ticketQuantity;
    return LinhaPos{
        .lineNumber = lineNumber,
        .documentLineNumber = documentLineNumber,
        .reference = reference,
        .description = description,
        .quantity = PosMoney::formatQuantity(selectedQuantity),
        .unitValue = unitValue,
        .lineTotal = PosMoney::formatMoney(PosMoney::parseMoney(lineTotal) * factor),
        .taxRate = taxRate,
        .flavours = flavours,
        .law = law,
    };
}
