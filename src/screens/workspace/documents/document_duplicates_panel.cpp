/*
 * Builds the generation fields with their button above a table of instalments, and fills that
 * table from rows handed in by the caller. `showDuplicates` builds the full set of cells anew at
 * each call and keeps no copy of the rows. The button is created through the builder and handed
 * out by `generateButton`, not connected here.
 */
#include "screens/workspace/documents/document_duplicates_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "services/erp/documents/document_sub_records.h"
#include "widgets/workspace_flow_layout.h"

DocumentDuplicatesPanel::DocumentDuplicatesPanel(DocumentFieldBuilder& builder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentDuplicatesPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Gerar duplicata"), this));
    auto* fields = new DocumentFlowRow(this);
    WorkspaceFlowLayout* flow = fields->flow();
    DocumentPanelParts::addFields(flow, builder, DocumentPanelFields::duplicates(), {});
    m_generate = builder.actionButton(QStringLiteral("GERAR"), QStringLiteral("duplicatesGenerate"), false);
    flow->addWidget(m_generate);
    layout->addWidget(fields);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Parcelas"), this));
    m_table = new DocumentRowsTable({QStringLiteral("#"), QStringLiteral("Valor"), QStringLiteral("Venc."),
                                     QStringLiteral("Prot."), QStringLiteral("Dia"), QStringLiteral("Data")},
                                    {1}, QStringLiteral("duplicatesTable"), this);
    layout->addWidget(m_table);
    // Shows the placeholder row before any load; it must come after `m_table` is created, because
    // it writes to it.
    showDuplicates({});
}

void DocumentDuplicatesPanel::showDuplicates(const QList<Row>& duplicates) {
    QList<QStringList> cells;
    for (const Row& row : duplicates)
        cells.append(DocumentSubRecords::duplicateCells(row));
    // With no duplicates the table gets one placeholder row instead of an empty list.
    if (cells.isEmpty())
        cells.append(DocumentSubRecords::noDuplicateCells());
    m_table->setCells(cells);
}
