#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A POS reply reported that the back-office session has expired. The POS transport raises
// it after the open POS page has been told (PosSessionNavigation); it carries nothing but
// its text, PosError::sessionMessage(), in the interface language of the moment it is read.
class PosSessionExpiredException : public std::exception {
public:
    PosSessionExpiredException() = default;

    QString message() const;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};
