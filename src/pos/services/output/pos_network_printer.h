#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>
#include <chrono>

// How long a network print may wait at each step. The defaults are the printer's;
// tests shorten them.
struct PosNetworkPrinterLimits {
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds flush{8000};
    std::chrono::milliseconds close{8000};
};

// Sends raw bytes to a network thermal printer over TCP ("IP" or "IP:port", a host name
// is accepted too; port 9100 when none is given). Stateless: every write opens its own
// socket and destroys it at the end, after success as after failure.
class PosNetworkPrinter {
public:
    static constexpr quint16 defaultPort = 9100;

    struct Address {
        QString host;
        quint16 port = defaultPort;
    };

    // The printer address read as the authority of a "tcp://" URI, trimmed. Anything
    // but a host and an optional port from 1 to 65535 is refused with a FormatException.
    static Address parseAddress(const QString& address);

    // Connects, writes every byte, waits until the socket has handed them all to the
    // system and closes the connection. It completes only then; a refused or unreachable
    // printer, a step that does not end within its limit, a write that takes fewer
    // bytes than given or a connection lost on the way throws ThermalPrinterError with
    // the reason. An unreadable address throws the FormatException of parseAddress.
    static QCoro::Task<void> write(QString address, QByteArray bytes, PosNetworkPrinterLimits limits = {});

private:
    PosNetworkPrinter() = delete;
};
