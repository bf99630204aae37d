/*
 * Makes a short-lived certificate by running openssl, reads it back into Qt types and turns it
 * into a server's TLS set-up. Creation picks a pair of free file names, runs the command and then
 * loads both files. Each failure returns a result whose isValid() is false, so check that before
 * asking for the server configuration.
 */
#include "test_certificate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>

namespace {

// A file that cannot be opened gives no bytes, which parse to a null certificate or key that
// isValid() then reports.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool TestCertificate::isValid() const { return !certificate.isNull() && !key.isNull(); }

QSslConfiguration TestCertificate::serverConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients bring no certificate
    return configuration;
}

TestCertificate TestCertificate::create(const QString& directory, const QString& commonName,
                                        const QStringList& subjectAltNames) {
    TestCertificate result;
    const QDir dir(directory);
    if (!dir.mkpath(QStringLiteral("."))) {
        qWarning("TestCertificate: cannot create %s", qPrintable(directory));
        return result;
    }

    QString base = commonName;
    // Keeps the name usable as a single file name: "a b/c" becomes "a_b_c", so a slash cannot
    // point into another directory.
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
    if (base.isEmpty()) {
        base = QStringLiteral("certificate");
    }
    QString stem = base;
    for (int n = 2; QFileInfo::exists(dir.filePath(stem + QStringLiteral(".crt.pem"))) ||
                    QFileInfo::exists(dir.filePath(stem + QStringLiteral(".key.pem")));
         ++n) {
        stem = base + u'-' + QString::number(n);
    }
    const QString certificatePath = dir.filePath(stem + QStringLiteral(".crt.pem"));
    const QString keyPath = dir.filePath(stem + QStringLiteral(".key.pem"));

    // In -subj, "/" separates attributes and "\" escapes.
    QString subjectName = commonName;
    // Backslashes are doubled first; done second, this would also double the one put before each
    // slash. "a/b" becomes "a\/b".
    subjectName.replace(u'\\', QStringLiteral("\\\\")).replace(u'/', QStringLiteral("\\/"));
    // Passed as a list without a shell, so spaces in paths need no quoting. "-nodes" leaves the
    // key unencrypted, which the loading below needs as it gives no passphrase.
    QStringList arguments{QStringLiteral("req"),
                          QStringLiteral("-x509"),
                          QStringLiteral("-newkey"),
                          QStringLiteral("rsa:2048"),
                          QStringLiteral("-nodes"),
                          QStringLiteral("-days"),
                          QStringLiteral("2"),
                          QStringLiteral("-keyout"),
                          keyPath,
                          QStringLiteral("-out"),
                          certificatePath,
                          QStringLiteral("-subj"),
                          QStringLiteral("/CN=") + subjectName};
    if (!subjectAltNames.isEmpty()) {
        arguments << QStringLiteral("-addext")
                  << QStringLiteral("subjectAltName=") + subjectAltNames.join(u',');
    }

    QProcess openssl;
    // Puts openssl's error output into what readAll() returns for the warning below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when openssl cannot be started. The exit status comes before the code
    // because the code means nothing after a crash.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        qWarning("TestCertificate: openssl failed: %s %s", qPrintable(openssl.errorString()),
                 openssl.readAll().constData());
        return result;
    }

    // Set only after openssl succeeded: a failed run leaves the paths empty, while unreadable
    // files leave them set on an invalid result.
    result.certificatePath = certificatePath;
    result.keyPath = keyPath;
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromData(readAll(certificatePath), QSsl::Pem);
    if (!certificates.isEmpty()) {
        result.certificate = certificates.first();
    }
    // The algorithm must match the "rsa:2048" asked for above, or the key would come out null.
    result.key = QSslKey(readAll(keyPath), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (!result.isValid()) {
        qWarning("TestCertificate: cannot read %s or %s", qPrintable(certificatePath), qPrintable(keyPath));
    }
    return result;
}
