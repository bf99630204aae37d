#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

#include "services/row.h"
#include "stand_in_fixtures.h"
#include "test_certificate.h"

class HttpConnection;
class QSslServer;

// How the stand-in answers one request instead of its normal answer. Without any of
// faultString, rawBody, rows and result it gives the normal answer (with `status`, after
// `delayMs`; a dropped or cut answer is still worked out, as a server would).
struct ScriptedReply {
    int status = 200;                                // HTTP status of the answer
    std::optional<QString> faultString;              // a SOAP 1.1 fault with this faultstring
    QList<Row> rows;                                 // these rows instead of the normal ones
    QString rowElement = QStringLiteral("Empresa");  // element name of those rows ("Empresa", "Session", ...)
    QList<Row> extraRows;                            // a second group of rows after the first ...
    QString extraRowElement;                         // ... and its element name (e.g. "Empresa1")
    bool replaceRows = false;                        // answer `rows` even when it is empty
    std::optional<QByteArray> rawBody;               // exactly these bytes (not XML, not UTF-8, anything)
    std::optional<QString> result;                   // the content of <OperationResult> instead of rows ...
    bool resultAsText = true;                        // ... escaped as text (XML held as text), else as markup
    int delayMs = 0;              // wait this long before answering (a timer, never blocking)
    bool dropConnection = false;  // close the connection without answering
    bool cutBody = false;         // announce the full Content-Length, send half the body, close
    int dripIntervalMs = 0;       // send the head, then one byte of the body per interval
    bool neverAnswer = false;     // read the request, keep the connection open, never answer
    bool hold = false;            // keep the answer until the test releases it (releaseHeld)
    int chunkSize = 0;            // send the body in chunks of this size (Transfer-Encoding: chunked)
    bool lengthByClose = false;   // send no length: the body ends when the connection closes

    static ScriptedReply fault(const QString& faultString, int status = 500);
    static ScriptedReply errorRow(const Row& row);  // one "Empresa" row, status 200
    static ScriptedReply httpStatus(int status, const QByteArray& body = {});
    static ScriptedReply raw(const QByteArray& body, int status = 200);
    static ScriptedReply withRows(const QList<Row>& rows, const QString& element = QStringLiteral("Empresa"));
    static ScriptedReply delayed(int ms);  // the normal answer, late
    static ScriptedReply drop();
    static ScriptedReply drip(const QByteArray& body, int intervalMs);
    static ScriptedReply silence();
    // The normal answer, held back until StandInBackOffice::releaseHeld().
    static ScriptedReply holdBack();
    // <OperationResult> holding `xml`: as escaped text (the POS replies' usual form) or as
    // markup.
    static ScriptedReply resultXml(const QString& xml, bool asText = true);

    bool replacesAnswer() const {
        return faultString || rawBody || result || replaceRows || !rows.isEmpty() || !extraRows.isEmpty();
    }
};

// One request as the stand-in received it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray path;                                   // the request target as sent
    QList<std::pair<QByteArray, QByteArray>> headers;  // in order, names as sent
    QByteArray body;                                   // exact bytes

    // The header's value (several of the same name joined by ", "); empty when absent.
    QByteArray header(const QByteArray& name) const;

    QString operation;  // local name of the element inside soap:Body ("Access", "NV", "Mob")
    QString action;     // NV, Mob: the <Action> text
    QString comId;      // NV, Mob: the ComId attribute of <xml>
    QString version;    // NV, Mob: the <Version> text
    // The operation's parameters in the order sent: for Access Username, Password, IP,
    // Programa; for NV Session, Action, Version, Query, Page and each field element
    // (the children of EntidadeFicha flattened in); for Mob Session, Action, Version,
    // Query (when sent) and each field element (children of containers flattened in).
    Row content;
    // NV, Mob: the elements without element children inside <xml> other than its first
    // Action, Version and Query, in the order sent, repeated names kept.
    QList<std::pair<QString, QString>> fields;
};

