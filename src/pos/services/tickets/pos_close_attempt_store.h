#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"

// How one attempt of a close goes.
struct PosCloseAttempt {
    // The ticket as the caller read it just before the send (empty: not known). A record
    // made while the ticket read otherwise is dropped.
    QString ticketState;
    // The full close: a record of another close of the ticket is replaced, an
    // acknowledged one is posted again under its request id (and, acknowledged once
    // more, dropped, so the next close takes a fresh one), and when the secure store
    // cannot be used the record lives in memory for this run of the program. Else (the
    // partial close) the store is needed, a different close is refused and an
    // acknowledged record gives its reply back without posting.
    bool full = false;
    // The table or order card of the ticket (empty: none). A new record is also named
    // under it, so that a close whose reply never came is found when the position is
    // opened again, even once its ticket has left it (PosCloseAttemptStore::pendingAt).
    QString position;
};

// An unsettled close found under a table or order card.
struct PosPendingClose {
    QString ticket;
    bool partial = false;
    QString comId;
    QString state;                    // the ticket as read when the close was sent (empty: not known)
    std::optional<QString> response;  // the acknowledged reply, when one came
    QString request;                  // a partial close's request, without its session
};

// Makes a ticket close repeat-safe. Before a close is posted, a pending-attempt record is
// written to the secure store (SecureStore::shared()) under
//
//   "pos.close.pending." + hex SHA-256 of "<GlobalData.apiUrl>|<company code>|<ticket>"
//
// holding the JSON object {"fingerprint": ..., "comId": ...} and, once a reply has been
// acknowledged, "response": the reply. The fingerprint is the hex SHA-256 of the request
// body built with an empty session and an empty request id, then "|" and the caller's
// tag: it names the close itself, not the login it was sent under. So:
//
//   - the same close repeated after a lost reply, a time-out, a restart or a new login is
//     posted again under the request id of its first attempt, which the back office
//     carries out once;
//   - repeated after an acknowledged reply it gets that reply back, and nothing is posted;
//   - a different close of the same ticket is refused while a record exists, and so is a
//     second attempt of a ticket while one runs in this process.
//
// A record never blocks a ticket for good: one made while the ticket stood otherwise
// (Attempt::ticketState) is dropped, as the ticket has moved on since, and the full close
// (Attempt::full) replaces a record of another close and posts an acknowledged one again
// under its request id, since it is only sent for a ticket read back as still open.
//
// Otherwise only confirm() deletes a record: the till calls it once the closed document has
// been fetched and built.
class PosCloseAttemptStore {
public:
    using Attempt = PosCloseAttempt;

    // Whether `reply` acknowledges the request `requestId`.
    using AckCheck = std::function<bool(const PosReply& reply, const QString& requestId)>;
    // The request body for a session and a request id.
    using BodyBuilder = std::function<QString(const QString& sessionId, const QString& requestId)>;
    // A fresh request id for the session of the record.
    using ComIdSource = std::function<QString(const GlobalData& data)>;
    // Posts a body: the reply, or nothing when there was no usable one.
    using Post = std::function<QCoro::Task<std::optional<PosReply>>(QString body)>;

    // Runs one repeat-safe attempt of the close of `ticket` and gives the reply to read:
    // the acknowledged reply kept in the record (as a reply of status 200), or the reply of
    // the post, acknowledged or not (the caller reads why it was refused).
    //
    // Throws PosCloseUncertainException when another attempt of the key runs (nothing is
    // read, written or posted), when the record holds a different close or no request id,
    // and when the post brings no reply or a blank one (the record stays pending). Errors of
    // the body builder pass before the store is read; SecureStoreError of the read or of
    // writing a new record passes before anything is posted; a record that is not a JSON
    // object throws FormatException and stays. An acknowledged reply whose record cannot be
    // written back is still given: the record stays pending and a repetition is posted
    // again under the same request id. PosSessionExpiredException passes through.
    static QCoro::Task<PosReply> send(AckCheck acknowledges, BodyBuilder buildBody, QString tag,
                                      GlobalData data, ComIdSource newComId, QString ticket, Post post,
                                      Attempt attempt = {});

    // Deletes the record of the ticket on the back office and company of `data`; none is
    // no error. SecureStoreError passes, unless `storeOptional` (the full close, whose
    // record may never have reached the store): then it is only logged.
    static QCoro::Task<void> confirm(GlobalData data, QString ticket, bool storeOptional = false);

    // The unsettled close last sent for `position` on the back office and company of
    // `data`, if its record is still there; none while its send runs in this process. A
    // name whose record has gone is removed. A store that cannot be read counts as none.
    static QCoro::Task<std::optional<PosPendingClose>> pendingAt(GlobalData data, QString position);
    // Forgets the close of `ticket` found under `position`: its record and the name.
    static QCoro::Task<void> forget(GlobalData data, QString position, QString ticket);
    // Posts the pending partial close again under its own request id and session of
    // `data`: the back office carries a request id out once, so it answers what it did.
    static QCoro::Task<std::optional<PosReply>> repeat(GlobalData data, PosPendingClose pending, Post post);

private:
    PosCloseAttemptStore() = delete;

    friend class TestPosCloseAttemptStore;

    // The store key of a ticket's record.
    static QString key(const GlobalData& data, const QString& ticket);
    // The store key naming the last close of a table or card.
    static QString positionKey(const GlobalData& data, const QString& position);
    // The keys whose send is in progress in this process.
    static QSet<QString>& running();
    // The records of full closes kept while the secure store could not be used.
    static QHash<QString, QString>& inMemory();
};
