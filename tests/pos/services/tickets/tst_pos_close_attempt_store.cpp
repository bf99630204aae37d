/*
 * Drives partial and full closes of a ticket through PosService against a local back office and an
 * in-memory secure store, to show that repeating a partial close does not issue a second document.
 * A test sends a close, turns its reply or error into one text, and compares that with what was
 * posted, what the book issued and what the store holds. Data functions supply rows that alter the
 * values, the session or the reply before the shared test body runs. The shared secure store and
 * the set of running closes outlive a single close, so both are set up or checked around each
 * test.
 */
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_money.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/session/pos_session_navigation.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/tickets/pos_partial_close_contract.h"
#include "pos_test_support.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "services/secure_store.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_close_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

// How the second attempt differs from the first.
using Change = std::function<void(PosPartialCloseValues&, GlobalData&, StandInBackOffice&)>;
using CloseChange = std::function<void(PosCloseValues&)>;

// The data rows use this text as their expected outcome whenever the close may have been booked
// and a different one must not be sent.
const QString kUncertain = QStringLiteral("uncertain");

// What a partial close ended with: "ok <issued ticket>" or the error.
struct Outcome {
    // Success and failure share one string, so a data row can state its expected outcome as a
    // plain QString.
    QString result;
    // Set only when the task returned. It is empty after a caught error, so check for that before
    // dereferencing it.
    std::optional<PosPartialCloseAck> ack;
};

// Waits for the task and maps its reply, or one of four error types, to text. Other exceptions
// pass through to the caller. The task is move-only, so a close that was started earlier has to be
// handed over with std::move.
Outcome outcomeOf(QCoro::Task<PosPartialCloseAck> task) {
    Outcome outcome;
    try {
        outcome.ack = TestSupport::waitFor(std::move(task));
        outcome.result = QStringLiteral("ok ") + outcome.ack->issuedTicket();
    } catch (const PosCloseUncertainException& e) {
        // The message is checked in both forms, as a QString and as the UTF-8 bytes of what(). A
        // mismatch gives a different result text, so a comparison with kUncertain fails and shows
        // that the wording is the cause.
        const bool text = e.message() == QStringLiteral(
                                             "Fecho pendente de confirmação. Consulte o histórico. Só é "
                                             "possível repetir o mesmo pedido, com o mesmo ComID.") &&
                          QString::fromUtf8(e.what()) == e.message();
        outcome.result = text ? kUncertain : QStringLiteral("uncertain, another text");
    } catch (const FormatException& e) {
        outcome.result = QStringLiteral("format: ") + e.message();
    } catch (const PosArgumentError& e) {
        // Both parts go into one arg() call, which fills the places in a single pass, so a percent
        // sign in the message is not expanded again. An error named "lines" becomes "argument
        // lines: " and its message.
        outcome.result = QStringLiteral("argument %1: %2").arg(e.name(), e.message());
    } catch (const SecureStoreError& e) {
        outcome.result = QStringLiteral("store: ") + e.message();
    }
    return outcome;
}

using TestSupport::partialCloseLine;

// One of the three coffees of ticket 2001 (table 7), paid in cash.
PosPartialCloseValues coffee() { return TestSupport::oneCoffeePaidInCash(QStringLiteral("2001")); }

// A close of ticket 2002 as an FS that also carries complete credit-note references. The rows of
// fullClose_data() then change only what they test: switching documentType to NC is enough for a
// valid credit note. The ampersand in the name has to survive XML escaping.
PosCloseValues wholeTicket() {
    PosCloseValues v;
    v.amount = QStringLiteral("19,00");
    v.taxId = QStringLiteral("123456789");
    v.documentType = QStringLiteral("FS");
    v.email = QStringLiteral("ana@example.pt");
    v.name = QStringLiteral("Ana & Rui");
    v.originalNumber = QStringLiteral("300");
    v.originalType = QStringLiteral("VB");
    v.paymentType = QStringLiteral("N");
    v.reason = QStringLiteral("Devolução");
    v.originalSeries = QStringLiteral("A");
    v.series = QStringLiteral("B");
    v.ticket = QStringLiteral("2002");
    return v;
}

// Gives 64 lower-case hex digits over the UTF-8 bytes. Keys and fingerprints built here are
// compared with those in the store, so the encoding and the letter case must match the store's.
QString sha256(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Keeps the order in which the fields arrived, so one list comparison checks names, values and
// sequence. An element without text still shows up, as "Telefone=".
QStringList pairs(const QList<std::pair<QString, QString>>& fields) {
    QStringList list;
    for (const auto& [name, value] : fields) {
        list.append(name + u'=' + value);
    }
    return list;
}

}  // namespace

using Answer = std::function<void(StandInBackOffice&)>;

// QTest columns need a metatype for each type they carry. The macro specialises a template, so it
// stands outside the unnamed namespace. The three function aliases have different signatures; two
// with the same one would define a single specialisation twice.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(CloseChange)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(PosPartialCloseValues)
Q_DECLARE_METATYPE(ScriptedReply)

class TestPosCloseAttemptStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, but init() and cleanup() around each test and around each data row.
    // A slot ending in _data supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void keepsTheRecordInTheStore();
    void repetitions_data();
    void repetitions();
    void lostReplyIssuesOneDocument_data();
    void lostReplyIssuesOneDocument();
    void restartBetweenPostAndReply();
    void overlappingSends();
    void unacknowledgedReplies_data();
    void unacknowledgedReplies();
    void refusedBeforeTheStore_data();
    void refusedBeforeTheStore();
    void storeFailuresPostNothing_data();
    void storeFailuresPostNothing();
    void acknowledgedButNotKept();
    void unreadableRecords_data();
    void unreadableRecords();
    void confirmStartsAFreshAttempt();
    void fullClose_data();
    void fullClose();

private:
    QString recordKey(const QString& ticket = QStringLiteral("2001")) const;
    QCoro::Task<PosPartialCloseAck> close(PosPartialCloseValues values) const;
    int closeRequests() const;

    // The keys of the closes now in progress, shared by the whole process. It returns a reference
    // because restartBetweenPostAndReply() has to empty the set, not a copy of it.
    static QSet<QString>& running() { return PosCloseAttemptStore::running(); }

    // Lives as long as the test object, so the files in it last through all tests and are removed
    // at the end.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // Shows what the back office really booked, even when its reply got lost on the way to the
    // client.
    std::shared_ptr<StandInPosCloseBook> m_book;
    // The same object that init() installs as the shared store. Through it the tests read the raw
    // records, count reads and writes, and make either of them fail.
    std::shared_ptr<MemorySecureStore> m_store;
    // The address and company code in here are part of the record key, so changing them in a test
    // also changes what recordKey() returns.
    GlobalData m_data;
};

// Points the preferences at a file in the temporary directory, so a run does not depend on
// settings left on the machine.
void TestPosCloseAttemptStore::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

// Every row starts with an empty store, no requests and no documents. The tests rely on this for
// absolute values: the first document is 3001, and the read and write counts start at zero.
void TestPosCloseAttemptStore::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    m_book = installPosCloseActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_store = std::make_shared<MemorySecureStore>();
    // The closes take no store argument. Installing this one as the shared store is what makes
    // their records visible in m_store.
    SecureStore::setShared(m_store);
    m_data = GlobalData{};
    m_data.companyCode = QStringLiteral("x");
    m_data.languageCode = QStringLiteral("PT");
    m_data.sessionId = m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x"));
    setPosAddress(m_data, m_backOffice->endpoint().toString());
}

void TestPosCloseAttemptStore::cleanup() {
    // A close has to take its key out of the set whether it succeeds or fails. A key left behind
    // would make the next close with that key count as overlapping.
    QVERIFY(running().isEmpty());
    running().clear();
    // Swaps in an empty store, so records of this test cannot be found through the shared one
    // afterwards.
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    PosSessionNavigation::setExpiredHandler({});
    m_backOffice.reset();
}

// Rebuilds the key from address, company and ticket, for example the hash of "<apiUrl>|x|2001".
// The session is left out, which is why a new login finds the same record, while another company
// or ticket gets its own.
QString TestPosCloseAttemptStore::recordKey(const QString& ticket) const {
    return QStringLiteral("pos.close.pending.") +
           sha256(m_data.apiUrl + u'|' + m_data.companyCode + u'|' + ticket);
}

// A QCoro task starts at the call and runs until it first has to wait. The tests that hold on to
// the task instead of waiting for it therefore have a close already under way.
QCoro::Task<PosPartialCloseAck> TestPosCloseAttemptStore::close(PosPartialCloseValues values) const {
    return PosService::partialClosePOS(m_data, std::move(values));
}

// Counts the partial closes that reached the back office, including those whose reply was dropped,
// and skips other actions.
int TestPosCloseAttemptStore::closeRequests() const {
    int count = 0;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        count += request.action == u"POS.PartialClose" ? 1 : 0;
    }
    return count;
}

