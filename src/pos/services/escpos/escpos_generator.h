#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "pos/models/app_config_enums.h"
#include "pos/services/escpos/escpos_style.h"

// One column of a row: its text, its width in units of the 12-unit grid across the paper
// and its style.
struct EscPosColumn {
    QString text{};
    int width = 0;
    EscPosStyle style{};
};

// The ESC/POS bytes of one ticket, written command by command. It keeps the printer's
// style state (emphasis, alignment, size, font) and sends only what changes; all text is
// encoded in the code page the printer was told (Windows-1252, ESC t 16), which it is told
// before the first text at the latest. One generator per ticket.
class EscPosGenerator {
public:
    static constexpr int kGridUnits = 12;

    explicit EscPosGenerator(PrinterPaperSize paper);

    PrinterPaperSize paper() const { return m_paper; }
    // 576 dots on 80 mm paper, 384 on 58 mm.
    int dotsPerLine() const;
    // 48 (font A) and 64 (font B) characters on 80 mm paper, 32 and 42 on 58 mm.
    int charactersPerLine(bool fontB) const;
    // The width of one character in dots: 12 in font A, 9 in font B.
    static int characterDots(bool fontB);

    // ESC @, after which the printer is in its initial state again.
    void initialise();
    // One styled text line, in pieces of `charactersPerLine` characters (the font's line
    // when 0) when it is longer, each piece a line of its own; an empty text is an empty
    // line.
    void text(const QString& text, const EscPosStyle& style, int charactersPerLine = 0);
    // One row of columns whose widths should add up to 12 (any other sum spreads them over
    // the paper in proportion). A text longer than its column continues in the same column
    // on further lines, unless the row is single-line, where it is cut to the column.
    void row(const QList<EscPosColumn>& columns, bool singleLine = false);
    // How many characters of the style fit in a column `width` units wide.
    int columnCapacity(int width, const EscPosStyle& style) const;
    // A plain line of "-" as long as font A fits on the paper.
    void rule();
    // ESC d n.
    void feed(int lines);
    // Five line feeds, then a full cut (GS V 48).
    void cut();
    // A QR code of the data unchanged, centred, with modules of `moduleSize` dots and error
    // correction M, the level of a fiscal document's code. Data beyond what one QR symbol
    // holds at that level (2331 bytes) prints no symbol.
    void qrCode(const QString& data, int moduleSize);

    const QByteArray& bytes() const { return m_bytes; }

private:
    struct State {
        bool bold = false;
        EscPosStyle::Align align = EscPosStyle::Align::left;
        bool doubleHeight = false;
        bool fontB = false;
        bool codePageTold = false;
    };

    void position(int dots);
    void alignment(EscPosStyle::Align align);
    void characterStyle(const EscPosStyle& style);
    void codeTable(const EscPosStyle& style);
    void gsK(char function, const QByteArray& parameters);

    PrinterPaperSize m_paper;
    State m_state{};
    QByteArray m_bytes{};
};
