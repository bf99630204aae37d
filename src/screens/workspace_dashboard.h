#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <optional>

#include "services/row.h"

// The home dashboard of the workspace: key-figure tiles and three monthly bar charts,
// all drawn from the rows of the home read.
//
// A row whose "Tipo" is not "Grafico" is a key figure ("Descricao", "Valor", "Unidade",
// "Grupo"); the rows whose "Codigo" names one of the charts are that chart's points
// ("Valor", "Etiqueta"). The tiles fill a grid of 5, 3, 2 or 1 columns by the width, the
// charts stand side by side above 800 pixels and one below the other otherwise.
//
// The widget has no margins of its own and is as high as its content (height for width),
// so that the panel around it scrolls it. The width the layout follows is the one given
// by setAvailableWidth(), or the widget's own width when none is given.

class WorkspaceDashboardTile;
class WorkspaceDashboardChart;

class WorkspaceDashboard : public QWidget {
    Q_OBJECT

public:
    // One of the three charts.
    struct ChartKind {
        QString code;  // the "Codigo" of its points
        QString title;
        QColor color;  // of its bars
    };
    // One bar of a chart.
    struct ChartPoint {
        QString valueText;  // value(row)
        QString label;      // "Etiqueta"
        qreal barHeight = 0;

        bool operator==(const ChartPoint&) const = default;
    };

    static constexpr qreal maxBarHeight = 130;  // the bar of the largest magnitude
    static constexpr qreal flatBarHeight = 2;   // every bar when all magnitudes are 0

    explicit WorkspaceDashboard(QWidget* parent = nullptr);
    ~WorkspaceDashboard() override;

    // Replaces the rows and rebuilds the dashboard from them.
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }

    // The width the layout follows; 0 or less: the widget's own width.
    void setAvailableWidth(int width);
    int availableWidth() const { return m_availableWidth; }
    int layoutWidth() const;

    QList<WorkspaceDashboardTile*> tiles() const { return m_tiles; }
    QList<WorkspaceDashboardChart*> charts() const { return m_charts; }

    // The three charts, in the order shown.
    static const QList<ChartKind>& chartKinds();
    // Tile columns for a width: 5 from 850, 3 from 580, 2 from 330, else 1.
    static int columnsFor(int width);
    // Whether the charts stand side by side at a width (more than 800).
    static bool chartsSideBySideFor(int width);

    // The display text of a row's number with its unit: "—" without a "Valor", two
    // decimals when the row has a "Unidade", written after a blank.
    static QString value(const Row& row);
    // The text read as a number (readNumber(), unreadable gives 0) and formatted in the
    // Portuguese way ("1 234,50"), with two decimals or none.
    static QString number(const QString& text, bool twoDecimals);
    // The colour of a key figure's "Grupo" (compared exactly; blue for any other).
    static QColor color(const QString& group);
    // The height of a chart bar: the text read under DecimalText::Convention::Dashboard
    // (nothing for decimal commas, exponents, "NaN", "Infinity", ...), as a double.
    static std::optional<double> readNumber(const QString& text);
    // The points of a chart: the rows whose "Codigo" is `code`, in answer order, each bar
    // as high as its magnitude against the largest one.
    static QList<ChartPoint> chartPoints(const QList<Row>& rows, const QString& code);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int tileHeight = 104;
    static constexpr int chartHeight = 248;
    static constexpr int spacing = 16;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Builds the tiles and the charts from the rows and lays them out.
    void dashboard();
    WorkspaceDashboardChart* chart(const QString& code, const QString& title, const QColor& color);
    // Puts the tiles and charts where the layout width wants them.
    void place();
    int tilesHeight(int layoutWidth) const;
    int chartsHeight(int layoutWidth) const;

    QList<Row> m_rows;
    int m_availableWidth = 0;
    QList<WorkspaceDashboardTile*> m_tiles;
    QList<WorkspaceDashboardChart*> m_charts;
};

// One key figure: a card with a strip in the group colour, the value large and bold in
// that colour (scaled down to fit), the caption in upper case below it.
class WorkspaceDashboardTile : public QWidget {
    Q_OBJECT

public:
    WorkspaceDashboardTile(QString valueText, QString caption, QColor color, QWidget* parent = nullptr);

    const QString& valueText() const { return m_valueText; }
    const QString& caption() const { return m_caption; }
    const QColor& color() const { return m_color; }

    // Where the value text is painted and the room it has (widget coordinates).
    QRectF valueRect() const;
    QRectF valueRoom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont valueFont() const;
    QFont captionFont() const;

    QString m_valueText;
    QString m_caption;
    QColor m_color;
};

// One chart card: its title above the plot, the bars standing on the plot's base line,
// each with its value above and its label below; "Sem dados" without points.
class WorkspaceDashboardChart : public QWidget {
    Q_OBJECT

public:
    WorkspaceDashboardChart(WorkspaceDashboard::ChartKind kind, QList<WorkspaceDashboard::ChartPoint> points,
                            QWidget* parent = nullptr);

    const WorkspaceDashboard::ChartKind& kind() const { return m_kind; }
    const QList<WorkspaceDashboard::ChartPoint>& points() const { return m_points; }
    // The text shown in place of the bars, empty when there are bars.
    QString emptyText() const;

    // Widget coordinates of the plot and of the parts of point i.
    QRectF plotRect() const;
    QRectF columnRect(qsizetype i) const;
    QRectF barRect(qsizetype i) const;
    QRectF valueRect(qsizetype i) const;
    QRectF labelRect(qsizetype i) const;
    // The label as painted (cut with an ellipsis when it does not fit).
    QString shownLabel(qsizetype i) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont smallFont() const;
    qreal baseLine() const;
    QRectF valueRoom(qsizetype i) const;

    WorkspaceDashboard::ChartKind m_kind;
    QList<WorkspaceDashboard::ChartPoint> m_points;
};
