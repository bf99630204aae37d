/*
 * Reads JSON text into a tree of values and writes such values as compact JSON, display text or
 * Qt's JSON. The parser walks the text once with a single index; each step leaves it just past
 * what it read, and a false from one step ends the whole parse without a value. Number texts go
 * through `number`, which keeps the literal beside the converted value, so that text() repeats
 * what was written while comparison looks at the value alone. Lists and objects sit behind shared
 * pointers to const data, so copies of a value share their children.
 */
#include "services/json_text_value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Recursive descent that looks one character ahead and never backs up. After a false, the index
// and the output arguments hold whatever was reached and are not to be used. The index is not
// reset, so one parser serves one call of document().
class JsonTextParser {
public:
    explicit JsonTextParser(const QString& text) : m_text(text) {}

    std::optional<JsonTextValue> document() {
        JsonTextValue value;
        skipBlanks();
        if (!parseValue(value, 0))
            return std::nullopt;
        skipBlanks();
        // Anything but blanks after the value refuses the text, so "1 2" gives no value instead of
        // 1.
        if (m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    bool atEnd() const { return m_at >= m_text.size(); }
    // At the end this is the null character, which equals none of the characters the parser tests
    // for, so callers may compare without asking atEnd() first.
    QChar peek() const { return atEnd() ? QChar() : m_text[m_at]; }

    void skipBlanks() {
        while (!atEnd() && (peek() == u' ' || peek() == u'\t' || peek() == u'\n' || peek() == u'\r'))
            ++m_at;
    }

    bool literal(QStringView word) {
        // Near the end mid() gives a shorter view, so "tru" simply differs from "true" and nothing
        // is read past the text.
        if (QStringView(m_text).mid(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    bool parseValue(JsonTextValue& value, int depth) {
        // The outermost value has depth 0 and each level adds one, so 65 lists inside one another
        // pass when the innermost is empty, and a further level is refused. This bounds the
        // recursion here, and that of the writers for parsed values.
        if (depth > JsonTextValue::maxDepth || atEnd())
            return false;
        const QChar c = peek();
        if (c == u'{')
            return parseObject(value, depth);
        if (c == u'[')
            return parseArray(value, depth);
        if (c == u'"') {
            QString text;
            if (!parseString(text))
                return false;
            value = JsonTextValue::string(std::move(text));
            return true;
        }
        if (c == u't' || c == u'f') {
            // The value is set from the first letter alone; the word is checked next, and when it
            // fails the false makes the callers drop the value.
            value = JsonTextValue::boolean(c == u't');
            return literal(c == u't' ? u"true" : u"false");
        }
        if (c == u'n') {
            value = JsonTextValue();
            return literal(u"null");
        }
        // What starts no other kind is tried as a number, so a stray character fails in digits().
        QStringView number;
        if (!parseNumber(number))
            return false;
        value = JsonTextValue::number(number);
        return true;
    }

    bool digits() {
        const qsizetype from = m_at;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9')
            ++m_at;
        return m_at > from;
    }

    bool parseNumber(QStringView& text) {
        const qsizetype from = m_at;
        if (peek() == u'-')
            ++m_at;
        // A leading zero stands alone: "012" reads as 0 and leaves "12", which the caller then
        // refuses because neither a separator, a closing bracket nor the end follows.
        if (peek() == u'0') {
            ++m_at;
        } else if (!digits()) {
            return false;
        }
        if (peek() == u'.') {
            ++m_at;
            // The point needs a digit after it, as the exponent does below: "1." and "1e+" are
            // refused.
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
        // Only a view into the parsed text; `number` makes its own copy of the literal.
        text = QStringView(m_text).mid(from, m_at - from);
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
        // Callers have already seen the quote at the index, so it is skipped unchecked.
        ++m_at;  // the opening quote
        out.clear();
        while (!atEnd()) {
            const QChar c = m_text[m_at++];
            if (c == u'"')
                return true;
            // Control characters may come only as escapes; a raw line break inside a string
            // refuses the text.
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
                    // An escape yields one UTF-16 unit. A character beyond U+FFFF comes as two
                    // escapes, and appending D83D and then DE00 forms U+1F600 without any joining
                    // step.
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
        JsonTextValue::List items;
        const bool read = parseItems(items, depth);
        value = JsonTextValue::list(std::move(items));
        return read;
    }

    bool parseItems(JsonTextValue::List& items, int depth) {
        ++m_at;
        skipBlanks();
        // The empty list is settled before the loop, because in the loop a value must follow each
        // comma: "[]" passes, while "[1,]" fails when parseValue meets the bracket.
        if (peek() == u']') {
            ++m_at;
            return true;
        }
        while (true) {
            JsonTextValue item;
            skipBlanks();
            if (!parseValue(item, depth + 1))
                return false;
            items.append(std::move(item));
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
        JsonTextValue::Object members;
        const bool read = parseMembers(members, depth);
        value = JsonTextValue::object(std::move(members));
        return read;
    }

    // A name that repeats is kept twice, in its places; member() finds the first.
    bool parseMembers(JsonTextValue::Object& members, int depth) {
        ++m_at;
        skipBlanks();
        if (peek() == u'}') {
            ++m_at;
            return true;
        }
        while (true) {
            skipBlanks();
            // Also what refuses a comma before the closing brace, since after a comma the next
            // round wants a name.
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
            members.append({std::move(name), std::move(member)});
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

    // A reference, so the text must outlive the parser; parse() uses a temporary parser within one
    // expression for that reason.
    const QString& m_text;
    qsizetype m_at = 0;
};

}  // namespace

namespace {

// A number that no double holds (the conversion refused it): beyond the range, the sign's
// infinity; so near zero that it reads as zero, zero with its sign. The decimal exponent
// of its first significant digit tells which.
double outOfRange(QStringView number) {
    const bool negative = number.startsWith(u'-');
    const qsizetype start = negative ? 1 : 0;
    // indexOf gives -1 for the letter that is absent, so the larger result is the exponent's
    // position, or -1 when there is none.
    const qsizetype end = std::max(number.indexOf(u'e'), number.indexOf(u'E'));
    const QStringView mantissa = end < 0 ? number.mid(start) : number.mid(start, end - start);
    qint64 exponent = 0;
    if (end >= 0) {
        QStringView digits = number.mid(end + 1);
        const bool down = digits.startsWith(u'-');
        if (down || digits.startsWith(u'+'))
            digits = digits.mid(1);
        // Capped at 2^40 so that an exponent of many digits cannot overflow; ten times the cap
        // still fits 64 bits.
        for (const QChar d : digits)
            exponent = std::min<qint64>(exponent * 10 + (d.unicode() - u'0'), qint64(1) << 40);
        if (down)
            exponent = -exponent;
    }
    const qsizetype point = mantissa.indexOf(u'.');
    const qsizetype wholeDigits = point < 0 ? mantissa.size() : point;
    qsizetype leadingZeros = 0;  // before the first significant digit, the point not counted
    for (const QChar d : mantissa) {
        if (d == u'.')
            continue;
        if (d != u'0')
            break;
        ++leadingZeros;
    }
    // For "0.001e400" this is 400 + 1 - 3 - 1 = 397, so infinity; for "-12e-400" it is -400 + 2 -
    // 0 - 1 = -399, so negative zero. Comparing with 0 is enough because only refused numbers come
    // here, and those lie far to one side or the other.
    const bool beyond = exponent + qint64(wholeDigits) - qint64(leadingZeros) - 1 > 0;
    const double magnitude = beyond ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// The shortest form that reads back, with at least one decimal.
QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    // JSON has no such words. They show up in the display text, while text() still gives the
    // literal of a number such as 1e400 when it was read from text.
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Keeps a real apart from a whole number: 1.0 comes out of the conversion as "1" and gets its
    // ".0" back. A form with an exponent already shows that it is real.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// A JSON string: quotes, backslashes and control characters escaped.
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
    switch (value.type()) {
        // Texts need their own case because text() gives them bare, without quotes.
        case JsonTextValue::Type::Text:
            return quoted(value.toText());
        case JsonTextValue::Type::List: {
            QStringList items;
            for (const JsonTextValue& item : value.items())
                items.append(compact(item));
            return u'[' + items.join(u',') + u']';
        }
        case JsonTextValue::Type::Object: {
            QStringList members;
            for (const auto& [name, member] : value.members())
                members.append(quoted(name) + u':' + compact(member));
            return u'{' + members.join(u',') + u'}';
        }
        // Only null, truth values and numbers get here. Lists and objects must stay out, since
        // their text() calls this function again and would never end.
        default:
            return value.text();
    }
}

// The display form's quotes: only the quote and the backslash are escaped.
QString displayQuoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar ch : text) {
        if (ch == u'"' || ch == u'\\')
            out += u'\\';
        out += ch;
    }
    return out + u'"';
}

// A text is quoted inside a list or an object, though it stands bare on its own. Nested nulls are
// written "null" even when the outer call was given another null text.
QString displayElement(const JsonTextValue& value) {
    return value.isText() ? displayQuoted(value.toText()) : value.textForm();
}

}  // namespace

std::optional<JsonTextValue> JsonTextValue::parse(const QString& text) { return JsonTextParser(text).document(); }

// The alternative stored decides the type: type() casts the variant's index, so the alternatives
// of Data and the names of Type must stay in the same order.
JsonTextValue JsonTextValue::boolean(bool value) { return JsonTextValue(Data(value)); }
JsonTextValue JsonTextValue::integer(qint64 value) { return JsonTextValue(Data(value)); }
JsonTextValue JsonTextValue::real(double value) { return JsonTextValue(Data(value)); }
JsonTextValue JsonTextValue::string(QString value) { return JsonTextValue(Data(std::move(value))); }

JsonTextValue JsonTextValue::list(List value) {
    // The children are const once stored, so sharing them between copies cannot let one copy
    // change another.
    return JsonTextValue(Data(std::make_shared<const List>(std::move(value))));
}

JsonTextValue JsonTextValue::object(Object value) {
    return JsonTextValue(Data(std::make_shared<const Object>(std::move(value))));
}

JsonTextValue JsonTextValue::number(QStringView literal) {
    JsonTextValue value;
    // "350" is whole and "350.0" is real. "9223372036854775808" looks whole but is one above the
    // 64-bit maximum, so toLongLong refuses it and it becomes a real below.
    const bool whole = !literal.contains(u'.') && !literal.contains(u'e') && !literal.contains(u'E');
    bool ok = false;
    if (whole) {
        const qint64 integer = literal.toLongLong(&ok);
        if (ok)
            value = JsonTextValue::integer(integer);
    }
    // Still false both for a literal with a point or an exponent and for a whole one that did not
    // fit.
    if (!ok) {
        const double real = literal.toDouble(&ok);
        value = JsonTextValue::real(ok ? real : outOfRange(literal));
    }
    // Set last, because the assignments above replace the whole value, its literal included.
    value.m_literal = literal.toString();
    return value;
}

bool JsonTextValue::toBool() const { return type() == Type::Bool && std::get<bool>(m_data); }

qint64 JsonTextValue::toInteger() const {
    if (type() == Type::Integer)
        return std::get<qint64>(m_data);
    // The conversion cuts the fraction off towards zero: 2.9 gives 2 and -2.9 gives -2.
    return type() == Type::Real ? qint64(std::get<double>(m_data)) : 0;
}

double JsonTextValue::toReal() const {
    if (type() == Type::Real)
        return std::get<double>(m_data);
    // A double holds whole numbers exactly up to 2^53; beyond that the result may be rounded, as
    // 9007199254740993 becomes 9007199254740992.
    return type() == Type::Integer ? double(std::get<qint64>(m_data)) : 0.0;
}

QString JsonTextValue::toText() const { return type() == Type::Text ? std::get<QString>(m_data) : QString(); }

const JsonTextValue::List& JsonTextValue::items() const {
    // The shared empty list lets callers loop over a value of another type without testing it
    // first. For a real list the reference points into the shared data and lasts only while some
    // value still holds it.
    static const List none;
    return type() == Type::List ? *std::get<std::shared_ptr<const List>>(m_data) : none;
}

const JsonTextValue::Object& JsonTextValue::members() const {
    static const Object none;
    return type() == Type::Object ? *std::get<std::shared_ptr<const Object>>(m_data) : none;
}

const JsonTextValue* JsonTextValue::member(QStringView name) const {
    // A linear search in written order, so the first of repeated names wins. A value that is no
    // object has no members here and gives nullptr.
    for (const Member& m : members()) {
        if (m.first == name)
            return &m.second;
    }
    return nullptr;
}

QString JsonTextValue::text() const {
    switch (type()) {
        case Type::Null:
            return QStringLiteral("null");
        case Type::Integer:
        case Type::Real:
            // Only `number` stores a literal; values made by `integer` or `real` have none and
            // take the display form.
            return m_literal.isEmpty() ? textForm() : m_literal;
        case Type::List:
        case Type::Object:
            return compact(*this);
        default:
            return textForm();
    }
}

QString JsonTextValue::textForm(const QString& nullText) const {
    switch (type()) {
        case Type::Null:
            return nullText;
        case Type::Bool:
            return toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case Type::Integer:
            return QString::number(std::get<qint64>(m_data));
        case Type::Real:
            return realText(std::get<double>(m_data));
        case Type::Text:
            return std::get<QString>(m_data);
        case Type::List: {
            QStringList parts;
            for (const JsonTextValue& element : items())
                parts.append(displayElement(element));
            return u'[' + parts.join(u',') + u']';
        }
        case Type::Object: {
            QStringList parts;
            for (const Member& member : members())
                parts.append(displayQuoted(member.first) + u':' + displayElement(member.second));
            return u'{' + parts.join(u',') + u'}';
        }
    }
    return nullText;
}

QJsonValue JsonTextValue::toJson() const {
    switch (type()) {
        case Type::Null:
            return QJsonValue(QJsonValue::Null);
        case Type::Bool:
            return toBool();
        case Type::Integer:
        case Type::Real:
            // Whole numbers pass through a double too, so those beyond 2^53 may lose their last
            // digits here.
            return m_literal.isEmpty() ? toReal() : m_literal.toDouble();
        case Type::Text:
            return toText();
        case Type::List: {
            QJsonArray array;
            for (const JsonTextValue& item : items())
                array.append(item.toJson());
            return array;
        }
        case Type::Object: {
            QJsonObject object;
            for (const auto& [name, member] : members()) {
                // insert() would replace an earlier member of the same name; the test keeps the
                // first, as member() does, so {"a":1,"a":2} gives 1.
                if (!object.contains(name))
                    object.insert(name, member.toJson());
            }
            return object;
        }
    }
    return {};
}

bool JsonTextValue::operator==(const JsonTextValue& other) const {
    if (type() != other.type())
        return false;
    // Lists and objects are compared by content, because comparing m_data would compare the shared
    // pointers and call two equal lists made separately different. The order of members counts, so
    // {"a":1,"b":2} differs from {"b":2,"a":1}. Literals stay out of it: 1.0 equals 1.00, while 1
    // and 1.0 already differ by type.
    switch (type()) {
        case Type::List:
            return items() == other.items();
        case Type::Object:
            return members() == other.members();
        default:
            return m_data == other.m_data;
    }
}
