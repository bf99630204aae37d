/*
 * Draws a ticket as a panel: the total on top, column heads, a scrolling list of lines, and
 * subtotal, tax and total below. Data arrives as a whole snapshot in showData(), which replaces
 * the view's copy, sizes the list anew and repaints. The nested list widget keeps no data of its
 * own: it reads the view's lines, selection and unconfirmed line, and reports a press back through
 * the view. An unconfirmed line is held apart from the snapshot, and either marks the lines with
 * its reference or gets a row of its own at the end.
 */
#include "pos/screen/classic/classic_ticket_panel_view.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "pos/widgets/classic_canvas.h"

namespace {

// Positions and sizes are in canvas units and are multiplied by the scale where they are used. The
// list spans 86 to 311, just above the 316 that totalsTop() gives for a ticket with lines.
constexpr double kLeft = 14.0;
constexpr double kWidth = 250.0;
constexpr double kLinesTop = 86.0;
constexpr double kLinesHeight = 225.0;
constexpr double kRowHeight = 18.0;
constexpr double kDetailHeight = 13.0;
constexpr double kQuantityWidth = 35.0;
constexpr double kTotalWidth = 63.0;
const QColor kInk(0x33, 0x35, 0x40);
const QColor kRule(0xa9, 0xab, 0xb2);
const QColor kHighlight(0xff, 0xe2, 0xb0);
const QColor kUnconfirmed(0xf6, 0xc6, 0xc0);
const QColor kUnconfirmedInk(0x9a, 0x1c, 0x12);
const QString kMark = QStringLiteral("⚠ ");

// Sizing, painting and hit testing all take the height from here, which keeps a press on the row
// that is seen. A detail of two lines gives 18 + 2 * 13 = 44; a blank one adds nothing. The result
// is unscaled.
double rowHeight(const ClassicTicketLine& line) {
    const QString detail = line.detail.trimmed();
    return detail.isEmpty() ? kRowHeight : kRowHeight + kDetailHeight * double(detail.count(u'\n') + 1);
}

}  // namespace

// The lines of the panel, one row each, as tall as its detail needs.
class ClassicTicketPanelView::Lines : public QWidget {
public:
    // Created without a parent, because QScrollArea::setWidget() takes it over.
    explicit Lines(ClassicTicketPanelView* view) : QWidget(nullptr), m_view(view) {}

    // Must run after each change of the lines, the unconfirmed line or the scale, since the scroll
    // area takes its range from this fixed size.
    void relayout() {
        const double scale = ClassicCanvas::scaleFor(m_view);
        double height = 0;
        for (const ClassicTicketLine& line : m_view->m_data.lines)
            height += rowHeight(line);
        if (m_view->showsUnconfirmedRow())
            height += kRowHeight;
        // The extra pixel makes up for the fraction that int() cuts off, so the last row is not
        // clipped.
        setFixedSize(int(kWidth * scale), int(height * scale) + 1);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const double scale = ClassicCanvas::scaleFor(m_view);
        QPainter painter(this);
        const QFont font = ClassicCanvas::font(12, scale);
        const QFont detailFont = ClassicCanvas::font(10, scale);
        double top = 0;
        int number = 0;
        for (const ClassicTicketLine& line : m_view->m_data.lines) {
            const double height = rowHeight(line) * scale;
            const QRectF row(0, top, width(), height);
            // The unconfirmed mark wins over the selection highlight when both name the same line.
            // Lines that share the reference are all marked.
            const bool marked = m_view->m_unconfirmed && m_view->m_unconfirmed->reference == line.reference;
            if (marked)
                painter.fillRect(row, kUnconfirmed);
            else if (m_view->m_selected && *m_view->m_selected == line.reference)
                painter.fillRect(row, kHighlight);
            painter.setPen(marked ? kUnconfirmedInk : kInk);
            painter.setFont(font);
            const double numbers = (kQuantityWidth + kTotalWidth) * scale;
            // At scale 1 and 250 wide the caption runs from 2 to 150, the quantity from 152 to 187
            // and the total from 187 to 248. A caption that is too long ends in an ellipsis, so it
            // cannot run into the figures.
            const QRectF head(2 * scale, top, width() - numbers - 4 * scale, kRowHeight * scale);
            const QString caption =
                (marked ? kMark : QString()) + QString::number(++number) + QStringLiteral(". ") + line.description;
            painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(font).elidedText(caption, Qt::ElideRight, head.width()));
            painter.drawText(QRectF(width() - numbers, top, kQuantityWidth * scale, kRowHeight * scale),
                             Qt::AlignRight | Qt::AlignVCenter, line.quantity);
            painter.drawText(QRectF(width() - kTotalWidth * scale, top, kTotalWidth * scale - 2 * scale,
                                    kRowHeight * scale),
                             Qt::AlignRight | Qt::AlignVCenter, ClassicTicketPanelView::money(line.total));
            if (!line.detail.trimmed().isEmpty()) {
                painter.setFont(detailFont);
                painter.setPen(kInk.lighter(150));
                // The detail is indented to 14 and made 12 narrower than the caption, so both end
                // at the same right edge.
                painter.drawText(QRectF(14 * scale, top + kRowHeight * scale, head.width() - 12 * scale,
                                        height - kRowHeight * scale),
                                 Qt::AlignLeft | Qt::AlignTop, line.detail.trimmed());
            }
            top += height;
        }
        // This row is drawn under the same condition that made relayout() add its height. It has
        // no number and no total, and a question mark for the quantity.
        if (m_view->showsUnconfirmedRow()) {
            const QRectF row(0, top, width(), kRowHeight * scale);
            painter.fillRect(row, kUnconfirmed);
            painter.setPen(kUnconfirmedInk);
            painter.setFont(font);
            const double numbers = (kQuantityWidth + kTotalWidth) * scale;
            const QRectF head(2 * scale, top, width() - numbers - 4 * scale, kRowHeight * scale);
            painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetricsF(font).elidedText(kMark + m_view->m_unconfirmed->description,
                                                            Qt::ElideRight, head.width()));
            painter.drawText(QRectF(width() - numbers, top, kQuantityWidth * scale, kRowHeight * scale),
                             Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("?"));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        const double scale = ClassicCanvas::scaleFor(m_view);
        double top = 0;
        for (const ClassicTicketLine& line : m_view->m_data.lines) {
            const double height = rowHeight(line) * scale;
            // The lower edge belongs to the next row, so a press on a border hits exactly one
            // line. The separate unconfirmed row is not among the lines, and a press on it selects
            // nothing.
            if (event->position().y() >= top && event->position().y() < top + height) {
                // The selection is stored before the signal, so a listener already finds the new
                // one.
                m_view->setSelectedReference(line.reference);
                emit m_view->lineSelected(line.reference);
                return;
            }
            top += height;
        }
    }

