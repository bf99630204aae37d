#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "services/assistant/nv_ai_response.h"
#include "services/norvane_session.h"

class HttpPoster;

// The client of the AI assistant server: questions (answered whole or streamed with
// interim statuses), the most frequent earlier questions, clearing the conversation, and
// the ratings of answers, which go to the back office as "IA.PUT_QUESTION". Only https
// addresses are used. Failures meant for the user are NvAiException; a time-out or a
// lost connection is the transport's failure.
class NvAiService {
public:
    using StatusCallback = std::function<void(const QString&)>;

    NvAiService();
    NvAiService(QUrl endpoint, QUrl feedbackEndpoint);
    ~NvAiService();

    // The limits of one exchange: the reply's head; then a body read whole must end within
    // `body` of the head, and a body read as lines must bring each line within `body` of
    // the one before (the first of the head). Bytes that end no line give no more time.
    void setLimits(std::chrono::milliseconds head, std::chrono::milliseconds body);

    QCoro::Task<NvAiResponse> ask(NorvaneSession session, QString prompt, QString model, QString module,
                                  StatusCallback onStatus, QString program);
    QCoro::Task<QStringList> topQuestions(NorvaneSession session, QString model);
    QCoro::Task<void> clearHistory(NorvaneSession session, QString model, QString module, QString program);
    QCoro::Task<void> feedback(NorvaneSession session, QString answer, QString ideal, bool like, QString module,
                               QString program, QString question);

    // The request's JSON: ten texts in the order the server reads them. A session without
    // an id, a company or a user fails with FormatException.
    static QByteArray payload(const NorvaneSession& session, const QString& prompt, const QString& model,
                              bool command = false, const QString& module = QStringLiteral("Geral"),
                              const QString& program = QStringLiteral("Dalvix"));
    // The rating's SOAP envelope.
    static QByteArray feedbackEnvelope(const NorvaneSession& session, const QString& answer, const QString& ideal,
                                       bool like, const QString& module, const QString& program,
                                       const QString& question, qint64 comId);
    static QString language(const NorvaneSession& session);
    static QString accessLevel(const NorvaneSession& session);
    static QString plainText(const QString& html);
    static QStringList parseTopQuestions(const QString& text);

private:
    std::shared_ptr<HttpPoster> m_poster;
    QUrl m_endpoint;
    QUrl m_feedbackEndpoint;
    std::chrono::milliseconds m_headLimit{30000};
    std::chrono::milliseconds m_bodyLimit{180000};
};