void TestPosCloseAttemptStore::keepsTheRecordInTheStore() {
    // The script serves one request. The second close below therefore gets a real reply.
    m_backOffice->script(QStringLiteral("POS.PartialClose"), ScriptedReply::drop());
    QCOMPARE(outcomeOf(close(coffee())).result, kUncertain);

    // Pending: the fingerprint of the close without session and request id, and the
    // request id that was posted, in this order.
    QCOMPARE(m_store->table()->size(), 1);
    const QString stored = m_store->table()->value(recordKey());
    // Session and request id are emptied because they may differ between two attempts at the same
    // close. If they counted, a new login would make the repetition look like another close.
    GlobalData anonymous = m_data;
    anonymous.sessionId.clear();
    PosPartialCloseValues sent = coffee();
    // The table takes part in its canonical form, the one that is posted, not as it was entered.
    sent.table = QStringLiteral("7");
    // The tag is appended after the envelope, so two closes that differ only in their tag get
    // different fingerprints.
    const QString fingerprint = sha256(
        PosPartialCloseContract::buildSoapEnvelope(anonymous, sent, QString()) + QStringLiteral("|split-1"));
    const QString comId = m_backOffice->requests().last().comId;
    // Compared as text, because the key order matters here. QJsonObject sorts its keys and would
    // put comId before fingerprint.
    QCOMPARE(stored, QStringLiteral("{\"fingerprint\":\"%1\",\"comId\":\"%2\"}").arg(fingerprint, comId));
    // What was posted is the close under that request id, table canonical, in 120 s.
    QCOMPARE(m_backOffice->requests().last().content.value(u"Table"), QStringLiteral("7"));

    // Acknowledged: the reply is kept with them.
    const Outcome second = outcomeOf(close(coffee()));
    QCOMPARE(second.result, QStringLiteral("ok 3001"));
    // This time the record is parsed, since the reply inside it is XML with characters that JSON
    // escapes.
    const QJsonObject record =
        QJsonDocument::fromJson(m_store->table()->value(recordKey()).toUtf8()).object();
    QCOMPARE(record.keys().size(), 3);
    QCOMPARE(record.value(u"fingerprint").toString(), fingerprint);
    QCOMPARE(record.value(u"comId").toString(), comId);
    QCOMPARE(record.value(u"response").toString(), second.ack->response());
    QVERIFY(second.ack->response().contains(comId));
    // Parsing lost the order of the keys, so the start of the raw text is checked separately.
    QVERIFY(m_store->table()->value(recordKey()).startsWith(u"{\"fingerprint\":"));
}

// Crosses two first outcomes, lost and acknowledged, with seven kinds of second attempt: the same,
// after a new login, and five differing ones. That makes 14 rows, and just the two that repeat a
// lost close may post again.
void TestPosCloseAttemptStore::repetitions_data() {
    QTest::addColumn<bool>("firstReplyLost");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("second");  // outcome of the second attempt
    QTest::addColumn<bool>("posted");     // whether the second attempt posted

    const Change same = [](PosPartialCloseValues&, GlobalData&, StandInBackOffice&) {};
    // Replaces only the session id. The fingerprint must stay the same, while the repeated body
    // has to carry the new session.
    const Change relogin = [](PosPartialCloseValues&, GlobalData& data, StandInBackOffice& backOffice) {
        data.sessionId = backOffice.openSession(QStringLiteral("demo"), QStringLiteral("x"));
    };
    const QList<std::pair<const char*, Change>> differences = {
        {"other lines",
         [](PosPartialCloseValues& v, GlobalData&, StandInBackOffice&) {
             v.lines.append(
                 partialCloseLine(QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("TOS01"), QStringLiteral("1")));
         }},
        {"another quantity",
         [](PosPartialCloseValues& v, GlobalData&, StandInBackOffice&) { v.lines[0].selectedQuantity = Quantity::fromUnits(2000); }},
        {"other payments",
         [](PosPartialCloseValues& v, GlobalData&, StandInBackOffice&) {
             v.payments = {
                 PosInvoicePaymentPart{QStringLiteral("V"), QStringLiteral("Visa"), QStringLiteral("0,80")}};
         }},
        {"another customer",
         [](PosPartialCloseValues& v, GlobalData&, StandInBackOffice&) {
             v.taxId = QStringLiteral("987654321");
             v.name = QStringLiteral("Rui");
         }},
        {"another tag", [](PosPartialCloseValues& v, GlobalData&,
                           StandInBackOffice&) { v.tag = QStringLiteral("split-2"); }},
    };

    QTest::newRow("after a lost reply: the same body under the same request id")
        << true << same << QStringLiteral("ok 3001") << true;
    QTest::newRow("after an acknowledged reply: the kept reply, nothing posted")
        << false << same << QStringLiteral("ok 3001") << false;
    QTest::newRow("after a lost reply and a new login: the record is reused")
        << true << relogin << QStringLiteral("ok 3001") << true;
    QTest::newRow("after an acknowledged reply and a new login: the kept reply")
        << false << relogin << QStringLiteral("ok 3001") << false;
    // Refused in both states: a record, pending or acknowledged, holds its ticket for one
    // particular close until confirm() removes it.
    for (const auto& [what, change] : differences) {
        QTest::addRow("pending, %s: refused", what) << true << change << kUncertain << false;
        QTest::addRow("acknowledged, %s: refused", what) << false << change << kUncertain << false;
    }
}

