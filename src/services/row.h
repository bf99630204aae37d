#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

// One back-office record: field name to text, in the order in which the fields first
// appeared. Setting a field that exists replaces its value and keeps its position.
class Row {
public:
    using Field = std::pair<QString, QString>;
    using const_iterator = QList<Field>::const_iterator;

    Row() = default;
    Row(std::initializer_list<Field> fields);

    // True when the row has a field of that name, even an empty one.
    bool contains(QStringView name) const { return indexOf(name) >= 0; }
    // The field's text, or an empty text when the row has no such field.
    QString value(QStringView name) const;
    QString value(QStringView name, const QString& fallback) const;
    // The first of the names that the row has (present, even empty); empty when none.
    QString firstPresent(std::initializer_list<QStringView> names) const;
    // The first of the names whose trimmed text is not empty; empty when none.
    QString firstNonBlank(std::initializer_list<QStringView> names) const;

    void insert(const QString& name, const QString& value);
    bool remove(QStringView name);

    QStringList keys() const;
    qsizetype size() const { return m_fields.size(); }
    bool isEmpty() const { return m_fields.isEmpty(); }
    void reserve(qsizetype n) { m_fields.reserve(n); }

    const_iterator begin() const { return m_fields.cbegin(); }
    const_iterator end() const { return m_fields.cend(); }
    const QList<Field>& fields() const { return m_fields; }

    bool operator==(const Row& other) const { return m_fields == other.m_fields; }
    bool operator!=(const Row& other) const { return !(*this == other); }

private:
    qsizetype indexOf(QStringView name) const;

    QList<Field> m_fields;
};
