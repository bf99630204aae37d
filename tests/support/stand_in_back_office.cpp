/*
 * Plays a SOAP service, with optional plain GET routes, over HTTPS on 127.0.0.1. A request goes
 * through handle(), which parses and records it, tries the GET routes, checks the protocol, lets a
 * fault plan or script shape the reply, and otherwise asks the operation's own method, which uses
 * handlers first and fixtures second. render() turns the result into bytes and deliver() sends
 * them, at once, late or not at all. Sessions, scripts, held answers and kept "Mob" answers belong
 * to the object and are shared by its connections. listen() must succeed before endpoint() is of
 * use.
 */
#include "stand_in_back_office.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QUuid>
#include <QXmlStreamReader>
#include <exception>
#include <utility>

#include "http_connection.h"
#include "services/base/norvane_config.h"

namespace {

const QString soapEnvelopeNamespace = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QByteArray servicePath = "/service.asmx";
const QByteArray soapContentType = "text/xml; charset=utf-8";
// Bounds the recursion of readElement(). The children of the operation element are level 1; a
// child inside an element of level 32 is skipped and the request is refused.
constexpr int maxNesting = 32;

// Escapes for element text and for a double-quoted attribute, since render() also puts the
// namespace through it.
QString xmlText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
            case '&':
                escaped += QLatin1String("&amp;");
                break;
            case '<':
                escaped += QLatin1String("&lt;");
                break;
            case '>':
                escaped += QLatin1String("&gt;");
                break;
            case '"':
                escaped += QLatin1String("&quot;");
                break;
            case '\r':
                escaped += QLatin1String("&#xD;");
                break;  // a parser would turn a bare CR into LF
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Client-sent text quoted in a fault: readable, and never a whole body.
QString quoted(const QByteArray& bytes) {
    // The limit counts bytes, so a multi-byte character cut at the edge comes out as a replacement
    // character.
    QString text = QString::fromUtf8(bytes.left(200));
    if (bytes.size() > 200) {
        text += QStringLiteral("...");
    }
    return text;
}

// The content is inserted as it is: callers must have escaped their values already.
QByteArray soapEnvelope(const QString& bodyContent) {
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>") +
           bodyContent.toUtf8() + QByteArrayLiteral("</soap:Body></soap:Envelope>");
}

// Only values are escaped. Field and element names go out unchanged, so they must be valid XML
// names. A row without fields becomes an empty element, which keeps the number of rows right.
void appendRows(QString& out, const QList<Row>& rows, const QString& element) {
    for (const Row& row : rows) {
        if (row.isEmpty()) {
            out += u'<' + element + QStringLiteral(" />");
            continue;
        }
        out += u'<' + element + u'>';
        for (const auto& [name, value] : row) {
            out += u'<' + name + u'>' + xmlText(value) + QStringLiteral("</") + name + u'>';
        }
        out += QStringLiteral("</") + element + u'>';
    }
}

// A refusal in the form of data: it travels as a normal result row that the client has to look
// into, unlike a soap:Fault.
Row errorRowOf(const QString& text, const QString& code) {
    return Row{{QStringLiteral("Erro"), QStringLiteral("1")},
               {QStringLiteral("Erro_Texto"), text},
               {QStringLiteral("Codigo_Erro"), code}};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ScriptedReply

ScriptedReply ScriptedReply::fault(const QString& faultString, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.faultString = faultString;
    return reply;
}

ScriptedReply ScriptedReply::errorRow(const Row& row) { return withRows({row}); }

// The same as raw() with the arguments the other way round.
ScriptedReply ScriptedReply::httpStatus(int status, const QByteArray& body) { return raw(body, status); }

ScriptedReply ScriptedReply::raw(const QByteArray& body, int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.rawBody = body;
    return reply;
}

// The flag keeps a deliberately empty list of rows apart from a reply in which no rows were set.
ScriptedReply ScriptedReply::withRows(const QList<Row>& rows, const QString& element) {
    ScriptedReply reply;
    reply.rows = rows;
    reply.rowElement = element;
    reply.replaceRows = true;
    return reply;
}

// Sets only the timing and leaves the content alone, so the action is still carried out when the
// request arrives.
ScriptedReply ScriptedReply::delayed(int ms) {
    ScriptedReply reply;
    reply.delayMs = ms;
    return reply;
}

// Built on raw(), so the body goes out without an envelope; the interval makes deliver() send it
// bit by bit.
ScriptedReply ScriptedReply::drip(const QByteArray& body, int intervalMs) {
    ScriptedReply reply = raw(body);
    reply.dripIntervalMs = intervalMs;
    return reply;
}

ScriptedReply ScriptedReply::silence() {
    ScriptedReply reply;
    reply.neverAnswer = true;
    return reply;
}

// Unlike silence(), which leaves the client without an answer for good, this keeps the finished
// answer until releaseHeld() or releaseOldestHeld() sends it.
ScriptedReply ScriptedReply::holdBack() {
    ScriptedReply reply;
    reply.hold = true;
    return reply;
}

// Takes effect in deliver(), when the answer has already been worked out.
ScriptedReply ScriptedReply::drop() {
    ScriptedReply reply;
    reply.dropConnection = true;
    return reply;
}

// Puts `xml` inside the Result element in place of the data set. As text it is escaped, so the
// client receives a string that holds XML; otherwise it becomes part of the document and must be
// well formed.
ScriptedReply ScriptedReply::resultXml(const QString& xml, bool asText) {
    ScriptedReply reply;
    reply.result = xml;
    reply.resultAsText = asText;
    return reply;
}

// ---------------------------------------------------------------------------------------
// ReceivedRequest

QByteArray ReceivedRequest::header(const QByteArray& name) const {
    // Repeated headers are joined in order, "a" and "b" giving "a, b". `found` is needed beside
    // the value because the first one may be empty. A Content-Type sent twice therefore fails the
    // exact comparison in protocolFault().
    QByteArray value;
    bool found = false;
    for (const auto& [key, text] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            value = found ? value + ", " + text : text;
            found = true;
        }
    }
    return value;
}

// ---------------------------------------------------------------------------------------
// Reading a SOAP request

struct StandInBackOffice::Call {
    // The part that is recorded and shown to the fault plan; the other members serve the checks
    // and the answer of this one request.
    ReceivedRequest request;
    QString readError;      // the body is no well-formed UTF-8 XML document
    QString envelopeError;  // a document, but no SOAP 1.1 request
    QString operationNamespace;
    bool hasComId = false;
    QString version;
    QString sessionId;
    QString query;
    int page = 0;
    std::optional<Row> entityRecord;
    // These flags let the first occurrence win even when it is empty, and tell a missing parameter
    // from an empty one.
    bool seenAction = false, seenVersion = false, seenQuery = false, seenPage = false, seenSession = false;
};

namespace {

// The POS request id: session part, date and time, microseconds, counter.
bool isPosComId(const QString& comId) {
    // That makes 24 to 35 characters without a separator. The form "12-345", which "NV" also
    // takes, does not match because of the hyphen.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{1,12}[0-9]{23}$"));
    return pattern.match(comId).hasMatch();
}

}  // namespace

// Reads one body into a Call with a streaming parser: read() handles the envelope, readBody() the
// operation and readElement() its parameters. Errors are noted in the Call, not thrown, so that
// handle() can still record the request and answer it with a fault. The Call must outlive the
// reader, which keeps a reference to it.
class StandInBackOffice::RequestReader {
public:
    explicit RequestReader(Call& call) : m_call(call) {}
    void read();

private:
    void readBody();
    void readElement(const QString& parent, Row* record, int depth);

