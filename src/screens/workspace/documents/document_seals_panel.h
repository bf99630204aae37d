/*
 * Declares a panel that keeps pointers to the two buttons and the table its constructor builds, so
 * that other code can connect the buttons and read the cells, while showSeals turns seal rows into
 * table cells.
 */
#pragma once

#include <QList>
#include <QWidget>

#include "services/row.h"

class DocumentFieldBuilder;
class DocumentRowsTable;
class QPushButton;

// "LACRES": the seal number with "CRIAR" and "ATUALIZAR", and the document's seals.
class DocumentSealsPanel : public QWidget {
    Q_OBJECT

public:
    explicit DocumentSealsPanel(DocumentFieldBuilder& builder, QWidget* parent = nullptr);

    void showSeals(const QList<Row>& seals);
    QPushButton* createButton() const { return m_create; }
    QPushButton* refreshButton() const { return m_refresh; }
    DocumentRowsTable* table() const { return m_table; }

private:
    QPushButton* m_create = nullptr;
    QPushButton* m_refresh = nullptr;
    DocumentRowsTable* m_table = nullptr;
};
