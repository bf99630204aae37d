#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "manual_clock.h"
#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/till/classic_line_change_queue.h"
#include "pos/services/till/classic_ticket_reader.h"
#include "pos_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

using namespace std::chrono_literals;

namespace {

// These texts are compared word for word with what PosStateError and changeFailed carry, so a new
// wording in the program has to be repeated here.
const QString kNoTable = QStringLiteral("Selecione a mesa ou comanda.");
const QString kWholeQuantity = QStringLiteral("O contrato SOAP atual aceita quantidades inteiras positivas.");
const QString kNotConfirmed = QStringLiteral("Sem confirmação do servidor. Atualize o talão antes de repetir.");
const QString kFault = QStringLiteral("O servidor devolveu um erro.");
const QString kRefused = QStringLiteral("O servidor recusou a operação.");
const QString kEntryNotConfirmed = QStringLiteral("Sem confirmação da entrada pelo servidor.");
const QString kNotShown =
    QStringLiteral("O servidor respondeu OK, mas o talão não mostra a linha. Atualize o talão antes de repetir.");
// Nothing was sent in this case, so the user is told to tap again. kNotReadAfter below belongs to
// a change that was sent, where tapping again at once could add the line twice.
const QString kNotReadBefore = QStringLiteral(
    "Não foi possível ler o talão antes de enviar a linha: a linha não foi enviada. Toque de novo no artigo.");
const QString kNotReadAfter =
    QStringLiteral("Sem confirmação da linha: o talão não foi lido depois do envio. Atualize o talão antes de repetir.");

const QString kNothingToDelete = QStringLiteral("O artigo não está no talão: não há nada a eliminar.");

// What a back office that takes a write and does nothing answers: OK and the request id.
ScriptedReply okDoingNothing() {
    // The Status is that of a write that worked, so only reading the ticket back can show that
    // nothing was added.
    return ScriptedReply::resultXml(QStringLiteral("<PosCommand><Status>OK</Status><ComId>x</ComId></PosCommand>"));
}

ClassicArticle article(const QString& code) { return ClassicArticle{code, code, QString(), std::nullopt}; }

// The keypad texts stay empty, which make() turns into a quantity of one with price 0. Tests set
// the texts they need before calling make().
ClassicLineChangeInput tap(const QString& table, const QString& code = QStringLiteral("CAF01")) {
    ClassicLineChangeInput input;
    input.article = article(code);
    input.activeMesa = table;
    input.operation = QStringLiteral("I");
    return input;
}

ClassicPendingMutation change(const QString& table, const QString& code = QStringLiteral("CAF01"),
                              bool entryOnly = false) {
    ClassicLineChangeInput input = tap(table, code);
    input.entryOnly = entryOnly;
    // make() checks the input, so an empty table would throw PosStateError here, before anything
    // is queued.
    return ClassicPendingMutation::make(input);
}

// What the tests' till shows of a table: the references and quantities of its lines.
struct ShownTicket {
    QString table;
    // Each entry is the reference, a × and the quantity as the server wrote it, such as CAF01×2.
    QStringList lines;
};

// The reload of the tests' till: the table's lines ("POS.Lines"), written only when the
// queue still says the reload is current.
QCoro::Task<void> reloadLines(GlobalData data, QPointer<ClassicLineChangeQueue> queue,
                              std::shared_ptr<ShownTicket> shown, ClassicTicketReload reload) {
    // The parameters are taken by value so that the coroutine has its own copies after co_await,
    // when the caller's may be gone.
    QCoro::Task<PosService::Reply> reading = PosService::getMesaLinhas(data, reload.table);
    const PosService::Reply reply = co_await reading;
    // During the wait the queue may have been destroyed, which turns the QPointer null, or a newer
    // reload or another table may have taken over, which makes isCurrent() false. In both cases
    // the late answer must not overwrite what is shown.
    if (!queue || !queue->isCurrent(reload))
        co_return;
    QStringList lines;
    // A failed reply has no body to read, so an empty text is parsed in its place.
    for (const Row& row : ClassicPosRepository::rows(reply ? reply->body : QString()))
        lines.append(row.value(u"Referencia") + u'×' + row.value(u"Quantidade"));
    shown->table = reload.table;
    shown->lines = lines;
}

}  // namespace

Q_DECLARE_METATYPE(ClassicLineChangeInput)
Q_DECLARE_METATYPE(ScriptedReply)

