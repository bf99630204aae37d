/*
 * Turns text or raw bytes into a square grid of modules through a plugin and paints that grid as
 * rectangles. Text goes from encode() through tryEncode() to tryEncodeBytes(), which checks the
 * size and lets the plugin fill in width and modules. A grid of width 0 paints nothing.
 */
#include "pos/services/output/pos_qr_code.h"

#include <QPainter>
#include <stdexcept>

#include "plugins/norvane_plugins.h"
#include "plugins/qr_encoder_plugin.h"

namespace {

// The encoder is a plugin, loaded the first time a code is made.
QrEncoderPlugin* encoder(QString* missing = nullptr) {
    return NorvanePlugins::load<QrEncoderPlugin>(QStringLiteral("norvane_qr"), missing);
}

}  // namespace

PosQrCode PosQrCode::encode(const QString& text) {
    QString missing;
    // Asked for first to tell a plugin that cannot be loaded from a text that does not fit, since
    // tryEncode() answers none for both.
    if (!encoder(&missing))
        throw std::runtime_error(QStringLiteral("O código QR não está disponível: %1.").arg(missing).toStdString());
    std::optional<PosQrCode> code = tryEncode(text);
    if (!code)
        throw std::runtime_error("O texto do código QR não cabe num código QR.");
    return std::move(*code);
}

std::optional<PosQrCode> PosQrCode::tryEncode(const QString& text) { return tryEncodeBytes(text.toUtf8()); }

std::optional<PosQrCode> PosQrCode::tryEncodeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return std::nullopt;
    QrEncoderPlugin* plugin = encoder();
    PosQrCode qr;
    if (!plugin || !plugin->encode(bytes, &qr.m_width, &qr.m_modules))
        return std::nullopt;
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
            // Dark modules 2, 3 and 4 give start 2 and x 5, so one rectangle three modules wide,
            // with no seams inside the run.
            const int start = x;
            while (x < m_width && dark(x, y))
                ++x;
            painter.drawRect(QRectF(target.left() + start * module, target.top() + y * module,
                                    (x - start) * module, module));
        }
    }
    painter.restore();
}
