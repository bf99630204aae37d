#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "pos/models/app_config_enums.h"
#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/services/till/classic_pending_mutation.h"
#include "services/clock_timer.h"
#include "services/decimal.h"

// One reload of the open ticket: its number among the till's reloads and the table it was
// made for. Only the newest reload of the table in hand may write the ticket
// (ClassicLineChangeQueue::isCurrent); a late answer for a table left since is dropped.
struct ClassicTicketReload {
    quint64 number = 0;
    QString table;

    friend bool operator==(const ClassicTicketReload&, const ClassicTicketReload&) = default;
};

// The till's line changes: one serial queue that sends them to the back office one after
// another in the order of the taps, while the user goes on tapping, and the reload of the
// ticket 450 ms after the last change, so that a burst of taps costs one reload.
//
// The send and the reload are steps the till hands in. The send must not need the till:
// changes still queued when the till (and this object) goes are still sent, but from then
// on nothing is reported and no reload follows. The reload runs only while this object
// lives; the till checks isCurrent() before it writes what the reload read.
//
// `pending()` is above 0 exactly while a change is queued or being sent; whenIdle()
// completes once it is 0, whatever the outcome of the changes.
class ClassicLineChangeQueue : public QObject {
    Q_OBJECT

public:
    // Sends one change; gives the table's lines when the back office answers with them
    // (the temporary entry store), else none; throws when the change was not accepted.
    using Send = std::function<QCoro::Task<std::optional<QList<LinhaPos>>>(ClassicPendingMutation)>;
    // Reloads the open ticket; its failures are not reported.
    using Reload = std::function<QCoro::Task<void>(ClassicTicketReload)>;

    static constexpr std::chrono::milliseconds kRefreshDelay{450};

    ClassicLineChangeQueue(Send send, Reload reload, QObject* parent = nullptr);
    ~ClassicLineChangeQueue() override;

    // The send of the till: "POS.Entry" "Insert" for an entry-only change (its confirmed
    // lines are the result), else "POS.Insert" with the change's contract version,
    // accepted by ClassicPosRepository::requireNoFault and read back: the table's ticket
    // is read before and after, and the article's quantity on it must have moved by the
    // change (up by its quantity for an insert, down for a delete). An OK that left the
    // ticket as it was, or a read after it that fails, is unconfirmed; a read before it
    // that fails, or a delete of an article the ticket has not, sends nothing.
    static QCoro::Task<std::optional<QList<LinhaPos>>> send(GlobalData data, PosTerminal terminal,
                                                            ClassicPendingMutation change);
    // The quantity of `reference` over the lines (case and blanks around it ignored).
    static Quantity quantityOf(const QList<LinhaPos>& lines, const QString& reference);
    // Whether the quantities of the article before and after the change show it done.
    static bool changeShown(const ClassicPendingMutation& change, Quantity before, Quantity after);

    // Puts a change at the tail of the queue and returns at once.
    void enqueue(ClassicPendingMutation change);
    int pending() const;
    // Completes when no change is queued or being sent.
    QCoro::Task<void> whenIdle();

    // Arms the debounced reload: 450 ms from now, or from the last arming.
    void scheduleRefresh();
    bool isRefreshing() const { return m_refreshing; }
    bool isRefreshArmed() const { return m_timer.isActive(); }

    // The table in hand, as the till's `_activeMesa` gives it.
    void setActiveTable(const QString& table);
    const QString& activeTable() const { return m_activeTable; }
    // A new reload of the table in hand; it is the newest from now on.
    ClassicTicketReload beginReload();
    // Whether what a reload read may be written: it is the newest reload and was made for
    // the table in hand.
    bool isCurrent(const ClassicTicketReload& reload) const;

signals:
    void pendingChanged(int pending);
    // A change was not accepted, or its outcome is unknown: the failure's text and the
    // article of the change (its reference and description).
    void changeFailed(const QString& text, const QString& reference, const QString& description);
    // The back office accepted a change of the table's ticket (not an entry-only one).
    void changeAccepted(const QString& table);
    // The lines of the temporary entry store after a change of the table in hand.
    void temporaryLines(const QList<LinhaPos>& lines);

private:
    struct Chain;

    static QCoro::Task<void> drain(std::shared_ptr<Chain> chain);
    // Called by the chain while this object lives.
    void changeFinished(const ClassicPendingMutation& change, const std::optional<QList<LinhaPos>>& lines,
                        const std::optional<QString>& failure);
    void refreshDue();
    QCoro::Task<void> runRefresh();

    std::shared_ptr<Chain> m_chain;
    Reload m_reload;
    ClockTimer m_timer;
    bool m_refreshing = false;
    bool m_refreshRequested = false;
    QString m_activeTable;
    quint64 m_lastReload = 0;
};
