#pragma once

#include <QList>
#include <QString>
#include <Qt>
#include <memory>

#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"

// A document laid out as a column of blocks, top to bottom, for the two renderings that
// draw it as a roll of paper: the on-screen paper and the roll PDF. Both show the same
// blocks in the same order; `Flavour` holds what differs between them (the currency sign,
// gaps, the second title, the total row). How big each text role is comes from
// PosDocumentSheetMetrics; PosDocumentSheetPainter measures and draws.
class PosQrCode;

struct PosDocumentSheet {
    enum class Flavour { paper, pdf };
    enum class Role {
        body,
        boldBody,
        small,
        smallBold,
        smallItalic,
        footer,
        headerFirst,
        title,
        secondTitle,
        total,
    };
    enum class Width {
        equal,      // an equal share of what the natural cells leave
        natural,    // as wide as its text
        remaining,  // what the other cells leave
    };
    struct Cell {
        QString text;
        Role role = Role::body;
        Qt::Alignment align = Qt::AlignLeft;
        Width width = Width::equal;
        bool shrinkToFit = false;  // one line, the font made smaller when it does not fit
        // A value that is never broken (an amount, a quantity, a rate): its cell gets the
        // width of its text first, and the font is made smaller only when even the whole
        // row could not hold it.
        bool whole = false;
    };
    enum class Kind {
        row,             // the cells side by side, top-aligned (bottom-aligned: `bottom`)
        rule,            // a black bar of `size` across the width
        gap,             // `size` of empty space
        qr,              // the QR code `code` of `text`, `size` square, centred
        totalSeparator,  // a rule across the remaining width, `size` of space, a rule 70 wide
    };
    struct Block {
        Kind kind = Kind::row;
        QList<Cell> cells{};
        qreal size = 0;
        QString text{};
        bool bottom = false;
        qreal spacing = 0;  // between the cells of a row
        // The QR code, encoded once when the sheet is built.
        std::shared_ptr<const PosQrCode> code{};
    };

    // What stands in the QR code's place when its text does not fit a QR symbol.
    static QString qrNotice() {
        return QStringLiteral("Código QR indisponível: o texto não cabe num código QR.");
    }

    QList<Block> blocks;

    // The blocks of a document for a rendering. `narrow` is the 58 mm look; `settings`
    // the software certificate number and the document closing line of the device
    // configuration (the closing line is placed even when empty).
    struct Settings {
        QString softwareCertificate;
        QString closingLine;
    };
    static PosDocumentSheet build(const PosInvoice& invoice, Flavour flavour, bool narrow,
                                  PosDocumentLanguage secondLanguage, const Settings& settings);

    // Every text of the sheet, in order, one row's cells joined by blanks (for tests and
    // for reading a sheet without drawing it).
    QStringList texts() const;
};
