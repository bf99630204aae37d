#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

#include "clock_pump.h"
#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/till/classic_keypad.h"
#include "pos/services/till/classic_partial_close.h"
#include "pos/services/till/classic_ticket_close.h"
#include "pos/services/till/classic_till.h"
#include "pos_test_support.h"
#include "services/secure_store.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_close_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

using namespace std::chrono_literals;

namespace {

using Setup = std::function<void(StandInBackOffice&)>;

const QString kUnclear =
    QStringLiteral("Não foi possível confirmar o fecho do documento. Consulte o histórico antes de repetir.");

// %1 takes the amount the ticket does show, written with a decimal comma; 5,10 is the fixed total
// of the test ticket.
const QString kPaymentsMissing = QStringLiteral(
    "O talão não mostra os pagamentos indicados (registado %1 de 5,10): o documento não foi emitido. Feche o talão "
    "de novo para os registar outra vez.");
const QString kPaymentsUnread = QStringLiteral(
    "Não foi possível confirmar os pagamentos no talão: o documento não foi emitido. Feche o talão de novo.");

// Returns the first field with that name. An absent field and an empty one both give an empty
// text, so a comparison with an empty text cannot tell them apart.
QString fieldOf(const ReceivedRequest& request, const QString& name) {
    for (const auto& [key, value] : request.fields) {
        if (key == name)
            return value;
    }
    return {};
}

// Whether the back office has been asked to close a ticket.
bool closeAsked(const StandInBackOffice& backOffice) {
    for (const ReceivedRequest& request : backOffice.requests()) {
        if (request.action == u"POS.Close")
            return true;
    }
    return false;
}

// The fiscal data of the first `blank` reads after the close come back empty.
Setup lateFiscalData(int blank) {
    return [blank](StandInBackOffice& backOffice) {
        // The counter sits behind a shared pointer because the lambda is not mutable and may be
        // copied; every copy then counts on the same number.
        auto reads = std::make_shared<int>(0);
        backOffice.setMobHandler(
            QStringLiteral("POS.Get"),
            [reads, blank, office = &backOffice, previous = backOffice.mobHandler(QStringLiteral("POS.Get"))](
                const StandInBackOffice::MobCall& call) {
                // The order of the conditions matters: the counter goes up only for a whole-ticket
                // read (version 2.0) after the close. With blank = 2 the counts 1 and 2 give empty
                // data and count 3 passes on to the normal handler.
                if (call.version == u"2.0" && closeAsked(*office) && ++*reads <= blank)
                    return ScriptedReply::resultXml(QStringLiteral("<Documento><ATCUD>ATCUD:0</ATCUD></Documento>"));
                return previous(call);
            });
    };
}

// The whole ticket goes unanswered until a close is asked (the read-back of the payments).
Setup paymentsUnread() {
    return [](StandInBackOffice& backOffice) {
        backOffice.setMobHandler(
            QStringLiteral("POS.Get"),
            [office = &backOffice, previous = backOffice.mobHandler(QStringLiteral("POS.Get"))](
                const StandInBackOffice::MobCall& call) {
                // Only the whole-ticket read is refused, and only until a close is asked. Other
                // versions of POS.Get still work, so the ticket itself can be loaded.
                if (call.version == u"2.0" && !closeAsked(*office))
                    return ScriptedReply::fault(QStringLiteral("Timeout expired."));
                return previous(call);
            });
    };
}

// The ticket read before the close names no paid amount (a back office that gives it only
// on issued documents).
Setup paidAmountNotNamed() {
    return [](StandInBackOffice& backOffice) {
        backOffice.setMobHandler(
            QStringLiteral("POS.Get"),
            [office = &backOffice, previous = backOffice.mobHandler(QStringLiteral("POS.Get"))](
                const StandInBackOffice::MobCall& call) {
                // The read is carried out first and only its text is edited, so everything but the
                // paid amount is what the back office would really say.
                ScriptedReply reply = previous(call);
                if (call.version == u"2.0" && !closeAsked(*office)) {
                    static const QRegularExpression paid(QStringLiteral("<Valor_Pago>[^<]*</Valor_Pago>"));
                    // The reply may hold its document as a result or as a raw body, so the element
                    // is removed from whichever is present.
                    if (reply.result)
                        reply.result->remove(paid);
                    if (reply.rawBody)
                        reply.rawBody = QString::fromUtf8(*reply.rawBody).remove(paid).toUtf8();
                }
                return reply;
            });
    };
}

// "POS.Payment.Add" carried out, its answer carrying an empty Error element.
Setup paymentWithEmptyError() {
    return [](StandInBackOffice& backOffice) {
        backOffice.setMobHandler(QStringLiteral("POS.Payment.Add"),
                                 [previous = backOffice.mobHandler(QStringLiteral("POS.Payment.Add"))](
                                     const StandInBackOffice::MobCall& call) {
                                     // The payment is really added before the answer is changed. A
                                     // till that took the mere presence of Error for a refusal
                                     // would stop here with the payment already on the ticket.
                                     ScriptedReply reply = previous(call);
                                     for (Row& row : reply.rows)
                                         row.insert(QStringLiteral("Error"), QString());
                                     return reply;
                                 });
    };
}

// Once the close has been carried out, every read of the table's ticket goes unanswered.
Setup readBacksLostAfterClose() {
    return [](StandInBackOffice& backOffice) {
        // Shared by the two handlers below: the close sets it and the ticket read looks at it.
        auto closed = std::make_shared<bool>(false);
        backOffice.setMobHandler(QStringLiteral("POS.Close"),
                                 [closed, previous = backOffice.mobHandler(QStringLiteral("POS.Close"))](
                                     const StandInBackOffice::MobCall& call) {
                                     *closed = true;
                                     return previous(call);
                                 });
        backOffice.setMobHandler(QStringLiteral("POS.Get"),
                                 [closed, previous = backOffice.mobHandler(QStringLiteral("POS.Get"))](
                                     const StandInBackOffice::MobCall& call) {
                                     // Only version 0.1, the read of the table's ticket, is lost
                                     // after the close. The till then cannot learn whether the
                                     // ticket is gone.
                                     if (*closed && call.version == u"0.1")
                                         return ScriptedReply::httpStatus(500);
                                     return previous(call);
                                 });
    };
}

// Action and reply are captured by value, since the setup runs long after the data function that
// built it has returned.
Setup scripted(const QString& action, const ScriptedReply& reply) {
    return [action, reply](StandInBackOffice& backOffice) { backOffice.script(action, reply); };
}

// Wraps bare fields in the element a command answer has, so a data row shows just the status or
// error it is about.
ScriptedReply command(const QString& fields) {
    return ScriptedReply::resultXml(QStringLiteral("<PosCommand>") + fields + QStringLiteral("</PosCommand>"));
}

}  // namespace

