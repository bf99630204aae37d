/*
 * Shows a list of rows as a grid of number tiles followed by a fixed set of bar charts, all
 * painted by hand. Every change of rows goes through dashboard(), which deletes the child widgets,
 * makes new ones and has place() position them. Two widths are in play: layoutWidth() decides the
 * number of columns and whether the charts stand side by side, while the widget's real width
 * decides how wide each child is. heightForWidth() repeats the arithmetic of place(), so the two
 * must change together. In tiles and charts the geometry helpers are shared with the painting, so
 * the rectangles they report are the ones drawn.
 */
#include "screens/workspace_dashboard.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "services/decimal_text.h"
#include "services/pt_number_format.h"
#include "widgets/norvane_theme.h"

namespace {

// The keys read from the rows, except kGrafico, which is a value of kTipo: it marks the rows that
// get no tile.
const QString kTipo = QStringLiteral("Tipo");
const QString kGrafico = QStringLiteral("Grafico");
const QString kCodigo = QStringLiteral("Codigo");
const QString kDescricao = QStringLiteral("Descricao");
const QString kValor = QStringLiteral("Valor");
const QString kUnidade = QStringLiteral("Unidade");
const QString kGrupo = QStringLiteral("Grupo");
const QString kEtiqueta = QStringLiteral("Etiqueta");

// fromRgba reads 0xAARRGGBB, so the leading FF makes these colours opaque.
const QColor kRed = QColor::fromRgba(0xFFC2414B);
const QColor kGreen = QColor::fromRgba(0xFF16865B);
const QColor kAmber = QColor::fromRgba(0xFFD97706);
const QColor kViolet = QColor::fromRgba(0xFF6D5BD0);
const QColor kBlue = QColor::fromRgba(0xFF1F4E79);

// Shades of the cards.
const QColor kCardFill = QColor(0xFF, 0xFF, 0xFF);
const QColor kCardBorder = QColor(0xDB, 0xE4, 0xE6);
const QColor kMuted = QColor(0x5C, 0x66, 0x68);
const QColor kBaseLine = QColor(0xC9, 0xD3, 0xD5);

// Measures in widget pixels. The strip is the coloured band at the top of a tile; valueRoom()
// starts below it, so a thicker strip pushes number and caption down and leaves less room for
// caption lines.
constexpr qreal kCardRadius = 10;
constexpr qreal kStrip = 5;
constexpr qreal kTilePadding = 14;
constexpr qreal kChartPadding = 16;

// The round-rect outline of a card inside a widget rectangle.
QPainterPath cardPath(const QRectF& rect) {
    // A pen of width 1 is centred on its path. Moving the path in by half a pixel keeps the whole
    // border inside the widget: a card 100 wide gets a path from 0.5 to 99.5 and a border from 0
    // to 100.
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    return path;
}

void paintCard(QPainter& painter, const QRectF& rect) {
    const QPainterPath path = cardPath(rect);
    painter.fillPath(path, kCardFill);
    painter.setPen(QPen(kCardBorder, 1));
    painter.drawPath(path);
}

// Where a text of one line goes when it is scaled down (never up) to fit `room`, placed
// at the left or centred horizontally and centred vertically; the scale in `scale`.
QRectF fittedRect(const QRectF& room, const QString& text, const QFont& font, Qt::Alignment horizontal,
                  qreal* scale = nullptr) {
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    // A text 160 wide in a room of 100 gets the factor 0.625, and its height shrinks by the same
    // factor; one 80 wide keeps 1.0. The second test keeps an empty text from dividing by zero.
    const qreal factor = advance > room.width() && advance > 0 ? room.width() / advance : 1.0;
    const QSizeF size(advance * factor, metrics.height() * factor);
    const qreal left = horizontal & Qt::AlignHCenter ? room.center().x() - size.width() / 2 : room.left();
    if (scale)
        *scale = factor;
    return QRectF(QPointF(left, room.center().y() - size.height() / 2), size);
}

// Draws with the pen the caller has set. The painter's font and transform are restored afterwards,
// so callers must set the font again for their own text.
void paintFitted(QPainter& painter, const QRectF& room, const QString& text, const QFont& font,
                 Qt::Alignment horizontal) {
    qreal scale = 1;
    const QRectF target = fittedRect(room, text, font, horizontal, &scale);
    painter.save();
    painter.setFont(font);
    // The move comes before the scaling, so the target's corner is taken in widget pixels; the
    // other way round it would be scaled too.
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    // drawText takes the baseline, so the text starts one ascent below the top of the target.
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), text);
    painter.restore();
}

