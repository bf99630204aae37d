/*
 * Lists paired Bluetooth devices and carries bytes to one over an RFCOMM socket, through
 * QtBluetooth. The three coroutines follow one pattern: they start the Qt work, then hand m_wait a
 * condition, a time limit and a function that connects Qt signals to a wake callback, and stay
 * suspended until that wait ends. connectTo() puts a socket in m_socket, which write() needs
 * connected and disconnect() drops.
 */
#include "plugins/bluetooth/qt_bluetooth_plugin.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <utility>

namespace {

using State = QBluetoothSocket::SocketState;

class QtBluetoothSerialLink : public BluetoothSerialLink {
public:
    explicit QtBluetoothSerialLink(BluetoothWait wait) : m_wait(std::move(wait)) {}

    ~QtBluetoothSerialLink() override { disconnect(); }

    bool isPoweredOn() override { return QBluetoothLocalDevice().hostMode() != QBluetoothLocalDevice::HostPoweredOff; }

    // Runs a discovery and keeps the devices that the local adapter does not report as unpaired.
    // An error fills failure but leaves the devices already found in the list. Reaching the limit
    // is no failure: the shorter list is returned with failure untouched.
    QCoro::Task<Paired> pairedDevices(std::chrono::milliseconds limit) override {
        QBluetoothLocalDevice local;
        QBluetoothDeviceDiscoveryAgent agent;
        Paired paired;
        bool ended = false;
        const auto add = [&](const QBluetoothDeviceInfo& info) {
            if (local.pairingStatus(info.address()) == QBluetoothLocalDevice::Unpaired)
                return;
            // Discovery can report one device more than once, so the address decides: the first
            // report is kept and its name stands.
            const QString mac = info.address().toString();
            for (const PairedBluetoothDevice& known : std::as_const(paired.devices)) {
                if (known.mac == mac)
                    return;
            }
            paired.devices.append({info.name(), mac});
        };
        QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, &agent, add);
        // The flag handlers are connected before start() and before the wake callbacks, so an end
        // inside start() is still seen, and ended is already true when a wake runs.
        QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished, &agent, [&ended] { ended = true; });
        QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::canceled, &agent, [&ended] { ended = true; });
        QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred, &agent,
                         [&ended, &paired, &agent](QBluetoothDeviceDiscoveryAgent::Error) {
                             paired.failure = agent.errorString();
                             ended = true;
                         });
        // The agent may fail at once, inside start().
        agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
        QCoro::Task<bool> waiting = m_wait([&ended] { return ended; }, limit,
                                           [&agent](QObject* context, std::function<void()> wake) {
                                               QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::finished,
                                                                context, wake);
                                               QObject::connect(&agent, &QBluetoothDeviceDiscoveryAgent::canceled,
                                                                context, wake);
                                               QObject::connect(&agent,
                                                                &QBluetoothDeviceDiscoveryAgent::errorOccurred,
                                                                context, wake);
                                           });
        if (!co_await std::move(waiting))
            agent.stop();  // the devices found so far stand
        co_return paired;
    }

    QCoro::Task<bool> connectTo(QString mac, std::chrono::milliseconds limit) override {
        disconnect();
        m_socket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
        QBluetoothSocket* socket = m_socket.get();
        // Shared, because the handler lives as long as the socket, which stays open after this
        // coroutine has ended; a plain local would be gone when a later error arrives.
        auto failed = std::make_shared<bool>(false);
        QObject::connect(socket, &QBluetoothSocket::errorOccurred, socket, [failed] { *failed = true; });
        socket->connectToService(QBluetoothAddress(mac),
                                 QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
        QCoro::Task<bool> waiting =
            m_wait([socket, failed] { return *failed || socket->state() == State::ConnectedState; }, limit,
                   [socket](QObject* context, std::function<void()> wake) {
                       QObject::connect(socket, &QBluetoothSocket::connected, context, wake);
                       QObject::connect(socket, &QBluetoothSocket::errorOccurred, context, wake);
                   });
        // The wait's own answer is not used: the socket's state decides. After a failed attempt
        // m_socket stays in place until the next connectTo() or disconnect().
        co_await std::move(waiting);
        co_return isConnected();
    }

    bool isConnected() override { return m_socket && m_socket->state() == State::ConnectedState; }

    QCoro::Task<bool> write(QByteArray bytes, std::chrono::milliseconds limit) override {
        if (!isConnected())
            co_return false;
        QBluetoothSocket* socket = m_socket.get();
        if (socket->write(bytes) != bytes.size())
            co_return false;
        // write() above only fills the socket's buffer. bytesWritten can come several times for
        // one array, so the condition looks at what is left; a lost connection ends the wait too.
        QCoro::Task<bool> waiting = m_wait(
            [socket] { return socket->bytesToWrite() == 0 || socket->state() != State::ConnectedState; }, limit,
            [socket](QObject* context, std::function<void()> wake) {
                QObject::connect(socket, &QBluetoothSocket::bytesWritten, context, wake);
                QObject::connect(socket, &QBluetoothSocket::errorOccurred, context, wake);
                QObject::connect(socket, &QBluetoothSocket::disconnected, context, wake);
            });
        co_await std::move(waiting);
        // m_socket is tested again because disconnect() may have emptied it during the wait. With
        // 500 bytes given and 200 still buffered at the limit, the answer is false.
        co_return m_socket && m_socket->bytesToWrite() == 0 && isConnected();
    }

    void disconnect() override {
        if (m_socket) {
            // abort() closes at once and drops unsent bytes, so a write() must have finished
            // before this for its data to go out.
            m_socket->abort();
            m_socket.reset();
        }
    }

private:
    BluetoothWait m_wait;
    std::unique_ptr<QBluetoothSocket> m_socket;
};

}  // namespace

bool QtBluetoothPlugin::hasAdapter() {
    return !QBluetoothLocalDevice::allDevices().isEmpty() && QBluetoothLocalDevice().isValid();
}

std::unique_ptr<BluetoothSerialLink> QtBluetoothPlugin::createLink(BluetoothWait wait) {
    return std::make_unique<QtBluetoothSerialLink>(std::move(wait));
}