class TestClassicLineChangeQueue : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void changeOfATap_data();
    void changeOfATap();
    void refusedTapMakesNothing_data();
    void refusedTapMakesNothing();

    void burstOfTapsCostsOneReload();
    void noReloadWhileChangesArePending();
    void reloadAfterAReloadThatSawAChange();
    void sendsInsertToTheTicket_data();
    void sendsInsertToTheTicket();
    void tapIsReadBack_data();
    void tapIsReadBack();
    void sendsEntryOnlyChangesToTheStore_data();
    void sendsEntryOnlyChangesToTheStore();
    void entryLinesOfATableLeftSinceAreNotShown();
    void failedChangeLetsTheNextOneGo();
    void changesQueuedWhenTheTillClosesAreStillSent();
    void lateReloadOfThePreviousTableIsDropped();

private:
    // A queue on the stand-in whose reload counts itself and shows the table's lines.
    std::unique_ptr<ClassicLineChangeQueue> makeQueue();
    QList<ReceivedRequest> requestsOf(const QString& action) const;

    // Holds store.ini for the whole run; Qt removes the directory when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // No test hands the clock to the queue. Creating it is enough for the queue's reload delay to
    // follow it.
    std::unique_ptr<ManualClock> m_clock;
    GlobalData m_data;
    // Shared with the reload callback, because a reload can still be waiting for its answer when a
    // test ends. init() makes a new object instead of emptying this one, so such a reload writes
    // to the old ticket and not to the next test's.
    std::shared_ptr<ShownTicket> m_shown;
    // Reloads started by the queue in the current test. It is shared for the same reason as
    // m_shown.
    std::shared_ptr<int> m_reloads;
};

void TestClassicLineChangeQueue::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

void TestClassicLineChangeQueue::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    installPosEntryActions(*m_backOffice);
    // When listening fails, QVERIFY leaves init() and Qt Test does not run the test function.
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = TestSupport::demoPosData(*m_backOffice);
    m_clock = std::make_unique<ManualClock>();
    m_shown = std::make_shared<ShownTicket>();
    m_reloads = std::make_shared<int>(0);
}

// Runs after the test function has returned, so its local queue is already destroyed when the
// clock and the back office go. This also holds when a check in the test failed.
void TestClassicLineChangeQueue::cleanup() {
    m_clock.reset();
    m_backOffice.reset();
}

std::unique_ptr<ClassicLineChangeQueue> TestClassicLineChangeQueue::makeQueue() {
    // The reload callback needs a pointer to the queue but is built before the queue exists. It
    // therefore captures a shared holder that is filled in after construction, and the QPointer
    // inside turns null by itself when the queue is destroyed.
    const auto self = std::make_shared<QPointer<ClassicLineChangeQueue>>();
    auto queue = std::make_unique<ClassicLineChangeQueue>(
        [data = m_data](ClassicPendingMutation c) {
            return ClassicLineChangeQueue::send(data, PosTerminal::restaurante, std::move(c));
        },
        [data = m_data, self, shown = m_shown, reloads = m_reloads](ClassicTicketReload reload) {
            // Counted when the reload starts and not when its answer comes, so a reload whose
            // reply is held back is already in the count.
            ++*reloads;
            return reloadLines(data, *self, shown, std::move(reload));
        });
    *self = queue.get();
    return queue;
}

QList<ReceivedRequest> TestClassicLineChangeQueue::requestsOf(const QString& action) const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == action)
            found.append(request);
    }
    return found;
}

