#include "pos/services/transport/pos_envelope.h"

#include "services/norvane_config.h"
#include "services/norvane_service.h"

void PosEnvelope::appendElement(QString& out, QStringView name, QStringView value) {
    out += u'<';
    out += name;
    out += u'>';
    out += NorvaneService::xmlText(value);
    out += u"</";
    out += name;
    out += u'>';
}

QString PosEnvelope::wrap(Form form, QStringView operation, QStringView content) {
    QString body;
    body.reserve(content.size() + 320);
    if (form == Form::full) {
        body +=
            u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            u"<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            u"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";
    } else {
        body += u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";
    }
    body += u"<soap:Body><";
    body += operation;
    body += u" xmlns=\"";
    body += NorvaneService::xmlText(NorvaneConfig::serviceNamespace());
    body += u"\">";
    body += content;
    body += u"</";
    body += operation;
    body += u"></soap:Body></soap:Envelope>";
    return body;
}

QString PosEnvelope::mob(Form form, const QString& sessionId, const QString& comId, const QString& action,
                         const QString& version, const std::optional<QString>& query,
                         const QList<Field>& fields) {
    QString content;
    content.reserve(256 + fields.size() * 32);
    appendElement(content, u"Session", sessionId);
    content += u"<job><xml ComId=\"";
    content += NorvaneService::xmlText(comId);
    content += u"\">";
    appendElement(content, u"Action", action);
    appendElement(content, u"Version", version);
    if (query) {
        appendElement(content, u"Query", *query);
    }
    for (const auto& [name, value] : fields) {
        appendElement(content, name, value);
    }
    content += u"</xml></job>";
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
