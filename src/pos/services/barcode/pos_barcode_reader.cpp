#include "pos/services/barcode/pos_barcode_reader.h"

#include <QImage>
#include <ZXing/ReadBarcode.h>
#include <optional>

namespace {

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

QList<PosScannedCode> PosBarcodeReader::read(const QImage& picture) {
    if (picture.isNull())
        return {};
    // The decoder works on grey levels; any camera format converts to them.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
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
    const std::optional<PosBarcodeSymbology> symbology = symbologyOf(result.format());
    if (!symbology)
        return {};
    return {PosScannedCode{*symbology, QString::fromStdString(result.text())}};
}
