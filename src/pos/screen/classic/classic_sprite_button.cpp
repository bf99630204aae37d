/*
 * Paints a push button from a stretched sprite sheet, with a caption or a child widget over it,
 * and runs a replaceable action when it is clicked. The setters only store state and ask for a
 * repaint; painting works out the sheet position, caption size and line breaks afresh each time.
 * captionLines() goes through the same size search and line breaking as the painting, so both must
 * keep using the shared helpers. Lengths are held in canvas units and multiplied by the scale that
 * ClassicCanvas gives for the button.
 */
#include "pos/screen/classic/classic_sprite_button.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "pos/services/texts/pos_text.h"
#include "pos/widgets/classic_canvas.h"

namespace {

constexpr double kCornerRadius = 4.0;
constexpr double kCaptionMargin = 3.0;
constexpr double kLineHeight = 1.12;
constexpr double kSmallestCaption = 7.0;
const QColor kCaptionColour(0x55, 0x55, 0x55);
const QColor kShadowColour(0xdd, 0xdd, 0xdd);

// The resource path doubles as the cache key, so buttons with the same sprite share one decoded
// picture; if the cache has dropped it, it is loaded again.
QPixmap sheet(const QString& sprite) {
    const QString path = QStringLiteral(":/assets/classic/") + sprite;
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap = QPixmap(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}

// The caption broken into lines that fit `width`: at most `maxLines` (0: any), a caption
// that must not wrap as one line.
QList<QTextLine> layOut(QTextLayout& layout, double width, int maxLines, bool wrap) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    // These lines point into `layout`, so the caller must keep it alive for as long as it uses
    // them.
    QList<QTextLine> lines;
    layout.beginLayout();
    for (;;) {
        // Stops before another line is created: text beyond the limit is left out, without an
        // ellipsis.
        if (maxLines > 0 && lines.size() == maxLines)
            break;
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where this line ends and so where the next createLine() starts.
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();
    return lines;
}

}  // namespace

ClassicButton::ClassicButton(const QString& label, const QString& sprite, std::function<void()> onTap,
                             QWidget* parent)
    : QAbstractButton(parent), m_sprite(sprite) {
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &ClassicButton::tapped);
    setOnTap(std::move(onTap));
}

void ClassicButton::setLabel(const QString& label) {
    setText(label);
    setAccessibleName(label);
    update();
}

void ClassicButton::setSprite(const QString& sprite) {
    m_sprite = sprite;
    update();
}

void ClassicButton::setOnTap(std::function<void()> onTap) {
    m_onTap = std::move(onTap);
    // The enabled state follows the action, so an empty function also stops clicks from arriving.
    setEnabled(bool(m_onTap));
}

void ClassicButton::setSelected(bool selected) {
    m_selected = selected;
    update();
}

void ClassicButton::setFontSize(double size) {
    m_fontSize = size;
    update();
}

void ClassicButton::setChild(QWidget* child) {
    // Setting the same child again keeps it. A replaced one is deleted later, so this may run
    // inside one of its own event handlers.
    if (m_child && m_child != child)
        m_child->deleteLater();
    m_child = child;
    if (child) {
        child->setParent(this);
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setGeometry(rect());
        // setParent() hides a widget, so it has to be shown again.
        child->show();
    }
    update();
}

QRectF ClassicButton::spriteRect() const {
    const double h = height();
    // For a button 45 high the sheet is 135 high; selected, it starts at -45, which brings its
    // middle third to 0..45.
    return QRectF(0, m_selected ? -h : 0.0, width(), 3.0 * h);
}

int ClassicButton::maxCaptionLines() const {
    return text() == PosText::of().ui(QStringLiteral("close")) ? 2 : 0;
}