// The back office as the tests and the stand-alone `norvane-standin` meet it: a real HTTPS
// server on 127.0.0.1 that speaks SOAP 1.1 like the ASP.NET service, with the operations
// "Access", "NV" and the point of sale's "Mob". Its companies, users, access fields and the rows of the NV
// actions come from JSON fixtures (the built-in demo data unless loadFixtures() replaces them); passwords are
// set in code only. Every request is recorded. Answers can be scripted per action or operation to produce
// faults, error rows, HTTP errors, broken bodies, delays and drops.
//
// Protocol faults (method, path, headers, envelope, ComId, Version) are always answered as
// such, even when a script waits; a script then replaces everything after them (so a
// scripted answer needs no valid session).
//
// "Mob" requests carry the POS request id: an alphanumeric session part of 1 to 12
// characters and 23 digits (NV accepts it beside its own "<micros>-<counter>"). A Mob
// request of an unknown or expired session is answered with an error row saying
// "Sessão expirada. Volte a entrar.". A write action (see setMobWriteAction) whose ComId
// was answered before gets that first answer again, without a handler or script running:
// a repeated write is carried out once.
class StandInBackOffice : public QObject {
    Q_OBJECT

public:
    // What an action handler gets to answer one NV request.
    struct ActionCall {
        QString action;
        QString sessionId;
        QString user;
        QString company;
        Row content;                      // as in ReceivedRequest
        std::optional<Row> entityRecord;  // the children of EntidadeFicha, when sent
        QString query;
        int page = 0;
    };
    // A handler answers with rows (ScriptedReply::withRows), an error row, a fault or raw bytes.
    using ActionHandler = std::function<ScriptedReply(const ActionCall&)>;

    // What a Mob handler gets to answer one request.
    struct MobCall {
        QString action;
        QString version;
        QString comId;
        QString sessionId;
        QString user;
        QString company;
        std::optional<QString> query;               // absent when the request had no <Query>
        QList<std::pair<QString, QString>> fields;  // as in ReceivedRequest
        Row content;                                // as in ReceivedRequest
        QByteArray body;                            // the request's exact bytes, for nested reads
    };
    // Answers with rows, resultXml, an error row, a fault or raw bytes.
    using MobHandler = std::function<ScriptedReply(const MobCall&)>;

    explicit StandInBackOffice(QObject* parent = nullptr);
    ~StandInBackOffice() override;

    // Replaces the data by those of a JSON file; false (data unchanged, a warning) on error.
    bool loadFixtures(const QString& jsonPath);

    // Listens on 127.0.0.1 (port 0: a free one). Listening again closes the old port.
    bool listen(const TestCertificate& certificate, quint16 port = 0);
    quint16 port() const;
    QUrl endpoint() const;  // https://127.0.0.1:<port>/service.asmx

    QString serviceNamespace() const { return m_namespace; }  // default NorvaneConfig::serviceNamespace()
    void setServiceNamespace(const QString& ns) { m_namespace = ns; }

    // The password of a fixture user; a user without one (or with an empty one) cannot log in.
    void setPassword(const QString& user, const QString& password);

    // Scripts the next `times` answers (-1: until cleared) for a key: an NV action name
    // ("Document.Query") or an operation name ("Access", or "NV" for every NV action). Action
    // scripts win over operation scripts; scripts for one key are used in the order given.
    void script(const QString& key, const ScriptedReply& reply, int times = 1);
    void clearScripts();

    // Answers an NV action with code instead of fixture rows (a handler wins over fixtures).
    void setActionHandler(const QString& action, ActionHandler handler);
    // The handler of an action (empty when none), so that a later one can pass on to it.
    ActionHandler actionHandler(const QString& action) const { return m_actionHandlers.value(action); }
    // Answers a Mob action with code instead of fixture rows (an empty handler removes it).
    // Without a handler or fixture rows a Mob action is answered with an ACTION_UNKNOWN row.
    void setMobHandler(const QString& action, MobHandler handler);
    // The handler of an action, or an empty one (to wrap it in another).
    MobHandler mobHandler(const QString& action) const { return m_mobHandlers.value(action); }
    // Whether a repeated ComId of the action gets the first answer again. By default the
    // POS writes are: POS.Insert, POS.Payment.Add, POS.Payment.Clear, Pos.Vat, POS.Copy,
    // POS.Discount, POS.Close, POS.PartialClose, POS.Open, POS.Entry and POS.Command.
    void setMobWriteAction(const QString& action, bool write = true);
    bool isMobWriteAction(const QString& action) const { return m_mobWrites.contains(action); }
    // Forgets the answers kept for repeated ComIds.
    void clearMobAnswers() { m_mobAnswers.clear(); }

