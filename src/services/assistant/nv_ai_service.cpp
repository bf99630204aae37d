/*
 * Sends questions, commands and ratings over one shared poster and turns the replies into answers
 * or exceptions. Questions and commands go as JSON from payload through exchange; ratings go as a
 * SOAP envelope from feedbackEnvelope through rate. In exchange the poster's callbacks fill a
 * shared Reading, and the answer is made from it only after the post has ended. The session
 * supplies the identity, level and language for what is sent, and plainText and parseTopQuestions
 * turn returned markup into readable text.
 */
#include "services/assistant/nv_ai_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <exception>

#include "services/assistant/nv_ai_exception.h"
#include "services/assistant/nv_ai_stream_reader.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "services/clock.h"
#include "services/norvane_service.h"
#include "services/transport/http_poster.h"
#include "services/transport/transport_failure.h"

namespace {

// The key asked for must be in lower case, since only the stored keys are lowered. The first match
// in the row's order wins, and a missing entry reads the same as an empty value.
QString firstValueOf(const Row& row, QStringView lowerKey) {
    for (const auto& [key, value] : row) {
        if (key.toLower() == lowerKey)
            return value;
    }
    return {};
}

bool hasEntry(const Row& row, QStringView lowerKey) {
    for (const auto& [key, value] : row) {
        if (key.toLower() == lowerKey)
            return true;
    }
    return false;
}

// Looks for a part of the type, so parameters such as "; charset=utf-8" do not matter.
// "application/json" matches none of these and is read whole.
bool readsAsLines(const QByteArray& contentType) {
    const QByteArray type = contentType.toLower();
    return type.contains("ndjson") || type.contains("json-seq") || type.contains("event-stream") ||
           type.contains("text/plain");
}

// Both coroutines call this before they post, so nothing of the session leaves over plain http.
// QUrl keeps the scheme in lower case, so "HTTPS" passes too. As the throw happens inside a
// coroutine, the caller meets it at co_await and not at the call.
void requireHttps(const QUrl& url) {
    if (url.scheme() != u"https" || url.host().isEmpty())
        throw NvAiException(QStringLiteral("O endereço do serviço IA tem de ser https."));
}

// One request to the assistant server and its answer, read whole or line by line as
// the reply's type says. Everything it uses lives in its own frame.
QCoro::Task<NvAiResponse> exchange(std::shared_ptr<HttpPoster> poster, QUrl endpoint, QByteArray body, bool stream,
                                   NvAiService::StatusCallback onStatus, std::chrono::milliseconds headLimit,
                                   std::chrono::milliseconds bodyLimit) {
    requireHttps(endpoint);
    // What the callbacks learn while the exchange is suspended. The callbacks and this frame share
    // its ownership, so it lives as long as any of them holds it.
    struct Reading {
        // Stays 0 until a head has arrived, which tells a failed connection from a refusal.
        int status = 0;
        bool lines = false;
        // Filled only when the body is read as lines.
        std::optional<NvAiStreamReader> reader;
        QByteArray whole;
        std::exception_ptr error;
    };
    auto reading = std::make_shared<Reading>();
    HttpPoster::Options options;
    options.deadline = headLimit;
    options.bodyLimit = bodyLimit;
    options.connection = HttpPoster::Connection::ofRequest;
    options.onHead = [reading, onStatus](int status, const QByteArray& contentType) {
        // Kept before the check below, so that a failure following a refusal can still be reported
        // with its HTTP status.
        reading->status = status;
        if (status != 200)
            return false;  // the body of a refusal is not read
        reading->lines = readsAsLines(contentType);
        // The reader has to exist before the first part of the body, because onBody uses it
        // without asking.
        if (reading->lines)
            reading->reader.emplace(onStatus);
        return true;
    };
    // A body read whole has its one limit from the head; a body read as lines gets another
    // with each line it ends.
    options.onBody = [reading](const QByteArray& part) {
        if (!reading->lines) {
            reading->whole.append(part);
            return HttpPoster::BodyStep::waiting;
        }
        try {
            return reading->reader->feed(part) > 0 ? HttpPoster::BodyStep::advanced : HttpPoster::BodyStep::waiting;
        } catch (const FormatException&) {
            // Passed on once the exchange has ended; the rest of the body is not read.
            reading->error = std::current_exception();
            return HttpPoster::BodyStep::stop;
        }
    };
    QList<HttpPoster::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8")},
        {QByteArrayLiteral("x-request-id"), QByteArray::number(Clock::currentMicrosecondsSinceEpoch())}};
    // Asks for a stream but does not decide how the reply is read: that follows from its content
    // type, so a plain JSON reply to a streamed question is still read whole.
    if (stream)
        headers.append({QByteArrayLiteral("x-ai-stream"), QByteArrayLiteral("1")});
    try {
        QCoro::Task<HttpPostReply> post = poster->post(std::move(endpoint), headers, std::move(body), options);
        co_await post;
    } catch (const TransportFailure& failure) {
        // What Reading holds comes before the transport's own account: first the FormatException
        // that stopped the body, then a refusing status, then the size. A failure with none of
        // these causes passes on unchanged, for instance a lost connection.
        if (reading->error)
            std::rethrow_exception(reading->error);
        if (reading->status != 0 && reading->status != 200)
            throw NvAiException(QStringLiteral("O serviço IA respondeu com HTTP %1.").arg(reading->status));
        if (failure.tooLarge())
            throw NvAiException(QStringLiteral("A resposta do serviço IA passou o limite de 32 MiB."));
        throw;
    }
    // Covers a refusal that ended without a TransportFailure; without it an empty body would be
    // reported as an empty answer.
    if (reading->status != 200)
        throw NvAiException(QStringLiteral("O serviço IA respondeu com HTTP %1.").arg(reading->status));
    if (reading->lines)
        co_return reading->reader->finish();
    co_return NvAiResponse::fromBody(QString::fromUtf8(reading->whole));
}