void TestPosCloseAttemptStore::repetitions() {
    QFETCH(bool, firstReplyLost);
    QFETCH(Change, change);
    QFETCH(QString, second);
    QFETCH(bool, posted);

    if (firstReplyLost) {
        m_backOffice->script(QStringLiteral("POS.PartialClose"), ScriptedReply::drop());
    }
    const Outcome first = outcomeOf(close(coffee()));
    QCOMPARE(first.result, firstReplyLost ? kUncertain : QStringLiteral("ok 3001"));
    // One document even when the reply was dropped: the back office books first and loses the
    // connection afterwards. This is the case a careless second request would book twice.
    QCOMPARE(m_book->issuedDocuments(), 1);
    // A copy, because the second close may add to the list of requests.
    const ReceivedRequest firstRequest = m_backOffice->requests().last();
    const QString record = m_store->table()->value(recordKey());

    PosPartialCloseValues values = coffee();
    // Applied only after the first close has ended, so it can also replace the session in m_data
    // without touching that first request.
    change(values, m_data, *m_backOffice);
    const Outcome repeated = outcomeOf(close(values));
    QCOMPARE(repeated.result, second);
    QCOMPARE(closeRequests(), posted ? 2 : 1);
    // Never a second document.
    QCOMPARE(m_book->issuedDocuments(), 1);

    if (posted) {
        const ReceivedRequest again = m_backOffice->requests().last();
        QCOMPARE(again.comId, firstRequest.comId);
        QCOMPARE(again.content.value(u"Session"), m_data.sessionId);
        // The repeated body must equal the first byte for byte, apart from the session. Without a
        // new login the replacement puts in the same id and changes nothing.
        QByteArray expected = firstRequest.body;
        expected.replace(firstRequest.content.value(u"Session").toUtf8(), m_data.sessionId.toUtf8());
        QCOMPARE(again.body, expected);
    }
    // Only an acknowledged first close has a reply to compare with. After a lost one, first.ack is
    // empty and must not be dereferenced.
    if (repeated.ack && !firstReplyLost) {
        QCOMPARE(repeated.ack->response(), first.ack->response());
    }
    if (second == kUncertain) {
        // The record of the first close stays as it was.
        QCOMPARE(m_store->table()->value(recordKey()), record);
    }
}

void TestPosCloseAttemptStore::lostReplyIssuesOneDocument_data() {
    QTest::addColumn<ScriptedReply>("lost");
    ScriptedReply cut;
    // Part of the reply does arrive here, yet the outcome has to be uncertain, as with a dropped
    // connection, because the document has been issued.
    cut.cutBody = true;
    QTest::newRow("connection dropped after the document was issued") << ScriptedReply::drop();
    QTest::newRow("reply cut in half") << cut;
}

void TestPosCloseAttemptStore::lostReplyIssuesOneDocument() {
    QFETCH(ScriptedReply, lost);
    m_backOffice->script(QStringLiteral("POS.PartialClose"), lost);
    QCOMPARE(outcomeOf(close(coffee())).result, kUncertain);
    QCOMPARE(m_book->issuedDocuments(), 1);

    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3001"));
    QCOMPARE(closeRequests(), 2);
    QCOMPARE(m_backOffice->requests().at(1).comId, m_backOffice->requests().at(0).comId);
    QCOMPARE(m_book->issuedDocuments(), 1);
    // Quantities are in thousandths. Ticket 2001 had three coffees, so 3000 less one close of 1000
    // leaves 2000; a close booked twice would leave 1000.
    QCOMPARE(m_book->tickets.value(QStringLiteral("2001")).lines.first().quantityMilli, 2000);
}

// The first close is left hanging after the back office has booked it, and a second one then runs
// as if in a new process that has only the stored record to go by.
void TestPosCloseAttemptStore::restartBetweenPostAndReply() {
    ScriptedReply late;
    // Leaves 1.5 seconds in which the document is issued but the first close still waits, enough
    // for the whole second close to run.
    late.delayMs = 1500;
    late.dropConnection = true;
    m_backOffice->script(QStringLiteral("POS.PartialClose"), late);
    QCoro::Task<PosPartialCloseAck> first = close(coffee());
    // Turns the event loop until the request has arrived, without waiting for the first close to
    // end.
    QTRY_COMPARE(closeRequests(), 1);
    QCOMPARE(m_book->issuedDocuments(), 1);

    // A new process: the same keyring, nothing running, its own store object.
    const auto restarted = std::make_shared<MemorySecureStore>(m_store->table());
    // The new object shares the table with m_store but counts its own reads. The count of 1 below
    // therefore shows that the second close fetched the record from the store.
    SecureStore::setShared(restarted);
    // Without this the second close would be refused as overlapping, because the first is still in
    // the set.
    running().clear();

    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3001"));
    QCOMPARE(closeRequests(), 2);
    QCOMPARE(m_backOffice->requests().at(1).comId, m_backOffice->requests().at(0).comId);
    QCOMPARE(restarted->readCount(), 1);
    QCOMPARE(m_book->issuedDocuments(), 1);

    // The first attempt's reply never arrives.
    QCOMPARE(outcomeOf(std::move(first)).result, kUncertain);
    // Both stores use one table. The first close, failing late, must not turn the acknowledged
    // record back into a pending one.
    QVERIFY(m_store->table()->value(recordKey()).contains(u"\"response\""));
}

