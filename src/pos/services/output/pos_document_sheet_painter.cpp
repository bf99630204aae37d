/*
 * Lays a sheet's blocks out in a column of a given width and draws the result. lay() does the
 * measuring: it walks the blocks from top to bottom, shares each row's width among its cells and
 * records texts, bars and QR codes at positions relative to the column's top left corner. height()
 * and paint() both go through it, so a height asked for first and the drawing that follows share
 * one cached layout as long as device, resolution and width stay the same. font() turns a role's
 * metrics into a font for the device, and layoutText() breaks one cell's text into lines.
 */
#include "pos/services/output/pos_document_sheet_painter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "pos/services/output/pos_qr_code.h"

namespace {

using Sheet = PosDocumentSheet;
using Role = Sheet::Role;

constexpr qreal kSeparatorTail = 70;

// `text` laid out in `width` (one line when `oneLine`), its lines placed from the top, and
// the height it takes.
std::pair<std::unique_ptr<QTextLayout>, qreal> layoutText(const QPaintDevice* device, const QFont& font,
                                                          qreal lineHeight, const QString& text, qreal width,
                                                          Qt::Alignment align, bool oneLine) {
    auto layout = std::make_unique<QTextLayout>(text, font, device);
    QTextOption option(align | Qt::AlignTop);
    // With wrapping on, a word longer than the cell is broken inside instead of running out of it.
    option.setWrapMode(oneLine ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    const QFontMetricsF metrics(font, device);
    // font() stores sizes as points for this device; this turns them back into device units, so at
    // 96 dpi 7.875 points are 10.5 again.
    const qreal pixelSize = font.pointSizeF() * device->logicalDpiY() / 72.0;
    // A line factor can tighten the lines only down to 0.9 of the font's own height; a factor of 0
    // takes that height as it is.
    const qreal step = lineHeight > 0 ? std::max(pixelSize * lineHeight, metrics.height() * 0.9) : metrics.height();
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + (step - line.height()) / 2));
        y += step;
    }
    layout->endLayout();
    return {std::move(layout), std::max(y, step)};
}

}  // namespace

// The scale applies to the sizes only, so body is 10.5 on narrow paper and 10.815 on wide; the
// line factors then multiply the scaled size.
PosDocumentSheetMetrics PosDocumentSheetMetrics::paper(bool narrow) {
    const qreal s = narrow ? 1.0 : 1.03;
    PosDocumentSheetMetrics m;
    auto set = [&m, s](Role role, qreal size, int weight, qreal lineHeight, bool italic = false) {
        // The role's enum value is the index, so a new role needs a larger array as well: at()
        // throws past its end.
        m.roles.at(std::size_t(role)) = Font{size * s, weight, italic, lineHeight};
    };
    set(Role::body, 10.5, 400, 1.15);
    set(Role::boldBody, 10.5, 800, 1.15);
    set(Role::small, 8.8, 400, 1.15);
    set(Role::smallBold, 8.8, 800, 1.15);
    set(Role::smallItalic, 8.8, 400, 1.15, true);
    set(Role::footer, 7.2, 400, 1.08);
    set(Role::headerFirst, 13.5, 800, 1.15);
    set(Role::title, 18, 900, 1.1);
    set(Role::secondTitle, 8.8, 700, 1.15);
    set(Role::total, 15.5, 900, 0);
    return m;
}

PosDocumentSheetMetrics PosDocumentSheetMetrics::pdf(bool narrow) {
    PosDocumentSheetMetrics m;
    // Medium is also the weight from which font() takes boldFamily; a lighter value here would
    // switch these roles to the regular family.
    const int bold = QFont::Medium;
    auto set = [&m](Role role, qreal size, int weight) {
        m.roles.at(std::size_t(role)) = Font{size, weight, false, 1.2};
    };
    m.ligatures = false;
    const qreal body = narrow ? 7.8 : 8.8;
    const qreal small = narrow ? 6.8 : 7.6;
    set(Role::body, body, QFont::Normal);
    set(Role::boldBody, body, bold);
    set(Role::small, small, QFont::Normal);
    set(Role::smallBold, small, bold);
    set(Role::smallItalic, small, QFont::Normal);
    set(Role::footer, narrow ? 5.6 : 6.2, QFont::Normal);
    set(Role::headerFirst, narrow ? 11.5 : 13, bold);
    set(Role::title, narrow ? 13.5 : 15, bold);
    set(Role::secondTitle, small, bold);
    set(Role::total, narrow ? 12.5 : 14, bold);
    return m;
}