// Whether a reply of the back office stored the rating: no SOAP fault and no error row,
// whether the rows come as markup or as escaped text.
bool ratingStored(const QString& reply) {
    // The leading colon catches a fault under any namespace prefix, such as <soap:Fault>.
    if (reply.contains(u"<faultstring>") || reply.contains(u"<Fault>") || reply.contains(u":Fault>"))
        return false;
    QString rows = reply;
    // Undoes one level of escaping: "&lt;Erro&gt;1&lt;/Erro&gt;" becomes <Erro>1</Erro>. The
    // ampersand comes last, so that "&amp;lt;" ends as "&lt;" and not as a bracket.
    rows.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // The \1 demands the same name in the closing tag, and blanks around the value stay outside
    // the capture.
    static const QRegularExpression errorField(QStringLiteral("<(Erro|Error)>\\s*([^<]*?)\\s*</\\1>"));
    QRegularExpressionMatchIterator fields = errorField.globalMatch(rows);
    while (fields.hasNext()) {
        const QString value = fields.next().captured(2).toLower();
        // Each field is looked at, so one error among several rows is enough: "0", "false" and
        // empty pass, "12" does not. A reply without such a field counts as stored.
        if (!value.isEmpty() && value != u"0" && value != u"false")
            return false;
    }
    return true;
}

// Posts one rating and succeeds only with status 200 and a reply that ratingStored accepts, since
// a back office error can come inside a 200. A TransportFailure is not translated here and reaches
// the caller as it is.
QCoro::Task<void> rate(std::shared_ptr<HttpPoster> poster, QUrl endpoint, QByteArray envelope,
                       std::chrono::milliseconds limit) {
    requireHttps(endpoint);
    HttpPoster::Options options;
    options.deadline = limit;
    options.connection = HttpPoster::Connection::ofRequest;
    // The action ends in the name of the envelope's body element, "Mob", under the same namespace;
    // the two have to change together.
    const QList<HttpPoster::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
        {QByteArrayLiteral("SOAPAction"), (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8()}};
    QCoro::Task<HttpPostReply> post = poster->post(std::move(endpoint), headers, std::move(envelope), options);
    const HttpPostReply reply = co_await post;
    if (reply.status != 200 || !ratingStored(QString::fromUtf8(reply.body)))
        throw NvAiException(QStringLiteral("Não foi possível guardar a avaliação da resposta."));
}

}  // namespace

NvAiService::NvAiService() : NvAiService(NorvaneConfig::assistantEndpoint(), NorvaneConfig::assistantFeedbackEndpoint()) {}

// The poster is shared because each request takes its own reference and so does not depend on the
// service outliving it.
NvAiService::NvAiService(QUrl endpoint, QUrl feedbackEndpoint)
    : m_poster(std::make_shared<HttpPoster>()),
      m_endpoint(std::move(endpoint)),
      m_feedbackEndpoint(std::move(feedbackEndpoint)) {}

