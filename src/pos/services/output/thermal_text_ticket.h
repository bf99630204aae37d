#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "pos/models/app_config_enums.h"

// The ESC/POS bytes of a plain text ticket (the POS reports): initialise, each line as a
// text line in the printer's default style, feed three lines and cut. Every line selects
// code table 16 (Windows-1252), the one the document tickets select, and its text is
// encoded in it as the document tickets' text is (EscPosCodePage), so that "€" and the
// Portuguese letters print; a character that table lacks prints as "?", and control
// characters never reach the printer (a text never becomes a command). Lines are neither wrapped nor cut: the caller fits them to lineWidth().
class ThermalTextTicket {
public:
    // Characters a line: 48 on 80 mm paper, 42 on any other.
    static int lineWidth(PrinterPaperSize paper);

    static QByteArray build(const QStringList& lines);

private:
    ThermalTextTicket() = delete;
};
