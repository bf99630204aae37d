#include "screens/workspace/documents/document_fields_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "services/erp/documents/document_complement.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

DocumentFieldsPanel::DocumentFieldsPanel(DocumentFieldBuilder& builder, const QString& name,
                                         const QList<Item>& items, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WorkspaceFlowLayout* flow = nullptr;
    const auto row = [&]() {
        if (!flow) {
            auto* holder = new DocumentFlowRow(this);
            flow = holder->flow();
            layout->addWidget(holder);
        }
        return flow;
    };
    for (const Item& item : items) {
        switch (item.kind) {
        case Item::Kind::Subtitle:
            layout->addWidget(DocumentPanelParts::subtitle(item.key, this));
            flow = nullptr;
            break;
        case Item::Kind::Text:
            row()->addWidget(builder.textField(item.key, item.label, item.width));
            break;
        case Item::Kind::Number:
            row()->addWidget(builder.textField(item.key, item.label, item.width, DocumentTextField::Kind::Number));
            break;
        case Item::Kind::List:
            row()->addWidget(builder.listField(item.key, item.label, item.values, item.width));
            break;
        case Item::Kind::Notes: {
            DocumentTextField* notes = builder.textField(item.key, item.label, 5000, DocumentTextField::Kind::Plain, 4);
            notes->setMinimumWidth(0);
            notes->setMaximumWidth(QWIDGETSIZE_MAX);
            notes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
            layout->addWidget(notes);
            flow = nullptr;
            break;
        }
        }
    }
}

QList<DocumentFieldsPanel::Item> DocumentFieldsPanel::dataItems(const QList<LookupValue>* codent,
                                                                const QList<LookupValue>* nattra,
                                                                const QList<LookupValue>* transportModes,
                                                                const QList<LookupValue>* aeat,
                                                                const QList<LookupValue>* warehouses) {
    using K = Item::Kind;
    return {{K::List, QStringLiteral("CODENT"), QStringLiteral("Condição de entrega"), 260, codent},
            {K::List, QStringLiteral("NATTRA"), QStringLiteral("Natureza da transação"), 340, nattra},
            {K::List, QStringLiteral("Via"), QStringLiteral("Modo de transporte"), 300, transportModes},
            {K::List, QStringLiteral("AEATTipoFactura"), QStringLiteral("Motivo da retificação (AEAT)"), 340, aeat},
            {K::Subtitle, QStringLiteral("Armazéns"), {}, 0, nullptr},
            {K::List, QStringLiteral("Armazem_Saida"), QStringLiteral("Armazém de saída"), 520, warehouses},
            {K::List, QStringLiteral("Armazem_Entrada"), QStringLiteral("Armazém de entrada"), 520, warehouses},
            {K::Notes, QStringLiteral("Observacoes"), QStringLiteral("Observações"), 0, nullptr}};
}

QList<DocumentFieldsPanel::Item> DocumentFieldsPanel::transportItems() {
    using K = Item::Kind;
    return {{K::List, QStringLiteral("Modalidade_Frete"), QStringLiteral("Modalidade do frete"), 320,
             &DocumentComplement::freightModes()},
            {K::Text, QStringLiteral("Estado_Expedicao"), QStringLiteral("Estado expedição"), 190, nullptr},
            {K::Text, QStringLiteral("Estado_Transportador"), QStringLiteral("Estado transportador"), 190, nullptr},
            {K::Text, QStringLiteral("Estado_Viatura"), QStringLiteral("Estado viatura"), 190, nullptr},
            {K::Text, QStringLiteral("Expedicao"), QStringLiteral("Expedição"), 190, nullptr},
            {K::Text, QStringLiteral("Nome_Expeditor"), QStringLiteral("Expeditor"), 360, nullptr},
            {K::Text, QStringLiteral("Chave"), QStringLiteral("Placa"), 150, nullptr},
            {K::Text, QStringLiteral("Chave_Relacionada"), QStringLiteral("Atrelado"), 150, nullptr},
            {K::Text, QStringLiteral("Vagao"), QStringLiteral("Vagão"), 150, nullptr},
            {K::Text, QStringLiteral("Balsa"), QStringLiteral("Balsa"), 150, nullptr},
            {K::Text, QStringLiteral("Navio"), QStringLiteral("Navio"), 180, nullptr}};
}

QList<DocumentFieldsPanel::Item> DocumentFieldsPanel::volumeItems() {
    using K = Item::Kind;
    return {{K::Number, QStringLiteral("Peso_Liquido"), QStringLiteral("Peso líquido"), 150, nullptr},
            {K::Number, QStringLiteral("Peso_Bruto"), QStringLiteral("Peso bruto"), 150, nullptr},
            {K::Number, QStringLiteral("Volumes"), QStringLiteral("Volumes"), 130, nullptr},
            {K::Text, QStringLiteral("Numeracao_Volumes"), QStringLiteral("Número volumes"), 220, nullptr},
            {K::Text, QStringLiteral("Especie"), QStringLiteral("Espécies"), 300, nullptr},
            {K::Text, QStringLiteral("Marca"), QStringLiteral("Marca"), 300, nullptr}};
}
