#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "services/base/logged_failure.h"

// The back office answered in a way the point of sale cannot go on from: no answer where
// one is needed, a fault, a refusal, a reply without what it must hold. The message is
// written for the user, in Portuguese like the back office's own messages.
class PosStateError : public std::exception, public LoggedFailure {
public:
    explicit PosStateError(QString message);

    const QString& message() const { return m_message; }
    // "Bad state: " followed by the message, as screens show a failure by its description.
    QString toString() const;
    const char* what() const noexcept override;
    // The kind alone: the message can carry the back office's words.
    QString logKind() const override { return QStringLiteral("refused or unanswered step"); }

private:
    QString m_message;
    QByteArray m_what;
};
