#pragma once

#include <chrono>
#include <memory>

#include "pos/services/output/bluetooth_printer_link.h"

class BluetoothSerialLink;

// The computer's own Bluetooth through the Bluetooth plugin (QtBluetooth): the paired
// devices of the default adapter and an RFCOMM serial link (serial port profile) to one of
// them. Without an adapter, or without the plugin, every step but disconnect throws
// BluetoothUnavailableError. The object keeps the open link between its steps, so whoever
// awaits a step keeps the object alive (the printer service holds it for the whole print).
class QtBluetoothPrinterLink : public BluetoothPrinterLink {
public:
    struct Limits {
        std::chrono::milliseconds discovery{12000};
        std::chrono::milliseconds connect{10000};
        std::chrono::milliseconds write{8000};
    };

    QtBluetoothPrinterLink();
    explicit QtBluetoothPrinterLink(Limits limits);
    ~QtBluetoothPrinterLink() override;

    // Whether the computer has a Bluetooth adapter the program can use (false without the
    // plugin).
    static bool hasAdapter();

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<bool> isEnabled() override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<QList<PairedBluetoothDevice>> pairedDevices() override;
    QCoro::Task<bool> connectTo(QString mac) override;
    QCoro::Task<bool> isConnected() override;
    QCoro::Task<bool> write(QByteArray bytes) override;

private:
    // The plugin's link, made on first use; throws BluetoothUnavailableError without an
    // adapter or without the plugin.
    BluetoothSerialLink& link();

    Limits m_limits;
    std::unique_ptr<BluetoothSerialLink> m_link;
};
