/*
 * Keeps the raw message, code and server mark apart and builds the user's text only when message()
 * or what() asks, in the language set at that moment.
 */
#include "services/norvane_exception.h"

#include "services/base/norvane_log.h"
#include "services/norvane_error_text.h"

NorvaneException::NorvaneException(QString rawMessage, QString code, bool fromServer)
    : m_rawMessage(std::move(rawMessage)), m_code(std::move(code)), m_fromServer(fromServer) {}

QString NorvaneException::message() const {
    return NorvaneErrorText::localize(m_rawMessage, m_code, m_fromServer);
}

// The returned pointer refers to m_what, so it lasts until the next what() call or the end of the
// exception. Building the text can throw, which noexcept forbids, hence the fixed fallback.
const char* NorvaneException::what() const noexcept {
    try {
        m_what = message().toUtf8();
    } catch (...) {
        return "NorvaneException";
    }
    return m_what.constData();
}

QString NorvaneException::logKind() const {
    return QStringLiteral("back-office error %1%2")
        .arg(NorvaneLog::masked(m_code), m_fromServer ? QStringLiteral(" from the server") : QString());
}
