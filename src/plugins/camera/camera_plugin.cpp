/*
 * Streams camera pictures to a callback and looks for one barcode in a picture. QtCameraFeed joins
 * a QCamera, a capture session and a video sink: valid frames go to the picture callback as
 * QImage, on the thread of m_context, while camera errors go to the other callback. read() shares
 * no state with the feed: it turns a picture into grey levels, lets zxing decode it and translates
 * the format found through symbologyOf().
 */
#include "plugins/camera/camera_plugin.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <ZXing/ReadBarcode.h>
#include <optional>

namespace {

class QtCameraFeed : public CameraFeed {
public:
    QtCameraFeed(std::function<void(const QImage&)> onPicture, std::function<void(const QString&)> onError)
        : m_onPicture(std::move(onPicture)), m_onError(std::move(onError)) {
        // The frames come on the sink's thread; the context brings them to this one.
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_context, [this](const QVideoFrame& frame) {
            if (frame.isValid())
                m_onPicture(frame.toImage());
        });
        m_session.setVideoSink(&m_sink);
    }

    // The session lets go of the camera here, before the members are destroyed: m_camera is
    // declared last and so goes first, while the session still exists.
    ~QtCameraFeed() override {
        stop();
        m_session.setCamera(nullptr);
    }

    int cameraCount() const override { return int(QMediaDevices::videoInputs().size()); }

    // Switches to the camera at index, a position in the current list of video inputs: with two
    // cameras, 0 and 1 are valid and 2 gives false. The previous camera is released even then.
    // True means that starting was requested; a failure reported by the camera arrives through
    // m_onError.
    bool start(int index) override {
        const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
        stop();
        m_session.setCamera(nullptr);
        m_camera.reset();
        if (index < 0 || index >= inputs.size())
            return false;
        m_camera = std::make_unique<QCamera>(inputs.at(index));
        QObject::connect(m_camera.get(), &QCamera::errorOccurred, &m_context,
                         [this](QCamera::Error error, const QString& description) {
                             if (error != QCamera::NoError)
                                 m_onError(description);
                         });
        m_session.setCamera(m_camera.get());
        m_camera->start();
        return true;
    }

    bool hasTorch() const override { return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn); }

    void setTorch(bool on) override {
        if (m_camera)
            m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }

    void stop() override {
        if (m_camera)
            m_camera->stop();
    }

private:
    std::function<void(const QImage&)> m_onPicture;
    std::function<void(const QString&)> m_onError;
    QObject m_context;
    QVideoSink m_sink;
    QMediaCaptureSession m_session;
    std::unique_ptr<QCamera> m_camera;
};

std::optional<PosBarcodeSymbology> symbologyOf(ZXing::BarcodeFormat format) {
    switch (format) {
        case ZXing::BarcodeFormat::EAN13:
            return PosBarcodeSymbology::ean13;
        case ZXing::BarcodeFormat::EAN8:
            return PosBarcodeSymbology::ean8;
        case ZXing::BarcodeFormat::Code39:
            return PosBarcodeSymbology::code39;
        case ZXing::BarcodeFormat::Code128:
            return PosBarcodeSymbology::code128;
        case ZXing::BarcodeFormat::UPCA:
            return PosBarcodeSymbology::upcA;
        case ZXing::BarcodeFormat::UPCE:
            return PosBarcodeSymbology::upcE;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<CameraFeed> CameraPlugin::createFeed(std::function<void(const QImage&)> onPicture,
                                                     std::function<void(const QString&)> onError) {
    return std::make_unique<QtCameraFeed>(std::move(onPicture), std::move(onError));
}

QList<PosScannedCode> CameraPlugin::read(const QImage& picture) {
    if (picture.isNull())
        return {};
    // The decoder works on grey levels; any camera format converts to them.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view does not copy the pixels, so grey must outlive the decoding. The row length is
    // passed because QImage pads rows to four bytes: 641 grey pixels take 644 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::EAN8 | ZXing::BarcodeFormat::Code39 |
                     ZXing::BarcodeFormat::Code128 | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::UPCE);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // One code a picture: the scanner takes the first anyway, and zxing 1.4 asserts while
    // merging several reads of one linear code across the rows of a picture.
    hints.setMaxNumberOfSymbols(1);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    // The formats requested above and the cases of symbologyOf() must match: a format added only
    // to the hints would be decoded and then dropped here.
    const std::optional<PosBarcodeSymbology> symbology = symbologyOf(result.format());
    if (!symbology)
        return {};
    return {PosScannedCode{*symbology, QString::fromStdString(result.text())}};
}
