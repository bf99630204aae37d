/*
 * Checks that environment variables set the service address and namespace, and that CA
 * certificates from a file join Qt's default TLS configuration. Both settings belong to the whole
 * process, so a test sets the variables, calls reload() and only then reads the values.
 */
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include "services/base/norvane_config.h"
#include "test_certificate.h"

class TestNorvaneConfig : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void environmentOverridesTheBuild_data();
    void environmentOverridesTheBuild();
    void caCertificatesAreAddedToTheDefaultConfiguration();
};

// The variables are removed before reload(); the other way round, the test's values would be read
// again.
void TestNorvaneConfig::cleanup() {
    qunsetenv("NORVANE_DEFAULT_HOST");
    qunsetenv("NORVANE_SERVICE_NAMESPACE");
    NorvaneConfig::reload();
}

void TestNorvaneConfig::environmentOverridesTheBuild_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("ns");
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("expectedNamespace");

    QTest::newRow("plain host") << QStringLiteral("erp.exemplo.pt")
                                << QStringLiteral("http://erp.exemplo.pt/")
                                << QStringLiteral("https://erp.exemplo.pt/service.asmx")
                                << QStringLiteral("http://erp.exemplo.pt/");
    // The port stays in the address, and the namespace gains its closing slash. The namespace
    // keeps its own host and its http scheme.
    QTest::newRow("host with a port, namespace without its closing slash")
        << QStringLiteral("127.0.0.1:8443") << QStringLiteral("http://erp.exemplo.pt")
        << QStringLiteral("https://127.0.0.1:8443/service.asmx") << QStringLiteral("http://erp.exemplo.pt/");
    QTest::newRow("blanks around the values are dropped")
        << QStringLiteral("  erp.exemplo.pt ") << QStringLiteral(" http://ns.exemplo.pt/ ")
        << QStringLiteral("https://erp.exemplo.pt/service.asmx") << QStringLiteral("http://ns.exemplo.pt/");
}

void TestNorvaneConfig::environmentOverridesTheBuild() {
    QFETCH(QString, host);
    QFETCH(QString, ns);
    QFETCH(QString, api);
    QFETCH(QString, expectedNamespace);
    qputenv("NORVANE_DEFAULT_HOST", host.toUtf8());
    qputenv("NORVANE_SERVICE_NAMESPACE", ns.toUtf8());
    NorvaneConfig::reload();
    QCOMPARE(NorvaneConfig::api().toString(), api);
    QCOMPARE(NorvaneConfig::api().scheme(), QStringLiteral("https"));
    QCOMPARE(NorvaneConfig::serviceNamespace(), expectedNamespace);
}

void TestNorvaneConfig::caCertificatesAreAddedToTheDefaultConfiguration() {
    // The folder is deleted with this object, so it has to live until the certificate file has
    // been read.
    QTemporaryDir dir;
    const TestCertificate certificate = TestCertificate::create(dir.path());
    QVERIFY(certificate.isValid());
    // A missing file counts as 0 certificates added. The next check shows that the certificate was
    // not there beforehand, without which finding it later would prove nothing.
    QCOMPARE(NorvaneConfig::installCaCertificates(dir.filePath(QStringLiteral("missing.pem"))), 0);
    QVERIFY(!QSslConfiguration::defaultConfiguration().caCertificates().contains(certificate.certificate));

    QCOMPARE(NorvaneConfig::installCaCertificates(certificate.certificatePath), 1);
    // Fetched again after the installation, because a configuration object is a copy and an older
    // one would not show the new certificate.
    const QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QVERIFY(configuration.caCertificates().contains(certificate.certificate));
    // Adding a certificate must not turn off the checking of the server's identity.
    QVERIFY(configuration.peerVerifyMode() != QSslSocket::VerifyNone);
}

QTEST_GUILESS_MAIN(TestNorvaneConfig)
#include "tst_norvane_config.moc"
