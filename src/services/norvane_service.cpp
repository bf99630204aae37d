/*
 * Sends requests to the back office as SOAP and turns the replies into rows or a NorvaneException.
 * execute and saveEntity check their input, build the "NV" content and pass it to post; the reply
 * then goes through rows and checkErrors. loginSessions takes the "Access" operation through the
 * same post, and login picks one of its sessions. The service may be destroyed while a request is
 * waiting, so code after a co_await must use only local values and static functions.
 */
#include "services/norvane_service.h"

#include <QRegularExpression>
#include <utility>

#include "services/base/norvane_config.h"
#include "services/clock.h"
#include "services/transport/soap_envelope.h"
#include "services/transport/transport_failure.h"

namespace {

const QString kInvalidRequest = QStringLiteral("INVALID_REQUEST");
const QString kServiceError = QStringLiteral("SERVICE_ERROR");
// These texts are in Portuguese because the Portuguese interface shows them unchanged; for other
// languages NorvaneErrorText goes mainly by the code thrown with them.
const QString kInvalidRequestText = QStringLiteral("Pedido Norvane inválido.");
const QString kConnectionText =
    QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet.");
const QString kTimeoutText =
    QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.");
const QString kGenericFaultText = QStringLiteral("O servidor não aceitou o pedido. Verifique o acesso.");

// Serves two cases in post: a transport failure other than a timeout, and a reply with status 200
// that cannot be parsed.
NorvaneException connectionError() {
    return NorvaneException(kConnectionText, QStringLiteral("CONNECTION"), false);
}

}  // namespace

NorvaneService::NorvaneService(QObject* parent) : QObject(parent), endpoint(NorvaneConfig::api()) {}

NorvaneService::~NorvaneService() { close(); }

// Requests under way end as connection failures; their callers hear of it like of any
// other failure, on a later turn of the event loop, even when the service is gone by then.
void NorvaneService::close() { m_poster.close(); }

QString NorvaneService::xmlText(QStringView text) {
    return SoapEnvelope::escape(SoapEnvelope::Escape::xmlText, text);
}

QString NorvaneService::envelope(QStringView operation, QStringView content) {
    return SoapEnvelope::wrap(SoapEnvelope::Form::erp, operation, content);
}

// nvContent writes the action without escaping, so this pattern is what keeps markup out. Dotted
// parts must each start with a letter: "Catalog.Read" passes, "Catalog..Read" and "1.Read" do not.
bool NorvaneService::validAction(const QString& action) {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z][A-Za-z0-9]*(\\.[A-Za-z][A-Za-z0-9]*)*$"));
    return pattern.match(action).hasMatch();
}

// The name goes unescaped into both the opening and the closing tag. "Codigo_Erro" passes;
// "a:Nome" fails on the colon and "1a" on its first character.
bool NorvaneService::validFieldName(const QString& name) {
    // A field key is written as an element name: only XML names without a prefix.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}_][\\p{L}\\p{Nd}_.\\-]*$"));
    return pattern.match(name).hasMatch();
}

// The counter keeps two ids apart even when both are made within the same microsecond. The first
// request of a service ends in "-1".
QString NorvaneService::nextComId() {
    ++requestCounter;
    return QString::number(Clock::currentMicrosecondsSinceEpoch()) + u'-' + QString::number(requestCounter);
}

// Keys are written as they are, so the caller must have checked them with validFieldName under the
// same rule for blank values. For Nome " Ana " and a blank Morada the result is one Nome element
// holding "Ana"; with includeEmpty an empty Morada element follows.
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

// Escapes the session id and the query only. The other strings must arrive ready for XML: comId is
// digits and a hyphen, action is a constant or has passed validAction, and fields comes from
// fieldElements.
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

