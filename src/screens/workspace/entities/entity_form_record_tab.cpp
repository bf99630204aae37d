// The record tab of the entity form: its four groups of fields, their pick lists and
// the look-ups that fill them.
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace/entities/entity_form.h"
#include "screens/workspace/entities/entity_group_layout.h"
#include "screens/workspace/entities/entity_row_layout.h"
#include "screens/workspace/entities/entity_text_field.h"
#include "services/erp/entities/entity_record.h"
#include "services/erp/entities/entity_record_tab.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_icons.h"

namespace {

// Every entry is built afresh from the code and description of a value. The caller passes the code
// its field holds now, which goes into lookupWithCurrent together with the list; a list without a
// code to keep, such as the colours, passes an empty text.
QList<NvValueEntry> entriesOf(const QList<LookupValue>& values, const QString& current) {
    QList<NvValueEntry> entries;
    for (const LookupValue& value : NvLookup::lookupWithCurrent(values, current))
        entries.append(NvValueEntry{value.code, value.description});
    return entries;
}

// Blank text becomes an invalid QVariant, which stands for "nothing chosen": "  " gives no value,
// " 12 " gives "12". The change callbacks make the way back, turning an invalid value into an
// empty text or a default.
QVariant codeValue(const QString& text) {
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed());
}

}  // namespace

// Creates the widgets in three passes: the fields of each group, the entries of the fixed lists,
// then the rows that hold the groups. The pick lists are still without entries when it returns;
// refreshLookupInputs gives them entries, values and callbacks, so it must run after this.
QWidget* EntityForm::buildRecordTab() {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("entityRecordTab"));
    // The selector carries the object name, so the border stays on this frame. A bare QFrame rule
    // would also draw it around the frames inside, which have their own.
    panel->setStyleSheet(QStringLiteral("QFrame#entityRecordTab { background: white; border: 1px solid #9CCBD5;"
                                        " border-radius: 8px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);

    const EntityRecordNames& named = EntityRecordTab::names();
    QList<QList<QWidget*>> groups;
    for (const QList<EntityInput>& inputs : EntityRecordTab::groups()) {
        QList<QWidget*> fields;
        for (const EntityInput& entry : inputs) {
            switch (entry.kind) {
                case EntityInputKind::Code:
                    // A new record gets no code field at all, so no entry for that key is added to
                    // m_fields here; on a stored record the code is shown but cannot be edited.
                    if (!m_request.isNew) {
                        EntityTextField* code = input(entry.key, entry.width);
                        code->setReadOnly(true);
                        code->setDigitsOnly();
                        fields.append(code);
                    }
                    break;
                case EntityInputKind::Flag:
                    // Only the private flag is told apart by its key. Any other flag is bound to
                    // m_active, so a further flag in the groups needs its own branch here.
                    if (entry.key == named.isPrivate) {
                        fields.append(boolBox(entry.boxLabel, m_private, [this](bool on) {
                            m_private = on;
                            if (on)
                                showSnack(QStringLiteral("Permissões da entidade a implementar."));
                        }));
                    } else {
                        fields.append(boolBox(entry.boxLabel, m_active, [this](bool on) { m_active = on; }));
                    }
                    break;
                case EntityInputKind::Type:
                    // m_typeInput is also the sign that the tab exists: refreshLookupInputs does
                    // nothing while it is null.
                    m_typeInput = pickList(entry, codeValue(m_type));
                    fields.append(m_typeInput);
                    break;
                case EntityInputKind::Colour:
                    m_colourInput = pickList(entry, {});
                    fields.append(m_colourInput);
                    break;
                case EntityInputKind::Text:
                    fields.append(input(entry.key, entry.width, entry.lines, entry.required));
                    break;
                case EntityInputKind::Lookup:
                case EntityInputKind::FixedList:
                    // Both kinds share one builder. The last argument picks the icon and decides
                    // whether a hidden text field is made for the key.
                    fields.append(lookupInput(entry.key, entry.list, entry.width,
                                              entry.kind == EntityInputKind::FixedList));
                    break;
            }
        }
        groups.append(fields);
    }
    // The entries of fixed lists go into the same map as the lists that are read, under their list
    // name, so refreshLookupInputs needs no case of its own for them.
    for (const QList<EntityInput>& inputs : EntityRecordTab::groups()) {
        for (const EntityInput& entry : inputs) {
            if (entry.kind == EntityInputKind::FixedList)
                m_lookups.insert(entry.list, EntityRecordTab::fixedEntries(entry.list));
        }
    }

    // Groups are laid out in pairs: four groups give the rows (0, 1) and (2, 3). The condition
    // first + 1 < size keeps at(first + 1) in range, which also means that a group without a
    // partner gets no row; the number of groups has to stay even.
    for (qsizetype first = 0; first + 1 < groups.size(); first += 2) {
        auto* row = new QWidget(panel);
        auto* layout = new EntityRowLayout(row);
        layout->addWidget(group(groups.at(first)));
        layout->addWidget(group(groups.at(first + 1)));
        column->addWidget(row);
    }
    return panel;
}

// Serves the type and the colour, whose values live in m_type and m_colour. Hence no text field is
// made and nothing is entered in m_lookupInputs, unlike in lookupInput. A key the record does not
// know is used as its own label.
NvValueList* EntityForm::pickList(const EntityInput& entry, const QVariant& value) {
    const EntityRecordKey* key = EntityRecord::key(entry.key);
    auto* list = new NvValueList(decoration(key ? key->label : entry.key), value, {}, {});
    list->setObjectName(QStringLiteral("entity_") + entry.key);
    list->setProperty("nvWidth", entry.width);
    return list;
}
QWidget* EntityForm::group(const QList<QWidget*>& fields) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("entityGroup"));
    panel->setStyleSheet(QStringLiteral("QFrame#entityGroup { background: white; border: 1px solid #7DC7D6;"
                                        " border-radius: 7px; }"));
    auto* layout = new EntityGroupLayout(panel);
    for (QWidget* field : fields)
        layout->addWidget(field);
    return panel;
}