// The close of table 1's ticket (two coffees and a toast, 5,10) against the stand-in:
// what reaches the back office, what the till keeps and which document it shows.
class TestClassicTicketClose : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closes_data();
    void closes();
    void lostReplyRepeatedUnderTheSameRequestId();
    void customerWrittenAndReadBack_data();
    void customerWrittenAndReadBack();
    void changedTicketClosesAfterAnUnclearAttempt();
    void okThatClosedNothingNeverBlocksTheTicket_data();
    void okThatClosedNothingNeverBlocksTheTicket();
    void partialCloseCarriedOutUnheardThenAnotherClose_data();
    void partialCloseCarriedOutUnheardThenAnotherClose();
    void withoutTheSecureStore_data();
    void withoutTheSecureStore();
    void namesTheStepItWaitsFor_data();
    void namesTheStepItWaitsFor();
    void pendingCloseToldWhenTheTableOpensAgain_data();
    void pendingCloseToldWhenTheTableOpensAgain();

private:
    bool openTable();
    // Runs a close to its end, moving the clock on while it waits: to every timer, or,
    // with `longWaitsWhen`, to timers beyond the fiscal wait only while it says so.
    bool runClose(std::optional<ClassicPaymentRequest> request, std::function<bool()> longWaitsWhen = {});
    // Starts a close of the ticket in hand (quick without a request); `done` is set once it
    // has ended.
    QCoro::Task<void> startClose(std::optional<ClassicPaymentRequest> request, std::shared_ptr<bool> done);
    // Runs the event loop until `reached`, moving the clock on to each wait meanwhile.
    bool moveClockUntil(const std::function<bool()>& reached);
    QList<ReceivedRequest> requestsOf(const QString& action) const;
    // One of the first line's quantity, paid in cash: a partial close of the ticket in hand.
    ClassicPaymentRequest partialOfFirstLine() const;

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ClassicTill> m_till;
    // Filled by the showDocument hook, so its size is the number of documents offered to the
    // cashier since init().
    QList<PosInvoice> m_shown;
    QList<ClassicCloseOutcome> m_outcomes;
    // Kept here as well as in SecureStore so that a test can look into the table after the till
    // has written to it.
    std::shared_ptr<MemorySecureStore> m_secureStore;
    // Rises with every init() and gives each data row its own preferences file.
    int m_store = 0;
};

void TestClassicTicketClose::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // The expected texts are compared word for word in Portuguese, so the language must not depend
    // on the machine running the tests.
    PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
}

// Everything a till could remember is renewed for each data row: preferences, secure store and
// back office. The till itself is not created here, because some tests still have to change the
// store before openTable().
void TestClassicTicketClose::init() {
    // The number is raised before use: the first row gets prefs-1.ini, the second prefs-2.ini, all
    // in the one temporary directory.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_store)));
    m_secureStore = std::make_shared<MemorySecureStore>();
    SecureStore::setShared(m_secureStore);
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    installPosCloseActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    // A fixed moment that exists before openTable() builds the till, so waits are measured on this
    // clock and not on real time.
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 20), QTime(12, 30), Qt::LocalTime));
    m_shown.clear();
    m_outcomes.clear();
}

// The till goes first because it still uses the clock and the back office. The new shared store at
// the end keeps a failing or filled store of one test from being seen by the next.
void TestClassicTicketClose::cleanup() {
    m_till.reset();
    m_clock.reset();
    m_backOffice.reset();
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
}

// Builds a new till and returns true only once it is idle with ticket 1001 in hand. Calling it a
// second time amounts to a restart of the program: the till is new, while the secure store, the
// preferences and the back office stay.
bool TestClassicTicketClose::openTable() {
    m_till = std::make_unique<ClassicTill>(TestSupport::demoPosData(*m_backOffice), PosTerminal::restaurante);
    // Connected before start(), so an outcome reported while the till is loading is recorded too.
    connect(m_till.get(), &ClassicTill::closeOutcome, this,
            [this](const ClassicCloseOutcome& outcome) { m_outcomes.append(outcome); });
    m_till->start();
    // The position is chosen only after start-up has finished. These waits run in real time, up to
    // 10 s each.
    if (!QTest::qWaitFor([this] { return !m_till->isBusy(); }, 10000))
        return false;
    m_till->choosePosition(QStringLiteral("1"));
    // Being idle is not enough: just after the choice the till could be idle with no ticket yet,
    // so the ticket number is required as well.
    return QTest::qWaitFor([this] { return !m_till->isBusy() && m_till->ticketId() == u"1001"; }, 10000);
}

