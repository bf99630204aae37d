/*
 * Lets the user fill in one appointment and writes it through AgendaService. The combo boxes and
 * the date picker change m_appointment as soon as a choice is made, while the text fields are read
 * into it by readFields when save starts. save validates, locks the controls, awaits the write and
 * then either shows the error and unlocks or accepts the dialog. Both coroutines hold a QPointer
 * to the dialog and check it after waiting, because the dialog can be gone by then.
 */
#include "screens/agenda/agenda_editor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "services/agenda/agenda_calendar.h"
#include "services/agenda/agenda_lookups.h"
#include "services/agenda/agenda_service.h"
#include "services/clock.h"
#include "services/norvane_error_text.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/norvane_theme.h"
#include "widgets/workspace_icons.h"

namespace {

constexpr int dialogWidth = 530;
// Counted in QString units, like QString::size, so a character outside the basic plane takes two.
constexpr int notesLimit = 2000;
// Added to a failed write only, not to a validation message. The leading space separates it from
// the error text before it.
const QString checkBeforeRepeating = QStringLiteral(" Consulte a Agenda antes de repetir a gravação.");

// A caption above its field.
QWidget* labelled(const QString& caption, QWidget* field) {
    // The box starts without a parent. The layout it is later added to gives it one, and with it
    // an owner.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(caption, box);
    // Shown literally, so that characters such as < in a caption are not taken for markup.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

// Two fields side by side, 12 px apart, each half the width.
QWidget* pair(QWidget* left, QWidget* right) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    return row;
}

// A value missing from the list leaves the selection as it was. After filling an empty box that is
// its first entry, and m_appointment is not touched.
void selectValue(QComboBox* box, const QString& value) {
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

}  // namespace

// m_appointment is built from the member m_lookups, because the parameter has already been moved
// from. This relies on m_lookups being declared before m_appointment in the class, as members are
// initialised in declaration order.
AgendaEditor::AgendaEditor(QPointer<NorvaneService> service, NorvaneSession session, QList<Row> lookups,
                           std::optional<Row> record, QDateTime slot, QWidget* parent)
    : QDialog(parent),
      m_service(std::move(service)),
      m_session(std::move(session)),
      m_lookups(std::move(lookups)),
      m_appointment(AgendaAppointment::from(record, slot, m_lookups)) {
    setObjectName(QStringLiteral("agendaEditor"));
    const QString title = m_appointment.isNew() ? QStringLiteral("Nova marcação") : QStringLiteral("Marcação");
    setWindowTitle(title);
    // The width is fixed, so only the height can change. The scroll area takes up whatever the
    // fields need beyond it.
    setFixedWidth(dialogWidth);

    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    layout->addWidget(NorvaneTheme::heading(title, 1.3, content));

    // "Data" is chosen with the calendar only.
    auto* dateRow = new QWidget;
    auto* dateLayout = new QHBoxLayout(dateRow);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    m_date = new QLineEdit(m_appointment.date, dateRow);
    m_date->setObjectName(QStringLiteral("agendaEditorDate"));
    m_date->setReadOnly(true);
    m_dateButton = new QToolButton(dateRow);
    m_dateButton->setObjectName(QStringLiteral("agendaEditorDateButton"));
    m_dateButton->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Calendar));
    m_dateButton->setToolTip(QStringLiteral("Escolher data"));
    // The button handlers start coroutines and do not wait for them, so a click returns at the
    // first suspension and the rest runs later from the event loop.
    const QPointer<AgendaEditor> self(this);
    connect(m_dateButton, &QToolButton::clicked, this, [self] {
        if (self)
            self->pickDate();
    });
    dateLayout->addWidget(m_date, 1);
    dateLayout->addWidget(m_dateButton);

    m_time = new QComboBox;
    m_time->setObjectName(QStringLiteral("agendaEditorTime"));
    for (const QString& time : AgendaAppointment::timeChoices(m_appointment.time))
        m_time->addItem(time, time);
    selectValue(m_time, m_appointment.time);
    // activated fires for a choice made by the user and not for changes made in code, so filling
    // and preselecting the box leaves m_appointment as it was loaded. The other combo boxes rely
    // on the same.
    connect(m_time, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_appointment.time = m_time->itemData(index).toString();
    });
    layout->addWidget(pair(labelled(QStringLiteral("Data"), dateRow), labelled(QStringLiteral("Hora"), m_time)));

    m_attendant = choice(QStringLiteral("agendaEditorAttendant"), QStringLiteral("Atendente"), m_appointment.attendant);
    connect(m_attendant, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_appointment.attendant = m_attendant->itemData(index).toString();
    });
    // An unsaved appointment has no number yet and shows 0. The field is for display and
    // readFields does not read it.
    auto* number = new QLineEdit(m_appointment.isNew() ? QStringLiteral("0") : m_appointment.number());
    number->setObjectName(QStringLiteral("agendaEditorNumber"));
    number->setReadOnly(true);
    layout->addWidget(pair(labelled(QStringLiteral("Atendente"), m_attendant), labelled(QStringLiteral("Agenda"), number)));

    m_name = textField(QStringLiteral("agendaEditorName"), m_appointment.name, 50);
    layout->addWidget(labelled(QStringLiteral("Nome"), m_name));
    m_phone = textField(QStringLiteral("agendaEditorPhone"), m_appointment.phone, 50);
    m_mobile = textField(QStringLiteral("agendaEditorMobile"), m_appointment.mobile, 50);
    layout->addWidget(pair(labelled(QStringLiteral("Telefone"), m_phone), labelled(QStringLiteral("Telemóvel"), m_mobile)));
    m_email = textField(QStringLiteral("agendaEditorEmail"), m_appointment.email, 100);
    m_card = textField(QStringLiteral("agendaEditorCard"), m_appointment.card, 25);
    layout->addWidget(pair(labelled(QStringLiteral("e-Mail"), m_email), labelled(QStringLiteral("Cartão Cliente"), m_card)));
    m_keyId = textField(QStringLiteral("agendaEditorKeyId"), m_appointment.keyId, 25);
    m_position = choice(QStringLiteral("agendaEditorPosition"), QStringLiteral("Posicao"), m_appointment.position);
    connect(m_position, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_appointment.position = m_position->itemData(index).toString();
    });
    layout->addWidget(pair(labelled(QStringLiteral("ID"), m_keyId), labelled(QStringLiteral("Posição"), m_position)));
    m_state = choice(QStringLiteral("agendaEditorState"), QStringLiteral("Estado"), m_appointment.state);
    // Equals (530 - 12) / 2, the dialog width less the gap used by pair, halved, so the box stands
    // roughly as wide as one field of the rows above.
    m_state->setFixedWidth(259);
    connect(m_state, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_appointment.state = m_state->itemData(index).toString();
    });
    auto* stateRow = new QWidget;
    auto* stateLayout = new QHBoxLayout(stateRow);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    stateLayout->addWidget(labelled(QStringLiteral("Estado"), m_state));
    stateLayout->addStretch(1);
    layout->addWidget(stateRow);

    // Cut here because the handler below is connected afterwards and reacts to later changes only.
    m_notes = new QPlainTextEdit(m_appointment.notes.left(notesLimit));
    m_notes->setObjectName(QStringLiteral("agendaEditorNotes"));
    // Room for four lines of text plus 16 pixels for the frame and margins.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 4 + 16);
    // QPlainTextEdit has no maximum length of its own, so the limit is enforced after each change.
    // Text is dropped from the end, wherever the typing took place: pasting up to 2010 characters
    // leaves the first 2000.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
        if (text.size() <= notesLimit)
            return;
        QTextCursor cursor = m_notes->textCursor();
        const int position = cursor.position();
        // This emits textChanged again; the nested call finds 2000 characters and returns at the
        // check above. It also moves the cursor to the start, which is why the position was saved
        // first.
        m_notes->setPlainText(text.left(notesLimit));
        cursor = m_notes->textCursor();
        // A cursor that stood in the removed part goes to the new end: 2005 becomes 2000, while
        // 150 stays 150.
        cursor.setPosition(std::min(position, notesLimit));
        m_notes->setTextCursor(cursor);
    });
    layout->addWidget(labelled(QStringLiteral("Observações"), m_notes));

    layout->addStretch(1);

    // The error stands above the buttons, outside the scrolling fields.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("agendaEditorError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    m_error->hide();
    outer->addWidget(m_error);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_closeButton = new QPushButton(QStringLiteral("Fechar"), this);
    m_closeButton->setObjectName(QStringLiteral("agendaEditorClose"));
    m_closeButton->setProperty("variant", QStringLiteral("outlined"));
    // Disabled while a write runs, but Escape or the window frame can still dismiss the dialog
    // then; save allows for that after its wait.
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    m_saveButton = new QPushButton(QStringLiteral("Gravar"), this);
    m_saveButton->setObjectName(QStringLiteral("agendaEditorSave"));
    // Enter in a text field therefore saves.
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->save();
    });
    actions->addWidget(m_closeButton);
    actions->addWidget(m_saveButton);
    outer->addLayout(actions);
    resize(dialogWidth, 640);
}

