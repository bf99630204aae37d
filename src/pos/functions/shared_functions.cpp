/*
 * Sends SOAP envelopes over HTTP and sorts the outcome into a reply, nothing, or an
 * expired-session exception. soapPost settles the address first, reading the stored configuration
 * when the caller gives none, then posts the compacted envelope and scans the body for an expired
 * session before it looks at the status. Calls share two function-local statics, the poster and
 * the time-out cap; the cap is read when a request sets its deadline.
 */
#include "pos/functions/shared_functions.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "pos/models/global_data.h"
#include "pos/services/config/config_service.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/session/pos_error.h"
#include "pos/services/session/pos_session_navigation.h"
#include "services/base/norvane_config.h"
#include "services/base/norvane_log.h"
#include "services/transport/http_poster.h"
#include "services/transport/service_address.h"
#include "services/transport/transport_failure.h"

namespace {

// The poster of the POS requests. They use no client in common: each has a connection of
// its own, closed when it ends, so nothing of this poster outlives a request.
HttpPoster& poster() {
    static HttpPoster instance;
    return instance;
}

}  // namespace

QString SharedFunctions::soapActionOf(QStringView operation) {
    QString action = NorvaneConfig::serviceNamespace();
    action += operation;
    return action;
}

std::optional<QUrl> SharedFunctions::normalizeApiUri(const QString& text) {
    return ServiceAddress::normalize(text);
}

std::optional<QUrl> SharedFunctions::addressOf(const QString& apiUrl) { return ServiceAddress::ofText(apiUrl); }

std::optional<QUrl> SharedFunctions::apiOverride(const GlobalData& data) { return data.endpoint; }

QCoro::Task<std::optional<QUrl>> SharedFunctions::configuredApiUri() {
    std::optional<AppConfig> config;
    // soapPost awaits this outside its own try block, so a failing store has to be turned into a
    // missing address here.
    try {
        QCoro::Task<std::optional<AppConfig>> loading = ConfigService::load();
        config = co_await loading;
    } catch (const std::exception&) {
        qCWarning(lcConfig).noquote()
            << "stored configuration not read, no address:" << NorvaneLog::currentFailure();
        // A store that cannot be read holds no address.
        co_return std::nullopt;
    }
    if (!config) {
        co_return std::nullopt;
    }
    const QString address = config->apiUrl().trimmed();
    if (address.isEmpty()) {
        co_return std::nullopt;
    }
    co_return normalizeApiUri(address);
}

QString SharedFunctions::compactXml(const QString& text) {
    const QString trimmed = text.trimmed();
    QString compacted;
    compacted.reserve(trimmed.size());
    const qsizetype n = trimmed.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = trimmed.at(i);
        compacted += c;
        ++i;
        if (c != u'>') {
            continue;
        }
        qsizetype end = i;
        while (end < n && trimmed.at(end).isSpace()) {
            ++end;
        }
        // The run of blanks is dropped only when a "<" follows it. In "<a>  <b>" i is 3 after the
        // ">" and jumps to 5; in "<a> x" it stays, and the blank is copied on the next turn. An
        // element that holds nothing but blanks becomes empty.
        if (end > i && end < n && trimmed.at(end) == u'<') {
            i = end;
        }
    }
    return compacted;
}

namespace {

std::optional<std::chrono::milliseconds>& timeoutLimit() {
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}

}  // namespace

void SharedFunctions::limitTimeouts(std::optional<std::chrono::milliseconds> limit) { timeoutLimit() = limit; }

// The parameters are taken by value because the coroutine suspends, and references to the caller's
// objects could dangle by the time it resumes.
QCoro::Task<std::optional<PosReply>> SharedFunctions::soapPost(QString soapAction, QString envelope,
                                                               std::optional<QUrl> address,
                                                               std::chrono::milliseconds timeout) {
    std::optional<QUrl> chosen = std::move(address);
    // Only a missing address leads to the configuration. One that is given but fails
    // normalizeApiUri ends the call with nothing.
    if (!chosen) {
        QCoro::Task<std::optional<QUrl>> configured = configuredApiUri();
        chosen = co_await configured;
    }
    // A configured address has been normalised once already, so normalizeApiUri must accept its
    // own result.
    const std::optional<QUrl> url = chosen ? normalizeApiUri(chosen->toString(QUrl::FullyEncoded)) : std::nullopt;
    if (!url) {
        co_return std::nullopt;
    }

    QList<HttpPoster::Header> headers{
        {QByteArrayLiteral("SOAPAction"), soapAction.toUtf8()},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
    };
    HttpPoster::Options options;
    // The cap can only shorten: a limit of 2000 ms turns 25000 into 2000, one of 60000 leaves it
    // at 25000.
    options.deadline = timeoutLimit() ? std::min(timeout, *timeoutLimit()) : timeout;
    options.connection = HttpPoster::Connection::ofRequest;  // and "Connection: close"
    QCoro::Task<HttpPostReply> posting =
        poster().post(*url, std::move(headers), compactXml(envelope).toUtf8(), options);
    HttpPostReply exchanged;
    try {
        exchanged = co_await posting;
    } catch (const TransportFailure&) {
        qCWarning(lcTransport).noquote() << "POS exchange failed:" << NorvaneLog::currentFailure();
        // A time-out, a refused, untrusted or broken connection: no usable reply.
        co_return std::nullopt;
    }

    PosReply reply{exchanged.status, QString::fromUtf8(exchanged.body)};
    // This has to precede the status test, or an expiry text sent with status 200 would reach the
    // caller as a normal reply. The warning is awaited first, so it has run its course when the
    // exception arrives.
    if (PosError::responseHasExpiredSession(reply.body)) {
        QCoro::Task<void> warned = PosSessionNavigation::warnAndReturnToLogin();
        co_await warned;
        throw PosSessionExpiredException();
    }
    if (reply.isOk() || !reply.body.trimmed().isEmpty()) {
        co_return reply;
    }
    co_return std::nullopt;
}

// The status is tested before the body, so a blank reply of status 500 reads "HTTP status 500" and
// "blank reply" is left for status 200.
QString SharedFunctions::replyState(const std::optional<PosReply>& reply) {
    if (!reply)
        return QStringLiteral("no reply");
    if (!reply->isOk())
        return QStringLiteral("HTTP status %1").arg(reply->status);
    if (reply->body.trimmed().isEmpty())
        return QStringLiteral("blank reply");
    return QStringLiteral("HTTP status 200");
}
