/*
 * Feeds the rows of one sub-record table to a Qt view. Nothing is cached: each request for a cell
 * looks up its column and row and has EntitySubRecords::cellText format the text again. New rows
 * arrive as a full model reset, after which a view must put its buttons into the action column
 * anew, since a reset drops a view's index widgets.
 */
#include "screens/workspace/entities/entity_table_model.h"

#include <QFont>
#include <utility>

#include "models/plain_tool_tip.h"
#include "services/erp/entities/entity_sub_records.h"

EntityTableModel::EntityTableModel(QList<NvColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

void EntityTableModel::setRows(const QList<Row>& rows) {
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int EntityTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int EntityTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QVariant EntityTableModel::data(const QModelIndex& index, int role) const {
    // The action column's index equals m_columns.size(), one past the last real column, so it gets
    // an empty value here instead of reading beyond the list.
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return EntitySubRecords::cellText(m_columns.at(index.column()), m_rows.at(index.row()));
    if (role == Qt::ToolTipRole) {
        const QString text = EntitySubRecords::cellText(m_columns.at(index.column()), m_rows.at(index.row()));
        // An invalid QVariant means no tool tip, so an empty cell opens no blank bubble.
        return text.isEmpty() ? QVariant() : QVariant(plainToolTip(text));
    }
    return {};
}

QVariant EntityTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section < m_columns.size() ? m_columns.at(section).label : QString();
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}
