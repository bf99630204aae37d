#include "pos/services/tickets/pos_close_attempt_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtDebug>
#include <memory>
#include <utility>

#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"
#include "services/secure_store.h"
#include "services/transport/soap_envelope.h"

namespace {

const QString kKeyPrefix = QStringLiteral("pos.close.pending.");
const QString kPositionPrefix = QStringLiteral("pos.close.position.");

QString sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isBlank(const QString& text) { return QStringView(text).trimmed().isEmpty(); }

// Keeps a key in the running set for as long as it lives: the send leaves the set however
// it ends, also when its coroutine is destroyed while it waits.
class RunningGuard {
public:
    RunningGuard(QSet<QString>& running, QString key) : m_running(running), m_key(std::move(key)) {}
    ~RunningGuard() { m_running.remove(m_key); }

    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;

private:
    QSet<QString>& m_running;
    QString m_key;
};

struct Record {
    QString fingerprint;
    QString comId;
    std::optional<QString> response;
    QString state;  // the ticket as read when the record was made (empty: not known)
};

// A JSON string literal of the text.
QString jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
            case '"':
                out += u"\\\"";
                break;
            case '\\':
                out += u"\\\\";
                break;
            case '\n':
                out += u"\\n";
                break;
            case '\r':
                out += u"\\r";
                break;
            case '\t':
                out += u"\\t";
                break;
            default:
                if (c.unicode() < 0x20) {
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                } else {
                    out += c;
                }
        }
    }
    out += u'"';
    return out;
}

// The record as stored: its members in a fixed order (fingerprint, comId, response).
QString encode(const Record& record) {
    QString text = QStringLiteral("{\"fingerprint\":") + jsonString(record.fingerprint) +
                   QStringLiteral(",\"comId\":") + jsonString(record.comId);
    if (record.response) {
        text += QStringLiteral(",\"response\":") + jsonString(*record.response);
    }
    if (!record.state.isEmpty()) {
        text += QStringLiteral(",\"state\":") + jsonString(record.state);
    }
    return text + u'}';
}

// A stored record. Members that are missing or not strings read as empty (a "response"
// that is not a string as none); a text that is not a JSON object throws FormatException.
Record decode(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw FormatException(QStringLiteral("O registo do fecho pendente não é JSON válido: ") +
                              error.errorString());
    }
    if (!document.isObject()) {
        throw FormatException(QStringLiteral("O registo do fecho pendente não é um objeto JSON."));
    }
    const QJsonObject object = document.object();
    Record record;
    record.fingerprint = object.value(u"fingerprint").toString();
    record.comId = object.value(u"comId").toString();
    const QJsonValue response = object.value(u"response");
    if (response.isString()) {
        record.response = response.toString();
    }
    record.state = object.value(u"state").toString();
    return record;
}

// The record of a key: the one kept in memory (a full close while the store could not be
// used), else the store's. A store that cannot be read counts as none when it is optional.
QCoro::Task<std::optional<QString>> readEntry(std::shared_ptr<SecureStore> store, QHash<QString, QString>& memory,
                                              QString key, bool storeOptional) {
    if (const auto kept = memory.constFind(key); kept != memory.cend()) {
        co_return *kept;
    }
    try {
        QCoro::Task<std::optional<QString>> reading = store->read(key);
        std::optional<QString> stored = co_await reading;
        co_return stored;
    } catch (const SecureStoreError& error) {
        if (!storeOptional) {
            throw;
        }
        qCWarning(lcPos).noquote() << "close without the secure store:" << NorvaneLog::failure(error);
    }
    co_return std::nullopt;
}

// Writes a record to the store, or, when the store is optional and cannot be written, to
// memory.
QCoro::Task<void> writeEntry(std::shared_ptr<SecureStore> store, QHash<QString, QString>& memory, QString key,
                             QString value, bool storeOptional) {
    try {
        QCoro::Task<void> writing = store->write(key, value);
        co_await writing;
        memory.remove(key);
    } catch (const SecureStoreError&) {
        qCWarning(lcPos).noquote() << "close record kept in memory only:" << NorvaneLog::currentFailure();
        if (!storeOptional) {
            throw;
        }
        memory.insert(key, value);
    }
}