NvAiService::~NvAiService() = default;

// The limits are copied into each request as it starts, so one already running keeps those it
// began with.
void NvAiService::setLimits(std::chrono::milliseconds head, std::chrono::milliseconds body) {
    m_headLimit = head;
    m_bodyLimit = body;
}

// Not a coroutine itself: payload runs during the call, so an incomplete session throws right
// here, while failures of the exchange arrive when the task is awaited.
QCoro::Task<NvAiResponse> NvAiService::ask(NorvaneSession session, QString prompt, QString model, QString module,
                                           StatusCallback onStatus, QString program) {
    return exchange(m_poster, m_endpoint, payload(session, prompt, model, false, module, program), true,
                    std::move(onStatus), m_headLimit, m_bodyLimit);
}

// Sent as a command, so the payload carries the fixed program "Command" and module "Geral". Being
// a coroutine, it reports even an incomplete session only when awaited.
QCoro::Task<QStringList> NvAiService::topQuestions(NorvaneSession session, QString model) {
    QCoro::Task<NvAiResponse> request =
        exchange(m_poster, m_endpoint, payload(session, QStringLiteral("command select_top_perguntas"), model, true),
                 false, {}, m_headLimit, m_bodyLimit);
    const NvAiResponse answer = co_await request;
    co_return parseTopQuestions(answer.text);
}

// Not flagged as a command in the payload, so that the given module and program reach the server
// instead of the fixed ones. The answer's content is dropped, but an "erro" in it still fails the
// task.
QCoro::Task<void> NvAiService::clearHistory(NorvaneSession session, QString model, QString module, QString program) {
    QCoro::Task<NvAiResponse> request =
        exchange(m_poster, m_endpoint, payload(session, QStringLiteral("command clear history"), model, false, module, program),
                 false, {}, m_headLimit, m_bodyLimit);
    co_await request;
}

QCoro::Task<void> NvAiService::feedback(NorvaneSession session, QString answer, QString ideal, bool like,
                                        QString module, QString program, QString question) {
    return rate(m_poster, m_feedbackEndpoint,
                feedbackEnvelope(session, answer, ideal, like, module, program, question,
                                 Clock::currentMicrosecondsSinceEpoch()),
                m_headLimit);
}

QByteArray NvAiService::payload(const NorvaneSession& session, const QString& prompt, const QString& model,
                                bool command, const QString& module, const QString& program) {
    // Blank counts as missing, yet the values are sent untrimmed. The level is not required:
    // without one, "nivel" goes out empty.
    if (session.sessionId().trimmed().isEmpty() || session.company().trimmed().isEmpty() ||
        session.user().trimmed().isEmpty())
        throw FormatException(QStringLiteral("Sessão IA incompleta. Volte a iniciar sessão."));
    // Written by hand: the server reads the members in this order.
    const QList<std::pair<QString, QString>> members{
        {QStringLiteral("prompt"), prompt},
        {QStringLiteral("empresa"), session.company()},
        {QStringLiteral("sessao"), session.sessionId()},
        {QStringLiteral("user"), session.user()},
        {QStringLiteral("nivel"), accessLevel(session)},
        {QStringLiteral("programa"), command ? QStringLiteral("Command") : program},
        {QStringLiteral("modulo"), command ? QStringLiteral("Geral") : module},
        {QStringLiteral("modelo"), model},
        {QStringLiteral("lingua"), language(session)},
        {QStringLiteral("quem"), QStringLiteral("Veyra")}};
    QByteArray json = "{";
    for (const auto& [name, value] : members) {
        // A size of 1 means only the opening brace is there, so no comma goes before the first
        // member.
        if (json.size() > 1)
            json += ',';
        // QJsonDocument escapes a lone string the way JSON needs it.
        const QByteArray quoted = QJsonDocument(QJsonObject{{QStringLiteral("v"), value}}).toJson(QJsonDocument::Compact);
        // Cuts the quoted text out of the helper object: {"v":"ab"} has 10 bytes, of which 5 are
        // skipped and the last is dropped, leaving 4, "ab" with its quotes. This holds only for
        // the compact form and a key of one letter.
        json += '"' + name.toUtf8() + "\":" + quoted.mid(5, quoted.size() - 6);
    }
    return json + '}';
}

