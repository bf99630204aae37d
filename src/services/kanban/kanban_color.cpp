/*
 * Tries the text as six hexadecimal digits first and as a colour name second, so "#FF0000" gives
 * opaque red without reaching the name table.
 */
#include "services/kanban/kanban_color.h"

#include <QHash>

QColor kanbanColor(const QString& text) {
    QString digits = text;
    const qsizetype hash = digits.indexOf(u'#');
    if (hash >= 0)
        digits.remove(hash, 1);
    if (digits.size() == 6) {
        bool ok = true;
        // Each character is checked because toUInt alone would also take a sign, as in "+12345".
        for (const QChar ch : digits) {
            const char16_t c = ch.unicode();
            ok = ok && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        }
        if (ok)
            return QColor::fromRgb(QRgb(0xFF000000u | digits.toUInt(nullptr, 16)));
    }
    static const QHash<QString, QRgb> names = {
        {QStringLiteral("navy"), 0xFF000080},   {QStringLiteral("gray"), 0xFF9E9E9E},
        {QStringLiteral("grey"), 0xFF9E9E9E},   {QStringLiteral("khaki"), 0xFFF0E68C},
        {QStringLiteral("yellow"), 0xFFFFEB3B}, {QStringLiteral("green"), 0xFF4CAF50},
        {QStringLiteral("red"), 0xFFF44336},    {QStringLiteral("blue"), 0xFF2196F3},
        {QStringLiteral("orange"), 0xFFFF9800}, {QStringLiteral("white"), 0xFFFFFFFF},
        {QStringLiteral("black"), 0xFF000000},  {QStringLiteral("pink"), 0xFFE91E63},
        {QStringLiteral("teal"), 0xFF009688},   {QStringLiteral("purple"), 0xFF9C27B0},
    };
    // The lookup uses the original text, not the one without "#", so "#navy" is unknown and gets
    // the default colour.
    return QColor::fromRgb(names.value(text.toLower(), 0xFF1B7485));
}