void TestClassicLineChangeQueue::changeOfATap_data() {
    QTest::addColumn<ClassicLineChangeInput>("input");
    QTest::addColumn<QString>("mesa");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("version");

    // Each row stores a copy of input as it stands at that point, so texts set for one row carry
    // over to the rows below until tap() starts afresh.
    ClassicLineChangeInput input = tap(QStringLiteral("3"));
    QTest::newRow("empty keypad: one at the article's price") << input << "3" << 1 << "0" << "0" << "00" << "1.0";
    input.quantityText = QStringLiteral("2");
    QTest::newRow("quantity 2, no value: price 0") << input << "3" << 2 << "0" << "0" << "00" << "1.0";
    input.valueText = QStringLiteral("1,5");
    QTest::newRow("value 1,5 is sent as 1.50") << input << "3" << 2 << "1.50" << "0" << "00" << "1.0";
    input.discountText = QStringLiteral("10,5");
    // The value is padded to two decimals, but the discount is not: 1,5 becomes 1.50 while 10,5
    // becomes 10.5.
    QTest::newRow("discount 10,5 is sent as 10.5") << input << "3" << 2 << "1.50" << "10.5" << "00" << "1.0";
    input = tap(QStringLiteral("3"));
    // Decimals are accepted in a quantity as long as they are zero, so 2,000 gives 2. The price
    // 0,125 lies halfway between two cents and goes up to 0.13; rounding to the even cent would
    // give 0.12.
    input.quantityText = QStringLiteral("2,000");
    input.valueText = QStringLiteral("0,125");
    QTest::newRow("a whole quantity with decimals; price rounded to cents")
        << input << "3" << 2 << "0.13" << "0" << "00" << "1.0";
    input = tap(QString());
    input.orderCard = true;
    // The outer spaces are trimmed and the zeros stay, so the number is handled as text and never
    // as an integer. An order card is also sent with position -1 and version 2.0, where a table
    // has 00 and 1.0.
    input.positionText = QStringLiteral(" 0012 ");
    QTest::newRow("order card typed as the position, zeros kept")
        << input << "0012" << 1 << "0" << "0" << "-1" << "2.0";
    // The position text is still 0012 from the row above, so a result of 7 shows that the active
    // card is looked at first.
    input.activeMesa = QStringLiteral("7");
    QTest::newRow("a chosen card wins over the position text") << input << "7" << 1 << "0" << "0" << "-1" << "2.0";
}

void TestClassicLineChangeQueue::changeOfATap() {
    QFETCH(ClassicLineChangeInput, input);
    QFETCH(QString, mesa);
    QFETCH(int, quantity);
    QFETCH(QString, price);
    QFETCH(QString, discount);
    QFETCH(QString, position);
    QFETCH(QString, version);
    const ClassicPendingMutation made = ClassicPendingMutation::make(input);
    QCOMPARE(made.article, input.article);
    QCOMPARE(made.mesa, mesa);
    QCOMPARE(made.operation, input.operation);
    QCOMPARE(made.quantity, quantity);
    QCOMPARE(made.price, price);
    QCOMPARE(made.discount, discount);
    QCOMPARE(made.positionCode, position);
    QCOMPARE(made.contractVersion, version);
}

void TestClassicLineChangeQueue::refusedTapMakesNothing_data() {
    QTest::addColumn<ClassicLineChangeInput>("input");
    QTest::addColumn<QString>("error");

    ClassicLineChangeInput input = tap(QStringLiteral("3"));
    // The table is valid in these rows, so only the quantity can be the cause. 2,0001 is refused
    // where 2,000 is accepted, because its decimals are not all zero, and 99999999999 is whole but
    // does not fit the int that holds the quantity.
    for (const char* quantity : {"2,5", "0", "-1", "abc", "2,0001", "99999999999"}) {
        input.quantityText = QString::fromLatin1(quantity);
        QTest::addRow("quantity %s", quantity) << input << kWholeQuantity;
    }
    input = tap(QString());
    QTest::newRow("no table on a table terminal") << input << kNoTable;
    input.positionText = QStringLiteral("12");
    QTest::newRow("a table terminal takes no number from the position") << input << kNoTable;
    input.orderCard = true;
    // With no active card the position text is the only source of a number. Blank text, a letter
    // among the digits and a number of seven digits all end in the same message as no table at
    // all.
    for (const char* position : {"", "  ", "12a", "1234567"}) {
        input.positionText = QString::fromLatin1(position);
        QTest::addRow("order card, position '%s'", position) << input << kNoTable;
    }
}

void TestClassicLineChangeQueue::refusedTapMakesNothing() {
    QFETCH(ClassicLineChangeInput, input);
    QFETCH(QString, error);
    try {
        ClassicPendingMutation::make(input);
        // Reached only when make() threw nothing. An exception of another type is not caught below
        // and fails the test as well.
        QFAIL("a change was made");
    } catch (const PosStateError& e) {
        QCOMPARE(e.message(), error);
    }
}

