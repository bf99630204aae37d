/*
 * Carries a failed POST as an exception, holding its detail both as text and as the UTF-8 bytes
 * that what() points into.
 */
#include "services/transport/transport_failure.h"

#include <utility>

// m_what is built from m_detail because `detail` has been moved from by then, so m_detail must
// stay declared before m_what.
TransportFailure::TransportFailure(Kind kind, QString detail)
    : m_kind(kind), m_detail(std::move(detail)), m_what(m_detail.toUtf8()) {}

const char* TransportFailure::what() const noexcept { return m_what.constData(); }

QString TransportFailure::logKind() const {
    switch (m_kind) {
        case Kind::timedOut:
            return QStringLiteral("transport timed out");
        case Kind::tooLarge:
            return QStringLiteral("transport reply too large");
        case Kind::connection:
            break;
    }
    return QStringLiteral("transport connection failed");
}
