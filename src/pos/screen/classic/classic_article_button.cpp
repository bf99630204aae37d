/*
 * Draws an article button's content and counts its taps in a badge. Each tap goes through tap(),
 * which raises the count, restarts the pop animation and the burst timer, and runs the action
 * last. The frame timer repaints the badge until the pop is over; the burst timer's end clears the
 * count and hides the badge. The badge widget keeps no count or scale of its own but asks the
 * button for them at each paint.
 */
#include "pos/screen/classic/classic_article_button.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

#include "pos/screen/classic/cached_article_image.h"
#include "pos/widgets/classic_canvas.h"
#include "services/clock.h"
#include "services/clock_timer.h"

using namespace std::chrono_literals;

namespace {

constexpr double kBadgeInset = 5.0;
constexpr double kBadgeFontSize = 14.0;
constexpr double kBadgePaddingX = 7.0;
constexpr double kBadgePaddingY = 2.0;
// Gives about 13 repaints during the 210 ms pop.
constexpr auto kFrame = 16ms;
const QColor kBadgeColour(0xf5, 0x8a, 0x07);
const QColor kBadgeShadow(0, 0, 0, 60);
const QColor kCaptionColour(0x55, 0x55, 0x55);

// One feedback shared by all the article buttons, created at first use. It starts empty, and tap()
// skips it while it is.
std::function<void()>& selectionFeedback() {
    static std::function<void()> feedback;
    return feedback;
}

QFont badgeFont(double scale) {
    return ClassicCanvas::font(kBadgeFontSize, scale, QFont::Black);
}

}  // namespace