// The set of running closes is keyed by address, company and ticket, not by content. A different
// close of the same ticket is thus refused just like an identical one.
void TestPosCloseAttemptStore::overlappingSends() {
    m_backOffice->script(QStringLiteral("POS.PartialClose"), ScriptedReply::delayed(300));
    QCoro::Task<PosPartialCloseAck> first = close(coffee());
    // Holds before the event loop has turned: the close has already read the store inside the call
    // above.
    QCOMPARE(m_store->readCount(), 1);

    // Refused while the first runs: nothing read, written or posted.
    QCOMPARE(outcomeOf(close(coffee())).result, kUncertain);
    PosPartialCloseValues other = coffee();
    other.lines[0].selectedQuantity = Quantity::fromUnits(2000);
    QCOMPARE(outcomeOf(close(other)).result, kUncertain);
    // Checked before the first close ends, because keeping its reply will write to the store once
    // more. The one read and one write so far are its own.
    QCOMPARE(m_store->readCount(), 1);
    QCOMPARE(m_store->writeCount(), 1);

    QCOMPARE(outcomeOf(std::move(first)).result, QStringLiteral("ok 3001"));
    QCOMPARE(closeRequests(), 1);
    QCOMPARE(m_book->issuedDocuments(), 1);

    // The same ticket of another company, and another ticket, are other keys: they run side
    // by side.
    m_data.companyCode = QStringLiteral("y");
    m_backOffice->script(QStringLiteral("POS.PartialClose"), ScriptedReply::delayed(300));
    QCoro::Task<PosPartialCloseAck> otherCompany = close(coffee());
    // Set back before the next call, so that its key belongs to company x again. The pair then
    // runs under the keys for y with 2001 and x with 2002.
    m_data.companyCode = QStringLiteral("x");
    PosPartialCloseValues secondTicket = coffee();
    secondTicket.ticket = QStringLiteral("2002");
    secondTicket.table = QStringLiteral("8");
    secondTicket.lines = {
        partialCloseLine(QStringLiteral("1"), QStringLiteral("21"), QStringLiteral("PRA01"), QStringLiteral("1"))};
    secondTicket.payments.clear();
    secondTicket.amount = QStringLiteral("9.50");
    const QString secondResult = outcomeOf(close(secondTicket)).result;
    // Either close may be booked first and get 3002, leaving 3003 to the other, so only the start
    // of the result is compared.
    QVERIFY2(secondResult.startsWith(u"ok "), qPrintable(secondResult));
    const QString otherResult = outcomeOf(std::move(otherCompany)).result;
    QVERIFY2(otherResult.startsWith(u"ok "), qPrintable(otherResult));
    QCOMPARE(m_book->issuedDocuments(), 3);
}

void TestPosCloseAttemptStore::unacknowledgedReplies_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<PosPartialCloseValues>("values");
    QTest::addColumn<QString>("error");

    PosPartialCloseValues closedTicket = coffee();
    closedTicket.ticket = QStringLiteral("9999");
    // No handler is replaced here. The back office itself refuses ticket 9999, and the status it
    // sends ends up in the message.
    QTest::newRow("the back office refuses: its status")
        << Answer([](StandInBackOffice&) {}) << closedTicket
        << QStringLiteral("format: POS.PartialClose retornou ERROR.");
    QTest::newRow("an acceptable echo with status 500 is no acknowledgement")
        << Answer([](StandInBackOffice& backOffice) {
               backOffice.setMobHandler(
                   QStringLiteral("POS.PartialClose"), [](const StandInBackOffice::MobCall& call) {
                       // The body is a complete acknowledgement with the right request id. Only
                       // the HTTP status 500 is left as a reason to reject it.
                       ScriptedReply reply = ScriptedReply::resultXml(
                           QStringLiteral(
                               "<PosCommand><Status>OK</Status><ComId>%1</ComId><Talao_Emitido>3001"
                               "</Talao_Emitido><Talao_Restante>2001</Talao_Restante></PosCommand>")
                               .arg(call.comId));
                       reply.status = 500;
                       return reply;
                   });
           })
        << coffee() << QStringLiteral("format: POS.PartialClose retornou HTTP 500.");
    QTest::newRow("the echo names another request") << Answer([](StandInBackOffice& backOffice) {
        backOffice.setMobHandler(QStringLiteral("POS.PartialClose"), [](const StandInBackOffice::MobCall&) {
            // Everything but the request id is acceptable. Without the check on the echo, the
            // reply to some other request could be taken for this one.
            return ScriptedReply::resultXml(
                QStringLiteral("<PosCommand><Status>OK</Status><ComId>x1</ComId><Talao_Emitido>3001"
                               "</Talao_Emitido><Talao_Restante>2001</Talao_Restante></PosCommand>"));
        });
    }) << coffee() << QStringLiteral("format: ComId da resposta POS.PartialClose não corresponde ao pedido.");
    // A fault carries no Status element, so it is reported as a missing Status=OK and its own text
    // does not reach the message.
    QTest::newRow("a SOAP fault") << Answer([](StandInBackOffice& backOffice) {
        backOffice.script(QStringLiteral("POS.PartialClose"),
                          ScriptedReply::fault(QStringLiteral("Erro interno")));
    }) << coffee() << QStringLiteral("format: POS.PartialClose sem Status=OK.");
    // An empty body says nothing about whether the document was issued, so the outcome is
    // uncertain and not a format error as in the other rows.
    QTest::newRow("an empty reply of status 200") << Answer([](StandInBackOffice& backOffice) {
        backOffice.script(QStringLiteral("POS.PartialClose"), ScriptedReply::raw(QByteArray()));
    }) << coffee() << kUncertain;
}

