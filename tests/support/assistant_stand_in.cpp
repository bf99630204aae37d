/*
 * Plays the assistant's HTTPS service, and the service that takes ratings, on the local machine.
 * listen() opens the port, accept() wraps each socket in an HttpConnection, and a completed
 * request reaches answer(), which records it and picks the reply. Ratings are told apart by path;
 * questions are matched against two fixed commands, then the queue of scripted replies, then a
 * built-in answer sent whole or as a stream. The queue, the refusal flag and the stream delay are
 * the state that steers those replies.
 */
#include "assistant_stand_in.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

namespace {

// Compact JSON has no line breaks, and those inside strings are escaped, so an object fits on one
// line of a stream once the caller adds '\n'.
QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

}  // namespace

// The body goes out as a single part with no delay.
AssistantStandIn::Reply AssistantStandIn::Reply::json(const QByteArray& body, int status) {
    Reply reply;
    reply.status = status;
    reply.contentType = QByteArrayLiteral("application/json; charset=utf-8");
    reply.parts = {{0, body}};
    return reply;
}

// Makes each entry a part of its own with the same delay. Nothing is added to the text, so callers
// supply the '\n' that ends a line.
AssistantStandIn::Reply AssistantStandIn::Reply::lines(const QList<QByteArray>& lines, const QByteArray& contentType,
                                                       int delayMs) {
    Reply reply;
    reply.contentType = contentType;
    for (const QByteArray& line : lines)
        reply.parts.append({delayMs, line});
    return reply;
}

// Header names are compared without regard to case, as HTTP requires, and the first match wins. An
// absent header gives an empty value, the same as one sent empty.
QByteArray AssistantStandIn::Received::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// A body that is not a JSON object gives an empty object, so looking up a field yields an empty
// value and not an error.
QJsonObject AssistantStandIn::Received::json() const { return QJsonDocument::fromJson(body).object(); }

AssistantStandIn::AssistantStandIn(QObject* parent) : QObject(parent) {}

AssistantStandIn::~AssistantStandIn() = default;

// Returns false for an invalid certificate, before a server exists, or when the port cannot be
// opened. Port 0 lets the system choose a free one, which endpoint() then reports.
bool AssistantStandIn::listen(const TestCertificate& certificate, quint16 port) {
    if (!certificate.isValid())
        return false;
    m_server = new QSslServer(this);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    // On the server side this means that clients are not asked for a certificate. It has no
    // bearing on how a client checks this server's own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(configuration);
    // This signal comes after the TLS handshake, whereas newConnection would already fire for the
    // bare TCP connection.
    connect(m_server, &QSslServer::pendingConnectionAvailable, this, &AssistantStandIn::accept);
    return m_server->listen(QHostAddress::LocalHost, port);
}

// Gives port 0 until listen() has succeeded, so it must be asked for afterwards.
QUrl AssistantStandIn::endpoint() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(m_server ? m_server->serverPort() : 0));
}

// The path is what answer() goes by to tell ratings from questions, so the two must stay the same.
QUrl AssistantStandIn::feedbackEndpoint() const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(m_server ? m_server->serverPort() : 0));
}

// Replies are used up in the order added, one for each question that is not a fixed command;
// ratings leave the queue alone.
void AssistantStandIn::script(const Reply& reply) { m_scripts.append(reply); }

void AssistantStandIn::accept() {
    // Loops because several connections may be waiting by the time the slot runs.
    while (m_server && m_server->hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
        if (!socket)
            continue;
        auto* connection = new HttpConnection(socket, this);
        connect(connection, &HttpConnection::requestReady, this,
                [this, connection](const HttpConnection::Request& request) { answer(connection, request); });
        // Ties the connection object's life to its socket. deleteLater waits for the event loop,
        // so the object is not destroyed while one of its own functions may still be running.
        connect(socket, &QSslSocket::disconnected, connection, &QObject::deleteLater);
    }
}

// The figures are strings in mixed Portuguese notation, with and without group points and
// decimals, so the reader of the chart has to parse "1.234,50" as well as "1200".
QJsonObject AssistantStandIn::chartFor(const QString& kind) {
    QJsonArray data;
    const QList<std::pair<QString, std::pair<QString, QString>>> months{
        {QStringLiteral("Jan"), {QStringLiteral("1.234,50"), QStringLiteral("800")}},
        {QStringLiteral("Fev"), {QStringLiteral("2.100"), QStringLiteral("950,25")}},
        {QStringLiteral("Mar"), {QStringLiteral("1.870,75"), QStringLiteral("1200")}},
        {QStringLiteral("Abr"), {QStringLiteral("2.640"), QStringLiteral("1.050")}}};
    for (const auto& [month, values] : months)
        data.append(QJsonObject{{QStringLiteral("mes"), month},
                                {QStringLiteral("vendas"), values.first},
                                {QStringLiteral("compras"), values.second}});
    // Each "field" must equal a key of the data rows, as must "x_field" below; that is the link
    // between a series and its numbers.
    QJsonArray series{QJsonObject{{QStringLiteral("field"), QStringLiteral("vendas")}, {QStringLiteral("name"), QStringLiteral("Vendas")}},
                      QJsonObject{{QStringLiteral("field"), QStringLiteral("compras")}, {QStringLiteral("name"), QStringLiteral("Compras")}}};
    return QJsonObject{{QStringLiteral("type"), kind},
                       {QStringLiteral("x_field"), QStringLiteral("mes")},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("series"), series}};
}

