#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>

// A self-signed certificate and its key, made for one test run with the openssl command
// and written as PEM files into a directory of the caller (never into the source tree).
struct TestCertificate {
    QString certificatePath;  // PEM
    QString keyPath;          // PEM
    QSslCertificate certificate;
    QSslKey key;

    bool isValid() const;
    // The TLS set-up of a stand-in server with this certificate (clients bring none).
    QSslConfiguration serverConfiguration() const;

    // Runs `openssl req -x509 -newkey rsa:2048 -nodes -days 2 ...` synchronously, so call it
    // before any server of the process runs. The files are named after the common name and
    // never overwrite earlier ones. Returns an invalid certificate (and warns) on failure.
    static TestCertificate create(const QString& directory,
                                  const QString& commonName = QStringLiteral("127.0.0.1"),
                                  const QStringList& subjectAltNames = {QStringLiteral("IP:127.0.0.1"),
                                                                        QStringLiteral("DNS:localhost")});
};