void TestClassicLineChangeQueue::burstOfTapsCostsOneReload() {
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("3"));
    QSignalSpy pendingSpy(queue.get(), &ClassicLineChangeQueue::pendingChanged);
    for (const char* code : {"CAF01", "CAF01", "TOS01"})
        queue->enqueue(change(QStringLiteral("3"), QString::fromLatin1(code)));
    // The replies need the event loop, which has not run yet, so none of the three changes can be
    // finished here.
    QCOMPARE(queue->pending(), 3);
    TestSupport::waitFor(queue->whenIdle());
    QCOMPARE(queue->pending(), 0);

    QList<int> counts;
    for (const QList<QVariant>& arguments : pendingSpy)
        counts.append(arguments.at(0).toInt());
    // The count goes up with each enqueue and down by one with each finished change. It ends at 0,
    // which is when the reload delay starts.
    QCOMPARE(counts, (QList<int>{1, 2, 3, 2, 1, 0}));

    const QList<ReceivedRequest> inserts = requestsOf(QStringLiteral("POS.Insert"));
    QCOMPARE(inserts.size(), 3);
    QStringList sent;
    for (const ReceivedRequest& request : inserts)
        sent.append(request.content.value(u"Reference"));
    // Changes go out in the order of the taps, and two taps on the same article stay two requests
    // instead of becoming one with quantity 2.
    QCOMPARE(sent, (QStringList{"CAF01", "CAF01", "TOS01"}));

    // whenIdle() waits for the changes but not for the reload. The delay is exactly 450 ms:
    // nothing happens at 449, and one more millisecond starts the reload.
    QCOMPARE(*m_reloads, 0);
    m_clock->advance(449ms);
    QCOMPARE(*m_reloads, 0);
    m_clock->advance(1ms);
    QCOMPARE(*m_reloads, 1);
    QVERIFY(QTest::qWaitFor([&] { return !queue->isRefreshing(); }));
    QCOMPARE(m_shown->table, QStringLiteral("3"));
    QCOMPARE(m_shown->lines, (QStringList{u"CAF01×2"_qs, u"TOS01×1"_qs}));
    // Once the reload is done nothing arms another, however far the clock moves.
    m_clock->advance(2s);
    QCOMPARE(*m_reloads, 1);
}

void TestClassicLineChangeQueue::noReloadWhileChangesArePending() {
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("3"));
    // Keeps the answer to the insert back, so the change stays pending while the clock is moved
    // past the delay.
    m_backOffice->script(QStringLiteral("POS.Insert"), ScriptedReply::holdBack());
    QSignalSpy held(m_backOffice.get(), &StandInBackOffice::replyHeld);
    queue->enqueue(change(QStringLiteral("3")));
    queue->scheduleRefresh();
    QVERIFY(held.wait());
    m_clock->advance(450ms);
    QCOMPARE(*m_reloads, 0);
    // The delay has run out, but the reload is put off and not forgotten: it stays armed for when
    // the queue is empty.
    QVERIFY(queue->isRefreshArmed());
    m_clock->advance(2s);
    QCOMPARE(*m_reloads, 0);

    m_backOffice->releaseHeld();
    TestSupport::waitFor(queue->whenIdle());
    // The whole delay counts again from the moment the queue ran empty. The 2450 ms that passed
    // while the change was pending do not shorten it.
    m_clock->advance(449ms);
    QCOMPARE(*m_reloads, 0);
    m_clock->advance(1ms);
    QCOMPARE(*m_reloads, 1);
}

void TestClassicLineChangeQueue::reloadAfterAReloadThatSawAChange() {
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("3"));
    // Holds back the answer the reload waits for. The queue's own reading of the ticket around a
    // change does not get stuck on it, so the change further down can still finish.
    m_backOffice->script(QStringLiteral("POS.Lines"), ScriptedReply::holdBack());
    QSignalSpy held(m_backOffice.get(), &StandInBackOffice::replyHeld);
    queue->scheduleRefresh();
    m_clock->advance(450ms);
    QCOMPARE(*m_reloads, 1);
    QVERIFY(held.wait());
    QVERIFY(queue->isRefreshing());

    // A change made while the reload runs: no second reload at the same time.
    queue->enqueue(change(QStringLiteral("3")));
    // Returns although the reload is still running, because whenIdle() looks at the changes alone.
    TestSupport::waitFor(queue->whenIdle());
    m_clock->advance(450ms);
    QCOMPARE(*m_reloads, 1);

    m_backOffice->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !queue->isRefreshing(); }));
    // The held reload may have read the ticket before the change reached it, so its lines cannot
    // be taken as final. A second reload is armed when the first ends, and that one shows the new
    // line.
    QVERIFY(queue->isRefreshArmed());
    m_clock->advance(450ms);
    QCOMPARE(*m_reloads, 2);
    QVERIFY(QTest::qWaitFor([&] { return !queue->isRefreshing(); }));
    QCOMPARE(m_shown->lines, QStringList{u"CAF01×1"_qs});
}

