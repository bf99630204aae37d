/*
 * Stores the message also as UTF-8 bytes, which back what()'s pointer.
 */
#include "services/assistant/nv_ai_exception.h"

NvAiException::NvAiException(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

const char* NvAiException::what() const noexcept { return m_what.constData(); }
