#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <stdexcept>

#include "services/base/logged_failure.h"

// A device paired with this computer's Bluetooth adapter.
struct PairedBluetoothDevice {
    QString name;
    QString mac;  // as the system writes it, "00:11:22:AA:BB:CC"

    bool operator==(const PairedBluetoothDevice& other) const = default;
};

// This computer has no usable Bluetooth (no adapter, no Bluetooth support in the system).
class BluetoothUnavailableError : public std::runtime_error, public LoggedFailure {
public:
    QString logKind() const override { return QStringLiteral("Bluetooth unavailable"); }
    QString logDetail() const override { return reason(); }
    explicit BluetoothUnavailableError(const QString& reason);

    QString reason() const { return QString::fromUtf8(what()); }
};

// The system's Bluetooth as the thermal printer needs it: one serial link to one paired
// printer at a time. Each step answers true or false as the system does; a step that
// cannot run because there is no Bluetooth at all throws BluetoothUnavailableError.
class BluetoothPrinterLink {
public:
    virtual ~BluetoothPrinterLink() = default;

    // Whether the program may use Bluetooth (the system may ask the user).
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Whether the adapter is switched on.
    virtual QCoro::Task<bool> isEnabled() = 0;
    // Closes the link, if one is open.
    virtual QCoro::Task<void> disconnect() = 0;
    // The paired devices, in the system's order.
    virtual QCoro::Task<QList<PairedBluetoothDevice>> pairedDevices() = 0;
    // Opens the serial link to the device; true when it is open.
    virtual QCoro::Task<bool> connectTo(QString mac) = 0;
    virtual QCoro::Task<bool> isConnected() = 0;
    // Writes the bytes on the open link; true when every byte has left.
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;
};
