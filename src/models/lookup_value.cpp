/*
 * Reads codes and descriptions out of back-office rows and prepares them for pick lists. Column
 * values and lookup entries share one rule for choosing among several field names, so a field that
 * is present but blank never hides a later one that is filled.
 */
#include "models/lookup_value.h"

#include <QSet>

namespace {

// The trimmed text of the first key whose value is present and not blank, else "".
QString firstTrimmed(const Row& row, const QStringList& keys) {
    // With keys "Codigo" and "Entidade", a row holding "  " and "12" gives "12".
    for (const QString& key : keys) {
        const QString text = row.value(key).trimmed();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return {};
}

}  // namespace

QString NvColumn::value(const Row& row) const { return firstTrimmed(row, keys); }

namespace NvLookup {

QString noDescription() { return QStringLiteral("Sem descrição"); }

QList<LookupValue> lookupRows(const QList<Row>& rows, const QStringList& codeKeys,
                              const QStringList& descriptionKeys) {
    QList<LookupValue> values;
    values.reserve(rows.size());
    for (const Row& row : rows) {
        const QString code = firstTrimmed(row, codeKeys);
        if (code.isEmpty()) {
            continue;
        }
        QString description = firstTrimmed(row, descriptionKeys);
        if (description.isEmpty()) {
            description = noDescription();
        }
        values.append(LookupValue{code, description});
    }
    return values;
}

QList<LookupValue> lookupWithCurrent(const QList<LookupValue>& values, const QString& currentCode) {
    const QString current = currentCode.trimmed();
    QList<LookupValue> kept;
    kept.reserve(values.size() + 1);
    QSet<QString> seen;
    for (const LookupValue& value : values) {
        // The folded code serves only for comparing: " A1 " and "a1" count as the same, and the
        // first is kept with its own spacing and case.
        const QString code = value.code.trimmed().toLower();
        if (code.isEmpty() || seen.contains(code)) {
            continue;
        }
        seen.insert(code);
        kept.append(value);
    }
    if (!current.isEmpty() && !seen.contains(current.toLower())) {
        kept.append(LookupValue{current, noDescription()});
    }
    return kept;
}

QString searchText(const QString& text) {
    // The two strings are paired by position and must stay equally long: "é" is at index 5, where
    // the plain string has "e". Lowering the case first lets "É" match too.
    static const QString accented = QStringLiteral("áàâãäéèêëíìîïóòôõöúùûüç");
    static const QString plain = QStringLiteral("aaaaaeeeeiiiiooooouuuuc");
    QString folded = text.toLower();
    for (QChar& c : folded) {
        const qsizetype at = accented.indexOf(c);
        if (at >= 0) {
            c = plain.at(at);
        }
    }
    return folded;
}

}  // namespace NvLookup
