/*
 * Checks an address, then rewrites its scheme and path, and gives nothing as soon as a check
 * fails.
 */
#include "services/transport/service_address.h"

std::optional<QUrl> ServiceAddress::normalize(const QString& text) {
    QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        return std::nullopt;
    }
    url.setScheme(QStringLiteral("https"));
    // The path is read encoded and set again in tolerant mode, so that an escape such as %2F is
    // not decoded on the way.
    QString path = url.path(QUrl::FullyEncoded).trimmed();
    if (path.endsWith(u"/service.asmx", Qt::CaseInsensitive)) {
        return url;
    }
    // "/erp/" becomes "/erp" and then "/erp/service.asmx"; a bare "/" becomes empty and then
    // "/service.asmx".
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

std::optional<QUrl> ServiceAddress::ofText(const QString& text) {
    const QString address = text.trimmed();
    if (address.isEmpty()) {
        return std::nullopt;
    }
    return normalize(address);
}