// Takes its parameters by value, because the coroutine outlives the call that starts it and needs
// its own copies in its frame.
QCoro::Task<void> TestClassicTicketClose::startClose(std::optional<ClassicPaymentRequest> request,
                                                     std::shared_ptr<bool> done) {
    ClassicTicketClose::Hooks hooks;
    // Stands in for the payment screen and answers at once with the prepared request.
    hooks.choosePayment = [request](ClassicPaymentSetup) -> QCoro::Task<std::optional<ClassicPaymentRequest>> {
        co_return request;
    };
    hooks.showDocument = [this](PosInvoice invoice) -> QCoro::Task<void> {
        m_shown.append(invoice);
        co_return;
    };
    // The last argument asks for the quick close and is true exactly when no request was given.
    // The QPointer becomes null if the till is destroyed during the close, which the restart test
    // does on purpose.
    QCoro::Task<void> task =
        ClassicTicketClose::close(QPointer<ClassicTill>(m_till.get()), hooks, QStringLiteral("01"), !request);
    // done is set only after this returns normally. A close that ended with an exception would
    // leave it false, so the caller would not take it for finished.
    co_await task;
    *done = true;
}

bool TestClassicTicketClose::moveClockUntil(const std::function<bool()>& reached) {
    return TestSupport::pumpClockUntil(*m_clock, *m_backOffice, reached);
}

bool TestClassicTicketClose::runClose(std::optional<ClassicPaymentRequest> request,
                                      std::function<bool()> longWaitsWhen) {
    // Shared with the coroutine, so the flag stays valid whichever of the two ends first.
    auto finished = std::make_shared<bool>(false);
    auto task = startClose(std::move(request), finished);
    return TestSupport::pumpClockUntil(
        *m_clock, *m_backOffice, [finished] { return *finished; },
        [&](std::chrono::milliseconds next) {
            // Decides whether the clock may jump to the next timer. Without longWaitsWhen every
            // jump is allowed. With it, waits up to kFiscalWait always pass, and a longer one
            // passes only while the predicate is true, so a time-out cannot fire just because the
            // clock ran ahead of a reply still on its way.
            return !longWaitsWhen || next <= ClassicTicketClose::kFiscalWait || longWaitsWhen();
        });
}

QList<ReceivedRequest> TestClassicTicketClose::requestsOf(const QString& action) const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == action)
            found.append(request);
    }
    return found;
}

// Each row gives a disturbance and the full trace expected of it. The payments column holds what
// was asked for, even if it was refused, and fiscalReads counts only reads after the close.
void TestClassicTicketClose::closes_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("twoParts");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("payments");  // "<type> <amount>" of each POS.Payment.Add
    QTest::addColumn<int>("closes");            // POS.Close requests
    QTest::addColumn<int>("fiscalReads");
    QTest::addColumn<bool>("closed");  // the ticket left the table and the document was shown

    const Setup none = [](StandInBackOffice&) {};
    QTest::newRow("quick close: one cash part of the total")
        << none << false << QString() << QStringList{"N 5.10"} << 1 << 1 << true;
    QTest::newRow("paid in two parts") << none << true << QString() << QStringList{"C 2.00", "N 3.10"} << 1 << 1
                                       << true;
    // The close is carried out and only its answer is lost. The till finds the ticket gone and
    // goes on to the document, so there is one POS.Close and no repeat.
    QTest::newRow("reply lost: the read-back finds the ticket gone")
        << scripted(QStringLiteral("POS.Close"), ScriptedReply::drop()) << false << QString()
        << QStringList{"N 5.10"} << 1 << 1 << true;
    // Unlike the row above, the till cannot read the table either, so it neither shows a document
    // nor reports a failure, and it does not ask for fiscal data.
    QTest::newRow("close carried out, its read-backs unanswered: unclear, not failed")
        << readBacksLostAfterClose() << false << QStringLiteral("Fecho pendente de confirmação. Consulte o histórico.")
        << QStringList{"N 5.10"} << 1 << 0 << false;
    // Two empty reads and one good one make three; the close still ends normally.
    QTest::newRow("fiscal data on the third read")
        << lateFiscalData(2) << false << QString() << QStringList{"N 5.10"} << 1 << 3 << true;
    // All six reads come back empty and the till stops asking. The document exists, so the ticket
    // leaves the table, but nothing is shown because the fiscal data are not final.
    QTest::newRow("fiscal data never come")
        << lateFiscalData(6) << false
        << QStringLiteral("Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                          "Consulte o histórico antes de imprimir.")
        << QStringList{"N 5.10"} << 1 << 6 << false;
    QTest::newRow("unclear reply: no status, the ticket stays")
        << scripted(QStringLiteral("POS.Close"), command(QStringLiteral("<Talao>1001</Talao>"))) << false << kUnclear
        << QStringList{"N 5.10"} << 1 << 0 << false;
    // A fault does not prove that nothing was done, so it is reported as unclear and not as a
    // refusal.
    QTest::newRow("server fault: unclear, the ticket stays")
        << scripted(QStringLiteral("POS.Close"), ScriptedReply::fault(QStringLiteral("Timeout"))) << false << kUnclear
        << QStringList{"N 5.10"} << 1 << 0 << false;
    // An ERROR status is a definite refusal, in contrast to the unclear rows above, and the code
    // is put into words the cashier can act on.
    QTest::newRow("refused with a numbering code")
        << scripted(QStringLiteral("POS.Close"),
                    command(QStringLiteral("<Status>ERROR</Status><Error>ERRO_TALAO_SERIE_NULA</Error>")))
        << false << QStringLiteral("Série/numeração deste documento não configurada no servidor.")
        << QStringList{"N 5.10"} << 1 << 0 << false;
    QTest::newRow("refused by a FAIL status without an error word")
        << scripted(QStringLiteral("POS.Close"), command(QStringLiteral("<Status>FAIL</Status>"))) << false
        << QStringLiteral("Erro do servidor ao fechar o documento.") << QStringList{"N 5.10"} << 1 << 0 << false;
    // The payment comes before the close, so a refusal there ends the attempt with no POS.Close at
    // all.
    QTest::newRow("payment refused by a FAIL status: no close is sent")
        << scripted(QStringLiteral("POS.Payment.Add"), ScriptedReply::withRows({Row{{"Status", "FAIL"}}})) << false
        << QStringLiteral("Não foi possível adicionar o pagamento Dinheiro.") << QStringList{"N 5.10"} << 0 << 0
        << false;
    QTest::newRow("payment with an empty Error element is accepted")
        << paymentWithEmptyError() << false << QString() << QStringList{"N 5.10"} << 1 << 1 << true;
    // The scripted OK takes the place of one payment only, the cheque of 2.00. The cash part of
    // 3.10 is then really added, so the ticket shows 3,10 of 5,10 and the close is held back
    // although both answers said OK.
    QTest::newRow("payment answered OK but not carried out: nothing issued")
        << scripted(QStringLiteral("POS.Payment.Add"),
                    command(QStringLiteral("<Status>OK</Status><ComId>x</ComId>")))
        << true << kPaymentsMissing.arg(QStringLiteral("3,10")) << QStringList{"C 2.00", "N 3.10"} << 0 << 0
        << false;
    // A missing amount is different from a wrong one: the till cannot compare, but the read itself
    // worked, so it goes on.
    QTest::newRow("ticket read names no paid amount: the close goes on")
        << paidAmountNotNamed() << false << QString() << QStringList{"N 5.10"} << 1 << 1 << true;
    // Here the read fails altogether, so the payments remain unconfirmed and no close is sent.
    QTest::newRow("payments not read back: nothing issued")
        << paymentsUnread() << false << kPaymentsUnread << QStringList{"N 5.10"} << 0 << 0 << false;
}

