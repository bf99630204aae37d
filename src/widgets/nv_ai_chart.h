#pragma once

#include <QJsonObject>
#include <QWidget>

#include "services/assistant/nv_ai_chart_data.h"

class QTableView;
class QToolButton;

// The chart of an assistant answer: the drawing, 280 high, the legend of its series and
// a collapsible "Dados" table of the rows as they came. A chart without rows or
// series shows nothing.
class NvAiChart : public QWidget {
    Q_OBJECT

public:
    static constexpr int drawingHeight = 280;

    explicit NvAiChart(const QJsonObject& spec, QWidget* parent = nullptr);

    const NvAiChartData& data() const { return m_data; }
    QWidget* drawing() const { return m_drawing; }
    QToolButton* dataToggle() const { return m_toggle; }
    QTableView* table() const { return m_table; }

private:
    NvAiChartData m_data;
    QWidget* m_drawing = nullptr;
    QToolButton* m_toggle = nullptr;
    QTableView* m_table = nullptr;
};