// The text broken into at most `maxLines` lines of `width`, the last one cut with an
// ellipsis when the text goes on.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where it can, and inside a word that is wider than a whole line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just what the layout put on it.
        // elidedText returns it unchanged if it fits and otherwise cuts it, so an ellipsis appears
        // only when something is missing.
        if (lines.size() == maxLines - 1) {
            lines += QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        } else {
            // A wrapped line can end with the space it was broken at, which is trimmed away.
            lines += text.mid(line.textStart(), line.textLength()).trimmed();
        }
    }
    layout.endLayout();
    return lines;
}

// Works on a copy of the font. Sizes are in pixels because the tiles and charts have fixed pixel
// heights that the text has to fit.
QFont sizedFont(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

// --- WorkspaceDashboard ---------------------------------------------------------------

WorkspaceDashboard::WorkspaceDashboard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspaceDashboard"));
    // The height depends on how many columns fit, so the policy tells the parent's layout to ask
    // heightForWidth().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Builds the charts at once, so before the first setRows() the dashboard already shows them in
    // their empty state.
    dashboard();
}

WorkspaceDashboard::~WorkspaceDashboard() = default;

void WorkspaceDashboard::setRows(QList<Row> rows) {
    m_rows = std::move(rows);
    dashboard();
}

// A width of 0 or less goes back to the widget's own width. Children are placed again only if the
// effective width changed, so repeating the same value costs nothing.
void WorkspaceDashboard::setAvailableWidth(int width) {
    const int previous = layoutWidth();
    m_availableWidth = std::max(width, 0);
    if (layoutWidth() != previous) {
        place();
        updateGeometry();
    }
}

int WorkspaceDashboard::layoutWidth() const { return m_availableWidth > 0 ? m_availableWidth : width(); }

// The order here is the order of the charts on screen. Each code has to equal the "Codigo" of the
// rows that feed the chart; rows with another code add no bar.
const QList<WorkspaceDashboard::ChartKind>& WorkspaceDashboard::chartKinds() {
    static const QList<ChartKind> kinds{
        {QStringLiteral("VendasMensaisData"), QStringLiteral("Vendas mensais"), kBlue},
        {QStringLiteral("DividasMensaisData"), QStringLiteral("Facturas em d\u00edvida"), kRed},
        {QStringLiteral("ClientesNovosData"), QStringLiteral("Entidades novas"), kGreen},
    };
    return kinds;
}

// Each limit belongs to the wider step: 579 gives 2 columns, 580 gives 3 and 850 gives 5.
int WorkspaceDashboard::columnsFor(int width) {
    if (width >= 850)
        return 5;
    if (width >= 580)
        return 3;
    if (width >= 330)
        return 2;
    return 1;
}

// Exactly 800 still stacks the charts. From 801 to 849 they stand side by side under a grid of
// three columns.
bool WorkspaceDashboard::chartsSideBySideFor(int width) { return width > 800; }

// A missing value shows a dash, so it can be told from a real zero. The unit also sets the
// precision: with one the number has two decimals, without one it has none, and the trim removes
// the space left before the empty unit.
QString WorkspaceDashboard::value(const Row& row) {
    const QString valor = row.value(kValor);
    if (valor.isEmpty())
        return QStringLiteral("\u2014");
    const QString unit = row.value(kUnidade);
    return (number(valor, !unit.isEmpty()) + u' ' + unit).trimmed();
}

QString WorkspaceDashboard::number(const QString& text, bool twoDecimals) {
    // Shown exactly from the text; only the bars of the chart take a double. A number beyond
    // the range of a double has no bar and shows as 0, as it is drawn.
    std::optional<DecimalText::Literal> exact = DecimalText::read(text, DecimalText::Convention::Dashboard);
    if (exact && !DecimalText::toDouble(*exact))
        exact.reset();
    // Text that cannot be read as a number ends here in the same way as one out of range,
    // formatted from a default Literal.
    return PtNumberFormat::format(exact.value_or(DecimalText::Literal{}), twoDecimals ? 2 : 0);
}

