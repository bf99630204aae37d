#include "services/norvane_service.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <memory>
#include <utility>

#include "services/clock.h"
#include "services/norvane_config.h"
#include "services/single_send_body.h"
#include "services/transport_failure.h"

namespace {

const QString kInvalidRequest = QStringLiteral("INVALID_REQUEST");
const QString kServiceError = QStringLiteral("SERVICE_ERROR");
const QString kInvalidRequestText = QStringLiteral("Pedido Norvane inválido.");
const QString kConnectionText =
    QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet.");
const QString kTimeoutText =
    QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.");
const QString kGenericFaultText = QStringLiteral("O servidor não aceitou o pedido. Verifique o acesso.");

NorvaneException connectionError() {
    return NorvaneException(kConnectionText, QStringLiteral("CONNECTION"), false);
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

}  // namespace

NorvaneService::NorvaneService(QObject* parent)
    : QObject(parent), endpoint(NorvaneConfig::api()), m_http(new QNetworkAccessManager(this)) {
    m_http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NorvaneService::~NorvaneService() { close(); }

void NorvaneService::close() {
    if (!m_http) {
        return;
    }
    QNetworkAccessManager* const http = std::exchange(m_http, nullptr);
    // Requests still under way end now, as connection failures; their callers hear of it
    // like of any other failure, on a later turn of the event loop. Until then their replies
    // must stay whole: deleted along with the client (as our child, or by a flush of
    // deferred deletions before that turn), they would take the waiting coroutines' wake-up
    // with them, and those frames, with all they hold, would never end. So the client
    // leaves this service and goes once the last of its replies has been deleted by the
    // coroutine that waited on it.
    http->setParent(nullptr);
    const QList<QNetworkReply*> replies = http->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
    if (replies.isEmpty()) {
        http->deleteLater();
        return;
    }
    auto remaining = std::make_shared<qsizetype>(replies.size());
    for (QNetworkReply* reply : replies) {
        QObject::connect(reply, &QObject::destroyed, http, [http, remaining] {
            if (--*remaining == 0) {
                http->deleteLater();
            }
        });
        reply->abort();
    }
}

QString NorvaneService::xmlText(QStringView text) {
    QString escaped;
    escaped.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                escaped += u"&amp;";
                break;
            case u'<':
                escaped += u"&lt;";
                break;
            case u'>':
                escaped += u"&gt;";
                break;
            case u'"':
                escaped += u"&quot;";
                break;
            case u'\'':
                escaped += u"&apos;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

QString NorvaneService::envelope(QStringView operation, QStringView content) {
    QString body;
    body.reserve(content.size() + 256);
    body +=
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><";
    body += operation;
    body += u" xmlns=\"";
    body += xmlText(NorvaneConfig::serviceNamespace());
    body += u"\">";
    body += content;
    body += u"</";
    body += operation;
    body += u"></soap:Body></soap:Envelope>";
    return body;
}

bool NorvaneService::validAction(const QString& action) {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*$"));
    return pattern.match(action).hasMatch();
}

bool NorvaneService::validFieldName(const QString& name) {
    // A field key is written as an element name: only XML names without a prefix.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}_][\\p{L}\\p{Nd}_.\\-]*$"));
    return pattern.match(name).hasMatch();
}

QString NorvaneService::nextComId() {
    ++requestCounter;
    return QString::number(Clock::currentMicrosecondsSinceEpoch()) + u'-' + QString::number(requestCounter);
}

QString NorvaneService::fieldElements(const Row& fields, bool includeEmpty) const {
    QString elements;
    for (const auto& [key, value] : fields) {
        const QString trimmed = value.trimmed();
        if (trimmed.isEmpty() && !includeEmpty) {
            continue;
        }
        elements += u'<';
        elements += key;
        elements += u'>';
        elements += xmlText(trimmed);
        elements += u"</";
        elements += key;
        elements += u'>';
    }
    return elements;
}

QString NorvaneService::nvContent(const NorvaneSession& session, const QString& comId, const QString& action,
                                  const QString& query, int page, const QString& fields) const {
    QString content;
    content.reserve(fields.size() + 256);
    content += u"<Session>";
    content += xmlText(session.sessionId());
    content += u"</Session><job><xml xmlns=\"\" ComId=\"";
    content += comId;
    content += u"\"><Action>";
    content += action;
    content += u"</Action><Version>1.0</Version><Query>";
    content += xmlText(query);
    content += u"</Query><Page>";
    content += QString::number(page);
    content += u"</Page>";
    content += fields;
    content += u"</xml></job>";
    return content;
}

QCoro::Task<QList<Row>> NorvaneService::execute(NorvaneSession session, QString action,
                                                ExecuteOptions options) {
    const QString trimmedAction = action.trimmed();
    bool fieldsValid = true;
    for (const auto& [key, value] : options.fields) {
        if ((options.includeEmptyFields || !value.trimmed().isEmpty()) && !validFieldName(key)) {
            fieldsValid = false;
        }
    }
    if (!validAction(trimmedAction) || options.page < 0 || options.query.size() > maxQueryLength ||
        session.company().trimmed().isEmpty() || !fieldsValid) {
        throw NorvaneException(kInvalidRequestText, kInvalidRequest, false);
    }
    const QString comId = nextComId();
    const QString content = nvContent(session, comId, trimmedAction, options.query.trimmed(), options.page,
                                      fieldElements(options.fields, options.includeEmptyFields));
    const ReplyDocument document = co_await post(QStringLiteral("NV"), content);

    QList<Row> result = rows(document, u"Empresa");
    if (trimmedAction == u"Catalog.Read") {
        result.append(rows(document, u"Empresa1"));
    }
    checkErrors(result);
    co_return result;
}

QCoro::Task<QList<Row>> NorvaneService::query(NorvaneSession session, QString action, QString queryText,
                                              int page) {
    ExecuteOptions options;
    options.page = page;
    options.query = std::move(queryText);
    co_return co_await execute(std::move(session), std::move(action), std::move(options));
}

QCoro::Task<void> NorvaneService::saveEntity(NorvaneSession session, Row record, bool create) {
    const QString code = record.firstPresent({u"Entidade", u"Codigo"});
    if (!create && code.trimmed().isEmpty()) {
        throw NorvaneException(QStringLiteral("Escolha a entidade antes de alterar."), kInvalidRequest,
                               false);
    }
    const QString name = record.firstPresent({u"Nome", u"Descricao"});
    if (name.trimmed().isEmpty()) {
        throw NorvaneException(QStringLiteral("Indique o nome da entidade."), kInvalidRequest, false);
    }
    if (session.company().trimmed().isEmpty()) {
        throw NorvaneException(kInvalidRequestText, kInvalidRequest, false);
    }
    for (const auto& [key, value] : record) {
        if (!value.trimmed().isEmpty() && !validFieldName(key)) {
            throw NorvaneException(kInvalidRequestText, kInvalidRequest, false);
        }
    }
    const QString comId = nextComId();
    const QString fields =
        QStringLiteral("<EntidadeFicha>") + fieldElements(record, false) + QStringLiteral("</EntidadeFicha>");
    const QString content =
        nvContent(session, comId, create ? QStringLiteral("Entity.Create") : QStringLiteral("Entity.Update"),
                  create ? QStringLiteral("0") : code.trimmed(), 0, fields);
    const ReplyDocument document = co_await post(QStringLiteral("NV"), content);
    checkErrors(rows(document, u"Empresa"));
}

QCoro::Task<QList<NorvaneSession>> NorvaneService::loginSessions(QString userName, QString password) {
    const QString content = QStringLiteral("<Username>") + xmlText(userName.trimmed()) +
                            QStringLiteral("</Username><Password>") + xmlText(password) +
                            QStringLiteral("</Password><IP>Mobile</IP><Programa>POS</Programa>");
    const ReplyDocument document = co_await post(QStringLiteral("Access"), content);

    static const QRegularExpression guid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    QList<NorvaneSession> sessions;
    for (const Row& row : rows(document, u"Session")) {
        if (row.value(u"Empresa").trimmed().isEmpty() || !guid.match(row.value(u"Sessao")).hasMatch()) {
            continue;
        }
        sessions.append(NorvaneSession::fromAccessRow(row, userName));
    }
    if (sessions.isEmpty()) {
        throw NorvaneException(
            QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."),
            QStringLiteral("LOGIN_INVALID"), false);
    }
    co_return sessions;
}

QCoro::Task<NorvaneSession> NorvaneService::login() {
    // A build without a demo account has nothing to send: the demo login is refused here.
    if (NorvaneConfig::demoUser().trimmed().isEmpty()) {
        throw NorvaneException(
            QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."),
            QStringLiteral("LOGIN_INVALID"), false);
    }
    const QList<NorvaneSession> sessions =
        co_await loginSessions(NorvaneConfig::demoUser(), NorvaneConfig::demoPassword());
    for (const NorvaneSession& session : sessions) {
        if (session.company().compare(u"x", Qt::CaseInsensitive) == 0) {
            co_return session;
        }
    }
    throw NorvaneException(QStringLiteral("Sem sessão para a empresa de teste x."),
                           QStringLiteral("LOGIN_INVALID"), false);
}

QCoro::Task<ReplyDocument> NorvaneService::post(QString operation, QString content) {
    if (!m_http) {
        throw connectionError();
    }
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("SOAPAction"),
                         (NorvaneConfig::serviceNamespace() + operation).toUtf8());
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // No retry: the body is sent at most once (see SingleSendBody).
    const QByteArray payload = envelope(operation, content).toUtf8();
    request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* upload = new SingleSendBody(payload);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_http->post(request, upload));
    upload->setParent(reply.get());

    // The limit covers the whole exchange; the transfer time-out alone would only
    // measure silence between two packets.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QNetworkReply* const raw = reply.get();
    limitReplySize(*raw);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        raw->abort();
    });
    deadline.start(m_timeout);

    co_await qCoro(*raw).waitForFinished();
    deadline.stop();
    // Nothing below touches the service: it may have been destroyed while we waited.

    if (timedOut) {
        throw NorvaneException(kTimeoutText, QStringLiteral("TIMEOUT"), false);
    }
    if (isTransportFailure(*raw)) {
        throw connectionError();
    }
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = raw->readAll();

    std::optional<ReplyDocument> document = ReplyDocument::parse(body);
    if (!document) {
        if (status == 200) {
            throw connectionError();
        }
    } else {
        const int fault = document->findFirst(u"Fault");
        if (fault >= 0) {
            throw faultError(*document, fault);
        }
    }
    if (status != 200) {
        throw NorvaneException(operation == u"Access"
                                   ? QStringLiteral("Não foi possível entrar. Verifique os dados de acesso.")
                                   : QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                               kServiceError, false);
    }
    co_return std::move(*document);
}

