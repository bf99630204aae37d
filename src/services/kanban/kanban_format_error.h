#pragma once

#include <QString>

#include "services/base/format_exception.h"

// A kanban payload the reader rejects: "Dados Kanban inválidos", with the whole text and
// the offset (in UTF-16 code units) at which the reader stood.
class KanbanFormatError : public FormatException {
public:
    KanbanFormatError(QString source, qsizetype offset);

    const QString& source() const { return m_source; }
    qsizetype offset() const { return m_offset; }

private:
    QString m_source;
    qsizetype m_offset = 0;
};
