#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps the program's log lines while it lives (and still passes them on), so that a test
// can tell which warning a step left and what the lines hold. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        QtMsgType type;
        QString category;
        QString text;
    };

    const QList<Line>& lines() const;
    // Whether a warning reads "<category>: <text>" starting with `start`.
    bool warned(const QString& start) const;
    // The first line holding one of `words` (case ignored), or an empty text.
    QString lineHolding(const QStringList& words) const;
};
