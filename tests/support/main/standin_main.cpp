// norvane-standin: the stand-in back office on its own, for trying the client by hand.
//
//   norvane-standin [--port N] [--cert PEM --key PEM] [--data JSON] [--port-file PATH]
//                   [--namespace URI] [--vies-port N] [--vies-port-file PATH]
//                   [--assistant-port N] [--assistant-port-file PATH]
//                   [--faults PERCENT [--fault-seed N]]
//
// It also answers the EU VAT-number check (VIES) on a port of its own; point the client at
// it with NORVANE_VIES_HOST=127.0.0.1:<that port> (printed at start). The AI assistant
// server has a port of its own too: NORVANE_ASSISTANT_URL=https://127.0.0.1:<port>/ and
// NORVANE_ASSISTANT_FEEDBACK_URL=https://127.0.0.1:<port>/service.asmx (printed at start).
//
// With --faults it misbehaves on a seeded plan, as in the chaos run: that share of the
// requests is lost on the way, answered late (past the client's 25 s), with a lost or cut
// reply, or with HTTP 500. It says so at start.
//
// The documents the till sends by e-mail go to an SMTP server of its own on 127.0.0.1
// (Debian's python3-aiosmtpd), with STARTTLS on the stand-in's certificate and the login
// "pos" with the password of NORVANE_STANDIN_SMTP_PASSWORD or one made up for the run;
// its address, login and the folder that keeps the messages are printed at start.
//
// Passwords come from NORVANE_STANDIN_PASSWORDS ("user=password;user2=password2"), never
// from the command line, where every user of the machine could read them.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>

