/*
 * Lays out one titled group for each entry of DocumentPanelFields::commandGroups, the entry's
 * fields first and its buttons after them. Every button leads to request, which ends in
 * commandChosen, refused or declined, or in no signal when the panel is destroyed while the
 * question is open. The panel runs no command itself.
 */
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
#include "widgets/workspace_flow_layout.h"

DocumentCommandsPanel::DocumentCommandsPanel(DocumentFieldBuilder& builder, const DocumentFormRecord& record,
                                             const DocumentPanelLists& lists, QWidget* parent)
    : QWidget(parent), m_record(record) {
    setObjectName(QStringLiteral("documentCommandsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto group = [&](const QString& title, bool first) {
        // The line separates a group from the one before it, so the first group gets none.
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
    bool first = true;
    for (const DocumentPanelFields::CommandGroup& commands : DocumentPanelFields::commandGroups()) {
        WorkspaceFlowLayout* flow = group(commands.title, first);
        first = false;
        DocumentPanelParts::addFields(flow, builder, commands.fields, lists);
        for (const DocumentPanelFields::CommandGroup::Button& button : commands.buttons)
            flow->addWidget(command(button.text, button.name, button.command, button.question));
    }
}

// Command and title are taken by value: the coroutine keeps its own copies while it is suspended,
// even if the button and its connection are gone by then.
QCoro::Task<void> DocumentCommandsPanel::request(DocumentTabCommands::Command command, QString title) {
    // A command without a question goes out at once and doesn't reach the destination check below.
    if (title.isEmpty()) {
        emit commandChosen(command);
        co_return;
    }
    // Checked before the question, so that nobody confirms a command that is then refused. The
    // record is held by reference, so the destination is read as it stands at the click.
    if (DocumentTabCommands::needsDestination(command) &&
        m_record.destination().isEmpty()) {
        emit refused(NorvaneErrorText::localize(DocumentTabCommands::destinationMissingText(),
                                                QStringLiteral("INVALID_REQUEST")));
        co_return;
    }
    QPointer<DocumentCommandsPanel> self(this);
    QCoro::Task<bool> asking = DocumentQuestions::askCommand(this, title);
    const bool confirmed = co_await asking;
    // The question may outlast the panel; after that no member may be touched and no signal sent.
    if (!self)
        co_return;
    if (confirmed)
        emit commandChosen(command);
    else
        emit declined();
}
