#pragma once

#include <chrono>
#include <functional>

class ManualClock;
class StandInBackOffice;

namespace TestSupport {

// Runs the event loop until `done`, moving `clock` on to its next timer whenever the program
// waits on the clock alone: no request is on its way but those whose answers `backOffice`
// holds back (so a step's time limit runs out only where a test means it to), and
// `mayMove`, when given, allows a move to a timer that far away. Between moves the event
// loop sleeps until something happens. False when `done` is not reached within `limit`.
bool pumpClockUntil(ManualClock& clock, const StandInBackOffice& backOffice, const std::function<bool()>& done,
                    const std::function<bool(std::chrono::milliseconds next)>& mayMove = {},
                    std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace TestSupport
