/*
 * Draws one chart into the area from the painter's origin to the given size. paint picks the path
 * by kind: pie, doughnut and polararea become wedges of the first series, and any other kind is
 * drawn over axes, as bars for "bar" and as dotted lines otherwise. It brackets the work with save
 * and restore, so both paths may change font, pen and brush freely. Both must set the small font
 * before they call label, which measures with the painter's current font.
 */
#include "services/assistant/nv_ai_chart_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "services/pt_number_format.h"

namespace {

constexpr std::array<QRgb, 10> palette{0xFF1F77B4, 0xFFFF7F0E, 0xFF2CA02C, 0xFFD62728, 0xFF9467BD,
                                       0xFF8C564B, 0xFFE377C2, 0xFF7F7F7F, 0xFFBCBD22, 0xFF17BECF};

}  // namespace

QString NvAiChartPainter::axisText(double value) { return PtNumberFormat::format(value, 1); }

NvAiChartPainter::NvAiChartPainter(QString kind, QStringList labels, QList<QList<double>> values)
    : m_kind(std::move(kind)), m_labels(std::move(labels)), m_values(std::move(values)) {}

// The index must not be negative, as the cast would make a huge subscript of it; from 10 on the
// colours repeat, so 10 looks like 0.
QColor NvAiChartPainter::paletteColor(int index) { return QColor::fromRgba(palette[std::size_t(index % 10)]); }

void NvAiChartPainter::paint(QPainter& painter, const QSizeF& size) const {
    // The paths below rely on this: the slot width divides by the number of labels, and the
    // circular path takes the first series.
    if (m_labels.isEmpty() || m_values.isEmpty())
        return;
    const QString kind = m_kind.toLower();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == u"pie" || kind == u"doughnut" || kind == u"polararea")
        paintCircular(painter, size);
    else
        paintCartesian(painter, size);
    painter.restore();
}

