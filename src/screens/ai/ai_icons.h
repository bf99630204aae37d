#pragma once

#include <QColor>
#include <QIcon>

// The line icons of the assistant's page.
enum class AiIcon {
    LastQuestion,  // a curved arrow back into the field
    ToBottom,      // an arrow down to a line
    Clear,         // a waste bin
    Copy,
    Sql,           // a database drum
    Sources,       // an open book
    Download,
    ThumbUp,
    ThumbDown,
    PutQuestion,   // a pencil
    Duration,      // a stopwatch: how long the answer took
};

class AiIcons {
public:
    // `filled` paints the thumbs solid (a given rating).
    static QIcon icon(AiIcon kind, const QColor& colour = {}, bool filled = false);

private:
    AiIcons() = delete;
};
