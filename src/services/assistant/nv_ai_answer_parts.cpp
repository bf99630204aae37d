/*
 * Cuts a text in two at its first sources heading, dropping nothing: body and sources joined give
 * the text back.
 */
#include "services/assistant/nv_ai_answer_parts.h"

#include <QRegularExpression>

NvAiAnswerParts NvAiAnswerParts::fromText(const QString& text) {
    // The colon is required, so the word "fontes" within a sentence does not cut the text.
    static const QRegularExpression heading(
        QStringLiteral("\\b(fontes?\\s+e\\s+relev[âa]ncia|fontes?|refer[êe]ncias?)\\s*:"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = heading.match(text);
    if (!match.hasMatch())
        return {text, QString()};
    return {text.left(match.capturedStart()), text.mid(match.capturedStart())};
}
