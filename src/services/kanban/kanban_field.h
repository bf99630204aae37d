#pragma once

#include <QList>
#include <QString>

#include "services/kanban/kanban_object.h"
#include "services/row.h"

// One field of a card's data form: the decoded field object of a "Kanban.Read" row and
// the row's "Stamp", which travels back with every change of the field.
class KanbanField {
public:
    KanbanField() = default;
    KanbanField(KanbanObject values, QString stamp) : m_values(std::move(values)), m_stamp(std::move(stamp)) {}

    // "bind": the name under which the value is edited and sent.
    QString id() const;
    // "value" as the back office sent it, empty when absent.
    QString value() const;
    QString label() const;
    // "type" in lower case, "text" when absent.
    QString type() const;
    // The editor the type asks for: a pick-list ("lov"), a colour ("color"), a date, a
    // progress bar ("progress"), a text area ("textarea"), a password, else a line of text.
    enum class Editor { List, Colour, Date, Progress, TextArea, Password, Line };
    Editor editor() const;
    // The pick-list options: rows of "Code" and "Label".
    QList<Row> options() const;
    bool required() const;
    bool readOnly() const;
    // The entry describes a form object, not a value: never edited, never sent.
    bool object() const;
    const QString& stamp() const { return m_stamp; }

    // Whether the type takes a number ("numeric", "number", "money", "percent").
    bool numeric() const;

    const KanbanObject& values() const { return m_values; }

private:
    KanbanObject m_values;
    QString m_stamp;
};
