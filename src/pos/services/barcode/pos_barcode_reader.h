#pragma once

#include <QList>
#include <QString>

class QImage;

// The kinds of barcode the till's scanner reads.
enum class PosBarcodeSymbology { ean13, ean8, code39, code128, upcA, upcE };

// One barcode found in a picture: its kind and its text as printed under it.
struct PosScannedCode {
    PosBarcodeSymbology symbology = PosBarcodeSymbology::ean13;
    QString text;

    friend bool operator==(const PosScannedCode&, const PosScannedCode&) = default;
};

// Reads the barcodes of a camera picture: EAN-13, EAN-8, Code 39, Code 128, UPC-A and
// UPC-E, in any orientation. Other symbologies are not looked for.
class PosBarcodeReader {
public:
    // The code found (the first the decoder reads), or none; none for an empty picture.
    static QList<PosScannedCode> read(const QImage& picture);

private:
    PosBarcodeReader() = delete;
};