PosDocumentSheetPainter::PosDocumentSheetPainter(const PosDocumentSheet& sheet, PosDocumentSheetMetrics metrics)
    : m_sheet(sheet), m_metrics(std::move(metrics)) {}

struct PosDocumentSheetPainter::Laid {
    // A text placed in the column.
    struct Text {
        std::unique_ptr<QTextLayout> layout;
        QPointF at;
    };
    // Device, resolution and width identify a layout, and lay() reuses it only when all three
    // match. The sheet and the metrics are not compared because nothing changes them after
    // construction.
    const QPaintDevice* device = nullptr;
    int dpi = 0;
    qreal width = 0;
    qreal height = 0;
    std::vector<Text> texts;
    std::vector<QRectF> bars;  // rules and the total's separator, filled black
    // Plain pointers: the codes are owned by the blocks of m_sheet, the painter's own copy of the
    // sheet.
    std::vector<std::pair<const PosQrCode*, QRectF>> codes;
};

qreal PosDocumentSheetPainter::height(qreal width, const QPaintDevice* device) const {
    return lay(device, width)->height;
}

qreal PosDocumentSheetPainter::paint(QPainter& painter, QPointF topLeft, qreal width) const {
    // The layout is looked up by the painter's device, so a height measured on another device does
    // not save the work here.
    const std::shared_ptr<const Laid> laid = lay(painter.device(), width);
    painter.save();
    painter.translate(topLeft);
    for (const QRectF& bar : laid->bars)
        painter.fillRect(bar, Qt::black);
    for (const auto& [code, place] : laid->codes)
        code->paint(painter, place);
    painter.setPen(Qt::black);
    for (const Laid::Text& text : laid->texts)
        text.layout->draw(&painter, text.at);
    painter.restore();
    return laid->height;
}

QFont PosDocumentSheetPainter::font(Role role, const QPaintDevice* device, qreal factor) const {
    const PosDocumentSheetMetrics::Font& spec = m_metrics.of(role);
    QFont font(spec.weight >= QFont::Medium ? m_metrics.boldFamily : m_metrics.regularFamily);
    // Sizes are in device units while the font wants points: 10.5 at 96 dpi becomes 7.875 points,
    // and at 72 dpi it stays 10.5.
    font.setPointSizeF(spec.size * factor * 72.0 / device->logicalDpiY());
    font.setWeight(QFont::Weight(spec.weight));
    font.setItalic(spec.italic);
    font.setKerning(true);
    if (!m_metrics.ligatures) {
        // Latin text needs no shaping: without it no ligature replaces "fi", so that a
        // reader of the PDF's text finds the words as written.
        font.setStyleStrategy(QFont::PreferNoShaping);
    }
    return font;
}

