/*
 * Accepts local TCP connections and gathers what each one sends in its own buffer. The signal
 * handlers do all the work, so bytes and closures are recorded only while an event loop runs,
 * which waitForClosed() provides.
 */
#include "printer_listener.h"

#include <QSignalSpy>
#include <QTcpSocket>

PrinterListener::PrinterListener(QObject* parent) : QObject(parent) {
    // Port 0 lets the system pick a free port.
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        qFatal("the printer listener cannot listen: %s", qPrintable(m_server.errorString()));
    }
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // The handlers keep an index because appending a later connection may move the
            // buffers.
            const qsizetype index = m_received.size();
            m_received.append(QByteArray());
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this,
                    [this, socket, index] { m_received[index].append(socket->readAll()); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, index] {
                // Takes any bytes still unread before the closure is counted, so a waiter sees the
                // full data.
                m_received[index].append(socket->readAll());
                ++m_closed;
                socket->deleteLater();
                emit connectionClosed();
            });
        }
    });
}

QString PrinterListener::address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

bool PrinterListener::waitForClosed(int count, int milliseconds) {
    QSignalSpy spy(this, &PrinterListener::connectionClosed);
    while (m_closed < count) {
        if (!spy.wait(milliseconds)) {
            return m_closed >= count;
        }
    }
    return true;
}

quint16 PrinterListener::refusingPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        qFatal("no free port: %s", qPrintable(probe.errorString()));
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
