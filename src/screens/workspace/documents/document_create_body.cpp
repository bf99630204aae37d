/*
 * Lays out the whole body once, in the constructor, from top to bottom: a back button pushed to
 * the right, the company header beside the customer field, then two wrapping rows of fields, the
 * second ending in the create button. The fields come from the binder, which ties them to its
 * record, so nothing here reads or writes a value. They are placed unlocked, so the `locked`
 * argument of the binder's `refresh` does not make them read-only.
 */
#include "screens/workspace/documents/document_create_body.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_company_header.h"
#include "screens/workspace/documents/document_field_binder.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

DocumentCreateBody::DocumentCreateBody(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("createDocumentBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->addStretch();
    m_close = new QPushButton(QStringLiteral("DOCUMENTOS"), this);
    m_close->setObjectName(QStringLiteral("recordBack"));
    m_close->setProperty("variant", QStringLiteral("outlined"));
    m_close->setFixedHeight(40);
    top->addWidget(m_close);
    layout->addLayout(top);

    auto* customer = new QHBoxLayout;
    m_companyHeader = new DocumentCompanyHeader(this);
    customer->addWidget(m_companyHeader);
    customer->addWidget(DocumentPanelParts::rule(this, true));
    // Needed only while the fields are placed: the binder keeps the addresses of the value lists,
    // not this struct.
    const DocumentPanelLists panelLists{&lists};
    const DocumentPanelFields::Create create = DocumentPanelFields::create();
    QWidget* name = fields.place(create.customer, panelLists, false);
    // A list made by the binder has a fixed width; lifting both limits lets the customer take the
    // width left beside the header.
    name->setMinimumWidth(0);
    name->setMaximumWidth(QWIDGETSIZE_MAX);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    customer->addWidget(name, 1, Qt::AlignTop);
    layout->addLayout(customer);

    auto* first = new QWidget(this);
    auto* firstFlow = new WorkspaceFlowLayout(first);
    for (const DocumentPanelField& field : create.first)
        firstFlow->addWidget(fields.place(field, panelLists, false));
    layout->addWidget(first);

    auto* second = new QWidget(this);
    auto* secondFlow = new WorkspaceFlowLayout(second);
    for (const DocumentPanelField& field : create.second)
        secondFlow->addWidget(fields.place(field, panelLists, false));
    m_save = new QPushButton(QStringLiteral("CRIAR DOCUMENTO"), second);
    m_save->setObjectName(QStringLiteral("documentSave"));
    m_save->setFixedHeight(40);
    secondFlow->addWidget(m_save);
    layout->addWidget(second);
}
