#pragma once

#include <QString>

// A line change that the back office did not confirm, or refused: the article of the tap
// and the message the cashier reads. The till keeps it until the cashier dismisses it or
// reloads the ticket, and the ticket panel marks the article meanwhile.
struct ClassicUnconfirmedLine {
    QString reference;
    QString description;
    QString text;  // the failure, naming the article

    friend bool operator==(const ClassicUnconfirmedLine&, const ClassicUnconfirmedLine&) = default;
};
