/*
 * Builds option lists and starting codes from the lookup rows of one kind. The filter functions
 * use a row's code exactly as stored, while firstCode() and choiceOptions() bring it to its normal
 * form with code() first. A value from one side therefore need not match the other: a stored "01"
 * is "01" in the filter and "1" in the editor.
 */
#include "services/agenda/agenda_lookups.h"

#include <QSet>

namespace AgendaLookups {

QString code(const QString& text, const QString& fallback) {
    const QString trimmed = text.trimmed();
    bool whole = false;
    // A number too large for 64 bits does not convert and stays as trimmed text.
    const qlonglong number = trimmed.toLongLong(&whole);
    if (whole)
        return QString::number(number);
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString firstCode(const QList<Row>& lookups, const QString& kind) {
    QString first;
    bool any = false;
    for (const Row& row : lookups) {
        if (row.value(u"Kind") != kind)
            continue;
        // The empty fallback keeps a blank code from passing for "0" and ending the search: with
        // the codes "3" and "", the result is "3".
        const QString normal = code(row.value(u"Code"), QString());
        if (normal == u"0")
            return QStringLiteral("0");
        if (!any)
            first = code(row.value(u"Code"), QStringLiteral("0"));
        any = true;
    }
    return any ? first : QStringLiteral("0");
}

QList<LookupValue> filterOptions(const QList<Row>& lookups, const QString& kind) {
    QList<LookupValue> options{{QStringLiteral("%"), QStringLiteral("<Todos>")}};
    for (const Row& row : lookups) {
        if (row.value(u"Kind") == kind)
            options.append({row.value(u"Code"), row.value(u"Description")});
    }
    return options;
}

QString shownFilter(const QList<Row>& lookups, const QString& kind, const QString& value) {
    for (const Row& row : lookups) {
        if (row.value(u"Kind") == kind && row.value(u"Code") == value)
            return value;
    }
    return QStringLiteral("%");
}

QList<LookupValue> choiceOptions(const QList<Row>& lookups, const QString& kind, const QString& value) {
    QList<LookupValue> options;
    QSet<QString> seen;
    for (const Row& row : lookups) {
        if (row.value(u"Kind") != kind)
            continue;
        const QString normal = code(row.value(u"Code"), QString());
        if (seen.contains(normal))
            continue;
        seen.insert(normal);
        options.append({normal, row.value(u"Description")});
    }
    // `value` is compared as it comes, so it should be in normal form already; "01" beside a row
    // "1" would add a second option.
    if (!seen.contains(value))
        options.prepend({value, value});
    return options;
}

}  // namespace AgendaLookups
