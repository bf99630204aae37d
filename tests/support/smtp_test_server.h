#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "test_certificate.h"

// A real SMTP server on 127.0.0.1 for one test: Debian's aiosmtpd run by /usr/bin/python3,
// offering STARTTLS with `certificate` (none: no encryption at all), accepting only the
// login `user` / `password` and only after the upgrade, and keeping every message it took.
class SmtpTestServer {
public:
    SmtpTestServer();
    ~SmtpTestServer();

    // Starts the server and waits until it answers; false (with a warning) when it cannot.
    // `implicitTls`: TLS from the first byte instead of STARTTLS.
    bool start(const TestCertificate* certificate, const QString& user, const QString& password,
               bool implicitTls = false);
    quint16 port() const { return m_port; }
    // Where the messages received are kept, one file each.
    QString mailDirectory() const;

    // The messages received, in order: "MAIL FROM: ...", "RCPT TO: ...", a blank line and
    // the message exactly as sent.
    QList<QByteArray> messages() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};
