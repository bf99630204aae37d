/*
 * Joins the two halves of camera scanning in one Qt plugin object: createFeed() delivers pictures
 * to a callback, and read() looks for a barcode in a given picture.
 */
#pragma once

#include <QObject>

#include "pos/services/barcode/camera_scanner_plugin.h"

// The camera plugin: Qt Multimedia's cameras and zxing's decoder.
class CameraPlugin : public QObject, public CameraScannerPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NORVANE_CAMERA_SCANNER_PLUGIN_IID)
    Q_INTERFACES(CameraScannerPlugin)

public:
    std::unique_ptr<CameraFeed> createFeed(std::function<void(const QImage&)> onPicture,
                                           std::function<void(const QString&)> onError) override;
    QList<PosScannedCode> read(const QImage& picture) override;
};