    Call& m_call;
    QXmlStreamReader m_xml;
    int m_xmlDepth = 0;  // > 0 inside the <xml> element
};

void StandInBackOffice::RequestReader::read() {
    const QByteArray& body = m_call.request.body;
    // The whole body is checked before the XML parser sees it. Converting to a QString is what
    // runs the decoder, so the otherwise unused variable is needed for hasError(). Stateless makes
    // a character cut off at the end of the body an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(body);
    Q_UNUSED(decoded)
    if (utf8.hasError()) {
        m_call.readError = QStringLiteral("Data at the root level is not valid UTF-8.");
        return;
    }
    m_xml.addData(body);
    bool seenRoot = false;
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        // SOAP 1.1 does not allow a DTD; reading stops here, before an entity it declares could be
        // used.
        if (token == QXmlStreamReader::DTD) {
            m_call.readError = QStringLiteral("For security reasons DTD is prohibited in this XML document.");
            return;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        seenRoot = true;
        if (m_xml.name() != u"Envelope" || m_xml.namespaceUri() != soapEnvelopeNamespace) {
            m_call.envelopeError = QStringLiteral("The root element is not a SOAP 1.1 Envelope but {%1}%2.")
                                       .arg(m_xml.namespaceUri(), m_xml.name());
            // Reading goes on to the end of the document, so that a syntax error further down is
            // still found; protocolFault() reports it ahead of the wrong root.
            m_xml.skipCurrentElement();
            continue;
        }
        bool seenBody = false;
        while (m_xml.readNextStartElement()) {
            // Only the first Body is read; a Header or a second Body is skipped.
            if (m_xml.name() == u"Body" && m_xml.namespaceUri() == soapEnvelopeNamespace && !seenBody) {
                seenBody = true;
                readBody();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (!seenBody) {
            m_call.envelopeError = QStringLiteral("The SOAP envelope has no soap:Body.");
        }
    }
    // What was read before the error stays in the Call, so the recorded request may show an
    // operation and an action even though it is refused.
    if (m_xml.hasError()) {
        m_call.readError = QStringLiteral("There is an error in XML document (%1, %2). ---> %3")
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.columnNumber())
                               .arg(m_xml.errorString());
    } else if (!seenRoot) {
        m_call.readError = QStringLiteral("Root element is missing.");
    }
}

void StandInBackOffice::RequestReader::readBody() {
    ReceivedRequest& request = m_call.request;
    while (m_xml.readNextStartElement()) {
        // A non-empty operation means that an element was read already. The first one stays in
        // force for the record, and the second makes the request invalid.
        if (!request.operation.isEmpty()) {
            m_call.envelopeError = QStringLiteral("soap:Body holds more than one element.");
            m_xml.skipCurrentElement();
            continue;
        }
        request.operation = m_xml.name().toString();
        m_call.operationNamespace = m_xml.namespaceUri().toString();
        while (m_xml.readNextStartElement()) {
            readElement(request.operation, nullptr, 1);
        }
    }
}

// Reads the element the reader stands on up to its end. An element without element
// children is a parameter: it goes into the content (and into `record` inside EntidadeFicha);
// the children of any other element are read the same way.
void StandInBackOffice::RequestReader::readElement(const QString& parent, Row* record, int depth) {
    const QString name = m_xml.name().toString();
    const bool isXml = name == u"xml";
    if (isXml) {
        m_call.hasComId = m_xml.attributes().hasAttribute(QStringLiteral("ComId"));
        m_call.request.comId = m_xml.attributes().value(QStringLiteral("ComId")).toString();
        // A counter and not a flag, so that leaving an inner element of this name does not end the
        // outer one. It decides further down what counts as a field.
        ++m_xmlDepth;
    }
    Row* childRecord = record;
    // From here down, parameters also go into the entity record. It is set to an empty row first,
    // so an EntidadeFicha without children still counts as sent: createOrUpdateEntity() then
    // complains about the missing name, not about the missing record.
    if (name == u"EntidadeFicha") {
        m_call.entityRecord = Row();
        childRecord = &*m_call.entityRecord;
    }
    QString text;
    bool container = false;
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            container = true;
            if (depth >= maxNesting) {
                m_call.envelopeError = QStringLiteral("The request is nested too deeply.");
                m_xml.skipCurrentElement();
            } else {
                readElement(name, childRecord, depth + 1);
            }
        } else if (token == QXmlStreamReader::Characters) {
            // The parser may deliver one text in several pieces, so they are added up.
            text += m_xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            // Children consume their own end tags in the recursive call, so an end seen here is
            // the element's own.
            break;
        }
    }
    if (isXml) {
        --m_xmlDepth;
    }
    // Text between the children of a container, such as indentation, is dropped.
    if (container) {
        return;
    }
    // The content is flat: the element's name is the key, whatever its parent is.
    m_call.request.content.insert(name, text);
    // Must be worked out before the flags are set below, or the first Action would already look
    // like a repeated one. Only the first Action, Version and Query directly under <xml> are
    // standard; a second Query, or one deeper down, is listed among the fields, and so is Page.
    const bool standard = parent == u"xml" && ((name == u"Action" && !m_call.seenAction) ||
                                               (name == u"Version" && !m_call.seenVersion) ||
                                               (name == u"Query" && !m_call.seenQuery));
    if (m_xmlDepth > 0 && !standard) {
        m_call.request.fields.append({name, text});
    }
    if (record) {
        record->insert(name, text);
    }
    // The first of each standard parameter counts, whatever fields follow.
    auto first = [&](bool& seen, QString& target) {
        if (!seen) {
            seen = true;
            target = text;
        }
    };
    if (parent == u"xml") {
        if (name == u"Action") {
            first(m_call.seenAction, m_call.request.action);
        } else if (name == u"Version") {
            first(m_call.seenVersion, m_call.version);
            m_call.request.version = m_call.version;
        } else if (name == u"Query") {
            first(m_call.seenQuery, m_call.query);
        } else if (name == u"Page" && !m_call.seenPage) {
            m_call.seenPage = true;
            // Blanks are ignored, and text that is no number gives page 0.
            m_call.page = text.trimmed().toInt();
        }
    } else if (parent == m_call.request.operation && name == u"Session") {
        // The session counts only as a direct child of the operation; an element of that name
        // inside <xml> is an ordinary field.
        first(m_call.seenSession, m_call.sessionId);
    }
}

