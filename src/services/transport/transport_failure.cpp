#include "services/transport/transport_failure.h"

#include <utility>

TransportFailure::TransportFailure(Kind kind, QString detail)
    : m_kind(kind), m_detail(std::move(detail)), m_what(m_detail.toUtf8()) {}

const char* TransportFailure::what() const noexcept { return m_what.constData(); }
