#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <memory>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/tickets/pos_partial_close_contract.h"
#include "pos_test_support.h"
#include "services/base/norvane_config.h"
#include "services/keychain_secure_store.h"
#include "services/secure_store.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_close_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

// A partial close whose till process dies between the post and the reply, repeated by a
// new process over the same system keyring. Runs inside a private D-Bus session with an
// unlocked gnome-keyring (the executable's name ends in "_keyring").
//
// The test process holds the stand-in back office. Each row starts this executable again
// as "the till" (the row's own test function and data tag on its command line, the
// variables below in its environment): the till posts the close and is gone without a
// reply. The test process then repeats the close itself, as the restarted application.

namespace {

// The till's environment; NORVANE_TILL_ENDPOINT set makes a process the till.
constexpr char kEndpointVariable[] = "NORVANE_TILL_ENDPOINT";
constexpr char kSessionVariable[] = "NORVANE_TILL_SESSION";
constexpr char kCaVariable[] = "NORVANE_TILL_CA";
constexpr char kTicketVariable[] = "NORVANE_TILL_TICKET";
constexpr char kKeyringVariable[] = "NORVANE_TILL_KEYRING";

const QString kCompany = QStringLiteral("x");
const QString kTicket = QStringLiteral("2001");
// Keyring entries of this test only, away from the application's own.
const QString kKeyringService = QStringLiteral("NorvaneCloseRestartTest");
const QString kUncertain = QStringLiteral("uncertain");
constexpr int kWaitMs = 20'000;

bool isTill() { return !qEnvironmentVariableIsEmpty(kEndpointVariable); }

// "ok <issued ticket>", "uncertain" or the error.
struct Outcome {
    QString result;
    std::optional<PosPartialCloseAck> ack;
};

Outcome outcomeOf(QCoro::Task<PosPartialCloseAck> task) {
    Outcome outcome;
    try {
        outcome.ack = TestSupport::waitFor(std::move(task));
        outcome.result = QStringLiteral("ok ") + outcome.ack->issuedTicket();
    } catch (const PosCloseUncertainException&) {
        outcome.result = kUncertain;
    } catch (const std::exception& e) {
        outcome.result = QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
    return outcome;
}

// One of the three coffees of the ticket, paid in cash.
PosPartialCloseValues coffee(const QString& ticket) { return TestSupport::oneCoffeePaidInCash(ticket); }

GlobalData dataFor(const QString& endpoint, const QString& sessionId) {
    GlobalData data;
    data.companyCode = kCompany;
    data.languageCode = QStringLiteral("PT");
    data.sessionId = sessionId;
    setPosAddress(data, endpoint);
    return data;
}

QString sha256(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace

Q_DECLARE_METATYPE(ScriptedReply)

class TestPosCloseRestartKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void restartBetweenPostAndReply_data();
    void restartBetweenPostAndReply();

private:
    // The till's part of a row, in its own process.
    void closeAsTheTill(bool killed);
    QString recordKey() const;
    std::optional<QJsonObject> keyringRecord();
    QList<ReceivedRequest> closeRequests() const;

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::shared_ptr<StandInPosCloseBook> m_book;
    GlobalData m_data;
};

void TestPosCloseRestartKeyring::initTestCase() {
    QVERIFY(m_dir.isValid());
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
    SecureStore::setShared(std::make_shared<KeychainSecureStore>(kKeyringService));
    if (isTill()) {
        QCOMPARE(NorvaneConfig::installCaCertificates(qEnvironmentVariable(kCaVariable)), 1);
        return;
    }
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
    // The keyring must answer at all, or every row would fail for the same reason.
    QCOMPARE(TestSupport::waitFor(KeychainSecureStore(kKeyringService).read(QStringLiteral("probe"))),
             std::nullopt);
}

void TestPosCloseRestartKeyring::init() {
    if (isTill()) {
        return;
    }
    m_backOffice = std::make_unique<StandInBackOffice>();
    m_book = installPosCloseActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = dataFor(m_backOffice->endpoint().toString(),
                     m_backOffice->openSession(QStringLiteral("demo"), kCompany));
}

void TestPosCloseRestartKeyring::cleanup() {
    if (isTill()) {
        return;
    }
    // The till would confirm once it has built the document; this leaves the keyring clean.
    TestSupport::waitFor(PosCloseAttemptStore::confirm(m_data, kTicket));
    QCOMPARE(keyringRecord(), std::nullopt);
    SecureStore::setShared(std::make_shared<KeychainSecureStore>(kKeyringService));
    m_backOffice.reset();
}

QString TestPosCloseRestartKeyring::recordKey() const {
    return QStringLiteral("pos.close.pending.") +
           sha256(m_data.apiUrl + u'|' + m_data.companyCode + u'|' + kTicket);
}

// The ticket's record as another process reads it from the keyring.
std::optional<QJsonObject> TestPosCloseRestartKeyring::keyringRecord() {
    const std::optional<QString> text =
        TestSupport::waitFor(KeychainSecureStore(kKeyringService).read(recordKey()));
    if (!text) {
        return std::nullopt;
    }
    return QJsonDocument::fromJson(text->toUtf8()).object();
}

QList<ReceivedRequest> TestPosCloseRestartKeyring::closeRequests() const {
    QList<ReceivedRequest> closes;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == u"POS.PartialClose") {
            closes.append(request);
        }
    }
    return closes;
}

