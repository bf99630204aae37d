#include "pos/services/barcode/pos_barcode_reader.h"

#include <QImage>

#include "pos/services/barcode/camera_scanner_plugin.h"
#include "plugins/norvane_plugins.h"

QList<PosScannedCode> PosBarcodeReader::read(const QImage& picture) {
    if (picture.isNull())
        return {};
    // The decoder lives in the camera plugin: without it no picture can be read (the
    // scanner then says so instead of showing the camera).
    CameraScannerPlugin* plugin = NorvanePlugins::load<CameraScannerPlugin>(QStringLiteral("norvane_camera"));
    return plugin ? plugin->read(picture) : QList<PosScannedCode>();
}
