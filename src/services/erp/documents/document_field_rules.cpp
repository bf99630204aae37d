/*
 * Turns typed text into dates, times and header lines without ever throwing: each rule trims,
 * matches a pattern or splits, and reports failure through an invalid value, a message or a
 * fallback. The validators and the date picker share one strict date parser, so a date accepted by
 * validation also opens the picker on that day. Nothing is kept between calls except compiled
 * patterns.
 */
#include "services/erp/documents/document_field_rules.h"

#include <QRegularExpression>

namespace DocumentFieldRules {

QDate strictDate(const QString& text) {
    // The pattern fixes digit counts and QDate rejects impossible days: "2024-2-5" fails here,
    // while "2023-02-29" passes here and yields an invalid date below.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

std::optional<QString> dateError(const QString& text, bool required) {
    const QString trimmed = text.trimmed();
    // Blank text is settled before parsing, because the strict parser would report it as a
    // malformed date even in an optional field.
    if (trimmed.isEmpty())
        return required ? std::optional<QString>(QStringLiteral("Obrigatório")) : std::nullopt;
    if (!strictDate(trimmed).isValid())
        return QStringLiteral("Use uma data válida (aaaa-mm-dd)");
    return std::nullopt;
}

std::optional<QString> timeError(const QString& text) {
    // Two hour digits are required, so "9:05" and "24:00" fail while "23:59:59" passes.
    static const QRegularExpression pattern(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d(?::[0-5]\\d)?$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || pattern.match(trimmed).hasMatch())
        return std::nullopt;
    return QStringLiteral("Use uma hora válida (hh:mm)");
}

QDate pickerDate(const QString& text, QDate today) {
    const QString trimmed = text.trimmed();
    QDate date = strictDate(trimmed);
    if (date.isValid())
        return date;
    static const QRegularExpression slashed(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    static const QRegularExpression spaced(QStringLiteral("^(\\d{2}) / (\\d{2}) / (\\d{4})$"));
    for (const QRegularExpression* pattern : {&slashed, &spaced}) {
        const QRegularExpressionMatch match = pattern->match(trimmed);
        if (match.hasMatch()) {
            // The captures run day, month, year and are reversed for QDate. A match such as
            // "31/02/2024" is still no date, so the search goes on and ends at today.
            date = QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
            if (date.isValid())
                return date;
        }
    }
    return today;
}

QDate firstPickerDate() { return QDate(2000, 1, 1); }

QDate lastPickerDate() { return QDate(2100, 1, 1); }

// With `now` at 10:47, "8:xx" gives 08:47, "14" gives 14:47 and "25:10" gives 10:47.
QTime pickerTime(const QString& text, QTime now) {
    const QStringList parts = text.trimmed().split(u':');
    bool ok = false;
    int hour = parts.value(0).toInt(&ok);
    if (!ok)
        hour = now.hour();
    int minute = now.minute();
    if (parts.size() > 1) {
        const int read = parts.at(1).toInt(&ok);
        if (ok)
            minute = read;
    }
    const QTime time(hour, minute);
    // Numbers outside a clock's range open the picker on the present time.
    return time.isValid() ? time : QTime(now.hour(), now.minute());
}

QString timeText(QTime time) {
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString plainHeaderText(const QString& html) {
    QString text = html.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression br(QStringLiteral("<\\s*br\\s*/?\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closing(QStringLiteral("</\\s*(p|div|tr)\\s*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression breakSpace(QStringLiteral("\\n\\s+"));
    // Line-breaking tags must be replaced before the general tag pattern, which would turn them
    // into blanks. "<p>A</p><p>B &amp; C</p>" becomes "A", a line break, then "B & C".
    text.replace(br, QStringLiteral("\n"));
    text.replace(closing, QStringLiteral("\n"));
    text.replace(tag, QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(blanks, QStringLiteral(" "));
    text.replace(breakSpace, QStringLiteral("\n"));
    return text.trimmed();
}

QStringList headerLines(const QString& html) {
    QStringList lines;
    // Splitting an empty text still yields one empty piece; the check below drops it, so a blank
    // header gives no lines.
    for (const QString& line : plainHeaderText(html).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

}  // namespace DocumentFieldRules
