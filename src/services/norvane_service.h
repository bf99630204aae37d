#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>

#include "services/norvane_exception.h"
#include "services/norvane_session.h"
#include "services/reply_document.h"
#include "services/row.h"
#include "services/transport/http_poster.h"

// The optional arguments of NorvaneService::execute.
struct NorvaneExecuteOptions {
    Row fields;                       // one element per entry, in this order
    bool includeEmptyFields = false;  // also send entries whose value is blank
    int page = 0;
    QString query;
};

// The client of the back-office web service for everything outside the point of sale:
// the SOAP operations "Access" (login) and "NV" (one ERP action). It holds no session;
// every failure leaves it as a NorvaneException.
class NorvaneService : public QObject {
    Q_OBJECT

public:
    using ExecuteOptions = NorvaneExecuteOptions;

    static constexpr std::chrono::milliseconds defaultTimeout{30000};
    static constexpr int maxQueryLength = 150;

    explicit NorvaneService(QObject* parent = nullptr);
    ~NorvaneService() override;

    // The address every request is posted to.
    QUrl endpoint;
    // Raised by one for every "NV" request, when the request is built.
    quint64 requestCounter = 0;

    // The limit of one whole exchange, up to the complete reply.
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    QCoro::Task<QList<Row>> execute(NorvaneSession session, QString action, ExecuteOptions options = {});
    QCoro::Task<QList<Row>> query(NorvaneSession session, QString action, QString queryText, int page = 0);
    QCoro::Task<void> saveEntity(NorvaneSession session, Row record, bool create);
    QCoro::Task<QList<NorvaneSession>> loginSessions(QString userName, QString password);
    // Logs in with the demo account and returns the session of the demo company "x".
    QCoro::Task<NorvaneSession> login();

    static QList<Row> rows(const ReplyDocument& document, QStringView elementName);
    static QString xmlText(QStringView text);
    // The error of a reply's SOAP fault (the element at index `fault`).
    static NorvaneException faultError(const ReplyDocument& document, int fault);
    // Throws the error of the first row that reports one ("Erro"/"Error" set).
    static void checkErrors(const QList<Row>& rows);

    // Closes the HTTP client; requests made afterwards fail with "CONNECTION". Requests
    // under way fail so too, on a later turn of the event loop; destroying the service
    // closes it the same way, and its waiting callers still resume.
    void close();

    // The one-line SOAP envelope of an operation around its prepared content.
    static QString envelope(QStringView operation, QStringView content);

private:
    QCoro::Task<ReplyDocument> post(QString operation, QString content);
    static bool validAction(const QString& action);
    static bool validFieldName(const QString& name);
    QString nextComId();
    QString fieldElements(const Row& fields, bool includeEmpty) const;
    QString nvContent(const NorvaneSession& session, const QString& comId, const QString& action,
                      const QString& query, int page, const QString& fields) const;

    HttpPoster m_poster;
    std::chrono::milliseconds m_timeout = defaultTimeout;
};
