/*
 * Drives ClockTimer by a ManualClock, so hours could pass without waiting, and once by real time.
 * While a ManualClock exists, started timers follow it: advance() moves the time and fires what
 * falls due, and Clock reports that same time. The tests cover the count and order of timeouts, a
 * delay of zero, a clock that goes before its timer, and the case with no manual clock.
 */
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>

#include "manual_clock.h"
#include "screen_test_setup.h"
#include "services/clock.h"
#include "services/clock_timer.h"

using std::chrono::milliseconds;

class TestClockTimer : public QObject {
    Q_OBJECT

private slots:
    void firesOnItsClock_data();
    void firesOnItsClock();
    void zeroDelayWaitsForTheEventLoop();
    void timersFireInTheirOrder();
    void outlivingTheClockStopsIt();
    void systemClockLeavesItToQt();
};

void TestClockTimer::firesOnItsClock_data() {
    QTest::addColumn<bool>("singleShot");
    QTest::addColumn<QList<int>>("steps");        // advances of the clock, in ms; -1 restarts, -2 stops
    // The counts are running totals, not timeouts per step, and the list needs one entry for each
    // step.
    QTest::addColumn<QList<int>>("firedAfter");  // how many timeouts after each step

    QTest::newRow("a single shot fires when its time has come, not a millisecond before")
        << true << QList<int>{299, 1, 1000} << QList<int>{0, 1, 1};
    // 400 ms have passed after the third step but only 200 since the restart, so the timeout comes
    // with the last 100.
    QTest::newRow("a restart counts from the restart")
        << true << QList<int>{200, -1, 200, 100} << QList<int>{0, 0, 0, 1};
    QTest::newRow("a stopped timer does not fire") << true << QList<int>{100, -2, 1000} << QList<int>{0, 0, 0};
    // With an interval of 300 the clock reaches 300, 599, 600 and 1500. The last step passes 900,
    // 1200 and 1500 and must give three timeouts, not one.
    QTest::newRow("a repeating timer fires once per interval, also within one step")
        << false << QList<int>{300, 299, 1, 900} << QList<int>{1, 1, 2, 5};
}

void TestClockTimer::firesOnItsClock() {
    QFETCH(bool, singleShot);
    QFETCH(QList<int>, steps);
    QFETCH(QList<int>, firedAfter);

    ManualClock clock;
    ClockTimer timer;
    timer.setSingleShot(singleShot);
    QSignalSpy fired(&timer, &ClockTimer::timeout);
    timer.start(milliseconds(300));
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i] == -1)
            timer.start();
        else if (steps[i] == -2)
            timer.stop();
        else
            clock.advance(milliseconds(steps[i]));
        QCOMPARE(fired.size(), firedAfter[i]);
    }
    // A single-shot row has to end fired or stopped for this to hold; a repeating timer keeps
    // running.
    QCOMPARE(timer.isActive(), !singleShot);
}

void TestClockTimer::zeroDelayWaitsForTheEventLoop() {
    ManualClock clock;
    ClockTimer timer;
    timer.setSingleShot(true);
    QSignalSpy fired(&timer, &ClockTimer::timeout);
    // The timeout may not come from within start(), where a caller may still be setting things up.
    // It comes with the next events, without an advance of the clock.
    timer.start(milliseconds(0));
    QCOMPARE(fired.size(), 0);
    TestSupport::settleEvents();
    QCOMPARE(fired.size(), 1);
    QCOMPARE(clock.runningTimers(), 0);
}

// Timers that fall due within one step fire at their own times, earliest first; the clock
// reads each one's time while it fires.
void TestClockTimer::timersFireInTheirOrder() {
    ManualClock clock;
    const qint64 start = Clock::currentMicrosecondsSinceEpoch();
    QList<std::pair<QString, qint64>> seen;
    ClockTimer late;
    ClockTimer early;
    const auto note = [&seen, start](ClockTimer* timer, const QString& name) {
        timer->setSingleShot(true);
        connect(timer, &ClockTimer::timeout, timer, [&seen, start, name] {
            seen.append({name, (Clock::currentMicrosecondsSinceEpoch() - start) / 1000});
        });
    };
    note(&late, QStringLiteral("late"));
    note(&early, QStringLiteral("early"));
    // The later timer is started first, so the expected order can only come from the due times.
    late.start(milliseconds(700));
    early.start(milliseconds(400));
    // This is the time left until the earliest timer, and nothing once no timer runs.
    QCOMPARE(clock.nextTimeout(), std::optional<milliseconds>(400));
    clock.advance(milliseconds(1000));
    QCOMPARE(seen, (QList<std::pair<QString, qint64>>{{QStringLiteral("early"), 400}, {QStringLiteral("late"), 700}}));
    QCOMPARE((Clock::currentMicrosecondsSinceEpoch() - start) / 1000, 1000);
    QCOMPARE(clock.nextTimeout(), std::nullopt);
}

void TestClockTimer::outlivingTheClockStopsIt() {
    // The timer exists before the clock, so it has to find the clock when it is started, not when
    // it is made.
    ClockTimer timer;
    {
        ManualClock clock;
        timer.start(milliseconds(100));
        QVERIFY(timer.isActive());
    }
    QVERIFY(!timer.isActive());
    // Stopping must not reach for the clock, which is destroyed by now.
    timer.stop();
}

// Without a clock of a test the timer is Qt's: a short one fires after real time.
void TestClockTimer::systemClockLeavesItToQt() {
    ClockTimer timer;
    timer.setSingleShot(true);
    QSignalSpy fired(&timer, &ClockTimer::timeout);
    timer.start(milliseconds(1));
    // wait() runs the event loop and returns with the signal; the 5 seconds are only the limit for
    // a slow machine.
    QVERIFY(fired.wait(5000));
    QVERIFY(!timer.isActive());
}

QTEST_GUILESS_MAIN(TestClockTimer)
#include "tst_clock_timer.moc"
