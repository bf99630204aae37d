#pragma once

#include <QSignalSpy>
#include <chrono>

#include "manual_clock.h"

namespace TestSupport {

// Whether `widget` starts its search exactly when `pause` has passed on `clock` since the
// last keystroke (not a millisecond before) and emits `finished` within 5 s after.
template <typename Widget, typename Signal>
bool searchesAfterThePause(ManualClock& clock, Widget* widget, Signal finished, std::chrono::milliseconds pause) {
    clock.advance(pause - std::chrono::milliseconds(1));
    if (widget->isSearching())
        return false;
    QSignalSpy ended(widget, finished);
    clock.advance(std::chrono::milliseconds(1));
    return widget->isSearching() && (!ended.isEmpty() || ended.wait(5000));
}

}  // namespace TestSupport
