#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <utility>

#include "test_certificate.h"

class HttpConnection;
class QSslServer;

// The EU VAT-number check service (VIES) as the tax-id check meets it: a real HTTPS
// server on 127.0.0.1 answering the checkVat operation (SOAP 1.1) at
// /taxation_customs/vies/services/checkVatService. The client reaches it through the
// setting NORVANE_VIES_HOST=127.0.0.1:<port>.
//
// Each number (country code and number as sent, "PT:123456789") is answered as set with
// setAnswer(); a number without an answer of its own gets the default one (valid, with a
// made-up name and address). Every request is recorded.
class ViesStandIn : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        valid,      // valid, with the name and address given ("---" and nil are allowed)
        notValid,   // <valid>false</valid>
        fault,      // HTTP 500 with a SOAP fault
        nilFields,  // valid, name and address xsi:nil="true"
        slow,       // valid, but only after delayMs
        wrongEcho,  // valid, echoing another number
        notXml,     // status 200, a body that is not XML
        odd,        // <valid>maybe</valid>
    };
    struct Answer {
        Kind kind = Kind::valid;
        QString name;
        QString address;
        int delayMs = 0;
    };
    struct Request {
        QList<std::pair<QByteArray, QByteArray>> headers;  // as sent, in order
        QByteArray path;
        QByteArray body;
        QString countryCode;
        QString vatNumber;

        QByteArray header(const QByteArray& name) const;
    };

    explicit ViesStandIn(QObject* parent = nullptr);
    ~ViesStandIn() override;

    bool listen(const TestCertificate& certificate, quint16 port = 0);
    quint16 port() const;
    // The value of NORVANE_VIES_HOST that points at this server.
    QString host() const;

    void setAnswer(const QString& countryCode, const QString& number, const Answer& answer);
    void setDefaultAnswer(const Answer& answer) { m_default = answer; }
    // Keeps every answer back until releaseHeld().
    void setHolding(bool hold) { m_holding = hold; }
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The answer body of a checkVat request, for a kind.
    static QByteArray body(const Answer& answer, const QString& countryCode, const QString& number);

signals:
    void requestReceived();

private:
    void accept();
    void handle(HttpConnection* connection, const QByteArray& target,
                const QList<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& body);
    void answer(HttpConnection* connection, const Answer& answer, const QString& countryCode,
                const QString& number);

    QSslServer* m_server = nullptr;
    QHash<QString, Answer> m_answers;
    Answer m_default;
    bool m_holding = false;
    struct Held {
        QPointer<HttpConnection> connection;
        Answer answer;
        QString countryCode;
        QString number;
    };
    QList<Held> m_held;
    QList<Request> m_requests;
};
