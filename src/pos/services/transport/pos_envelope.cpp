/*
 * Writes the XML text of a request by appending to one string. full and compact merely choose the
 * form for mob, which builds the content in a fixed order and passes it to wrap for the
 * surrounding envelope. Values are escaped as they are appended, while names and finished content
 * go in unchanged.
 */
#include "pos/services/transport/pos_envelope.h"

#include "services/transport/soap_envelope.h"

// Adds to the end of `out` without clearing it, so calls in a row write sibling elements.
void PosEnvelope::appendElement(QString& out, QStringView name, QStringView value) {
    out += u'<';
    out += name;
    out += u'>';
    SoapEnvelope::appendEscaped(out, SoapEnvelope::Escape::xmlText, value);
    out += u"</";
    out += name;
    out += u'>';
}

QString PosEnvelope::wrap(Form form, QStringView operation, QStringView content) {
    return SoapEnvelope::wrap(form == Form::full ? SoapEnvelope::Form::posFull : SoapEnvelope::Form::posCompact,
                              operation, content);
}

QString PosEnvelope::mob(Form form, const QString& sessionId, const QString& comId, const QString& action,
                         const QString& version, const std::optional<QString>& query,
                         const QList<Field>& fields) {
    QString content;
    // An estimate that spares reallocations; longer content still fits, since the string grows as
    // needed.
    content.reserve(256 + fields.size() * 32);
    appendElement(content, u"Session", sessionId);
    content += u"<job><xml ComId=\"";
    // The id is an attribute, which appendElement cannot write, so the escaping is called
    // directly.
    SoapEnvelope::appendEscaped(content, SoapEnvelope::Escape::xmlText, comId);
    content += u"\">";
    appendElement(content, u"Action", action);
    appendElement(content, u"Version", version);
    if (query) {
        appendElement(content, u"Query", *query);
    }
    // Fields keep the order of the list, and a name given twice is written twice.
    for (const auto& [name, value] : fields) {
        appendElement(content, name, value);
    }
    content += u"</xml></job>";
    // The content is complete XML by now; escaping it again would turn its tags into text.
    return wrap(form, u"Mob", content);
}

QString PosEnvelope::full(const QString& sessionId, const QString& comId, const QString& action,
                          const QString& version, const std::optional<QString>& query,
                          const QList<Field>& fields) {
    return mob(Form::full, sessionId, comId, action, version, query, fields);
}

QString PosEnvelope::compact(const QString& sessionId, const QString& comId, const QString& action,
                             const QString& version, const std::optional<QString>& query,
                             const QList<Field>& fields) {
    return mob(Form::compact, sessionId, comId, action, version, query, fields);
}
