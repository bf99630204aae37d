/*
 * Serves copies of the columns and rows to a table view. setContents() swaps both inside one
 * reset, so a view never pairs new rows with old columns, and data() has the column's own text
 * function format a cell when it is asked for.
 */
#include "screens/workspace/catalog/catalog_panel_table_model.h"

CatalogPanelTableModel::CatalogPanelTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CatalogPanelTableModel::setContents(const QList<CatalogPanelColumn>& columns, const QList<Row>& rows) {
    beginResetModel();
    m_columns = columns;
    m_rows = rows;
    endResetModel();
}

int CatalogPanelTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CatalogPanelTableModel::columnCount(const QModelIndex& parent) const {
    // Three rule columns give 4 here, and column 3 is the one that holds buttons.
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant CatalogPanelTableModel::data(const QModelIndex& index, int role) const {
    // The buttons' column passes checkIndex, so the second test keeps it from reading past the end
    // of m_columns.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(index.column()).text(m_rows.at(index.row()));
    return {};
}

QVariant CatalogPanelTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return {};
    return section < m_columns.size() ? m_columns.at(section).label : QString();
}
