/*
 * Runs a Python SMTP server as a child process and reads back the mails it stored. start() writes
 * the script into the temporary directory, launches it and waits for its READY line; from then on
 * the two sides share only the "mail" directory, which messages() lists, and the child's standard
 * input, whose closing tells it to stop. The port is known only after start().
 */
#include "smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

// The arguments are taken by position and must keep the order in which start() passes them. A
// message is written as .tmp and renamed when whole, so messages(), which lists *.eml, does not
// meet a half-written one. Reading standard input to its end keeps the server up until the
// destructor closes the pipe.
const char* kScript = R"(import os, ssl, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

port, cert, key, user, password, out, implicit = sys.argv[1:8]
tls = cert != "-"
implicit = implicit == "1"

class Handler:
    async def handle_DATA(self, server, session, envelope):
        n = len([f for f in os.listdir(out) if f.endswith(".eml")])
        head = ("MAIL FROM: %s\nRCPT TO: %s\n\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos))).encode()
        tmp = os.path.join(out, "%03d.tmp" % n)
        with open(tmp, "wb") as f:
            f.write(head + envelope.original_content)
        os.rename(tmp, os.path.join(out, "%03d.eml" % n))
        return "250 OK"

def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user
          and auth_data.password.decode() == password)
    return AuthResult(success=ok, handled=False)

context = None
if tls:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
if implicit:
    controller = Controller(Handler(), hostname="127.0.0.1", port=int(port), ssl_context=context,
                            authenticator=authenticate, auth_required=True, auth_require_tls=False)
else:
    controller = Controller(Handler(), hostname="127.0.0.1", port=int(port), tls_context=context,
                            require_starttls=tls, authenticator=authenticate, auth_required=True,
                            auth_require_tls=tls)
controller.start()
print("READY", flush=True)
sys.stdin.read()
controller.stop()
)";

// Lets the system choose a port by listening on port 0; the probe closes on return, which frees
// the number for the Python server. Gives 0 when the probe cannot listen.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

}  // namespace

SmtpTestServer::SmtpTestServer() = default;

SmtpTestServer::~SmtpTestServer() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // End of input lets the script stop its controller and leave by itself; it is killed only
        // when that takes more than 3 s.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
}

bool SmtpTestServer::start(const TestCertificate* certificate, const QString& user, const QString& password,
                           bool implicitTls) {
    const QString script = m_dir.filePath(QStringLiteral("smtp_server.py"));
    QFile file(script);
    if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(kScript) < 0)
        return false;
    // Closing flushes the script to disk before Python opens it.
    file.close();
    QDir(m_dir.path()).mkdir(QStringLiteral("mail"));
    m_port = freePort();
    m_process = std::make_unique<QProcess>();
    // The server's own complaints (a refused handshake, a wrong login) are expected here.
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
    // A "-" in place of the certificate path makes the script run without TLS; the key path is
    // then not read.
    m_process->start(QStringLiteral("/usr/bin/python3"),
                     {script, QString::number(m_port), certificate ? certificate->certificatePath : QStringLiteral("-"),
                      certificate ? certificate->keyPath : QStringLiteral("-"), user, password,
                      m_dir.filePath(QStringLiteral("mail")), implicitTls ? QStringLiteral("1") : QStringLiteral("0")});
    if (!m_process->waitForStarted(5000)) {
        qWarning("cannot start /usr/bin/python3 (is python3-aiosmtpd installed?)");
        return false;
    }
    // The process reports when it listens; the event loop keeps running meanwhile.
    const bool ready = QTest::qWaitFor(
        [this] { return m_process->canReadLine() || m_process->state() == QProcess::NotRunning; }, 15000);
    // The wait also ends when the process dies, so a script that fails at once does not cost the
    // full 15 s; the first line then tells the two cases apart.
    if (!ready || !m_process->readLine().startsWith("READY")) {
        QFile log(m_dir.filePath(QStringLiteral("server.log")));
        qWarning("the SMTP server did not start: %s",
                 log.open(QIODevice::ReadOnly) ? log.readAll().constData() : "no log");
        return false;
    }
    return true;
}

QString SmtpTestServer::mailDirectory() const { return m_dir.filePath(QStringLiteral("mail")); }

// The names are zero-padded counts of the mails already there (000.eml, 001.eml, ...), so sorting
// by name gives the order of arrival.
QList<QByteArray> SmtpTestServer::messages() const {
    QList<QByteArray> out;
    const QDir mail(mailDirectory());
    for (const QString& name : mail.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(mail.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            out.append(file.readAll());
    }
    return out;
}