double ClassicButton::captionFontSize() const {
    // A caption that must stay on one line is never shrunk.
    if (!captionWraps())
        return m_fontSize;
    const double scale = ClassicCanvas::scaleFor(this);
    const double room = width() - 2 * kCaptionMargin * scale;
    // Each size is tried as it is drawn: laid out on this button, breaking between words
    // only, every line must fit (measuring the words alone can differ by a pixel's rounding).
    auto* device = const_cast<ClassicButton*>(this);
    double size = m_fontSize;
    for (; size > kSmallestCaption; size -= 0.5) {
        QTextLayout layout(text(), ClassicCanvas::font(size, scale, QFont::Bold), device);
        QTextOption option(Qt::AlignLeft);
        // WordWrap never cuts a word, so a word too long shows up as a line wider than `room`. The
        // mode used for drawing would break it and hide the misfit.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        bool fits = true;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            fits = fits && line.naturalTextWidth() <= room;
        }
        layout.endLayout();
        if (fits)
            break;
    }
    // The smallest size is taken without a trial. From 12.3 the last size tried is 7.3, the next
    // step gives 6.8, and this lifts it to 7.
    return std::max(size, kSmallestCaption);
}

QStringList ClassicButton::captionLines() const {
    const double scale = ClassicCanvas::scaleFor(this);
    const double margin = kCaptionMargin * scale;
    QTextLayout layout(text(), ClassicCanvas::font(captionFontSize(), scale, QFont::Bold),
                       const_cast<ClassicButton*>(this));
    QStringList captions;
    // A line's text includes the space it was broken at, hence the trimming.
    for (const QTextLine& line : layOut(layout, width() - 2 * margin, maxCaptionLines(), captionWraps()))
        captions.append(text().mid(line.textStart(), line.textLength()).trimmed());
    return captions;
}

bool ClassicButton::captionWraps() const { return text() != u"Fechar"; }

QSize ClassicButton::sizeHint() const {
    return QSize(120, 45);
}

void ClassicButton::tapped() {
    // The action may give the button a new one, or have it replaced: it runs from a copy.
    if (const std::function<void()> onTap = m_onTap)
        onTap();
}

void ClassicButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    if (m_child)
        m_child->setGeometry(rect());
}

void ClassicButton::paintEvent(QPaintEvent*) {
    const double scale = ClassicCanvas::scaleFor(this);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius * scale, kCornerRadius * scale);
    // The sheet is three buttons high; the clip also gives it the rounded corners.
    painter.setClipPath(clip);

    const QPixmap pixmap = sheet(m_sprite);
    if (!pixmap.isNull())
        painter.drawPixmap(spriteRect(), pixmap, QRectF(pixmap.rect()));
    if (m_child || text().isEmpty())
        return;

    const QFont font = ClassicCanvas::font(captionFontSize(), scale, QFont::Bold);
    const double margin = kCaptionMargin * scale;
    const QRectF box = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    QTextLayout layout(text(), font, this);
    const QList<QTextLine> lines = layOut(layout, box.width(), maxCaptionLines(), captionWraps());
    const double lineHeight = font.pixelSize() * kLineHeight;
    const double textHeight = lineHeight * lines.size();
    // Centres the whole block: with a 12 pixel font at scale 1 two lines take 26.88, so in a
    // button 45 high (box 3 to 42) the first starts at 9.06.
    double y = box.top() + (box.height() - textHeight) / 2.0;
    for (QTextLine line : lines) {
        // Centre each line's own ink in its line box of 1.12 times the font size.
        const double top = y + (lineHeight - line.height()) / 2.0;
        const double left = box.left() + (box.width() - line.naturalTextWidth()) / 2.0;
        // draw() adds the line's own position to the point given, so that position must be zero.
        // The shadow goes first, one canvas unit right and down, and the caption covers it.
        line.setPosition(QPointF(0, 0));
        painter.setPen(kShadowColour);
        line.draw(&painter, QPointF(left + scale, top + scale));
        painter.setPen(kCaptionColour);
        line.draw(&painter, QPointF(left, top));
        y += lineHeight;
    }
}