private:
    ClassicTicketPanelView* m_view;
};

ClassicTicketPanelView::ClassicTicketPanelView(ClassicTicketPanel* panel, PosText text, QWidget* parent)
    : QWidget(parent), m_panel(panel), m_text(std::move(text)), m_scroll(new QScrollArea(this)), m_lines(new Lines(this)) {
    setObjectName(QStringLiteral("ticketPanel"));
    m_scroll->setObjectName(QStringLiteral("ticketLines"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_lines);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_lines->setAutoFillBackground(false);
    // The panel may be null; the view then starts with empty data. With a panel its present value
    // is fetched first, as the signal only brings later ones.
    if (m_panel) {
        m_data = m_panel->value();
        connect(m_panel, &ClassicTicketPanel::published, this, &ClassicTicketPanelView::showData);
    }
    showData(m_data);
}

QString ClassicTicketPanelView::money(const std::optional<Money>& value) {
    // A missing amount gives an empty text, so its place stays blank and does not read as zero.
    return value ? value->toText(2, u',') : QString();
}

void ClassicTicketPanelView::setSelectedReference(std::optional<QString> reference) {
    m_selected = std::move(reference);
    // The highlight changes no row height, so a repaint is enough. The reference is kept when new
    // data arrives, and one that matches no line highlights nothing.
    m_lines->update();
}

void ClassicTicketPanelView::setText(PosText text) {
    m_text = std::move(text);
    update();
}

void ClassicTicketPanelView::setUnconfirmed(std::optional<ClassicUnconfirmedLine> line) {
    // Setting the same line again must not scroll the list away from where the user left it.
    if (m_unconfirmed == line)
        return;
    m_unconfirmed = std::move(line);
    // With no lines at all, the list still has to appear if the unconfirmed line needs its own
    // row.
    m_scroll->setVisible(!m_data.lines.isEmpty() || showsUnconfirmedRow());
    // The list needs its new height before the scroll below, which goes to its bottom edge. That
    // scroll also happens when the mark is on a line already there.
    relayout();
    if (showsUnconfirmedRow() || !markedReferences().isEmpty())
        m_scroll->ensureVisible(0, m_lines->height(), 0, 0);
}

QStringList ClassicTicketPanelView::markedReferences() const {
    QStringList marked;
    for (const ClassicTicketLine& line : m_data.lines) {
        // Several lines can share the reference, which is still listed only once.
        if (m_unconfirmed && m_unconfirmed->reference == line.reference && !marked.contains(line.reference))
            marked.append(line.reference);
    }
    return marked;
}

// Decides between the two ways of showing the unconfirmed line: its own row while no line has its
// reference, a mark on the matching lines as soon as one does.
bool ClassicTicketPanelView::showsUnconfirmedRow() const {
    if (!m_unconfirmed)
        return false;
    for (const ClassicTicketLine& line : m_data.lines) {
        if (line.reference == m_unconfirmed->reference)
            return false;
    }
    return true;
}

// Numbers the lines as the painting does, but with the full description and without the mark, the
// detail or the separate unconfirmed row. Without a total, "Tea" with quantity "2" gives "1. Tea 2
// " with the space at the end.
QStringList ClassicTicketPanelView::lineTexts() const {
    QStringList texts;
    int number = 0;
    for (const ClassicTicketLine& line : m_data.lines)
        texts.append(QString::number(++number) + QStringLiteral(". ") + line.description + u' ' + line.quantity +
                     u' ' + money(line.total));
    return texts;
}

QWidget* ClassicTicketPanelView::linesArea() const { return m_lines; }

double ClassicTicketPanelView::totalsTop() const {
    // Without rows the totals move up to just below the column heads, whose rule is at 82;
    // otherwise they go under the list.
    return m_data.lines.isEmpty() && !showsUnconfirmedRow() ? 99.0 : 316.0;
}

void ClassicTicketPanelView::showData(const ClassicTicketPanelData& data) {
    // Stored first, because the visibility and the heights below are worked out from m_data.
    m_data = data;
    m_scroll->setVisible(!m_data.lines.isEmpty() || showsUnconfirmedRow());
    relayout();
    // relayout() repaints only the list; the totals are painted by the view itself and need this
    // call.
    update();
}

void ClassicTicketPanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manager places the scroll area, so its geometry has to be set again by hand.
    relayout();
}

