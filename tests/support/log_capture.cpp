/*
 * Records each Qt log message in a list shared by the whole file while a capture is installed,
 * then passes it to the handler that was there before. The constructor empties the list and the
 * destructor puts the old handler back, so captures must not overlap.
 */
#include "log_capture.h"

#include <QtGlobal>
#include <algorithm>

namespace {

QList<LogCapture::Line> g_lines;
QtMessageHandler g_previous = nullptr;

void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    g_lines.append(LogCapture::Line{type, QString::fromUtf8(context.category ? context.category : ""), text});
    if (g_previous)
        g_previous(type, context, text);
}

}  // namespace

LogCapture::LogCapture() {
    g_lines.clear();
    g_previous = qInstallMessageHandler(keepLine);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

const QList<LogCapture::Line>& LogCapture::lines() const { return g_lines; }

bool LogCapture::warned(const QString& start) const {
    return std::any_of(g_lines.cbegin(), g_lines.cend(), [&start](const Line& line) {
        return line.type == QtWarningMsg && (line.category + QStringLiteral(": ") + line.text).startsWith(start);
    });
}

QString LogCapture::lineHolding(const QStringList& words) const {
    for (const Line& line : std::as_const(g_lines)) {
        for (const QString& word : words) {
            // Every text contains the empty string, so an empty word would match the first line.
            // The category is not searched.
            if (!word.isEmpty() && line.text.contains(word, Qt::CaseInsensitive))
                return line.category + QStringLiteral(": ") + line.text;
        }
    }
    return {};
}
