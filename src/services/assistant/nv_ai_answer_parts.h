#pragma once

#include <QString>

// An assistant entry's text cut at its first sources heading ("Fontes:", "Fonte e
// relevância:", "Referências:" and the like, in any case): the body before it and the
// sources from the heading on.
struct NvAiAnswerParts {
    QString body;
    QString sources;  // "" without a heading

    static NvAiAnswerParts fromText(const QString& text);
};
