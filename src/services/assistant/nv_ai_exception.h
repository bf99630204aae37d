#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "services/base/logged_failure.h"

// A failure of the assistant that the user reads as it is.
class NvAiException : public std::exception, public LoggedFailure {
public:
    QString logKind() const override { return QStringLiteral("assistant error"); }
    explicit NvAiException(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};