// Fills the field from the record of the request and enters it in m_fields under its key. That
// entry is what chooseLookup searches when it writes a text, so a field made without it would miss
// those changes.
EntityTextField* EntityForm::input(const QString& key, int width, int lines, bool required) {
    const EntityRecordKey* entry = EntityRecord::key(key);
    auto* field = new EntityTextField(entry ? entry->label : key, EntityRecord::initialText(m_request.record, key), lines);
    field->setObjectName(QStringLiteral("entity_") + key);
    // A maximum of 0, or a key the record does not know, leaves the length unrestricted here.
    if (entry && entry->maxLength > 0)
        field->setMaxLength(entry->maxLength);
    // A given width wins; otherwise the number of lines decides. Width 0 with 3 lines gives 680,
    // width 0 with 1 line gives 215, and width 300 stays 300 whatever the lines.
    const int wanted = width > 0 ? width : (lines > 1 ? 680 : 215);
    field->setProperty("nvWidth", wanted);
    field->setProperty("required", required);
    m_fields.append({key, field});
    return field;
}

// Builds up to three widgets for one key: the visible list, its refresh button and, unless the
// list is fixed, a hidden field holding the code. m_lookupInputs and m_lookupLists tie the key to
// the widget and to the name of its list; refreshLookupInputs needs both entries.
NvValueList* EntityForm::lookupInput(const QString& key, const QString& list, int width, bool fixedList) {
    const EntityRecordKey* entry = EntityRecord::key(key);
    NvFieldDecoration look = decoration(entry ? entry->label : key);
    auto* field = new NvValueList(look, {}, {}, {});
    field->setObjectName(QStringLiteral("entity_") + key);
    field->setProperty("nvWidth", width);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refresh_") + key);
    refresh->setAutoRaise(true);
    refresh->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    refresh->setIcon(WorkspaceIcons::icon(fixedList ? WorkspaceIcon::SearchList : WorkspaceIcon::Refresh, QColor(0x16, 0x4E, 0x63)));
    refresh->setIconSize(QSize(18, 18));
    refresh->setToolTip(QStringLiteral("Atualizar"));
    refresh->setFixedSize(24, 24);
    // The key is captured by value because the reference is gone by the time of a click. States
    // and cities have reads of their own; any other key reads all record look-ups again, followed
    // by states and cities. The signal is the one QPushButton inherits from QAbstractButton, so it
    // fits a QToolButton as well.
    connect(refresh, &QPushButton::clicked, this, [this, key] {
        if (key == EntityRecordTab::names().state)
            loadStates();
        else if (key == EntityRecordTab::names().city)
            loadCities();
        else
            loadLookups();
    });
    field->setTrailingWidget(refresh);
    m_refreshButtons.append(refresh);
    m_lookupInputs.insert(key, field);
    m_lookupLists.insert(key, list);
    if (!fixedList) {
        // The texts of the pick lists live in hidden text fields like every other key.
        auto* holder = new EntityTextField(look.label, EntityRecord::initialText(m_request.record, key));
        holder->setObjectName(QStringLiteral("entityText_") + key);
        // Hidden explicitly, so that showing the list does not show this child with it. The list
        // then owns the holder as its parent.
        holder->hide();
        holder->setParent(field);
        m_fields.append({key, holder});
    }
    return field;
}

