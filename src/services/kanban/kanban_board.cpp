/*
 * Translates one board object into what the screen needs, reading the stored members again on each
 * call and caching nothing, so a caller that needs the card list repeatedly does well to keep it.
 */
#include "services/kanban/kanban_board.h"

#include "services/kanban/kanban_text.h"

QString KanbanBoard::id() const { return m_values.text(u"id"); }

QString KanbanBoard::title() const { return kanbanText(m_values.value(u"title")); }

QList<KanbanCard> KanbanBoard::cards() const {
    QList<KanbanCard> cards;
    // Read once before the loop, since it is the same for each card.
    const QString board = id();
    for (const JsonTextValue& element : m_values.value(u"item").toList()) {
        if (element.isObject())
            cards.append(KanbanCard(KanbanObject(element.toObject()), board));
    }
    return cards;
}

QStringList KanbanBoard::destinations() const {
    QStringList ids;
    for (const JsonTextValue& element : m_values.value(u"dragTo").toList())
        ids.append(element.textForm());
    return ids;
}

QString KanbanBoard::capacity() const { return m_values.text(u"max"); }

QString KanbanBoard::color() const { return m_values.text(u"color", QStringLiteral("Navy")); }
