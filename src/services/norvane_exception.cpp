#include "services/norvane_exception.h"

#include "pos/services/texts/norvane_error_text.h"

NorvaneException::NorvaneException(QString rawMessage, QString code, bool fromServer)
    : m_rawMessage(std::move(rawMessage)), m_code(std::move(code)), m_fromServer(fromServer) {}

QString NorvaneException::message() const {
    return NorvaneErrorText::localize(m_rawMessage, m_code, m_fromServer);
}

const char* NorvaneException::what() const noexcept {
    try {
        m_what = message().toUtf8();
    } catch (...) {
        return "NorvaneException";
    }
    return m_what.constData();
}
