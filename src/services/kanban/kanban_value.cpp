/*
 * Holds one payload value in a variant and offers typed reads, a display text and a comparison by
 * content, with an ordered key lookup over the members of an object. type() steers all of it: the
 * getters, textForm() and operator== ask it before they touch the variant. A getter that does not
 * fit the type gives false, zero or something empty instead of failing. Lists and objects sit
 * behind shared pointers to const data, so copies share them and none can change another.
 */
#include "services/kanban/kanban_value.h"

#include <QLocale>
#include <cmath>

KanbanValue KanbanValue::boolean(bool value) { return KanbanValue(Data(value)); }
KanbanValue KanbanValue::integer(qint64 value) { return KanbanValue(Data(value)); }
KanbanValue KanbanValue::real(double value) { return KanbanValue(Data(value)); }
KanbanValue KanbanValue::text(QString value) { return KanbanValue(Data(std::move(value))); }

KanbanValue KanbanValue::list(List value) {
    return KanbanValue(Data(std::make_shared<const List>(std::move(value))));
}

KanbanValue KanbanValue::object(Object value) {
    return KanbanValue(Data(std::make_shared<const Object>(std::move(value))));
}

// The variant's index is the type, so the alternatives of Data and the enumerators of Type must
// stay in the same order; a new type goes to the same place in both.
KanbanValue::Type KanbanValue::type() const { return static_cast<Type>(m_data.index()); }

bool KanbanValue::toBool() const { return type() == Type::Bool && std::get<bool>(m_data); }

qint64 KanbanValue::toInteger() const {
    if (type() == Type::Integer)
        return std::get<qint64>(m_data);
    // A real number loses its fraction toward zero, 2.9 giving 2 and -2.9 giving -2. A text is not
    // converted, even if it holds digits.
    return type() == Type::Real ? qint64(std::get<double>(m_data)) : 0;
}

double KanbanValue::toReal() const {
    if (type() == Type::Real)
        return std::get<double>(m_data);
    return type() == Type::Integer ? double(std::get<qint64>(m_data)) : 0.0;
}

QString KanbanValue::toText() const { return type() == Type::Text ? std::get<QString>(m_data) : QString(); }

KanbanValue::List KanbanValue::toList() const {
    return type() == Type::List ? *std::get<std::shared_ptr<const List>>(m_data) : List();
}

KanbanValue::Object KanbanValue::toObject() const {
    return type() == Type::Object ? *std::get<std::shared_ptr<const Object>>(m_data) : Object();
}

namespace {

QString realText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The shortest form of 1.0 is "1", which would look like the whole number, so ".0" is added. A
    // form with an exponent, such as 1e+20, already shows that it is real.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar ch : text) {
        if (ch == u'"' || ch == u'\\')
            out += u'\\';
        out += ch;
    }
    return out + u'"';
}

}  // namespace

QString KanbanValue::textForm(const QString& nullText) const {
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
            // Texts are quoted only inside a list or an object. Elements use the default null
            // text, so 1, "a" and null give [1,"a",null] even when the caller passed an empty
            // `nullText`.
            for (const KanbanValue& element : *std::get<std::shared_ptr<const List>>(m_data))
                parts.append(element.type() == Type::Text ? quoted(element.toText()) : element.textForm());
            return u'[' + parts.join(u',') + u']';
        }
        case Type::Object: {
            QStringList parts;
            for (const Member& member : *std::get<std::shared_ptr<const Object>>(m_data)) {
                const KanbanValue& v = member.second;
                parts.append(quoted(member.first) + u':' + (v.type() == Type::Text ? quoted(v.toText()) : v.textForm()));
            }
            return u'{' + parts.join(u',') + u'}';
        }
    }
    return nullText;
}

// Comparing the variants alone would compare the addresses of lists and objects, so those are
// compared by content. The order of members counts, and 1 differs from 1.0 because their types
// differ.
bool KanbanValue::operator==(const KanbanValue& other) const {
    if (type() != other.type())
        return false;
    switch (type()) {
        case Type::List:
            return toList() == other.toList();
        case Type::Object:
            return toObject() == other.toObject();
        default:
            return m_data == other.m_data;
    }
}

// Searches from the front with an exact, case-sensitive comparison and gives -1 for an absent key.
qsizetype KanbanObject::indexOf(QStringView key) const {
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).first == key)
            return i;
    }
    return -1;
}

// Null comes back both for an absent key and for a stored null; contains() tells them apart.
KanbanValue KanbanObject::value(QStringView key) const {
    const qsizetype index = indexOf(key);
    return index >= 0 ? m_members.at(index).second : KanbanValue();
}

QString KanbanObject::text(QStringView key, const QString& absent) const {
    const KanbanValue v = value(key);
    return v.isNull() ? absent : v.textForm();
}

void KanbanObject::insert(const QString& key, const KanbanValue& value) {
    const qsizetype index = indexOf(key);
    if (index >= 0)
        m_members[index].second = value;
    else
        m_members.append({key, value});
}
