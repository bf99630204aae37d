#pragma once

#include <QList>
#include <QWidget>

#include "services/row.h"

class DocumentRowsTable;
class QLabel;
class QPushButton;

// "IMP/EXP": the import and export records of the document and "ATUALIZAR", which is
// never disabled.
class DocumentImportsPanel : public QWidget {
    Q_OBJECT

public:
    explicit DocumentImportsPanel(QWidget* parent = nullptr);

    void showImports(const QList<Row>& imports, bool failed);
    QPushButton* refreshButton() const { return m_refresh; }
    DocumentRowsTable* table() const { return m_table; }

private:
    QPushButton* m_refresh = nullptr;
    DocumentRowsTable* m_table = nullptr;
    QLabel* m_empty = nullptr;
};
