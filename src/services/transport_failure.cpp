#include "services/transport_failure.h"

#include <QNetworkReply>
#include <QNetworkRequest>

bool isTransportFailure(const QNetworkReply& reply) {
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