// Removes a record from memory and from the store; a store that fails is only logged when
// it is optional.
QCoro::Task<void> removeEntry(std::shared_ptr<SecureStore> store, QHash<QString, QString>& memory, QString key,
                              bool storeOptional) {
    memory.remove(key);
    try {
        QCoro::Task<void> removing = store->remove(key);
        co_await removing;
    } catch (const SecureStoreError& error) {
        if (!storeOptional) {
            throw;
        }
        qCWarning(lcPos).noquote() << "pending close record not removed:" << NorvaneLog::failure(error);
    }
}

}  // namespace

QSet<QString>& PosCloseAttemptStore::running() {
    static QSet<QString> keys;
    return keys;
}

QHash<QString, QString>& PosCloseAttemptStore::inMemory() {
    static QHash<QString, QString> records;
    return records;
}

QString PosCloseAttemptStore::key(const GlobalData& data, const QString& ticket) {
    return kKeyPrefix + sha256Hex(data.apiUrl + u'|' + data.companyCode + u'|' + ticket);
}

QString PosCloseAttemptStore::positionKey(const GlobalData& data, const QString& position) {
    // "05" and "5" are one table.
    QString name = position.trimmed();
    bool number = false;
    const qlonglong value = name.toLongLong(&number);
    if (number && value >= 0)
        name = QString::number(value);
    return kPositionPrefix + sha256Hex(data.apiUrl + u'|' + data.companyCode + u'|' + name);
}

QCoro::Task<PosReply> PosCloseAttemptStore::send(AckCheck acknowledges, BodyBuilder buildBody, QString tag,
                                                 GlobalData data, ComIdSource newComId, QString ticket,
                                                 Post post, Attempt attempt) {
    const QString attemptKey = key(data, ticket);
    if (running().contains(attemptKey)) {
        throw PosCloseUncertainException();
    }
    running().insert(attemptKey);
    const RunningGuard guard(running(), attemptKey);

    // The close itself, whichever login sends it.
    const QString fingerprint = sha256Hex(buildBody(QString(), QString()) + u'|' + tag);
    const bool storeOptional = attempt.full;

    const std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<std::optional<QString>> reading = readEntry(store, inMemory(), attemptKey, storeOptional);
    const std::optional<QString> stored = co_await reading;
    std::optional<Record> record;
    if (stored) {
        std::optional<Record> kept;
        try {
            kept = decode(*stored);
        } catch (const FormatException&) {
            qCWarning(lcPos).noquote() << "unreadable close record:" << NorvaneLog::currentFailure();
            // The full close is only sent for a ticket read back as open: an unreadable
            // record gives way to a new one.
            if (!attempt.full) {
                throw;
            }
        }
        const bool ticketMoved = kept && !kept->state.isEmpty() && !attempt.ticketState.isEmpty() &&
                                 kept->state != attempt.ticketState;
        const bool sameClose = kept && kept->fingerprint == fingerprint && !kept->comId.isEmpty();
        if (kept && !ticketMoved && sameClose) {
            record = kept;
        } else if (kept && !ticketMoved && !attempt.full) {
            throw PosCloseUncertainException();
        }
        // Otherwise the ticket has moved on since that attempt, or a full close of the
        // ticket as it stands replaces it: a new record.
    }
    const bool repeatsAcknowledged = record && record->response && attempt.full;
    if (!record) {
        record = Record{fingerprint, newComId(data), std::nullopt, attempt.ticketState};
        // Nothing is posted unless the record is kept: a close without one could not be
        // repeated safely.
        QCoro::Task<void> writing = writeEntry(store, inMemory(), attemptKey, encode(*record), storeOptional);
        co_await writing;
        if (!attempt.position.trimmed().isEmpty()) {
            QJsonObject name{{QStringLiteral("ticket"), ticket},
                             {QStringLiteral("kind"), attempt.full ? QStringLiteral("close") : QStringLiteral("partial")}};
            if (!attempt.full) {
                name.insert(QStringLiteral("request"), buildBody(QString(), record->comId));
            }
            // The name only helps to find the close later: it never stops one.
            QCoro::Task<void> naming =
                writeEntry(store, inMemory(), positionKey(data, attempt.position),
                           QString::fromUtf8(QJsonDocument(name).toJson(QJsonDocument::Compact)), true);
            co_await naming;
        }
    }

    const QString body = buildBody(data.sessionId, record->comId);
    if (record->response && !attempt.full) {
        // Only a reply of status 200 is ever acknowledged and kept.
        co_return PosReply{200, *record->response};
    }

    QCoro::Task<std::optional<PosReply>> posting = post(body);
    const std::optional<PosReply> reply = co_await posting;
    if (!reply || isBlank(reply->body)) {
        throw PosCloseUncertainException();
    }
    if (acknowledges(*reply, record->comId)) {
        if (repeatsAcknowledged) {
            // Acknowledged twice for a ticket that stayed open: should it stay open once
            // more, the next close goes out under a fresh request id.
            QCoro::Task<void> removing = removeEntry(store, inMemory(), attemptKey, true);
            co_await removing;
            co_return *reply;
        }
        record->response = reply->body;
        try {
            QCoro::Task<void> writing = writeEntry(store, inMemory(), attemptKey, encode(*record), storeOptional);
            co_await writing;
        } catch (const SecureStoreError&) {
            qCWarning(lcPos).noquote()
                << "acknowledged close record not settled:" << NorvaneLog::currentFailure();
            // The back office has acknowledged the close, so it is reported as done. The
            // record stays pending: a repetition goes out again under the same request id,
            // which the back office answers without closing twice.
        }
    }
    co_return *reply;
}

