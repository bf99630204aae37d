#pragma once

#include <QList>
#include <QString>

#include "services/erp/documents/document_panel_fields.h"

class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class WorkspaceFlowLayout;

// How the panels of the document form make their fields: every field is bound to a key
// of the form, which keeps its text, validates it and disables its lists and pickers
// while a write runs. The panels only place the fields and their own buttons.
class DocumentFieldBuilder {
public:
    virtual ~DocumentFieldBuilder() = default;

    // The field of `field`, a list over the list of `lists` its source names; none for a
    // subtitle.
    virtual QWidget* field(const DocumentPanelField& field, const DocumentPanelLists& lists) = 0;
    // A button of a panel, disabled while a write runs.
    virtual QPushButton* actionButton(const QString& text, const QString& name, bool outlined = true) = 0;
};

namespace DocumentPanelParts {

// A bold subtitle.
QLabel* subtitle(const QString& text, QWidget* parent);
// A plain-text label.
QLabel* text(const QString& text, QWidget* parent, const QString& name = {});
// A sunken rule between parts, across or (`vertical`) upright.
QFrame* rule(QWidget* parent, bool vertical = false);
// The fields of `fields` from `builder`, added to `flow` in order.
void addFields(WorkspaceFlowLayout* flow, DocumentFieldBuilder& builder, const QList<DocumentPanelField>& fields,
               const DocumentPanelLists& lists);

}  // namespace DocumentPanelParts