void TestClassicTicketClose::closes() {
    QFETCH(Setup, setup);
    QFETCH(bool, twoParts);
    QFETCH(QString, error);
    QFETCH(QStringList, payments);
    QFETCH(int, closes);
    QFETCH(int, fiscalReads);
    QFETCH(bool, closed);

    QVERIFY(openTable());
    // Applied after the table is open, so the disturbance hits the close and not the loading. The
    // requests are then cleared so that the counts below start with the close.
    setup(*m_backOffice);
    m_backOffice->clearRequests();
    std::optional<ClassicPaymentRequest> request;
    // The parts add up to the amount, 2.00 + 3.10 = 5.10. The payment code is that of the first
    // part, and it is the one expected later as Payment_Type of the close.
    if (twoParts) {
        request = ClassicPaymentRequest{};
        request->paymentCode = QStringLiteral("C");
        request->documentType = QStringLiteral("FS");
        request->series = QStringLiteral("A");
        request->amount = QStringLiteral("5.10");
        request->paymentParts = {{QStringLiteral("C"), QStringLiteral("Cheque"), QStringLiteral("2.00")},
                                 {QStringLiteral("N"), QStringLiteral("Dinheiro"), QStringLiteral("3.10")}};
    }
    QVERIFY(runClose(request));

    // No error and an empty error text compare equal here, so rows without an error give an empty
    // text.
    QCOMPARE(m_till->errorText().value_or(QString()), error);
    QStringList added;
    for (const ReceivedRequest& payment : requestsOf(QStringLiteral("POS.Payment.Add")))
        added.append(fieldOf(payment, QStringLiteral("Payment_Type")) + u' ' + fieldOf(payment, QStringLiteral("Amount")));
    QCOMPARE(added, payments);
    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("POS.Close"));
    QCOMPARE(sent.size(), closes);
    if (closes > 0) {
        // The close itself carries the amount 0. What was paid is on the ticket already, through
        // the POS.Payment.Add requests compared above.
        QCOMPARE(fieldOf(sent.first(), QStringLiteral("Amount")), QStringLiteral("0"));
        QCOMPARE(fieldOf(sent.first(), QStringLiteral("Payment_Type")), twoParts ? QStringLiteral("C") : QStringLiteral("N"));
        QCOMPARE(fieldOf(sent.first(), QStringLiteral("Serie")), QStringLiteral("A"));
        QCOMPARE(fieldOf(sent.first(), QStringLiteral("Doc_Type")), QStringLiteral("FS"));
    }
    // The fiscal reads come after the close (one whole-ticket read before it confirms the
    // payments).
    int reads = 0;
    bool afterClose = false;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        // Stays true once a close has been seen. It is updated before the count, and whole-ticket
        // reads earlier in the list are therefore left out.
        afterClose = afterClose || request.action == u"POS.Close";
        reads += afterClose && request.action == u"POS.Get" && request.version == u"2.0" ? 1 : 0;
    }
    QCOMPARE(reads, fiscalReads);
    QCOMPARE(m_shown.size(), closed ? 1 : 0);
    // The ticket leaves the till in two cases: the document was shown, or it was issued but its
    // fiscal data did not come. In the other rows it must still be there to be closed again.
    QCOMPARE(m_till->ticketId().isEmpty(), closed || error == QStringLiteral(
        "Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. Consulte o histórico "
        "antes de imprimir."));
    if (closed) {
        const PosInvoice& invoice = m_shown.first();
        QCOMPARE(invoice.documentId, QStringLiteral("1001"));
        QCOMPARE(invoice.items.size(), 2);
    }
}

