/*
 * Puts the payment input fields and their save button in a flow row above a table of the payments.
 * The shared builder makes the fields and the button; this panel does not handle the click itself
 * but exposes the button to its owner.
 */
#include "screens/workspace/documents/document_payments_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "services/erp/documents/document_payment.h"
#include "widgets/workspace_flow_layout.h"

DocumentPaymentsPanel::DocumentPaymentsPanel(DocumentFieldBuilder& builder, const DocumentPanelLists& lists,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentPaymentsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Pagamentos"), this));
    auto* fields = new DocumentFlowRow(this);
    WorkspaceFlowLayout* flow = fields->flow();
    DocumentPanelParts::addFields(flow, builder, DocumentPanelFields::payments(), lists);
    m_save = builder.actionButton(QStringLiteral("Gravar"), QStringLiteral("paymentSave"));
    flow->addWidget(m_save);
    layout->addWidget(fields);
    // The headings must keep the order in which DocumentPayment::cells gives a row's values, since
    // the cells carry no column names.
    m_table = new DocumentRowsTable({QStringLiteral("Descrição"), QStringLiteral("Valor"), QStringLiteral("Banco"),
                                     QStringLiteral("Número"), QStringLiteral("N.º depósito"), QStringLiteral("Data")},
                                    {1}, QStringLiteral("paymentsTable"), this);
    layout->addWidget(m_table);
}

// Turns each payment into one row of texts, in the order given, with the methods list passed along
// for the conversion. An empty list hands the table no rows.
void DocumentPaymentsPanel::showPayments(const QList<Row>& payments, const QList<LookupValue>& methods) {
    QList<QStringList> cells;
    for (const Row& row : payments)
        cells.append(DocumentPayment::cells(row, methods));
    m_table->setCells(cells);
}
