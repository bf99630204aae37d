#pragma once

#include <QString>

struct GlobalData;

// The request id ("ComId") that every POS request carries. It is the concatenation of
//   S  the session id without anything but A-Z, a-z and 0-9, its last 12 characters
//      ("0" when none remain; the last group of a GUID),
//   D  the local date and time, yyyyMMddHHmmss,
//   F  six digits: milliseconds * 1000 + microseconds of the same clock reading,
//   N  three digits of a counter shared by the whole program, advanced before each id to
//      (previous + 1) modulo 1000 (001, ..., 999, 000, 001, ...),
// so an id of a GUID session has 35 characters. The time comes from Clock. Two ids made
// in the same microsecond still differ by their counter.
//
// This is the request id of PosService::newComId: the POS services call make() when they
// build a request; a request that must be repeatable takes its id from its caller instead.
class PosComId {
public:
    static QString make(const GlobalData& data);
    static QString make(const QString& sessionId);

    // The S part of an id made for this session id.
    static QString sessionPart(const QString& sessionId);

private:
    PosComId() = delete;
};