// Builds the final answer from words in the question, so a test can ask for a chart or a file just
// by its wording.
QByteArray AssistantStandIn::answerLine(const QString& question) {
    // "fim" is 1 here and 0 in the interim lines of a stream. The texts hold HTML tags, and the
    // SQL holds "<>" and quotes, so a client has to treat the two differently when showing them.
    // The request id is a hash cut to 0 to 999: the same question gives the same id within a run,
    // and two questions may share one.
    QJsonObject answer{{QStringLiteral("fim"), 1},
                       {QStringLiteral("resposta"),
                        QStringLiteral("As vendas de <b>abril</b> foram de 2.640,00 €.<br>Fontes: documentos de venda de 2024.")},
                       {QStringLiteral("sql"), QStringLiteral("SELECT mes, SUM(total) FROM vendas WHERE total > 0 AND mes <> '' GROUP BY mes")},
                       {QStringLiteral("took_ms"), 350},
                       {QStringLiteral("request_id"), QStringLiteral("r-") + QString::number(qHash(question) % 1000)}};
    const QString lower = question.toLower();
    const QList<std::pair<QString, QString>> kinds{{QStringLiteral("barras"), QStringLiteral("bar")},
                                                   {QStringLiteral("circular"), QStringLiteral("pie")},
                                                   {QStringLiteral("anel"), QStringLiteral("doughnut")},
                                                   {QStringLiteral("polar"), QStringLiteral("polarArea")},
                                                   {QStringLiteral("linhas"), QStringLiteral("line")}};
    for (const auto& [word, kind] : kinds) {
        if (lower.contains(word)) {
            answer.insert(QStringLiteral("chart_spec"), chartFor(kind));
            // The first word in the list's order decides, not the first in the question: one with
            // both "linhas" and "barras" gets a bar chart.
            break;
        }
    }
    // Independent of the chart, so one answer can carry both. The content is Base64 because JSON
    // has no type for raw bytes.
    if (lower.contains(QStringLiteral("ficheiro"))) {
        answer.insert(QStringLiteral("file_name"), QStringLiteral("vendas.csv"));
        answer.insert(QStringLiteral("file_bytes"), QString::fromLatin1(QByteArray("mes;vendas\nJan;1234.50\n").toBase64()));
    }
    return compact(answer);
}

void AssistantStandIn::answer(HttpConnection* connection, const HttpConnection::Request& request) {
    Received received{request.target, request.headers, request.body};
    if (request.target.startsWith("/service.asmx")) {
        // Recorded before the refusal is decided, so a refused rating is in the list too.
        m_ratings.append(received);
        // Reads the flag and clears it in one step, so one rating is refused and a repeated
        // attempt succeeds.
        if (std::exchange(m_refuseRating, false)) {
            connection->respond(500,
                                "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                                "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
                                "<faultcode>soap:Server</faultcode><faultstring>Erro ao gravar</faultstring>"
                                "</soap:Fault></soap:Body></soap:Envelope>",
                                QByteArrayLiteral("text/xml; charset=utf-8"));
            return;
        }
        // The result is an XML document escaped inside the SOAP text: once unescaped it reads
        // <Empresa><Erro>0</Erro></Empresa>, so a client has to parse twice.
        connection->respond(200,
                            "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                            "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse>"
                            "<MobResult>&lt;Empresa&gt;&lt;Erro&gt;0&lt;/Erro&gt;&lt;/Empresa&gt;</MobResult>"
                            "</MobResponse></soap:Body></soap:Envelope>",
                            QByteArrayLiteral("text/xml; charset=utf-8"));
        return;
    }
    // The fixed commands are recorded here as well, so a count of questions includes them.
    m_questions.append(received);
    const QString prompt = received.json().value(QStringLiteral("prompt")).toString();
    // Both commands are answered ahead of the scripts, so one sent by the client on its own does
    // not use up a reply meant for a question.
    if (prompt == u"command select_top_perguntas") {
        // The options differ on purpose: a value that overrides the text, no value and an escaped
        // "&", an empty value whose text repeats the first option, and an upper-case attribute in
        // single quotes.
        const QString options = QStringLiteral(
            "<select><option value=\"Vendas do mês\">x</option><option>Clientes &amp; fornecedores</option>"
            "<option value=\"\">Vendas do mês</option><option VALUE='Stock parado'>y</option></select>");
        connection->respond(200, compact({{QStringLiteral("resposta"), options}}), QByteArrayLiteral("application/json"));
        return;
    }
    if (prompt == u"command clear history") {
        connection->respond(200, compact({{QStringLiteral("resposta"), QStringLiteral("Histórico limpo.")}}),
                            QByteArrayLiteral("application/json"));
        return;
    }
    if (!m_scripts.isEmpty()) {
        const Reply reply = m_scripts.takeFirst();
        connection->respondInParts(reply.status, reply.contentType, reply.parts, reply.stallAtEnd);
        return;
    }
    // Without the header set to exactly "1", the answer comes as one JSON body with no interim
    // lines.
    if (received.header("x-ai-stream") != "1") {
        connection->respond(200, answerLine(prompt), QByteArrayLiteral("application/json"));
        return;
    }
    // The two interim lines give "fim" once as a number and once as a string, so a reader that
    // accepts just one type is caught.
    const QList<QByteArray> lines{
        compact({{QStringLiteral("fim"), 0}, {QStringLiteral("resposta"), QStringLiteral("A analisar a pergunta...")}}) + '\n',
        compact({{QStringLiteral("fim"), QStringLiteral("0")}, {QStringLiteral("resposta"), QStringLiteral("A consultar os dados...")}}) + '\n',
        answerLine(prompt) + '\n'};
    // Reply::lines serves here only to put the delay on each part; its empty content type is
    // dropped and the real one is passed directly.
    connection->respondInParts(200, "application/x-ndjson", Reply::lines(lines, {}, m_streamDelay).parts);
}
