#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class Clock;

// A timer on the program's clock (Clock): the waits of the program (the splash, search
// debounces) use it instead of QTimer, so that a test that moves the clock by hand fires
// them when it wants rather than after real time. Under the system clock it is a plain
// QTimer.
class ClockTimer : public QObject {
    Q_OBJECT

public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds interval() const { return m_interval; }
    // For Qt's timer; a clock that fires the timer itself is exact anyway.
    void setTimerType(Qt::TimerType type) { m_timer.setTimerType(type); }

    // (Re)starts the timer with its interval, or with `interval`, which becomes its
    // interval. A running timer starts over.
    void start();
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    friend class Clock;

    void expire();

    QTimer m_timer;
    Clock* m_clock = nullptr;  // the clock that fires the running timer, if not Qt
    std::chrono::milliseconds m_interval{0};
    bool m_singleShot = false;
    bool m_active = false;
};
