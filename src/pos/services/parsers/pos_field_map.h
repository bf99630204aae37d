#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "services/row.h"

// Every field of a POS reply, flattened: field name to text, in the order in which each
// name was first stored. Setting a name that exists replaces its text and keeps its
// position. Lookups are hashed, so a reply with many distinct field names still reads
// in linear time.
class PosFieldMap {
public:
    using Field = std::pair<QString, QString>;
    using const_iterator = QList<Field>::const_iterator;

    bool contains(const QString& name) const { return m_index.contains(name); }
    // The field's text, or an empty text when there is no such field.
    QString value(const QString& name) const;

    void insert(const QString& name, const QString& value);

    QStringList keys() const;
    qsizetype size() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.isEmpty(); }

    const_iterator begin() const { return m_fields.cbegin(); }
    const_iterator end() const { return m_fields.cend(); }
    const QList<Field>& fields() const { return m_fields; }

    // The same fields as a Row, in the same order (a Row finds its fields by scanning,
    // so this is meant for maps of ordinary size).
    Row toRow() const;

    bool operator==(const PosFieldMap& other) const { return m_fields == other.m_fields; }
    bool operator!=(const PosFieldMap& other) const { return !(*this == other); }

private:
    QList<Field> m_fields;
    QHash<QString, qsizetype> m_index;
};
