/*
 * Stacks plain document fields from top to bottom: ordinary fields share wrapping rows, while
 * subtitles and notes take the full width. The builder makes the field widgets and the constructor
 * only places them.
 */
#include "screens/workspace/documents/document_fields_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_flow_row.h"
#include "widgets/workspace_flow_layout.h"

DocumentFieldsPanel::DocumentFieldsPanel(DocumentFieldBuilder& builder, const QString& name,
                                         const QList<DocumentPanelField>& fields, const DocumentPanelLists& lists,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WorkspaceFlowLayout* flow = nullptr;
    // A null flow means that no row is open, and the next ordinary field opens one, so two
    // subtitles in a row leave no empty row between them. Two fields, a subtitle and one field
    // give a row of two, the subtitle and a row of one.
    const auto row = [&]() {
        if (!flow) {
            auto* holder = new DocumentFlowRow(this);
            flow = holder->flow();
            layout->addWidget(holder);
        }
        return flow;
    };
    using Kind = DocumentPanelField::Kind;
    for (const DocumentPanelField& field : fields) {
        switch (field.kind) {
        case Kind::Subtitle:
            layout->addWidget(DocumentPanelParts::subtitle(field.key, this));
            flow = nullptr;
            break;
        case Kind::Notes: {
            QWidget* notes = builder.field(field, lists);
            notes->setMinimumWidth(0);
            notes->setMaximumWidth(QWIDGETSIZE_MAX);
            notes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
            layout->addWidget(notes);
            flow = nullptr;
            break;
        }
        default:
            row()->addWidget(builder.field(field, lists));
            break;
        }
    }
}