void TestClassicLineChangeQueue::sendsInsertToTheTicket_data() {
    QTest::addColumn<std::optional<ScriptedReply>>("script");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("confirmed: the ticket has the line")
        << std::optional<ScriptedReply>() << QString() << QStringList{u"TOS01×2"_qs};
    QTest::newRow("not confirmed: a blank reply") << std::optional(ScriptedReply::raw(QByteArray()))
                                                  << kNotConfirmed << QStringList{};
    QTest::newRow("not confirmed: an OK that left the ticket as it was")
        << std::optional(okDoingNothing()) << kNotShown << QStringList{};
    QTest::newRow("not confirmed: the answer is lost, the line was added")
        << std::optional(ScriptedReply::drop()) << kNotConfirmed << QStringList{u"TOS01×2"_qs};
    QTest::newRow("error: a fault") << std::optional(ScriptedReply::fault(QStringLiteral("boom"))) << kFault
                                    << QStringList{};
    QTest::newRow("error: refused")
        << std::optional(ScriptedReply::withRows({Row{{QStringLiteral("Status"), QStringLiteral("ERROR")}}}))
        << kRefused << QStringList{};
    QTest::newRow("error: refused in escaped XML, the usual POS form")
        << std::optional(ScriptedReply::resultXml(QStringLiteral("<POS><Status>ERROR</Status></POS>")))
        << kRefused << QStringList{};
}

void TestClassicLineChangeQueue::sendsInsertToTheTicket() {
    QFETCH(std::optional<ScriptedReply>, script);
    QFETCH(QString, failure);
    QFETCH(QStringList, lines);

    if (script) {
        m_backOffice->script(QStringLiteral("POS.Insert"), *script, 2);
    }
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("3"));
    QSignalSpy failed(queue.get(), &ClassicLineChangeQueue::changeFailed);
    ClassicLineChangeInput input = tap(QStringLiteral("3"), QStringLiteral("TOS01"));
    input.quantityText = QStringLiteral("2");
    input.valueText = QStringLiteral("3,5");
    input.discountText = QStringLiteral("5,5");
    queue->enqueue(ClassicPendingMutation::make(input));
    TestSupport::waitFor(queue->whenIdle());

    const QList<ReceivedRequest> inserts = requestsOf(QStringLiteral("POS.Insert"));
    // One request is sent even when the answer is blank or lost. The queue does not repeat the
    // insert by itself, since the first one may have added the line.
    QCOMPARE(inserts.size(), 1);
    const ReceivedRequest& sent = inserts.first();
    QCOMPARE(sent.version, QStringLiteral("1.0"));
    // The keypad texts 3,5 and 5,5 must arrive as 3.50 and 5.5, and the position is the 00 of a
    // table.
    for (const auto& [field, value] :
         QList<std::pair<QString, QString>>{{"Command", "I"}, {"Reference", "TOS01"}, {"Quantity", "2"},
                                            {"Price", "3.50"}, {"Discount", "5.5"}, {"Table", "3"},
                                            {"Position", "00"}}) {
        QCOMPARE(sent.content.value(field), value);
    }
    if (failure.isEmpty()) {
        QCOMPARE(failed.size(), 0);
    } else {
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), failure);
    }
    // Accepted or not, the ticket is reloaded once the queue is empty.
    m_clock->advance(450ms);
    QCOMPARE(*m_reloads, 1);
    QVERIFY(QTest::qWaitFor([&] { return !queue->isRefreshing(); }));
    QCOMPARE(m_shown->lines, lines);
}

