#pragma once

#include <QString>

#include "services/json_text_value.h"

// The lenient reader of JsonTextValue, for the board list the back office sends:
// object-literal text close to JSON (bare-word keys, texts in single quotes, a comma
// before a closing bracket allowed). Numbers are read as JsonTextValue::number reads them.
// Every rejection is the one format error "Dados Kanban inválidos" with the offset where
// the reader stood. A value may stand at most 40 levels deep (the top value is level 1);
// the limit is checked before a deeper value is read.
class KanbanLiteral {
public:
    static constexpr int maxDepth = 40;

    static JsonTextValue parse(const QString& text);

private:
    explicit KanbanLiteral(const QString& text) : m_text(text) {}

    JsonTextValue value();
    JsonTextValue object();
    JsonTextValue list();
    QString string();
    JsonTextValue scalar();
    void space();
    bool take(QChar token);
    bool atEnd() const { return m_position >= m_text.size(); }
    [[noreturn]] void fail() const;

    const QString& m_text;
    qsizetype m_position = 0;
    int m_depth = 0;
};