void TestPosCloseAttemptStore::unacknowledgedReplies() {
    QFETCH(Answer, answer);
    QFETCH(PosPartialCloseValues, values);
    QFETCH(QString, error);
    answer(*m_backOffice);
    QCOMPARE(outcomeOf(close(values)).result, error);

    // The record stays pending: the same close may be repeated, under the same request id.
    const QString record = m_store->table()->value(recordKey(values.ticket));
    QVERIFY(!record.isEmpty());
    QVERIFY(!record.contains(u"\"response\""));
    m_backOffice->clearScripts();
    QCOMPARE(outcomeOf(close(values)).result, error);
    QCOMPARE(closeRequests(), 2);
    QCOMPARE(m_backOffice->requests().at(1).comId, m_backOffice->requests().at(0).comId);
    QCOMPARE(m_store->table()->value(recordKey(values.ticket)), record);
}

void TestPosCloseAttemptStore::refusedBeforeTheStore_data() {
    QTest::addColumn<PosPartialCloseValues>("values");
    QTest::addColumn<QString>("error");

    // Each row starts again from coffee() and breaks one rule. The values are copied into the row,
    // so v can be reused.
    PosPartialCloseValues v = coffee();
    v.documentType = QStringLiteral("FT");
    v.taxId = QStringLiteral("999999990");
    QTest::newRow("invoice without a real tax id") << v << QStringLiteral("format: TAX_ID_REQUIRED");
    v = coffee();
    // Seven digits, one more than the highest accepted table, 999999, has.
    v.table = QStringLiteral("1234567");
    QTest::newRow("invalid table") << v
                                   << QStringLiteral(
                                          "format: Mesa/comanda inválida. Use um número entre 0 e 999999.");
    v = coffee();
    v.lines.clear();
    QTest::newRow("no lines") << v
                              << QStringLiteral(
                                     "argument lines: POS.PartialClose exige pelo menos uma linha.");
    v = coffee();
    // Positive as typed, but zero once read: in thousandths it is 0.4. The check for a positive
    // quantity therefore has to look at the converted value.
    v.lines[0].selectedQuantity = PosMoney::readQuantity(QStringLiteral("0,0004"));
    QTest::newRow("a quantity that rounds to zero")
        << v
        << QStringLiteral(
               "argument Numero_Linha_Documento: Cada linha parcial exige Numero_Linha, "
               "Numero_Linha_Documento e quantidade positiva.");
    v = coffee();
    v.documentType = QStringLiteral("NC");
    QTest::newRow("credit note without references")
        << v << QStringLiteral("format: CREDIT_NOTE_REFERENCE_REQUIRED");
}

void TestPosCloseAttemptStore::refusedBeforeTheStore() {
    QFETCH(PosPartialCloseValues, values);
    QFETCH(QString, error);
    QCOMPARE(outcomeOf(close(values)).result, error);
    // Not even a read is allowed. A record written before the refusal would stay pending, and the
    // corrected close, having another fingerprint, would then be turned away as uncertain.
    QCOMPARE(m_store->readCount(), 0);
    QCOMPARE(m_store->writeCount(), 0);
    QVERIFY(m_backOffice->requests().isEmpty());
    // The key left the running set: a valid close of the ticket goes through.
    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3001"));
}

void TestPosCloseAttemptStore::storeFailuresPostNothing_data() {
    QTest::addColumn<bool>("failReads");
    QTest::addColumn<QString>("error");
    QTest::newRow("the record cannot be written")
        << false << QStringLiteral("store: O armazenamento seguro não gravou o valor.");
    QTest::newRow("the store cannot be read")
        << true << QStringLiteral("store: O armazenamento seguro não respondeu.");
}

// The request id must be in the store before the request goes out. Otherwise a lost reply could
// not be repeated under the same id, so a store failure has to stop the close before it posts.
void TestPosCloseAttemptStore::storeFailuresPostNothing() {
    QFETCH(bool, failReads);
    QFETCH(QString, error);
    // Exactly one of the two fails in each row, which ties the expected message to one operation.
    m_store->setFailReads(failReads);
    m_store->setFailWrites(!failReads);
    QCOMPARE(outcomeOf(close(coffee())).result, error);
    QVERIFY(m_backOffice->requests().isEmpty());
    QVERIFY(m_store->table()->isEmpty());
    QCOMPARE(m_book->issuedDocuments(), 0);

    m_store->setFailReads(false);
    m_store->setFailWrites(false);
    // With the store working again the same ticket closes normally, so the failed attempt left
    // neither a record nor a running key behind.
    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3001"));
}

void TestPosCloseAttemptStore::acknowledgedButNotKept() {
    // The reply is acknowledged, but the store fails to keep it: the close is still done.
    connect(m_backOffice.get(), &StandInBackOffice::requestReceived, this,
            [this] { m_store->setFailWrites(true); });
    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3001"));
    QVERIFY(!m_store->table()->value(recordKey()).contains(u"\"response\""));
    // Has to go before the second close, whose request would otherwise make the writes fail again.
    disconnect(m_backOffice.get(), &StandInBackOffice::requestReceived, this, nullptr);

    // A repetition goes out again under the same request id; the back office closes once.
    m_store->setFailWrites(false);
    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3001"));
    QCOMPARE(closeRequests(), 2);
    QCOMPARE(m_backOffice->requests().at(1).comId, m_backOffice->requests().at(0).comId);
    QCOMPARE(m_book->issuedDocuments(), 1);
    QVERIFY(m_store->table()->value(recordKey()).contains(u"\"response\""));
}