// A value longer than maxLength is cut to it. The field has no parent until labelled puts it into
// a layout.
QLineEdit* AgendaEditor::textField(const QString& objectName, const QString& value, int maxLength) {
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setMaxLength(maxLength);
    field->setText(value);
    return field;
}

// The current value is passed along with the kind when asking for the options. Each entry shows
// the description and carries the code as its data, and it is the code that the activated handlers
// store.
QComboBox* AgendaEditor::choice(const QString& objectName, const QString& kind, const QString& value) {
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    for (const LookupValue& option : AgendaLookups::choiceOptions(m_lookups, kind, value))
        box->addItem(option.description, option.code);
    selectValue(box, value);
    return box;
}

// Date, time and the four choices are missing here because their handlers have already stored
// them. Text typed after this call stays out of m_appointment until the next save.
void AgendaEditor::readFields() {
    m_appointment.name = m_name->text();
    m_appointment.phone = m_phone->text();
    m_appointment.mobile = m_mobile->text();
    m_appointment.email = m_email->text();
    m_appointment.card = m_card->text();
    m_appointment.keyId = m_keyId->text();
    m_appointment.notes = m_notes->toPlainText();
}

// Disabling the choices and the date button keeps m_appointment from changing during the write,
// since those controls store into it directly. The casts give the list one common element type,
// which the loop needs.
void AgendaEditor::setSaving(bool saving) {
    m_saving = saving;
    // The text fields stay editable while the write runs.
    for (QWidget* widget : {static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_attendant),
                            static_cast<QWidget*>(m_position), static_cast<QWidget*>(m_state),
                            static_cast<QWidget*>(m_dateButton), static_cast<QWidget*>(m_saveButton),
                            static_cast<QWidget*>(m_closeButton)})
        widget->setEnabled(!saving);
}

