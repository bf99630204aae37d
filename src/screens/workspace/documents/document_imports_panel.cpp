/*
 * Shows the import and export records of a document as a table, with a refresh button above and a
 * message for the empty case below. The panel reads nothing itself: its owner takes the button
 * from refreshButton(), does the loading and hands the rows to showImports().
 */
#include "screens/workspace/documents/document_imports_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "widgets/nv_value_list.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "services/erp/documents/document_complement.h"

DocumentImportsPanel::DocumentImportsPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentImportsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Registos de importação/exportação"), this), 1);
    m_refresh = new QPushButton(QStringLiteral("ATUALIZAR"), this);
    m_refresh->setObjectName(QStringLiteral("importsRefresh"));
    m_refresh->setProperty("variant", QStringLiteral("outlined"));
    top->addWidget(m_refresh);
    layout->addLayout(top);
    // The order of these headings has to match the order of the cells
    // DocumentComplement::importCells() returns for a row.
    m_table = new DocumentRowsTable({QStringLiteral("DI"), QStringLiteral("Data DI"), QStringLiteral("Desembaraço"),
                                     QStringLiteral("Estado"), QStringLiteral("Valor aduaneiro")},
                                    {4}, QStringLiteral("importsTable"), this);
    layout->addWidget(m_table);
    m_empty = DocumentPanelParts::text(QStringLiteral("Sem registos de importação neste documento."), this,
                                       QStringLiteral("importsEmpty"));
    layout->addWidget(m_empty);
}

void DocumentImportsPanel::showImports(const QList<Row>& imports, bool failed) {
    QList<QStringList> cells;
    for (const Row& row : imports)
        cells.append(DocumentComplement::importCells(row));
    m_table->setCells(cells);
    // After a failed read an empty list does not prove that there are no records, so the message
    // stays hidden.
    m_empty->setVisible(imports.isEmpty() && !failed);
}
