#pragma once

#include <QImage>
#include <QString>

#include "pos/services/barcode/pos_barcode_reader.h"

namespace TestSupport {

// A picture as a camera would give it: the barcode of `text` drawn black on a white
// label, with its quiet zone, in the middle of a larger grey frame. The text is what the symbology
// encodes (digits with or without the check digit for the EAN and UPC kinds).
QImage barcodePicture(PosBarcodeSymbology symbology, const QString& text, QSize frame = QSize(640, 360));

}  // namespace TestSupport
