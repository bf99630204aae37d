/*
 * Stores its own copy of the rejected text, which therefore outlives the reader.
 */
#include "services/kanban/kanban_format_error.h"

#include <utility>

KanbanFormatError::KanbanFormatError(QString source, qsizetype offset)
    : FormatException(QStringLiteral("Dados Kanban inválidos")), m_source(std::move(source)), m_offset(offset) {}
