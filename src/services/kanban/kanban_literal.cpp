/*
 * Reads text by recursive descent in a single pass: value() looks at the next character and hands
 * over to object(), list(), string() or scalar(), and the first two call value() again for what
 * they contain. All of them advance one shared position, which is also the offset reported when
 * fail() throws. The depth counter bounds the recursion. Parsing succeeds only if nothing but
 * blanks follows the top value.
 */
#include "services/kanban/kanban_literal.h"

#include "services/kanban/kanban_format_error.h"
#include "services/kanban/kanban_object.h"

namespace {

bool isWordStart(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
}

bool isWordPart(QChar ch) { return isWordStart(ch) || (ch.unicode() >= u'0' && ch.unicode() <= u'9'); }

bool isDigit(QChar ch) { return ch.unicode() >= u'0' && ch.unicode() <= u'9'; }

}  // namespace

JsonTextValue KanbanLiteral::parse(const QString& text) {
    KanbanLiteral reader(text);
    JsonTextValue result = reader.value();
    reader.space();
    // Without this test, trailing text such as the second value in "1 2" would be silently
    // ignored.
    if (!reader.atEnd())
        reader.fail();
    return result;
}

void KanbanLiteral::fail() const { throw KanbanFormatError(m_text, m_position); }

void KanbanLiteral::space() {
    // Skips control characters as well as blanks; a non-breaking space is not skipped and leads to
    // a rejection.
    while (!atEnd() && m_text.at(m_position).unicode() <= 32)
        ++m_position;
}

// Consumes the token only on a match, but skips the blanks before it either way, so a following
// fail() points at the unexpected character.
bool KanbanLiteral::take(QChar token) {
    space();
    if (!atEnd() && m_text.at(m_position) == token) {
        ++m_position;
        return true;
    }
    return false;
}

JsonTextValue KanbanLiteral::value() {
    space();
    // The limit comes before anything of the deeper value is read.
    if (++m_depth > maxDepth)
        fail();
    if (atEnd())
        fail();
    JsonTextValue result;
    const QChar ch = m_text.at(m_position);
    // take() has already consumed the bracket when object() or list() starts, whereas string()
    // still finds its opening quote and needs it to know the closing one.
    if (take(u'{'))
        result = object();
    else if (take(u'['))
        result = list();
    else if (ch == u'"' || ch == u'\'')
        result = JsonTextValue::string(string());
    else
        result = scalar();
    --m_depth;
    return result;
}

JsonTextValue KanbanLiteral::object() {
    KanbanObject members;
    for (;;) {
        // Tested at the start of each round, this accepts both "{}" and a comma before the closing
        // brace; "{,}" fails because a comma cannot start a key.
        if (take(u'}'))
            return JsonTextValue::object(members.members());
        space();
        if (atEnd())
            fail();
        QString key;
        const QChar ch = m_text.at(m_position);
        if (ch == u'"' || ch == u'\'') {
            key = string();
        } else if (isWordStart(ch)) {
            const qsizetype start = m_position;
            while (!atEnd() && isWordPart(m_text.at(m_position)))
                ++m_position;
            key = m_text.mid(start, m_position - start);
        } else {
            fail();
        }
        if (!take(u':'))
            fail();
        // A repeated key keeps its first place and takes the last value: {a:1,b:2,a:3} gives a 3,
        // then b 2.
        members.insert(key, value());
        if (take(u'}'))
            return JsonTextValue::object(members.members());
        if (!take(u','))
            fail();
    }
}

JsonTextValue KanbanLiteral::list() {
    JsonTextValue::List elements;
    for (;;) {
        if (take(u']'))
            return JsonTextValue::list(elements);
        elements.append(value());
        if (take(u']'))
            return JsonTextValue::list(elements);
        if (!take(u','))
            fail();
    }
}

QString KanbanLiteral::string() {
    const QChar mark = m_text.at(m_position++);
    QString out;
    for (;;) {
        if (atEnd())
            fail();
        const QChar ch = m_text.at(m_position++);
        // Only the quote that opened the text ends it, so the other kind may stand inside
        // unescaped.
        if (ch == mark)
            return out;
        if (ch != u'\\') {
            out += ch;
            continue;
        }
        if (atEnd())
            fail();
        const QChar escaped = m_text.at(m_position++);
        switch (escaped.unicode()) {
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'u': {
                // The position moves to the end first, so a cut-off escape is reported at the end
                // of the text; wrong digits are reported at the first of the four.
                if (m_text.size() - m_position < 4) {
                    m_position = m_text.size();
                    fail();
                }
                bool ok = false;
                const QStringView digits = QStringView(m_text).mid(m_position, 4);
                const uint code = digits.toUInt(&ok, 16);
                // toUInt accepts a sign or blanks; four hexadecimal digits are required.
                for (const QChar d : digits) {
                    // Setting bit 0x20 maps A to F onto a to f, so one range covers both cases.
                    if (!isDigit(d) && !((d.unicode() | 0x20) >= u'a' && (d.unicode() | 0x20) <= u'f'))
                        ok = false;
                }
                if (!ok)
                    fail();
                // One UTF-16 code unit is added per escape; a character beyond 16 bits arrives as
                // two escapes whose units form a surrogate pair.
                out += QChar(char16_t(code));
                m_position += 4;
                break;
            }
            default:
                // Any other escaped character stands for itself, which covers quotes, the
                // backslash and the slash.
                out += escaped;
        }
    }
}

JsonTextValue KanbanLiteral::scalar() {
    const qsizetype start = m_position;
    // Scans ahead with a local position, so a lone "-" is reported where it begins.
    qsizetype p = start;
    const qsizetype n = m_text.size();
    if (p < n && m_text.at(p) == u'-')
        ++p;
    const qsizetype digitsStart = p;
    while (p < n && isDigit(m_text.at(p)))
        ++p;
    if (p > digitsStart) {
        if (p < n && m_text.at(p) == u'.') {
            ++p;
            while (p < n && isDigit(m_text.at(p)))
                ++p;
        }
        if (p < n && (m_text.at(p) == u'e' || m_text.at(p) == u'E')) {
            qsizetype q = p + 1;
            if (q < n && (m_text.at(q) == u'+' || m_text.at(q) == u'-'))
                ++q;
            const qsizetype expStart = q;
            while (q < n && isDigit(m_text.at(q)))
                ++q;
            // An exponent counts only with digits: "2e+" reads as 2 and leaves the position at
            // "e", where the caller then rejects the text.
            if (q > expStart)
                p = q;
        }
        const QStringView number = QStringView(m_text).mid(start, p - start);
        m_position = p;
        return JsonTextValue::number(number);
    }
    const QStringView rest = QStringView(m_text).mid(start);
    // Only the start is compared, so "truex" yields true and the caller fails at the "x".
    if (rest.startsWith(u"true")) {
        m_position = start + 4;
        return JsonTextValue::boolean(true);
    }
    if (rest.startsWith(u"false")) {
        m_position = start + 5;
        return JsonTextValue::boolean(false);
    }
    if (rest.startsWith(u"null")) {
        m_position = start + 4;
        return JsonTextValue();
    }
    fail();
}
