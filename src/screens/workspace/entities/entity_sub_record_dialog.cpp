/*
 * Builds an edit form from a set of keys and texts and hands the result to the callbacks in its
 * settings. m_values is the working copy that gets saved, and m_inputs maps a key to the widget
 * that shows it; typing, list choices, search results and chosen files all end up in m_values.
 * Loading, searching, saving and deleting are coroutines that may outlast the dialog, so they hold
 * a QPointer and test it after waiting, before they touch a member. m_busy locks the form during a
 * write, and refresh must run after it changes for the controls to follow.
 */
#include "screens/workspace/entities/entity_sub_record_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "screens/workspace/entities/entity_file_chooser.h"
#include "screens/workspace/entities/entity_text_field.h"
#include "services/clock_timer.h"
#include "services/erp/entities/entity_dialog_rules.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "services/write_outcome.h"
#include "widgets/document_search_dialog.h"
#include "widgets/entity_snack_bar.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"

namespace {

QList<NvValueEntry> entries(const QList<LookupValue>& values, const QString& current) {
    QList<NvValueEntry> out;
    for (const LookupValue& value : NvLookup::lookupWithCurrent(values, current))
        out.append(NvValueEntry{value.code, value.description});
    return out;
}

// Blank text becomes an invalid QVariant, which stands for no choice in a list; other text is
// trimmed, so " PT " gives "PT". The list callback set in refresh maps an invalid value back to an
// empty string.
QVariant valueOf(const QString& text) { return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed()); }

}  // namespace

