#include "screens/workspace/documents/document_payments_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "widgets/nv_value_list.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "services/erp/documents/document_payment.h"
#include "widgets/workspace_flow_layout.h"

DocumentPaymentsPanel::DocumentPaymentsPanel(DocumentFieldBuilder& builder, const QList<LookupValue>* methods,
                                             const QList<LookupValue>* accounts, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentPaymentsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Pagamentos"), this));
    auto* fields = new DocumentFlowRow(this);
    WorkspaceFlowLayout* flow = fields->flow();
    flow->addWidget(builder.listField(QStringLiteral("Pagamento_Forma"), QStringLiteral("Forma de pagamento"), methods, 260));
    flow->addWidget(builder.dateField(QStringLiteral("Pagamento_Data"), QStringLiteral("Data"), 150));
    flow->addWidget(builder.textField(QStringLiteral("Pagamento_Valor"), QStringLiteral("Valor"), 150,
                                      DocumentTextField::Kind::Number));
    flow->addWidget(builder.listField(QStringLiteral("Pagamento_Conta"), QStringLiteral("Conta"), accounts, 240, false));
    flow->addWidget(builder.textField(QStringLiteral("Pagamento_Numero_Deposito"),
                                      QStringLiteral("N.º depósito / referência"), 250));
    m_save = builder.actionButton(QStringLiteral("Gravar"), QStringLiteral("paymentSave"));
    flow->addWidget(m_save);
    layout->addWidget(fields);
    m_table = new DocumentRowsTable({QStringLiteral("Descrição"), QStringLiteral("Valor"), QStringLiteral("Banco"),
                                     QStringLiteral("Número"), QStringLiteral("N.º depósito"), QStringLiteral("Data")},
                                    {1}, QStringLiteral("paymentsTable"), this);
    layout->addWidget(m_table);
}

void DocumentPaymentsPanel::showPayments(const QList<Row>& payments, const QList<LookupValue>& methods) {
    QList<QStringList> cells;
    for (const Row& row : payments)
        cells.append(DocumentPayment::cells(row, methods));
    m_table->setCells(cells);
}
