#pragma once

#include <QString>

// One line of the ticket panel: an article row with the texts of the rows that belong to
// it (complements, flavours) as its detail.
struct LinhaUI {
    QString reference;    // of the article row, unchanged
    QString description;  // of the article row, unchanged
    QString quantity;     // "2", "1,500"
    QString total;        // the article row's line total: two decimals, decimal comma
    QString detail;       // the detail texts, one a line (empty when none)

    friend bool operator==(const LinhaUI&, const LinhaUI&) = default;
};
