#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "services/kanban/kanban_board.h"
#include "services/kanban/kanban_card.h"
#include "services/row.h"

// How the board screen filters, orders and moves cards, without widgets.
namespace KanbanBoardView {

struct Filter {
    QString priority;  // empty: every priority
    double minimumProgress = 0;
    QString text;  // not trimmed; empty matches every card
};

bool matches(const KanbanCard& card, const Filter& filter);

// The cards of one column in display order: filtered when `hideNonMatching`, reversed
// when `reversed`, then rotated so that offset 1 shows the second card first.
QList<KanbanCard> columnCards(const KanbanBoard& board, const Filter& filter, bool hideNonMatching, bool reversed,
                              int rotation);

// The boards a card may go to: every loaded board whose id is among the destinations of
// the card's own board, in board-list order.
QList<KanbanBoard> moveTargets(const QList<KanbanBoard>& boards, const KanbanCard& card);
// Whether a card dragged from its board may be dropped on `target`.
bool accepts(const QList<KanbanBoard>& boards, const KanbanCard& card, const QString& target);

// The fields of Kanban.Query, after the dates have been checked: NorvaneException
// "Verifique o intervalo de datas." when a date does not read or the begin is after the end.
Row queryFields(const QString& templateCode, const QString& user, const QString& begin, const QString& end,
                bool openOnly);

// The template options of the lookup rows ("Kind" "Template").
QList<Row> templates(const QList<Row>& lookups);

}  // namespace KanbanBoardView