void TestClassicTicketClose::lostReplyRepeatedUnderTheSameRequestId() {
    QVERIFY(openTable());
    // The first close never reaches the books: a gateway error, the ticket stays.
    m_backOffice->script(QStringLiteral("POS.Close"), ScriptedReply::httpStatus(502));
    QVERIFY(runClose(std::nullopt));
    QCOMPARE(m_till->errorText().value_or(QString()), PosCloseUncertainException::text());
    QCOMPARE(m_till->ticketId(), QStringLiteral("1001"));
    QVERIFY(m_shown.isEmpty());

    // Repeated: the same close under the same request id, one document.
    m_backOffice->clearMobAnswers();
    QVERIFY(runClose(std::nullopt));
    QCOMPARE(m_till->errorText(), std::nullopt);
    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("POS.Close"));
    QCOMPARE(sent.size(), 2);
    // The equal id is what makes the second request a repeat of the first and not a new close.
    QCOMPARE(sent[1].comId, sent[0].comId);
    QCOMPARE(m_shown.size(), 1);
    QVERIFY(m_till->ticketId().isEmpty());
}

ClassicPaymentRequest TestClassicTicketClose::partialOfFirstLine() const {
    ClassicPaymentRequest request;
    request.paymentCode = QStringLiteral("N");
    // 1000 units are a quantity of one, so from a line of two coffees one is closed and one
    // remains. The ticket must have at least one row, because first() needs an element.
    request.partialLines = {PosPartialCloseLine::fromLinha(m_till->ticketRows().first(), Quantity::fromUnits(1000))};
    // Worked out from the lines just set, so those have to be filled first; the single cash part
    // below then uses the same amount and covers it exactly.
    request.amount = ClassicPartialClose::amount(request.partialLines);
    request.paymentParts = {PosInvoicePaymentPart{QStringLiteral("N"), QStringLiteral("Dinheiro"), request.amount}};
    return request;
}

void TestClassicTicketClose::customerWrittenAndReadBack_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("held");  // the back office keeps its answer to itself
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("closes");

    // The lambda is wrapped in Setup because the data row stores the type it is given, and that
    // has to match the type of the column.
    QTest::newRow("confirmed: written, echoed, closed") << Setup([](StandInBackOffice&) {}) << false << QString() << 1;
    // The answer says OK but this handler writes nothing to the ticket. Only the reload reveals
    // it, which is why an OK alone must not let the close go on.
    QTest::newRow("not confirmed: the ticket does not carry the customer")
        << Setup([](StandInBackOffice& backOffice) {
               backOffice.setMobHandler(QStringLiteral("Pos.Vat"), [](const StandInBackOffice::MobCall&) {
                   return ScriptedReply::withRows({Row{{QStringLiteral("Status"), QStringLiteral("OK")}}});
               });
           })
        << false << QStringLiteral("O servidor não confirmou a entidade no talão; o fecho foi impedido.") << 0;
    QTest::newRow("error: refused by its status")
        << scripted(QStringLiteral("Pos.Vat"), ScriptedReply::withRows({Row{{"Status", "ERROR"}}})) << false
        << QStringLiteral("Pos.Vat retornou erro: O servidor recusou a operação.") << 0;
    QTest::newRow("no answer within 15 s on the clock")
        << scripted(QStringLiteral("Pos.Vat"), ScriptedReply::holdBack()) << true
        << QStringLiteral("Pos.Vat sem resposta em 15 s.") << 0;
}

// A customer chosen at the till goes on the ticket before the close, and the close goes
// on only once the reloaded ticket carries it.
void TestClassicTicketClose::customerWrittenAndReadBack() {
    QFETCH(Setup, setup);
    QFETCH(bool, held);
    QFETCH(QString, error);
    QFETCH(int, closes);

    QVERIFY(openTable());
    const Row party = ErpDemoData::entities().first();
    const QString vat = party.value(u"Contribuinte");
    // Set before the disturbance and before clearRequests(), so the one Pos.Vat counted below is
    // the one the close sends.
    m_till->setTicketCustomer(PosEntitySearchResult{party.value(u"Codigo"), party.value(u"Nome"), vat, QString()}, vat);
    setup(*m_backOffice);
    m_backOffice->clearRequests();
    // The long wait is released only when the answer is held back and the request has already
    // arrived. Otherwise the clock could reach a time-out before there was anything to wait for.
    QVERIFY(runClose(std::nullopt, [this, held] { return held && !requestsOf(QStringLiteral("Pos.Vat")).isEmpty(); }));

    QCOMPARE(m_till->errorText().value_or(QString()), error);
    const QList<ReceivedRequest> written = requestsOf(QStringLiteral("Pos.Vat"));
    // One write even when it is refused or unanswered: the till does not try again by itself.
    QCOMPARE(written.size(), 1);
    QCOMPARE(fieldOf(written.first(), QStringLiteral("Entity")), party.value(u"Codigo"));
    QCOMPARE(fieldOf(written.first(), QStringLiteral("VatNumber")), vat);
    QCOMPARE(requestsOf(QStringLiteral("POS.Close")).size(), closes);
    // closes is 0 or 1, and each close that is let through has to give exactly one document.
    QCOMPARE(m_shown.size(), closes);
    if (closes > 0)
        QCOMPARE(m_shown.first().customer.vat, vat);
    if (held) {
        // The late answer comes after all and changes nothing; a reload after it lets it end.
        m_backOffice->releaseHeld();
        TestSupport::waitFor(m_till->reloadTicket());
        QCOMPARE(requestsOf(QStringLiteral("POS.Close")).size(), 0);
        QCOMPARE(m_till->errorText().value_or(QString()), error);
    }
}

