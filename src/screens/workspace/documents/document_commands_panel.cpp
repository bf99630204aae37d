#include "screens/workspace/documents/document_commands_panel.h"

#include <QLabel>
#include <QFrame>
#include <QPushButton>
#include <QPointer>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "screens/workspace/documents/document_questions.h"
#include "services/erp/documents/document_form_record.h"
#include "services/norvane_error_text.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

DocumentCommandsPanel::DocumentCommandsPanel(DocumentFieldBuilder& builder, const DocumentFormRecord& record,
                                             const QList<LookupValue>* documentTypes,
                                             const QList<LookupValue>* destinations, QWidget* parent)
    : QWidget(parent), m_record(record) {
    setObjectName(QStringLiteral("documentCommandsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto group = [&](const QString& title, bool first) {
        if (!first) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            layout->addWidget(line);
        }
        layout->addWidget(DocumentPanelParts::subtitle(title, this));
        auto* holder = new DocumentFlowRow(this);
        WorkspaceFlowLayout* flow = holder->flow();
        layout->addWidget(holder);
        return flow;
    };
    using Command = DocumentTabCommands::Command;
    const auto command = [&](const QString& text, const QString& name, Command which, const QString& title) {
        QPushButton* button = builder.actionButton(text, name);
        connect(button, &QPushButton::clicked, this, [this, which, title] { request(which, title); });
        return button;
    };
    using Kind = DocumentTextField::Kind;

    WorkspaceFlowLayout* copy = group(QStringLiteral("Copiar linhas"), true);
    copy->addWidget(builder.listField(QStringLiteral("ComandoTipoDocumentoCopiar"),
                                      QStringLiteral("Tipo de documento de origem"), documentTypes, 260));
    copy->addWidget(builder.textField(QStringLiteral("ComandoSerieCopiar"), QStringLiteral("Série"), 110));
    copy->addWidget(builder.textField(QStringLiteral("ComandoNumeroCopiar"), QStringLiteral("N.º documento"), 150, Kind::Number));
    copy->addWidget(builder.textField(QStringLiteral("ComandoMotivoCopiar"), QStringLiteral("Motivo"), 300));
    copy->addWidget(command(QStringLiteral("Copiar linhas"), QStringLiteral("commandCopyLines"),
                            Command::CopyLines, QString()));

    WorkspaceFlowLayout* discount = group(QStringLiteral("Desconto final"), false);
    discount->addWidget(builder.textField(QStringLiteral("ComandoDesconto"), QStringLiteral("Percentagem"), 150, Kind::Number));
    discount->addWidget(builder.textField(QStringLiteral("ComandoValorDesconto"), QStringLiteral("Valor"), 150, Kind::Number));
    discount->addWidget(command(QStringLiteral("Aplicar desconto"), QStringLiteral("commandDiscount"),
                                Command::FinalDiscount, QStringLiteral("Aplicar desconto")));

    WorkspaceFlowLayout* others = group(QStringLiteral("Outros"), false);
    others->addWidget(command(QStringLiteral("Eliminar linhas"), QStringLiteral("commandDeleteLines"),
                              Command::DeleteLines, QStringLiteral("Eliminar todas as linhas")));

    WorkspaceFlowLayout* move = group(QStringLiteral("Mover / copiar"), false);
    move->addWidget(builder.listField(QStringLiteral("ComandoEntidadeDestino"), QStringLiteral("Entidade de destino"),
                                      destinations, 320));
    move->addWidget(command(QStringLiteral("Mover"), QStringLiteral("commandMove"), Command::Move,
                            QStringLiteral("Mover documento")));
    move->addWidget(command(QStringLiteral("Copiar"), QStringLiteral("commandCopy"), Command::Copy,
                            QStringLiteral("Copiar documento")));
    move->addWidget(command(QStringLiteral("Duplicar"), QStringLiteral("commandDuplicate"),
                            Command::Duplicate, QStringLiteral("Duplicar documento")));
}

QCoro::Task<void> DocumentCommandsPanel::request(DocumentTabCommands::Command command, QString title) {
    if (title.isEmpty()) {
        emit commandChosen(command);
        co_return;
    }
    if (DocumentTabCommands::needsDestination(command) &&
        m_record.text(QStringLiteral("ComandoEntidadeDestino")).isEmpty()) {
        emit refused(NorvaneErrorText::localize(DocumentTabCommands::destinationMissingText(),
                                                QStringLiteral("INVALID_REQUEST")));
        co_return;
    }
    QPointer<DocumentCommandsPanel> self(this);
    QCoro::Task<bool> asking = DocumentQuestions::askCommand(this, title);
    const bool confirmed = co_await asking;
    if (!self)
        co_return;
    if (confirmed)
        emit commandChosen(command);
    else
        emit declined();
}
