#pragma once

#include <QString>
#include <chrono>

#include "services/clock.h"

// Helpers shared by the tests of the configuration PIN service and dialog.
namespace TestSupport {

// Where the configuration PIN and its failed attempts are kept.
inline const QString kPinSaltKey = QStringLiteral("pos.config.pin.salt.v1");
inline const QString kPinHashKey = QStringLiteral("pos.config.pin.hash.v1");
inline const QString kPinFailedKey = QStringLiteral("pos.config.pin.failed.v1");
inline const QString kPinLockKey = QStringLiteral("pos.config.pin.lock_until.v1");

// The PIN the tests set and then enter.
inline const QString kRightPin = QStringLiteral("4821");

// A clock that stands still until a test moves it.
class FrozenClock : public Clock {
public:
    explicit FrozenClock(qint64 startMicroseconds = 0) : now(startMicroseconds) {}

    qint64 now;

    void advance(std::chrono::microseconds by);
    qint64 nowMilliseconds() const;

protected:
    qint64 microsecondsSinceEpoch() const override;
};

}  // namespace TestSupport
