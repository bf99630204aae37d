#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "services/base/logged_failure.h"

// A POST that brought no complete HTTP reply: the deadline passed, or the connection
// failed (refused, reset, a certificate that is not trusted, a reply cut short, too large
// or unreadable, or a client that was closed). Whatever the server may have received, the
// request was sent at most once.
class TransportFailure : public std::exception, public LoggedFailure {
public:
    enum class Kind {
        timedOut,    // no complete reply within the deadline
        connection,  // any other failure
        tooLarge,    // the reply went past the client's limit
    };

    TransportFailure(Kind kind, QString detail);

    Kind kind() const { return m_kind; }
    bool timedOut() const { return m_kind == Kind::timedOut; }
    bool tooLarge() const { return m_kind == Kind::tooLarge; }
    // What went wrong, for a developer; never shown to the user.
    const QString& detail() const { return m_detail; }
    const char* what() const noexcept override;
    // "transport timed out", "transport reply too large" or "transport connection failed",
    // with the detail.
    QString logKind() const override;
    QString logDetail() const override { return m_detail; }

private:
    Kind m_kind;
    QString m_detail;
    QByteArray m_what;
};