    // A plan of faults: asked for every request that passed the protocol checks (and was
    // not answered from a kept write answer), before the scripts. An answer it gives
    // replaces the script's; one that replaces the normal answer (a fault, raw bytes) is
    // a request the back office never carried out, so its answer is not kept for a
    // repeated ComId either. An empty plan removes it.
    using FaultPlan = std::function<std::optional<ScriptedReply>(const ReceivedRequest& request)>;
    void setFaultPlan(FaultPlan plan) { m_faultPlan = std::move(plan); }

    // A plain HTTPS GET answer (report pages, product images).
    struct GetReply {
        int status = 200;
        QByteArray contentType = QByteArrayLiteral("application/octet-stream");
        QByteArray body;
        QList<QByteArray> extraHeaders;  // "Name: value" lines, e.g. a Location for redirects
        int delayMs = 0;
    };
    // Gets the request target (path and query, as sent).
    using GetHandler = std::function<GetReply(const QByteArray& target)>;
    // Answers GET requests whose path (the target before "?") starts with `pathPrefix`;
    // the longest matching prefix wins. An empty handler removes the route. GET requests
    // of no route are refused as before.
    void setGetHandler(const QString& pathPrefix, GetHandler handler);
    // https://127.0.0.1:<port> followed by `pathAndQuery`.
    QUrl url(const QString& pathAndQuery) const;

    QList<ReceivedRequest> requests() const { return m_requests; }
    // How many connections clients have opened so far.
    int connectionCount() const { return m_connections; }
    void clearRequests() { m_requests.clear(); }

    // How many answers a script with `hold` keeps back now.
    int heldCount() const { return int(m_held.size()); }
    // Sends every answer held back, in the order the requests came, on the connections
    // that are still open; a client that has gone meanwhile gets nothing.
    void releaseHeld();
    // Sends only the answer held back longest (none when nothing is held).
    void releaseOldestHeld();

    // The session id handed out for (user, company) by the last login, empty if none.
    QString sessionId(const QString& user, const QString& company) const;
    // Forgets every session handed out: the next NV or Mob request of any of them is refused.
    void expireSessions();
    // Opens a session for (user, company) as a login would, without a request; returns its
    // id. The user and company need not be in the fixtures.
    QString openSession(const QString& user, const QString& company);

signals:
    void requestReceived();
    // An answer has been held back (see ScriptedReply::hold).
    void replyHeld();

private:
    struct Session {
        QString user;
        QString company;
    };
    struct Script {
        ScriptedReply reply;
        int remaining = 1;
    };
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    struct Call;
    class RequestReader;
    struct HeldAnswer {
        QPointer<HttpConnection> connection;
        Answer answer;
        ScriptedReply reply;
    };

    void acceptConnections();
    void handle(HttpConnection* connection, const QByteArray& method, const QByteArray& target,
                const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body);
    std::optional<QString> protocolFault(const ReceivedRequest& request, const Call& call) const;
    std::optional<ScriptedReply> takeScript(const ReceivedRequest& request);
    Answer answerOf(const Call& call, const ScriptedReply& reply);
    static void deliver(HttpConnection* connection, const Answer& answer, const ScriptedReply& reply);
    ScriptedReply normalAnswer(const Call& call);
    ScriptedReply answerAccess(const Call& call);
    ScriptedReply answerNv(const Call& call);
    ScriptedReply answerMob(const Call& call);
    ScriptedReply createOrUpdateEntity(const ActionCall& call, bool create);
    QByteArray render(const QString& operation, const ScriptedReply& reply) const;
    void installDefaultHandlers();

    QSslServer* m_server = nullptr;
    QString m_namespace;
    StandInFixtures m_fixtures;
    QHash<QString, QString> m_passwords;
    QHash<QString, Session> m_sessions;                          // session id -> owner
    QHash<std::pair<QString, QString>, QString> m_lastSessions;  // (user, company) -> session id
    QHash<QString, QList<Script>> m_scripts;
    QHash<QString, ActionHandler> m_actionHandlers;
    QHash<QString, MobHandler> m_mobHandlers;
    QHash<QString, GetHandler> m_getHandlers;
    QSet<QString> m_mobWrites;
    QHash<QString, Answer> m_mobAnswers;  // ComId of a write -> its first answer
    FaultPlan m_faultPlan;
    QList<ReceivedRequest> m_requests;
    QList<HeldAnswer> m_held;
    qint64 m_lastEntityCode = 9000;
    int m_connections = 0;
};