// A group not listed, the empty one included, is blue.
QColor WorkspaceDashboard::color(const QString& group) {
    if (group == u"debt" || group == u"credit" || group == u"debtChart")
        return kRed;
    if (group == u"sales" || group == u"entitiesChart")
        return kGreen;
    if (group == u"warn")
        return kAmber;
    if (group == u"work")
        return kViolet;
    return kBlue;
}

// Empty both for text that is not a number and for a number no double can hold; chartPoints()
// counts either as 0.
std::optional<double> WorkspaceDashboard::readNumber(const QString& text) {
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, DecimalText::Convention::Dashboard);
    return number ? DecimalText::toDouble(*number) : std::nullopt;
}

// Rows are chosen by code alone and keep their order. Heights need the largest value, so the first
// pass collects and the second scales: with 50 and -200 the second bar gets the full maxBarHeight
// and the first a quarter of it. Bars use the size without the sign; the text above them keeps it.
QList<WorkspaceDashboard::ChartPoint> WorkspaceDashboard::chartPoints(const QList<Row>& rows,
                                                                      const QString& code) {
    QList<ChartPoint> points;
    QList<double> magnitudes;
    for (const Row& row : rows) {
        if (row.value(kCodigo) != code)
            continue;
        points.append(ChartPoint{value(row), row.value(kEtiqueta), 0});
        magnitudes.append(std::abs(readNumber(row.value(kValor)).value_or(0.0)));
    }
    const double largest =
        magnitudes.isEmpty() ? 0.0 : *std::max_element(magnitudes.cbegin(), magnitudes.cend());
    // When all values are 0 there is nothing to scale by, and each bar gets the same
    // flatBarHeight. A 0 beside larger values gets height 0.
    for (qsizetype i = 0; i < points.size(); ++i)
        points[i].barHeight = largest > 0 ? magnitudes.at(i) * maxBarHeight / largest : flatBarHeight;
    return points;
}

// Rebuilds all children from m_rows. They are positioned before they are shown, so none appears
// for a moment at its default place.
void WorkspaceDashboard::dashboard() {
    qDeleteAll(m_tiles);
    // The lists hold plain pointers, so they must be emptied right after the deletion, before
    // place() walks them again.
    m_tiles.clear();
    qDeleteAll(m_charts);
    m_charts.clear();

    for (const Row& row : std::as_const(m_rows)) {
        if (row.value(kTipo) == kGrafico)
            continue;
        auto* tile = new WorkspaceDashboardTile(value(row), row.value(kDescricao).toUpper(),
                                                color(row.value(kGrupo)), this);
        m_tiles.append(tile);
    }
    for (const ChartKind& kind : chartKinds())
        m_charts.append(chart(kind.code, kind.title, kind.color));

    place();
    // A child made after its parent became visible stays hidden until it is shown explicitly.
    for (QWidget* tile : std::as_const(m_tiles))
        tile->show();
    for (QWidget* chart : std::as_const(m_charts))
        chart->show();
    // The number of tiles may have changed, and with it the height; the parent's layout has to ask
    // again.
    updateGeometry();
}

WorkspaceDashboardChart* WorkspaceDashboard::chart(const QString& code, const QString& title,
                                                   const QColor& color) {
    return new WorkspaceDashboardChart(ChartKind{code, title, color}, chartPoints(m_rows, code), this);
}

namespace {

// The left edge of column `index` of `count` equal columns over `width` with `gap`
// between them; the width of a column is the next left edge minus the gap.
int columnLeft(int index, int count, int width, int gap) {
    // Rounds the edges instead of the widths, so rounding errors do not add up and the last column
    // ends exactly at the full width. With width 100, gap 10 and 3 columns the edges are 0, 37, 73
    // and 110, which gives widths of 27, 26 and 27.
    return static_cast<int>(std::lround(static_cast<double>(index) * (width + gap) / count));
}

}  // namespace