QCheckBox* EntityForm::boolBox(const QString& label, bool value, std::function<void(bool)> changed) {
    auto* box = new QCheckBox(label);
    box->setObjectName(QStringLiteral("entityBox_") + label);
    // Right-to-left layout puts the box to the right of its label.
    box->setLayoutDirection(Qt::RightToLeft);
    QFont small = box->font();
    small.setPixelSize(12);
    box->setFont(small);
    // Set before the signal is connected, so the initial value does not run the callback; for the
    // private flag that would show its message as soon as the form opens.
    box->setChecked(value);
    box->setProperty("nvWidth", 120);
    connect(box, &QCheckBox::toggled, this, [changed = std::move(changed)](bool on) { changed(on); });
    m_boxes.append(box);
    return box;
}

// Carries the state of the form into the pick lists: entries first, then the value, then the
// callback. It can run any number of times, because it reads only members and texts and installs a
// callback only where none is set.
void EntityForm::refreshLookupInputs() {
    if (!m_typeInput)
        return;
    const EntityRecordNames& named = EntityRecordTab::names();
    // The built-in types stand in while no list has been read, and also when the list read is
    // empty.
    const QList<LookupValue> types = m_lookups.value(named.typesList).isEmpty() ? EntityRecord::defaultEntityTypes()
                                                                                : m_lookups.value(named.typesList);
    m_typeInput->setEntries(entriesOf(types, m_type));
    m_typeInput->setValue(codeValue(m_type));
    m_colourInput->setEntries(entriesOf(EntityRecord::colours(), QString()));
    // A blank colour is displayed as the default colour, but m_colour itself stays blank until the
    // user chooses one.
    m_colourInput->setValue(m_colour.trimmed().isEmpty() ? QVariant(named.defaultColour) : codeValue(m_colour));
    // During a save the callbacks are taken away, so a choice cannot alter the form meanwhile; the
    // first run after the save installs them again. The type list is asked on behalf of both,
    // since the two callbacks are set and cleared together.
    if (m_saving) {
        m_typeInput->setChangeCallback({});
        m_colourInput->setChangeCallback({});
    } else if (!m_typeInput->hasChangeCallback()) {
        // A callback is set once: a choice runs it, and it must not be replaced meanwhile.
        m_typeInput->setChangeCallback([this](const QVariant& value) {
            // Clearing the type puts the default type back, whereas a cleared colour is stored as
            // an empty text.
            m_type = value.isValid() && !value.toString().isEmpty() ? value.toString() : EntityRecordTab::names().defaultType;
            refresh();
        });
        m_colourInput->setChangeCallback([this](const QVariant& value) {
            m_colour = value.isValid() ? value.toString() : QString();
            refresh();
        });
    }
    for (auto it = m_lookupInputs.cbegin(); it != m_lookupInputs.cend(); ++it) {
        const QString key = it.key();
        NvValueList* field = it.value();
        // The text is the source of the value, not the widget: whatever chooseLookup or a load has
        // left under the key is shown by the next run.
        const QString current = text(key);
        field->setEntries(entriesOf(m_lookups.value(m_lookupLists.value(key)), current));
        field->setValue(codeValue(current));
        if (m_saving)
            field->setChangeCallback({});
        else if (!field->hasChangeCallback())
            field->setChangeCallback(
                [this, key](const QVariant& value) { chooseLookup(key, value.isValid() ? value.toString() : QString()); });
    }
}

// Stores the choice and clears what depends on it. Choosing another country empties state and city
// and reads the states; choosing another state empties only the city and reads the cities. Key and
// code are taken by value, so they stay valid while the lists are refreshed.
void EntityForm::chooseLookup(QString key, QString code) {
    const auto setText = [this](const QString& name, const QString& value) {
        for (const auto& [fieldKey, field] : m_fields) {
            if (fieldKey == name)
                field->setText(value);
        }
    };
    const EntityRecordNames& named = EntityRecordTab::names();
    // The regime is kept in a member; the other keys are written to their text fields. This has to
    // come before the loads below, which read the country and the state from those texts as soon
    // as they start.
    if (key == named.regime)
        m_regime = code;
    else
        setText(key, code);
    if (key == named.country) {
        // Emptied before the states are read, because loadStates adds the current state to the
        // list it stores. The old code would otherwise turn up among the states of the new
        // country.
        setText(named.state, QString());
        setText(named.city, QString());
        loadStates();
    } else if (key == named.state) {
        setText(named.city, QString());
        loadCities();
    }
    refresh();
}

