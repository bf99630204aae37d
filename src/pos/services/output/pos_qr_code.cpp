#include "pos/services/output/pos_qr_code.h"

#include <QPainter>
#include <memory>
#include <stdexcept>

#include <qrencode.h>

PosQrCode PosQrCode::encode(const QString& text) {
    std::optional<PosQrCode> code = tryEncode(text);
    if (!code)
        throw std::runtime_error("O texto do código QR não cabe num código QR.");
    return std::move(*code);
}

std::optional<PosQrCode> PosQrCode::tryEncode(const QString& text) { return tryEncodeBytes(text.toUtf8()); }

std::optional<PosQrCode> PosQrCode::tryEncodeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        return std::nullopt;
    PosQrCode qr;
    qr.m_width = code->width;
    qr.m_modules.resize(qsizetype(code->width) * code->width);
    for (int i = 0; i < qr.m_modules.size(); ++i)
        qr.m_modules[i] = code->data[i] & 1;
    return qr;
}

void PosQrCode::paint(QPainter& painter, const QRectF& target) const {
    if (m_width == 0)
        return;
    const qreal module = target.width() / m_width;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < m_width; ++y) {
        int x = 0;
        while (x < m_width) {
            if (!dark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < m_width && dark(x, y))
                ++x;
            painter.drawRect(QRectF(target.left() + start * module, target.top() + y * module,
                                    (x - start) * module, module));
        }
    }
    painter.restore();
}
