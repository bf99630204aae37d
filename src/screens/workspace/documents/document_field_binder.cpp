/*
 * Creates the form's widgets and keeps them in step with one shared record. Creating a field, list
 * or action button also registers it in a member list, and the later passes (`refresh`, the line
 * input methods, `validateShown`) walk those lists. Typing and choosing write to the record first
 * and then emit a signal. The pickers write to the record alone, so their choice reaches the field
 * only when a `refresh` follows.
 */
#include "screens/workspace/documents/document_field_binder.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "services/clock.h"
#include "services/erp/documents/document_field_rules.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_lookups.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"

namespace {

constexpr int kReserve = 190;

// A picker dialog: `content` above "OK" and "Cancelar".
QDialog* pickerDialog(QWidget* parent, const QString& name, const QString& title, QWidget* content) {
    // The dialog takes over `content` as a child, so deleting the dialog deletes it too.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    content->setParent(dialog);
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace

// The form is the parent, so the binder is destroyed with it; the pickers, which wait for a
// dialog, check for that before they touch the record.
DocumentFieldBinder::DocumentFieldBinder(QWidget* form, DocumentFormRecord& record)
    : QObject(form), m_form(form), m_record(record) {}

DocumentTextField* DocumentFieldBinder::input(const QString& key, const QString& label, int width,
                                              DocumentTextField::Kind kind, int lines, bool locked) {
    auto* field = new DocumentTextField(key, label, width, kind, lines, m_form);
    // `refresh` reads this property back: only text fields placed with it true follow its `locked`
    // argument.
    field->setProperty("locked", locked);
    connect(field, &DocumentTextField::edited, this, [this](const QString& edited, const QString& text) {
        // The record is written before the signal, so a listener to `textEdited` already reads the
        // new text.
        m_record.setText(edited, text);
        // Other fields of the same key follow.
        for (DocumentTextField* other : std::as_const(m_textFields)) {
            // The focused field is the one being typed in; setting its text would disturb the
            // cursor.
            if (other->key() == edited && !other->hasFocus())
                other->setText(text);
        }
        emit textEdited(edited);
    });
    m_textFields.append(field);
    return field;
}

DocumentTextField* DocumentFieldBinder::dateInput(const QString& key, const QString& label, int width, bool required,
                                                  bool locked) {
    DocumentTextField* field = input(key, label, width, DocumentTextField::Kind::Date, 1, locked);
    field->setValidator([required](const QString& text) { return DocumentFieldRules::dateError(text, required); });
    connect(field, &DocumentTextField::pickRequested, this, [this](const QString& picked) { pickDate(picked); });
    return field;
}

DocumentTextField* DocumentFieldBinder::timeInput(const QString& key, const QString& label) {
    DocumentTextField* field = input(key, label, 120, DocumentTextField::Kind::Time);
    field->setValidator([](const QString& text) { return DocumentFieldRules::timeError(text); });
    connect(field, &DocumentTextField::pickRequested, this, [this](const QString& picked) { pickTime(picked); });
    return field;
}

NvValueList* DocumentFieldBinder::lookup(const QString& key, const QString& label, const QList<LookupValue>* values,
                                         int width, bool locked, bool alwaysReadOnly, bool withCurrent) {
    auto* field = new NvValueList(m_form);
    field->setObjectName(QStringLiteral("lookup_") + key);
    field->setFieldDecoration(decoration(label));
    field->setSearchable(false);
    field->setFixedWidth(nvFitWidth(m_form, width, kReserve));
    // The field has neither entries nor a callback yet; `refresh` supplies both and reads `values`
    // through this pointer each time.
    m_lookups.append(Binding{field, key, values, alwaysReadOnly, locked, withCurrent});
    return field;
}

QWidget* DocumentFieldBinder::place(const DocumentPanelField& field, const DocumentPanelLists& lists, bool locked) {
    using K = DocumentPanelField::Kind;
    switch (field.kind) {
    case K::Text:
    case K::Number:
    case K::Notes: {
        const DocumentTextField::Kind kind =
            field.kind == K::Number ? DocumentTextField::Kind::Number : DocumentTextField::Kind::Plain;
        // Notes take the whole width.
        const int width = field.kind == K::Notes ? 5000 : field.width;
        DocumentTextField* text = input(field.key, field.label, width, kind, field.lines, locked);
        if (field.readOnly)
            text->setReadOnly(true);
        return text;
    }
    case K::Date:
        return dateInput(field.key, field.label, field.width, field.required, locked);
    case K::Time:
        return timeInput(field.key, field.label);
    case K::List: {
        // The binding keeps the pointer, so the empty fallback must live as long as the field; a
        // plain local list would be gone on return.
        static const QList<LookupValue> none;
        const QList<LookupValue>* values = lists.of(field.source);
        return lookup(field.key, field.label, values ? values : &none, field.width, locked, field.readOnly,
                      field.withCurrent);
    }
    case K::Subtitle:
        // A subtitle has no widget here, so the caller gets null and must test for it where its
        // fields may include one.
        break;
    }
    return nullptr;
}

QWidget* DocumentFieldBinder::field(const DocumentPanelField& field, const DocumentPanelLists& lists) {
    return place(field, lists, false);
}

QPushButton* DocumentFieldBinder::actionButton(const QString& text, const QString& name, bool outlined) {
    auto* button = new QPushButton(text, m_form);
    button->setObjectName(name);
    if (outlined)
        button->setProperty("variant", QStringLiteral("outlined"));
    m_actionButtons.append(button);
    return button;
}

void DocumentFieldBinder::refresh(bool locked, bool busy) {
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        // A focused field keeps what the user is typing, which `input` has already stored in the
        // record.
        if (!field->hasFocus())
            field->setText(m_record.text(field->key()));
        if (field->property("locked").toBool())
            field->setReadOnly(locked);
        field->setBusy(busy);
    }
    for (const Binding& binding : std::as_const(m_lookups)) {
        const QString current = m_record.text(binding.key).trimmed();
        // The loading address list shows what it has; every other list keeps the current code.
        const QList<LookupValue> values =
            binding.withCurrent ? DocumentLookups::withCurrent(*binding.values, current) : *binding.values;
        QList<NvValueEntry> entries;
        for (const LookupValue& value : values)
            entries.append(NvValueEntry{value.code, value.description});
        binding.field->setEntries(entries);
        binding.field->setValue(current.isEmpty() ? QVariant() : QVariant(current));
        // With `locked` true and `busy` false, a list placed locked gives !(true && true) = false
        // and cannot change, while one placed unlocked stays editable unless it is always
        // read-only. `busy` stops both.
        const bool editable = !binding.alwaysReadOnly && !(binding.locked && locked) && !busy;
        if (!editable) {
            // Drops the callback of an earlier pass, so that a choice has no way to the record
            // while the list may not change.
            binding.field->setChangeCallback({});
            continue;
        }
        // The callback outlives this loop, and `binding` refers to an element that a later append
        // may move, so it captures its own copy of the key.
        const QString key = binding.key;
        binding.field->setChangeCallback([this, key](const QVariant& value) {
            // An invalid value is stored as an empty text, which the next `refresh` turns back
            // into an invalid value.
            m_record.setText(key, value.isValid() ? value.toString() : QString());
            emit valueChosen(key);
        });
    }
    for (QPushButton* button : std::as_const(m_actionButtons))
        button->setEnabled(!busy);
}

void DocumentFieldBinder::setLineInputsReadOnly(bool readOnly) {
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        if (DocumentFormRecord::isLineInput(field->key()))
            field->setReadOnly(readOnly);
    }
}