// An empty text clears the message and hides the label, so that it takes no room above the
// buttons.
void AgendaEditor::showError(const QString& text) {
    m_errorText = text;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QCoro::Task<void> AgendaEditor::pickDate() {
    const QPointer<AgendaEditor> self(this);
    const QDate today = Clock::currentDateTime().date();
    // A date that cannot be read opens the calendar on today.
    const QDate initial = AgendaCalendar::readDate(m_appointment.date).value_or(today);
    const std::optional<QDate> picked =
        co_await DatePickerDialog::pick(this, initial, QDate(1900, 1, 1), QDate(2100, 1, 1));
    // Nothing is picked when the calendar is cancelled. A day picked while a save is running is
    // dropped, so the appointment being written does not change.
    if (!self || !picked || self->m_saving)
        co_return;
    self->m_appointment.date = AgendaCalendar::dateText(*picked);
    self->m_date->setText(self->m_appointment.date);
}

// saveFinished is emitted after a validation error, a failed write and a successful one. It is not
// emitted when a save is already running or when the dialog was dismissed during the wait.
QCoro::Task<void> AgendaEditor::save() {
    if (m_saving)
        co_return;
    readFields();
    // An empty text means the appointment may be written. Otherwise nothing is sent and the
    // controls stay enabled.
    const QString invalid = m_appointment.validationError();
    if (!invalid.isEmpty()) {
        showError(invalid);
        emit saveFinished();
        co_return;
    }
    const QPointer<AgendaEditor> self(this);
    // Must come before the wait: m_saving turns away a second save that starts while this one is
    // suspended.
    setSaving(true);
    showError(QString());
    QString failure;
    try {
        QCoro::Task<void> write = AgendaService::save(m_service, m_session, m_appointment);
        co_await write;
    } catch (const std::exception& error) {
        // The message is only stored here, because the dialog may no longer exist. It is shown
        // after the check below.
        failure = NorvaneErrorText::forDisplay(error) + checkBeforeRepeating;
    }
    // A dialog dismissed meanwhile takes nothing of the reply.
    if (!self || !self->isVisible())
        co_return;
    self->setSaving(false);
    if (!failure.isEmpty()) {
        self->showError(failure);
        emit self->saveFinished();
        co_return;
    }
    // Listeners hear of the finished save while the dialog is still open; accept then ends it with
    // the result that makes the agenda reload.
    emit self->saveFinished();
    self->accept();
}
