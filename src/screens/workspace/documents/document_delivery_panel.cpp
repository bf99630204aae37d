/*
 * Stacks a subtitle and two wrapping rows, the loading fields above the delivery fields, and ends
 * the second row with the button. Both the fields and the button are ordered from the builder, so
 * the panel holds no values and does not connect the button itself.
 */
#include "screens/workspace/documents/document_delivery_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "widgets/workspace_flow_layout.h"

DocumentDeliveryPanel::DocumentDeliveryPanel(DocumentFieldBuilder& builder, const DocumentPanelLists& lists,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentDeliveryPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Saída e entrega"), this));
    auto* first = new DocumentFlowRow(this);
    WorkspaceFlowLayout* firstFlow = first->flow();
    DocumentPanelParts::addFields(firstFlow, builder, DocumentPanelFields::loading(), lists);
    layout->addWidget(first);
    auto* second = new DocumentFlowRow(this);
    WorkspaceFlowLayout* secondFlow = second->flow();
    DocumentPanelParts::addFields(secondFlow, builder, DocumentPanelFields::delivery(), lists);
    // Made by the builder because `DocumentFieldBinder` records its action buttons and disables
    // them in `refresh` while busy.
    m_now = builder.actionButton(QStringLiteral("AGORA"), QStringLiteral("deliveryNow"));
    secondFlow->addWidget(m_now);
    layout->addWidget(second);
}
