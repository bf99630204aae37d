#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <random>

#include "stand_in_back_office.h"

// A seeded plan of back-office faults: for each request, with a given chance, one of the
// ways a server and its network fail. Faults that come before the request is carried out
// (a request lost on the way, a server error) leave the back office as it was; the others
// come after it (a lost or cut reply, a reply later than the client waits). One more
// answers a point-of-sale write with an OK that echoes its request id and carries nothing
// out: only a read-back tells the client that nothing happened. It goes to the writes
// named by setOkWithoutApplying (none at first); other requests get a server fault in its
// place.
class ChaosFaultPlan {
public:
    enum class Kind {
        dropBeforeApplying,  // the request never arrives: the connection closes unanswered
        dropAfterApplying,   // carried out, then the connection closes unanswered
        delayPastTimeout,    // carried out, answered after the client stopped waiting
        serverFault,         // HTTP 500 with a SOAP fault; nothing carried out
        serverError,         // HTTP 500 with an error page; nothing carried out
        cutBody,             // carried out, half of the reply sent, then the connection closes
        okWithoutApplying,   // a point-of-sale write answered "OK" with its ComId; nothing carried out
    };
    static constexpr int kKinds = 7;

    // `percent` of the requests get a fault; a delay is `clientTimeout` plus a margin.
    ChaosFaultPlan(quint64 seed, int percent, std::chrono::milliseconds clientTimeout);

    // The fault for the next request, if any (logins are never disturbed).
    std::optional<ScriptedReply> next(const ReceivedRequest& request);
    // The fault of one kind for `request`.
    ScriptedReply replyOf(Kind kind, const ReceivedRequest& request = {}) const;
    // The "Mob" write actions that may be answered OK without being carried out.
    void setOkWithoutApplying(const QStringList& actions) { m_okWithoutApplying = actions; }
    // Whether the OK without applying goes to `request` (one of those, with a request id).
    bool takesOkWithoutApplying(const ReceivedRequest& request) const;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    int count(Kind kind) const { return m_counts.value(int(kind)); }
    int total() const;
    static QString name(Kind kind);
    // The kind of the fault `next` gave last.
    QString lastKindName() const { return name(m_last); }
    // "name=count" for every kind.
    QStringList summary() const;

private:
    std::mt19937_64 m_random;
    int m_percent;
    std::chrono::milliseconds m_timeout;
    bool m_enabled = true;
    QHash<int, int> m_counts;
    Kind m_last = Kind::dropBeforeApplying;
    QStringList m_okWithoutApplying;
};
