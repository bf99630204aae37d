/*
 * Stores the reason as UTF-8 text, which reason() decodes again.
 */
#include "pos/services/output/bluetooth_printer_link.h"

BluetoothUnavailableError::BluetoothUnavailableError(const QString& reason)
    : std::runtime_error(reason.toStdString()) {}