// ---------------------------------------------------------------------------------------
// StandInBackOffice

StandInBackOffice::StandInBackOffice(QObject* parent)
    : QObject(parent), m_namespace(NorvaneConfig::serviceNamespace()) {
    if (!loadFixtures(QStringLiteral(":/standin/demo.json"))) {
        qWarning("StandInBackOffice: the built-in demo data are missing");
    }
    // Installed during construction, so that a test or an install function can replace them later
    // through setActionHandler().
    installDefaultHandlers();
    // For these "Mob" actions handle() keeps the answer under the request's ComId: sending the
    // same id again returns the first answer without running the action twice.
    for (const char* action :
         {"POS.Insert", "POS.Payment.Add", "POS.Payment.Clear", "Pos.Vat", "POS.Copy", "POS.Discount",
          "POS.Close", "POS.PartialClose", "POS.Open", "POS.Entry", "POS.Command"}) {
        m_mobWrites.insert(QString::fromLatin1(action));
    }
}

StandInBackOffice::~StandInBackOffice() = default;

bool StandInBackOffice::loadFixtures(const QString& jsonPath) {
    QString error;
    // The current fixtures are replaced only after the file was read in full, so a failed load
    // leaves them as they were.
    std::optional<StandInFixtures> fixtures = StandInFixtures::fromFile(jsonPath, &error);
    if (!fixtures) {
        qWarning("StandInBackOffice: cannot load fixtures: %s", qPrintable(error));
        return false;
    }
    m_fixtures = std::move(*fixtures);
    return true;
}

