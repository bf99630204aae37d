#pragma once

#include <QList>
#include <QStringList>
#include <QTableView>

class QStandardItemModel;

// A read-only table of a document tab: fixed headings, the cells of its rows, and the
// columns aligned right that hold amounts. It is as tall as its rows.
class DocumentRowsTable : public QTableView {
    Q_OBJECT

public:
    DocumentRowsTable(const QStringList& headings, QList<int> rightAligned, const QString& name,
                      QWidget* parent = nullptr);

    void setCells(const QList<QStringList>& rows);
    // The cell text, for tests and the screen readers.
    QString cell(int row, int column) const;
    int rowCount() const;

private:
    void fitHeight();

    QStandardItemModel* m_model = nullptr;
    QList<int> m_rightAligned;
};