void ClassicTicketPanelView::relayout() {
    const double scale = ClassicCanvas::scaleFor(this);
    // The scroll area is 12 units wider than the rows, which leaves a strip to the right of the
    // totals column for the vertical scroll bar.
    m_scroll->setGeometry(QRectF(kLeft * scale, kLinesTop * scale, kWidth * scale + 12 * scale, kLinesHeight * scale)
                              .toRect());
    m_lines->relayout();
}

void ClassicTicketPanelView::paintEvent(QPaintEvent*) {
    const double scale = ClassicCanvas::scaleFor(this);
    QPainter painter(this);
    auto area = [scale](double left, double top, double width, double height) {
        return QRectF(left * scale, top * scale, width * scale, height * scale);
    };
    auto rule = [&](double top) { painter.fillRect(area(kLeft, top, kWidth, 1), kRule); };
    painter.setPen(kInk);

    const QFont large = ClassicCanvas::font(22, scale, QFont::Bold);
    painter.setFont(large);
    // Label and amount share one rectangle, one aligned left and the other right; the totals below
    // do the same.
    painter.drawText(area(kLeft, 7, kWidth, 28), Qt::AlignLeft | Qt::AlignVCenter, m_text.ui(QStringLiteral("total")));
    painter.drawText(area(kLeft, 7, kWidth, 28), Qt::AlignRight | Qt::AlignVCenter, money(m_data.total));
    rule(41);

    const QFont heads = ClassicCanvas::font(12, scale, QFont::Bold);
    painter.setFont(heads);
    painter.drawText(area(kLeft, 53, kWidth - 107, 25), Qt::AlignLeft | Qt::AlignVCenter,
                     m_text.ui(QStringLiteral("lineDescriptionShort")));
    // The heads are measured from the right edge: the quantity takes 157 to 207 and the value 207
    // to 264, where the panel's 250 units end.
    painter.drawText(area(kLeft + kWidth - 107, 53, 50, 25), Qt::AlignRight | Qt::AlignVCenter,
                     m_text.ui(QStringLiteral("quantityShort")));
    painter.drawText(area(kLeft + kWidth - 57, 53, 57, 25), Qt::AlignRight | Qt::AlignVCenter,
                     m_text.ui(QStringLiteral("valueShort")));
    rule(82);

    // The rows below hang from this value: subtotal, tax and total start at 316, 336 and 361, or
    // at 99, 119 and 144 on an empty ticket.
    const double top = totalsTop();
    const QFont normal = ClassicCanvas::font(13, scale);
    painter.setFont(normal);
    painter.drawText(area(kLeft, top, kWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, m_text.ui(QStringLiteral("subtotal")));
    painter.drawText(area(kLeft, top, kWidth, 20), Qt::AlignRight | Qt::AlignVCenter, money(m_data.subtotal));
    painter.drawText(area(kLeft, top + 20, kWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, m_text.ui(QStringLiteral("tax")));
    painter.drawText(area(kLeft, top + 20, kWidth, 20), Qt::AlignRight | Qt::AlignVCenter, money(m_data.tax));
    painter.setFont(large);
    painter.drawText(area(kLeft, top + 45, kWidth, 30), Qt::AlignLeft | Qt::AlignVCenter, m_text.ui(QStringLiteral("total")));
    painter.drawText(area(kLeft, top + 45, kWidth, 30), Qt::AlignRight | Qt::AlignVCenter, money(m_data.total));
}
