#pragma once

#include <QString>

// What of an exception may be written to the log (NorvaneLog::failure masks the detail).
// Each kind of error says it itself, so the log knows none of them. An exception whose text
// can carry the back office's or a customer's words returns an empty detail.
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