// The ticket is read around every change: an OK is taken as done only when the ticket
// shows the article moved by the change.
void TestClassicLineChangeQueue::tapIsReadBack_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("failingRead");  // "before", "after" or none
    QTest::addColumn<bool>("doingNothing");
    QTest::addColumn<QString>("failure");
    // Number of POS.Insert requests expected; 0 means the change was stopped before it was sent.
    QTest::addColumn<int>("inserts");

    // The rows rely on the demo ticket of table 1, which has CAF01 and TOS01 but no AGU01.
    QTest::newRow("confirmed: one more café on table 1's ticket") << "1" << "I" << "CAF01" << "1" << "" << false
                                                                  << QString() << 1;
    QTest::newRow("confirmed: a new line on table 1's ticket") << "1" << "I" << "AGU01" << "3" << "" << false
                                                               << QString() << 1;
    QTest::newRow("confirmed: a delete of a line the ticket has") << "1" << "E" << "TOS01" << "1" << "" << false
                                                                  << QString() << 1;
    QTest::newRow("not confirmed: an OK that added nothing to the open ticket")
        << "1" << "I" << "CAF01" << "2" << "" << true << kNotShown << 1;
    QTest::newRow("not confirmed: an OK that deleted nothing")
        << "1" << "E" << "CAF01" << "1" << "" << true << kNotShown << 1;
    // The only row that fails although the ticket did change: the insert worked, and just the
    // proof of it is missing.
    QTest::newRow("not confirmed: the ticket not read after the OK")
        << "1" << "I" << "CAF01" << "1" << "after" << false << kNotReadAfter << 1;
    QTest::newRow("error: a delete of an article the ticket has not: nothing sent")
        << "1" << "E" << "AGU01" << "1" << "" << false << kNothingToDelete << 0;
    QTest::newRow("error: the ticket not read before: nothing sent")
        << "1" << "I" << "CAF01" << "1" << "before" << false << kNotReadBefore << 0;
}

void TestClassicLineChangeQueue::tapIsReadBack() {
    QFETCH(QString, table);
    QFETCH(QString, operation);
    QFETCH(QString, reference);
    QFETCH(QString, quantity);
    QFETCH(QString, failingRead);
    QFETCH(bool, doingNothing);
    QFETCH(QString, failure);
    QFETCH(int, inserts);

    if (doingNothing)
        m_backOffice->script(QStringLiteral("POS.Insert"), okDoingNothing());
    if (!failingRead.isEmpty()) {
        StandInBackOffice* backOffice = m_backOffice.get();
        const bool before = failingRead == u"before";
        // The present handler is fetched while the arguments are built, before setMobHandler
        // replaces it, so the wrapper can still pass calls on to it.
        m_backOffice->setMobHandler(
            QStringLiteral("POS.Get"),
            [backOffice, before, previous = m_backOffice->mobHandler(QStringLiteral("POS.Get"))](
                const StandInBackOffice::MobCall& call) {
                bool sent = false;
                for (const ReceivedRequest& request : backOffice->requests())
                    sent = sent || request.action == u"POS.Insert";
                // With "before", a read fails as long as no insert has arrived: sent is false and
                // before is true, so they differ. With "after", before is false, so reads pass
                // until the insert arrives and fail from then on.
                return sent != before ? ScriptedReply::fault(QStringLiteral("Timeout expired.")) : previous(call);
            });
    }
    // The test reads the ticket on its own, by a call that does not depend on POS.Get, so it also
    // works in the rows where the queue's reads fail.
    const auto before = TestSupport::waitFor(PosService::getMesaLinhas(m_data, table));
    QVERIFY(before);
    const Quantity had = ClassicLineChangeQueue::quantityOf(
        [&] {
            QList<LinhaPos> lines;
            for (const Row& row : ClassicPosRepository::rows(before->body))
                lines.append(ClassicTicketReader::linhaFromRow(row));
            return lines;
        }(),
        reference);

    const auto queue = makeQueue();
    queue->setActiveTable(table);
    QSignalSpy failed(queue.get(), &ClassicLineChangeQueue::changeFailed);
    ClassicLineChangeInput input = tap(table, reference);
    input.operation = operation;
    input.quantityText = quantity;
    input.documentType = QStringLiteral("FS");
    queue->enqueue(ClassicPendingMutation::make(input));
    TestSupport::waitFor(queue->whenIdle());

    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), inserts);
    if (failure.isEmpty()) {
        QCOMPARE(failed.size(), 0);
    } else {
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), failure);
        // The second argument of changeFailed is the reference of the article, so the till can say
        // which tap went wrong.
        QCOMPARE(failed.first().at(1).toString(), reference);
    }
    // What the ticket holds agrees with what the tap was told.
    const auto after = TestSupport::waitFor(PosService::getMesaLinhas(m_data, table));
    QVERIFY(after);
    QList<LinhaPos> lines;
    for (const Row& row : ClassicPosRepository::rows(after->body))
        lines.append(ClassicTicketReader::linhaFromRow(row));
    const Quantity has = ClassicLineChangeQueue::quantityOf(lines, reference);
    // A failure goes with an unmoved ticket, except when the read after the insert failed: there
    // the line was added and the quantity differs from the one read at the start.
    if (failure.isEmpty() || failingRead == u"after")
        QVERIFY(has != had);
    else
        QCOMPARE(has, had);
}

