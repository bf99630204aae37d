#pragma once

#include <QList>
#include <QWidget>

#include "services/row.h"

class DocumentFieldBuilder;
class DocumentRowsTable;
class QPushButton;

// "FICHEIROS": "ESCOLHER" a file, its name and type (read only), a description,
// "ADICIONAR" and "ATUALIZAR", and the files attached to the document.
class DocumentFilesPanel : public QWidget {
    Q_OBJECT

public:
    explicit DocumentFilesPanel(DocumentFieldBuilder& builder, QWidget* parent = nullptr);

    void showFiles(const QList<Row>& files);
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* attachButton() const { return m_attach; }
    QPushButton* refreshButton() const { return m_refresh; }
    DocumentRowsTable* table() const { return m_table; }

private:
    QPushButton* m_choose = nullptr;
    QPushButton* m_attach = nullptr;
    QPushButton* m_refresh = nullptr;
    DocumentRowsTable* m_table = nullptr;
};
