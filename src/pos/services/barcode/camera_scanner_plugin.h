#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QtPlugin>
#include <functional>
#include <memory>

#include "pos/services/barcode/pos_barcode_reader.h"

// The pictures of the device's cameras, one camera at a time. Its callbacks run on the
// thread that made it, never after it is destroyed.
class CameraFeed {
public:
    virtual ~CameraFeed() = default;

    virtual int cameraCount() const = 0;
    // Starts camera `index`, stopping the one before; false when there is no such camera.
    virtual bool start(int index) = 0;
    virtual bool hasTorch() const = 0;
    virtual void setTorch(bool on) = 0;
    virtual void stop() = 0;
};

// The interface of the camera plugin (module "norvane_camera"): the camera through Qt
// Multimedia and the barcode decoder, loaded the first time the till scans a code.
class CameraScannerPlugin {
public:
    virtual ~CameraScannerPlugin() = default;

    // A feed whose pictures go to `onPicture` and whose camera failures (a description)
    // to `onError`.
    virtual std::unique_ptr<CameraFeed> createFeed(std::function<void(const QImage&)> onPicture,
                                                   std::function<void(const QString&)> onError) = 0;
    // The barcodes of a picture, as PosBarcodeReader::read gives them.
    virtual QList<PosScannedCode> read(const QImage& picture) = 0;
};

#define NORVANE_CAMERA_SCANNER_PLUGIN_IID "org.norvane.CameraScannerPlugin/1.0"
Q_DECLARE_INTERFACE(CameraScannerPlugin, NORVANE_CAMERA_SCANNER_PLUGIN_IID)