void DocumentFieldBinder::showLineInputs() {
    // Unlike `refresh`, this overwrites a focused field too, so text shown there gives way to the
    // record.
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        if (DocumentFormRecord::isLineInput(field->key())) {
            field->setText(m_record.text(field->key()));
            field->lineEdit()->setCursorPosition(0);
        }
    }
}

bool DocumentFieldBinder::validateShown() {
    // `validate` stands first in the && below, so it still runs for the remaining fields after one
    // has failed.
    bool valid = true;
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        // While the form is open, a field inside a hidden panel is passed over, because
        // `isVisibleTo` is false for it.
        if (field->isVisibleTo(m_form) || !m_form->isVisible())
            valid = field->validate() && valid;
    }
    return valid;
}

// The key is taken by value because the coroutine goes on after its caller has returned, when a
// reference could dangle.
QCoro::Task<void> DocumentFieldBinder::pickDate(QString key) {
    QPointer<DocumentFieldBinder> self(this);
    const QDate today = Clock::currentDateTime().date();
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(m_form, DocumentFieldRules::pickerDate(m_record.text(key), today),
                               DocumentFieldRules::firstPickerDate(), DocumentFieldRules::lastPickerDate());
    const std::optional<QDate> chosen = co_await picking;
    // Either the binder was destroyed while the dialog was open or no date was chosen; nothing is
    // written and `picked` is not emitted.
    if (!self || !chosen)
        co_return;
    m_record.setText(key, chosen->toString(QStringLiteral("yyyy-MM-dd")));
    emit picked(key);
}

QCoro::Task<void> DocumentFieldBinder::pickTime(QString key) {
    QPointer<DocumentFieldBinder> self(this);
    auto* time = new QTimeEdit;
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    time->setTime(DocumentFieldRules::pickerTime(m_record.text(key), Clock::currentDateTime().time()));
    QPointer<QDialog> dialog =
        pickerDialog(m_form, QStringLiteral("timePicker"), QStringLiteral("Escolher hora"), time);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    // The dialog owns `time`, so once the dialog is gone `time` must not be read.
    if (!self || !dialog)
        co_return;
    // Only OK writes the time, but `picked` follows a cancel too, with the record unchanged.
    if (result == QDialog::Accepted)
        m_record.setText(key, DocumentFieldRules::timeText(time->time()));
    dialog->deleteLater();
    emit picked(key);
}
