#pragma once

#include <QByteArray>
#include <QStringView>

// The code page the tickets tell the printer (ESC t 16, Windows-1252) and the encoding of
// text into it. A character the code page lacks becomes "?": one odd letter never stops a
// print.
namespace EscPosCodePage {

// The number of Windows-1252 in the code table of ESC t.
inline constexpr int kWindows1252 = 16;

// The text in Windows-1252 bytes. "’" and "´" become "'", "»" a double quote and "•"
// "."; a tab becomes a blank and other control characters are dropped, so that a text
// never turns into a printer command; a character outside the code page becomes "?".
QByteArray encode(QStringView text);

// The text unchanged in ISO-8859-1 bytes (the data of a QR symbol, which travels with
// its length, so any byte is data), "?" for a character ISO-8859-1 lacks.
QByteArray encodeLatin1(QStringView text);

}  // namespace EscPosCodePage
