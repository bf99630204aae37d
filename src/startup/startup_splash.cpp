#include "startup/startup_splash.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <numbers>

#include "widgets/norvane_theme.h"

namespace {

// One decorative "loading" word of the splash: its left edge and vertical centre sit at the
// given fractions of the splash's width and height, and it is turned by `angle` (radians,
// clockwise on screen) about that point.
struct LoadingWord {
    const char16_t* text;
    double x;
    double y;
    double angle;
    double pointSize;
    double opacity;
};

// Drawn in this order, later words over earlier ones. They stay in the bands above and
// below the mark, which keeps the middle of the page clear at every window size.
constexpr LoadingWord loadingWords[] = {
    {u"Loading...", 0.06, 0.09, -0.06, 20, 0.20},
    {u"Cargando...", 0.56, 0.07, 0.05, 16, 0.16},
    {u"Carregant...", 0.30, 0.19, -0.03, 18, 0.14},
    {u"Chargement...", 0.63, 0.23, -0.07, 17, 0.18},
    {u"Caricamento...", 0.05, 0.29, 0.04, 15, 0.14},
    {u"A carregar...", 0.33, 0.79, -0.04, 34, 1.00},
    {u"Laden...", 0.74, 0.70, 0.06, 18, 0.18},
    {u"Wird geladen...", 0.06, 0.91, 0.03, 16, 0.16},
    {u"Kargatzen...", 0.63, 0.92, -0.05, 19, 0.20},
    {u"\u00C1 l\u00F3d\u00E1il...", 0.76, 0.14, 0.05, 16, 0.16},
};

// The product's mark: a capital "N" on a rounded square of the primary colour.
void paintMark(QPainter& painter, const QRectF& square, const QFont& baseFont) {
    painter.save();
    painter.setPen(Qt::NoPen);

    QColor shadow = NorvaneTheme::primary().darker(160);
    shadow.setAlpha(40);
    painter.setBrush(shadow);
    const qreal radius = square.width() * 0.24;
    painter.drawRoundedRect(square.translated(0, square.height() * 0.04), radius, radius);

    QLinearGradient fill(square.topLeft(), square.bottomRight());
    fill.setColorAt(0, NorvaneTheme::primary().lighter(118));
    fill.setColorAt(1, NorvaneTheme::primary());
    painter.setBrush(fill);
    painter.drawRoundedRect(square, radius, radius);

    QFont letter = baseFont;
    letter.setPixelSize(qRound(square.height() * 0.62));
    letter.setWeight(QFont::Bold);
    painter.setFont(letter);
    painter.setPen(NorvaneTheme::onPrimary());
    const QFontMetricsF metrics(letter);
    const QRectF ink = metrics.tightBoundingRect(QStringLiteral("N"));
    // Centre the letter's ink, not its line box, inside the square.
    const QPointF baseline(square.center().x() - ink.center().x(), square.center().y() - ink.center().y());
    painter.drawText(baseline, QStringLiteral("N"));
    painter.restore();
}

void paintWord(QPainter& painter, const LoadingWord& word, const QFont& baseFont, QSizeF page) {
    QFont wordFont = baseFont;
    wordFont.setPointSizeF(word.pointSize);
    if (word.opacity >= 1.0) {
        wordFont.setWeight(QFont::DemiBold);
    }
    const QFontMetricsF metrics(wordFont);
    painter.save();
    painter.translate(page.width() * word.x, page.height() * word.y);
    painter.rotate(word.angle * 180.0 / std::numbers::pi);
    painter.setOpacity(word.opacity);
    painter.setFont(wordFont);
    painter.setPen(NorvaneTheme::primary());
    // The baseline that puts the middle of the line box on the turning point.
    painter.drawText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2), QString::fromUtf16(word.text));
    painter.restore();
}

}  // namespace

StartupSplash::StartupSplash(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startupSplash"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StartupSplash::paintEvent(QPaintEvent*) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paintBackground(painter);
        const QRectF mark = markSquare();
        paintMark(painter, mark, font());
        paintTitle(painter, mark);
        for (const LoadingWord& word : loadingWords) {
            paintWord(painter, word, font(), size());
        }
    }
    if (!m_painted) {
        m_painted = true;
        // Named only now: a name given before the window is mapped starts the
        // accessibility bridge (a session-bus connection) first and delays the mapping.
        setAccessibleName(QStringLiteral("Norvane"));
        emit firstFramePainted();
    }
}

QRectF StartupSplash::markSquare() const {
    const qreal side = qBound(88.0, std::min(width(), height()) * 0.2, 168.0);
    const qreal titleHeight = side * 0.42;
    const qreal blockHeight = side + side * 0.16 + titleHeight;
    const qreal top = height() * 0.48 - blockHeight / 2;
    return QRectF(width() / 2.0 - side / 2, top, side, side);
}

void StartupSplash::paintBackground(QPainter& painter) const {
    painter.fillRect(rect(), NorvaneTheme::surface());
    const QPointF centre = markSquare().center();
    QRadialGradient glow(centre, std::max(width(), height()) * 0.55);
    QColor tint = NorvaneTheme::primaryContainer();
    tint.setAlpha(60);
    glow.setColorAt(0, tint);
    tint.setAlpha(0);
    glow.setColorAt(1, tint);
    painter.fillRect(rect(), glow);
}

void StartupSplash::paintTitle(QPainter& painter, const QRectF& mark) const {
    QFont title = font();
    title.setPixelSize(qRound(mark.height() * 0.26));
    title.setWeight(QFont::DemiBold);
    title.setLetterSpacing(QFont::PercentageSpacing, 104);
    painter.setFont(title);
    painter.setPen(NorvaneTheme::onSurface());
    const QRectF area(0, mark.bottom() + mark.height() * 0.16, width(), mark.height() * 0.42);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Norvane"));
}