QByteArray NvAiService::feedbackEnvelope(const NorvaneSession& session, const QString& answer, const QString& ideal,
                                         bool like, const QString& module, const QString& program,
                                         const QString& question, qint64 comId) {
    // Escapes the value but not the name, so names must be valid tags as written. Both arguments
    // are put in by one call, so a "%1" typed in an answer is not taken for a placeholder.
    const auto element = [](const char* name, const QString& value) {
        return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), NorvaneService::xmlText(value));
    };
    QString job = QStringLiteral("<xml ComId=\"%1\">").arg(comId);
    job += element("Action", QStringLiteral("IA.PUT_QUESTION"));
    job += element("Empresa", session.company());
    job += element("Pergunta", question);
    job += element("Resposta", answer);
    // A blank ideal is replaced by the answer itself, so the element is empty only when the answer
    // is.
    job += element("Ideal", ideal.trimmed().isEmpty() ? answer : ideal);
    job += element("Programa", program);
    job += element("Modulo", module);
    job += element("Nivel", accessLevel(session));
    job += element("Like", like ? QStringLiteral("1") : QStringLiteral("0"));
    job += element("Utilizador", session.user());
    job += QStringLiteral("</xml>");
    // The job goes in as nested markup: its values are already escaped, and escaping it again
    // would turn its tags into text. One call fills all three places, so a "%2" within a question
    // stays as typed.
    const QString envelope =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                       "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><Mob xmlns=\"%1\">"
                       "<Session>%2</Session><job>%3</job></Mob></soap:Body></soap:Envelope>")
            .arg(NorvaneService::xmlText(NorvaneConfig::serviceNamespace()), NorvaneService::xmlText(session.sessionId()),
                 job);
    return envelope.toUtf8();
}

// Brings the session's code to the form sent as "lingua". Plain Portuguese depends on the country:
// "PT" with "pais" set to "BR" gives "pt-br", and with another country or none "pt-pt". An
// explicit "pt-br" needs no country, an unlisted code such as "FR" passes in lower case, and an
// empty one becomes "pt-pt".
QString NvAiService::language(const NorvaneSession& session) {
    const QString code = session.languageCode().trimmed().toLower();
    if (code == u"pt" || code == u"pt-pt") {
        if (hasEntry(session.values(), u"pais") && firstValueOf(session.values(), u"pais").toLower() == u"br")
            return QStringLiteral("pt-br");
        return QStringLiteral("pt-pt");
    }
    if (code == u"br" || code == u"pt-br")
        return QStringLiteral("pt-br");
    if (code == u"es" || code == u"es-es")
        return QStringLiteral("es-es");
    return code.isEmpty() ? QStringLiteral("pt-pt") : code;
}

QString NvAiService::accessLevel(const NorvaneSession& session) {
    return firstValueOf(session.values(), u"nivel").trimmed();
}

QString NvAiService::plainText(const QString& html) {
    QString text = html;
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(QStringLiteral("</(p|div|li)>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Breaks and block ends become newlines before the remaining tags go, or the lines would run
    // together: "<p>a</p><p>b</p>" gives a and b on two lines. Entities are decoded after the tags
    // are removed, so that an escaped "&lt;b&gt;" survives as visible text.
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(blockEnd, QStringLiteral("\n"));
    text.remove(tag);
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    return text.trimmed();
}

QStringList NvAiService::parseTopQuestions(const QString& text) {
    // The first group holds the attributes, the second the content. The lazy match ends at the
    // nearest closing tag, which keeps neighbouring options apart, and the dot also matches
    // newlines, so an option may span several lines.
    static const QRegularExpression option(QStringLiteral("<option\\b([^>]*)>(.*?)</option>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression value(QStringLiteral("value\\s*=\\s*['\"]([^'\"]*)['\"]"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList questions;
    QRegularExpressionMatchIterator options = option.globalMatch(text);
    while (options.hasNext()) {
        const QRegularExpressionMatch match = options.next();
        const QRegularExpressionMatch attribute = value.match(match.captured(1));
        // The attribute goes before the content, unless it is missing or empty: an option with
        // value="" and the content "Vendas?" gives "Vendas?".
        const QString raw = attribute.hasMatch() && !attribute.captured(1).isEmpty() ? attribute.captured(1)
                                                                                     : match.captured(2);
        const QString question = plainText(raw);
        // Compared after the conversion, so two options that differ only in markup count once, at
        // the place of the first. Options without any text are dropped.
        if (!question.isEmpty() && !questions.contains(question))
            questions.append(question);
    }
    return questions;
}
