#include "barcode_images.h"

#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace {

ZXing::BarcodeFormat formatOf(PosBarcodeSymbology symbology) {
    switch (symbology) {
        case PosBarcodeSymbology::ean13:
            return ZXing::BarcodeFormat::EAN13;
        case PosBarcodeSymbology::ean8:
            return ZXing::BarcodeFormat::EAN8;
        case PosBarcodeSymbology::code39:
            return ZXing::BarcodeFormat::Code39;
        case PosBarcodeSymbology::code128:
            return ZXing::BarcodeFormat::Code128;
        case PosBarcodeSymbology::upcA:
            return ZXing::BarcodeFormat::UPCA;
        case PosBarcodeSymbology::upcE:
            return ZXing::BarcodeFormat::UPCE;
    }
    return ZXing::BarcodeFormat::Code128;
}

}  // namespace

namespace TestSupport {

QImage barcodePicture(PosBarcodeSymbology symbology, const QString& text, QSize frame) {
    constexpr int kHeight = 120;
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(formatOf(symbology)).setMargin(10).encode(text.toStdString(), 0, kHeight);
    QImage code(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        uchar* line = code.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            line[x] = bits.get(x, y) ? 0 : 255;
    }
    // Three pixels a module, so that a frame taken from further away keeps every bar.
    code = code.scaled(code.width() * 3, code.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The code on its white label, the label on a darker product.
    const QSize label = code.size() + QSize(60, 40);
    QImage picture(frame.expandedTo(label + QSize(40, 40)), QImage::Format_RGB32);
    picture.fill(QColor(110, 110, 110));
    QPainter painter(&picture);
    const QPoint corner((picture.width() - label.width()) / 2, (picture.height() - label.height()) / 2);
    painter.fillRect(QRect(corner, label), Qt::white);
    painter.drawImage(corner + QPoint(30, 20), code);
    return picture;
}

}  // namespace TestSupport
