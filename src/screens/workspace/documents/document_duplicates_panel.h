#pragma once

#include <QList>
#include <QWidget>

#include "services/row.h"

class DocumentFieldBuilder;
class DocumentRowsTable;
class QPushButton;

// "DUPLICATA": the instalment fields with "GERAR", and the instalments as the back office
// holds them ("Parcelas").
class DocumentDuplicatesPanel : public QWidget {
    Q_OBJECT

public:
    explicit DocumentDuplicatesPanel(DocumentFieldBuilder& builder, QWidget* parent = nullptr);

    void showDuplicates(const QList<Row>& duplicates);
    QPushButton* generateButton() const { return m_generate; }
    DocumentRowsTable* table() const { return m_table; }

private:
    QPushButton* m_generate = nullptr;
    DocumentRowsTable* m_table = nullptr;
};
