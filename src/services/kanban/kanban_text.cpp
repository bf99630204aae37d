/*
 * Strips tags first and decodes entities afterwards, so that an escaped "&lt;b&gt;" ends up as the
 * visible text "<b>" and is not removed as a tag.
 */
#include "services/kanban/kanban_text.h"

QString kanbanText(const JsonTextValue& value) { return kanbanText(value.textForm(QString())); }

QString kanbanText(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'<') {
            const qsizetype close = text.indexOf(u'>', i + 1);
            // A "<" without a later ">" stays in the text.
            if (close >= 0) {
                i = close + 1;
                continue;
            }
        }
        out += text.at(i++);
    }
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return out.trimmed();
}
