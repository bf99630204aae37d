#include "pos/services/tickets/pos_close_attempt_store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <memory>
#include <utility>

#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "services/format_exception.h"
#include "services/secure_store.h"

namespace {

const QString kKeyPrefix = QStringLiteral("pos.close.pending.");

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
    return record;
}

}  // namespace

QSet<QString>& PosCloseAttemptStore::running() {
    static QSet<QString> keys;
    return keys;
}

QString PosCloseAttemptStore::key(const GlobalData& data, const QString& ticket) {
    return kKeyPrefix + sha256Hex(data.apiUrl + u'|' + data.companyCode + u'|' + ticket);
}

QCoro::Task<PosReply> PosCloseAttemptStore::send(AckCheck acknowledges, BodyBuilder buildBody, QString tag,
                                                 GlobalData data, ComIdSource newComId, QString ticket,
                                                 Post post) {
    const QString attemptKey = key(data, ticket);
    if (running().contains(attemptKey)) {
        throw PosCloseUncertainException();
    }
    running().insert(attemptKey);
    const RunningGuard guard(running(), attemptKey);

    // The close itself, whichever login sends it.
    const QString fingerprint = sha256Hex(buildBody(QString(), QString()) + u'|' + tag);

    const std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<std::optional<QString>> reading = store->read(attemptKey);
    const std::optional<QString> stored = co_await reading;
    Record record;
    if (stored) {
        record = decode(*stored);
        if (record.fingerprint != fingerprint || record.comId.isEmpty()) {
            throw PosCloseUncertainException();
        }
    } else {
        record.fingerprint = fingerprint;
        record.comId = newComId(data);
        // Nothing is posted unless the record is kept: a close without one could not be
        // repeated safely.
        QCoro::Task<void> writing = store->write(attemptKey, encode(record));
        co_await writing;
    }

    const QString body = buildBody(data.sessionId, record.comId);
    if (record.response) {
        // Only a reply of status 200 is ever acknowledged and kept.
        co_return PosReply{200, *record.response};
    }

    QCoro::Task<std::optional<PosReply>> posting = post(body);
    const std::optional<PosReply> reply = co_await posting;
    if (!reply || isBlank(reply->body)) {
        throw PosCloseUncertainException();
    }
    if (acknowledges(*reply, record.comId)) {
        record.response = reply->body;
        try {
            QCoro::Task<void> writing = store->write(attemptKey, encode(record));
            co_await writing;
        } catch (const SecureStoreError&) {
            // The back office has acknowledged the close, so it is reported as done. The
            // record stays pending: a repetition goes out again under the same request id,
            // which the back office answers without closing twice.
        }
    }
    co_return *reply;
}

QCoro::Task<void> PosCloseAttemptStore::confirm(GlobalData data, QString ticket) {
    const std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<void> removing = store->remove(key(data, ticket));
    co_await removing;
}
