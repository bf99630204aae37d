/*
 * Shows a short text and hides it when a single-shot timer runs out. showText() leaves the
 * position to whoever placed the label, while showFloating() places it over its parent.
 */
#include "widgets/entity_snack_bar.h"

#include <algorithm>
#include <chrono>

#include "services/clock_timer.h"

EntitySnackBar::EntitySnackBar(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("background: #323232; color: white; padding: 8px; border-radius: 4px;"));
    hide();
    m_timer = new ClockTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &QWidget::hide);
}

void EntitySnackBar::showText(const QString& text) {
    setText(text);
    show();
    m_timer->start(std::chrono::milliseconds(shownMs));
}

void EntitySnackBar::showFloating(const QString& text) {
    setText(text);
    if (QWidget* over = parentWidget()) {
        // Leaves 24 pixels on each side: a parent 400 wide allows 352, and a very narrow one still
        // gets 120.
        setMaximumWidth(std::max(120, over->width() - 48));
        // The size must be settled first, as the position below is computed from it.
        adjustSize();
        move((over->width() - width()) / 2, over->height() - height() - 24);
    }
    raise();
    show();
    m_timer->start(std::chrono::milliseconds(shownMs));
}

// Also empty while a parent is hidden, since isVisible() needs the ancestors shown too.
QString EntitySnackBar::shownText() const { return isVisible() ? text() : QString(); }
