#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "services/base/logged_failure.h"

// A print that did not reach the thermal printer: no printer configured, a printer that
// cannot be reached or that did not take the whole ticket, Bluetooth off or missing. The
// message is written for the user and shown as it stands.
class ThermalPrinterError : public std::exception, public LoggedFailure {
public:
    QString logKind() const override { return QStringLiteral("printer error"); }
    explicit ThermalPrinterError(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};
