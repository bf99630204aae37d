#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "services/base/logged_failure.h"

// A back-office or client error. `message()` is the text shown to the user: the raw
// message passed through NorvaneErrorText::localize with the code and the from-server flag.
class NorvaneException : public std::exception, public LoggedFailure {
public:
    NorvaneException(QString rawMessage, QString code = QStringLiteral("SERVICE_ERROR"),
                     bool fromServer = false);

    const QString& rawMessage() const { return m_rawMessage; }
    const QString& code() const { return m_code; }
    bool fromServer() const { return m_fromServer; }
    QString message() const;

    const char* what() const noexcept override;
    // The message can carry the back office's words: the log gets the code alone.
    QString logKind() const override;

private:
    QString m_rawMessage;
    QString m_code;
    bool m_fromServer = false;
    mutable QByteArray m_what;
};
