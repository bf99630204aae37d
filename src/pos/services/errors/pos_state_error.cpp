/*
 * Keeps the message as text and as UTF-8 bytes, so that the pointer from what() lives as long as
 * the exception.
 */
#include "pos/services/errors/pos_state_error.h"

#include <utility>

// m_what converts m_message, not the moved-from parameter, which relies on m_message being
// declared first.
PosStateError::PosStateError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

QString PosStateError::toString() const { return QStringLiteral("Bad state: ") + m_message; }

const char* PosStateError::what() const noexcept { return m_what.constData(); }
