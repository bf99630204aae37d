#pragma once

#include <QTemporaryDir>

#include "test_certificate.h"

namespace TestSupport {

// Makes a certificate in `dir` and trusts it as the only authority of the process, so
// that the client accepts the stand-in back office. A failure fails the calling test.
void trustTestCertificate(const QTemporaryDir& dir, TestCertificate& certificate);

}  // namespace TestSupport
