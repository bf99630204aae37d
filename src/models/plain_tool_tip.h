#pragma once

#include <QString>

// The tooltip of an outside text (a back-office name, a typed note). Qt reads any tooltip
// that looks like markup as rich text: tags would be drawn and an <img> would make the
// client open the local file it names. The text is escaped inside a rich-text frame, its
// line breaks kept; an empty text gives no tooltip.
QString plainToolTip(const QString& text);
