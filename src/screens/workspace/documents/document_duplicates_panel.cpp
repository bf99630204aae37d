#include "screens/workspace/documents/document_duplicates_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "widgets/nv_value_list.h"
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
    using Kind = DocumentTextField::Kind;
    flow->addWidget(builder.dateField(QStringLiteral("Duplicata_Inicio"), QStringLiteral("Data início"), 150));
    flow->addWidget(builder.textField(QStringLiteral("Duplicata_Quantidade"), QStringLiteral("Quantidade"), 120, Kind::Number));
    flow->addWidget(
        builder.textField(QStringLiteral("Duplicata_Espacamento"), QStringLiteral("Espaçamento dias"), 150, Kind::Number));
    flow->addWidget(builder.textField(QStringLiteral("Duplicata_Protesto"), QStringLiteral("Protesto dias"), 130, Kind::Number));
    flow->addWidget(builder.textField(QStringLiteral("Duplicata_Valor"), QStringLiteral("Valor"), 150, Kind::Number));
    flow->addWidget(builder.textField(QStringLiteral("Duplicata_Emissao"), QStringLiteral("Local emissão"), 240));
    m_generate = builder.actionButton(QStringLiteral("GERAR"), QStringLiteral("duplicatesGenerate"), false);
    flow->addWidget(m_generate);
    layout->addWidget(fields);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Parcelas"), this));
    m_table = new DocumentRowsTable({QStringLiteral("#"), QStringLiteral("Valor"), QStringLiteral("Venc."),
                                     QStringLiteral("Prot."), QStringLiteral("Dia"), QStringLiteral("Data")},
                                    {1}, QStringLiteral("duplicatesTable"), this);
    layout->addWidget(m_table);
    showDuplicates({});
}

void DocumentDuplicatesPanel::showDuplicates(const QList<Row>& duplicates) {
    QList<QStringList> cells;
    for (const Row& row : duplicates)
        cells.append(DocumentSubRecords::duplicateCells(row));
    if (cells.isEmpty())
        cells.append(DocumentSubRecords::noDuplicateCells());
    m_table->setCells(cells);
}
