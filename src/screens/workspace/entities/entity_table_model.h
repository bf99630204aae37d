#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "models/lookup_value.h"
#include "services/row.h"

// The rows of one sub-record table: one column per constant column of the tab, then an
// action column without a heading whose cells hold the row's buttons. Cells show plain
// text (a password never).
class EntityTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    EntityTableModel(QList<NvColumn> columns, QObject* parent = nullptr);

    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return m_rows; }
    int actionColumn() const { return int(m_columns.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<NvColumn> m_columns;
    QList<Row> m_rows;
};
