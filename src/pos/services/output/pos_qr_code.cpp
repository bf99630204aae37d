#include "pos/services/output/pos_qr_code.h"

#include <QPainter>
#include <stdexcept>

#include "plugins/norvane_plugins.h"
#include "plugins/qr_encoder_plugin.h"

PosQrCode PosQrCode::encode(const QString& text) {
    // The encoder is a plugin, loaded the first time a code is made.
    QString missing;
    QrEncoderPlugin* encoder = NorvanePlugins::load<QrEncoderPlugin>(QStringLiteral("norvane_qr"), &missing);
    if (!encoder)
        throw std::runtime_error(QStringLiteral("O código QR não está disponível: %1.").arg(missing).toStdString());
    PosQrCode qr;
    if (!encoder->encode(text.toUtf8(), &qr.m_width, &qr.m_modules))
        throw std::runtime_error("O texto do código QR não cabe num código QR.");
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