void TestClassicLineChangeQueue::sendsEntryOnlyChangesToTheStore_data() {
    QTest::addColumn<std::optional<ScriptedReply>>("script");
    QTest::addColumn<QString>("failure");

    QTest::newRow("confirmed: the store's lines are shown at once") << std::optional<ScriptedReply>() << QString();
    QTest::newRow("not confirmed: a blank reply")
        << std::optional(ScriptedReply::raw(QByteArray())) << kEntryNotConfirmed;
    // A reply that is well-formed XML but holds no entry is not taken as a success either.
    QTest::newRow("not confirmed: a reply of no entry")
        << std::optional(ScriptedReply::resultXml(QStringLiteral("<Nothing/>")))
        << QStringLiteral("O servidor não confirmou o contrato POS.Entry.");
    QTest::newRow("error: a fault") << std::optional(ScriptedReply::fault(QStringLiteral("boom")))
                                    << QStringLiteral("O servidor devolveu um erro na entrada.");
}

void TestClassicLineChangeQueue::sendsEntryOnlyChangesToTheStore() {
    QFETCH(std::optional<ScriptedReply>, script);
    QFETCH(QString, failure);

    if (script) {
        m_backOffice->script(QStringLiteral("POS.Entry"), *script, 2);
    }
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("4"));
    QSignalSpy failed(queue.get(), &ClassicLineChangeQueue::changeFailed);
    QSignalSpy shown(queue.get(), &ClassicLineChangeQueue::temporaryLines);
    ClassicLineChangeInput input = tap(QStringLiteral("4"), QStringLiteral("GAL01"));
    // Sends the change to POS.Entry instead of POS.Insert, so the count of inserts below has to
    // stay 0.
    input.entryOnly = true;
    input.quantityText = QStringLiteral("3");
    queue->enqueue(ClassicPendingMutation::make(input));
    TestSupport::waitFor(queue->whenIdle());

    const QList<ReceivedRequest> entries = requestsOf(QStringLiteral("POS.Entry"));
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first().content.value(u"Query"), QStringLiteral("Insert"));
    QCOMPARE(entries.first().content.value(u"Reference"), QStringLiteral("GAL01"));
    // An entry carries its quantity with three decimals, 3 as 3.000, whereas POS.Insert sends the
    // plain whole number.
    QCOMPARE(entries.first().content.value(u"Quantity"), QStringLiteral("3.000"));
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 0);
    if (failure.isEmpty()) {
        QCOMPARE(failed.size(), 0);
        // The lines come with the signal as soon as the entry is confirmed, before the clock has
        // moved and so before the reload.
        QCOMPARE(shown.size(), 1);
        const auto lines = shown.first().first().value<QList<LinhaPos>>();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().reference, QStringLiteral("GAL01"));
        QCOMPARE(lines.first().quantity.toDouble(), 3.0);
    } else {
        // After a failure no temporary lines are told, so the screen never shows an entry that the
        // server did not confirm.
        QCOMPARE(shown.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), failure);
    }
    // An entry change arms the reload like any other, whether it was confirmed or not.
    m_clock->advance(450ms);
    QCOMPARE(*m_reloads, 1);
}

void TestClassicLineChangeQueue::entryLinesOfATableLeftSinceAreNotShown() {
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("4"));
    QSignalSpy shown(queue.get(), &ClassicLineChangeQueue::temporaryLines);
    queue->enqueue(change(QStringLiteral("4"), QStringLiteral("GAL01"), true));
    // The table changes before the event loop runs, so the change for table 4 is still pending
    // when the user is already on table 6.
    queue->setActiveTable(QStringLiteral("6"));
    TestSupport::waitFor(queue->whenIdle());
    // The change keeps the table it was made for, so the entry still reaches table 4. Only the
    // signal is left out, because its lines would otherwise appear under table 6.
    QCOMPARE(requestsOf(QStringLiteral("POS.Entry")).first().content.value(u"Table"), QStringLiteral("4"));
    QCOMPARE(shown.size(), 0);
}

