/*
 * Turns styled text, column rows and QR symbols into one growing buffer of ESC/POS bytes. text()
 * and row() send position, alignment, character style and code table ahead of each piece of text,
 * and the style helpers compare with m_state to leave out commands that would change nothing.
 * m_state must therefore mirror the printer: code that appends a style command directly has to
 * update it too, as qrCode() does for the alignment. initialise() belongs at the start of a
 * ticket, since it puts the printer into the state that a fresh State assumes.
 */
#include "pos/services/escpos/escpos_generator.h"

#include <algorithm>
#include <numeric>

#include "pos/services/escpos/escpos_code_page.h"

namespace {

constexpr char ESC = 0x1b;
constexpr char GS = 0x1d;
constexpr char FS = 0x1c;
constexpr char LF = 0x0a;

// The largest number of bytes one QR symbol (version 40, level M) holds.
constexpr int kQrMaxBytes = 2331;

// The text in pieces of at most n characters; one empty piece for an empty text.
QStringList pieces(const QString& text, int n) {
    // A limit of zero or less returns the text whole; the loop below would never end with it.
    if (text.size() <= n || n <= 0)
        return {text};
    QStringList out;
    for (qsizetype at = 0; at < text.size(); at += n)
        out << text.mid(at, n);
    return out;
}

}  // namespace

EscPosGenerator::EscPosGenerator(PrinterPaperSize paper) : m_paper(paper) {}

int EscPosGenerator::dotsPerLine() const { return m_paper == PrinterPaperSize::mm80 ? 576 : 384; }

// The counts are the dots of the line over the character width, rounded down: 384 / 9 gives 42 in
// font B on 58 mm paper, with 6 dots to spare.
int EscPosGenerator::charactersPerLine(bool fontB) const {
    if (m_paper == PrinterPaperSize::mm80)
        return fontB ? 64 : 48;
    return fontB ? 42 : 32;
}

int EscPosGenerator::characterDots(bool fontB) { return fontB ? 9 : 12; }

void EscPosGenerator::initialise() {
    m_bytes.append(ESC).append('@');
    // The reset also clears codePageTold, so the next text tells the printer its code page again.
    m_state = State{};
}

void EscPosGenerator::text(const QString& text, const EscPosStyle& style, int charactersPerLine) {
    const int n = charactersPerLine > 0 ? charactersPerLine : this->charactersPerLine(style.fontB);
    for (const QString& piece : pieces(text, n)) {
        position(0);
        alignment(style.align);
        characterStyle(style);
        codeTable(style);
        m_bytes.append(EscPosCodePage::encode(piece));
        m_bytes.append(LF);
    }
}

int EscPosGenerator::columnCapacity(int width, const EscPosStyle& style) const {
    // Multiplying first keeps the fraction: 5 units on 58 mm paper give 5 * 384 / 12 = 160 dots,
    // which hold 13 characters of font A. This matches row() when the widths of the row add up to
    // 12.
    return std::max(1, width * dotsPerLine() / kGridUnits / characterDots(style.fontB));
}

void EscPosGenerator::row(const QList<EscPosColumn>& columns, bool singleLine) {
    const int units = std::accumulate(columns.begin(), columns.end(), 0,
                                      [](int sum, const EscPosColumn& c) { return sum + std::max(0, c.width); });
    // Covers an empty list and widths that are all zero or negative, and keeps the divisions by
    // units below valid.
    if (units <= 0)
        return;
    // Positions are measured from the left margin, so the line itself stays left-aligned.
    struct Cell {
        int start;
        int dots;
        QStringList lines;
    };
    QList<Cell> cells;
    int before = 0;
    qsizetype lineCount = 1;
    for (const EscPosColumn& c : columns) {
        const int width = std::max(0, c.width);
        const int start = before * dotsPerLine() / units;
        // Both edges are rounded from the running sum, so neighbouring cells meet and the last one
        // ends at the paper's edge. Widths 1, 1 and 5 on 384 dots start at 0, 54 and 109 and are
        // 54, 55 and 275 dots wide.
        const int dots = (before + width) * dotsPerLine() / units - start;
        const int capacity = std::max(1, dots / characterDots(c.style.fontB));
        QStringList lines = pieces(c.text, capacity);
        if (singleLine)
            lines = lines.mid(0, 1);
        lineCount = std::max(lineCount, lines.size());
        cells.append({start, dots, lines});
        before += width;
    }
    for (qsizetype line = 0; line < lineCount; ++line) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const Cell& cell = cells[i];
            // value() gives an empty string past the end of a shorter column. Skipping it shifts
            // nothing, as each printed cell sets its own position.
            const QString piece = cell.lines.value(line);
            if (piece.isEmpty())
                continue;
            const EscPosStyle& style = columns[i].style;
            const int textDots = int(piece.size()) * characterDots(style.fontB);
            // "12.50" in font A takes 60 dots; in a cell of 96 dots starting at 288 it begins at
            // 324 when right-aligned and at 306 when centred. A text wider than its cell begins at
            // the cell's start.
            int x = cell.start;
            if (style.align == EscPosStyle::Align::right)
                x = cell.start + std::max(0, cell.dots - textDots);
            else if (style.align == EscPosStyle::Align::centre)
                x = cell.start + std::max(0, cell.dots - textDots) / 2;
            // After a centred title the first printed cell sends this command; for later cells the
            // state already matches, so none goes out in mid-line.
            alignment(EscPosStyle::Align::left);
            position(x);
            characterStyle(style);
            codeTable(style);
            m_bytes.append(EscPosCodePage::encode(piece));
        }
        // Sent even when every cell was skipped, so a row of empty texts still takes up one line.
        m_bytes.append(LF);
    }
}

