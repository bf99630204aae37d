#pragma once

#include <QString>

#include "services/row.h"

// One company session of the logged-in user. Built only by NorvaneService::loginSessions,
// held in memory only and never stored.
class NorvaneSession {
public:
    NorvaneSession() = default;
    NorvaneSession(QString sessionId, QString company, QString companyDescription, QString user,
                   QString languageCode, Row values);

    // Builds a session from an access row and the user name typed at login.
    static NorvaneSession fromAccessRow(const Row& row, const QString& typedUser);

    const QString& sessionId() const { return m_sessionId; }
    const QString& company() const { return m_company; }
    const QString& companyDescription() const { return m_companyDescription; }
    const QString& user() const { return m_user; }
    const QString& languageCode() const { return m_languageCode; }
    // The whole access row, for readers of further access fields.
    const Row& values() const { return m_values; }

private:
    QString m_sessionId;
    QString m_company;
    QString m_companyDescription;
    QString m_user;
    QString m_languageCode = QStringLiteral("PT");
    Row m_values;
};
