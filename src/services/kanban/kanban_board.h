#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "services/kanban/kanban_card.h"
#include "services/kanban/kanban_object.h"

// One board of a board template, shown as one column: a read-only view over one board
// object of the board payload.
class KanbanBoard {
public:
    KanbanBoard() = default;
    explicit KanbanBoard(KanbanObject values) : m_values(std::move(values)) {}

    QString id() const;
    QString title() const;
    // The cards of "item" that are objects, in order, each with this board's id.
    QList<KanbanCard> cards() const;
    // "dragTo": the ids of the boards a card of this board may be moved to.
    QStringList destinations() const;
    // "max": shown, never enforced.
    QString capacity() const;
    QString color() const;

    const KanbanObject& values() const { return m_values; }

private:
    KanbanObject m_values;
};
