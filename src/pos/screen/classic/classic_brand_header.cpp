/*
 * Paints a brand's mark and word mark over a vertical gradient, with sizes that follow the canvas
 * scale. The constructor loads a picture for trelmo alone; for corvenly paintEvent() draws a disc
 * with the first letter of the word mark. For dalvix it returns before painting anything.
 */
#include "pos/screen/classic/classic_brand_header.h"

#include <QLinearGradient>
#include <QPainter>

#include "pos/widgets/classic_canvas.h"

namespace {

constexpr double kLeadingSpace = 14.0;
constexpr double kGap = 9.0;
constexpr double kLetterSpacing = -0.8;
const QColor kGradientTop(0xc8, 0xce, 0xdb);
const QColor kGradientBottom(0xae, 0xb6, 0xc8);
const QColor kTrelmoOrange(0xf2, 0x94, 0x00);
const QColor kCorvenlyBlue(0x19, 0x76, 0xa3);

}  // namespace

ClassicBrandHeader::ClassicBrandHeader(ClassicBrand brand, QWidget* parent) : QWidget(parent), m_brand(brand) {
    // Taps pass through the header to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_brand == ClassicBrand::trelmo)
        m_logo = QPixmap(QStringLiteral(":/assets/classic/trelmo-logo.png"));
}

QString ClassicBrandHeader::wordMark() const {
    switch (m_brand) {
    case ClassicBrand::trelmo:
        return QStringLiteral("Trelmo");
    case ClassicBrand::corvenly:
        return QStringLiteral("Corvenly");
    case ClassicBrand::dalvix:
        break;
    }
    return {};
}

void ClassicBrandHeader::paintEvent(QPaintEvent*) {
    if (m_brand == ClassicBrand::dalvix)
        return;
    const double scale = ClassicCanvas::scaleFor(this);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, kGradientTop);
    gradient.setColorAt(1, kGradientBottom);
    painter.fillRect(rect(), gradient);

    const bool trelmo = m_brand == ClassicBrand::trelmo;
    const double markSize = (trelmo ? 48.0 : 42.0) * scale;
    double x = kLeadingSpace * scale;
    const QRectF mark(x, (height() - markSize) / 2.0, markSize, markSize);
    const QColor colour = trelmo ? kTrelmoOrange : kCorvenlyBlue;
    if (trelmo) {
        // Without a loaded picture the square stays empty, and the word mark keeps its place.
        if (!m_logo.isNull()) {
            // Fits the whole logo into the square, keeping its proportions, and centres it: at
            // scale 1 a 200 by 100 logo becomes 48 by 24, 12 below the square's top.
            QSizeF fitted = QSizeF(m_logo.size()).scaled(mark.size(), Qt::KeepAspectRatio);
            const QRectF target(mark.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            painter.drawPixmap(target, m_logo, QRectF(m_logo.rect()));
        }
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(mark);
        painter.setPen(Qt::white);
        painter.setFont(ClassicCanvas::font(31, scale, QFont::Bold));
        painter.drawText(mark, Qt::AlignCenter, wordMark().left(1));
    }
    // At scale 1 the word mark starts at 14 + 48 + 9 = 71 for trelmo and at 14 + 42 + 9 = 65 for
    // corvenly.
    x += markSize + kGap * scale;

    QFont font = ClassicCanvas::font(trelmo ? 30 : 27, scale, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing * scale);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, wordMark());
}
