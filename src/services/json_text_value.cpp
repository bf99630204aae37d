#include "services/json_text_value.h"

#include <QJsonArray>
#include <QJsonObject>

class JsonTextParser {
public:
    explicit JsonTextParser(const QString& text) : m_text(text) {}

    std::optional<JsonTextValue> document() {
        JsonTextValue value;
        skipBlanks();
        if (!parseValue(value, 0))
            return std::nullopt;
        skipBlanks();
        if (m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_at]; }

    void skipBlanks() {
        while (!atEnd() && (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r'))
            ++m_at;
    }

    bool literal(QStringView word) {
        if (QStringView(m_text).mid(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    bool parseValue(JsonTextValue& value, int depth) {
        if (depth > JsonTextValue::maxDepth || atEnd())
            return false;
        const QChar c = peek();
        if (c == u'{')
            return parseObject(value, depth);
        if (c == u'[')
            return parseArray(value, depth);
        if (c == u'"') {
            value.m_kind = JsonTextValue::Kind::String;
            return parseString(value.m_text);
        }
        if (c == u't' || c == u'f') {
            value.m_kind = JsonTextValue::Kind::Bool;
            value.m_text = c == u't' ? QStringLiteral("true") : QStringLiteral("false");
            return literal(value.m_text);
        }
        if (c == u'n') {
            value.m_kind = JsonTextValue::Kind::Null;
            return literal(u"null");
        }
        value.m_kind = JsonTextValue::Kind::Number;
        return parseNumber(value.m_text);
    }

    bool digits() {
        const qsizetype from = m_at;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9')
            ++m_at;
        return m_at > from;
    }

    bool parseNumber(QString& text) {
        const qsizetype from = m_at;
        if (peek() == u'-')
            ++m_at;
        if (peek() == u'0') {
            ++m_at;
        } else if (!digits()) {
            return false;
        }
        if (peek() == u'.') {
            ++m_at;
            if (!digits())
                return false;
        }
        if (peek() == u'e' || peek() == u'E') {
            ++m_at;
            if (peek() == u'+' || peek() == u'-')
                ++m_at;
            if (!digits())
                return false;
        }
        text = m_text.mid(from, m_at - from);
        return true;
    }

    bool hex4(char16_t& unit) {
        if (m_at + 4 > m_text.size())
            return false;
        bool ok = false;
        unit = char16_t(QStringView(m_text).mid(m_at, 4).toUInt(&ok, 16));
        m_at += 4;
        return ok;
    }

    bool parseString(QString& out) {
        ++m_at;  // the opening quote
        out.clear();
        while (!atEnd()) {
            const QChar c = m_text[m_at++];
            if (c == u'"')
                return true;
            if (c.unicode() < 0x20)
                return false;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd())
                return false;
            const QChar e = m_text[m_at++];
            switch (e.unicode()) {
                case u'"': out.append(u'"'); break;
                case u'\\': out.append(u'\\'); break;
                case u'/': out.append(u'/'); break;
                case u'b': out.append(u'\b'); break;
                case u'f': out.append(u'\f'); break;
                case u'n': out.append(u'\n'); break;
                case u'r': out.append(u'\r'); break;
                case u't': out.append(u'\t'); break;
                case u'u': {
                    char16_t unit = 0;
                    if (!hex4(unit))
                        return false;
                    out.append(QChar(unit));
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    bool parseArray(JsonTextValue& value, int depth) {
        value.m_kind = JsonTextValue::Kind::Array;
        ++m_at;
        skipBlanks();
        if (peek() == u']') {
            ++m_at;
            return true;
        }
        while (true) {
            JsonTextValue item;
            skipBlanks();
            if (!parseValue(item, depth + 1))
                return false;
            value.m_items.append(std::move(item));
            skipBlanks();
            if (peek() == u',') {
                ++m_at;
                continue;
            }
            if (peek() == u']') {
                ++m_at;
                return true;
            }
            return false;
        }
    }

    bool parseObject(JsonTextValue& value, int depth) {
        value.m_kind = JsonTextValue::Kind::Object;
        ++m_at;
        skipBlanks();
        if (peek() == u'}') {
            ++m_at;
            return true;
        }
        while (true) {
            skipBlanks();
            if (peek() != u'"')
                return false;
            QString name;
            if (!parseString(name))
                return false;
            skipBlanks();
            if (peek() != u':')
                return false;
            ++m_at;
            skipBlanks();
            JsonTextValue member;
            if (!parseValue(member, depth + 1))
                return false;
            value.m_members.append({std::move(name), std::move(member)});
            skipBlanks();
            if (peek() == u',') {
                ++m_at;
                continue;
            }
            if (peek() == u'}') {
                ++m_at;
                return true;
            }
            return false;
        }
    }

    const QString& m_text;
    qsizetype m_at = 0;
};

namespace {

QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'"': out += QStringLiteral("\\\""); break;
            case u'\\': out += QStringLiteral("\\\\"); break;
            case u'\n': out += QStringLiteral("\\n"); break;
            case u'\r': out += QStringLiteral("\\r"); break;
            case u'\t': out += QStringLiteral("\\t"); break;
            default:
                if (c.unicode() < 0x20)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    return out + u'"';
}

QString compact(const JsonTextValue& value) {
    switch (value.kind()) {
        case JsonTextValue::Kind::String:
            return quoted(value.text());
        case JsonTextValue::Kind::Array: {
            QStringList items;
            for (const JsonTextValue& item : value.items())
                items.append(compact(item));
            return u'[' + items.join(u',') + u']';
        }
        case JsonTextValue::Kind::Object: {
            QStringList members;
            for (const auto& [name, member] : value.members())
                members.append(quoted(name) + u':' + compact(member));
            return u'{' + members.join(u',') + u'}';
        }
        default:
            return value.text();
    }
}

}  // namespace

std::optional<JsonTextValue> JsonTextValue::parse(const QString& text) { return JsonTextParser(text).document(); }

JsonTextValue JsonTextValue::string(QString text) {
    JsonTextValue value;
    value.m_kind = Kind::String;
    value.m_text = std::move(text);
    return value;
}

JsonTextValue JsonTextValue::object(QList<Member> members) {
    JsonTextValue value;
    value.m_kind = Kind::Object;
    value.m_members = std::move(members);
    return value;
}

QString JsonTextValue::text() const {
    switch (m_kind) {
        case Kind::Null:
            return QStringLiteral("null");
        case Kind::Array:
        case Kind::Object:
            return compact(*this);
        default:
            return m_text;
    }
}

const JsonTextValue* JsonTextValue::member(QStringView name) const {
    for (const Member& m : m_members) {
        if (m.first == name)
            return &m.second;
    }
    return nullptr;
}

QJsonValue JsonTextValue::toJson() const {
    switch (m_kind) {
        case Kind::Null:
            return QJsonValue(QJsonValue::Null);
        case Kind::Bool:
            return m_text == u"true";
        case Kind::Number:
            return m_text.toDouble();
        case Kind::String:
            return m_text;
        case Kind::Array: {
            QJsonArray array;
            for (const JsonTextValue& item : m_items)
                array.append(item.toJson());
            return array;
        }
        case Kind::Object: {
            QJsonObject object;
            for (const auto& [name, member] : m_members) {
                if (!object.contains(name))
                    object.insert(name, member.toJson());
            }
            return object;
        }
    }
    return {};
}