// The arguments are taken by value because the coroutine outlives the call; references could
// dangle by the time it resumes. A refusal of the input also reaches the caller on co_await, not
// from the call itself.
QCoro::Task<QList<Row>> NorvaneService::execute(NorvaneSession session, QString action,
                                                ExecuteOptions options) {
    const QString trimmedAction = action.trimmed();
    bool fieldsValid = true;
    for (const auto& [key, value] : options.fields) {
        // Only names that will be written are checked. An entry with a blank value and a bad name
        // does no harm while blank entries are left out.
        if ((options.includeEmptyFields || !value.trimmed().isEmpty()) && !validFieldName(key)) {
            fieldsValid = false;
        }
    }
    // Nothing has been sent or counted yet when this refuses. The length limit applies to the
    // query before trimming, so surrounding spaces count: 150 characters pass, 151 do not. Page 0
    // is valid.
    if (!validAction(trimmedAction) || options.page < 0 || options.query.size() > maxQueryLength ||
        session.company().trimmed().isEmpty() || !fieldsValid) {
        throw NorvaneException(kInvalidRequestText, kInvalidRequest, false);
    }
    const QString comId = nextComId();
    const QString content = nvContent(session, comId, trimmedAction, options.query.trimmed(), options.page,
                                      fieldElements(options.fields, options.includeEmptyFields));
    const ReplyDocument document = co_await post(QStringLiteral("NV"), content);

    QList<Row> result = rows(document, u"Empresa");
    // This action's reply is also read for rows named "Empresa1". They are added after the others
    // and before checkErrors, so an error reported in either group is found.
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

// Checks the record first and sends it only when complete, so each refusal costs no request. The
// reply's rows are read just for errors and then dropped.
QCoro::Task<void> NorvaneService::saveEntity(NorvaneSession session, Row record, bool create) {
    const QString code = record.firstPresent({u"Entidade", u"Codigo"});
    // Only a change needs the code of an existing entity; a new one may come without it.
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
        // Blank values are exempt because fieldElements is called below without them.
        if (!value.trimmed().isEmpty() && !validFieldName(key)) {
            throw NorvaneException(kInvalidRequestText, kInvalidRequest, false);
        }
    }
    const QString comId = nextComId();
    const QString fields =
        QStringLiteral("<EntidadeFicha>") + fieldElements(record, false) + QStringLiteral("</EntidadeFicha>");
    // The entity's code travels in the query field. A new entity sends "0" there, even if the
    // record already holds a code.
    const QString content =
        nvContent(session, comId, create ? QStringLiteral("Entity.Create") : QStringLiteral("Entity.Update"),
                  create ? QStringLiteral("0") : code.trimmed(), 0, fields);
    const ReplyDocument document = co_await post(QStringLiteral("NV"), content);
    checkErrors(rows(document, u"Empresa"));
}

QCoro::Task<QList<NorvaneSession>> NorvaneService::loginSessions(QString userName, QString password) {
    // The user name is trimmed, but the password is sent exactly as typed, since spaces may belong
    // to it.
    const QString content = QStringLiteral("<Username>") + xmlText(userName.trimmed()) +
                            QStringLiteral("</Username><Password>") + xmlText(password) +
                            QStringLiteral("</Password><IP>Mobile</IP><Programa>POS</Programa>");
    const ReplyDocument document = co_await post(QStringLiteral("Access"), content);

    static const QRegularExpression guid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    QList<NorvaneSession> sessions;
    for (const Row& row : rows(document, u"Session")) {
        // Rows without a company or without a session id in GUID form are passed over. checkErrors
        // is not called here, so a reply holding nothing but such rows ends as "LOGIN_INVALID"
        // below.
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
    // The first match wins, whatever its case. If the account has sessions for other companies
    // only, the login still counts as failed.
    for (const NorvaneSession& session : sessions) {
        if (session.company().compare(u"x", Qt::CaseInsensitive) == 0) {
            co_return session;
        }
    }
    throw NorvaneException(QStringLiteral("Sem sessão para a empresa de teste x."),
                           QStringLiteral("LOGIN_INVALID"), false);
}

// Sends one operation and returns the parsed reply, or throws. The strings are taken by value,
// since operation is still needed after the wait.
QCoro::Task<ReplyDocument> NorvaneService::post(QString operation, QString content) {
    // Exactly the two headers of the operation; no retry: the body is sent at most once.
    QList<HttpPoster::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
        {QByteArrayLiteral("SOAPAction"), (NorvaneConfig::serviceNamespace() + operation).toUtf8()},
    };
    HttpPoster::Options options;
    options.deadline = m_timeout;
    options.connection = HttpPoster::Connection::ofClient;
    // Endpoint, timeout and poster are all read before the first suspension, while the service is
    // sure to exist.
    QCoro::Task<HttpPostReply> posting =
        m_poster.post(endpoint, std::move(headers), envelope(operation, content).toUtf8(), options);
    HttpPostReply reply;
    try {
        reply = co_await posting;
    } catch (const TransportFailure& failure) {
        if (failure.timedOut()) {
            throw NorvaneException(kTimeoutText, QStringLiteral("TIMEOUT"), false);
        }
        throw connectionError();
    }
    // Nothing below touches the service: it may have been destroyed while we waited.

    std::optional<ReplyDocument> document = ReplyDocument::parse(reply.body);
    // An unreadable body with status 200 counts as a connection failure. With another status it
    // falls through to the status check below, which reports "SERVICE_ERROR".
    if (!document) {
        if (reply.status == 200) {
            throw connectionError();
        }
    } else {
        // The fault is looked for before the status is judged: SOAP faults usually arrive with
        // status 500, and checking that first would lose the server's explanation.
        const int fault = document->findFirst(u"Fault");
        if (fault >= 0) {
            throw faultError(*document, fault);
        }
    }
    if (reply.status != 200) {
        throw NorvaneException(operation == u"Access"
                                   ? QStringLiteral("Não foi possível entrar. Verifique os dados de acesso.")
                                   : QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                               kServiceError, false);
    }
    // The optional holds a document here: an unparsed reply has thrown above, whatever its status.
    co_return std::move(*document);
}

