#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <utility>
#include <variant>

// One value of a kanban payload as the back office wrote it: null, a truth value, a whole
// number, a real number, a text, a list or an object. Objects keep their keys in the
// order in which they first occurred; whole and real numbers stay apart (1 is not 1.0).
class KanbanValue {
public:
    enum class Type { Null, Bool, Integer, Real, Text, List, Object };
    using List = QList<KanbanValue>;
    using Member = std::pair<QString, KanbanValue>;
    using Object = QList<Member>;

    KanbanValue() = default;
    static KanbanValue boolean(bool value);
    static KanbanValue integer(qint64 value);
    static KanbanValue real(double value);
    static KanbanValue text(QString value);
    static KanbanValue list(List value);
    static KanbanValue object(Object value);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isList() const { return type() == Type::List; }
    bool isObject() const { return type() == Type::Object; }

    bool toBool() const;
    qint64 toInteger() const;
    double toReal() const;
    // The text of a text value; empty for the others (see textForm()).
    QString toText() const;
    // The elements of a list, the members of an object; empty for the others.
    List toList() const;
    Object toObject() const;

    // The display text: a text as it is, a whole number in decimal, a real number in the
    // shortest form that reads back with at least one decimal (1.0), true and false, a list
    // or an object in JSON form, and `nullText` for null.
    QString textForm(const QString& nullText = QStringLiteral("null")) const;

    bool operator==(const KanbanValue& other) const;
    bool operator!=(const KanbanValue& other) const { return !(*this == other); }

private:
    using Data = std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const List>,
                              std::shared_ptr<const Object>>;
    explicit KanbanValue(Data data) : m_data(std::move(data)) {}

    Data m_data;
};

// The members of an object as the models read them: lookup by key, order kept. Setting a
// key that exists replaces its value in its place.
class KanbanObject {
public:
    KanbanObject() = default;
    explicit KanbanObject(KanbanValue::Object members) : m_members(std::move(members)) {}

    bool contains(QStringView key) const { return indexOf(key) >= 0; }
    // The value under `key`, null when absent.
    KanbanValue value(QStringView key) const;
    // The text form of the value; `absent` for an absent key or a null value.
    QString text(QStringView key, const QString& absent = {}) const;
    void insert(const QString& key, const KanbanValue& value);

    const KanbanValue::Object& members() const { return m_members; }
    qsizetype size() const { return m_members.size(); }

private:
    qsizetype indexOf(QStringView key) const;

    KanbanValue::Object m_members;
};