// Sets the geometry of all tiles and charts. The column count comes from layoutWidth(), as in
// heightForWidth(), so the rows placed here match the height that was announced; the pixel widths
// come from the real width.
void WorkspaceDashboard::place() {
    const int fullWidth = width();
    const int layout = layoutWidth();
    int top = 0;

    const int columns = columnsFor(layout);
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        // Tiles fill the grid row by row: with 5 columns the tile at index 7 lands in column 2 of
        // row 1.
        const int column = static_cast<int>(i % columns);
        const int row = static_cast<int>(i / columns);
        const int left = columnLeft(column, columns, fullWidth, spacing);
        const int right = columnLeft(column + 1, columns, fullWidth, spacing) - spacing;
        // On a very narrow widget the gaps can exceed the width; the limit keeps the tile's width
        // from going below 0.
        m_tiles.at(i)->setGeometry(left, row * (tileHeight + spacing), std::max(right - left, 0), tileHeight);
    }
    top = tilesHeight(layout);
    // The gap above the charts exists only if there are tiles, as in heightForWidth().
    if (top > 0)
        top += spacing;

    const bool sideBySide = chartsSideBySideFor(layout);
    const int count = static_cast<int>(m_charts.size());
    for (int i = 0; i < count; ++i) {
        if (sideBySide) {
            const int left = columnLeft(i, count, fullWidth, spacing);
            const int right = columnLeft(i + 1, count, fullWidth, spacing) - spacing;
            m_charts.at(i)->setGeometry(left, top, std::max(right - left, 0), chartHeight);
        } else {
            m_charts.at(i)->setGeometry(0, top + i * (chartHeight + spacing), fullWidth, chartHeight);
        }
    }
}

// Rounds the row count up: 7 tiles in 5 columns give (7 + 4) / 5 = 2 rows, so two tile heights and
// one gap. Without the early return, no tiles would give 0 rows and a height of minus one gap.
int WorkspaceDashboard::tilesHeight(int layoutWidth) const {
    if (m_tiles.isEmpty())
        return 0;
    const int columns = columnsFor(layoutWidth);
    const int rows = static_cast<int>((m_tiles.size() + columns - 1) / columns);
    return rows * tileHeight + (rows - 1) * spacing;
}

// Side by side the charts share one row; stacked, three of them take three chart heights and two
// gaps.
int WorkspaceDashboard::chartsHeight(int layoutWidth) const {
    const int count = static_cast<int>(m_charts.size());
    if (count == 0)
        return 0;
    if (chartsSideBySideFor(layoutWidth))
        return chartHeight;
    return count * chartHeight + (count - 1) * spacing;
}

// Once an available width is set, the width passed in is ignored, because the column count no
// longer depends on it.
int WorkspaceDashboard::heightForWidth(int width) const {
    const int layout = m_availableWidth > 0 ? m_availableWidth : width;
    const int tiles = tilesHeight(layout);
    return tiles + (tiles > 0 ? spacing : 0) + chartsHeight(layout);
}

// Before any width is known 1000 is assumed, which means five columns and charts side by side.
QSize WorkspaceDashboard::sizeHint() const {
    const int width = m_availableWidth > 0 ? m_availableWidth : 1000;
    return QSize(width, heightForWidth(width));
}

// The minimum width of 0 lets the parent make the dashboard as narrow as it likes; the minimum
// height follows the current width.
QSize WorkspaceDashboard::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 1))); }

// Children are placed on every resize, but the parent's layout is told only when the new width
// changes the needed height, which happens when a column or chart limit is crossed. With a set
// available width the height does not depend on the widget's own width, so there is nothing to
// tell.
void WorkspaceDashboard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
    if (m_availableWidth <= 0 &&
        heightForWidth(event->size().width()) != heightForWidth(event->oldSize().width()))
        updateGeometry();
}

// --- WorkspaceDashboardTile -----------------------------------------------------------

WorkspaceDashboardTile::WorkspaceDashboardTile(QString valueText, QString caption, QColor color,
                                               QWidget* parent)
    : QWidget(parent), m_valueText(std::move(valueText)), m_caption(std::move(caption)), m_color(color) {
    setObjectName(QStringLiteral("dashboardTile"));
    // The tile paints its text itself and has no label children, so this name is what a screen
    // reader gets.
    setAccessibleName(m_caption.isEmpty() ? m_valueText : m_caption + QStringLiteral(": ") + m_valueText);
}

QFont WorkspaceDashboardTile::valueFont() const { return sizedFont(font(), 26, QFont::Bold); }