EntitySubRecordDialog::EntitySubRecordDialog(EntitySubRecordDialogSettings settings, QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings)) {
    setObjectName(QStringLiteral("entitySubRecordDialog"));
    setWindowTitle(m_settings.title);
    // The settings keep the values the dialog was opened with, and edits go to this copy. refresh
    // passes the opening values to locked(), so what that rule judges by does not shift while the
    // user types.
    m_values = m_settings.values;
    m_lookups = m_settings.lookups;
    // A search field shows the description, while m_values holds the code under the field's own
    // key. The shown text therefore needs a member of its own.
    m_relatedText = m_values.value(EntityDialogRules::keys().description);
    m_referenceText = m_values.value(EntityDialogRules::keys().description);
    m_relatedTimer = new ClockTimer(this);
    m_relatedTimer->setSingleShot(true);
    m_referenceTimer = new ClockTimer(this);
    m_referenceTimer->setSingleShot(true);
    // The timer and the search button can both start a search, so a timeout is dropped while a
    // write runs or that search is already open. The task returned by pick is discarded: a QCoro
    // task starts at once and runs on without its handle.
    connect(m_relatedTimer, &ClockTimer::timeout, this, [this] {
        if (!m_busy && !m_relatedOpen)
            pick(true);
    });
    connect(m_referenceTimer, &ClockTimer::timeout, this, [this] {
        if (!m_busy && !m_referenceOpen)
            pick(false);
    });

    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Without a screen a size of 1280 by 800 is assumed, which gives a maximum height of 720.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    setFixedWidth(nvFitWidth(parent, 520, 32));
    setMaximumHeight(int(available.height() * 0.9));

    auto* layout = new QVBoxLayout(this);
    QLabel* heading = NorvaneTheme::heading(m_settings.title, 1.4, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(heading);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // A hidden key gets no widget but stays in m_values, so it is still part of the record that is
    // saved.
    for (const auto& [key, text] : m_values) {
        Q_UNUSED(text);
        if (m_settings.hiddenKeys.contains(key))
            continue;
        column->addWidget(field(key));
    }
    // The box stays hidden until loadVariableValues has filled it with buttons; that method
    // reaches the flow layout through m_chips->layout().
    m_chips = new QWidget(body);
    m_chips->setObjectName(QStringLiteral("variableValues"));
    new WorkspaceFlowLayout(m_chips, 8);
    m_chips->hide();
    column->addWidget(m_chips);
    // The title also serves as the kind of record: isAccess, decimal, check and rewrittenNumbers
    // are all asked with it. Changing its wording can therefore change how the form behaves.
    if (EntityDialogRules::isAccess(m_settings.title) && m_settings.readOnly) {
        auto* note = new QLabel(EntityDialogRules::accessLevelNote(), body);
        note->setObjectName(QStringLiteral("accessNote"));
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    // The error stands below the fields, outside their scrolling, next to the buttons.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("dialogError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    m_error->hide();
    layout->addWidget(m_error);

    m_snack = new EntitySnackBar(this);
    m_snack->setObjectName(QStringLiteral("dialogSnack"));
    layout->addWidget(m_snack);

    auto* buttons = new QHBoxLayout;
    // The delete and save buttons are made only if the settings allow them, which is why refresh
    // tests the button pointers for null.
    if (m_settings.canDelete) {
        m_deleteButton = new QPushButton(QStringLiteral("Eliminar"), this);
        m_deleteButton->setObjectName(QStringLiteral("dialogDelete"));
        connect(m_deleteButton, &QPushButton::clicked, this, [this] { remove(); });
        buttons->addWidget(m_deleteButton);
    }
    buttons->addStretch(1);
    m_closeButton = new QPushButton(QStringLiteral("Fechar"), this);
    m_closeButton->setObjectName(QStringLiteral("dialogClose"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_closeButton);
    if (!m_settings.readOnly) {
        m_saveButton = new QPushButton(QStringLiteral("Gravar"), this);
        m_saveButton->setObjectName(QStringLiteral("dialogSave"));
        m_saveButton->setDefault(true);
        connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
        buttons->addWidget(m_saveButton);
    }
    layout->addLayout(buttons);
    // This first call also gives the unlocked lists their change callbacks, since field() creates
    // them with an empty one.
    refresh();
    // As tall as its fields, up to nine tenths of the screen; beyond that it scrolls.
    const int wanted = heading->sizeHint().height() + body->sizeHint().height() + m_closeButton->sizeHint().height() + 48;
    resize(width(), std::min(wanted, maximumHeight()));
    // This comes last because the coroutine runs inside this call up to its first wait, and may
    // already need m_chips, m_error and the buttons.
    if (m_settings.loadVariableValues)
        loadVariableValues();
}

// Covers a dialog that is destroyed without passing through done(). The inputs can still be
// reached here, because Qt deletes child widgets later, in the base class destructor.
EntitySubRecordDialog::~EntitySubRecordDialog() { forgetPasswords(); }

// QDialog's accept() and reject() both end in done(), so this one place serves saving, deleting
// and closing. Stopping the timers keeps a pending search from opening over a closed dialog, and
// the passwords are blanked before the finished signal goes out.
void EntitySubRecordDialog::done(int result) {
    m_relatedTimer->stop();
    m_referenceTimer->stop();
    forgetPasswords();
    QDialog::done(result);
}

// Blanks the password keys in m_values and in their inputs, as an input holds its own copy of the
// text. The contains() test keeps password keys from being added to a record that has none.
void EntitySubRecordDialog::forgetPasswords() {
    for (const QString& key : EntityDialogRules::keys().passwords) {
        if (m_values.contains(key))
            m_values.insert(key, QString());
        if (auto* input = qobject_cast<EntityTextField*>(m_inputs.value(key)))
            input->setText(QString());
    }
}

// Chooses the widget for a key, the special cases first: the file name, then the two search
// fields, then plain text or a list. A related or reference key without a search callback falls
// through to the last two. The input goes into m_inputs, while the returned widget may be a box
// around it.
QWidget* EntitySubRecordDialog::field(const QString& key) {
    const EntityDialogKeys& named = EntityDialogRules::keys();
    const QString label = EntityDialogRules::label(key);
    QWidget* made = nullptr;
    if (key == named.fileName) {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* text = new EntityTextField(label, m_values.value(key), 1, box);
        // The name is not typed: chooseFile sets it together with the other values taken from the
        // file, so the two cannot drift apart.
        text->setReadOnly(true);
        row->addWidget(text, 1);
        auto* button = new QPushButton(QStringLiteral("Escolher ficheiro"), box);
        button->setObjectName(QStringLiteral("dialogChooseFile"));
        button->setProperty("lockedAlways", m_settings.readOnly);
        connect(button, &QPushButton::clicked, this, [this] { chooseFile(); });
        m_fieldButtons.append(button);
        row->addWidget(button, 0, Qt::AlignBottom);
        m_inputs.insert(key, text);
        made = box;
    } else if (key == named.related && m_settings.searchRelated) {
        made = searchField(key, true);
    } else if (key == named.reference && m_settings.searchReference) {
        made = searchField(key, false);
    } else if (!m_lookups.contains(key)) {
        auto* text = new EntityTextField(label, m_values.value(key), EntityDialogRules::lines(key), this);
        if (EntityDialogRules::masked(key))
            text->setMasked();
        // The hint asks an on-screen keyboard for number keys; it does not reject other
        // characters. lineEdit() is tested first because it may be null.
        if (EntityDialogRules::decimal(m_settings.title, key) && text->lineEdit())
            text->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The key is captured by value, since the connection outlives the reference passed to this
        // method.
        connect(text, &EntityTextField::textEdited, this, [this, key](const QString& now) { m_values.insert(key, now); });
        m_inputs.insert(key, text);
        made = text;
    } else {
        // A key that is present in m_lookups gets a list even if it has no values yet. That is how
        // a state or model field can start out empty and be filled later by setLookup.
        auto* list = new NvValueList(decoration(label), valueOf(m_values.value(key)),
                                     entries(m_lookups.value(key), m_values.value(key)), {}, this);
        m_inputs.insert(key, list);
        made = list;
    }
    // The name goes on the outermost widget, so for the file and search fields it names the box
    // and not the text input inside.
    made->setObjectName(QStringLiteral("field_") + key);
    return made;
}

// Builds a text input with a search button for either the related entity or the article; the flag
// picks the members, labels and timer to use. Typing changes the shown text, blanks the stored
// code and restarts the delay, so an edited text cannot be saved with the code of the earlier
// pick.
QWidget* EntitySubRecordDialog::searchField(const QString& key, bool related) {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* text = new EntityTextField(EntityDialogRules::label(key), related ? m_relatedText : m_referenceText, 1, box);
    row->addWidget(text, 1);
    auto* button = new QPushButton(related ? QStringLiteral("Pesquisar entidade relacionada")
                                           : QStringLiteral("Pesquisar artigo"),
                                   box);
    button->setObjectName(related ? QStringLiteral("dialogSearchRelated") : QStringLiteral("dialogSearchReference"));
    connect(button, &QPushButton::clicked, this, [this, related] { pick(related); });
    m_fieldButtons.append(button);
    row->addWidget(button, 0, Qt::AlignBottom);
    layout->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("Pesquisa após 3 caracteres"), box);
    hint->setTextFormat(Qt::PlainText);
    layout->addWidget(hint);
    connect(text, &EntityTextField::textEdited, this, [this, key, related](const QString& now) {
        (related ? m_relatedText : m_referenceText) = now;
        // The code belongs to the row picked for the old text.
        m_values.insert(key, QString());
        scheduleSearch(related, now);
    });
    (related ? m_relatedInput : m_referenceInput) = text;
    // Being in m_inputs lets refresh lock this field like the others; setText recognises it and
    // leaves its text alone.
    m_inputs.insert(key, text);
    return box;
}

// Works out the state of the controls afresh from m_busy, the settings, m_values and m_errorText,
// so it can run any number of times. Call it after changing m_busy or m_errorText.
void EntitySubRecordDialog::refresh() {
    const bool lockedReference = !m_values.value(EntityDialogRules::keys().date).isEmpty();
    for (auto it = m_inputs.cbegin(); it != m_inputs.cend(); ++it) {
        const QString& key = it.key();
        const bool locked = EntityDialogRules::locked(key, m_settings.readOnly, m_settings.values) || m_busy;
        if (auto* text = qobject_cast<EntityTextField*>(it.value())) {
            bool readOnly = locked || key == EntityDialogRules::keys().fileName;
            // An existing price keeps its article.
            if (text == m_referenceInput)
                readOnly = m_busy || m_settings.readOnly || lockedReference;
            // For the two search inputs the result of locked() is replaced by rules of their own.
            if (text == m_relatedInput)
                readOnly = m_busy || m_settings.readOnly;
            text->setReadOnly(readOnly);
        } else if (auto* list = qobject_cast<NvValueList*>(it.value())) {
            // A callback is set once: a choice runs it, and it must not be replaced meanwhile.
            if (locked)
                list->setChangeCallback({});
            else if (!list->hasChangeCallback())
                list->setChangeCallback(
                    [this, key](const QVariant& value) { chosen(key, value.isValid() ? value.toString() : QString()); });
        }
    }
    for (QPushButton* button : m_fieldButtons) {
        bool disabled = m_busy || m_settings.readOnly;
        // The button is recognised by its object name, so the name given in searchField and this
        // one must change together.
        if (button->objectName() == u"dialogSearchReference")
            disabled = disabled || lockedReference;
        button->setEnabled(!disabled);
    }
    for (QPushButton* button : {m_saveButton, m_deleteButton, m_closeButton}) {
        if (button)
            button->setEnabled(!m_busy);
    }
    if (m_saveButton)
        m_saveButton->setText(m_busy ? QStringLiteral("…") : QStringLiteral("Gravar"));
    // The buttons are looked up anew on each call because loadVariableValues deletes and recreates
    // them.
    for (QPushButton* chip : m_chips->findChildren<QPushButton*>())
        chip->setEnabled(!m_busy);
    m_error->setText(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());
}

// An empty text clears the error and hides its label.
void EntitySubRecordDialog::setError(const QString& text) {
    m_errorText = text;
    refresh();
}

QString EntitySubRecordDialog::snackText() const { return m_snack->shownText(); }

void EntitySubRecordDialog::showSnack(const QString& text) { m_snack->showText(text); }

// Sets a value and the widget that shows it. Unknown keys are ignored, so a search result or file
// with more fields than this form adds nothing to the record. The search inputs are skipped
// because they show a description and not the code; pick updates their text itself.
void EntitySubRecordDialog::setText(const QString& key, const QString& text) {
    if (!m_values.contains(key))
        return;
    m_values.insert(key, text);
    if (auto* input = qobject_cast<EntityTextField*>(m_inputs.value(key))) {
        if (input != m_relatedInput && input != m_referenceInput)
            input->setText(text);
    } else if (auto* list = qobject_cast<NvValueList*>(m_inputs.value(key))) {
        // The entries are rebuilt with the new text before the value is set, so the list is up to
        // date when the choice is made.
        list->setEntries(entries(m_lookups.value(key), text));
        list->setInitialValue(valueOf(text));
        list->setValue(valueOf(text));
    }
}

// The values are stored as well as shown, because setText rebuilds the entries from m_lookups on
// later changes.
void EntitySubRecordDialog::setLookup(const QString& key, const QList<LookupValue>& values) {
    m_lookups.insert(key, values);
    if (auto* list = qobject_cast<NvValueList*>(m_inputs.value(key)))
        list->setEntries(entries(values, m_values.value(key)));
}

// A list key takes the same path as a user's choice, including the loading of dependent lists;
// other keys just get their text.
void EntitySubRecordDialog::choose(const QString& key, const QString& code) {
    if (qobject_cast<NvValueList*>(m_inputs.value(key)))
        chosen(key, code);
    else
        setText(key, code);
}

// Stores a choice and resets what depends on it: brand resets model, variable resets value,
// country resets state and city, and state resets city. The parameters are copies, so they stay
// valid even if the callback that captured the key is replaced during the call.
void EntitySubRecordDialog::chosen(QString key, QString code) {
    if (m_busy)
        return;
    setText(key, code);
    const EntityDialogKeys& named = EntityDialogRules::keys();
    if (key == named.brand && m_settings.loadModels) {
        // The old model is cleared before loading starts, so it cannot be saved with the new brand
        // while the answer is pending. The condition above matters too: loadModels calls its
        // callback without testing it.
        setText(named.model, QString());
        setLookup(named.model, {});
        loadModels(code);
    } else if (key == named.variable && m_settings.loadVariableValues) {
        setText(named.value, QString());
        loadVariableValues();
    } else if (key == named.country) {
        setText(named.state, QString());
        setText(named.city, QString());
        setLookup(named.state, {});
        setLookup(named.city, {});
        loadStates(code);
    } else if (key == named.state) {
        setText(named.city, QString());
        setLookup(named.city, {});
        // The country is passed trimmed because loadCities compares it with the trimmed value; an
        // untrimmed one would not match and the cities would be dropped.
        loadCities(m_values.value(named.country).trimmed(), code);
    }
}

QCoro::Task<void> EntitySubRecordDialog::loadStates(QString country) {
    if (!m_settings.loadStates)
        co_return;
    // The pointer turns null when the dialog is destroyed, so it must be tested after the wait
    // before any member is used.
    QPointer<EntitySubRecordDialog> self(this);
    QCoro::Task<QList<LookupValue>> loading = m_settings.loadStates(country);
    const QList<LookupValue> states = co_await loading;
    // A country the user has left keeps its states away from the new one.
    const EntityDialogKeys& named = EntityDialogRules::keys();
    if (self && isVisible() && m_values.value(named.country) == country)
        setLookup(named.state, states);
}

QCoro::Task<void> EntitySubRecordDialog::loadCities(QString country, QString state) {
    if (!m_settings.loadCities)
        co_return;
    QPointer<EntitySubRecordDialog> self(this);
    QCoro::Task<QList<LookupValue>> loading = m_settings.loadCities(country, state);
    const QList<LookupValue> cities = co_await loading;
    const EntityDialogKeys& named = EntityDialogRules::keys();
    // Both parts must still match: the same state code could be chosen again under another country
    // while the cities were loading.
    if (self && isVisible() && m_values.value(named.country).trimmed() == country && m_values.value(named.state) == state)
        setLookup(named.city, cities);
}

QCoro::Task<void> EntitySubRecordDialog::loadModels(QString brand) {
    QPointer<EntitySubRecordDialog> self(this);
    try {
        QCoro::Task<QList<LookupValue>> loading = m_settings.loadModels(brand);
        const QList<LookupValue> models = co_await loading;
        // If brand A is chosen and then B, the models of A arrive when m_values holds B and are
        // dropped.
        if (self && isVisible() && m_values.value(EntityDialogRules::keys().brand) == brand)
            setLookup(EntityDialogRules::keys().model, models);
    } catch (const std::exception& error) {
        if (self && isVisible())
            setError(NorvaneErrorText::forDisplay(error));
    }
}

QCoro::Task<void> EntitySubRecordDialog::loadVariableValues() {
    QPointer<EntitySubRecordDialog> self(this);
    // Copied before the wait, so that it can be compared with the variable chosen by the time the
    // answer arrives.
    const QString variable = m_values.value(EntityDialogRules::keys().variable);
    try {
        QCoro::Task<QStringList> loading = m_settings.loadVariableValues(variable);
        const QStringList values = co_await loading;
        // Visibility is not required here, unlike in the other loaders: the constructor starts
        // this load before the dialog is shown, and an early answer has to count.
        if (!self || m_values.value(EntityDialogRules::keys().variable) != variable)
            co_return;
        m_variableValues = values;
        QLayout* flow = m_chips->layout();
        // takeAt hands over the layout item but does not delete its widget, so both are deleted
        // here, the widget first because it is reached through the item.
        while (QLayoutItem* item = flow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString& value : values) {
            // A button reads "&" as its shortcut mark; the value is shown as it stands.
            auto* chip = new QPushButton(QString(value).replace(u'&', QStringLiteral("&&")), m_chips);
            chip->setObjectName(QStringLiteral("variableValue"));
            // The value is captured as a copy because the list it comes from ends with this
            // coroutine. It is the original text, without the doubled "&" of the label.
            connect(chip, &QPushButton::clicked, this, [this, value] { setText(EntityDialogRules::keys().value, value); });
            flow->addWidget(chip);
        }
        m_chips->setVisible(!values.isEmpty());
        // Locks the new buttons if a write is running.
        refresh();
    } catch (const std::exception& error) {
        if (self)
            setError(NorvaneErrorText::forDisplay(error));
    }
}

void EntitySubRecordDialog::scheduleSearch(bool related, const QString& text) {
    ClockTimer* timer = related ? m_relatedTimer : m_referenceTimer;
    // Stopping first restarts the delay with each edit, and cancels a pending search when the text
    // becomes too short. The length is taken after trimming, so "ab " counts as 2 and starts
    // nothing.
    timer->stop();
    const bool searchable = related ? bool(m_settings.searchRelated) : bool(m_settings.searchReference);
    if (text.trimmed().size() >= 3 && searchable)
        timer->start(std::chrono::milliseconds(searchDebounceMs));
}

QCoro::Task<void> EntitySubRecordDialog::pick(bool related) {
    // Both references point into this dialog. They must not be used after the wait, where the
    // member is selected again once self has been tested.
    bool& open = related ? m_relatedOpen : m_referenceOpen;
    const auto& search = related ? m_settings.searchRelated : m_settings.searchReference;
    if (open || !search)
        co_return;
    const QString text = (related ? m_relatedText : m_referenceText).trimmed();
    // The button comes here without passing scheduleSearch, so the length is tested again, this
    // time with a message.
    if (text.size() < 3) {
        showSnack(NorvaneErrorText::localize(QStringLiteral("Digite pelo menos 3 caracteres."),
                                             QStringLiteral("INVALID_REQUEST")));
        co_return;
    }
    QPointer<EntitySubRecordDialog> self(this);
    DocumentSearchSettings settings =
        related ? DocumentSearchPresets::relatedEntity() : DocumentSearchPresets::entityArticle();
    settings.initialText = text;
    settings.search = search;
    // Set before the wait, so that a timeout or click during the search returns at the top instead
    // of opening a second one.
    open = true;
    std::optional<Row> row;
    try {
        QCoro::Task<std::optional<Row>> searching = showDocumentSearchDialog(this, std::move(settings));
        row = co_await searching;
    } catch (const std::exception& error) {
        // The search may be opened again: the failure is shown, the mark cleared.
        if (self) {
            (related ? m_relatedOpen : m_referenceOpen) = false;
            showSnack(NorvaneErrorText::forDisplay(error));
        }
        co_return;
    }
    if (!self)
        co_return;
    (related ? m_relatedOpen : m_referenceOpen) = false;
    // Without a row the typed text and the values stay as they are.
    if (!row)
        co_return;
    const QString description = EntityDialogRules::keys().description;
    if (related) {
        for (const auto& [key, value] : EntityDialogRules::relatedFields(*row))
            setText(key, value);
        // setText has stored the fields but skipped the search input, so the new description is
        // put into it here.
        m_relatedText = m_values.value(description);
        m_relatedInput->setText(m_relatedText);
    } else {
        // An empty result means the row cannot be used, and then none of its fields are applied.
        // The flag tells whether this form has a description.
        const std::optional<Row> picked = EntityDialogRules::referenceFields(*row, m_values.contains(description));
        if (!picked)
            co_return;
        for (const auto& [key, value] : *picked)
            setText(key, value);
        m_referenceText = m_values.value(description);
        m_referenceInput->setText(m_referenceText);
    }
}

void EntitySubRecordDialog::chooseFile() {
    try {
        const std::optional<EntityChosenFile> file = EntityFileChooser::choose(this);
        if (!file)
            return;
        // The size is tested before anything is stored, so a refused file leaves the earlier name
        // and content in place.
        if (!EntitySubRecords::acceptsFileSize(file->content.size()))
            throw NorvaneException(EntitySubRecords::fileSizeText(), QStringLiteral("SERVICE_ERROR"), false);
        for (const auto& [key, value] : EntityDialogRules::fileFields(file->name, file->content))
            setText(key, value);
        // A successful choice removes the error left by an earlier attempt.
        setError(QString());
    } catch (const std::exception& error) {
        setError(NorvaneErrorText::forDisplay(error));
    }
}

QCoro::Task<void> EntitySubRecordDialog::save() {
    if (m_busy)
        co_return;
    // The check works on a copy because it may rewrite numbers. Only the keys named by
    // rewrittenNumbers are copied back, and m_values is what gets written.
    Row record = m_values;
    const std::optional<QString> refused = EntityDialogRules::check(m_settings.title, record);
    // A price keeps the numbers it rewrote, also when a later one is refused.
    for (const QString& key : EntityDialogRules::rewrittenNumbers(m_settings.title)) {
        if (record.value(key) != m_values.value(key))
            setText(key, record.value(key));
    }
    if (refused) {
        setError(NorvaneErrorText::localize(*refused, QStringLiteral("INVALID_REQUEST")));
        co_return;
    }
    // Set before the callback runs, so a second click returns at the top and cannot start another
    // write.
    m_busy = true;
    m_errorText.clear();
    refresh();
    QCoro::Task<void> saving = finishWrite(m_settings.onSave(m_values), false);
    co_await saving;
}

QCoro::Task<void> EntitySubRecordDialog::remove() {
    if (m_busy || !m_settings.onDelete)
        co_return;
    QPointer<EntitySubRecordDialog> self(this);
    auto* question = new QMessageBox(QMessageBox::Question, QStringLiteral("Eliminar registo?"),
                                     EntityDialogRules::deleteQuestion(m_settings.title), QMessageBox::NoButton, this);
    question->setObjectName(QStringLiteral("deleteQuestion"));
    question->setTextFormat(Qt::PlainText);
    question->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    QPushButton* yes = question->addButton(QStringLiteral("Eliminar"), QMessageBox::AcceptRole);
    // The box must survive its closing, because clickedButton() is read afterwards; deleteLater
    // then disposes of it.
    question->setAttribute(Qt::WA_DeleteOnClose, false);
    QCoro::Task<std::optional<int>> asking = WidgetAwait::finished(question);
    co_await asking;
    // The question is a child of this dialog and is destroyed with it, so it must not be touched
    // on this path either.
    if (!self)
        co_return;
    const bool confirmed = question->clickedButton() == yes;
    question->deleteLater();
    // The dialog may have been closed while the question stood open; nothing is deleted then.
    if (!confirmed || !isVisible())
        co_return;
    m_busy = true;
    refresh();
    QCoro::Task<void> deleting = finishWrite(m_settings.onDelete(), true);
    co_await deleting;
}

// Shared ending of save and remove: it waits for the write, then closes the dialog on success or
// unlocks it on failure. toSnack picks where a failure is shown: the snack bar for a deletion, the
// error line for saving.
QCoro::Task<void> EntitySubRecordDialog::finishWrite(QCoro::Task<void> writing, bool toSnack) {
    QPointer<EntitySubRecordDialog> self(this);
    std::exception_ptr failure;
    try {
        co_await writing;
        if (self && isVisible()) {
            m_busy = false;
            accept();
            co_return;
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_busy = false;
    // A failure with an unknown outcome closes the dialog instead of unlocking it. The signal goes
    // out before done(), so a listener has the text before the dialog reports its result.
    if (failure && WriteOutcome::unknown(failure) && isVisible()) {
        // Pressing again here could write the record twice: the list is read first.
        emit writeOutcomeUnknown(WriteOutcome::failureText(failure, WriteOutcome::readBackAdvice()));
        done(outcomeUnknown);
        co_return;
    }
    // A write that succeeded after the dialog was hidden also gets here; it has no text, and just
    // the lock is lifted.
    const QString text = failure ? NorvaneErrorText::forDisplay(failure) : QString();
    if (toSnack && !text.isEmpty())
        showSnack(text);
    else if (!text.isEmpty())
        m_errorText = text;
    refresh();
}