NorvaneException NorvaneService::faultError(const ReplyDocument& document, int fault) {
    const int faultString = document.findFirst(u"faultstring", fault);
    const QString text = faultString > fault ? document.innerText(faultString).trimmed() : QString();

    static const QRegularExpression sqlDetail(QStringLiteral("SqlException:\\s*([^\\r\\n]+)"));
    const QRegularExpressionMatch sql = sqlDetail.match(text);
    const QString detail = sql.hasMatch() ? sql.captured(1).trimmed() : QString();

    QString firstLine = detail;
    if (!sql.hasMatch()) {
        const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
        firstLine = lineEnd < 0 ? text : text.left(lineEnd);
    }

    static const QRegularExpression erroCode(QStringLiteral("^Erro_[A-Za-z0-9_]+"));
    static const QRegularExpression upperCode(QStringLiteral("^[A-Z][A-Z0-9_]+$"));
    QString code;
    if (const QRegularExpressionMatch m = erroCode.match(firstLine); m.hasMatch()) {
        code = m.captured(0);
    } else if (upperCode.match(firstLine).hasMatch()) {
        code = firstLine;
    }
    if (!code.isEmpty()) {
        return NorvaneException(code, code, false);
    }
    static const QRegularExpression technical(
        QStringLiteral("invalid (?:object|column)|conversion failed|converting data type|incorrect syntax|"
                       "deadlock|permission|timeout|constraint|cannot insert|could not find stored procedure|"
                       "operand type"),
        QRegularExpression::CaseInsensitiveOption);
    if (detail.isEmpty() || technical.match(detail).hasMatch()) {
        return NorvaneException(kGenericFaultText, kServiceError, false);
    }
    return NorvaneException(detail, kServiceError, true);
}

