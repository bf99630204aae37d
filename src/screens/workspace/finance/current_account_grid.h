#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "models/workspace_module_model.h"
#include "services/row.h"

class QTableView;

// The grid of the current account: every column but the last scrolling sideways on the
// left, and pinned on the right (236 px) the last column ("Subtotal") with the action
// cell of each row (status and cancel, print). Header 44 px, rows 56 px, alternately
// light grey (first row) and white. Rows are not tappable.
class CurrentAccountGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int pinnedWidth = 236;
    static constexpr int headerHeight = 44;
    static constexpr int rowHeight = 56;

    using RowAction = std::function<void(const Row&)>;

    CurrentAccountGrid(QList<WorkspaceTableColumn> columns, RowAction onPrint, RowAction onStatus,
                       QWidget* parent = nullptr);

    // The rows shown and the document being printed (empty when none): the action cells
    // follow both.
    void setRows(const QList<Row>& rows);
    void setPrinting(const QString& document);
    const QList<Row>& rows() const { return m_rows; }

    QTableView* scrollingPart() const { return m_left; }
    QTableView* pinnedPart() const { return m_right; }
    // The action cell of a row.
    QWidget* actions(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildActions();
    void fitColumns();
    void updateHeights();

    QList<WorkspaceTableColumn> m_columns;
    RowAction m_onPrint;
    RowAction m_onStatus;
    QList<Row> m_rows;
    QString m_printing;
    WorkspaceModuleModel* m_leftModel = nullptr;
    WorkspaceModuleModel* m_rightModel = nullptr;
    QTableView* m_left = nullptr;
    QTableView* m_right = nullptr;
};
