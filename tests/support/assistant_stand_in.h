#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <optional>
#include <utility>

#include "http_connection.h"
#include "test_certificate.h"

class QSslServer;

// The AI assistant server as the tests and the runnable stand-in meet it: HTTPS on
// 127.0.0.1. A POST to "/" is a question in the assistant's JSON: the commands
// "command select_top_perguntas" (an option list) and "command clear history" are
// answered as one JSON body; a question asked with "x-ai-stream: 1" as line-delimited
// JSON (two interim statuses, then the answer), otherwise as one JSON body. An answer
// carries the SQL it used, its time, an id and, when the question names a chart
// ("linhas", "barras", "circular", "anel", "polar"), a chart of that kind. A POST to
// "/service.asmx" is the rating of an answer, answered as the back office does.
//
// A scripted reply replaces the next answer to a question: any status, content type and
// body, sent in parts with delays, and optionally never finished (a stall).
class AssistantStandIn : public QObject {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray contentType = QByteArrayLiteral("application/x-ndjson");
        QList<HttpConnection::Part> parts;
        bool stallAtEnd = false;

        static Reply json(const QByteArray& body, int status = 200);
        // Each line a part, `delayMs` apart.
        static Reply lines(const QList<QByteArray>& lines, const QByteArray& contentType, int delayMs = 0);
    };

    struct Received {
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray& name) const;
        QJsonObject json() const;
    };

    explicit AssistantStandIn(QObject* parent = nullptr);
    ~AssistantStandIn() override;

    bool listen(const TestCertificate& certificate, quint16 port = 0);
    QUrl endpoint() const;          // https://127.0.0.1:<port>/
    QUrl feedbackEndpoint() const;  // https://127.0.0.1:<port>/service.asmx

    void script(const Reply& reply);
    // The next rating is answered with a SOAP fault.
    void refuseNextRating() { m_refuseRating = true; }
    // The time between the parts of a streamed answer (0 by default).
    void setStreamDelay(int ms) { m_streamDelay = ms; }

    const QList<Received>& questions() const { return m_questions; }
    const QList<Received>& ratings() const { return m_ratings; }

    // The answers the server gives, for the tests that compare with them.
    static QByteArray answerLine(const QString& question);
    static QJsonObject chartFor(const QString& kind);

private:
    void accept();
    void answer(HttpConnection* connection, const HttpConnection::Request& request);

    QSslServer* m_server = nullptr;
    QList<Reply> m_scripts;
    QList<Received> m_questions;
    QList<Received> m_ratings;
    bool m_refuseRating = false;
    int m_streamDelay = 0;
};
