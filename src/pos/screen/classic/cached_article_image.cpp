/*
 * Shows an article's picture above its caption and loads the picture when the widget is first
 * shown. start() numbers each request, load() waits for the cache, and settle() accepts an outcome
 * only while its number is the current one, so a late answer cannot replace a newer picture.
 * m_state tells paintEvent whether to draw the picture, the plain icon while waiting, or the
 * crossed-out icon.
 */
#include "pos/screen/classic/cached_article_image.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

#include "pos/services/image_cache/product_image_cache.h"
#include "pos/widgets/classic_canvas.h"
#include "services/base/norvane_log.h"

namespace {

const QColor kCaptionColour(0x55, 0x55, 0x55);
const QColor kIconColour(0x9a, 0x9e, 0xab);
const QColor kBrokenColour(0xc0, 0x4a, 0x3a);

// A picture frame with a hill and a sun; crossed out for a broken picture.
void drawIcon(QPainter& painter, const QRectF& area, bool broken) {
    // The other measures are fractions of side, so the icon scales as a whole. An area of 100 by
    // 50 gives a side of 30 and a frame of 30 by 24.
    const double side = std::min(area.width(), area.height()) * 0.6;
    // Also covers the area of no height that pictureArea gives for a very low widget.
    if (side <= 2.0)
        return;
    const QRectF frame(area.center() - QPointF(side / 2, side * 0.4), QSizeF(side, side * 0.8));
    QPen pen(kIconColour, std::max(1.0, side / 14.0));
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, side / 12, side / 12);
    QPainterPath hill;
    hill.moveTo(frame.left() + side * 0.1, frame.bottom() - side * 0.1);
    hill.lineTo(frame.left() + side * 0.38, frame.top() + side * 0.38);
    hill.lineTo(frame.left() + side * 0.58, frame.top() + side * 0.55);
    hill.lineTo(frame.left() + side * 0.72, frame.top() + side * 0.45);
    hill.lineTo(frame.right() - side * 0.1, frame.bottom() - side * 0.1);
    painter.drawPath(hill);
    painter.drawEllipse(QPointF(frame.right() - side * 0.25, frame.top() + side * 0.22), side * 0.08, side * 0.08);
    if (broken) {
        painter.setPen(QPen(kBrokenColour, std::max(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(frame.topLeft() + QPointF(side * 0.05, 0), frame.bottomRight() - QPointF(side * 0.05, 0));
    }
}

}  // namespace

CachedArticleImage::CachedArticleImage(const QString& imageScope, const ClassicArticle& article,
                                       ProductImageCache* cache, QWidget* parent)
    : QWidget(parent), m_scope(imageScope), m_article(article), m_cache(cache) {
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CachedArticleImage::setArticle(const QString& imageScope, const ClassicArticle& article) {
    // Must be worked out before the members are overwritten. A change of description alone only
    // repaints, and before the first show nothing is loaded, since start() will use the article
    // stored by then.
    const bool reload = imageScope != m_scope || article.imageUri != m_article.imageUri;
    m_scope = imageScope;
    m_article = article;
    if (reload && m_state != State::notStarted)
        start();
    update();
}

void CachedArticleImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A later show does not load again, because start() has moved the state on.
    if (m_state == State::notStarted)
        start();
}

void CachedArticleImage::start() {
    // Raising the number outdates a load that is still running; its settle() call will then return
    // at once.
    const int request = ++m_request;
    m_picture = QImage();
    m_state = State::loading;
    update();
    if (!m_article.imageUri) {
        settle(request, State::broken);
        return;
    }
    // The task is not awaited: the load goes on by itself and reports through settle().
    load(request, m_scope, *m_article.imageUri);
}

// The key and address are taken by value, so they outlive the wait even if setArticle replaces the
// article meanwhile.
QCoro::Task<void> CachedArticleImage::load(int request, QString key, QUrl address) {
    // The widget may be destroyed during the wait. The pointer then turns null, so it is tested
    // before members are used again, in the failure branch too.
    QPointer<CachedArticleImage> self(this);
    ProductImageCache& cache = m_cache ? *m_cache : ProductImageCache::shared();
    try {
        QCoro::Task<QByteArray> loading = cache.load(key, address);
        const QByteArray bytes = co_await loading;
        if (!self)
            co_return;
        // Bytes that cannot be decoded give a null image, which counts as a broken picture.
        const QImage picture = QImage::fromData(bytes);
        settle(request, picture.isNull() ? State::broken : State::shown, picture);
    } catch (const std::exception&) {
        qCWarning(lcOutput).noquote()
            << "article image not loaded, broken picture shown:" << NorvaneLog::currentFailure();
        // Any failure of the load (address, network, size, type) shows the broken picture.
        if (self)
            settle(request, State::broken);
    }
}

void CachedArticleImage::settle(int request, State state, QImage picture) {
    if (request != m_request)
        return;  // replaced meanwhile
    m_state = state;
    m_picture = std::move(picture);
    update();
    // Sent for a broken picture as well as a shown one, but not for an outdated request.
    emit settled();
}

QRectF CachedArticleImage::captionArea() const {
    const double scale = ClassicCanvas::scaleFor(this);
    const QFontMetricsF metrics(ClassicCanvas::font(captionSize, scale, QFont::Bold));
    const double margin = 3.0 * scale;
    // Two lines are reserved even for a short description, so the picture area does not depend on
    // the text.
    const double h = metrics.lineSpacing() * 2.0;
    return QRectF(margin, height() - margin - h, width() - 2 * margin, h);
}

QRectF CachedArticleImage::pictureArea() const {
    const double margin = 3.0 * ClassicCanvas::scaleFor(this);
    // Keeps the height from turning negative when the caption takes up the whole widget.
    return QRectF(margin, margin, width() - 2 * margin, std::max(0.0, captionArea().top() - 2 * margin));
}

void CachedArticleImage::paintEvent(QPaintEvent*) {
    const double scale = ClassicCanvas::scaleFor(this);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF area = pictureArea();
    if (m_state == State::shown) {
        // The picture is fitted whole and centred: 200 by 100 in an area of 80 by 80 becomes 80 by
        // 40. Smaller pictures are enlarged.
        const QSizeF fitted = QSizeF(m_picture.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        painter.drawImage(target, m_picture, QRectF(m_picture.rect()));
    } else {
        drawIcon(painter, area, m_state == State::broken);
    }

    // The description, centred, bold, at most two lines (the second elided).
    const QFont font = ClassicCanvas::font(captionSize, scale, QFont::Bold);
    const QRectF caption = captionArea();
    // The layout only finds where the lines break; the text is drawn line by line further down.
    QTextLayout layout(m_article.description, font, this);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(caption.width());
        lines.append(line);
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    painter.setPen(kCaptionColour);
    painter.setFont(font);
    // Centres the lines in the space for two, so a single line starts half a line lower.
    double y = caption.top() + (caption.height() - metrics.lineSpacing() * lines.size()) / 2.0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString text = m_article.description.mid(lines[i].textStart(), lines[i].textLength()).trimmed();
        // When text is left over after the last line, everything from that line's start is elided
        // to the caption width, so the ellipsis shows the cut.
        if (i == lines.size() - 1 && lines[i].textStart() + lines[i].textLength() < m_article.description.size())
            text = metrics.elidedText(m_article.description.mid(lines[i].textStart()).trimmed(), Qt::ElideRight,
                                      caption.width());
        painter.drawText(QRectF(caption.left(), y, caption.width(), metrics.lineSpacing()), Qt::AlignCenter, text);
        y += metrics.lineSpacing();
    }
}
