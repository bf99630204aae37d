#pragma once

#include <QString>
#include <functional>

#include "pos/screen/classic/classic_sprite_button.h"

class CachedArticleImage;
class ClockTimer;
class QLabel;

// The button of one article in the till's grid: the article's picture or description on
// a sprite button. Each tap pops a badge "+N" in, N counting the taps of the current
// burst; the burst ends 650 ms after its last tap, and the badge goes with it. Every tap
// runs the action, so the badge tells how many units a burst has added.
class ClassicArticleButton : public ClassicButton {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds burst{650};
    static constexpr std::chrono::milliseconds popDuration{210};
    static constexpr double captionSize = 12.0;

    // `image` (taken over) is shown instead of the label when given.
    ClassicArticleButton(const QString& label, const QString& sprite, std::function<void()> onTap = {},
                         CachedArticleImage* image = nullptr, QWidget* parent = nullptr);
    ~ClassicArticleButton() override;

    // A new label ends a running burst at once; the same label keeps it.
    void setLabel(const QString& label);

    int tapCount() const { return m_tapCount; }
    // The badge's text ("+3"); empty while no burst runs.
    QString badgeText() const;
    // The badge's scale now: 0 at a tap, past 1 for a moment, then 1.
    double badgeScale() const;
    // Where the badge is drawn at full size, in the button's pixels.
    QRectF badgeRect() const;
    CachedArticleImage* image() const { return m_image; }

    // The platform's selection-click feedback, given at each counted tap (nothing by
    // default: a desktop has none).
    static void setSelectionFeedback(std::function<void()> feedback);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Badge;
    class Caption;

    void tap();
    void endBurst();
    void stepAnimation();
    double animationProgress() const;

    std::function<void()> m_action;
    CachedArticleImage* m_image = nullptr;
    Caption* m_caption = nullptr;
    Badge* m_badge;
    int m_tapCount = 0;
    ClockTimer* m_badgeTimer;
    ClockTimer* m_frameTimer;
    qint64 m_animationStart = 0;  // microseconds on the program's clock
    bool m_animating = false;
};
