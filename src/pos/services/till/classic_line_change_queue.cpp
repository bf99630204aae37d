/*
 * Sends the changes of ticket lines one after the other, in the order they were queued, and tells
 * the result of each by signals. The queue state lives in a shared Chain, which the sending
 * coroutine keeps alive after this object has gone. Accepted changes, and the end of the queue,
 * schedule a delayed reload of the ticket. Each reload carries a number and a table, by which an
 * outdated one is recognised.
 */
#include "pos/services/till/classic_line_change_queue.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <exception>
#include <utility>

#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_temporary_service.h"
#include "pos/services/till/classic_failure_text.h"
#include "pos/services/till/classic_ticket_reader.h"
#include "services/base/norvane_log.h"

// The queue itself. It is shared with the coroutine that sends the changes, so that the
// changes still queued are sent when the till has gone.
struct ClassicLineChangeQueue::Chain {
    // Kept here and not in the queue object, because the coroutine still needs it once that object
    // is destroyed.
    Send send;
    QList<ClassicPendingMutation> queued;
    // Counts the change being sent as well as those waiting, so during a send it is one more than
    // queued holds.
    int pending = 0;
    // True while a drain() runs; it keeps a second one from starting and sending changes out of
    // order.
    bool draining = false;
    // Becomes null when the queue object is destroyed; drain() then goes on sending but reports to
    // nobody.
    QPointer<ClassicLineChangeQueue> owner;
};

ClassicLineChangeQueue::ClassicLineChangeQueue(Send send, Reload reload, QObject* parent)
    : QObject(parent), m_chain(std::make_shared<Chain>()), m_reload(std::move(reload)) {
    m_chain->send = std::move(send);
    m_chain->owner = this;
    // The timer fires once per start, so each reload has to be asked for through
    // scheduleRefresh().
    m_timer.setSingleShot(true);
    m_timer.setInterval(kRefreshDelay);
    connect(&m_timer, &ClockTimer::timeout, this, &ClassicLineChangeQueue::refreshDue);
}

ClassicLineChangeQueue::~ClassicLineChangeQueue() { m_timer.stop(); }

namespace {

const QString kNotReadBefore = QStringLiteral(
    "Não foi possível ler o talão antes de enviar a linha: a linha não foi enviada. Toque de novo no artigo.");
// This text and the next follow a change that has already gone out, so they ask for a refresh
// first: a blind repeat could put the line on the ticket twice.
const QString kNotReadAfter =
    QStringLiteral("Sem confirmação da linha: o talão não foi lido depois do envio. Atualize o talão antes de repetir.");
const QString kNotShown = QStringLiteral(
    "O servidor respondeu OK, mas o talão não mostra a linha. Atualize o talão antes de repetir.");

const QString kNothingToDelete = QStringLiteral("O artigo não está no talão: não há nada a eliminar.");

bool isDelete(const ClassicPendingMutation& change) { return change.operation.trimmed().toUpper() == u"E"; }

// The lines of the table's open ticket as the back office holds them now.
QCoro::Task<QList<LinhaPos>> readLines(GlobalData data, PosTerminal terminal, QString table, QString documentType) {
    QCoro::Task<ClassicTicket> loading =
        ClassicTicketReader::load(std::move(data), terminal, std::move(table), std::move(documentType), PosText::of());
    const ClassicTicket ticket = co_await loading;
    co_return ticket.rows;
}

}  // namespace

// An article may stand on several lines: quantities "2" and "1,5" give 3,5. A quantity that cannot
// be read counts as zero.
Quantity ClassicLineChangeQueue::quantityOf(const QList<LinhaPos>& lines, const QString& reference) {
    Quantity sum;
    for (const LinhaPos& line : lines) {
        if (line.reference.trimmed().compare(reference.trimmed(), Qt::CaseInsensitive) == 0)
            sum = sum.saturatingAdd(Quantity::read(line.quantity, DecimalText::Convention::Till).value_or(Quantity()));
    }
    return sum;
}