bool StandInBackOffice::listen(const TestCertificate& certificate, quint16 port) {
    // Listening again is allowed and closes the old server first, even when the certificate turns
    // out to be invalid afterwards; port() is then 0.
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    if (!certificate.isValid()) {
        qWarning("StandInBackOffice: no valid certificate to listen with");
        return false;
    }
    m_server = new QSslServer(this);
    m_server->setSslConfiguration(certificate.serverConfiguration());
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, &StandInBackOffice::acceptConnections);
    // With port 0 the system picks a free one, which port() reports.
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        qWarning("StandInBackOffice: cannot listen on port %u: %s", unsigned(port),
                 qPrintable(m_server->errorString()));
        return false;
    }
    return true;
}

quint16 StandInBackOffice::port() const {
    // The server object is still there after a failed listen, so its state is asked as well.
    // endpoint() built at such a time carries port 0, hence it is to be read after listen().
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

QUrl StandInBackOffice::endpoint() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(port()));
}

void StandInBackOffice::setPassword(const QString& user, const QString& password) {
    // The user must also exist in the fixtures for answerAccess() to let them in.
    m_passwords.insert(user, password);
}

// `key` is an action or an operation name. Replies under one key form a queue: with A scripted
// twice and then B once, the first two requests get A, the third B and the fourth the normal
// answer. A negative count lasts until clearScripts() and keeps later entries from having their
// turn.
void StandInBackOffice::script(const QString& key, const ScriptedReply& reply, int times) {
    if (times == 0) {
        return;
    }
    m_scripts[key].append(Script{reply, times < 0 ? -1 : times});
}

void StandInBackOffice::clearScripts() { m_scripts.clear(); }

void StandInBackOffice::setActionHandler(const QString& action, ActionHandler handler) {
    if (handler) {
        m_actionHandlers.insert(action, std::move(handler));
    } else {
        m_actionHandlers.remove(action);
    }
}

void StandInBackOffice::setMobHandler(const QString& action, MobHandler handler) {
    if (handler) {
        m_mobHandlers.insert(action, std::move(handler));
    } else {
        m_mobHandlers.remove(action);
    }
}

void StandInBackOffice::setMobWriteAction(const QString& action, bool write) {
    if (write) {
        m_mobWrites.insert(action);
    } else {
        m_mobWrites.remove(action);
    }
}

QString StandInBackOffice::openSession(const QString& user, const QString& company) {
    // Opens a session without a sign-in. Earlier sessions of the same user and company stay valid;
    // sessionId() gives the newest.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_sessions.insert(id, Session{user, company});
    m_lastSessions.insert({user, company}, id);
    return id;
}

QString StandInBackOffice::sessionId(const QString& user, const QString& company) const {
    return m_lastSessions.value({user, company});
}

void StandInBackOffice::expireSessions() {
    m_sessions.clear();
    m_lastSessions.clear();
}

void StandInBackOffice::acceptConnections() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (m_server && m_server->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
        if (!socket) {
            continue;
        }
        ++m_connections;
        auto* connection = new HttpConnection(socket, this);
        connect(connection, &HttpConnection::requestReady, this,
                [this, connection](const HttpConnection::Request& request) {
                    handle(connection, request.method, request.target, request.headers, request.body);
                });
    }
}

void StandInBackOffice::setGetHandler(const QString& pathPrefix, GetHandler handler) {
    if (handler)
        m_getHandlers.insert(pathPrefix, std::move(handler));
    else
        m_getHandlers.remove(pathPrefix);
}