#include "assistant_stand_in.h"
#include "chaos_fault_plan.h"
#include "pos/functions/shared_functions.h"
#include "stand_in_agenda_actions.h"
#include "stand_in_all_actions.h"
#include "stand_in_back_office.h"
#include "stand_in_entity_store.h"
#include "stand_in_erp_actions.h"
#include "stand_in_kanban_actions.h"
#include "stand_in_finance_actions.h"
#include "stand_in_erp_catalog_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_erp_document_sections.h"
#include "stand_in_erp_entity_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_close_actions.h"
#include "stand_in_pos_entity_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "stand_in_pos_layout_images.h"
#include "stand_in_pos_document_actions.h"
#include "stand_in_report_actions.h"
#include "smtp_test_server.h"
#include "test_certificate.h"
#include "vies_stand_in.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int fail(const QString& message) {
    QTextStream(stderr) << "norvane-standin: " << message << Qt::endl;
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // A GUI application without a screen: the report pages it serves are PDF files with
    // text, and drawing text needs the fonts of a GUI application.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("norvane-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in Norvane back office over HTTPS on 127.0.0.1.\n"
                       "Passwords: NORVANE_STANDIN_PASSWORDS=\"user=password;user2=password2\"."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."),
                                        QStringLiteral("PEM"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Private key (PEM)."),
                                       QStringLiteral("PEM"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Fixture file (JSON) instead of the demo data."),
                                        QStringLiteral("JSON"));
    const QCommandLineOption portFileOption(QStringLiteral("port-file"),
                                            QStringLiteral("Write the port to this file once listening."),
                                            QStringLiteral("PATH"));
    const QCommandLineOption namespaceOption(QStringLiteral("namespace"),
                                             QStringLiteral("Service namespace URI."), QStringLiteral("URI"));
    const QCommandLineOption viesPortOption(QStringLiteral("vies-port"),
                                            QStringLiteral("Port of the VAT-number check (0: a free one)."),
                                            QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption viesPortFileOption(QStringLiteral("vies-port-file"),
                                                QStringLiteral("Write the VAT-number check's port to this file."),
                                                QStringLiteral("PATH"));
    const QCommandLineOption assistantPortOption(QStringLiteral("assistant-port"),
                                                 QStringLiteral("Port of the AI assistant (0: a free one)."),
                                                 QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption assistantPortFileOption(QStringLiteral("assistant-port-file"),
                                                     QStringLiteral("Write the AI assistant's port to this file."),
                                                     QStringLiteral("PATH"));
    const QCommandLineOption faultsOption(QStringLiteral("faults"),
                                          QStringLiteral("Percent of the requests that meet a fault (0 to 100)."),
                                          QStringLiteral("PERCENT"));
    const QCommandLineOption faultSeedOption(QStringLiteral("fault-seed"), QStringLiteral("Seed of the fault plan."),
                                             QStringLiteral("N"), QStringLiteral("1"));
    parser.addOptions({portOption, certOption, keyOption, dataOption, portFileOption, namespaceOption, viesPortOption,
                       viesPortFileOption, assistantPortOption, assistantPortFileOption, faultsOption,
                       faultSeedOption});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        return fail(QStringLiteral("bad port"));
    }

    QTemporaryDir certificateDir;
    TestCertificate certificate;
    if (parser.isSet(certOption) != parser.isSet(keyOption)) {
        return fail(QStringLiteral("--cert and --key go together"));
    }
    if (parser.isSet(certOption)) {
        certificate.certificatePath = parser.value(certOption);
        certificate.keyPath = parser.value(keyOption);
        const QList<QSslCertificate> certificates =
            QSslCertificate::fromData(readFile(certificate.certificatePath), QSsl::Pem);
        if (!certificates.isEmpty()) {
            certificate.certificate = certificates.first();
        }
        certificate.key = QSslKey(readFile(certificate.keyPath), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
        if (certificate.key.isNull()) {
            certificate.key = QSslKey(readFile(certificate.keyPath), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
        }
        if (!certificate.isValid()) {
            return fail(QStringLiteral("cannot read the certificate or its key"));
        }
    } else {
        if (!certificateDir.isValid()) {
            return fail(QStringLiteral("cannot create a temporary directory"));
        }
        certificate = TestCertificate::create(certificateDir.path());
        if (!certificate.isValid()) {
            return fail(QStringLiteral("cannot create a certificate (is openssl installed?)"));
        }
        QTextStream(stdout) << "certificate: " << certificate.certificatePath << Qt::endl;
    }

    StandInBackOffice backOffice;
    // The e-mail server that the document e-mails name.
    StandInSmtpAccount smtp;
    smtp.password = qEnvironmentVariable("NORVANE_STANDIN_SMTP_PASSWORD");
    if (smtp.password.isEmpty())
        smtp.password = QString::number(QRandomGenerator::system()->generate64(), 16);
    SmtpTestServer mail;
    if (mail.start(&certificate, smtp.user, smtp.password)) {
        smtp.port = mail.port();
        QTextStream(stdout) << "e-mail server: " << smtp.host << ':' << smtp.port << " (STARTTLS with "
                            << certificate.certificatePath << "), user " << smtp.user << ", password "
                            << smtp.password << "; messages kept in " << mail.mailDirectory() << Qt::endl;
    } else {
        QTextStream(stdout) << "e-mail server: not started (python3-aiosmtpd missing?); document e-mails fail"
                            << Qt::endl;
    }
    installStandInActions(backOffice, smtp);
    if (parser.isSet(namespaceOption)) {
        backOffice.setServiceNamespace(parser.value(namespaceOption));
    }
    if (parser.isSet(dataOption) && !backOffice.loadFixtures(parser.value(dataOption))) {
        return fail(QStringLiteral("cannot load %1").arg(parser.value(dataOption)));
    }
    const QStringList entries =
        qEnvironmentVariable("NORVANE_STANDIN_PASSWORDS").split(u';', Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const qsizetype equals = entry.indexOf(u'=');
        if (equals <= 0) {
            return fail(QStringLiteral("NORVANE_STANDIN_PASSWORDS: expected user=password entries"));
        }
        backOffice.setPassword(entry.left(equals), entry.mid(equals + 1));
    }

    std::unique_ptr<ChaosFaultPlan> faults;
    if (parser.isSet(faultsOption)) {
        bool percentOk = false;
        const int percent = parser.value(faultsOption).toInt(&percentOk);
        if (!percentOk || percent < 0 || percent > 100) {
            return fail(QStringLiteral("--faults takes a percent from 0 to 100"));
        }
        faults = std::make_unique<ChaosFaultPlan>(parser.value(faultSeedOption).toULongLong(), percent,
                                                  SharedFunctions::defaultTimeout);
        backOffice.setFaultPlan([plan = faults.get()](const ReceivedRequest& request) { return plan->next(request); });
        QTextStream(stdout) << "faults on: " << percent << "% of the requests are lost, answered late, cut or "
                            << "answered with HTTP 500 (seed " << parser.value(faultSeedOption) << ")" << Qt::endl;
    }
    if (!backOffice.listen(certificate, quint16(port))) {
        return fail(QStringLiteral("cannot listen on port %1").arg(port));
    }
    // Ready before the port file, which tells a starting script that everything listens.
    ViesStandIn vies;
    if (!vies.listen(certificate, quint16(parser.value(viesPortOption).toUInt()))) {
        return fail(QStringLiteral("cannot listen for the VAT-number check"));
    }
    QTextStream(stdout) << "VAT-number check: NORVANE_VIES_HOST=" << vies.host() << Qt::endl;
    if (parser.isSet(viesPortFileOption)) {
        QSaveFile viesPortFile(parser.value(viesPortFileOption));
        if (!viesPortFile.open(QIODevice::WriteOnly) ||
            viesPortFile.write(QByteArray::number(vies.port()) + '\n') < 0 || !viesPortFile.commit()) {
            return fail(QStringLiteral("cannot write %1").arg(parser.value(viesPortFileOption)));
        }
    }
    AssistantStandIn assistant;
    // Slow enough that the interim statuses can be read on the screen.
    assistant.setStreamDelay(700);
    if (!assistant.listen(certificate, quint16(parser.value(assistantPortOption).toUInt()))) {
        return fail(QStringLiteral("cannot listen for the AI assistant"));
    }
    QTextStream(stdout) << "AI assistant: NORVANE_ASSISTANT_URL=" << assistant.endpoint().toString()
                        << " NORVANE_ASSISTANT_FEEDBACK_URL=" << assistant.feedbackEndpoint().toString() << Qt::endl;
    if (parser.isSet(assistantPortFileOption)) {
        QSaveFile assistantPortFile(parser.value(assistantPortFileOption));
        if (!assistantPortFile.open(QIODevice::WriteOnly) ||
            assistantPortFile.write(QByteArray::number(assistant.endpoint().port()) + '\n') < 0 ||
            !assistantPortFile.commit()) {
            return fail(QStringLiteral("cannot write %1").arg(parser.value(assistantPortFileOption)));
        }
    }
    if (parser.isSet(portFileOption)) {
        QSaveFile portFile(parser.value(portFileOption));
        if (!portFile.open(QIODevice::WriteOnly) ||
            portFile.write(QByteArray::number(backOffice.port()) + '\n') < 0 || !portFile.commit()) {
            return fail(QStringLiteral("cannot write %1").arg(parser.value(portFileOption)));
        }
    }
    QTextStream(stdout) << "listening on " << backOffice.endpoint().toString() << Qt::endl;

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, &app, [] {
        if (stopRequested) {
            QCoreApplication::quit();
        }
    });
    stopPoll.start(200);
    return app.exec();
}
