#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

// The SOAP 1.1 envelope of the back office's "Mob" operation, shared by the POS requests:
//
//   <soap:Envelope ...><soap:Body><Mob xmlns="<service namespace>">
//     <Session>session id</Session>
//     <job><xml ComId="request id">
//       <Action>..</Action><Version>..</Version>[<Query>..</Query>]<field>..</field>...
//     </xml></job>
//   </Mob></soap:Body></soap:Envelope>
//
// written on one line. Every value, the ComId attribute included, is escaped with
// NorvaneService::xmlText and placed as given (callers trim where their request says so);
// an empty value is an element with a start and an end tag, never a self-closing one.
// Element names are placed as given: they are the request's own constants.
class PosEnvelope {
public:
    using Field = std::pair<QString, QString>;  // element name, value

    // SoapEnvelope's posFull and posCompact forms.
    enum class Form {
        // XML declaration, and the prefixes soap, xsi and xsd declared on the envelope.
        full,
        // No declaration, only the soap prefix.
        compact,
    };

    // `query` absent: no Query element at all; present and empty: an empty one.
    static QString mob(Form form, const QString& sessionId, const QString& comId, const QString& action,
                       const QString& version, const std::optional<QString>& query,
                       const QList<Field>& fields);
    static QString full(const QString& sessionId, const QString& comId, const QString& action,
                        const QString& version, const std::optional<QString>& query,
                        const QList<Field>& fields = {});
    static QString compact(const QString& sessionId, const QString& comId, const QString& action,
                           const QString& version, const std::optional<QString>& query,
                           const QList<Field>& fields = {});

    // The envelope around one operation element in the service namespace, whose content is
    // placed without change (it must be well-formed XML already).
    static QString wrap(Form form, QStringView operation, QStringView content);

    // <name>escaped value</name>.
    static void appendElement(QString& out, QStringView name, QStringView value);

private:
    PosEnvelope() = delete;
};
