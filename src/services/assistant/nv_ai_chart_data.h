#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// What the chart of an answer holds, read for drawing: the kind, the label of
// each row and one number per row for each series, in row and series order.
struct NvAiChartData {
    QString kind;    // as given ("line" when missing)
    QString xField;  // "x_field", else "xField"
    QList<QJsonObject> rows;
    QStringList labels;
    QStringList seriesFields;
    QStringList seriesNames;
    QList<QList<double>> values;  // per series, per row

    static NvAiChartData fromSpec(const QJsonObject& spec);
    // Something to show: rows and series.
    bool isEmpty() const { return rows.isEmpty() || seriesFields.isEmpty(); }
    // The text of a row's field as the table shows it ("" when missing).
    static QString cellText(const QJsonObject& row, const QString& field);
};

// A number from a JSON value: numbers as they are; texts trimmed, "1.234,56" without its
// grouping points, commas read as points; anything unreadable 0.
double chartNumber(const QJsonValue& value);
