#include "pos/functions/shared_functions.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>
#include <exception>
#include <memory>
#include <utility>

#include "pos/models/global_data.h"
#include "pos/services/config/config_service.h"
#include "pos/services/session/pos_error.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/session/pos_session_navigation.h"
#include "services/norvane_config.h"
#include "services/single_send_body.h"
#include "services/transport_failure.h"

namespace {

// The reply's QObject machinery may still be at work when the awaiting code resumes.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

struct Exchange {
    int status = 0;
    QByteArray body;
};

// One POST over a client of its own, which is gone when this returns.
QCoro::Task<std::optional<Exchange>> exchange(QUrl url, QByteArray soapAction, QByteArray payload,
                                              std::chrono::milliseconds timeout) {
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> http(new QNetworkAccessManager);
    http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest request(url);
    request.setRawHeader(QByteArrayLiteral("SOAPAction"), soapAction);
    request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8"));
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Sent once only: the client would otherwise post again by itself when the server
    // closes the connection early (see SingleSendBody).
    request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* upload = new SingleSendBody(std::move(payload));

    std::unique_ptr<QNetworkReply, LaterDeleter> reply(http->post(request, upload));
    QNetworkReply* const raw = reply.get();
    upload->setParent(raw);
    limitReplySize(*raw);

    // The limit covers the whole exchange, up to the last byte of the reply.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, raw, [raw] { raw->abort(); });
    deadline.start(timeout);

    co_await raw;
    deadline.stop();

    if (isTransportFailure(*raw)) {
        co_return std::nullopt;
    }
    Exchange result;
    result.status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = raw->readAll();
    co_return result;
}

}  // namespace

QString SharedFunctions::soapActionOf(QStringView operation) {
    QString action = NorvaneConfig::serviceNamespace();
    action += operation;
    return action;
}

std::optional<QUrl> SharedFunctions::normalizeApiUri(const QString& text) {
    QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        return std::nullopt;
    }
    url.setScheme(QStringLiteral("https"));
    QString path = url.path(QUrl::FullyEncoded).trimmed();
    if (path.endsWith(u"/service.asmx", Qt::CaseInsensitive)) {
        return url;
    }
    if (path.endsWith(u'/')) {
        path.chop(1);
    }
    // ".../service.asmx/" names the service too; it is not the folder of another one.
    if (!path.endsWith(u"/service.asmx", Qt::CaseInsensitive)) {
        path += u"/service.asmx";
    }
    url.setPath(path, QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> SharedFunctions::apiOverride(const GlobalData& data) {
    const QString address = data.apiUrl.trimmed();
    if (address.isEmpty()) {
        return std::nullopt;
    }
    return normalizeApiUri(address);
}

QCoro::Task<std::optional<QUrl>> SharedFunctions::configuredApiUri() {
    std::optional<AppConfig> config;
    try {
        QCoro::Task<std::optional<AppConfig>> loading = ConfigService::load();
        config = co_await loading;
    } catch (...) {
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
        if (end > i && end < n && trimmed.at(end) == u'<') {
            i = end;
        }
    }
    return compacted;
}

QCoro::Task<std::optional<PosReply>> SharedFunctions::soapPost(QString soapAction, QString envelope,
                                                               std::optional<QUrl> address,
                                                               std::chrono::milliseconds timeout) {
    std::optional<Exchange> exchanged;
    try {
        std::optional<QUrl> chosen = address;
        if (!chosen) {
            QCoro::Task<std::optional<QUrl>> configured = configuredApiUri();
            chosen = co_await configured;
        }
        const std::optional<QUrl> url =
            chosen ? normalizeApiUri(chosen->toString(QUrl::FullyEncoded)) : std::nullopt;
        if (!url) {
            co_return std::nullopt;
        }
        QCoro::Task<std::optional<Exchange>> posting =
            exchange(*url, soapAction.toUtf8(), compactXml(envelope).toUtf8(), timeout);
        exchanged = co_await posting;
    } catch (...) {
        co_return std::nullopt;
    }
    if (!exchanged) {
        co_return std::nullopt;
    }

    PosReply reply{exchanged->status, QString::fromUtf8(exchanged->body)};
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
