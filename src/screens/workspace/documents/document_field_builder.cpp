/*
 * Makes the small parts the panels share: plain text labels, bold ones, dividing lines, and the
 * loop that turns a list of field descriptions into widgets of a flow layout.
 */
#include "screens/workspace/documents/document_field_builder.h"

#include <QFrame>
#include <QLabel>

#include "widgets/workspace_flow_layout.h"

namespace DocumentPanelParts {

QLabel* subtitle(const QString& text, QWidget* parent) {
    // Qualified because the parameter `text` hides the function of the same name.
    QLabel* label = DocumentPanelParts::text(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* text(const QString& text, QWidget* parent, const QString& name) {
    auto* label = new QLabel(text, parent);
    // Otherwise the label would guess the format and show a text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QFrame* rule(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void addFields(WorkspaceFlowLayout* flow, DocumentFieldBuilder& builder, const QList<DocumentPanelField>& fields,
               const DocumentPanelLists& lists) {
    for (const DocumentPanelField& field : fields) {
        // Null means the builder has no widget for this entry, as with a subtitle in
        // `DocumentFieldBinder`, and the entry is skipped.
        if (QWidget* widget = builder.field(field, lists))
            flow->addWidget(widget);
    }
}

}  // namespace DocumentPanelParts