void NorvaneService::checkErrors(const QList<Row>& rows) {
    for (const Row& row : rows) {
        const QString flag = (row.contains(u"Erro") ? row.value(u"Erro") : row.value(u"Error")).trimmed();
        if (flag.isEmpty() || flag == u"0" || flag.compare(u"false", Qt::CaseInsensitive) == 0) {
            continue;
        }
        const QString message = row.firstPresent({u"Erro_Texto", u"Mensagem"}).trimmed();
        const QString code = row.contains(u"Codigo_Erro") ? row.value(u"Codigo_Erro") : kServiceError;
        throw NorvaneException(message.isEmpty() ? flag : message, code, !message.isEmpty());
    }
}

QList<Row> NorvaneService::rows(const ReplyDocument& document, QStringView elementName) {
    QList<Row> result;
    const int n = document.size();
    for (int i = 0; i < n; ++i) {
        const ReplyDocument::Node& node = document.node(i);
        if (node.isText || !node.hasElementChildren || node.name != elementName) {
            continue;
        }
        Row row;
        row.reserve((node.subtreeEnd - i) / 2);
        for (int child = document.firstChildElement(i); child >= 0;
             child = document.nextSiblingElement(i, child)) {
            row.insert(document.node(child).name, document.innerText(child));
        }
        result.append(std::move(row));
    }
    return result;
}