// A close left unclear, then another coffee on the same ticket: the recorded close can no
// longer be repeated as it was, and the changed ticket still closes, into one document.
void TestClassicTicketClose::changedTicketClosesAfterAnUnclearAttempt() {
    QVERIFY(openTable());
    m_backOffice->script(QStringLiteral("POS.Close"), ScriptedReply::httpStatus(502));
    QVERIFY(runClose(std::nullopt));
    QCOMPARE(m_till->errorText().value_or(QString()), PosCloseUncertainException::text());

    ClassicKeypad keypad;
    // The ticket starts with two coffees, so one more must give a quantity of 3 on the same line.
    // The change makes the recorded attempt differ from the ticket.
    m_till->insert(ClassicArticle{QStringLiteral("CAF01"), QStringLiteral("Café"), QString(), std::nullopt}, &keypad,
                   QString());
    // Gives the quantity as text, or an empty text while no coffee line is there, so the wait
    // below simply goes on during a reload.
    auto coffees = [this] {
        for (const LinhaPos& row : m_till->ticketRows()) {
            if (row.reference == u"CAF01")
                return row.quantity;
        }
        return QString();
    };
    // Waiting for the quantity alone would not do: a refresh still running or armed could change
    // the ticket while the close is under way.
    QVERIFY(moveClockUntil([&] {
        return coffees() == u"3" && !m_till->queue()->isRefreshing() && !m_till->queue()->isRefreshArmed();
    }));
    QCOMPARE(coffees(), QStringLiteral("3"));
    QCOMPARE(m_till->ticketId(), QStringLiteral("1001"));

    QVERIFY(runClose(std::nullopt));
    QCOMPARE(m_till->errorText(), std::nullopt);
    QCOMPARE(m_shown.size(), 1);
    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("POS.Close"));
    QCOMPARE(sent.size(), 2);
    // A changed ticket must go out under a new id. Under the old one, the back office could answer
    // for the attempt made with two coffees.
    QVERIFY(sent[1].comId != sent[0].comId);
}

void TestClassicTicketClose::okThatClosedNothingNeverBlocksTheTicket_data() {
    QTest::addColumn<bool>("answerKept");  // the back office answers the request id again with that OK
    QTest::addColumn<QStringList>("ids");  // the request id of each attempt: "first" or "fresh"

    // The kept answer is dropped before each attempt, so the second request with the same id is
    // carried out.
    QTest::newRow("the same request id, sent again, closes")
        << false << QStringList{QStringLiteral("first"), QStringLiteral("first")};
    // The back office keeps repeating its OK for the first id. Attempt 2 therefore closes nothing
    // either, and only the fresh id of attempt 3 gets a real close.
    QTest::newRow("the same OK again for that id: a fresh request id closes")
        << true << QStringList{QStringLiteral("first"), QStringLiteral("first"), QStringLiteral("fresh")};
}

// The back office says OK to the close and closes nothing: the ticket stays open and
// unchanged, the cashier closes again, and one document comes out in the end.
void TestClassicTicketClose::okThatClosedNothingNeverBlocksTheTicket() {
    QFETCH(bool, answerKept);
    QFETCH(QStringList, ids);

    QVERIFY(openTable());
    // The scripted OK serves one request. Whether the same id gets it again depends on the answers
    // kept, which the loop clears or leaves.
    m_backOffice->script(QStringLiteral("POS.Close"), command(QStringLiteral("<Status>OK</Status>")));
    for (int attempt = 0; attempt < ids.size(); ++attempt) {
        // Clearing forgets answers already given but leaves the scripted one in place, so the
        // first attempt still meets the empty OK.
        if (!answerKept)
            m_backOffice->clearMobAnswers();
        QVERIFY(runClose(std::nullopt));
        const bool last = attempt == ids.size() - 1;
        // Every attempt but the last ends as pending, with the ticket still open and no document
        // shown.
        QCOMPARE(m_till->errorText().value_or(QString()),
                 last ? QString() : QStringLiteral("Fecho pendente de confirmação. Consulte o histórico."));
        QCOMPARE(m_shown.size(), last ? 1 : 0);
        QCOMPARE(m_till->ticketId().isEmpty(), last);
    }
    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("POS.Close"));
    // One POS.Close per attempt: the till does not send a second one on its own within an attempt.
    QCOMPARE(sent.size(), ids.size());
    for (int attempt = 1; attempt < ids.size(); ++attempt)
        QCOMPARE(sent[attempt].comId == sent[0].comId, ids[attempt] == u"first");
    // Each attempt cleared the payments before adding them again: one part on the ticket.
    QCOMPARE(requestsOf(QStringLiteral("POS.Payment.Clear")).size(), ids.size());
}

void TestClassicTicketClose::partialCloseCarriedOutUnheardThenAnotherClose_data() {
    QTest::addColumn<bool>("thenPartial");  // else the full (quick) close of what is left

    QTest::newRow("then another partial close") << true;
    QTest::newRow("then the full close of the rest") << false;
}

// A partial close carried out whose reply never came: the ticket has moved on, so its
// record holds no close that could still be repeated, and the next close goes through.
void TestClassicTicketClose::partialCloseCarriedOutUnheardThenAnotherClose() {
    QFETCH(bool, thenPartial);

    QVERIFY(openTable());
    const int linesBefore = m_till->panel()->value().lines.size();
    // The back office carries out the partial close and only the reply is dropped, so the till's
    // view of the ticket is out of date from here on.
    m_backOffice->script(QStringLiteral("POS.PartialClose"), ScriptedReply::drop());
    QVERIFY(runClose(partialOfFirstLine()));
    QCOMPARE(m_till->errorText().value_or(QString()), PosCloseUncertainException::text());
    QVERIFY(m_shown.isEmpty());
    // The reload brings in what the back office did. The checks after it make sure the partial
    // close really happened, as the rest of the test depends on it.
    TestSupport::waitFor(m_till->reloadTicket());
    QCOMPARE(m_till->ticketId(), QStringLiteral("1001"));
    // Either the first line is gone or its quantity is no longer 2. The test accepts both, since
    // the next row may have moved up into first place.
    QVERIFY(m_till->panel()->value().lines.size() < linesBefore ||
            m_till->ticketRows().first().quantity != u"2");

    if (thenPartial)
        QVERIFY(runClose(partialOfFirstLine()));
    else
        QVERIFY(runClose(std::nullopt));
    QCOMPARE(m_till->errorText(), std::nullopt);
    QCOMPARE(m_shown.size(), 1);
    // The count includes the partial close that went unheard, hence 2 when another follows and 1
    // when the full close does.
    QCOMPARE(requestsOf(QStringLiteral("POS.PartialClose")).size(), thenPartial ? 2 : 1);
    QCOMPARE(requestsOf(QStringLiteral("POS.Close")).size(), thenPartial ? 0 : 1);
    if (thenPartial) {
        const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("POS.PartialClose"));
        // The second partial close takes another coffee and is a sale of its own, so it must not
        // reuse the id of the first.
        QVERIFY(sent[1].comId != sent[0].comId);
    } else {
        QVERIFY(m_till->ticketId().isEmpty());
    }
}

