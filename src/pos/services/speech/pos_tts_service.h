#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class PosSpeechEngine;

// Set-up of the speech engine before the point of sale speaks, and the time limits of the
// engine's slow steps. The speech service of the device may take long or never answer
// (without an audio device a speech never ends), so no screen waits on it without a limit.
namespace PosTtsService {

// The longest the configuration screen waits for the list of voices and for its spoken
// sample (setting up the engine included); the sample sentences take a few seconds.
inline constexpr int voiceListLimitMs = 10000;
inline constexpr int previewLimitMs = 10000;

// Makes speaking complete only when the speech has ended, then sets the full volume.
QCoro::Task<void> prepare(std::shared_ptr<PosSpeechEngine> engine);

// Waits for `step` at most `limitMs`: true when it ended in time (its failure is thrown),
// false when the limit came first. A step that overruns goes on by itself; how it ends
// is then of no interest, the caller has already given up on it.
QCoro::Task<bool> finishesWithin(QCoro::Task<void> step, int limitMs);

// What times the limits: calls `expired` once, `milliseconds` from now, on this thread.
// The default is a Qt single-shot timer; tests put in a timer they run themselves. An
// empty function restores the default.
using LimitTimer = std::function<void(int milliseconds, std::function<void()> expired)>;
void setLimitTimer(LimitTimer timer);

}  // namespace PosTtsService