void TestPosCloseRestartKeyring::restartBetweenPostAndReply_data() {
    QTest::addColumn<ScriptedReply>("firstAnswer");  // what the till's post gets
    QTest::addColumn<bool>("killed");                // the till is killed while it waits

    ScriptedReply cut;
    cut.cutBody = true;
    QTest::newRow("the document issued, the connection dropped: the till exits without a reply")
        << ScriptedReply::drop() << false;
    QTest::newRow("the document issued, the reply cut in half: the till exits without a reply")
        << cut << false;
    // Never answered within the row: the till dies while its post is in flight.
    QTest::newRow("the document issued, the till killed while it waits for the reply")
        << ScriptedReply::delayed(10 * kWaitMs) << true;
}

void TestPosCloseRestartKeyring::restartBetweenPostAndReply() {
    QFETCH(ScriptedReply, firstAnswer);
    QFETCH(bool, killed);
    if (isTill()) {
        closeAsTheTill(killed);
        return;
    }

    m_backOffice->script(QStringLiteral("POS.PartialClose"), firstAnswer);
    QProcess till;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kEndpointVariable), m_data.apiUrl);
    environment.insert(QString::fromLatin1(kSessionVariable), m_data.sessionId);
    environment.insert(QString::fromLatin1(kCaVariable), m_certificate.certificatePath);
    environment.insert(QString::fromLatin1(kTicketVariable), kTicket);
    environment.insert(QString::fromLatin1(kKeyringVariable), kKeyringService);
    till.setProcessEnvironment(environment);
    till.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy finished(&till, &QProcess::finished);
    QSignalSpy received(m_backOffice.get(), &StandInBackOffice::requestReceived);
    till.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("restartBetweenPostAndReply:%1").arg(QString::fromUtf8(QTest::currentDataTag()))});
    QVERIFY2(till.waitForStarted(kWaitMs), qPrintable(till.errorString()));

    if (killed) {
        while (closeRequests().isEmpty() && finished.isEmpty()) {
            if (!received.wait(kWaitMs)) {
                QFAIL(qPrintable(QStringLiteral("no close request from the till: ") +
                                 QString::fromUtf8(till.readAll())));
            }
        }
        if (!finished.isEmpty()) {
            QFAIL(
                qPrintable(QStringLiteral("the till ended by itself: ") + QString::fromUtf8(till.readAll())));
        }
        till.kill();
    }
    if (finished.isEmpty() && !finished.wait(kWaitMs)) {
        QFAIL(qPrintable(QStringLiteral("the till did not end: ") + QString::fromUtf8(till.readAll())));
    }
    const QByteArray output = till.readAll();
    if (killed) {
        QCOMPARE(till.exitStatus(), QProcess::CrashExit);
    } else {
        QVERIFY2(till.exitStatus() == QProcess::NormalExit && till.exitCode() == 0, output.constData());
    }

    // The till posted once and the document was issued; no reply reached it.
    QCOMPARE(closeRequests().size(), 1);
    const QString comId = closeRequests().first().comId;
    QVERIFY(!comId.isEmpty());
    QCOMPARE(closeRequests().first().content.value(u"Session"), m_data.sessionId);
    QCOMPARE(m_book->issuedDocuments(), 1);
    // What it left in the keyring: the request id it posted, pending.
    const std::optional<QJsonObject> pending = keyringRecord();
    QVERIFY(pending);
    QCOMPARE(pending->value(u"comId").toString(), comId);
    QVERIFY(!pending->value(u"fingerprint").toString().isEmpty());
    QVERIFY(!pending->contains(u"response"));

    // The restarted application: nothing running in this process, a store object of its
    // own over the same keyring.
    SecureStore::setShared(std::make_shared<KeychainSecureStore>(kKeyringService));
    const Outcome repeated = outcomeOf(PosService::partialClosePOS(m_data, coffee(kTicket)));
    QCOMPARE(repeated.result, QStringLiteral("ok 3001"));

    // Posted again under the same request id, answered with the kept answer: one document.
    QCOMPARE(closeRequests().size(), 2);
    QCOMPARE(closeRequests().at(1).comId, comId);
    QCOMPARE(closeRequests().at(1).body, closeRequests().at(0).body);
    QCOMPARE(m_book->issuedDocuments(), 1);
    QCOMPARE(m_book->documents.first().comId, comId);
    QCOMPARE(m_book->nextTicket, 3002);
    QVERIFY2(repeated.ack->response().contains(comId), qPrintable(repeated.ack->response()));
    const std::optional<QJsonObject> acknowledged = keyringRecord();
    QVERIFY(acknowledged);
    QCOMPARE(acknowledged->value(u"comId").toString(), comId);
    QCOMPARE(acknowledged->value(u"fingerprint"), pending->value(u"fingerprint"));
    QCOMPARE(acknowledged->value(u"response").toString(), repeated.ack->response());
}

void TestPosCloseRestartKeyring::closeAsTheTill(bool killed) {
    const GlobalData data =
        dataFor(qEnvironmentVariable(kEndpointVariable), qEnvironmentVariable(kSessionVariable));
    SecureStore::setShared(std::make_shared<KeychainSecureStore>(qEnvironmentVariable(kKeyringVariable)));
    const Outcome outcome =
        outcomeOf(PosService::partialClosePOS(data, coffee(qEnvironmentVariable(kTicketVariable))));
    // A killed till never gets here; the test process reads a normal exit as a failure.
    QVERIFY2(!killed,
             qPrintable(QStringLiteral("the close ended before the till was killed: ") + outcome.result));
    QCOMPARE(outcome.result, kUncertain);
}

QTEST_MAIN(TestPosCloseRestartKeyring)
#include "tst_pos_close_restart_keyring.moc"
