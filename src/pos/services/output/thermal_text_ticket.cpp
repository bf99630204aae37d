/*
 * Turns text lines into one ESC/POS byte sequence, repeating the set-up commands before each line
 * so that no line relies on the state left by the one before.
 */
#include "pos/services/output/thermal_text_ticket.h"

#include "pos/services/escpos/escpos_code_page.h"

namespace {

constexpr char esc = 0x1B;
constexpr char gs = 0x1D;
constexpr char fs = 0x1C;
constexpr char lineFeed = 0x0A;

}  // namespace

int ThermalTextTicket::lineWidth(PrinterPaperSize paper) { return paper == PrinterPaperSize::mm80 ? 48 : 42; }

QByteArray ThermalTextTicket::build(const QStringList& lines) {
    QByteArray bytes;
    bytes.append(esc).append('@');
    for (const QString& line : lines) {
        // Print position 0, Kanji mode off, the code table, the text.
        bytes.append(esc).append('$').append('\0').append('\0');
        bytes.append(fs).append('.');
        bytes.append(esc).append('t').append(char(EscPosCodePage::kWindows1252));
        bytes.append(EscPosCodePage::encode(line));
        bytes.append(lineFeed);
    }
    // The feed command is followed by five line feeds before the cut. An empty list still gives
    // the initialisation, this feed and the cut.
    bytes.append(esc).append('d').append(char(3));
    bytes.append(QByteArray(5, lineFeed));
    bytes.append(gs).append('V').append(char(48));
    return bytes;
}
