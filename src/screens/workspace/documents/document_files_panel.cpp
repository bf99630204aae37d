/*
 * Lays out the files tab: a subtitle, a wrapping row with the file fields between the buttons, and
 * the table of attached files below. It connects no signal itself; the accessors hand out the
 * buttons so that their owner can react to the clicks. showFiles() fills the table from the rows
 * it is given.
 */
#include "screens/workspace/documents/document_files_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "services/erp/documents/document_sub_records.h"
#include "widgets/workspace_flow_layout.h"

DocumentFilesPanel::DocumentFilesPanel(DocumentFieldBuilder& builder, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentFilesPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Ficheiros do documento"), this));
    auto* fields = new DocumentFlowRow(this);
    WorkspaceFlowLayout* flow = fields->flow();
    m_choose = builder.actionButton(QStringLiteral("ESCOLHER"), QStringLiteral("fileChoose"));
    m_choose->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    flow->addWidget(m_choose);
    DocumentPanelParts::addFields(flow, builder, DocumentPanelFields::files(), {});
    m_attach = builder.actionButton(QStringLiteral("ADICIONAR"), QStringLiteral("fileAttach"), false);
    flow->addWidget(m_attach);
    m_refresh = builder.actionButton(QStringLiteral("ATUALIZAR"), QStringLiteral("filesRefresh"));
    flow->addWidget(m_refresh);
    layout->addWidget(fields);
    // The headings have to stay in the order of the cells that fileCells() gives for a file, since
    // the table gets both as plain lists.
    m_table = new DocumentRowsTable({QStringLiteral("Nome"), QStringLiteral("Descrição"), QStringLiteral("Tipo"),
                                     QStringLiteral("Tamanho"), QStringLiteral("Data"), QStringLiteral("Utilizador")},
                                    {3}, QStringLiteral("filesTable"), this);
    layout->addWidget(m_table);
}

void DocumentFilesPanel::showFiles(const QList<Row>& files) {
    QList<QStringList> cells;
    for (const Row& row : files)
        cells.append(DocumentSubRecords::fileCells(row));
    // The cells are built anew from the whole list at each call, one entry per file.
    m_table->setCells(cells);
}