// A delete only has to leave less than before, as its quantity is not looked at. Any other change
// must match exactly: 2 on the ticket and 3 sent must read 5 afterwards. An empty sum from
// checkedAdd equals no quantity, so it counts as not shown.
bool ClassicLineChangeQueue::changeShown(const ClassicPendingMutation& change, Quantity before, Quantity after) {
    if (isDelete(change))
        return after < before;
    // Quantity counts in thousandths, so 3 becomes 3000; widening first keeps the product in 64
    // bits.
    const Quantity moved = Quantity::fromUnits(qint64(change.quantity) * 1000);
    return before.checkedAdd(moved) == std::optional<Quantity>(after);
}

// An entryOnly change gives back the temporary lines of its result. Any other change is sent
// between two reads of the ticket and gives back none, as its proof is the difference between
// those reads.
QCoro::Task<std::optional<QList<LinhaPos>>> ClassicLineChangeQueue::send(GlobalData data, PosTerminal terminal,
                                                                          ClassicPendingMutation change) {
    if (change.entryOnly) {
        QCoro::Task<PosTemporaryResult> inserting = PosTemporaryService::insertTemporary(
            change.operation, data, change.mesa, change.positionCode, change.quantity, change.article.code,
            change.price, change.discount);
        const PosTemporaryResult result = co_await inserting;
        co_return result.lines();
    }
    QList<LinhaPos> before;
    try {
        QCoro::Task<QList<LinhaPos>> reading = readLines(data, terminal, change.mesa, change.documentType);
        before = co_await reading;
    } catch (const PosSessionExpiredException&) {
        // This handler has to stand before the general one, or the session expiry would be
        // replaced by the text about the unread ticket.
        throw;
    } catch (const std::exception&) {
        throw PosStateError(kNotReadBefore);
    }
    // Has to be taken before the insert, as it is the base that changeShown() compares with.
    const Quantity had = quantityOf(before, change.article.code);
    // A delete of an article the ticket has not would change nothing, and no read could
    // tell it from one that was lost: it is not sent.
    if (isDelete(change) && !had.isPositive())
        throw PosStateError(kNothingToDelete);
    QCoro::Task<PosService::Reply> inserting =
        PosService::insertPOS(change.operation, data, change.mesa, change.positionCode, change.quantity,
                              change.article.code, change.contractVersion, change.price, change.discount);
    const PosService::Reply reply = co_await inserting;
    ClassicPosRepository::requireNoFault(reply);
    // An OK is only a word: the ticket tells whether the line is on it.
    QList<LinhaPos> after;
    try {
        QCoro::Task<QList<LinhaPos>> reading = readLines(data, terminal, change.mesa, change.documentType);
        after = co_await reading;
    } catch (const PosSessionExpiredException&) {
        throw;
    } catch (const std::exception&) {
        throw PosStateError(kNotReadAfter);
    }
    if (!changeShown(change, had, quantityOf(after, change.article.code)))
        throw PosStateError(kNotShown);
    co_return std::nullopt;
}

void ClassicLineChangeQueue::enqueue(ClassicPendingMutation change) {
    m_chain->queued.append(std::move(change));
    ++m_chain->pending;
    emit pendingChanged(m_chain->pending);
    if (!m_chain->draining) {
        // QCoro tasks start at once, so drain() may run up to its first wait inside this call. The
        // change must be queued and counted, and this flag set, before that.
        m_chain->draining = true;
        drain(m_chain);
    }
}

int ClassicLineChangeQueue::pending() const { return m_chain->pending; }

QCoro::Task<void> ClassicLineChangeQueue::whenIdle() {
    if (m_chain->pending == 0)
        co_return;
    const std::shared_ptr<Chain> chain = m_chain;
    const QPointer<ClassicLineChangeQueue> self(this);
    // pendingChanged also tells of new changes and of each step down, so the count is checked
    // again after every signal. The local chain keeps that count readable without going through
    // this object.
    while (self && chain->pending > 0)
        co_await qCoro(this, &ClassicLineChangeQueue::pendingChanged);
}

