#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "models/lookup_value.h"
#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_text_field.h"

class DocumentFormRecord;
class NvValueList;
class QPushButton;
class QWidget;

// The fields of the document form bound to the keys of its record: each text field and
// list shows its key's text, writes the user's edits back, follows the other fields of
// the same key, and is locked (the header on the main tab) or disabled while a write
// runs. The date and time pickers behind the fields' buttons write their choice.
class DocumentFieldBinder : public QObject, public DocumentFieldBuilder {
    Q_OBJECT

public:
    // `form` is the widget the fields are made for (their width fits it); `record`
    // outlives the binder.
    DocumentFieldBinder(QWidget* form, DocumentFormRecord& record);

    // The field of `field`; `locked`: read-only on the main tab.
    QWidget* place(const DocumentPanelField& field, const DocumentPanelLists& lists, bool locked);

    QWidget* field(const DocumentPanelField& field, const DocumentPanelLists& lists) override;
    QPushButton* actionButton(const QString& text, const QString& name, bool outlined) override;

    // Shows the record's texts: `locked` read-only for the locked fields, `busy` no list
    // change, no picker and no panel button.
    void refresh(bool locked, bool busy);
    // The line inputs ("Linha..."): read-only while the document takes no line change.
    void setLineInputsReadOnly(bool readOnly);
    // The line inputs show the record's texts again, from their start.
    void showLineInputs();
    // Validates the fields shown (every field while the form is hidden); true when all pass.
    bool validateShown();

signals:
    // The user typed in a field of `key` (the record has the text).
    void textEdited(const QString& key);
    // The user chose in the list of `key` (the record has the code).
    void valueChosen(const QString& key);
    // A date or time picker of `key` closed (the record has what was chosen).
    void picked(const QString& key);

private:
    // A text field; `locked`: read-only on the main tab.
    DocumentTextField* input(const QString& key, const QString& label, int width,
                             DocumentTextField::Kind kind = DocumentTextField::Kind::Plain, int lines = 1,
                             bool locked = false);
    DocumentTextField* dateInput(const QString& key, const QString& label, int width, bool required, bool locked);
    DocumentTextField* timeInput(const QString& key, const QString& label);
    // A list over `values` (which outlive the field); `alwaysReadOnly` never changes.
    NvValueList* lookup(const QString& key, const QString& label, const QList<LookupValue>* values, int width,
                        bool locked, bool alwaysReadOnly = false, bool withCurrent = true);

    struct Binding {
        NvValueList* field = nullptr;
        QString key;
        const QList<LookupValue>* values = nullptr;
        bool alwaysReadOnly = false;
        bool locked = false;
        bool withCurrent = true;  // a code missing from the values is offered too
    };

    QCoro::Task<void> pickDate(QString key);
    QCoro::Task<void> pickTime(QString key);

    QWidget* m_form;
    DocumentFormRecord& m_record;
    QList<DocumentTextField*> m_textFields;
    QList<Binding> m_lookups;
    QList<QPushButton*> m_actionButtons;
};
