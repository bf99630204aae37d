#include "configuration_pin_test_support.h"

namespace TestSupport {

void FrozenClock::advance(std::chrono::microseconds by) { now += by.count(); }

qint64 FrozenClock::nowMilliseconds() const { return now / 1000; }

qint64 FrozenClock::microsecondsSinceEpoch() const { return now; }

}  // namespace TestSupport
