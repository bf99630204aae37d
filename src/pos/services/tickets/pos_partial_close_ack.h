#pragma once

#include <QString>

// The back office's acknowledgement of a partial close: the number of the ticket that was
// closed into a document (never empty) and the whole reply as it came, for the caller's
// own reading.
class PosPartialCloseAck {
public:
    PosPartialCloseAck(QString issuedTicket, QString response);

    const QString& issuedTicket() const { return m_issuedTicket; }
    const QString& response() const { return m_response; }

    bool operator==(const PosPartialCloseAck& other) const = default;

private:
    QString m_issuedTicket;
    QString m_response;
};