// The label in bold, centred, as the button's content when there is no picture.
class ClassicArticleButton::Caption : public QWidget {
public:
    explicit Caption(QString text) : m_text(std::move(text)) {}
    void setText(const QString& text) {
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double scale = ClassicCanvas::scaleFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(ClassicCanvas::font(captionSize, scale, QFont::Bold));
        painter.setPen(kCaptionColour);
        const double margin = 3.0 * scale;
        painter.drawText(QRectF(rect()).adjusted(margin, margin, -margin, -margin),
                         Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
};

// The "+N" pill, drawn at the button's badge scale about its own centre.
class ClassicArticleButton::Badge : public QWidget {
public:
    explicit Badge(ClassicArticleButton* button) : QWidget(button), m_button(button) {
        // The badge takes no mouse events, so a tap on it reaches what lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QString text = m_button->badgeText();
        const double factor = m_button->badgeScale();
        if (text.isEmpty() || factor <= 0.0)
            return;
        const double scale = ClassicCanvas::scaleFor(this);
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // The widget is one scaled pixel wider and taller than the pill, to leave room for the
        // shadow drawn below it; that pixel is taken off again here.
        const QRectF pill = QRectF(rect()).adjusted(0, 0, -scale, -scale);
        // Moving the pill's centre to the origin, scaling and moving back makes the pill grow from
        // its centre and not from its corner.
        painter.translate(pill.center());
        painter.scale(factor, factor);
        painter.translate(-pill.center());
        const double radius = pill.height() / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBadgeShadow);
        painter.drawRoundedRect(pill.translated(0, scale), radius, radius);
        painter.setBrush(kBadgeColour);
        painter.drawRoundedRect(pill, radius, radius);
        painter.setPen(Qt::white);
        painter.setFont(badgeFont(scale));
        painter.drawText(pill, Qt::AlignCenter, text);
    }

private:
    ClassicArticleButton* m_button;
};

ClassicArticleButton::ClassicArticleButton(const QString& label, const QString& sprite, std::function<void()> onTap,
                                           CachedArticleImage* image, QWidget* parent)
    : ClassicButton(label, sprite, {}, parent),
      m_action(std::move(onTap)),
      m_image(image),
      m_badge(new Badge(this)),
      m_badgeTimer(new ClockTimer(this)),
      m_frameTimer(new ClockTimer(this)) {
    setFontSize(captionSize);
    // The counting handler is set only when there is an action, so tap() can call its copy without
    // testing it.
    if (m_action)
        setOnTap([this] { tap(); });
    if (m_image) {
        setChild(m_image);
    } else {
        m_caption = new Caption(label);
        setChild(m_caption);
    }
    m_badge->hide();
    // The badge was created before the content widget, so it is raised to lie over it.
    m_badge->raise();
    m_badgeTimer->setSingleShot(true);
    connect(m_badgeTimer, &ClockTimer::timeout, this, &ClassicArticleButton::endBurst);
    m_frameTimer->setInterval(kFrame);
    connect(m_frameTimer, &ClockTimer::timeout, this, &ClassicArticleButton::stepAnimation);
}

ClassicArticleButton::~ClassicArticleButton() {
    m_badgeTimer->stop();
    m_frameTimer->stop();
}

void ClassicArticleButton::setSelectionFeedback(std::function<void()> feedback) {
    selectionFeedback() = std::move(feedback);
}

void ClassicArticleButton::setLabel(const QString& label) {
    if (label == this->label())
        return;
    ClassicButton::setLabel(label);
    if (m_caption)
        m_caption->setText(label);
    // The count belonged to the old label, so it must not carry over to the article the button now
    // stands for.
    m_badgeTimer->stop();
    m_frameTimer->stop();
    m_animating = false;
    m_tapCount = 0;
    m_badge->hide();
}

QString ClassicArticleButton::badgeText() const {
    return m_tapCount > 0 ? QStringLiteral("+") + QString::number(m_tapCount) : QString();
}

// The share of the pop that has passed: 105 ms after a tap it is 105000 / 210000 = 0.5. The clamp
// also covers a clock that was set back. At rest it is 1, which gives the badge its full size.
double ClassicArticleButton::animationProgress() const {
    if (!m_animating)
        return 1.0;
    const double elapsed = double(Clock::currentMicrosecondsSinceEpoch() - m_animationStart);
    return std::clamp(elapsed / double(std::chrono::microseconds(popDuration).count()), 0.0, 1.0);
}

double ClassicArticleButton::badgeScale() const {
    static const QEasingCurve curve(QEasingCurve::OutBack);
    return curve.valueForProgress(animationProgress());
}

QRectF ClassicArticleButton::badgeRect() const {
    const double scale = ClassicCanvas::scaleFor(this);
    const QFontMetricsF metrics(badgeFont(scale));
    const QString text = badgeText().isEmpty() ? QStringLiteral("+1") : badgeText();
    const double h = metrics.height() + 2.0 * kBadgePaddingY * scale;
    // The pill is never narrower than it is high, so a short text gets a circle. The right edge
    // stays fixed and longer texts grow to the left: in a button 100 wide at scale 1, a pill 30
    // wide starts at 65.
    const double w = std::max(h, metrics.horizontalAdvance(text) + 2.0 * kBadgePaddingX * scale);
    const double inset = kBadgeInset * scale;
    return QRectF(width() - inset - w, inset, w, h);
}

void ClassicArticleButton::resizeEvent(QResizeEvent* event) {
    ClassicButton::resizeEvent(event);
    const double scale = ClassicCanvas::scaleFor(this);
    m_badge->setGeometry(badgeRect().adjusted(0, 0, scale, scale).toAlignedRect());
}

void ClassicArticleButton::tap() {
    m_badgeTimer->stop();
    ++m_tapCount;
    if (const std::function<void()>& feedback = selectionFeedback())
        feedback();
    m_animationStart = Clock::currentMicrosecondsSinceEpoch();
    m_animating = true;
    m_frameTimer->start();
    const double scale = ClassicCanvas::scaleFor(this);
    // Laid out again at each tap, because the text may have become wider, as from "+9" to "+10".
    m_badge->setGeometry(badgeRect().adjusted(0, 0, scale, scale).toAlignedRect());
    m_badge->show();
    m_badge->raise();
    m_badge->update();
    // Started anew by each tap: taps at 0, 500 and 1000 ms count to "+3", and the badge goes at
    // 1650 ms.
    m_badgeTimer->start(burst);
    // The action may replace or remove this button: nothing of it is touched after.
    const std::function<void()> action = m_action;
    // Called through the local copy, since deleting the button would destroy m_action while it is
    // still running.
    action();
}

void ClassicArticleButton::endBurst() {
    m_tapCount = 0;
    m_frameTimer->stop();
    m_animating = false;
    m_badge->hide();
}

void ClassicArticleButton::stepAnimation() {
    if (animationProgress() >= 1.0) {
        m_frameTimer->stop();
        m_animating = false;
    }
    // Also asked for on the last step, when the progress is already 1, so that the badge ends at
    // exactly its full size.
    m_badge->update();
}