void TestClassicTicketClose::withoutTheSecureStore_data() {
    QTest::addColumn<bool>("partial");
    QTest::addColumn<bool>("firstReplyLost");
    QTest::addColumn<QString>("error");

    // A full close does not depend on the secure store: it goes ahead although nothing can be
    // recorded there.
    QTest::newRow("the full close closes") << false << false << QString();
    QTest::newRow("the full close after a lost reply: the same request id again") << false << true << QString();
    // Without a record the till could not guarantee that a partial close is issued only once, so
    // it refuses before sending anything.
    QTest::newRow("the partial close is refused in words, nothing posted")
        << true << false
        << QStringLiteral("O fecho parcial precisa do cofre de chaves do sistema, que não está disponível neste "
                          "posto: sem ele não é possível garantir que o documento não sai duas vezes. Feche o talão "
                          "completo ou peça ao técnico que ative o cofre de chaves (chaveiro) do sistema.");
}

// A till machine with no keyring service: every read, write and removal of the store fails.
void TestClassicTicketClose::withoutTheSecureStore() {
    QFETCH(bool, partial);
    QFETCH(bool, firstReplyLost);
    QFETCH(QString, error);

    auto store = std::make_shared<MemorySecureStore>();
    store->setFailReads(true);
    store->setFailWrites(true);
    store->setFailRemoves(true);
    // Replaces the store from init() before the table is opened, so the till works with the
    // failing one from its start.
    SecureStore::setShared(store);
    QVERIFY(openTable());
    const std::optional<ClassicPaymentRequest> request =
        partial ? std::optional<ClassicPaymentRequest>(partialOfFirstLine()) : std::nullopt;
    if (firstReplyLost) {
        m_backOffice->script(QStringLiteral("POS.Close"), ScriptedReply::httpStatus(502));
        QVERIFY(runClose(request));
        QCOMPARE(m_till->errorText().value_or(QString()), PosCloseUncertainException::text());
        // Forgets the 502 as an answer to that request id, so the repeat below is carried out.
        m_backOffice->clearMobAnswers();
    }
    QVERIFY(runClose(request));
    QCOMPARE(m_till->errorText().value_or(QString()), error);
    QCOMPARE(m_shown.size(), error.isEmpty() ? 1 : 0);
    QCOMPARE(requestsOf(QStringLiteral("POS.PartialClose")).size(), 0);
    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("POS.Close"));
    // None for the refused partial close, two when the first reply was lost, otherwise one.
    QCOMPARE(sent.size(), partial ? 0 : firstReplyLost ? 2 : 1);
    if (firstReplyLost)
        QCOMPARE(sent[1].comId, sent[0].comId);
    // Confirms that the failing store really kept nothing, so the equal ids above cannot have come
    // from it.
    QVERIFY(store->table()->isEmpty());
}

void TestClassicTicketClose::namesTheStepItWaitsFor_data() {
    QTest::addColumn<QString>("action");  // whose answer is held back
    QTest::addColumn<QString>("step");

    QTest::newRow("the payments") << QStringLiteral("POS.Payment.Add") << QStringLiteral("A registar os pagamentos…");
    QTest::newRow("the close itself") << QStringLiteral("POS.Close") << QStringLiteral("A fechar o documento…");
    QTest::newRow("the issued document's fiscal data")
        << QStringLiteral("Pos.IVA") << QStringLiteral("A ler os dados fiscais do documento…");
}

// While the back office takes its time, the till says what it is waiting for.
void TestClassicTicketClose::namesTheStepItWaitsFor() {
    QFETCH(QString, action);
    QFETCH(QString, step);

    QVERIFY(openTable());
    QCOMPARE(m_till->busyStep(), QString());
    // The chosen answer is held until releaseHeld(), which freezes the close at one known step.
    m_backOffice->script(action, ScriptedReply::holdBack());
    // Created before the close starts, so the signal cannot be missed.
    QSignalSpy held(m_backOffice.get(), &StandInBackOffice::replyHeld);
    QStringList seen;
    // Notes each step when changed() is emitted and skips repeats in a row, giving the sequence a
    // cashier would see.
    connect(m_till.get(), &ClassicTill::changed, this, [this, &seen] {
        if (m_till->isBusy() && (seen.isEmpty() || seen.last() != m_till->busyStep()))
            seen.append(m_till->busyStep());
    });
    auto done = std::make_shared<bool>(false);
    auto task = startClose(std::nullopt, done);
    // Waits for the held reply and not just for a busy till, because the till is busy with earlier
    // steps before this request goes out.
    QVERIFY(moveClockUntil([&held] { return held.count() > 0; }));
    QVERIFY(m_till->isBusy());
    QCOMPARE(m_till->busyStep(), step);
    m_backOffice->releaseHeld();
    QVERIFY(moveClockUntil([done] { return *done; }));
    QCOMPARE(m_till->errorText(), std::nullopt);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_till->busyStep(), QString());
    // Reading busyStep() above shows the value was set; this shows it was also announced through
    // changed(), without which a screen would not redraw.
    QVERIFY2(seen.contains(step), qPrintable(seen.join(u" | ")));
}