QCoro::Task<void> PosCloseAttemptStore::confirm(GlobalData data, QString ticket, bool storeOptional) {
    QCoro::Task<void> removing = removeEntry(SecureStore::shared(), inMemory(), key(data, ticket), storeOptional);
    co_await removing;
}

QCoro::Task<std::optional<PosPendingClose>> PosCloseAttemptStore::pendingAt(GlobalData data, QString position) {
    const std::shared_ptr<SecureStore> store = SecureStore::shared();
    const QString nameKey = positionKey(data, position);
    QCoro::Task<std::optional<QString>> naming = readEntry(store, inMemory(), nameKey, true);
    const std::optional<QString> name = co_await naming;
    if (!name) {
        co_return std::nullopt;
    }
    const QJsonObject object = QJsonDocument::fromJson(name->toUtf8()).object();
    PosPendingClose pending;
    pending.ticket = object.value(u"ticket").toString();
    pending.partial = object.value(u"kind").toString() == u"partial";
    pending.request = object.value(u"request").toString();
    if (!pending.ticket.isEmpty() && running().contains(key(data, pending.ticket))) {
        co_return std::nullopt;
    }
    std::optional<QString> stored;
    if (!pending.ticket.isEmpty()) {
        QCoro::Task<std::optional<QString>> reading = readEntry(store, inMemory(), key(data, pending.ticket), true);
        stored = co_await reading;
    }
    std::optional<Record> record;
    if (stored) {
        try {
            record = decode(*stored);
        } catch (const FormatException& unread) {
            qCWarning(lcPos).noquote() << "pending close record unreadable:" << NorvaneLog::failure(unread);
        }
    }
    if (!record || record->comId.isEmpty()) {
        // Settled, or never a close that could be asked about: the name goes.
        QCoro::Task<void> removing = removeEntry(store, inMemory(), nameKey, true);
        co_await removing;
        co_return std::nullopt;
    }
    pending.comId = record->comId;
    pending.state = record->state;
    pending.response = record->response;
    co_return pending;
}

QCoro::Task<void> PosCloseAttemptStore::forget(GlobalData data, QString position, QString ticket) {
    const std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<void> removing = removeEntry(store, inMemory(), key(data, ticket), true);
    co_await removing;
    QCoro::Task<void> unnaming = removeEntry(store, inMemory(), positionKey(data, position), true);
    co_await unnaming;
}

QCoro::Task<std::optional<PosReply>> PosCloseAttemptStore::repeat(GlobalData data, PosPendingClose pending, Post post) {
    const QString attemptKey = key(data, pending.ticket);
    if (pending.request.isEmpty() || running().contains(attemptKey)) {
        co_return std::nullopt;
    }
    running().insert(attemptKey);
    const RunningGuard guard(running(), attemptKey);
    // The request was kept with an empty session: it goes out under the session in hand.
    QString body = pending.request;
    body.replace(QStringLiteral("<Session></Session>"),
                 QStringLiteral("<Session>") + SoapEnvelope::escape(SoapEnvelope::Escape::xmlText, data.sessionId) +
                     QStringLiteral("</Session>"));
    QCoro::Task<std::optional<PosReply>> posting = post(body);
    std::optional<PosReply> reply = co_await posting;
    co_return reply;
}
