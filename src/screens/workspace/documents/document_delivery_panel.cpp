#include "screens/workspace/documents/document_delivery_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

DocumentDeliveryPanel::DocumentDeliveryPanel(DocumentFieldBuilder& builder,
                                             const QList<LookupValue>* companyAddresses,
                                             const QList<LookupValue>* entityAddresses, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentDeliveryPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Saída e entrega"), this));
    auto* first = new DocumentFlowRow(this);
    WorkspaceFlowLayout* firstFlow = first->flow();
    // The loading addresses are the company's as loaded: a code not among them is not offered.
    firstFlow->addWidget(builder.listField(QStringLiteral("Codigo_Morada_Carga"), QStringLiteral("Morada de saída"),
                                           companyAddresses, 360, false));
    firstFlow->addWidget(builder.dateField(QStringLiteral("Data_Carga"), QStringLiteral("Data de saída"), 150));
    firstFlow->addWidget(builder.timeField(QStringLiteral("Hora_Carga"), QStringLiteral("Hora de saída")));
    layout->addWidget(first);
    auto* second = new DocumentFlowRow(this);
    WorkspaceFlowLayout* secondFlow = second->flow();
    secondFlow->addWidget(builder.listField(QStringLiteral("Codigo_Morada_Entrega"),
                                            QStringLiteral("Morada de entrega"), entityAddresses, 360));
    secondFlow->addWidget(builder.dateField(QStringLiteral("Data_Entrega"), QStringLiteral("Data de entrega"), 150));
    secondFlow->addWidget(builder.timeField(QStringLiteral("Hora_Entrega"), QStringLiteral("Hora de entrega")));
    m_now = builder.actionButton(QStringLiteral("AGORA"), QStringLiteral("deliveryNow"));
    secondFlow->addWidget(m_now);
    layout->addWidget(second);
}
