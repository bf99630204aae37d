/*
 * Races a coroutine step against a timer by letting both end in the same signal. run starts follow
 * without awaiting it, and follow notes the end in a shared Outcome before it emits settled. The
 * timer leads to that signal too, so run reads Outcome::done to learn which came first.
 */
#include "pos/services/till/classic_time_limit.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <exception>
#include <memory>
#include <utility>

#include "pos/services/errors/pos_state_error.h"
#include "services/clock_timer.h"

// Owned by run and follow together, so that a step ending after the time-out still has somewhere
// to write.
struct ClassicTimeLimit::Outcome {
    bool done = false;
    std::exception_ptr failure;
    // Turns null when the waiter is deleted, so a late step finds nobody to signal.
    QPointer<ClassicTimeLimit> waiter;
};

// Takes `step` by value: a lambda coroutine reads its captures from the function object, which
// must therefore live in this frame until the task ends.
QCoro::Task<void> ClassicTimeLimit::follow(Step step, std::shared_ptr<Outcome> outcome) {
    try {
        QCoro::Task<void> running = step();
        co_await running;
    } catch (const std::exception&) {
        // Kept for the waiter; after the time-out nobody waits for it any more.
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    if (outcome->waiter)
        emit outcome->waiter->settled();
}

QCoro::Task<void> ClassicTimeLimit::run(Step step, std::chrono::milliseconds limit, QString timeoutText) {
    // Goes later: the last thing it does may be to wake this coroutine from its signal.
    std::unique_ptr<ClassicTimeLimit, void (*)(ClassicTimeLimit*)> waiter(new ClassicTimeLimit,
                                                                      [](ClassicTimeLimit* w) { w->deleteLater(); });
    auto outcome = std::make_shared<Outcome>();
    outcome->waiter = waiter.get();
    ClockTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &ClockTimer::timeout, waiter.get(), &ClassicTimeLimit::settled);
    auto settled = qCoro(waiter.get(), &ClassicTimeLimit::settled);
    timer.start(limit);
    follow(std::move(step), outcome);
    // A step that ends without suspending has set done inside the call above, which leaves nothing
    // to wait for.
    if (!outcome->done)
        co_await settled;
    timer.stop();
    // The flag decides, not the signal: a step that has ended by now counts as in time even if the
    // timer fired too.
    if (!outcome->done)
        throw PosStateError(timeoutText);
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
}
