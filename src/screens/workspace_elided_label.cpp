/*
 * Lets layouts shrink a label far below its text and shortens the text anew at each paint, so
 * widening the label brings the words back.
 */
#include "screens/workspace_elided_label.h"

#include <QPainter>
#include <QStyle>

WorkspaceElidedLabel::WorkspaceElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Just room for the ellipsis and 4 pixels; QLabel's own minimum would hold the whole text.
QSize WorkspaceElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) + 4,
                 QLabel::minimumSizeHint().height());
}

void WorkspaceElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
