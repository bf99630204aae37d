#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// A JSON value read as written: numbers keep their text (350 and 350.0 stay apart) and
// objects keep the order of their members. Readers of outside JSON that need either use
// this instead of QJsonDocument.
class JsonTextValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<QString, JsonTextValue>;

    static constexpr int maxDepth = 64;

    // The value of `text` (blanks around it allowed); none when it is not one JSON value
    // or nests deeper than maxDepth.
    static std::optional<JsonTextValue> parse(const QString& text);
    static JsonTextValue string(QString text);
    static JsonTextValue object(QList<Member> members);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isString() const { return m_kind == Kind::String; }
    // String: its text; number: its literal ("350.0"); true/false; null: "null"; arrays and
    // objects: their compact JSON text.
    QString text() const;
    const QList<JsonTextValue>& items() const { return m_items; }
    const QList<Member>& members() const { return m_members; }
    // The first member of that name, or nullptr.
    const JsonTextValue* member(QStringView name) const;
    // For drawing and the like: the value as Qt's JSON holds it.
    QJsonValue toJson() const;

private:
    friend class JsonTextParser;

    Kind m_kind = Kind::Null;
    QString m_text;  // String, Number, Bool
    QList<JsonTextValue> m_items;
    QList<Member> m_members;
};