// Sorts a fault into three outcomes: a code, a generic text, or the server's own sentence. The
// code is sought in the text after "SqlException:" or, without that marker, in the first line of
// the fault.
NorvaneException NorvaneService::faultError(const ReplyDocument& document, int fault) {
    const int faultString = document.findFirst(u"faultstring", fault);
    // A fault without a faultstring gives an empty text, which ends as the generic fault below.
    const QString text = faultString > fault ? document.innerText(faultString).trimmed() : QString();

    static const QRegularExpression sqlDetail(QStringLiteral("SqlException:\\s*([^\\r\\n]+)"));
    const QRegularExpressionMatch sql = sqlDetail.match(text);
    const QString detail = sql.hasMatch() ? sql.captured(1).trimmed() : QString();

    QString firstLine = detail;
    if (!sql.hasMatch()) {
        const qsizetype lineEnd = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
        firstLine = lineEnd < 0 ? text : text.left(lineEnd);
    }

    // This code may be followed by more text, which is dropped: "SqlException: Erro_Stock_1:
    // falta" gives "Erro_Stock_1". A code in capitals must fill the whole line, or a sentence's
    // first word could pass for one.
    static const QRegularExpression erroCode(QStringLiteral("^Erro_[A-Za-z0-9_]+"));
    static const QRegularExpression upperCode(QStringLiteral("^[A-Z][A-Z0-9_]+$"));
    QString code;
    if (const QRegularExpressionMatch m = erroCode.match(firstLine); m.hasMatch()) {
        code = m.captured(0);
    } else if (upperCode.match(firstLine).hasMatch()) {
        code = firstLine;
    }
    if (!code.isEmpty()) {
        // The code doubles as the message. localize recognises it there and shows the
        // dated-document text or the generic one, not the code.
        return NorvaneException(code, code, false);
    }
    static const QRegularExpression technical(
        QStringLiteral("invalid (?:object|column)|conversion failed|converting data type|incorrect syntax|"
                       "deadlock|permission|timeout|constraint|cannot insert|could not find stored procedure|"
                       "operand type"),
        QRegularExpression::CaseInsensitiveOption);
    // Without an SQL detail the fault's wording is not passed on, and neither is a detail that
    // reads like a database error. Only the remaining sentences go out marked as the server's,
    // which lets them reach the user in any interface language.
    if (detail.isEmpty() || technical.match(detail).hasMatch()) {
        return NorvaneException(kGenericFaultText, kServiceError, false);
    }
    return NorvaneException(detail, kServiceError, true);
}

// "Erro" decides whenever the row has it, even if empty; "Error" counts only in its absence.
// Blank, "0" and "false" mean no error, and any other value, such as "1", raises one.
void NorvaneService::checkErrors(const QList<Row>& rows) {
    for (const Row& row : rows) {
        const QString flag = (row.contains(u"Erro") ? row.value(u"Erro") : row.value(u"Error")).trimmed();
        if (flag.isEmpty() || flag == u"0" || flag.compare(u"false", Qt::CaseInsensitive) == 0) {
            continue;
        }
        const QString message = row.firstPresent({u"Erro_Texto", u"Mensagem"}).trimmed();
        // The server mark is set only when the row brought its own message. The substitute
        // sentence goes unmarked, so with "SERVICE_ERROR" a non-Portuguese interface recognises it
        // by "servidor" and shows the generic text.
        const QString code = row.contains(u"Codigo_Erro") ? row.value(u"Codigo_Erro") : kServiceError;
        // A flag is no text for the user ("1" would reach the screen as it is).
        throw NorvaneException(message.isEmpty() ? QStringLiteral("O servidor devolveu um erro sem descrição.") : message,
                               code, !message.isEmpty());
    }
}

// Collects the matching elements at any depth, in document order, as one row each with their
// direct children as fields.
QList<Row> NorvaneService::rows(const ReplyDocument& document, QStringView elementName) {
    QList<Row> result;
    const int n = document.size();
    for (int i = 0; i < n; ++i) {
        const ReplyDocument::Node& node = document.node(i);
        // An element holding only text is a field, not a row. This matters for "Empresa", which
        // names the rows of an "NV" reply but also a field inside the "Session" rows of a login.
        if (node.isText || !node.hasElementChildren || node.name != elementName) {
            continue;
        }
        Row row;
        // A size hint only: a simple field takes about two nodes, its element and its text.
        row.reserve((node.subtreeEnd - i) / 2);
        for (int child = document.firstChildElement(i); child >= 0;
             child = document.nextSiblingElement(i, child)) {
            row.insert(document.node(child).name, document.innerText(child));
        }
        result.append(std::move(row));
    }
    return result;
}