// The chain is taken by value, so the coroutine holds its own share of it, and the queue object is
// reached only through owner.
QCoro::Task<void> ClassicLineChangeQueue::drain(std::shared_ptr<Chain> chain) {
    while (!chain->queued.isEmpty()) {
        // Taken off before the send; changes queued while it waits are appended to the same list
        // and picked up by this loop.
        const ClassicPendingMutation change = chain->queued.takeFirst();
        std::optional<QList<LinhaPos>> lines;
        std::optional<QString> failure;
        // Whatever the send throws becomes a text, so one failed change does not hold up those
        // behind it.
        try {
            QCoro::Task<std::optional<QList<LinhaPos>>> sending = chain->send(change);
            lines = co_await sending;
        } catch (const std::exception& error) {
            failure = classicFailureText(error);
        } catch (...) {
            failure = QStringLiteral("Erro desconhecido ao enviar a linha.");
        }
        // Has to come before changeFinished(), which reads the count to see whether this was the
        // last change.
        if (chain->pending > 0)
            --chain->pending;
        if (chain->owner)
            chain->owner->changeFinished(change, lines, failure);
    }
    // Nothing is awaited between finding the list empty and this line, so no change can be queued
    // in between and left unsent.
    chain->draining = false;
}

void ClassicLineChangeQueue::changeFinished(const ClassicPendingMutation& change,
                                            const std::optional<QList<LinhaPos>>& lines,
                                            const std::optional<QString>& failure) {
    // A slot of any signal below may delete this object, so self is checked before members are
    // used again.
    const QPointer<ClassicLineChangeQueue> self(this);
    if (failure) {
        emit changeFailed(*failure, change.article.code, change.article.description);
    } else if (change.entryOnly) {
        // A change of a table left since must not show its lines under the one in hand.
        if (lines && change.mesa.trimmed() == m_activeTable.trimmed())
            emit temporaryLines(*lines);
    } else {
        emit changeAccepted(change.mesa);
        if (!self)
            return;
        scheduleRefresh();
    }
    if (!self)
        return;
    // Read once before the signal, as a slot may queue another change; the count told and the
    // count tested stay the same.
    const int left = m_chain->pending;
    emit pendingChanged(left);
    // The last change asks for a reload even if it failed or was entryOnly.
    if (self && left == 0)
        scheduleRefresh();
}

void ClassicLineChangeQueue::scheduleRefresh() {
    m_refreshRequested = true;
    m_timer.start();
}

void ClassicLineChangeQueue::refreshDue() {
    // A reload now would miss changes still being sent or overlap a running one, so it is put off
    // by another delay.
    if (m_chain->pending > 0 || m_refreshing) {
        scheduleRefresh();
        return;
    }
    runRefresh();
}

QCoro::Task<void> ClassicLineChangeQueue::runRefresh() {
    const QPointer<ClassicLineChangeQueue> self(this);
    m_refreshing = true;
    // Cleared before the reload starts, so that a request made while it runs sets it again and
    // leads to another reload afterwards.
    m_refreshRequested = false;
    // The step is kept here: this object may go while the reload runs.
    const Reload reload = m_reload;
    try {
        QCoro::Task<void> reloading = reload(beginReload());
        co_await reloading;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "ticket reload failed:" << NorvaneLog::currentFailure();
        // A failed reload is not reported; the next change or request reloads again.
    }
    // After the wait this object may be gone, so no member may be touched before this check.
    if (!self)
        co_return;
    m_refreshing = false;
    if (m_refreshRequested)
        scheduleRefresh();
}

void ClassicLineChangeQueue::setActiveTable(const QString& table) { m_activeTable = table; }

// Each call takes a new number, which makes every reload begun earlier outdated.
ClassicTicketReload ClassicLineChangeQueue::beginReload() { return ClassicTicketReload{++m_lastReload, m_activeTable}; }

// Reload 4 of table "7" stops being current once reload 5 begins or the active table becomes "8".
// The tables are compared exactly here, without the trimming that changeFinished() does.
bool ClassicLineChangeQueue::isCurrent(const ClassicTicketReload& reload) const {
    return reload.number == m_lastReload && reload.table == m_activeTable;
}
