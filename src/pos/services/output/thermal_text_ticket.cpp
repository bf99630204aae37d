#include "pos/services/output/thermal_text_ticket.h"

#include <QStringView>
#include <array>

namespace {

constexpr char esc = 0x1B;
constexpr char gs = 0x1D;
constexpr char fs = 0x1C;
constexpr char lineFeed = 0x0A;
// The number of Windows-1252 in the code tables of ESC t.
constexpr char cp1252Table = 16;

// The characters of Windows-1252 from 0x80 to 0x9F (0 where the table has none).
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char cp1252Byte(char32_t code) {
    if (code >= 0x20 && code < 0x7F) {
        return static_cast<char>(code);
    }
    if (code >= 0xA0 && code <= 0xFF) {
        return static_cast<char>(code);
    }
    for (std::size_t i = 0; i < cp1252High.size(); ++i) {
        if (cp1252High[i] != 0 && cp1252High[i] == code) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

}  // namespace

int ThermalTextTicket::lineWidth(PrinterPaperSize paper) { return paper == PrinterPaperSize::mm80 ? 48 : 42; }

QByteArray ThermalTextTicket::encodeCp1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        bytes.append(cp1252Byte(code));
    }
    return bytes;
}

QByteArray ThermalTextTicket::build(const QStringList& lines) {
    QByteArray bytes;
    bytes.append(esc).append('@');
    for (const QString& line : lines) {
        // Print position 0, Kanji mode off, the code table, the text.
        bytes.append(esc).append('$').append('\0').append('\0');
        bytes.append(fs).append('.');
        bytes.append(esc).append('t').append(cp1252Table);
        bytes.append(encodeCp1252(line));
        bytes.append(lineFeed);
    }
    bytes.append(esc).append('d').append(char(3));
    bytes.append(QByteArray(5, lineFeed));
    bytes.append(gs).append('V').append(char(48));
    return bytes;
}
