#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "pos/models/app_config_enums.h"

// The ESC/POS bytes of a plain text ticket (the POS reports): initialise, each line as a
// text line in the printer's default style, feed three lines and cut. Every line selects
// code table 16 (Windows-1252), the one the document tickets select, and its text is
// encoded in it, so that "€" and the Portuguese letters print; a character that table
// lacks, and any control character, prints as "?" (a text never reaches the printer as a
// command). Lines are neither wrapped nor cut: the caller fits them to lineWidth().
class ThermalTextTicket {
public:
    // Characters a line: 48 on 80 mm paper, 42 on any other.
    static int lineWidth(PrinterPaperSize paper);

    static QByteArray build(const QStringList& lines);

    // The text in Windows-1252, unencodable characters and control characters as "?".
    static QByteArray encodeCp1252(const QString& text);

private:
    ThermalTextTicket() = delete;
};
