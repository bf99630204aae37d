#pragma once

class QNetworkReply;

// Whether a finished reply failed in the transport itself (refused, reset, TLS, aborted,
// or an unreadable answer) rather than carrying an HTTP status and a complete body.
bool isTransportFailure(const QNetworkReply& reply);