std::shared_ptr<const PosDocumentSheetPainter::Laid> PosDocumentSheetPainter::lay(const QPaintDevice* device,
                                                                                  qreal width) const {
    // The width is compared exactly, so even a fraction of a difference makes a new layout.
    if (m_laid && m_laid->device == device && m_laid->dpi == device->logicalDpiY() && m_laid->width == width)
        return m_laid;
    auto laid = std::make_shared<Laid>();
    laid->device = device;
    laid->dpi = device->logicalDpiY();
    laid->width = width;
    // Each role's font at its own size, made once.
    std::array<std::optional<QFont>, std::tuple_size_v<decltype(m_metrics.roles)>> fonts;
    const auto roleFont = [&](Role role) -> const QFont& {
        std::optional<QFont>& made = fonts.at(std::size_t(role));
        if (!made)
            made = font(role, device);
        return *made;
    };
    qreal y = 0;
    for (const Sheet::Block& block : m_sheet.blocks) {
        switch (block.kind) {
        case Sheet::Kind::gap:
            y += block.size;
            break;
        case Sheet::Kind::rule:
            laid->bars.emplace_back(0, y, width, block.size);
            y += block.size;
            break;
        case Sheet::Kind::totalSeparator: {
            // The tail is at most a third of the column: 70 in a column of 300, but 60 in one of
            // 180. Here the block's size is the horizontal space between the two bars, so with 300
            // and a size of 10 the first bar is 220 wide and the second starts at 230.
            const qreal tail = std::min(kSeparatorTail, width / 3);
            laid->bars.emplace_back(0, y, std::max<qreal>(0, width - tail - block.size), 1);
            laid->bars.emplace_back(width - tail, y, tail, 1);
            y += 1;
            break;
        }
        case Sheet::Kind::qr: {
            const qreal side = std::min(block.size, width);
            // Without a code nothing is drawn, but the square still takes its height.
            if (block.code)
                laid->codes.emplace_back(block.code.get(), QRectF((width - side) / 2, y, side, side));
            y += side;
            break;
        }
        case Sheet::Kind::row: {
            const qsizetype n = block.cells.size();
            // An empty row takes no height; going on would count a spacing of -1 gaps.
            if (n == 0)
                break;
            const qreal available = std::max<qreal>(0, width - block.spacing * qreal(n - 1));
            QList<qreal> needs(n, 0);  // the one-line width of each cell's text
            for (qsizetype i = 0; i < n; ++i) {
                const Sheet::Cell& cell = block.cells.at(i);
                const QFontMetricsF fm(roleFont(cell.role), device);
                // The extra unit keeps rounding from wrapping or shrinking a text that just fits
                // its own width.
                needs[i] = fm.horizontalAdvance(cell.text) + 1;
            }
            // Natural cells and values that never break take their width first; the other
            // cells share what is left.
            QList<qreal> widths(n, 0);
            QList<bool> fixed(n, false);
            for (qsizetype i = 0; i < n; ++i) {
                if (block.cells.at(i).width == Sheet::Width::natural) {
                    widths[i] = std::min(available, needs.at(i));
                    fixed[i] = true;
                }
            }
            qreal share = 0;
            // Each pass shares what the fixed cells leave, then fixes the first whole cell that
            // needs more than its share, which makes the share smaller for the rest. With 180
            // available and needs of 150, 80 (whole) and 55 (whole), the shares are 60, 50 and 45:
            // the 80 is fixed first, then the 55, and the first cell wraps in 45. It ends because
            // every further pass has fixed one more cell.
            for (bool settled = false; !settled;) {
                settled = true;
                qreal taken = 0;
                int flexible = 0;
                for (qsizetype i = 0; i < n; ++i) {
                    // Equal and remaining cells both count as flexible, so a single remaining cell
                    // gets everything the fixed ones leave.
                    if (fixed.at(i))
                        taken += widths.at(i);
                    else
                        ++flexible;
                }
                share = flexible ? std::max<qreal>(0, available - taken) / flexible : 0;
                for (qsizetype i = 0; i < n; ++i) {
                    if (!fixed.at(i) && block.cells.at(i).whole && needs.at(i) > share) {
                        // A value may take all that is left, even from the flexible cells; only
                        // beyond that does it stay narrower than its text and get a smaller font
                        // below.
                        widths[i] = std::min(needs.at(i), std::max<qreal>(0, available - taken));
                        fixed[i] = true;
                        settled = false;
                        // The share is out of date once a cell is fixed, so it is worked out again
                        // before another cell is judged.
                        break;
                    }
                }
            }
            // The list already holds the texts of earlier rows; the bottom alignment below must
            // move only those from here on.
            const std::size_t first = laid->texts.size();
            QList<qreal> heights;
            qreal rowHeight = 0;
            qreal cx = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const Sheet::Cell& cell = block.cells.at(i);
                if (!fixed.at(i))
                    widths[i] = share;
                const bool oneLine = cell.shrinkToFit || cell.whole;
                // The font shrinks in proportion to the missing width: a text needing 120 in a
                // cell of 90 is set at 0.75 of its size. A cell without width is left out, as it
                // would give a font size of zero.
                const bool shrunk = oneLine && needs.at(i) > widths.at(i) && widths.at(i) > 0;
                const QFont f = shrunk ? font(cell.role, device, widths.at(i) / needs.at(i)) : roleFont(cell.role);
                auto [layout, h] = layoutText(device, f, m_metrics.of(cell.role).lineHeight, cell.text, widths[i],
                                              cell.align, oneLine);
                laid->texts.push_back({std::move(layout), QPointF(cx, y)});
                heights.append(h);
                rowHeight = std::max(rowHeight, h);
                cx += widths.at(i) + block.spacing;
            }
            // Done after the loop because the row's height is known only then. A text 12 high in a
            // row of 20 moves down by 8.
            if (block.bottom) {
                for (qsizetype i = 0; i < n; ++i)
                    laid->texts.at(first + std::size_t(i)).at.ry() += rowHeight - heights.at(i);
            }
            y += rowHeight;
            break;
        }
        }
    }
    laid->height = y;
    m_laid = laid;
    return laid;
}
