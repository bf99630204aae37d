#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads the ESC/POS bytes of a ticket back as the printer would print them: the text of
// each line with its alignment, emphasis, size, font and code page, the QR symbols with
// their data, feeds and cuts. Bytes it does not know are reported, not skipped silently.
class EscPosDecoder {
public:
    enum class Align { left, centre, right };

    // One run of text placed on a line.
    struct Segment {
        int x = 0;  // absolute position in dots
        QString text{};
        QByteArray bytes{};
        bool bold = false;
        bool fontB = false;
        bool doubleHeight = false;
        int codePage = -1;  // the ESC t in force; -1 when the printer was told none
    };

    struct Item {
        enum class Kind { line, qr, feed, cut };
        Kind kind = Kind::line;
        QList<Segment> segments{};  // line
        Align align = Align::left;  // line and qr
        QByteArray qrData{};        // qr
        int qrModuleSize = 0;       // qr
        int qrErrorCorrection = 0;  // qr: 48 is L, 49 M
        int count = 0;              // feed: lines

        // The line as printed on a grid of characters: each segment at the character its
        // position falls on, blanks between.
        QString text() const;
        bool bold() const;  // every segment bold
        bool fontB() const;
        bool doubleHeight() const;
    };

    static EscPosDecoder decode(const QByteArray& bytes);

    QList<Item> items{};
    QStringList errors{};
    bool initialised = false;  // the bytes begin with ESC @

    // The lines of text only, in order.
    QList<Item> lines() const;
    QStringList texts() const;
    QList<Item> qrCodes() const;
    // Whether the ticket ends with five line feeds and a full cut.
    bool endsWithCut() const;
};
