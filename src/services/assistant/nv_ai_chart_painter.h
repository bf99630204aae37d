#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// Paints an assistant chart: lines or bars over axes with a five-line grid, or a pie,
// a doughnut or a polar area of the first series.
class NvAiChartPainter {
public:
    NvAiChartPainter(QString kind, QStringList labels, QList<QList<double>> values);

    static QColor paletteColor(int index);
    // A value of the axis as the workspace writes numbers: one decimal, halves away from
    // zero, the decimal comma and grouping ("2 640,0").
    static QString axisText(double value);

    void paint(QPainter& painter, const QSizeF& size) const;

private:
    void paintCartesian(QPainter& painter, const QSizeF& size) const;
    void paintCircular(QPainter& painter, const QSizeF& size) const;
    // One line of text, cut with "…", its top at the anchor's y, centred on its x.
    static void label(QPainter& painter, const QString& text, const QPointF& anchor, double maxWidth);

    QString m_kind;
    QStringList m_labels;
    QList<QList<double>> m_values;
};
