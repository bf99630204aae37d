#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// A JSON value read as written: null, a truth value, a whole number, a real number, a
// text, a list or an object. Objects keep the order of their members, whole and real
// numbers stay apart (1 is not 1.0) and a number read from text keeps its literal (350
// and 350.0 stay apart). Two readers make it: the strict JSON reader here (parse) and the
// lenient reader of the kanban boards (KanbanLiteral). Readers of outside JSON that need
// order or literals use this instead of QJsonDocument.
class JsonTextValue {
public:
    enum class Type { Null, Bool, Integer, Real, Text, List, Object };
    using List = QList<JsonTextValue>;
    using Member = std::pair<QString, JsonTextValue>;
    using Object = QList<Member>;

    static constexpr int maxDepth = 64;

    // The value of `text` as strict JSON (blanks around it allowed); none when it is not one
    // JSON value or nests deeper than maxDepth.
    static std::optional<JsonTextValue> parse(const QString& text);

    JsonTextValue() = default;
    static JsonTextValue boolean(bool value);
    static JsonTextValue integer(qint64 value);
    static JsonTextValue real(double value);
    // A number read from text: whole when the literal has no point and no exponent and fits
    // 64 bits, else real. A real beyond the range of a double is the sign's infinity; one
    // too near zero is zero with its sign. The literal is kept.
    static JsonTextValue number(QStringView literal);
    static JsonTextValue string(QString value);
    static JsonTextValue list(List value);
    static JsonTextValue object(Object value);

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Real; }
    bool isText() const { return type() == Type::Text; }
    bool isList() const { return type() == Type::List; }
    bool isObject() const { return type() == Type::Object; }

    bool toBool() const;
    qint64 toInteger() const;
    double toReal() const;
    // The text of a text value; empty for the others (see text() and textForm()).
    QString toText() const;
    // The elements of a list, the members of an object; empty for the others.
    const List& items() const;
    const Object& members() const;
    List toList() const { return items(); }
    Object toObject() const { return members(); }
    // The first member of that name, or nullptr.
    const JsonTextValue* member(QStringView name) const;

    // As written: a text as it is, a number's literal ("350.0"; a number made here in the
    // form of textForm), true, false, null, lists and objects as compact JSON.
    QString text() const;
    // The display text: a text as it is, a whole number in decimal, a real number in the
    // shortest form that reads back with at least one decimal (1.0), true and false, a list
    // or an object in JSON form, and `nullText` for null.
    QString textForm(const QString& nullText = QStringLiteral("null")) const;
    // For drawing and the like: the value as Qt's JSON holds it.
    QJsonValue toJson() const;

    // Equal types and values; a number's literal does not count.
    bool operator==(const JsonTextValue& other) const;
    bool operator!=(const JsonTextValue& other) const { return !(*this == other); }

private:
    using Data = std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const List>,
                              std::shared_ptr<const Object>>;
    explicit JsonTextValue(Data data) : m_data(std::move(data)) {}

    Data m_data;
    QString m_literal;  // a number read from text
};
