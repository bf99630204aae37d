#include "services/transport_failure.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr const char* kTooLarge = "norvaneReplyTooLarge";

}  // namespace

bool isTransportFailure(const QNetworkReply& reply) {
    if (reply.property(kTooLarge).toBool()) {
        return true;
    }
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::NoError) {
        return false;
    }
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        return true;
    }
    // Errors below 200 are failures of the transport; the protocol errors mean a reply
    // that could not be read. Everything else is an HTTP status with its body.
    return error < QNetworkReply::ContentAccessDenied ||
           (error >= QNetworkReply::ProtocolUnknownError && error <= QNetworkReply::ProtocolFailure);
}

void limitReplySize(QNetworkReply& reply, qint64 maxBytes) {
    QNetworkReply* const raw = &reply;
    auto refuse = [raw] {
        raw->setProperty(kTooLarge, true);
        raw->abort();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, maxBytes, refuse] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            refuse();
        }
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [maxBytes, refuse](qint64 received, qint64) {
        if (received > maxBytes) {
            refuse();
        }
    });
}
