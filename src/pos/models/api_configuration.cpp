/*
 * Reduces address texts of several shapes to a server text without scheme or service suffix, and
 * reads and writes the saved entries that hold it. fromJson picks the address text and hands it to
 * fromUrl, which takes the server from addressOf and finishes with normalized. The fields are
 * public and may hold raw text, so apiUrl, toJson and toJsonText normalise again on the way out.
 * Unusable text raises no error: it ends as an empty server or as a default.
 */
#include "pos/models/api_configuration.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QUrl>

#include "pos/models/app_config_enums.h"
#include "services/base/norvane_config.h"

namespace {

// The first `count` characters, never splitting a surrogate pair.
QString leftCharacters(const QString& text, qsizetype count) {
    qsizetype end = 0;
    for (qsizetype seen = 0; end < text.size() && seen < count; ++seen) {
        // A surrogate pair moves end by two units but counts as one character: with a count of 2,
        // an emoji followed by "ab" keeps the emoji and "a", three units. A lone surrogate counts
        // by itself.
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate())
                   ? 2
                   : 1;
    }
    return text.left(end);
}

QString trimmedOrDefault(const std::optional<QString>& text, const QString& fallback) {
    const QString trimmed = text ? text->trimmed() : QString();
    return trimmed.isEmpty() ? fallback : trimmed;
}

// The address of a text and, when it has an http or https scheme, that scheme's flag.
QString addressOf(const QString& text, bool* useHttps) {
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // The test names both schemes because QUrl reads a bare "loja.pt:8443" as having the scheme
    // "loja.pt". Such a text takes this branch, which keeps the port and leaves the flag
    // untouched.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")) {
        return ApiConfiguration::normalizeServer(
            ApiConfiguration::withoutUserQueryFragment(ApiConfiguration::normalizeServer(trimmed)));
    }
    if (useHttps) {
        *useHttps = scheme == u"https";
    }
    QString host = url.host();
    if (host.contains(u':')) {
        host = u'[' + host + u']';  // an IPv6 address keeps its brackets
    }
    // The path stays percent-encoded, so an encoded "?" or "#" in it cannot start a query or
    // fragment once the server is put back into a URL.
    return ApiConfiguration::normalizeServer(host + url.path(QUrl::FullyEncoded));
}

}  // namespace

QString ApiConfiguration::normalizedServer() const { return normalizeServer(server); }

QString ApiConfiguration::apiUrl() const {
    // Both values go into one arg call, which replaces the markers together; with two calls in a
    // row, a "%2" inside the first value would be taken for a marker.
    return QStringLiteral("%1://%2/service.asmx")
        .arg(useHttps ? QStringLiteral("https") : QStringLiteral("http"), normalizedServer());
}

QString ApiConfiguration::label() const {
    return description.trimmed().isEmpty() ? QStringLiteral("Configuração") : description;
}

ApiConfiguration ApiConfiguration::normalized(const std::optional<QString>& fallbackId) const {
    ApiConfiguration entry;
    const QString trimmedId = id.trimmed();
    entry.id = !trimmedId.isEmpty() ? trimmedId : fallbackId.value_or(QStringLiteral("api_1"));
    // Trimming comes before the cut, so leading blanks use up none of the 15 characters.
    entry.description = leftCharacters(description.trimmed(), maxDescriptionLength);
    entry.server = normalizeServer(server);
    entry.useHttps = useHttps;
    return entry;
}

QJsonObject ApiConfiguration::toJson() const {
    const ApiConfiguration entry = normalized();
    return QJsonObject{{QStringLiteral("id"), entry.id},
                       {QStringLiteral("description"), entry.description},
                       {QStringLiteral("server"), entry.server},
                       {QStringLiteral("useHttps"), entry.useHttps}};
}

QByteArray ApiConfiguration::toJsonText() const {
    using ConfigJson::valueText;
    const ApiConfiguration entry = normalized();
    return ConfigJson::objectText({{QStringLiteral("id"), valueText(entry.id)},
                                   {QStringLiteral("description"), valueText(entry.description)},
                                   {QStringLiteral("server"), valueText(entry.server)},
                                   {QStringLiteral("useHttps"), valueText(entry.useHttps)}});
}

