/*
 * Turns a chart's JSON description into parallel lists ready for drawing. fromSpec() collects the
 * rows and the series first, then walks them to fill one label per row and one list of values per
 * series. Position ties the lists together: values[s][i] belongs to seriesFields[s],
 * seriesNames[s], rows[i] and labels[i]. Missing parts give empty lists, empty texts or zeros
 * instead of an error.
 */
#include "services/assistant/nv_ai_chart_data.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "services/decimal_text.h"

namespace {

QString textOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            const double number = value.toDouble();
            // Whole numbers are written without decimals, and 15 significant digits hide binary
            // rounding: 0.30000000000000004 becomes "0.3".
            return number == double(qint64(number)) ? QString::number(qint64(number)) : QString::number(number, 'g', 15);
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Object:
            return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        default:
            return {};
    }
}

QString firstText(const QJsonObject& object, const char* first, const char* second) {
    // A JSON null counts as absent, so the second key takes over; an empty string counts as
    // present and is returned.
    if (object.contains(QLatin1String(first)) && !object.value(QLatin1String(first)).isNull())
        return textOf(object.value(QLatin1String(first)));
    if (object.contains(QLatin1String(second)) && !object.value(QLatin1String(second)).isNull())
        return textOf(object.value(QLatin1String(second)));
    return {};
}

}  // namespace

double chartNumber(const QJsonValue& value) {
    // Numbers skip the detour through text, which would cut them to 15 digits.
    if (value.isDouble())
        return value.toDouble();
    // The chart draws in double: the text is read exactly and converted once, at the end.
    const std::optional<DecimalText::Literal> number = DecimalText::read(textOf(value), DecimalText::Convention::Chart);
    return number ? DecimalText::toDouble(*number).value_or(0) : 0;
}

QString NvAiChartData::cellText(const QJsonObject& row, const QString& field) {
    return row.contains(field) ? textOf(row.value(field)) : QString();
}

NvAiChartData NvAiChartData::fromSpec(const QJsonObject& spec) {
    NvAiChartData data;
    // "line" stands in only for an absent type; a null one gives an empty kind.
    data.kind = spec.contains(QStringLiteral("type")) ? textOf(spec.value(QStringLiteral("type"))) : QStringLiteral("line");
    data.xField = spec.contains(QStringLiteral("x_field")) ? textOf(spec.value(QStringLiteral("x_field")))
                                                            : textOf(spec.value(QStringLiteral("xField")));
    // toArray() gives an empty array for anything that is not one, so a malformed "data" simply
    // means no rows.
    for (const QJsonValue& row : spec.value(QStringLiteral("data")).toArray()) {
        if (row.isObject())
            data.rows.append(row.toObject());
    }
    for (const QJsonValue& item : spec.value(QStringLiteral("series")).toArray()) {
        if (!item.isObject())
            continue;
        const QJsonObject series = item.toObject();
        // Either key can serve for both: a series with only "name": "Total" reads the field
        // "Total" and is also titled so.
        data.seriesFields.append(firstText(series, "field", "name"));
        data.seriesNames.append(firstText(series, "name", "field"));
    }
    for (const QJsonObject& row : data.rows)
        data.labels.append(cellText(row, data.xField));
    for (const QString& field : data.seriesFields) {
        QList<double> series;
        // A row without the field adds a 0 instead of being skipped, which keeps later values
        // under their own labels.
        for (const QJsonObject& row : data.rows)
            series.append(row.contains(field) ? chartNumber(row.value(field)) : 0);
        data.values.append(series);
    }
    return data;
}
