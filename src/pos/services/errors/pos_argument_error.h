#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A POS request that cannot be built from the arguments it was given: an action or
// command outside its list, an id that is not in the form the back office needs. Raised
// before anything is sent. It names the argument, carries the value as given and a
// message for the user.
class PosArgumentError : public std::invalid_argument {
public:
    PosArgumentError(QString name, QString value, QString message);

    const QString& name() const { return m_name; }
    const QString& value() const { return m_value; }
    const QString& message() const { return m_message; }

    // "Invalid argument (<name>): <message>: "<value>"".
    QString toString() const;

private:
    QString m_name;
    QString m_value;
    QString m_message;
};