// The expected error is only the start of the outcome. In each row the stored text must stop the
// close, because it cannot be matched to this close or gives no usable request id.
void TestPosCloseAttemptStore::unreadableRecords_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << QStringLiteral("pending") << QStringLiteral("format");
    QTest::newRow("a JSON array") << QStringLiteral("[\"a\"]") << QStringLiteral("format");
    QTest::newRow("another close")
        << QStringLiteral("{\"fingerprint\":\"%1\",\"comId\":\"abc1\"}").arg(sha256("x")) << kUncertain;
    // Each @ is replaced by the real fingerprint in unreadableRecords(), since data functions run
    // before init() has filled m_data. With a matching fingerprint, only the request id can be
    // what is wrong.
    QTest::newRow("no request id") << QStringLiteral("{\"fingerprint\":\"@\",\"comId\":\"\"}") << kUncertain;
    QTest::newRow("a request id that is no string")
        << QStringLiteral("{\"fingerprint\":\"@\",\"comId\":12}") << kUncertain;
}

void TestPosCloseAttemptStore::unreadableRecords() {
    QFETCH(QString, stored);
    QFETCH(QString, error);
    if (stored.contains(u'@')) {
        GlobalData anonymous = m_data;
        anonymous.sessionId.clear();
        PosPartialCloseValues sent = coffee();
        sent.table = QStringLiteral("7");
        stored.replace(u'@', sha256(PosPartialCloseContract::buildSoapEnvelope(anonymous, sent, QString()) +
                                    QStringLiteral("|split-1")));
    }
    // Goes straight into the table, as if an earlier run had left it there.
    m_store->table()->insert(recordKey(), stored);
    const QString result = outcomeOf(close(coffee())).result;
    QVERIFY2(result.startsWith(error), qPrintable(result));
    QVERIFY(m_backOffice->requests().isEmpty());
    // The record must survive as it was. It may stand for a close that was booked, and replacing
    // it would open the way to a second document.
    QCOMPARE(m_store->table()->value(recordKey()), stored);
}

void TestPosCloseAttemptStore::confirmStartsAFreshAttempt() {
    // Nothing to confirm is no error.
    TestSupport::waitFor(PosCloseAttemptStore::confirm(m_data, QStringLiteral("2001")));

    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3001"));
    // Another ticket's record is not touched.
    m_store->table()->insert(recordKey(QStringLiteral("2002")), QStringLiteral("{}"));
    TestSupport::waitFor(PosCloseAttemptStore::confirm(m_data, QStringLiteral("2001")));
    QCOMPARE(m_store->table()->keys(), QStringList{recordKey(QStringLiteral("2002"))});

    // The same close of the same ticket again is a new close, under a new request id.
    QCOMPARE(outcomeOf(close(coffee())).result, QStringLiteral("ok 3002"));
    QCOMPARE(closeRequests(), 2);
    QVERIFY(m_backOffice->requests().at(1).comId != m_backOffice->requests().at(0).comId);
    QCOMPARE(m_book->issuedDocuments(), 2);
}

