#include "pos/services/output/qt_bluetooth_printer_link.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <QCoro/QCoroSignal>
#include <functional>
#include <tuple>
#include <utility>

#include "services/clock_timer.h"

namespace {

const QString noAdapterText = QStringLiteral("nenhum adaptador Bluetooth encontrado");

void requireAdapter() {
    if (!QtBluetoothPrinterLink::hasAdapter()) {
        throw BluetoothUnavailableError(noAdapterText);
    }
}

// Waits, at most `limit` on the program's clock, until `done` holds; it is checked again
// each time one of the sources' signals wakes the wait. Answers whether it held.
template <typename... Wakers>
QCoro::Task<bool> waitUntil(std::function<bool()> done, std::chrono::milliseconds limit, Wakers... wakers) {
    if (done()) {
        co_return true;
    }
    ClockTimer timer;
    timer.setSingleShot(true);
    QCoro::Task<std::tuple<>> woken = qCoro(&timer, &ClockTimer::timeout);
    const auto wake = [&timer, done] {
        if (done()) {
            timer.start(std::chrono::milliseconds(0));
        }
    };
    (QObject::connect(wakers.first, wakers.second, &timer, wake), ...);
    timer.start(limit);
    co_await std::move(woken);
    co_return done();
}

}  // namespace

QtBluetoothPrinterLink::QtBluetoothPrinterLink() : QtBluetoothPrinterLink(Limits{}) {}

QtBluetoothPrinterLink::QtBluetoothPrinterLink(Limits limits) : m_limits(limits) {}

QtBluetoothPrinterLink::~QtBluetoothPrinterLink() {
    if (m_socket) {
        m_socket->abort();
    }
}

bool QtBluetoothPrinterLink::hasAdapter() {
    return !QBluetoothLocalDevice::allDevices().isEmpty() && QBluetoothLocalDevice().isValid();
}

QCoro::Task<bool> QtBluetoothPrinterLink::hasPermission() {
    // A desktop system grants Bluetooth to every program of the user; it has no
    // run-time permission to ask for.
    requireAdapter();
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterLink::isEnabled() {
    requireAdapter();
    co_return QBluetoothLocalDevice().hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

QCoro::Task<void> QtBluetoothPrinterLink::disconnect() {
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    co_return;
}

QCoro::Task<QList<PairedBluetoothDevice>> QtBluetoothPrinterLink::pairedDevices() {
    requireAdapter();
    QBluetoothLocalDevice local;
    QBluetoothDeviceDiscoveryAgent agent;
    QList<PairedBluetoothDevice> paired;
    bool ended = false;
    QString failure;
    const auto add = [&](const QBluetoothDeviceInfo& info) {
        if (local.pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired) {
            return;
        }
        const QString mac = info.address().toString();
        for (const PairedBluetoothDevice& known : std::as_const(paired)) {
            if (known.mac == mac) {
                return;
            }
        }
        paired.append({info.name(), mac});
    };
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &agent, add);
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, &agent, [&ended] { ended = true; });
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::canceled, &agent, [&ended] { ended = true; });
    QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &agent,
                     [&ended, &failure, &agent](QBluetoothDeviceDiscoveryAgent::Error) {
                         failure = agent.errorString();
                         ended = true;
                     });
    // The agent may fail at once, inside start().
    agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    QCoro::Task<bool> waiting =
        waitUntil([&ended] { return ended; }, m_limits.discovery,
                  std::pair{&agent, &QBluetoothDeviceDiscoveryAgent::finished},
                  std::pair{&agent, &QBluetoothDeviceDiscoveryAgent::canceled},
                  std::pair{&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred});
    if (!co_await std::move(waiting)) {
        agent.stop();  // the devices found so far stand
    }
    if (!failure.isEmpty() && paired.isEmpty()) {
        throw BluetoothUnavailableError(failure);
    }
    co_return paired;
}

QCoro::Task<bool> QtBluetoothPrinterLink::connectTo(QString mac) {
    requireAdapter();
    QCoro::Task<void> closing = disconnect();
    co_await std::move(closing);
    m_socket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
    QBluetoothSocket* socket = m_socket.get();
    bool failed = false;
    QObject::connect(socket, &QBluetoothSocket::errorOccurred, socket, [&failed] { failed = true; });
    socket->connectToService(QBluetoothAddress(mac), QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    QCoro::Task<bool> waiting = waitUntil(
        [socket, &failed] { return failed || socket->state() == QBluetoothSocket::SocketState::ConnectedState; },
        m_limits.connect, std::pair{socket, &QBluetoothSocket::connected},
        std::pair{socket, &QBluetoothSocket::errorOccurred});
    co_await std::move(waiting);
    co_return m_socket && m_socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QCoro::Task<bool> QtBluetoothPrinterLink::isConnected() {
    co_return m_socket && m_socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QCoro::Task<bool> QtBluetoothPrinterLink::write(QByteArray bytes) {
    if (!m_socket || m_socket->state() != QBluetoothSocket::SocketState::ConnectedState) {
        co_return false;
    }
    QBluetoothSocket* socket = m_socket.get();
    if (socket->write(bytes) != bytes.size()) {
        co_return false;
    }
    QCoro::Task<bool> waiting = waitUntil(
        [socket] {
            return socket->bytesToWrite() == 0 || socket->state() != QBluetoothSocket::SocketState::ConnectedState;
        },
        m_limits.write, std::pair{socket, &QBluetoothSocket::bytesWritten},
        std::pair{socket, &QBluetoothSocket::errorOccurred}, std::pair{socket, &QBluetoothSocket::disconnected});
    co_await std::move(waiting);
    co_return m_socket && m_socket->bytesToWrite() == 0 &&
        m_socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}