// Reads the general look-ups in one go, then the states, then the cities. Each stage stores its
// lists and refreshes, so the form fills step by step instead of waiting for the last answer.
QCoro::Task<void> EntityForm::loadLookups() {
    // The form can be destroyed while an answer is pending. After each co_await, in this and the
    // other coroutines, self is tested before a member is touched.
    QPointer<EntityForm> self(this);
    m_loadingLookups = true;
    refresh();
    QCoro::Task<QList<QList<Row>>> reading = EntityRecord::readRecordLookups(m_service, m_session);
    const QList<QList<Row>> answers = co_await reading;
    if (!self)
        co_return;
    const QList<EntityLookupSpec>& specs = EntityRecord::recordLookups();
    // Answers belong to the look-ups by position, so their order must match that of recordLookups.
    // If there are fewer answers, the lists without one keep what they had.
    for (qsizetype i = 0; i < specs.size() && i < answers.size(); ++i) {
        const EntityLookupSpec& spec = specs.at(i);
        // The type has its value in m_type rather than in a text field, so it is fetched from
        // there.
        const QString current = spec.currentKey == EntityRecordTab::names().type ? m_type : text(spec.currentKey);
        m_lookups.insert(spec.name, EntityRecord::withCurrent(EntityRecord::parseLookup(answers.at(i), spec.codeKeys,
                                                                                        spec.descriptionKeys),
                                                              current));
    }
    m_loadingLookups = false;
    refresh();
    QCoro::Task<void> states = loadStates();
    co_await states;
    if (!self)
        co_return;
    QCoro::Task<void> cities = loadCities();
    co_await cities;
}

// The states depend on the country alone. Without one nothing is read, and the list and the
// request number stay as they are.
QCoro::Task<void> EntityForm::loadStates() {
    const EntityRecordNames& named = EntityRecordTab::names();
    const QString country = text(named.country).trimmed();
    if (country.isEmpty())
        co_return;
    QPointer<EntityForm> self(this);
    // Two quick refreshes get the numbers 4 and 5; if answer 4 comes last, it no longer equals the
    // counter. A cleared country starts no request and leaves the number unchanged, which is why
    // the country is compared as well.
    const int request = ++m_statesRequest;
    const EntityLookupSpec& spec = EntityRecord::statesLookup();
    QCoro::Task<QList<Row>> reading = EntityRecord::readStates(m_service, m_session, country);
    const QList<Row> rows = co_await reading;
    // The answer for a country the user has left, or an older answer, is dropped.
    if (!self || request != m_statesRequest || text(named.country).trimmed() != country)
        co_return;
    // The state is read now and not at the start, so a choice made during the read is the one kept
    // in the list.
    m_lookups.insert(spec.name, EntityRecord::withCurrent(EntityRecord::parseLookup(rows, spec.codeKeys, spec.descriptionKeys),
                                                          text(named.state)));
    refresh();
}

// Cities need both a country and a state, so after a change of country nothing is read here until
// a state has been chosen.
QCoro::Task<void> EntityForm::loadCities() {
    const EntityRecordNames& named = EntityRecordTab::names();
    const QString country = text(named.country).trimmed();
    const QString state = text(named.state).trimmed();
    if (country.isEmpty() || state.isEmpty())
        co_return;
    QPointer<EntityForm> self(this);
    // Counted apart from the states, so reading the states again does not discard a city answer
    // that still fits.
    const int request = ++m_citiesRequest;
    const EntityLookupSpec& spec = EntityRecord::citiesLookup();
    QCoro::Task<QList<Row>> reading = EntityRecord::readCities(m_service, m_session, country, state);
    const QList<Row> rows = co_await reading;
    // Country and state must both be what they were when the read began; a city list for either
    // old value would offer codes that do not belong to the entity's address.
    if (!self || request != m_citiesRequest || text(named.country).trimmed() != country ||
        text(named.state).trimmed() != state)
        co_return;
    m_lookups.insert(spec.name, EntityRecord::withCurrent(EntityRecord::parseLookup(rows, spec.codeKeys, spec.descriptionKeys),
                                                          text(named.city)));
    refresh();
}
