/*
 * Paints a white rounded card with a soft shadow inside the widget's own rectangle, and supplies
 * the style sheet for slim scroll bars.
 */
#include "screens/workspace/workspace_paper.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/norvane_theme.h"

WorkspacePaper::WorkspacePaper(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("nvPaper"));
    setFrameShape(QFrame::NoFrame);
    // The same insets as the card in paintEvent(), one pixel higher than centred to leave room for
    // the lowered shadow; change both together.
    setContentsMargins(shadow, shadow - 1, shadow, shadow + 1);
}

void WorkspacePaper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(shadow, shadow - 1, -shadow, -shadow - 1);
    // A soft shadow: a few widening outlines of falling strength, a little below the card.
    for (int i = shadow; i >= 1; --i) {
        // The alpha is 8 at i = 1 and 4 at i = 3, and would turn negative from i = 6, so `shadow`
        // must not exceed 5.
        QColor tone(0, 0, 0, 10 - 2 * i);
        painter.setPen(QPen(tone, 1));
        painter.setBrush(Qt::NoBrush);
        // At i = shadow the outline's edges fall exactly on the widget's rectangle.
        painter.drawRoundedRect(card.adjusted(-i, -i + 1, i, i + 1), radius + i, radius + i);
    }
    painter.setPen(QPen(NorvaneTheme::surfaceVariant(), 1));
    painter.setBrush(QColor(0xFF, 0xFF, 0xFF));
    // The half-pixel inset puts the one-pixel border on whole pixels, so it stays sharp.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// The 10px bar less 2px margins leaves a 6px handle, which the 3px radius rounds fully.
QString workspaceScrollBarSheet() {
    return QStringLiteral(R"(
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #C3CDCF; border-radius: 3px; min-height: 32px; margin: 2px; }
QScrollBar::handle:horizontal { background: #C3CDCF; border-radius: 3px; min-width: 32px; margin: 2px; }
QScrollBar::handle:hover { background: #9AA6A8; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
}
