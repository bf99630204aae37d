#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "services/row.h"

// One entry of a back-office lookup (a payment term, a warehouse, a document series...):
// the code that is stored and sent back, and the text shown for it.
//
// Entries have no equality of their own: callers that need to match entries compare
// their codes, with the rule their list needs.
struct LookupValue {
    QString code;
    QString description;
};

// A constant column of a workspace table: its heading and the fields that may hold its
// value, tried in order.
struct NvColumn {
    QString label;
    QStringList keys;
    // An amount column: its values may come in more than one form (an article's price is
    // stored as it was typed), so lists show them through PtNumberFormat::amountText.
    bool amount = false;

    // The trimmed text of the first key whose value is present and not blank; "" when no
    // key gives one.
    QString value(const Row& row) const;
};

// The small shared helpers that turn back-office rows into pick-list entries.
namespace NvLookup {

// The description given to an entry that has none: "Sem descrição".
QString noDescription();

// One entry per row, in row order. The code is the trimmed text of the first code key
// whose value is present and not blank; the description likewise from the description
// keys, else noDescription(). Rows without a code are dropped; duplicates are kept.
QList<LookupValue> lookupRows(const QList<Row>& rows, const QStringList& codeKeys,
                              const QStringList& descriptionKeys);

// The entries to offer in a list that must keep `currentCode` selectable: entries with a
// blank code are skipped, and of the entries whose codes match (trimmed, case ignored)
// only the first is kept, unchanged. When the trimmed current code is not blank and no
// kept entry has it, an entry with that code and noDescription() is appended.
QList<LookupValue> lookupWithCurrent(const QList<LookupValue>& values, const QString& currentCode);

// The text that list filters compare: lower case, then the Portuguese accented letters
// "áàâãäéèêëíìîïóòôõöúùûüç" folded to "aaaaaeeeeiiiiooooouuuuc". No other letter changes
// (ñ stays ñ). A filter matches a label when searchText(label) contains
// searchText(filter), the filter taken as typed (not trimmed).
QString searchText(const QString& text);

}  // namespace NvLookup
