/*
 * Works on lists of boards and cards held by the caller and returns new lists, keeping no state
 * between calls. A column is built from its board by filtering, reversing and rotating, in that
 * order. Moves are decided by finding the card's own board through its board id and reading that
 * board's destinations. The query part checks the date range before it builds the request fields.
 */
#include "services/kanban/kanban_board_view.h"

#include <QDateTime>
#include <algorithm>
#include <optional>

#include "services/norvane_exception.h"

namespace KanbanBoardView {

bool matches(const KanbanCard& card, const Filter& filter) {
    if (!filter.priority.isEmpty() && card.text(u"priority").toLower() != filter.priority.toLower())
        return false;
    if (card.progress() < filter.minimumProgress)
        return false;
    // The three texts are joined by spaces, so a search text holding a space can also match across
    // the end of one and the start of the next.
    const QString haystack =
        (card.label() + u' ' + card.text(u"description") + u' ' + card.text(u"title")).toLower();
    return haystack.contains(filter.text.toLower());
}

QList<KanbanCard> columnCards(const KanbanBoard& board, const Filter& filter, bool hideNonMatching, bool reversed,
                              int rotation) {
    QList<KanbanCard> cards;
    for (const KanbanCard& card : board.cards()) {
        if (!hideNonMatching || matches(card, filter))
            cards.append(card);
    }
    if (reversed)
        std::reverse(cards.begin(), cards.end());
    const qsizetype n = cards.size();
    if (n == 0)
        return cards;
    // The remainder of a negative number is negative in C++, hence the second addition: with 5
    // cards, -1 becomes 4 and shows the last card first, while 7 becomes 2.
    const qsizetype start = ((rotation % n) + n) % n;
    QList<KanbanCard> rotated;
    rotated.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        rotated.append(cards.at((start + i) % n));
    return rotated;
}

QList<KanbanBoard> moveTargets(const QList<KanbanBoard>& boards, const KanbanCard& card) {
    QStringList destinations;
    for (const KanbanBoard& board : boards) {
        // The first board with the card's board id decides; without one the destinations stay
        // empty and no target is offered.
        if (board.id() == card.boardId()) {
            destinations = board.destinations();
            break;
        }
    }
    QList<KanbanBoard> targets;
    for (const KanbanBoard& board : boards) {
        if (destinations.contains(board.id()))
            targets.append(board);
    }
    return targets;
}

bool accepts(const QList<KanbanBoard>& boards, const KanbanCard& card, const QString& target) {
    for (const KanbanBoard& board : boards) {
        // Checks only the id list of the card's board, so unlike moveTargets it does not require
        // the target to be among the loaded boards.
        if (board.id() == card.boardId())
            return board.destinations().contains(target);
    }
    return false;
}

namespace {

std::optional<QDateTime> readDate(const QString& text) {
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        // A text that reads only as a day counts as midnight local time.
        date = QDateTime(day, QTime(0, 0));
    }
    return date;
}

}  // namespace

Row queryFields(const QString& templateCode, const QString& user, const QString& begin, const QString& end,
                bool openOnly) {
    const std::optional<QDateTime> from = readDate(begin);
    const std::optional<QDateTime> to = readDate(end);
    // Equal dates pass. The row below carries the texts as they were given, not the parsed dates.
    if (!from || !to || *from > *to)
        throw NorvaneException(QStringLiteral("Verifique o intervalo de datas."), QStringLiteral("SERVICE_ERROR"), false);
    return Row{{QStringLiteral("Cards"), templateCode},  {QStringLiteral("User"), user},
               {QStringLiteral("Begin"), begin},         {QStringLiteral("End"), end},
               {QStringLiteral("Open"), openOnly ? QStringLiteral("1") : QStringLiteral("0")},
               {QStringLiteral("Agenda"), QStringLiteral("0")}};
}

QList<Row> templates(const QList<Row>& lookups) {
    QList<Row> rows;
    for (const Row& row : lookups) {
        if (row.value(u"Kind") == u"Template")
            rows.append(row);
    }
    return rows;
}

}  // namespace KanbanBoardView
