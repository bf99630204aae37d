#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "services/erp/catalog/catalog_panel_rules.h"
#include "services/row.h"

// The rows of one page of an article panel: one column per column of the panel's rules,
// then a column without a heading whose cells hold the row's buttons (the view's index
// widgets). Cells show plain text.
class CatalogPanelTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CatalogPanelTableModel(QObject* parent = nullptr);

    // Other columns or rows: the model is reset.
    void setContents(const QList<CatalogPanelColumn>& columns, const QList<Row>& rows);
    const QList<Row>& rows() const { return m_rows; }
    int buttonColumn() const { return int(m_columns.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CatalogPanelColumn> m_columns;
    QList<Row> m_rows;
};
