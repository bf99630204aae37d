/*
 * Writes the certificate into the directory and installs it as a CA, with each step checked by a
 * macro that returns on failure.
 */
#include "trusted_test_certificate.h"

#include <QTest>

#include "services/base/norvane_config.h"

namespace TestSupport {

void trustTestCertificate(const QTemporaryDir& dir, TestCertificate& certificate) {
    QVERIFY(dir.isValid());
    certificate = TestCertificate::create(dir.path());
    QVERIFY(certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(certificate.certificatePath), 1);
}

}  // namespace TestSupport