QFont WorkspaceDashboardTile::captionFont() const {
    QFont caption = sizedFont(font(), 11, QFont::DemiBold);
    // The spacing belongs to the font, so the metrics that wrap the caption count it too.
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return caption;
}

// Starts at 5 + 12 = 17 below the top; a tile 180 wide leaves 180 - 28 = 152 for the number. A
// longer number is scaled down inside this room, so the caption below does not move.
QRectF WorkspaceDashboardTile::valueRoom() const {
    const qreal lineHeight = QFontMetricsF(valueFont()).height();
    return QRectF(kTilePadding, kStrip + 12, width() - 2 * kTilePadding, lineHeight);
}

// Where the number is really drawn: paintFitted() gets the same room, font and alignment, and so
// arrives at the same rectangle.
QRectF WorkspaceDashboardTile::valueRect() const {
    return fittedRect(valueRoom(), m_valueText, valueFont(), Qt::AlignLeft);
}

QSize WorkspaceDashboardTile::sizeHint() const { return QSize(180, WorkspaceDashboard::tileHeight); }

QSize WorkspaceDashboardTile::minimumSizeHint() const { return QSize(0, WorkspaceDashboard::tileHeight); }

void WorkspaceDashboardTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF card = rect();
    paintCard(painter, card);
    painter.save();
    // The clip makes the strip follow the card's rounded corners. The restore ends it, so the text
    // below is drawn without it.
    painter.setClipPath(cardPath(card));
    painter.fillRect(QRectF(0, 0, card.width(), kStrip), m_color);
    painter.restore();

    const QRectF room = valueRoom();
    painter.setPen(m_color);
    paintFitted(painter, room, m_valueText, valueFont(), Qt::AlignLeft);

    const QFont caption = captionFont();
    const QFontMetricsF metrics(caption);
    const qreal width = card.width() - 2 * kTilePadding;
    // The caption may run 4 pixels into the bottom padding.
    const qreal bottom = card.height() - kTilePadding + 4;
    qreal top = room.bottom() + 6;
    painter.setFont(caption);
    painter.setPen(kMuted);
    // Counts whole lines only: 40 pixels at a line spacing of 15 give 2. At least one line is
    // drawn even if the room is too low for it.
    const int maxLines = std::max(1, static_cast<int>((bottom - top) / metrics.lineSpacing()));
    for (const QString& line : wrappedLines(m_caption, caption, width, maxLines)) {
        painter.drawText(QPointF(kTilePadding, top + metrics.ascent()), line);
        top += metrics.lineSpacing();
    }
}

// --- WorkspaceDashboardChart ----------------------------------------------------------

