#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>
#include <functional>

#include "services/kanban/kanban_board.h"
#include "services/kanban/kanban_card.h"

class ClockTimer;
class QMimeData;

// One card on a board column: its colour band, dates, label, description, progress and
// the row with the lock, the move menu and "Abrir cartão". A card that does not match the
// filter is dimmed and does not open on a click. While the board is not busy the card can
// be dragged onto another column: pressed and moved, or held for half a second.
class KanbanCardTile : public QFrame {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const KanbanCard&)> open;
        std::function<void(const KanbanCard&, const KanbanBoard&)> move;
    };

    KanbanCardTile(const KanbanCard& card, bool matching, bool busy, const QList<KanbanBoard>& targets,
                   Actions actions, QWidget* parent = nullptr);

    const KanbanCard& card() const { return m_card; }
    bool matching() const { return m_matching; }

    // What a drag of `card` carries.
    static QMimeData* mimeData(const KanbanCard& card);
    static constexpr const char* mimeType = "application/x-norvane-kanban-card";
    // The card id and board id a drag carries; false when it carries no card.
    static bool readMime(const QMimeData* data, QString* cardId, QString* boardId);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startDrag();

    KanbanCard m_card;
    bool m_matching = true;
    bool m_busy = false;
    Actions m_actions;
    QPoint m_pressAt;
    bool m_pressed = false;
    ClockTimer* m_longPress = nullptr;
};
