/*
 * Stacks a subtitle, a row with the seal fields and two buttons, and a table of eight columns,
 * then fills the table from seal rows on request. The fields and buttons come from the
 * DocumentFieldBuilder passed in. The panel itself connects no click; it hands the buttons out
 * through its accessors.
 */
#include "screens/workspace/documents/document_seals_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "services/erp/documents/document_sub_records.h"
#include "widgets/workspace_flow_layout.h"

DocumentSealsPanel::DocumentSealsPanel(DocumentFieldBuilder& builder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentSealsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Lacres"), this));
    auto* fields = new DocumentFlowRow(this);
    WorkspaceFlowLayout* flow = fields->flow();
    DocumentPanelParts::addFields(flow, builder, DocumentPanelFields::seals(), {});
    m_create = builder.actionButton(QStringLiteral("CRIAR"), QStringLiteral("sealCreate"), false);
    flow->addWidget(m_create);
    m_refresh = builder.actionButton(QStringLiteral("ATUALIZAR"), QStringLiteral("sealsRefresh"));
    flow->addWidget(m_refresh);
    layout->addWidget(fields);
    // Cells are matched to headings by position, so sealCells has to follow this order. Columns 1
    // to 5, the two weights and the three measures, are aligned right.
    m_table = new DocumentRowsTable({QStringLiteral("Lacre"), QStringLiteral("Peso líquido"), QStringLiteral("Peso bruto"),
                                     QStringLiteral("Altura"), QStringLiteral("Comprimento"), QStringLiteral("Largura"),
                                     QStringLiteral("Data"), QStringLiteral("Utilizador")},
                                    {1, 2, 3, 4, 5}, QStringLiteral("sealsTable"), this);
    layout->addWidget(m_table);
}

// Each call replaces the whole table; an empty list leaves the headings above one blank row's
// height.
void DocumentSealsPanel::showSeals(const QList<Row>& seals) {
    QList<QStringList> cells;
    for (const Row& row : seals)
        cells.append(DocumentSubRecords::sealCells(row));
    m_table->setCells(cells);
}