QUrl StandInBackOffice::url(const QString& pathAndQuery) const {
    // The path is filled in last: with another arg() after it, an escape such as %20 in the path
    // would be taken for a place marker.
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void StandInBackOffice::handle(HttpConnection* connection, const QByteArray& method, const QByteArray& target,
                               const QList<std::pair<QByteArray, QByteArray>>& headers,
                               const QByteArray& body) {
    Call call;
    call.request.method = method;
    call.request.path = target;
    call.request.headers = headers;
    call.request.body = body;
    // Parsing comes before recording, so that the record holds the operation, the action and the
    // fields. Refused requests and GETs are recorded too, and the signal is sent before the answer
    // is worked out: a test waiting for it must not expect the answer to be there.
    RequestReader(call).read();
    m_requests.append(call.request);
    emit requestReceived();

    if (method == "GET") {
        // The query string is cut off only for choosing the route; the handler receives the full
        // target.
        const QString path = QString::fromUtf8(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
        const GetHandler* route = nullptr;
        qsizetype best = -1;
        for (auto it = m_getHandlers.cbegin(); it != m_getHandlers.cend(); ++it) {
            // The longest matching prefix wins: for "/files/img/1.png" the route "/files/img"
            // beats "/files". It is a plain text comparison, so "/files" also matches
            // "/filesystem". Starting from -1 lets an empty prefix serve as the route of last
            // resort.
            if (path.startsWith(it.key()) && it.key().size() > best) {
                best = it.key().size();
                route = &it.value();
            }
        }
        if (route) {
            // The handler runs now even when its reply is to be late; only the sending waits, and
            // it is given up when the connection is gone by then.
            const GetReply reply = (*route)(target);
            QPointer<HttpConnection> live(connection);
            auto send = [live, reply] {
                if (live)
                    live->respond(reply.status, reply.body, reply.contentType, reply.extraHeaders);
            };
            if (reply.delayMs > 0)
                QTimer::singleShot(reply.delayMs, connection, send);
            else
                send();
            return;
        }
    }

    // A GET without a route ends here as well, as a method other than POST. Refused requests reach
    // neither the fault plan nor the scripts, so they do not use up a scripted reply.
    if (const std::optional<QString> fault = protocolFault(call.request, call)) {
        const ScriptedReply refused = ScriptedReply::fault(*fault);
        deliver(connection, answerOf(call, refused), refused);
        return;
    }
    const bool keepsAnswer = call.request.operation == u"Mob" && isMobWriteAction(call.request.action);
    if (keepsAnswer) {
        // A repeated write is answered before plans and scripts are asked: it uses up no script
        // and is not delayed or held back.
        const auto kept = m_mobAnswers.constFind(call.request.comId);
        if (kept != m_mobAnswers.cend()) {
            connection->respond(kept->status, kept->body);
            return;
        }
    }
    // The answer is worked out now, whenever it leaves: a late or lost answer is still a
    // request carried out.
    const std::optional<ScriptedReply> planned = m_faultPlan ? m_faultPlan(call.request) : std::nullopt;
    // The plan goes before the scripts, and a script is taken only when there is no plan for this
    // request, so its count stays untouched otherwise. An empty reply stands for the normal
    // answer.
    const ScriptedReply reply = planned ? *planned : takeScript(call.request).value_or(ScriptedReply{});
    const Answer answer = answerOf(call, reply);
    // An answer replaced by the plan is not kept, so a retry with the same ComId carries the
    // action out. When the plan only disturbs the delivery, the real answer is kept and the retry
    // receives it. A scripted answer is kept in either case.
    if (keepsAnswer && !(planned && planned->replacesAnswer())) {
        m_mobAnswers.insert(call.request.comId, answer);
    }
    // Holding goes before the delay: a reply with both is sent on release without further waiting.
    if (reply.hold) {
        m_held.append(HeldAnswer{connection, answer, reply});
        emit replyHeld();
        return;
    }
    if (reply.delayMs > 0) {
        // The connection is the timer's context, so the answer is discarded when the connection is
        // destroyed first.
        QTimer::singleShot(reply.delayMs, connection,
                           [connection, answer, reply] { deliver(connection, answer, reply); });
        return;
    }
    deliver(connection, answer, reply);
}

void StandInBackOffice::releaseHeld() {
    // The list is emptied before sending, so an answer that is held while these go out waits for
    // the next release.
    const QList<HeldAnswer> held = std::exchange(m_held, {});
    for (const HeldAnswer& entry : held) {
        if (entry.connection)
            deliver(entry.connection, entry.answer, entry.reply);
    }
}

void StandInBackOffice::releaseOldestHeld() {
    if (m_held.isEmpty())
        return;
    // Answers are appended as they are held, so the first is the oldest. It leaves the list even
    // when its connection is gone, and that call then sends nothing.
    const HeldAnswer entry = m_held.takeFirst();
    if (entry.connection)
        deliver(entry.connection, entry.answer, entry.reply);
}

std::optional<QString> StandInBackOffice::protocolFault(const ReceivedRequest& request,
                                                        const Call& call) const {
    // The checks run from the outside in: method, path and headers, then the document, then the
    // rules of the operation. The first one that fails gives the fault text, and no value means
    // the request may be answered.
    const QString cannotProcess = QStringLiteral("Server was unable to process request. ---> ");
    if (request.method != "POST") {
        return cannotProcess + QStringLiteral("Only POST is accepted, not %1.").arg(quoted(request.method));
    }
    const qsizetype queryStart = request.path.indexOf('?');
    const QByteArray path = queryStart < 0 ? request.path : request.path.left(queryStart);
    if (path != servicePath) {
        return cannotProcess + QStringLiteral("There is no service at %1; the service is at %2.")
                                   .arg(quoted(path), QString::fromLatin1(servicePath));
    }
    const QByteArray contentType = request.header("Content-Type");
    // Compared character by character: the same type without the blank before "charset" is
    // refused.
    if (contentType != soapContentType) {
        return cannotProcess + QStringLiteral("The Content-Type must be \"%1\", not \"%2\".")
                                   .arg(QString::fromLatin1(soapContentType), quoted(contentType));
    }
    const QByteArray soapAction = request.header("SOAPAction");
    if (soapAction.isEmpty()) {
        return QStringLiteral(
            "Unable to handle request without a valid action parameter. "
            "Please supply a valid soap action.");
    }
    const QString action = QString::fromUtf8(soapAction);
    QString operation;
    // The header must be exactly the namespace followed by the operation's name; with quotation
    // marks around it, it is not recognised.
    for (const QString& known : {QStringLiteral("Access"), QStringLiteral("NV"), QStringLiteral("Mob")}) {
        if (action == m_namespace + known) {
            operation = known;
        }
    }
    if (operation.isEmpty()) {
        return QStringLiteral("Server did not recognize the value of HTTP Header SOAPAction: %1.")
            .arg(quoted(soapAction));
    }
    // A document that is not well formed may have left an envelope error too; the syntax error is
    // reported because it comes first.
    if (!call.readError.isEmpty()) {
        return QStringLiteral("Server was unable to read request. ---> ") + call.readError;
    }
    if (!call.envelopeError.isEmpty()) {
        return cannotProcess + call.envelopeError;
    }
    // The header and the body each name the operation, and they must agree in name and namespace.
    // "Access" has no further rules.
    if (request.operation != operation || call.operationNamespace != m_namespace) {
        return cannotProcess + QStringLiteral("The request element {%1}%2 does not match the SOAPAction %3.")
                                   .arg(call.operationNamespace, request.operation, action);
    }
    if (operation == u"NV") {
        // "NV" accepts two forms of ComId, such as "12-345" or the POS form, and only version
        // "1.0"; "Mob" takes the POS form alone but a version of whatever text is not blank. An
        // unknown action is no protocol fault: it is answered with an error row later.
        static const QRegularExpression comIdPattern(QStringLiteral("^[0-9]+-[0-9]+$"));
        if (!call.hasComId || (!comIdPattern.match(request.comId).hasMatch() && !isPosComId(request.comId))) {
            return QStringLiteral("Erro_ComId");
        }
        if (call.version != u"1.0") {
            return QStringLiteral("Erro_Versao");
        }
    } else if (operation == u"Mob") {
        if (!call.hasComId || !isPosComId(request.comId)) {
            return QStringLiteral("Erro_ComId");
        }
        if (!call.seenAction || request.action.trimmed().isEmpty()) {
            return QStringLiteral("Erro_Acao");
        }
        if (!call.seenVersion || call.version.trimmed().isEmpty()) {
            return QStringLiteral("Erro_Versao");
        }
    }
    return std::nullopt;
}

std::optional<ScriptedReply> StandInBackOffice::takeScript(const ReceivedRequest& request) {
    // A script for the action goes before one for its operation: with both "Agenda.Query" and "NV"
    // scripted, an agenda query takes the first and leaves the second waiting.
    for (const QString& key : {request.action, request.operation}) {
        if (key.isEmpty()) {
            continue;
        }
        const auto it = m_scripts.find(key);
        if (it == m_scripts.end() || it->isEmpty()) {
            continue;
        }
        Script& next = it->first();
        // Copied because the entry may be removed from the queue below. An endless script has the
        // count -1 and is not counted down.
        const ScriptedReply reply = next.reply;
        if (next.remaining > 0 && --next.remaining == 0) {
            it->removeFirst();
            if (it->isEmpty()) {
                m_scripts.erase(it);
            }
        }
        return reply;
    }
    return std::nullopt;
}

StandInBackOffice::Answer StandInBackOffice::answerOf(const Call& call, const ScriptedReply& reply) {
    if (reply.replacesAnswer()) {
        return {reply.status, render(call.request.operation, reply)};
    }
    const ScriptedReply normal = normalAnswer(call);
    // 200 counts as "nothing special", so the normal answer keeps its own status; another scripted
    // status is sent with the normal body.
    return {reply.status == 200 ? normal.status : reply.status, render(call.request.operation, normal)};
}

void StandInBackOffice::deliver(HttpConnection* connection, const Answer& answer,
                                const ScriptedReply& reply) {
    // The first kind of delivery that applies wins, so a dropped connection overrides the rest and
    // the cut body matters only for the plain answer at the end.
    if (reply.dropConnection) {
        connection->drop();
        return;
    }
    if (reply.neverAnswer) {
        return;
    }
    if (reply.dripIntervalMs > 0) {
        connection->respondDripping(answer.status, answer.body, reply.dripIntervalMs);
        return;
    }
    if (reply.chunkSize > 0 || reply.lengthByClose) {
        // A chunk size of 0 tells the connection to mark the end of the body by closing.
        connection->respondUnsized(answer.status, answer.body, reply.lengthByClose ? 0 : reply.chunkSize);
        return;
    }
    connection->respond(answer.status, answer.body, reply.cutBody);
}

ScriptedReply StandInBackOffice::normalAnswer(const Call& call) {
    using Operation = ScriptedReply (StandInBackOffice::*)(const Call&);
    static const QHash<QString, Operation> operations{
        {QStringLiteral("Access"), &StandInBackOffice::answerAccess},
        {QStringLiteral("NV"), &StandInBackOffice::answerNv},
        {QStringLiteral("Mob"), &StandInBackOffice::answerMob},
    };
    const Operation operation = operations.value(call.request.operation);
    // value() gives a null member pointer for a name outside the table, which must not be called.
    if (!operation) {
        return ScriptedReply::fault(
            QStringLiteral("Server was unable to process request. ---> Unknown operation."));
    }
    return (this->*operation)(call);
}

ScriptedReply StandInBackOffice::answerAccess(const Call& call) {
    const QString userName = call.request.content.value(u"Username");
    const QString password = call.request.content.value(u"Password");
    const StandInFixtures::User* user = m_fixtures.user(userName);
    const QString expected = m_passwords.value(userName);
    QList<Row> rows;
    // A user without a password set is refused, even when the request leaves the password empty.
    if (user && !expected.isEmpty() && password == expected) {
        for (const QString& code : user->companies) {
            const StandInFixtures::Company* company = m_fixtures.company(code);
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Row row{{QStringLiteral("Sessao"), id},
                    {QStringLiteral("Empresa"), code},
                    {QStringLiteral("Descricao"), company ? company->description : QString()},
                    {QStringLiteral("Utilizador"), user->name},
                    {QStringLiteral("Codigo_Lingua"), user->languageCode}};
            // The user's access entries are added as further fields of the same row, once for each
            // company.
            for (const auto& [name, value] : user->access) {
                row.insert(name, value);
            }
            rows.append(row);
            // Each row's session is registered at once, so the client may go on with whichever
            // company it chooses. The name comes from the fixtures and not from what was typed.
            m_sessions.insert(id, Session{user->name, code});
            m_lastSessions.insert({user->name, code}, id);
        }
    }
    // A failed sign-in is a single row with session "0", not a fault. A user without companies
    // gets the same answer.
    if (rows.isEmpty()) {
        rows.append(
            Row{{QStringLiteral("Sessao"), QStringLiteral("0")}, {QStringLiteral("Empresa"), QString()}});
    }
    return ScriptedReply::withRows(rows, QStringLiteral("Session"));
}

ScriptedReply StandInBackOffice::answerNv(const Call& call) {
    // The session is checked before the action, so an unknown action in an expired session is
    // reported as a session error.
    const auto session = m_sessions.constFind(call.sessionId);
    if (session == m_sessions.cend()) {
        return ScriptedReply::errorRow(
            errorRowOf(QStringLiteral("Sessão inválida ou expirada."), QStringLiteral("SESSION_INVALID")));
    }
    ActionCall actionCall{call.request.action,  call.sessionId,    session->user, session->company,
                          call.request.content, call.entityRecord, call.query,    call.page};

    // A handler hides fixture rows of the same action.
    const auto handler = m_actionHandlers.constFind(actionCall.action);
    if (handler != m_actionHandlers.cend()) {
        // An exception must not escape into the Qt event loop that called this slot, so it becomes
        // a fault the client can read.
        try {
            return (*handler)(actionCall);
        } catch (const std::exception& error) {
            return ScriptedReply::fault(QStringLiteral("Server was unable to process request. ---> ") +
                                        QString::fromUtf8(error.what()));
        } catch (...) {
            return ScriptedReply::fault(QStringLiteral("Server was unable to process request."));
        }
    }
    // Asking for the action first lets a known action without rows for this company give an empty
    // result, where an unknown one gives an error.
    if (m_fixtures.hasAction(actionCall.action)) {
        return ScriptedReply::withRows(m_fixtures.rows(actionCall.action, actionCall.company));
    }
    return ScriptedReply::errorRow(
        errorRowOf(QStringLiteral("Ação desconhecida."), QStringLiteral("ACTION_UNKNOWN")));
}

ScriptedReply StandInBackOffice::answerMob(const Call& call) {
    const auto session = m_sessions.constFind(call.sessionId);
    if (session == m_sessions.cend()) {
        return ScriptedReply::errorRow(errorRowOf(QStringLiteral("Sessão expirada. Volte a entrar."),
                                                  QStringLiteral("SESSION_INVALID")));
    }
    MobCall mobCall;
    mobCall.action = call.request.action;
    mobCall.version = call.version;
    mobCall.comId = call.request.comId;
    mobCall.sessionId = call.sessionId;
    mobCall.user = session->user;
    mobCall.company = session->company;
    // The query is set only when it was sent, so a handler can tell a missing one from an empty
    // one.
    if (call.seenQuery) {
        mobCall.query = call.query;
    }
    // The fields keep their order and repeated names; the content is for looking up a parameter by
    // name.
    mobCall.fields = call.request.fields;
    mobCall.content = call.request.content;
    mobCall.body = call.request.body;

    const auto handler = m_mobHandlers.constFind(mobCall.action);
    if (handler != m_mobHandlers.cend()) {
        try {
            return (*handler)(mobCall);
        } catch (const std::exception& error) {
            return ScriptedReply::fault(QStringLiteral("Server was unable to process request. ---> ") +
                                        QString::fromUtf8(error.what()));
        } catch (...) {
            return ScriptedReply::fault(QStringLiteral("Server was unable to process request."));
        }
    }
    if (m_fixtures.hasAction(mobCall.action)) {
        return ScriptedReply::withRows(m_fixtures.rows(mobCall.action, mobCall.company));
    }
    return ScriptedReply::errorRow(
        errorRowOf(QStringLiteral("Ação desconhecida."), QStringLiteral("ACTION_UNKNOWN")));
}

void StandInBackOffice::installDefaultHandlers() {
    setActionHandler(QStringLiteral("Entity.Create"),
                     [this](const ActionCall& call) { return createOrUpdateEntity(call, true); });
    setActionHandler(QStringLiteral("Entity.Update"),
                     [this](const ActionCall& call) { return createOrUpdateEntity(call, false); });
}

// Checks the record and the code and answers, but stores nothing: an entity created here does not
// show in later reads of the fixtures.
ScriptedReply StandInBackOffice::createOrUpdateEntity(const ActionCall& call, bool create) {
    if (!call.entityRecord) {
        return ScriptedReply::errorRow(errorRowOf(QStringLiteral("Ficha da entidade em falta."),
                                                  QStringLiteral("ENTITY_RECORD_MISSING")));
    }
    if (call.entityRecord->firstNonBlank({u"Nome", u"Descricao"}).isEmpty()) {
        return ScriptedReply::errorRow(
            errorRowOf(QStringLiteral("Indique o nome da entidade."), QStringLiteral("ENTITY_NAME_MISSING")));
    }
    // The next number is taken only after the record and name checks, so a refused creation leaves
    // no gap. An update uses the code in the query, and a blank one is refused below.
    const QString code = create ? QString::number(++m_lastEntityCode) : call.query.trimmed();
    if (code.isEmpty()) {
        return ScriptedReply::errorRow(errorRowOf(QStringLiteral("Escolha a entidade antes de alterar."),
                                                  QStringLiteral("ENTITY_CODE_MISSING")));
    }
    return ScriptedReply::withRows(
        {Row{{QStringLiteral("Confirmado"), QStringLiteral("1")}, {QStringLiteral("Entidade"), code}}});
}

QByteArray StandInBackOffice::render(const QString& operation, const ScriptedReply& reply) const {
    // The forms exclude each other in this order: raw bytes, fault, result text, rows. Raw bytes
    // go out without an envelope, which allows answers that are not SOAP at all.
    if (reply.rawBody) {
        return *reply.rawBody;
    }
    if (reply.faultString) {
        return soapEnvelope(QStringLiteral("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>") +
                            xmlText(*reply.faultString) +
                            QStringLiteral("</faultstring><detail /></soap:Fault>"));
    }
    // The names follow from the operation: for "NV" the rows stand in NVResponse, NVResult and
    // NewDataSet.
    QString content = u'<' + operation + QStringLiteral("Response xmlns=\"") + xmlText(m_namespace) +
                      QStringLiteral("\"><") + operation + QStringLiteral("Result>");
    if (reply.result) {
        content += reply.resultAsText ? xmlText(*reply.result) : *reply.result;
        content += QStringLiteral("</") + operation + QStringLiteral("Result></") + operation +
                   QStringLiteral("Response>");
        return soapEnvelope(content);
    }
    content += QStringLiteral("<NewDataSet>");
    appendRows(content, reply.rows, reply.rowElement);
    // A second kind of row in the same data set, written after the first and told apart only by
    // its element name.
    if (!reply.extraRows.isEmpty()) {
        appendRows(content, reply.extraRows,
                   reply.extraRowElement.isEmpty() ? QStringLiteral("Empresa1") : reply.extraRowElement);
    }
    content += QStringLiteral("</NewDataSet></") + operation + QStringLiteral("Result></") + operation +
               QStringLiteral("Response>");
    return soapEnvelope(content);
}
