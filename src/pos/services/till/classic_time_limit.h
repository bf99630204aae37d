#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

// A step of the till that may take no longer than a given time on the program's clock
// (ClockTimer), so that a test moves past the limit instead of waiting for it. The step
// itself is not cancelled: a late end is ignored.
class ClassicTimeLimit : public QObject {
    Q_OBJECT

public:
    using Step = std::function<QCoro::Task<void>()>;

    // Runs `step` and passes its failure on; throws PosStateError(`timeoutText`) when it
    // has not ended within `limit`.
    static QCoro::Task<void> run(Step step, std::chrono::milliseconds limit, QString timeoutText);

signals:
    void settled();

private:
    struct Outcome;
    ClassicTimeLimit() = default;
    static QCoro::Task<void> follow(Step step, std::shared_ptr<Outcome> outcome);
};
