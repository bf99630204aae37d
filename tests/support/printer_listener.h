#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QtGlobal>

class QTcpSocket;

// A network thermal printer on 127.0.0.1: it accepts every connection and keeps the bytes
// each one sent, in order, until the peer closes it.
class PrinterListener : public QObject {
    Q_OBJECT

public:
    explicit PrinterListener(QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>".
    QString address() const;

    // The bytes of every connection, in the order the connections came.
    const QList<QByteArray>& received() const { return m_received; }
    // Connections whose peer has closed them.
    int closedConnections() const { return m_closed; }
    // Runs the event loop until `count` connections were closed by their peer, at most
    // `milliseconds`; answers whether they were.
    bool waitForClosed(int count, int milliseconds = 5000);

    // A free port on 127.0.0.1 where nothing listens: connecting there is refused.
    static quint16 refusingPort();

signals:
    void connectionClosed();

private:
    QTcpServer m_server;
    QList<QByteArray> m_received;
    int m_closed = 0;
};
