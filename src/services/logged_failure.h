#pragma once

#include <QString>

// What of an exception of the higher layers may be written to the log (NorvaneLog::failure
// masks the detail). An exception whose text can carry the back office's or a customer's
// words returns an empty detail.
class LoggedFailure {
public:
    virtual ~LoggedFailure() = default;
    virtual QString logKind() const = 0;
    virtual QString logDetail() const { return {}; }

protected:
    LoggedFailure() = default;
    LoggedFailure(const LoggedFailure&) = default;
    LoggedFailure& operator=(const LoggedFailure&) = default;
};
