/*
 * Accepts HTTPS connections on the local host, reads the country code and number out of each SOAP
 * request and writes back the answer chosen for them. accept() wraps each socket in an
 * HttpConnection, whose ready signal leads to handle(); that records the request, picks the answer
 * and either parks it or passes it to answer(), which builds the bytes with body() and sends them
 * at once or after a delay. listen() has to succeed before port() and host() give a usable
 * address.
 */
#include "vies_stand_in.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QXmlStreamReader>

#include "http_connection.h"

namespace {

// kTypes serves both ways: it filters the elements read from a request and is the namespace
// written into the reply. kEnvelope is only written.
const QString kEnvelope = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kTypes = QStringLiteral("urn:ec.europa.eu:taxud:vies:services:checkVat:types");

}  // namespace

QByteArray ViesStandIn::Request::header(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    // A header sent twice, with a and then b, comes back as "a, b"; an absent one gives an empty
    // array.
    return values.join(", ");
}

ViesStandIn::ViesStandIn(QObject* parent) : QObject(parent) {
    m_default.name = QStringLiteral("Empresa Demonstração, Lda");
    m_default.address = QStringLiteral("Rua do Comércio 10\n1100-150 Lisboa");
}

ViesStandIn::~ViesStandIn() = default;

bool ViesStandIn::listen(const TestCertificate& certificate, quint16 port) {
    // Returning before the server is made leaves port() at 0. When the port asked for is 0, the
    // system picks a free one and port() reports the real number.
    if (!certificate.isValid())
        return false;
    m_server = new QSslServer(this);
    m_server->setSslConfiguration(certificate.serverConfiguration());
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, &ViesStandIn::accept);
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 ViesStandIn::port() const { return m_server ? m_server->serverPort() : 0; }

QString ViesStandIn::host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

void ViesStandIn::setAnswer(const QString& countryCode, const QString& number, const Answer& answer) {
    m_answers.insert(countryCode + u':' + number, answer);
}

void ViesStandIn::accept() {
    while (m_server && m_server->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
        if (!socket)
            continue;
        auto* connection = new HttpConnection(socket, this);
        connect(connection, &HttpConnection::requestReady, this,
                [this, connection](const HttpConnection::Request& request) {
                    handle(connection, request.target, request.headers, request.body);
                });
    }
}

void ViesStandIn::handle(HttpConnection* connection, const QByteArray& target,
                         const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body) {
    Request request{headers, target, body, {}, {}};
    QXmlStreamReader xml(body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.namespaceUri() != kTypes)
            continue;
        if (xml.name() == u"countryCode")
            request.countryCode = xml.readElementText();
        else if (xml.name() == u"vatNumber")
            request.vatNumber = xml.readElementText();
    }
    // The request is recorded and announced before its path and XML are checked, so those answered
    // with 404 are in requests() too. The answer is looked up after the signal, so a directly
    // connected slot can still set it.
    m_requests.append(request);
    emit requestReceived();
    if (target != "/taxation_customs/vies/services/checkVatService" || xml.hasError()) {
        connection->respond(404, QByteArrayLiteral("not found"), QByteArrayLiteral("text/plain"));
        return;
    }
    const Answer chosen = m_answers.value(request.countryCode + u':' + request.vatNumber, m_default);
    // The answer is fixed at this point: a later setAnswer() does not change one already held.
    if (m_holding) {
        m_held.append({connection, chosen, request.countryCode, request.vatNumber});
        return;
    }
    answer(connection, chosen, request.countryCode, request.vatNumber);
}

void ViesStandIn::releaseHeld() {
    // The list is emptied before anything is sent, so heldCount() is 0 at once. Holding itself
    // stays as it was, and a connection deleted in the meantime has become null and is skipped.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held& h : held) {
        if (h.connection)
            answer(h.connection, h.answer, h.countryCode, h.number);
    }
}

void ViesStandIn::answer(HttpConnection* connection, const Answer& answer, const QString& countryCode,
                         const QString& number) {
    const int status = answer.kind == Kind::fault ? 500 : 200;
    const QByteArray bytes = body(answer, countryCode, number);
    if (answer.kind == Kind::slow || answer.delayMs > 0) {
        // The connection is the timer's context, so the reply is dropped if the connection is
        // deleted first. A slow answer with delayMs 0 still waits for the event loop.
        QTimer::singleShot(answer.delayMs, connection, [connection, status, bytes] {
            connection->respond(status, bytes, QByteArrayLiteral("text/xml; charset=utf-8"));
        });
        return;
    }
    connection->respond(status, bytes, QByteArrayLiteral("text/xml; charset=utf-8"));
}

QByteArray ViesStandIn::body(const Answer& answer, const QString& countryCode, const QString& number) {
    if (answer.kind == Kind::notXml)
        return QByteArrayLiteral("<html><body>Service unavailable");
    QString content;
    if (answer.kind == Kind::fault) {
        content = QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode>"
                                 "<faultstring>MS_UNAVAILABLE</faultstring></soap:Fault>");
    } else {
        // The extra digit makes the echo differ from what was sent: 123456789 comes back as
        // 1234567899.
        const QString echoed = answer.kind == Kind::wrongEcho ? number + u'9' : number;
        QString valid = QStringLiteral("true");
        if (answer.kind == Kind::notValid)
            valid = QStringLiteral("false");
        else if (answer.kind == Kind::odd)
            valid = QStringLiteral("maybe");
        content = QStringLiteral("<ns2:checkVatResponse xmlns:ns2=\"%1\">").arg(kTypes);
        content += QStringLiteral("<ns2:countryCode>%1</ns2:countryCode>").arg(countryCode.toHtmlEscaped());
        content += QStringLiteral("<ns2:vatNumber>%1</ns2:vatNumber>").arg(echoed.toHtmlEscaped());
        content += QStringLiteral("<ns2:requestDate>2026-03-14+01:00</ns2:requestDate>");
        content += QStringLiteral("<ns2:valid>%1</ns2:valid>").arg(valid);
        // A notValid answer goes out with nil fields even if a name and address were set for it.
        if (answer.kind == Kind::nilFields || answer.kind == Kind::notValid) {
            content += QStringLiteral("<ns2:name xsi:nil=\"true\" "
                                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>");
            content += QStringLiteral("<ns2:address xsi:nil=\"true\" "
                                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>");
        } else {
            // Escaping keeps a name such as "A & B" from breaking the XML.
            content += QStringLiteral("<ns2:name>%1</ns2:name>").arg(answer.name.toHtmlEscaped());
            content += QStringLiteral("<ns2:address>%1</ns2:address>").arg(answer.address.toHtmlEscaped());
        }
        content += QStringLiteral("</ns2:checkVatResponse>");
    }
    return (QStringLiteral("<env:Envelope xmlns:env=\"%1\"><env:Header/><env:Body>").arg(kEnvelope) + content +
            QStringLiteral("</env:Body></env:Envelope>"))
        .toUtf8();
}
