#pragma once

#include <QList>
#include <QString>

#include "models/lookup_value.h"
#include "screens/workspace/documents/document_text_field.h"

class NvValueList;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// How the panels of the document form make their fields: every field is bound to a key
// of the form, which keeps its text, validates it and disables its lists and pickers
// while a write runs. The panels only place the fields and their own buttons.
class DocumentFieldBuilder {
public:
    virtual ~DocumentFieldBuilder() = default;

    virtual DocumentTextField* textField(const QString& key, const QString& label, int width,
                                         DocumentTextField::Kind kind = DocumentTextField::Kind::Plain,
                                         int lines = 1) = 0;
    virtual DocumentTextField* dateField(const QString& key, const QString& label, int width) = 0;
    virtual DocumentTextField* timeField(const QString& key, const QString& label) = 0;
    // A list over `values` (which outlive the field); with `withCurrent` a current code
    // missing from them is offered as "Sem descrição".
    virtual NvValueList* listField(const QString& key, const QString& label, const QList<LookupValue>* values,
                                   int width, bool withCurrent = true) = 0;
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

}  // namespace DocumentPanelParts
