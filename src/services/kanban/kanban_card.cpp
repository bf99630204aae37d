/*
 * Interprets the members of one card at each call, passing texts other than the id through
 * kanbanText, so the flags and the progress are judged on the converted text.
 */
#include "services/kanban/kanban_card.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "services/kanban/kanban_text.h"

QString KanbanCard::id() const { return m_values.text(u"id"); }

QString KanbanCard::text(QStringView key) const { return kanbanText(m_values.value(key)); }

QString KanbanCard::label() const {
    const QString label = text(u"label");
    return label.isEmpty() ? text(u"title") : label;
}

double KanbanCard::progress() const {
    bool ok = false;
    // The C locale reads a point and an exponent, never a comma or group separators.
    const double value = QLocale::c().toDouble(text(u"progress"), &ok);
    // Positive infinity becomes 100, while negative infinity, NaN and unreadable text become 0;
    // NaN must be caught here because clamping would not remove it.
    if (!ok || !std::isfinite(value))
        return ok && value > 0 ? 100.0 : 0.0;
    return std::clamp(value, 0.0, 100.0);
}

bool KanbanCard::locked() const { return waiting() || canceled(); }

bool KanbanCard::waiting() const { return text(u"Wait").toLower() == u"yes"; }

bool KanbanCard::canceled() const { return text(u"Canceled").toLower() == u"yes"; }
