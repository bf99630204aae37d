/*
 * Escapes the text before adding its own marks, so only those act as markup.
 */
#include "models/plain_tool_tip.h"

QString plainToolTip(const QString& text) {
    if (text.isEmpty())
        return {};
    QString escaped = text.toHtmlEscaped();
    // Replaced first, so a Windows line ending gives one break, not two.
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    escaped.replace(u'\r', u'\n');
    escaped.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}
