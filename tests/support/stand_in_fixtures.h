#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/row.h"

// The data of the stand-in back office, read from a JSON file:
//
//   { "companies": [ { "code": "x", "description": "Empresa X" }, ... ],
//     "users": [ { "user": "demo", "companies": ["x"], "language": "PT",
//                  "access": [["Acesso_POS", "1"]] }, ... ],
//     "actions": { "Home.Read": { "*": [ row, ... ], "x": [ row, ... ] }, ... } }
//
// A row (and a user's "access") is an array of [name, value] pairs, which keeps the
// field order; a JSON object is accepted too, but its fields come in alphabetical order.
// Values may be strings, numbers or booleans (written as "1"/"0"). Under an action, "*"
// holds the rows of every company without rows of its own. The file holds no passwords.
class StandInFixtures {
public:
    struct Company {
        QString code;
        QString description;
    };
    struct User {
        QString name;
        QStringList companies;
        QString languageCode = QStringLiteral("PT");
        Row access;  // further fields of every access row of the user
    };

    static std::optional<StandInFixtures> fromJson(const QByteArray& json, QString* error = nullptr);
    static std::optional<StandInFixtures> fromFile(const QString& path, QString* error = nullptr);

    const QList<Company>& companies() const { return m_companies; }
    const Company* company(const QString& code) const;
    const User* user(const QString& name) const;
    bool hasAction(const QString& action) const { return m_actions.contains(action); }
    // The rows of the action for the company, else its "*" rows, else none.
    QList<Row> rows(const QString& action, const QString& company) const;

private:
    QList<Company> m_companies;
    QList<User> m_users;
    QHash<QString, QHash<QString, QList<Row>>> m_actions;
};