void EscPosGenerator::rule() { text(QString(charactersPerLine(false), u'-'), EscPosStyle::plain()); }

void EscPosGenerator::feed(int lines) {
    // The count travels in one byte: without the clamp, 300 would arrive as 44.
    m_bytes.append(ESC).append('d').append(char(std::clamp(lines, 0, 255)));
}

void EscPosGenerator::cut() {
    m_bytes.append(QByteArray(5, LF));
    m_bytes.append(GS).append('V').append(char(48));
}

void EscPosGenerator::qrCode(const QString& data, int moduleSize) {
    const QByteArray bytes = EscPosCodePage::encodeLatin1(data);
    // Checked on the encoded bytes and before anything is appended, so data that is refused leaves
    // neither a command nor a changed alignment behind.
    if (bytes.isEmpty() || bytes.size() > kQrMaxBytes)
        return;
    m_bytes.append(ESC).append('a').append(char(1));
    // The command above bypasses alignment(), so the state is set by hand; without it the next
    // left-aligned text would print centred.
    m_state.align = EscPosStyle::Align::centre;
    gsK('A', QByteArray("\x32\x00", 2));                       // model 2
    gsK('C', QByteArray(1, char(std::clamp(moduleSize, 1, 16))));  // module size
    gsK('E', QByteArray(1, char(49)));                         // error correction M
    gsK('P', QByteArray(1, char(48)) + bytes);                 // store the data
    gsK('Q', QByteArray(1, char(48)));                         // print
}

void EscPosGenerator::gsK(char function, const QByteArray& parameters) {
    // GS ( k pL pH cn fn parameters, with pL pH the length of cn fn parameters.
    const int length = int(parameters.size()) + 2;
    m_bytes.append(GS).append('(').append('k');
    // Low byte first. For 300 data bytes the parameters hold 301 with the leading 48, so the
    // length is 303 and goes out as 47 and 1.
    m_bytes.append(char(length & 0xff)).append(char((length >> 8) & 0xff));
    m_bytes.append(char(49)).append(function).append(parameters);
}

void EscPosGenerator::position(int dots) {
    // Low byte first as well: 324 dots go out as 68 and 1.
    m_bytes.append(ESC).append('$').append(char(dots & 0xff)).append(char((dots >> 8) & 0xff));
}

void EscPosGenerator::alignment(EscPosStyle::Align align) {
    if (align == m_state.align)
        return;
    const char n = align == EscPosStyle::Align::left ? 0 : align == EscPosStyle::Align::centre ? 1 : 2;
    m_bytes.append(ESC).append('a').append(n);
    m_state.align = align;
}

void EscPosGenerator::characterStyle(const EscPosStyle& style) {
    if (style.bold != m_state.bold) {
        m_bytes.append(ESC).append('E').append(char(style.bold ? 1 : 0));
        m_state.bold = style.bold;
    }
    if (style.fontB != m_state.fontB) {
        m_bytes.append(ESC).append('M').append(char(style.fontB ? 1 : 0));
        m_state.fontB = style.fontB;
    }
    if (style.doubleHeight != m_state.doubleHeight) {
        // The low bits of GS ! set the height and the high bits the width, so 1 doubles the height
        // alone and the characters per line stay the same.
        m_bytes.append(GS).append('!').append(char(style.doubleHeight ? 1 : 0));
        m_state.doubleHeight = style.doubleHeight;
    }
}

void EscPosGenerator::codeTable(const EscPosStyle& style) {
    // Kanji mode off, so that every byte is one character of the code table; a plain text
    // still goes out in the ticket's code page, which the printer is told before its first
    // text whatever the style.
    m_bytes.append(FS).append('.');
    // ESC t is left out only when the style does not ask for it and the page has been told since
    // the last initialise().
    if (!style.selectCodeTable && m_state.codePageTold)
        return;
    m_bytes.append(ESC).append('t').append(char(EscPosCodePage::kWindows1252));
    m_state.codePageTold = true;
}