void TestClassicTicketClose::pendingCloseToldWhenTheTableOpensAgain_data() {
    QTest::addColumn<bool>("partial");
    QTest::addColumn<bool>("carriedOut");  // else the request never reached the back office
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("sent");  // close requests in all

    // One request in all: the till finds the issued document by reading and does not ask for the
    // close again.
    QTest::newRow("a full close carried out, the program gone before its reply: issued, offered")
        << false << true << QStringLiteral("O documento FS A/1001 foi emitido.") << 1;
    // The second request repeats the first under the same id, so the back office answers with the
    // document it already issued.
    QTest::newRow("a partial close carried out, the program gone before its reply: asked again, issued")
        << true << true << QStringLiteral("O documento FS A/1010 foi emitido.") << 2;
    QTest::newRow("a full close that never arrived: not issued, the ticket closes again")
        << false << false
        << QStringLiteral("O documento do talão 1001 não foi emitido: o talão continua aberto e pode ser fechado de "
                          "novo.")
        << 1;
    // Still one request: the till sees that the ticket is unchanged and does not send the partial
    // close again by itself.
    QTest::newRow("a partial close that never arrived: not issued, nothing asked again")
        << true << false
        << QStringLiteral("O documento do talão 1001 não foi emitido: o talão continua aberto e pode ser fechado de "
                          "novo.")
        << 1;
}

// The program stops while a close is on its way, or the close never arrives; started again
// and the table opened, the till asks the back office what became of it and tells the
// cashier, offering the document that was issued.
void TestClassicTicketClose::pendingCloseToldWhenTheTableOpensAgain() {
    QFETCH(bool, partial);
    QFETCH(bool, carriedOut);
    QFETCH(QString, told);
    QFETCH(int, sent);

    QVERIFY(openTable());
    const QString action = partial ? QStringLiteral("POS.PartialClose") : QStringLiteral("POS.Close");
    if (carriedOut) {
        // Carried out; the program dies before the answer leaves.
        m_backOffice->setMobHandler(action, [this, previous = m_backOffice->mobHandler(action)](
                                                const StandInBackOffice::MobCall& call) {
            // A zero timer destroys the till in the next turn of the event loop, after the handler
            // has returned. The close is thus booked in full while the program that asked for it
            // disappears.
            QTimer::singleShot(0, this, [this] { m_till.reset(); });
            return previous(call);
        });
        m_backOffice->script(action, ScriptedReply::drop());
    } else {
        // The connection is dropped with an empty raw reply in place of the handler, so nothing is
        // booked. This differs from drop() above, where the close is carried out and only the
        // answer is lost.
        ScriptedReply lost = ScriptedReply::raw({});
        lost.dropConnection = true;
        m_backOffice->script(action, lost);
    }
    const std::optional<ClassicPaymentRequest> request =
        partial ? std::optional<ClassicPaymentRequest>(partialOfFirstLine()) : std::nullopt;
    auto done = std::make_shared<bool>(false);
    auto task = startClose(request, done);
    // The coroutine has to end even when its till has been destroyed meanwhile; it reaches the
    // till through a QPointer.
    QVERIFY(moveClockUntil([done] { return *done; }));
    QCOMPARE(bool(m_till), !carriedOut);
    if (m_till)
        QCOMPARE(m_till->errorText().value_or(QString()), PosCloseUncertainException::text());
    // The record of the pending close is what survives the restart. Without it the new till would
    // have nothing to ask about.
    QVERIFY(!m_secureStore->table()->isEmpty());

    // Started again, the table opened.
    m_till.reset();
    // After a full close that was carried out, ticket 1001 no longer exists, so openTable() waits
    // in vain and returns false; an empty table is then the right result.
    QVERIFY(openTable() || m_till->ticketId().isEmpty());
    // The enquiry about the pending close has a state of its own, isCheckingClose(), so both must
    // be over before the outcome is read.
    QVERIFY(QTest::qWaitFor([this] { return !m_till->isBusy() && !m_till->isCheckingClose(); }, 10000));
    QCOMPARE(m_outcomes.size(), 1);
    const ClassicCloseOutcome& outcome = m_outcomes.first();
    QCOMPARE(outcome.text, told);
    QCOMPARE(outcome.kind, carriedOut ? ClassicCloseOutcome::Kind::issued : ClassicCloseOutcome::Kind::notIssued);
    QCOMPARE(outcome.document.has_value(), carriedOut);
    if (outcome.document) {
        // The partial close took one line into the document, the full close both lines of the
        // ticket.
        QCOMPARE(outcome.document->items.size(), partial ? 1 : 2);
        QVERIFY(outcome.document->copyMark.isEmpty());
    }
    const QList<ReceivedRequest> closes = requestsOf(action);
    QCOMPARE(closes.size(), sent);
    if (sent == 2)
        QCOMPARE(closes[1].comId, closes[0].comId);
    // Told once: the record is settled.
    QVERIFY2(m_secureStore->table()->isEmpty(), qPrintable(m_secureStore->table()->keys().join(u", ")));
    // Choosing the table again must not tell the outcome a second time, so the number of outcomes
    // stays at one.
    m_till->choosePosition(QStringLiteral("1"));
    QVERIFY(QTest::qWaitFor([this] { return !m_till->isBusy() && !m_till->isCheckingClose(); }, 10000));
    QCOMPARE(m_outcomes.size(), 1);

    // The request was built from the rows read before the restart. It still fits, because nothing
    // was booked and the ticket is unchanged.
    if (!carriedOut) {
        // Nothing was issued: the ticket closes.
        QVERIFY(runClose(request));
        QCOMPARE(m_till->errorText(), std::nullopt);
        QCOMPARE(m_shown.size(), 1);
    }
}

QTEST_MAIN(TestClassicTicketClose)
#include "tst_classic_ticket_close.moc"
