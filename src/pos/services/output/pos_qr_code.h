#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>

class QPainter;

// A QR code of a text: the text's UTF-8 bytes in byte mode at error correction level M,
// in the smallest version that holds them (the QR plugin). Drawn as filled squares, so it
// stays a vector drawing in a PDF.
class PosQrCode {
public:
    // The most bytes one symbol holds at level M (version 40).
    static constexpr int kMaxBytes = 2331;

    // Fails with std::runtime_error when the text cannot be encoded (too long).
    static PosQrCode encode(const QString& text);
    // The code of the text, or none when it cannot be encoded (or the QR plugin is missing).
    static std::optional<PosQrCode> tryEncode(const QString& text);
    // The code of the bytes as they are, or none when they cannot be encoded.
    static std::optional<PosQrCode> tryEncodeBytes(const QByteArray& bytes);

    int width() const { return m_width; }  // modules per side, no quiet border
    bool dark(int x, int y) const { return m_modules.at(y * m_width + x) != 0; }

    // The dark modules in `target` (square), each row's runs of dark modules as one
    // rectangle, in the painter's current brush-free black.
    void paint(QPainter& painter, const QRectF& target) const;

private:
    int m_width = 0;
    QVector<quint8> m_modules;
};
