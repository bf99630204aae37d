#include "pos/models/pos_partial_close_line.h"

#include "pos/models/pos_money.h"
#include "services/base/format_exception.h"

PosPartialCloseLine PosPartialCloseLine::fromLinha(const LinhaPos& line, std::optional<Quantity> quantity) {
    return PosPartialCloseLine{
        .lineNumber = line.lineNumber,
        .documentLineNumber = line.documentLineNumber,
        .reference = line.reference,
        .description = line.description,
        .selectedQuantity = quantity,
        .ticketQuantity = PosMoney::readQuantity(line.quantity),
        .unitValue = line.unitValue,
        .lineTotal = line.lineTotal,
        .taxRate = line.taxRate,
        .flavours = line.flavours,
        .law = line.law,
    };
}

namespace {

// The line total for the selected quantity, in exact arithmetic: the total as read (to
// ten-thousandths) times selected / ticket quantity, both taken to thousandths, rounded
// once to cents. A missing quantity, or a ticket quantity that is not positive (or rounds
// to zero), keeps the whole total, rounded to cents from the text as written.
QString scaledTotal(const PosPartialCloseLine& line) {
    const std::optional<Quantity>& selected = line.selectedQuantity;
    const std::optional<Quantity>& ticket = line.ticketQuantity;
    if (!selected || !ticket || !ticket->isPositive())
        return PosMoney::formatMoney(PosMoney::readMoney(line.lineTotal));
    // A total that does not read counts as 0; one that reads but lies beyond the range
    // cannot be shared out.
    std::optional<MoneyTenThousandths> total = MoneyTenThousandths();
    if (const std::optional<DecimalText::Literal> text =
            DecimalText::read(line.lineTotal, DecimalText::Convention::Pos))
        total = MoneyTenThousandths::fromLiteral(*text);
    const std::optional<Money> part = total ? Money::ofRatio(*total, *selected, *ticket) : std::nullopt;
    if (!part)
        throw FormatException(QStringLiteral("Valor fora dos limites suportados."));
    return PosMoney::formatMoney(*part);
}

}  // namespace

LinhaPos PosPartialCloseLine::toLinhaPos() const {
    return LinhaPos{
        .lineNumber = lineNumber,
        .documentLineNumber = documentLineNumber,
        .reference = reference,
        .description = description,
        .quantity = selectedQuantity ? PosMoney::formatQuantity(*selectedQuantity) : QString(),
        .unitValue = unitValue,
        .lineTotal = scaledTotal(*this),
        .taxRate = taxRate,
        .flavours = flavours,
        .law = law,
    };
}
