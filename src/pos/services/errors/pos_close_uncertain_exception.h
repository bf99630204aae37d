#pragma once

#include <QString>
#include <exception>

#include "services/base/logged_failure.h"

// A ticket close whose outcome is not known, or that would clash with one whose outcome
// is not known: the reply of an earlier attempt was lost, another attempt of the same
// ticket is running, or a different close of the ticket is still unsettled. The user must
// look at the history; only the very same request may be repeated (it keeps its ComId).
class PosCloseUncertainException : public std::exception, public LoggedFailure {
public:
    PosCloseUncertainException() = default;

    // "Fecho pendente de confirmação. Consulte o histórico. Só é possível repetir o mesmo
    // pedido, com o mesmo ComID."
    static QString text();

    QString message() const { return text(); }
    const char* what() const noexcept override;
    // The kind alone: its text is for the user, not the log.
    QString logKind() const override { return QStringLiteral("close outcome uncertain"); }
};
