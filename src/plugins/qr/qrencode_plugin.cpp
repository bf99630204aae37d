/*
 * Encodes bytes as a QR symbol with libqrencode and copies its grid into the caller's vector.
 */
#include "plugins/qr/qrencode_plugin.h"

#include <memory>

#include <qrencode.h>

bool QrencodePlugin::encode(const QByteArray& bytes, int* width, QVector<quint8>* modules) {
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    // On failure both outputs keep their previous values.
    if (!code)
        return false;
    *width = code->width;
    // A width of 21 gives 441 entries; bit 0 alone tells dark from light.
    modules->resize(qsizetype(code->width) * code->width);
    for (qsizetype i = 0; i < modules->size(); ++i)
        (*modules)[i] = code->data[i] & 1;
    return true;
}
