#pragma once

#include <QColor>
#include <QString>

// The colour of a board or a card: six hexadecimal digits (the first "#" removed wherever
// it stands), else a colour name of the back office (navy, gray, khaki, ...), else the
// program's teal 0xFF1B7485.
QColor kanbanColor(const QString& text);
