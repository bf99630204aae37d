#pragma once

#include <QtGlobal>

class QNetworkReply;

// The largest reply body the client reads. Back-office replies are lists of rows of a few
// kilobytes to a few megabytes; anything past this is refused as a transport failure
// rather than held in memory.
inline constexpr qint64 kMaxReplyBytes = 32LL * 1024 * 1024;

// Whether a finished reply failed in the transport itself (refused, reset, TLS, aborted,
// too large, or an unreadable answer) rather than carrying an HTTP status and a complete
// body.
bool isTransportFailure(const QNetworkReply& reply);

// Aborts the reply as soon as its announced length or the bytes received pass
// `maxBytes`; isTransportFailure is then true.
void limitReplySize(QNetworkReply& reply, qint64 maxBytes = kMaxReplyBytes);
