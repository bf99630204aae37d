/*
 * Turns a JSON chart specification into a column of widgets: the painted chart, a legend, a toggle
 * button and a table. The constructor parses the specification once into m_data and builds
 * everything from it, so a chart does not change its content afterwards. The drawing hands each
 * repaint to an NvAiChartPainter, while the table gets its cells as text in a model. After
 * construction only the toggle acts, showing or hiding the table.
 */
#include "widgets/nv_ai_chart.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/assistant/nv_ai_chart_painter.h"
#include "widgets/workspace_flow_layout.h"

namespace {

class ChartDrawing : public QWidget {
public:
    ChartDrawing(const NvAiChartData& data, QWidget* parent)
        : QWidget(parent), m_painter(data.kind, data.labels, data.values) {
        setFixedHeight(NvAiChart::drawingHeight);
        setMinimumWidth(120);
        setObjectName(QStringLiteral("aiChartDrawing"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        m_painter.paint(painter, size());
    }

private:
    NvAiChartPainter m_painter;
};

}  // namespace

NvAiChart::NvAiChart(const QJsonObject& spec, QWidget* parent) : QWidget(parent), m_data(NvAiChartData::fromSpec(spec)) {
    setObjectName(QStringLiteral("aiChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without data no child is built: drawing(), dataToggle() and table() then return null, so
    // callers have to check them. The layout stays empty.
    if (m_data.isEmpty()) {
        hide();
        return;
    }
    m_drawing = new ChartDrawing(m_data, this);
    layout->addWidget(m_drawing);

    auto* legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("aiChartLegend"));
    auto* flow = new WorkspaceFlowLayout(legend, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < m_data.seriesNames.size(); ++i) {
        auto* entry = new QWidget(legend);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* square = new QLabel(entry);
        square->setFixedSize(10, 10);
        square->setStyleSheet(QStringLiteral("background: %1;").arg(NvAiChartPainter::paletteColor(i).name()));
        auto* name = new QLabel(m_data.seriesNames[i], entry);
        // Series names come from the specification, so markup in them is shown literally.
        name->setTextFormat(Qt::PlainText);
        row->addWidget(square);
        row->addWidget(name);
        flow->addWidget(entry);
    }
    layout->addWidget(legend);

    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("aiChartDataToggle"));
    m_toggle->setText(QStringLiteral("Dados"));
    m_toggle->setCheckable(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    layout->addWidget(m_toggle);

    // Column 0 holds the x field and series i sits in column i + 1, so two series need three
    // columns. Headers use seriesNames and cells seriesFields, which therefore have to share one
    // order.
    auto* model = new QStandardItemModel(int(m_data.rows.size()), int(m_data.seriesFields.size()) + 1, this);
    model->setHeaderData(0, Qt::Horizontal, m_data.xField);
    for (int i = 0; i < m_data.seriesNames.size(); ++i)
        model->setHeaderData(i + 1, Qt::Horizontal, m_data.seriesNames[i]);
    for (int r = 0; r < m_data.rows.size(); ++r) {
        model->setItem(r, 0, new QStandardItem(NvAiChartData::cellText(m_data.rows[r], m_data.xField)));
        for (int c = 0; c < m_data.seriesFields.size(); ++c)
            model->setItem(r, c + 1, new QStandardItem(NvAiChartData::cellText(m_data.rows[r], m_data.seriesFields[c])));
    }
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("aiChartTable"));
    m_table->setModel(model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Grows with the rows up to a limit: 3 rows give 30 + 78 = 108, and from 9 rows on the minimum
    // stays at 240.
    m_table->setMinimumHeight(std::min(240, 30 + 26 * int(m_data.rows.size())));
    m_table->hide();
    layout->addWidget(m_table);
    // The table starts hidden and the arrow points right, matching the unchecked button; each
    // toggle changes both together.
    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_table->setVisible(open);
        m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
}
