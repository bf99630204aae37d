#pragma once

#include <QFont>
#include <QPointF>
#include <QString>
#include <array>
#include <memory>

#include "pos/services/output/pos_document_sheet.h"

class QPaintDevice;
class QPainter;

// How large and heavy each text role of a document sheet is, for one rendering and one
// paper width. Sizes are in the units of the device the sheet is drawn on (screen
// pixels, PDF points).
struct PosDocumentSheetMetrics {
    struct Font {
        qreal size = 10;
        int weight = QFont::Normal;
        bool italic = false;
        qreal lineHeight = 0;  // times the size; 0: the font's own line spacing
    };
    std::array<Font, 10> roles{};  // by PosDocumentSheet::Role
    QString regularFamily = QStringLiteral("Roboto");
    QString boldFamily = QStringLiteral("Roboto");
    // Whether the fonts may join letters ("fi"); the PDF's text must read back as written.
    bool ligatures = true;

    const Font& of(PosDocumentSheet::Role role) const { return roles.at(std::size_t(role)); }

    // The on-screen paper: 58 mm at scale 1, 80 mm at 1.03.
    static PosDocumentSheetMetrics paper(bool narrow);
    // The roll PDF: every bold text in the medium face, nothing slanted.
    static PosDocumentSheetMetrics pdf(bool narrow);
};

// Measures and draws a document sheet in a column of a given width.
class PosDocumentSheetPainter {
public:
    PosDocumentSheetPainter(const PosDocumentSheet& sheet, PosDocumentSheetMetrics metrics);

    // The height the sheet takes in a column `width` wide on `device`.
    qreal height(qreal width, const QPaintDevice* device) const;
    // Draws the sheet from `topLeft` in a column `width` wide; returns its height.
    qreal paint(QPainter& painter, QPointF topLeft, qreal width) const;

    // The font of a role on a device, at `factor` times its size.
    QFont font(PosDocumentSheet::Role role, const QPaintDevice* device, qreal factor = 1) const;

private:
    // The sheet laid out in a column of one width on one device: every text's lines made
    // once, so that the measure and the drawing that follows it share them.
    struct Laid;
    std::shared_ptr<const Laid> lay(const QPaintDevice* device, qreal width) const;

    PosDocumentSheet m_sheet;
    PosDocumentSheetMetrics m_metrics;
    mutable std::shared_ptr<const Laid> m_laid;  // the last layout made
};