QString ApiConfiguration::serverOfUrl(const QString& text) { return addressOf(text, nullptr); }

ApiConfiguration ApiConfiguration::fromUrl(const QString& text, const std::optional<QString>& description,
                                           bool useHttps, const std::optional<QString>& id) {
    ApiConfiguration entry;
    entry.useHttps = useHttps;
    entry.server = addressOf(text, &entry.useHttps);
    if (entry.server.isEmpty()) {
        entry.server = NorvaneConfig::defaultHost();
    }
    entry.id = trimmedOrDefault(id, QStringLiteral("api_1"));
    entry.description = trimmedOrDefault(description, QStringLiteral("POS"));
    return entry.normalized(id);
}

QString ApiConfiguration::storedAddress(const QJsonObject& object) {
    QJsonValue address = object.value(QStringLiteral("server"));
    // Only an absent or null "server" gives way to "apiUrl"; an empty text counts as present and
    // is returned.
    if (address.isUndefined() || address.isNull()) {
        address = object.value(QStringLiteral("apiUrl"));
    }
    return ConfigJson::textOf(address).value_or(QString());
}

ApiConfiguration ApiConfiguration::fromJson(const QJsonObject& object) {
    const QJsonValue useHttps = object.value(QStringLiteral("useHttps"));
    return fromUrl(storedAddress(object), ConfigJson::textOf(object.value(QStringLiteral("description"))),
                   useHttps.isBool() ? useHttps.toBool() : true,
                   ConfigJson::textOf(object.value(QStringLiteral("id"))));
}

QString ApiConfiguration::normalizeServer(const QString& text) {
    QString server = normalizeServerUntrimmed(text).trimmed();
    // A blank between trailing slashes ("loja.pt/ /") would leave a slash that only the
    // next reading removes; the stored server must read back as it was written.
    while (server.endsWith(u'/')) {
        server.chop(1);
        server = server.trimmed();
    }
    return server;
}

QString ApiConfiguration::normalizeServerUntrimmed(const QString& text) {
    QString server = text.trimmed();
    for (const QLatin1StringView scheme : {QLatin1StringView("http://"), QLatin1StringView("https://")}) {
        if (server.startsWith(scheme, Qt::CaseInsensitive)) {
            server.remove(0, scheme.size());
            break;
        }
    }
    // Each suffix begins with a slash, so only a whole last path segment is cut:
    // "loja.pt/erp/service.asmx/" gives "loja.pt/erp".
    for (const QLatin1StringView suffix :
         {QLatin1StringView("/service.asmx"), QLatin1StringView("/service.asmx/")}) {
        if (server.endsWith(suffix, Qt::CaseInsensitive)) {
            server.chop(suffix.size());
            break;
        }
    }
    while (server.endsWith(u'/')) {
        server.chop(1);
    }
    return server;
}

bool ApiConfiguration::isHostAndPort(const QString& server) {
    if (server.isEmpty() || server.contains(u'/') || server.contains(u'\\')) {
        return false;
    }
    // The scheme in front makes QUrl read the text as host and port. Strict mode rejects a
    // malformed text where tolerant mode would try to repair it.
    const QUrl url(QStringLiteral("https://") + server, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && url.path().isEmpty() &&
           !url.hasQuery() && !url.hasFragment();
}

QString ApiConfiguration::withoutUserQueryFragment(const QString& server) {
    QString text = server;
    // The query and fragment go first, so that a "/" or "@" inside them cannot mislead the two
    // searches below.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0) {
        text.truncate(end);
    }
    const qsizetype slash = text.indexOf(u'/');
    const qsizetype at = text.lastIndexOf(u'@', slash < 0 ? -1 : slash);
    if (at >= 0) {
        text.remove(0, at + 1);
    }
    return text;
}