WorkspaceDashboardChart::WorkspaceDashboardChart(WorkspaceDashboard::ChartKind kind,
                                                 QList<WorkspaceDashboard::ChartPoint> points,
                                                 QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_points(std::move(points)) {
    setObjectName(QStringLiteral("dashboardChart"));
    setAccessibleName(m_kind.title);
}

QString WorkspaceDashboardChart::emptyText() const {
    return m_points.isEmpty() ? QStringLiteral("Sem dados") : QString();
}

QFont WorkspaceDashboardChart::titleFont() const { return sizedFont(font(), 15, QFont::DemiBold); }

QFont WorkspaceDashboardChart::smallFont() const { return sizedFont(font(), 11, QFont::Normal); }

// The area under the title. With a title 18 pixels high it starts at 16 + 18 + 12 = 46, and a
// chart 360 wide leaves 328 for the columns.
QRectF WorkspaceDashboardChart::plotRect() const {
    const qreal top = kChartPadding + QFontMetricsF(titleFont()).height() + 12;
    return QRectF(kChartPadding, top, width() - 2 * kChartPadding, height() - top - kChartPadding);
}

// The bars stand on this line. One line of small text and a gap of 6 stay free below it, which
// labelRect() fills exactly.
qreal WorkspaceDashboardChart::baseLine() const {
    return plotRect().bottom() - QFontMetricsF(smallFont()).height() - 6;
}

// The columns share the plot equally: 4 points over 328 are 82 wide each, so column 2 starts at 16
// + 164 = 180. Without points the width is 0 instead of a division by zero.
QRectF WorkspaceDashboardChart::columnRect(qsizetype i) const {
    const QRectF plot = plotRect();
    const qreal columnWidth = m_points.isEmpty() ? 0 : plot.width() / m_points.size();
    return QRectF(plot.left() + i * columnWidth, plot.top(), columnWidth, plot.height());
}

// A bar takes 60% of its column, between 2 and 44 pixels: a column of 82 would give 49.2 and is
// held to 44, one of 27 gives 16.2. It grows upwards from the base line. The index must be that of
// an existing point.
QRectF WorkspaceDashboardChart::barRect(qsizetype i) const {
    const QRectF column = columnRect(i);
    const qreal barWidth = std::max(2.0, std::min(column.width() * 0.6, 44.0));
    const qreal height = m_points.at(i).barHeight;
    return QRectF(column.center().x() - barWidth / 2, baseLine() - height, barWidth, height);
}

// Sits 4 pixels above its own bar, so the values of different columns stand at different heights.
QRectF WorkspaceDashboardChart::valueRoom(qsizetype i) const {
    const QRectF column = columnRect(i);
    const qreal lineHeight = QFontMetricsF(smallFont()).height();
    return QRectF(column.left() + 2, barRect(i).top() - 4 - lineHeight, std::max(column.width() - 4, 1.0),
                  lineHeight);
}

QRectF WorkspaceDashboardChart::valueRect(qsizetype i) const {
    return fittedRect(valueRoom(i), m_points.at(i).valueText, smallFont(), Qt::AlignHCenter);
}

QRectF WorkspaceDashboardChart::labelRect(qsizetype i) const {
    const QRectF column = columnRect(i);
    return QRectF(column.left() + 2, baseLine() + 6, std::max(column.width() - 4, 1.0),
                  QFontMetricsF(smallFont()).height());
}

// A label that is too wide loses its end, while a value is scaled down instead, so that its digits
// all stay.
QString WorkspaceDashboardChart::shownLabel(qsizetype i) const {
    return QFontMetricsF(smallFont()).elidedText(m_points.at(i).label, Qt::ElideRight, labelRect(i).width());
}

QSize WorkspaceDashboardChart::sizeHint() const { return QSize(360, WorkspaceDashboard::chartHeight); }

QSize WorkspaceDashboardChart::minimumSizeHint() const { return QSize(0, WorkspaceDashboard::chartHeight); }

void WorkspaceDashboardChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintCard(painter, rect());

    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    painter.setFont(title);
    painter.setPen(NorvaneTheme::onSurface());
    painter.drawText(QPointF(kChartPadding, kChartPadding + titleMetrics.ascent()),
                     titleMetrics.elidedText(m_kind.title, Qt::ElideRight, width() - 2 * kChartPadding));

    const QRectF plot = plotRect();
    const QFont small = smallFont();
    // Returns before the base line is drawn, so an empty chart shows just its title and the
    // notice.
    if (m_points.isEmpty()) {
        painter.setFont(sizedFont(font(), 13, QFont::Normal));
        painter.setPen(kMuted);
        painter.drawText(plot, Qt::AlignCenter, emptyText());
        return;
    }

    const qreal base = baseLine();
    painter.setPen(QPen(kBaseLine, 1));
    // The half pixel puts the line of width 1 just under the base, where the bars end, so they
    // stand on it instead of covering it.
    painter.drawLine(QPointF(plot.left(), base + 0.5), QPointF(plot.right(), base + 0.5));

    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const QRectF bar = barRect(i);
        // The corner radius is at most half the height: a bar 4 high gets 2, and one of height 0
        // gets 0 and fills nothing.
        const qreal radius = std::min(3.0, bar.height() / 2);
        QPainterPath path;
        path.addRoundedRect(bar, radius, radius);
        painter.fillPath(path, m_kind.color);

        painter.setPen(NorvaneTheme::onSurface());
        paintFitted(painter, valueRoom(i), m_points.at(i).valueText, small, Qt::AlignHCenter);

        // Set for each column because paintFitted() restores the earlier font, which in the first
        // round is still that of the title.
        painter.setFont(small);
        painter.setPen(kMuted);
        painter.drawText(labelRect(i), Qt::AlignHCenter | Qt::AlignTop, shownLabel(i));
    }
}
