#pragma once

#include <QObject>

#include "pos/services/output/bluetooth_serial_plugin.h"

// The Bluetooth plugin: the paired devices of the default adapter and RFCOMM links,
// through QtBluetooth.
class QtBluetoothPlugin : public QObject, public BluetoothSerialPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NORVANE_BLUETOOTH_SERIAL_PLUGIN_IID)
    Q_INTERFACES(BluetoothSerialPlugin)

public:
    bool hasAdapter() override;
    std::unique_ptr<BluetoothSerialLink> createLink(BluetoothWait wait) override;
};
