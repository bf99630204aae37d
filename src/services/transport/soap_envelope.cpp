/*
 * Builds the text of a request in two steps that the caller joins: values are escaped first, then
 * wrap() puts the finished content inside the envelope. The escapes go through the source text
 * once, one UTF-16 unit at a time, and share one test for what XML cannot carry.
 */
#include "services/transport/soap_envelope.h"

#include "services/base/norvane_config.h"

namespace {

// U+0085 lies between the two ranges and goes out as it is.
bool isEscapedControl(char16_t c) { return (c >= 0x7F && c <= 0x84) || (c >= 0x86 && c <= 0x9F); }

// Characters that XML 1.0 cannot carry in any form, not even as a reference: the control
// characters but tab, line feed and carriage return, U+FFFE, U+FFFF and a surrogate
// without its pair. A value pasted from another program can hold them; they are dropped.
// `i` stands on a surrogate pair's first half: the caller then takes both halves.
bool isForbidden(QStringView text, qsizetype i) {
    const char16_t c = text[i].unicode();
    if (c < 0x20)
        return c != u'\t' && c != u'\n' && c != u'\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return true;
    // Each half of a pair is tested on its own turn: the first looks ahead, the second looks back,
    // and both are kept. A view that cuts a pair in two therefore loses the half it holds.
    if (QChar::isHighSurrogate(c))
        return i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode());
    if (QChar::isLowSurrogate(c))
        return i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode());
    return false;
}

// Replacements go to the output and are never read again, so their "&" is not escaped twice. Text
// that was escaped before is: "&amp;" becomes "&amp;amp;".
void appendXmlText(QString& out, QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
            case u'&':
                out += u"&amp;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'\'':
                out += u"&apos;";
                break;
            default:
                if (!isForbidden(text, i))
                    out += c;
        }
    }
}

void appendCompact(QString& out, QStringView text, bool attribute) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'&') {
            out += u"&amp;";
        } else if (c == u'<') {
            // XML forbids "]]>" in text, so "a]]>b" becomes "a]]&gt;b" while "a>b" stays. The test
            // on i keeps the look back inside the text.
            out += u"&lt;";
        } else if (c == u'>' && i >= 2 && text[i - 1] == u']' && text[i - 2] == u']') {
            out += u"&gt;";
        } else if (attribute && c == u'"') {
            out += u"&quot;";
        } else if (isEscapedControl(c)) {
            out += u"&#x";
            // Only the digits are put in upper case; the "x" must stay lower case in a reference,
            // as in "&#x9F;".
            out += QString::number(c, 16).toUpper();
            out += u';';
        } else if (!isForbidden(text, i)) {
            out += QChar(c);
        }
    }
}

}  // namespace

// Adds to what `out` already holds, so a caller can build its content in one string.
void SoapEnvelope::appendEscaped(QString& out, Escape rule, QStringView text) {
    switch (rule) {
        case Escape::xmlText:
            appendXmlText(out, text);
            return;
        case Escape::compactText:
            appendCompact(out, text, false);
            return;
        case Escape::compactAttribute:
            appendCompact(out, text, true);
            return;
    }
}

QString SoapEnvelope::escape(Escape rule, QStringView text) {
    QString escaped;
    escaped.reserve(text.size() + 16);
    appendEscaped(escaped, rule, text);
    return escaped;
}

// The operation is written twice and not escaped, so it must be a valid element name. Elements of
// the content without a prefix or a namespace of their own fall into the service namespace.
QString SoapEnvelope::wrap(Form form, QStringView operation, QStringView content) {
    QString body;
    body.reserve(content.size() + 320);
    switch (form) {
        case Form::erp:
            // The declaration names UTF-8, so the returned string has to be encoded as UTF-8 when
            // it is sent.
            body +=
                u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";
            break;
        case Form::posFull:
            body +=
                u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                u"<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                u"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";
            break;
        case Form::posCompact:
            body += u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";
            break;
    }
    body += u"<soap:Body><";
    body += operation;
    body += u" xmlns=\"";
    // The namespace stands in a quoted attribute, where a bare quote, "&" or "<" would break the
    // envelope.
    appendXmlText(body, NorvaneConfig::serviceNamespace());
    body += u"\">";
    body += content;
    body += u"</";
    body += operation;
    body += u"></soap:Body></soap:Envelope>";
    return body;
}
