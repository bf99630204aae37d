/*
 * Keeps the message also as UTF-8 bytes, so that what() returns a pointer that lives as long as
 * the exception.
 */
#include "services/base/format_exception.h"

#include <utility>

FormatException::FormatException(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

const char* FormatException::what() const noexcept { return m_what.constData(); }
