#pragma once

#include <QString>
#include <optional>

#include "pos/models/linha_pos.h"
#include "services/decimal.h"

// A ticket line with the quantity chosen for a partial close of the ticket.
struct PosPartialCloseLine {
    QString lineNumber{};
    QString documentLineNumber{};
    QString reference{};
    QString description{};
    // The quantity to close; nothing when none was given or it did not read, which the
    // request refuses.
    std::optional<Quantity> selectedQuantity{};
    // The ticket line's quantity; nothing when its text does not read.
    std::optional<Quantity> ticketQuantity{};
    QString unitValue{};
    QString lineTotal{};  // the total of the whole ticket quantity
    QString taxRate{};
    QString flavours{};
    QString law{};

    // The line's texts with the quantity to close; the ticket quantity is read from the
    // line's quantity text.
    static PosPartialCloseLine fromLinha(const LinhaPos& line, std::optional<Quantity> quantity);

    // The ticket line for the selected quantity: the quantity written as a quantity and
    // the line total scaled by selected / ticket quantity (the whole total when either
    // quantity is missing or the ticket quantity is not positive), exactly and rounded once
    // to cents, half away from zero. A total that leaves the range of Money raises
    // FormatException.
    LinhaPos toLinhaPos() const;

    friend bool operator==(const PosPartialCloseLine&, const PosPartialCloseLine&) = default;
};
