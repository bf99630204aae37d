#include "pos/services/speech/pos_tts_service.h"

#include <QTimer>
#include <coroutine>
#include <exception>
#include <utility>

#include "pos/services/speech/pos_speech_engine.h"

namespace {

PosTtsService::LimitTimer& limitTimer() {
    static PosTtsService::LimitTimer timer;
    return timer;
}

// A step against its limit: whichever ends first settles it and wakes the waiting caller.
struct Race {
    bool settled = false;
    bool inTime = false;
    std::exception_ptr failure;
    std::coroutine_handle<> waiting;

    void settle(bool finished, std::exception_ptr error) {
        if (settled) {
            return;
        }
        settled = true;
        inTime = finished;
        failure = std::move(error);
        if (waiting) {
            std::exchange(waiting, {}).resume();
        }
    }
};

struct Settled {
    std::shared_ptr<Race> race;

    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { race->waiting = handle; }
    void await_resume() const noexcept {}
};

// Runs the step to its end and hands over how it ended.
QCoro::Task<void> watch(QCoro::Task<void> step, std::shared_ptr<Race> race) {
    std::exception_ptr failure;
    try {
        co_await std::move(step);
    } catch (...) {
        // Rethrown to the caller when the step ended in time.
        failure = std::current_exception();
    }
    race->settle(true, std::move(failure));
}

}  // namespace

namespace PosTtsService {

QCoro::Task<void> prepare(std::shared_ptr<PosSpeechEngine> engine) {
    QCoro::Task<void> completion = engine->setAwaitSpeakCompletion(true);
    co_await std::move(completion);
    QCoro::Task<void> volume = engine->setVolume(1.0);
    co_await std::move(volume);
}

QCoro::Task<bool> finishesWithin(QCoro::Task<void> step, int limitMs) {
    auto race = std::make_shared<Race>();
    const auto expired = [race] { race->settle(false, {}); };
    if (const LimitTimer& timer = limitTimer()) {
        timer(limitMs, expired);
    } else {
        QTimer::singleShot(limitMs, expired);
    }
    watch(std::move(step), race);
    // Named, as g++ 12 destroys a temporary awaiter holding a shared_ptr twice.
    Settled settled{race};
    co_await settled;
    if (race->failure) {
        std::rethrow_exception(race->failure);
    }
    co_return race->inTime;
}

void setLimitTimer(LimitTimer timer) { limitTimer() = std::move(timer); }

}  // namespace PosTtsService
