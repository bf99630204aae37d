/*
 * Handles drag and drop for one board column. Each event reads the card and its board of origin
 * from the mime data and asks the accept callback again, so a drop is judged afresh and not by the
 * earlier enter. A missing accept callback refuses every card.
 */
#include "screens/workspace/kanban/kanban_board_column.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include "screens/workspace/kanban/kanban_card_tile.h"

KanbanBoardColumn::KanbanBoardColumn(QString boardId, Accepts accepts, Dropped dropped, QWidget* parent)
    : QFrame(parent), m_boardId(std::move(boardId)), m_accepts(std::move(accepts)), m_dropped(std::move(dropped)) {
    setObjectName(QStringLiteral("kanbanBoard-") + m_boardId);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setHighlighted(false);
}

// The rule is bound to the object name so that the colour stays off child widgets. The name must
// therefore be set before the first call.
void KanbanBoardColumn::setHighlighted(bool on) {
    m_highlighted = on;
    setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border-radius:8px;}")
                      .arg(objectName(), on ? QStringLiteral("#D4ECEF") : QStringLiteral("#F9F9FC")));
}

void KanbanBoardColumn::dragEnterEvent(QDragEnterEvent* event) {
    QString card;
    QString board;
    if (KanbanCardTile::readMime(event->mimeData(), &card, &board) && m_accepts && m_accepts(card, board)) {
        event->acceptProposedAction();
        setHighlighted(true);
        return;
    }
    event->ignore();
}

void KanbanBoardColumn::dragMoveEvent(QDragMoveEvent* event) {
    QString card;
    QString board;
    if (KanbanCardTile::readMime(event->mimeData(), &card, &board) && m_accepts && m_accepts(card, board))
        event->acceptProposedAction();
    else
        event->ignore();
}

void KanbanBoardColumn::dragLeaveEvent(QDragLeaveEvent* event) {
    setHighlighted(false);
    QFrame::dragLeaveEvent(event);
}

void KanbanBoardColumn::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight is cleared here, also for a refused
    // card.
    setHighlighted(false);
    QString card;
    QString board;
    if (!KanbanCardTile::readMime(event->mimeData(), &card, &board) || !m_accepts || !m_accepts(card, board)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (m_dropped)
        m_dropped(card, board);
}
