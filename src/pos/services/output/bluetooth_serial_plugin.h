#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtPlugin>
#include <chrono>
#include <functional>
#include <memory>

#include "pos/services/output/bluetooth_printer_link.h"

// Waits, at most `limit` on the program's clock, until `done` holds, checking it again each
// time something `subscribe` connects to `wake` happens (connections made with `context`,
// which lives as long as the wait). Answers whether it held.
using BluetoothWait = std::function<QCoro::Task<bool>(
    std::function<bool()> done, std::chrono::milliseconds limit,
    std::function<void(QObject* context, std::function<void()> wake)> subscribe)>;

// One RFCOMM serial link (serial port profile) of the computer's Bluetooth, as the printer
// needs it. Nothing throws: the caller tells the user.
class BluetoothSerialLink {
public:
    struct Paired {
        QList<PairedBluetoothDevice> devices;
        QString failure;  // what the discovery reported when it failed, else empty
    };

    virtual ~BluetoothSerialLink() = default;

    virtual bool isPoweredOn() = 0;
    virtual QCoro::Task<Paired> pairedDevices(std::chrono::milliseconds limit) = 0;
    virtual QCoro::Task<bool> connectTo(QString mac, std::chrono::milliseconds limit) = 0;
    virtual bool isConnected() = 0;
    virtual QCoro::Task<bool> write(QByteArray bytes, std::chrono::milliseconds limit) = 0;
    virtual void disconnect() = 0;
};

// The interface of the Bluetooth plugin (module "norvane_bluetooth"), which holds Qt's
// Bluetooth so that the program loads it only when a Bluetooth printer is first used.
class BluetoothSerialPlugin {
public:
    virtual ~BluetoothSerialPlugin() = default;

    // Whether the computer has a Bluetooth adapter the program can use.
    virtual bool hasAdapter() = 0;
    // A link that waits through `wait`.
    virtual std::unique_ptr<BluetoothSerialLink> createLink(BluetoothWait wait) = 0;
};

#define NORVANE_BLUETOOTH_SERIAL_PLUGIN_IID "org.norvane.BluetoothSerialPlugin/1.0"
Q_DECLARE_INTERFACE(BluetoothSerialPlugin, NORVANE_BLUETOOTH_SERIAL_PLUGIN_IID)
