#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "services/base/logged_failure.h"

// A POS reply reported that the back-office session has expired. The POS transport raises
// it after the open POS page has been told (PosSessionNavigation); it carries nothing but
// its text, PosError::sessionMessage(), in the interface language of the moment it is read.
class PosSessionExpiredException : public std::exception, public LoggedFailure {
public:
    PosSessionExpiredException() = default;

    QString message() const;
    const char* what() const noexcept override;
    // The kind alone: its text is for the user, not the log.
    QString logKind() const override { return QStringLiteral("session expired"); }

private:
    mutable QByteArray m_what;
};
