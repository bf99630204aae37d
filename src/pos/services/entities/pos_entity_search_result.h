#pragma once

#include <QString>

// A customer as the till takes it from the customer search (and makes itself from a
// ticket or a tax-number look-up): four texts, empty rather than absent.
struct PosEntitySearchResult {
    QString code;
    QString name;
    QString taxId;  // trimmed; "999999990" for a Portuguese customer without one
    QString email;  // the first e-mail address of the customer, trimmed

    bool operator==(const PosEntitySearchResult& other) const = default;
};
