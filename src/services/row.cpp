/*
 * Fields live in one list, and indexOf finds a name by exact, case-sensitive comparison from the
 * front. Lookups, insert and remove go through it and take its -1 as absence. Since insert
 * overwrites a name it finds, names stay unique and the first match is the only one.
 */
#include "services/row.h"

Row::Row(std::initializer_list<Field> fields) {
    m_fields.reserve(qsizetype(fields.size()));
    for (const Field& field : fields) {
        // Going through insert lets a repeated name keep its first place and take its last value:
        // {A,1}, {B,2}, {A,3} becomes A=3, B=2.
        insert(field.first, field.second);
    }
}

qsizetype Row::indexOf(QStringView name) const {
    // Rows are small (tens of fields); a linear scan beats hashing here.
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].first == name) {
            return i;
        }
    }
    return -1;
}

QString Row::value(QStringView name) const {
    const qsizetype i = indexOf(name);
    return i < 0 ? QString() : m_fields[i].second;
}

QString Row::value(QStringView name, const QString& fallback) const {
    const qsizetype i = indexOf(name);
    // The fallback stands in only for an absent field; a present but empty one returns its empty
    // text.
    return i < 0 ? fallback : m_fields[i].second;
}

QString Row::firstPresent(std::initializer_list<QStringView> names) const {
    for (QStringView name : names) {
        const qsizetype i = indexOf(name);
        if (i >= 0) {
            return m_fields[i].second;
        }
    }
    return QString();
}

QString Row::firstNonBlank(std::initializer_list<QStringView> names) const {
    for (QStringView name : names) {
        const qsizetype i = indexOf(name);
        if (i >= 0 && !m_fields[i].second.trimmed().isEmpty()) {
            // Trimming serves the test only; the text is returned with its outer blanks.
            return m_fields[i].second;
        }
    }
    return QString();
}

void Row::insert(const QString& name, const QString& value) {
    const qsizetype i = indexOf(name);
    if (i >= 0) {
        m_fields[i].second = value;
    } else {
        m_fields.append({name, value});
    }
}

bool Row::remove(QStringView name) {
    const qsizetype i = indexOf(name);
    if (i < 0) {
        return false;
    }
    m_fields.removeAt(i);
    return true;
}

QStringList Row::keys() const {
    QStringList names;
    names.reserve(m_fields.size());
    for (const Field& field : m_fields) {
        names.append(field.first);
    }
    return names;
}
