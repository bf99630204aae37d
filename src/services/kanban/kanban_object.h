#pragma once

#include <QString>
#include <QStringView>
#include <utility>

#include "services/json_text_value.h"

// The members of a kanban object as the models read them: lookup by key, order kept.
// Setting a key that exists replaces its value in its place.
class KanbanObject {
public:
    KanbanObject() = default;
    explicit KanbanObject(JsonTextValue::Object members) : m_members(std::move(members)) {}

    bool contains(QStringView key) const { return indexOf(key) >= 0; }
    // The value under `key`, null when absent.
    JsonTextValue value(QStringView key) const;
    // The text form of the value; `absent` for an absent key or a null value.
    QString text(QStringView key, const QString& absent = {}) const;
    void insert(const QString& key, const JsonTextValue& value);

    const JsonTextValue::Object& members() const { return m_members; }
    qsizetype size() const { return m_members.size(); }

private:
    qsizetype indexOf(QStringView key) const;

    JsonTextValue::Object m_members;
};
