#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A text that could not be read as what it should hold: a number, a date, JSON or XML,
// or a field of a reply that is missing or malformed. The message is written for the
// user (in Portuguese, like the back office's own messages); screens show it through
// NorvaneErrorText::forDisplay, which treats it as invalid input.
class FormatException : public std::exception {
public:
    explicit FormatException(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};
