/*
 * Opens a loopback TCP listener that nothing accepts from, on a port the system picks, and can
 * take up its queue with a client socket held for the object's lifetime. The constructor ends the
 * test program through qFatal() when a socket, bind, listen or connect call fails, so an object
 * that exists has its listener.
 */
#include "silent_printer_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

SilentPrinterListener::SilentPrinterListener(bool occupied) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0) {
        qFatal("the silent printer has no socket");
    }
    // Inherited by the connections it queues.
    const int smallest = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // On Linux a backlog of 0 still leaves room for one connection, the place the filler takes
    // below.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 0) != 0) {
        qFatal("the silent printer cannot listen");
    }
    // Port 0 left the choice to the system, so the bound address is read back; the filler connects
    // to this updated address.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);

    if (occupied) {
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            qFatal("the silent printer cannot fill its queue");
        }
    }
}

SilentPrinterListener::~SilentPrinterListener() {
    if (m_filler >= 0) {
        ::close(m_filler);
    }
    ::close(m_listener);
}

QString SilentPrinterListener::address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