void TestPosCloseAttemptStore::fullClose_data() {
    QTest::addColumn<CloseChange>("change");
    QTest::addColumn<QStringList>("fields");  // sent after Query; empty when refused
    QTest::addColumn<QString>("error");

    // The elements that every accepted row but one sends between Doc_Type and the credit-note
    // references. The lists are compared in order, so the sequence here is part of the
    // expectation.
    const QStringList common{QStringLiteral("Serie=B"),
                             QStringLiteral("Payment_Type=N"),
                             QStringLiteral("Amount=19,00"),
                             QStringLiteral("Contribuinte=123456789"),
                             QStringLiteral("Nome=Ana & Rui"),
                             QStringLiteral("Telefone="),
                             QStringLiteral("Email=ana@example.pt")};
    QTest::newRow("FS: no credit-note elements though given, an empty Telefone")
        << CloseChange([](PosCloseValues&) {}) << QStringList{QStringLiteral("Doc_Type=FS")} + common
        << QString();
    QTest::newRow("NC: the references, the type trimmed and upper-cased, the others untrimmed")
        << CloseChange([](PosCloseValues& v) {
               v.documentType = QStringLiteral("NC");
               // Becomes "RC" in the request, while the spaces around the series and the number
               // below are sent as given.
               v.originalType = QStringLiteral(" rc ");
               v.originalSeries = QStringLiteral(" A ");
               v.originalNumber = QStringLiteral(" 300 ");
           })
        << QStringList{QStringLiteral("Doc_Type=NC")} + common +
               QStringList{QStringLiteral("Original_Doc_Type=RC"), QStringLiteral("Serial= A "),
                           QStringLiteral("Number= 300 "), QStringLiteral("Raison=Devolução")}
        << QString();
    QTest::newRow("db in lower case is a credit note")
        << CloseChange([](PosCloseValues& v) { v.documentType = QStringLiteral("db"); })
        << QStringList{QStringLiteral("Doc_Type=db")} + common +
               QStringList{QStringLiteral("Original_Doc_Type=VB"), QStringLiteral("Serial=A"),
                           QStringLiteral("Number=300"), QStringLiteral("Raison=Devolução")}
        << QString();
    QTest::newRow("no name and no e-mail: empty elements")
        << CloseChange([](PosCloseValues& v) {
               v.name.clear();
               v.email.clear();
           })
        << QStringList{QStringLiteral("Doc_Type=FS"),
                       QStringLiteral("Serie=B"),
                       QStringLiteral("Payment_Type=N"),
                       QStringLiteral("Amount=19,00"),
                       QStringLiteral("Contribuinte=123456789"),
                       QStringLiteral("Nome="),
                       QStringLiteral("Telefone="),
                       QStringLiteral("Email=")}
        << QString();
    QTest::newRow("invoice without a tax id") << CloseChange([](PosCloseValues& v) {
        v.documentType = QStringLiteral("FT");
        // A blank counts as no tax id, so testing for an empty string alone would let it through.
        v.taxId = QStringLiteral(" ");
    }) << QStringList() << QStringLiteral("TAX_ID_REQUIRED");
    QTest::newRow("credit note with the final consumer's tax id") << CloseChange([](PosCloseValues& v) {
        v.documentType = QStringLiteral("NC");
        v.taxId = QStringLiteral("999999990");
    }) << QStringList() << QStringLiteral("TAX_ID_REQUIRED");
    QTest::newRow("credit note of an FS") << CloseChange([](PosCloseValues& v) {
        v.documentType = QStringLiteral("NC");
        // All four references are filled in, but FS is not an accepted original type. It gives the
        // same error as a missing reference.
        v.originalType = QStringLiteral("FS");
    }) << QStringList() << QStringLiteral("CREDIT_NOTE_REFERENCE_REQUIRED");
    QTest::newRow("credit note without a reason") << CloseChange([](PosCloseValues& v) {
        v.documentType = QStringLiteral("NC");
        v.reason = QStringLiteral("  ");
    }) << QStringList() << QStringLiteral("CREDIT_NOTE_REFERENCE_REQUIRED");
    QTest::newRow("credit note without an original series") << CloseChange([](PosCloseValues& v) {
        v.documentType = QStringLiteral("DB");
        v.originalSeries.clear();
    }) << QStringList() << QStringLiteral("CREDIT_NOTE_REFERENCE_REQUIRED");
    QTest::newRow("credit note without an original number") << CloseChange([](PosCloseValues& v) {
        v.documentType = QStringLiteral("NC");
        v.originalNumber.clear();
    }) << QStringList() << QStringLiteral("CREDIT_NOTE_REFERENCE_REQUIRED");
}

// A full close keeps no attempt record, so this checks only the validation, the posted elements
// and that the secure store is left alone.
void TestPosCloseAttemptStore::fullClose() {
    QFETCH(CloseChange, change);
    QFETCH(QStringList, fields);
    QFETCH(QString, error);
    PosCloseValues values = wholeTicket();
    change(values);

    // Stays empty when the close throws. Either this or the error text is set, which the two
    // branches below rely on.
    std::optional<PosReply> reply;
    QString thrown;
    try {
        reply = TestSupport::waitFor(PosService::closePOS(m_data, values));
    } catch (const FormatException& e) {
        thrown = e.message();
    }
    QCOMPARE(thrown, error);
    if (!error.isEmpty()) {
        // A refusal has to come before anything is posted. The return is needed because there is
        // no reply or request to look at.
        QVERIFY(m_backOffice->requests().isEmpty());
        return;
    }
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    // Handed back unread, and nothing is kept.
    QVERIFY2(reply->body.contains(u"Numero_Documento"), qPrintable(reply->body));
    QVERIFY(m_store->table()->isEmpty());
    QCOMPARE(m_store->readCount(), 0);
    QCOMPARE(m_book->issuedDocuments(), 1);

    const ReceivedRequest request = m_backOffice->requests().last();
    QCOMPARE(request.action, QStringLiteral("POS.Close"));
    QCOMPARE(request.version, QStringLiteral("1.0"));
    QCOMPARE(request.content.value(u"Query"), QStringLiteral("2002"));
    QCOMPARE(request.content.value(u"Session"), m_data.sessionId);
    // The expected lists start at Doc_Type; Query and Session are checked above by name.
    QCOMPARE(pairs(request.fields), fields);
    const QString body = QString::fromUtf8(request.body);
    QVERIFY(body.startsWith(u"<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    QVERIFY(body.contains(u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""));
    // Checked in the raw text, since the parsed fields cannot tell an open and close tag from a
    // self-closing one.
    QVERIFY(body.contains(u"<Telefone></Telefone>"));
}

// Supplies the application object whose event loop the tasks and sockets need. The moc output is
// included below it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPosCloseAttemptStore)
#include "tst_pos_close_attempt_store.moc"
