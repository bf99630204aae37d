/*
 * Holds rows of plain strings in a QStandardItemModel that the table owns and sizes the widget so
 * that it needs no vertical scrolling. The constructor and setCells both end in fitHeight, which
 * fixes the height from the model's row count, so new rows have to come through setCells to be
 * shown in full.
 */
#include "screens/workspace/documents/document_rows_table.h"

#include <QHeaderView>
#include <QStandardItemModel>

DocumentRowsTable::DocumentRowsTable(const QStringList& headings, QList<int> rightAligned, const QString& name,
                                     QWidget* parent)
    : QTableView(parent), m_model(new QStandardItemModel(0, int(headings.size()), this)),
      m_rightAligned(std::move(rightAligned)) {
    setObjectName(name);
    m_model->setHorizontalHeaderLabels(headings);
    // Header items exist only once the labels are set, and each right-aligned column must be below
    // the number of headings.
    for (int column : std::as_const(m_rightAligned))
        m_model->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fitHeight();
}

void DocumentRowsTable::setCells(const QList<QStringList>& rows) {
    // Removing the rows this way keeps the headings, which clear() would drop.
    m_model->setRowCount(0);
    for (const QStringList& cells : rows) {
        QList<QStandardItem*> items;
        for (int column = 0; column < m_model->columnCount(); ++column) {
            // A row shorter than the headings is filled up with empty cells; cells past the last
            // heading are ignored.
            auto* item = new QStandardItem(cells.value(column));
            if (m_rightAligned.contains(column))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items.append(item);
        }
        m_model->appendRow(items);
    }
    fitHeight();
}

QString DocumentRowsTable::cell(int row, int column) const {
    return m_model->index(row, column).data().toString();
}

int DocumentRowsTable::rowCount() const { return m_model->rowCount(); }

void DocumentRowsTable::fitHeight() {
    const int rowHeight = verticalHeader()->defaultSectionSize();
    const int header = horizontalHeader()->sizeHint().height();
    // An empty table keeps the height of one row, so 0 rows and 1 row give the same height.
    setFixedHeight(header + rowHeight * std::max(1, m_model->rowCount()) + 2 * frameWidth() + 2);
}
