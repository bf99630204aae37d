/*
 * Finds members by a linear search in an ordered list, with -1 from indexOf meaning absent.
 * Inserting never adds a second member for a key, but a list given to the constructor is not
 * checked; if it repeats a key, the first one is used.
 */
#include "services/kanban/kanban_object.h"

qsizetype KanbanObject::indexOf(QStringView key) const {
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).first == key)
            return i;
    }
    return -1;
}

JsonTextValue KanbanObject::value(QStringView key) const {
    const qsizetype index = indexOf(key);
    return index >= 0 ? m_members.at(index).second : JsonTextValue();
}

QString KanbanObject::text(QStringView key, const QString& absent) const {
    const JsonTextValue v = value(key);
    return v.isNull() ? absent : v.textForm();
}

void KanbanObject::insert(const QString& key, const JsonTextValue& value) {
    const qsizetype index = indexOf(key);
    if (index >= 0)
        m_members[index].second = value;
    else
        m_members.append({key, value});
}
