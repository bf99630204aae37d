#pragma once

#include <QString>

#include "services/kanban/kanban_object.h"

// One kanban card: a read-only view over one card object of a board, and the id of the
// board that listed it (empty for a card just created that no board has listed yet).
class KanbanCard {
public:
    KanbanCard() = default;
    KanbanCard(KanbanObject values, QString boardId) : m_values(std::move(values)), m_boardId(std::move(boardId)) {}

    QString id() const;
    const QString& boardId() const { return m_boardId; }
    // kanbanText of the value under `key`.
    QString text(QStringView key) const;
    QString label() const;
    // "progress" read as a decimal number with a point, 0 when unreadable, within 0..100.
    double progress() const;
    // "Wait" or "Canceled" is "yes" (any case).
    bool locked() const;
    bool waiting() const;
    bool canceled() const;

    const KanbanObject& values() const { return m_values; }

private:
    KanbanObject m_values;
    QString m_boardId;
};