void NvAiChartPainter::label(QPainter& painter, const QString& text, const QPointF& anchor, double maxWidth) {
    // Narrow slots can ask for almost nothing or less than nothing: 60 labels on 600 pixels leave
    // 10 - 4 = 6, which is raised to 12.
    const double width = std::max(maxWidth, 12.0);
    const QFontMetricsF metrics(painter.font());
    const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
    const double textWidth = metrics.horizontalAdvance(shown);
    painter.drawText(QRectF(anchor.x() - textWidth / 2, anchor.y(), textWidth + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
}

void NvAiChartPainter::paintCartesian(QPainter& painter, const QSizeF& size) const {
    const double w = size.width();
    const double h = size.height();
    // The margins reappear as sums in the plot size (48 + 15 = 63, 12 + 35 = 47) and must change
    // together.
    const double left = 48, right = w - 15, top = 12, bottom = h - 35;
    const double plotWidth = w - 63, plotHeight = h - 47;
    if (plotWidth <= 0 || plotHeight <= 0)
        return;
    // Starting from 0 and 1 keeps zero inside the range, so bars have their base line in the plot,
    // and gives all-zero data a span of 1.
    double lowest = 0, highest = 1;
    for (const QList<double>& series : m_values) {
        for (const double v : series) {
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    const double span = std::max(highest - lowest, 1.0);
    // Screen y grows downwards. With a range of -5 to 15 and a height of 200, zero lies 5 / 20 *
    // 200 = 50 above the bottom.
    const auto yOf = [&](double v) { return bottom - (v - lowest) / span * plotHeight; };

    QFont small = painter.font();
    small.setPixelSize(10);
    painter.setFont(small);
    const QColor axis(0x9E, 0x9E, 0x9E);
    const QColor grid(0xE0, 0xE0, 0xE0);
    for (int i = 0; i <= 4; ++i) {
        const double value = lowest + i * span / 4;
        const double y = yOf(value);
        // Width 0 is a cosmetic pen: one pixel at any scale of the painter.
        painter.setPen(QPen(grid, 0));
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        painter.setPen(QColor(0x75, 0x75, 0x75));
        label(painter, axisText(value), QPointF(25, y - 7), 42);
    }
    painter.setPen(QPen(axis, 1));
    painter.drawLine(QPointF(left, top), QPointF(left, bottom));
    painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));

    const double slot = plotWidth / m_labels.size();
    painter.setPen(QColor(0x75, 0x75, 0x75));
    for (int j = 0; j < m_labels.size(); ++j)
        label(painter, m_labels[j], QPointF(left + (j + 0.5) * slot, bottom + 6), slot - 4);

    const bool bars = m_kind.toLower() == u"bar";
    const double zero = yOf(0);
    // The series share three quarters of a slot, with an eighth free on either side: a slot of 80
    // and three series give bars 20 apart, from 10 on.
    const double barWidth = std::max(2.0, 0.75 * slot / m_values.size());
    for (int i = 0; i < m_values.size(); ++i) {
        const QList<double>& series = m_values[i];
        const QColor colour = paletteColor(i);
        // A series may be shorter or longer than the labels; only the common part is drawn.
        const int count = int(std::min<qsizetype>(m_labels.size(), series.size()));
        if (bars) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            for (int j = 0; j < count; ++j) {
                const double x = left + (j + 0.125) * slot + i * barWidth;
                const double y = yOf(series[j]);
                painter.drawRect(QRectF(QPointF(x, std::min(y, zero)), QPointF(x + barWidth - 1, std::max(y, zero))));
            }
            continue;
        }
        QPainterPath path;
        for (int j = 0; j < count; ++j) {
            const QPointF point(left + (j + 0.5) * slot, yOf(series[j]));
            if (j == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        // Without this, drawPath would fill the line's shape with the brush left by the dots of
        // the series before.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 2));
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (int j = 0; j < count; ++j)
            painter.drawEllipse(QPointF(left + (j + 0.5) * slot, yOf(series[j])), 3, 3);
    }
}

void NvAiChartPainter::paintCircular(QPainter& painter, const QSizeF& size) const {
    QList<double> values = m_values.first();
    double sum = 0, largest = 0;
    for (double& v : values) {
        // Negative values take no share: 3, -2 and 1 are drawn as 3/4, nothing and 1/4.
        v = std::max(v, 0.0);
        sum += v;
        largest = std::max(largest, v);
    }
    if (sum <= 0)
        return;
    const QString kind = m_kind.toLower();
    const QPointF centre(size.width() / 2, size.height() / 2 - 8);
    const double r = std::min(size.width() / 3, size.height() / 2 - 28);
    QFont small = painter.font();
    small.setPixelSize(10);
    painter.setFont(small);
    // Twelve o'clock; with y downwards, growing angles run clockwise.
    double start = -std::numbers::pi / 2;
    for (int k = 0; k < values.size(); ++k) {
        const double sweep = 2 * std::numbers::pi * values[k] / sum;
        // In a polar area a quarter of the largest value gets half the radius. The largest is
        // above 0 here because the sum is.
        const double radius = kind == u"polararea" ? r * std::sqrt(values[k] / largest) : r;
        // Qt's angles run counter-clockwise in sixteenths of a degree, with y pointing up.
        QPainterPath wedge(centre);
        wedge.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                    -start * 180 / std::numbers::pi, -sweep * 180 / std::numbers::pi);
        wedge.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(paletteColor(k));
        painter.drawPath(wedge);
        if (k < m_labels.size()) {
            const double middle = start + sweep / 2;
            painter.setPen(QColor(0x75, 0x75, 0x75));
            label(painter, m_labels[k],
                  QPointF(centre.x() + (r + 15) * std::cos(middle), centre.y() + (r + 15) * std::sin(middle)), 70);
        }
        start += sweep;
    }
    // The hole is painted over the finished wedges, so this has to follow the loop.
    if (kind == u"doughnut") {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, 0.53 * r, 0.53 * r);
    }
}
