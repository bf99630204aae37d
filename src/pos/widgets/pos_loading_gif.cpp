/*
 * Plays an animated picture in a widget that ignores the mouse. The first showEvent decodes the
 * frames once, and from then on a single-shot timer drives next, which advances m_current,
 * repaints and re-arms the timer. Hiding stops the timer but keeps m_current, so showing again
 * resumes at the same frame.
 */
#include "pos/widgets/pos_loading_gif.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>

#include "pos/widgets/classic_canvas.h"
#include "services/clock_timer.h"

namespace {

// A frame without a delay of its own shows as long as browsers show it.
constexpr std::chrono::milliseconds kDefaultDelay{100};
constexpr std::chrono::milliseconds kShortestDelay{20};

}  // namespace

PosLoadingGif::PosLoadingGif(double size, QWidget* parent)
    : QWidget(parent), m_size(size), m_timer(new ClockTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &PosLoadingGif::next);
}

PosLoadingGif::~PosLoadingGif() = default;

void PosLoadingGif::readFrames() {
    m_read = true;
    QImageReader reader(QString::fromLatin1(animation));
    for (;;) {
        const QImage image = reader.read();
        if (image.isNull())
            break;
        const int delay = reader.nextImageDelay();
        // A delay of 10 ms is raised to 20 ms, while 0 or a negative value becomes 100 ms.
        m_frames.append(Frame{image, delay > 0 ? std::max(kShortestDelay, std::chrono::milliseconds(delay))
                                               : kDefaultDelay});
        if (!reader.canRead())
            break;
    }
}

// The first frame sets the proportions for all frames: in a 100-pixel square, a 200 x 100 picture
// is drawn as 100 x 50.
QRectF PosLoadingGif::pictureRect() const {
    const double side = m_size * ClassicCanvas::scaleFor(this);
    QSizeF box(side, side);
    if (!m_frames.isEmpty())
        box = QSizeF(m_frames.first().image.size()).scaled(box, Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - box.width()) / 2.0, (height() - box.height()) / 2.0), box);
}

void PosLoadingGif::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_read)
        readFrames();
    // A single frame needs no timer.
    if (m_frames.size() > 1)
        m_timer->start(m_frames.at(m_current).delay);
}

void PosLoadingGif::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

void PosLoadingGif::next() {
    // Also keeps the modulo below from dividing by zero.
    if (m_frames.size() < 2)
        return;
    m_current = (m_current + 1) % int(m_frames.size());
    update();
    m_timer->start(m_frames.at(m_current).delay);
}

void PosLoadingGif::paintEvent(QPaintEvent*) {
    if (m_frames.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    const QImage& image = m_frames.at(m_current).image;
    painter.drawImage(pictureRect(), image, QRectF(image.rect()));
}