void TestClassicLineChangeQueue::failedChangeLetsTheNextOneGo() {
    m_backOffice->script(QStringLiteral("POS.Insert"), ScriptedReply::fault(QStringLiteral("boom")));
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("3"));
    QSignalSpy failed(queue.get(), &ClassicLineChangeQueue::changeFailed);
    queue->enqueue(change(QStringLiteral("3"), QStringLiteral("CAF01")));
    queue->enqueue(change(QStringLiteral("3"), QStringLiteral("TOS01")));
    TestSupport::waitFor(queue->whenIdle());
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 2);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), kFault);
    m_clock->advance(450ms);
    // The failed change and the good one share a single reload, which shows TOS01 alone.
    QCOMPARE(*m_reloads, 1);
    QVERIFY(QTest::qWaitFor([&] { return !queue->isRefreshing(); }));
    QCOMPARE(m_shown->lines, QStringList{u"TOS01×1"_qs});
}

void TestClassicLineChangeQueue::changesQueuedWhenTheTillClosesAreStillSent() {
    m_backOffice->script(QStringLiteral("POS.Insert"), ScriptedReply::holdBack());
    auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("3"));
    QSignalSpy held(m_backOffice.get(), &StandInBackOffice::replyHeld);
    queue->enqueue(change(QStringLiteral("3"), QStringLiteral("CAF01")));
    queue->enqueue(change(QStringLiteral("3"), QStringLiteral("TOS01")));
    QVERIFY(held.wait());
    // At this point the first insert is waiting for its answer and the second has not been sent.
    // The sending has to go on without the queue object, or the second tap would be lost without a
    // word to the user.
    queue.reset();

    m_backOffice->releaseHeld();
    // The second goes once the first is read back.
    QTRY_COMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 2);
    m_clock->advance(2s);
    // The reload belongs to the queue and ends with it: there is no screen left to fill, so even 2
    // s later none has started.
    QCOMPARE(*m_reloads, 0);

    // Both reached the ticket.
    const PosService::Reply reply = TestSupport::waitFor(PosService::getMesaLinhas(m_data, QStringLiteral("3")));
    QVERIFY(reply);
    QCOMPARE(ClassicPosRepository::rows(reply->body).size(), 2);
}

void TestClassicLineChangeQueue::lateReloadOfThePreviousTableIsDropped() {
    const auto queue = makeQueue();
    queue->setActiveTable(QStringLiteral("1"));
    // Holds back the answer for table 1, so that it arrives after the user has moved on.
    m_backOffice->script(QStringLiteral("POS.Lines"), ScriptedReply::holdBack());
    QSignalSpy held(m_backOffice.get(), &StandInBackOffice::replyHeld);
    queue->scheduleRefresh();
    m_clock->advance(450ms);
    QVERIFY(held.wait());

    // The user moves to table 5; its ticket is read while table 1's answer is late.
    queue->setActiveTable(QStringLiteral("5"));
    // Runs a reload by hand, without the delay. beginReload() describes a reload of the active
    // table, now 5, and from then on the one still waiting for table 1 is no longer current.
    TestSupport::waitFor(reloadLines(m_data, queue.get(), m_shown, queue->beginReload()));
    QCOMPARE(m_shown->table, QStringLiteral("5"));
    const QStringList tableFive = m_shown->lines;
    // An empty ticket here would make the comparison at the end prove little, so table 5 must have
    // lines.
    QVERIFY(!tableFive.isEmpty());

    // Table 1's reload now resumes, finds that it is not current and returns without writing.
    // Waiting for isRefreshing() to turn false makes sure it has ended before the shown ticket is
    // compared.
    m_backOffice->releaseHeld();
    QVERIFY(QTest::qWaitFor([&] { return !queue->isRefreshing(); }));
    QCOMPARE(m_shown->table, QStringLiteral("5"));
    QCOMPARE(m_shown->lines, tableFive);

    // An older reload of the same table is dropped too; the newest one writes.
    const ClassicTicketReload older = queue->beginReload();
    const ClassicTicketReload newer = queue->beginReload();
    // Both reloads are for table 5, so the table alone does not decide: each beginReload() makes
    // the ones before it out of date.
    QVERIFY(!queue->isCurrent(older));
    QVERIFY(queue->isCurrent(newer));
    QCOMPARE(newer.table, QStringLiteral("5"));
}

QTEST_GUILESS_MAIN(TestClassicLineChangeQueue)
#include "tst_classic_line_change_queue.moc"
