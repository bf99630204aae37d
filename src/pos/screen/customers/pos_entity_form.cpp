/*
 * Shows and edits one POS entity: the first tab holds the record, the others list its sub-records.
 * Edits go into m_values; refreshState carries the flags and the selected tab's rows to the
 * widgets, so code that changes a flag calls it afterwards. Look-ups, the tax id check, tab reads
 * and the save are coroutines that test after a wait whether the form still exists, and the reads
 * drop answers that a newer choice has overtaken. A new record is limited to the first tab and has
 * its tax id checked before it is handed to the onSave callback.
 */
#include "pos/screen/customers/pos_entity_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <utility>

#include "pos/screen/customers/pos_entity_failure_text.h"
#include "pos/screen/customers/pos_entity_tab_dialog.h"
#include "pos/services/entities/pos_entity_form_record.h"
#include "pos/services/entities/pos_entity_form_texts.h"
#include "pos/services/entities/pos_entity_sub_records.h"
#include "pos/services/entities/pos_entity_tabs.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/texts/pos_text.h"
#include "services/clock_timer.h"
#include "services/entities/entity_tax_id_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/workspace_flow_layout.h"

namespace {

// A field or a line of fields of its own width, which it gives up when its panel is
// narrower (the two groups of a row always stand side by side, so on a window narrower
// than their widths the lines shrink instead of making the page scroll sideways).
class WidthBox : public QWidget {
public:
    // The width is an upper limit and, through sizeHint, the wish; no minimum is set, so a layout
    // may squeeze the box.
    explicit WidthBox(int width) : m_width(width) { setMaximumWidth(width); }

    // The width ignores the contents, the height follows them.
    QSize sizeHint() const override { return {m_width, QWidget::sizeHint().height()}; }

private:
    int m_width;
};

const QString kTeal = QStringLiteral("#00796B");
const QString kPanelBorder = QStringLiteral("#7DC7D6");

// Replaces the entries and selects `current` by its code, first exactly and then ignoring case, so
// a stored "pt" still finds "PT". When neither matches, the index is -1 and the combo shows no
// choice.
void fillCombo(QComboBox* combo, const QList<LookupValue>& values, const QString& current) {
    // Refilling changes the current index several times; listeners must not take that for a
    // choice.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const LookupValue& value : values)
        combo->addItem(value.description, value.code);
    int index = combo->findData(current);
    if (index < 0 && !current.isEmpty()) {
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemData(i).toString().compare(current, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
        }
    }
    combo->setCurrentIndex(index);
}

// Without a fixed format QLabel guesses, and a text from the data that looks like markup would be
// rendered as such.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The order in the body matters: m_values is filled before build, whose inputs take their first
// text from it, and the widgets exist before refreshState and loadLookups use them. The look-ups
// are not awaited; the form is usable while they load, and lookupsLoaded tells when they are in.
PosEntityForm::PosEntityForm(Row row, bool isNew, GlobalData data, PosEntityFormCallbacks callbacks,
                             QWidget* parent)
    : QWidget(parent),
      m_isNew(isNew),
      m_data(std::move(data)),
      m_callbacks(std::move(callbacks)),
      m_taxIdService(std::make_unique<EntityTaxIdService>()) {
    setObjectName(QStringLiteral("posEntityForm"));
    m_values = PosEntityFormValues::fromRow(row, m_isNew);
    for (const PosEntityFormRecord::RecordLookup& lookup : PosEntityFormRecord::recordLookups())
        m_lists.insert(lookup.key, {});
    m_lists.insert(PosEntityKey::state, {});
    m_lists.insert(PosEntityKey::city, {});

    m_snackTimer = new ClockTimer(this);
    m_snackTimer->setSingleShot(true);
    // m_snack does not exist yet at this point; build creates it before anything can start the
    // timer.
    connect(m_snackTimer, &ClockTimer::timeout, this, [this] { m_snack->hide(); });
    build();
    refreshState();
    loadLookups();
}

PosEntityForm::~PosEntityForm() = default;

QString PosEntityForm::nvText(const QString& key) const { return PosEntityFormTexts::text(key); }

QList<LookupValue> PosEntityForm::countries() const { return m_lists.value(PosEntityKey::country); }

// Builds the record from a copy, so the form's own state stays as it is. The text in the notes
// editor, once there is one, takes precedence over the stored notes.
Row PosEntityForm::values() const {
    PosEntityFormValues values = m_values;
    if (m_notes)
        values.setNotes(m_notes->toPlainText());
    return values.record(m_isNew);
}

// Sets a value from code and brings the widget that shows it into line, be it a line edit, the
// notes editor or a combo. An editor that already has the text is left alone, because setting it
// again would lose its cursor position and undo history.
void PosEntityForm::setText(const QString& key, const QString& value) {
    m_values.setText(key, value);
    if (QLineEdit* edit = m_edits.value(key); edit && edit->text() != value) {
        const QSignalBlocker blocker(edit);
        edit->setText(value);
    }
    if (key == PosEntityKey::notes && m_notes && m_notes->toPlainText() != value) {
        const QSignalBlocker blocker(m_notes);
        m_notes->setPlainText(value);
    }
    if (m_combos.contains(key))
        fillLookup(key);
}

// ---- building ------------------------------------------------------------------------

void PosEntityForm::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addStretch(1);
    auto* title = new QLabel(nvText(m_isNew ? QStringLiteral("createEntity") : QStringLiteral("editEntity")), this);
    title->setObjectName(QStringLiteral("formTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; color: %1; font-size: 16px;").arg(kTeal));
    header->addWidget(title);
    layout->addLayout(header);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(6);
    for (const PosEntityTab& tab : PosEntityTabs::all()) {
        auto* button = new QPushButton(nvText(tab.titleKey), this);
        button->setObjectName(QStringLiteral("tab%1").arg(tab.index));
        button->setCheckable(true);
        // The sub-record tabs work with the entity's code, so a new record can open just the first
        // tab.
        button->setEnabled(!m_isNew || tab.index == 0);
        const int index = tab.index;
        connect(button, &QPushButton::clicked, this, [this, index] { selectTab(index); });
        m_tabButtons.append(button);
        tabs->addWidget(button);
    }
    tabs->addStretch(1);
    layout->addLayout(tabs);

    // Page 0 is the record; page 1 is shared by the other tabs, and showTab refills it for the
    // selected one.
    m_tabStack = new QStackedWidget(this);
    auto* scroll = new QScrollArea(m_tabStack);
    m_recordScroll = scroll;
    scroll->setObjectName(QStringLiteral("recordScroll"));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildRecordTab());
    m_tabStack->addWidget(scroll);
    m_tabStack->addWidget(buildTabPanel());
    layout->addWidget(m_tabStack, 1);

    auto* buttons = new QHBoxLayout;
    m_backButton = new QPushButton(nvText(QStringLiteral("back")), this);
    m_backButton->setObjectName(QStringLiteral("formBack"));
    // The callback is optional; without it the button does nothing.
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (m_callbacks.onBack)
            m_callbacks.onBack();
    });
    m_saveButton =
        new QPushButton(nvText(m_isNew ? QStringLiteral("createCustomer") : QStringLiteral("editCustomer")), this);
    m_saveButton->setObjectName(QStringLiteral("formSave"));
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 18px; }").arg(kTeal));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    m_saveSpinner = new BusyIndicator(this, 16);
    m_saveSpinner->setObjectName(QStringLiteral("saveSpinner"));
    buttons->addWidget(m_backButton);
    buttons->addStretch(1);
    buttons->addWidget(m_saveSpinner);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    m_snack = plainLabel(QString(), this);
    m_snack->setObjectName(QStringLiteral("snackBar"));
    m_snack->setWordWrap(true);
    m_snack->setStyleSheet(QStringLiteral("background: #323232; color: white; padding: 10px; border-radius: 4px;"));
    m_snack->hide();
    // As a row of the form's layout the message takes its height from the tabs above while it is
    // shown, which validate allows for when it scrolls.
    layout->addWidget(m_snack);
}

// Stacks a caption, the control and, when `errorLabel` is given, a hidden error line that is
// handed back through that pointer. A width of 0 gives a plain box that takes the room its layout
// allots. The box has no parent yet; the layout it is added to supplies one.
QWidget* PosEntityForm::labelled(const QString& label, QWidget* control, int width, QLabel** errorLabel) {
    QWidget* box = width > 0 ? new WidthBox(width) : new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = plainLabel(label, box);
    caption->setStyleSheet(QStringLiteral("color: #555; font-size: 11px;"));
    layout->addWidget(caption);
    layout->addWidget(control);
    if (errorLabel) {
        *errorLabel = plainLabel(QString(), box);
        (*errorLabel)->setStyleSheet(QStringLiteral("color: #B3261E; font-size: 11px;"));
        (*errorLabel)->hide();
        layout->addWidget(*errorLabel);
    }
    return box;
}

// Makes the line edit for a key, registers it in m_edits and returns its labelled box. The handler
// hangs on textEdited, which fires for the user's typing but not for setText, so values written by
// code do not come back through it.
QWidget* PosEntityForm::input(const QString& key, int width) {
    const PosEntityFormField field = PosEntityFormRecord::field(key);
    const QString label = nvText(field.labelKey);
    auto* edit = new QLineEdit(m_values.text(key));
    edit->setObjectName(QStringLiteral("field_") + key);
    edit->setReadOnly(field.kind == PosEntityFieldKind::readOnlyText);
    m_edits.insert(key, edit);
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        m_values.setText(key, text);
        // Blanks alone do not clear the error, in line with the test in validate.
        if (QLabel* error = m_requiredErrors.value(key); error && !text.trimmed().isEmpty())
            error->hide();
        if (key == PosEntityKey::taxId && m_isNew)
            taxIdEdited();
        if (key == PosEntityKey::postalCode && m_isNew)
            splitPostalOverflow();
    });
    QLabel* error = nullptr;
    QWidget* box = labelled(field.required ? label + QStringLiteral(" *") : label, edit, width, &error);
    // The box always contains an error line, but only that of a required field is registered;
    // validate passes over fields without one.
    if (field.required)
        m_requiredErrors.insert(key, error);
    return box;
}

// Makes a combo with a refresh button beside it. The combo reports through activated, which is
// emitted for the user's choice only, so filling it from code does not start the dependent loads.
QWidget* PosEntityForm::lookupInput(const QString& key, int width) {
    const PosEntityFormField field = PosEntityFormRecord::field(key);
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* combo = new QComboBox(line);
    combo->setObjectName(QStringLiteral("lookup_") + key);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combos.insert(key, combo);
    connect(combo, &QComboBox::activated, this,
            [this, key, combo](int index) { lookupChosen(key, combo->itemData(index).toString()); });
    auto* refresh = new QToolButton(line);
    refresh->setObjectName(QStringLiteral("refresh_") + key);
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("Atualizar"));
    refresh->setFixedSize(22, 22);
    // States and cities each have a request of their own. The other lists are read together, so
    // refreshing one of them reloads them all.
    connect(refresh, &QToolButton::clicked, this, [this, kind = field.kind] {
        if (kind == PosEntityFieldKind::stateLookup)
            loadStates();
        else if (kind == PosEntityFieldKind::cityLookup)
            loadCities();
        else
            loadLookups();
    });
    m_refreshButtons.append(refresh);
    layout->addWidget(combo, 1);
    layout->addWidget(refresh);
    // Shows what m_lists holds so far; the combo is filled again when an answer arrives.
    fillLookup(key);
    return labelled(nvText(field.labelKey), line, width);
}

// Rebuilds a combo from its list and the stored value. A key without a combo is ignored, as with
// the type of a new record, which is shown as read-only text.
void PosEntityForm::fillLookup(const QString& key) {
    QComboBox* combo = m_combos.value(key);
    if (!combo)
        return;
    if (key == PosEntityKey::colour) {
        // An empty colour is displayed as the default one; m_values keeps the empty value until
        // the user chooses.
        const QString current = m_values.text(key).trimmed();
        fillCombo(combo, PosEntityFormRecord::colours(),
                  current.isEmpty() ? PosEntityFormRecord::defaultColour() : current);
        return;
    }
    if (key == PosEntityKey::entityType) {
        // Covers both a list that has not arrived yet and an answer without entries.
        QList<LookupValue> types = m_lists.value(key);
        if (types.isEmpty())
            types = PosEntityFormRecord::fallbackTypes();
        fillCombo(combo, types, m_values.entityType());
        return;
    }
    const QString current = m_values.text(key).trimmed();
    fillCombo(combo, PosEntityFormRecord::withCurrent(m_lists.value(key), current), current);
}

QWidget* PosEntityForm::panel(const QList<QWidget*>& children, int) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("nvPanel"));
    // Lets the plain widget paint the style sheet's background and border. The selector by object
    // name keeps that border off the widgets inside.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#nvPanel { background: white; border: 1px solid %1; border-radius: 7px; }")
                           .arg(kPanelBorder));
    auto* flow = new WorkspaceFlowLayout(box, 12);
    flow->setContentsMargins(14, 14, 14, 14);
    for (QWidget* child : children)
        flow->addWidget(child);
    return box;
}

QWidget* PosEntityForm::buildRecordTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("recordTab"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);

    // Puts two boxes on a line of at most `width`: `grow` takes the free space, `fixed` stays
    // beside it without a stretch. A null `fixed` leaves the line open for a widget added later.
    auto pair = [](QWidget* grow, QWidget* fixed, int width = 680) {
        auto* line = new WidthBox(width);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(grow, 1);
        if (fixed)
            h->addWidget(fixed);
        return line;
    };

    // Identity group.
    QList<QWidget*> identity;
    // A new record gets no field for this key, so m_edits has no entry for it either.
    if (!m_isNew)
        identity.append(input(PosEntityKey::entity, 215));
    m_activeBox = new QCheckBox(nvText(QStringLiteral("active")));
    m_activeBox->setObjectName(QStringLiteral("activeBox"));
    m_activeBox->setChecked(m_values.active());
    connect(m_activeBox, &QCheckBox::toggled, this, [this](bool on) { m_values.setActive(on); });
    identity.append(m_activeBox);
    m_privateBox = new QCheckBox(nvText(QStringLiteral("private")));
    m_privateBox->setObjectName(QStringLiteral("privateBox"));
    m_privateBox->setChecked(m_values.isPrivate());
    connect(m_privateBox, &QCheckBox::toggled, this, [this](bool on) {
        m_values.setPrivate(on);
        if (on)
            showSnack(PosText::of().ui(QStringLiteral("originalButtonPending")));
    });
    identity.append(m_privateBox);
    if (m_isNew) {
        auto* type = new QLineEdit(nvText(QStringLiteral("customer")));
        type->setObjectName(QStringLiteral("typeDisplay"));
        type->setReadOnly(true);
        identity.append(labelled(nvText(QStringLiteral("type")), type, 215));
    } else {
        // Made here rather than with lookupInput: it has no refresh button, and a choice goes
        // straight to setEntityType without touching other fields.
        m_typeCombo = new QComboBox;
        m_typeCombo->setObjectName(QStringLiteral("lookup_") + PosEntityKey::entityType);
        m_combos.insert(PosEntityKey::entityType, m_typeCombo);
        connect(m_typeCombo, &QComboBox::activated, this,
                [this](int index) { m_values.setEntityType(m_typeCombo->itemData(index).toString()); });
        fillLookup(PosEntityKey::entityType);
        identity.append(labelled(nvText(QStringLiteral("type")), m_typeCombo, 215));
    }
    identity.append(input(PosEntityKey::name, 680));
    // Like the type combo, it writes its value directly, as nothing depends on the colour.
    m_colorCombo = new QComboBox;
    m_colorCombo->setObjectName(QStringLiteral("lookup_") + PosEntityKey::colour);
    m_combos.insert(PosEntityKey::colour, m_colorCombo);
    connect(m_colorCombo, &QComboBox::activated, this, [this](int index) {
        m_values.setText(PosEntityKey::colour, m_colorCombo->itemData(index).toString());
    });
    fillLookup(PosEntityKey::colour);
    identity.append(
        pair(input(PosEntityKey::alias, 0), labelled(nvText(QStringLiteral("color")), m_colorCombo, 108)));
    // The country and the tax id.
    QWidget* country = lookupInput(PosEntityKey::country, 0);
    // Made here rather than with input, because the spinner shares the line and the error text
    // follows m_taxIdError through refreshState instead of the required-field test.
    auto* taxIdLine = new QWidget;
    auto* taxIdLayout = new QHBoxLayout(taxIdLine);
    taxIdLayout->setContentsMargins(0, 0, 0, 0);
    taxIdLayout->setSpacing(4);
    auto* taxId = new QLineEdit(m_values.taxId());
    taxId->setObjectName(QStringLiteral("field_") + PosEntityKey::taxId);
    m_edits.insert(PosEntityKey::taxId, taxId);
    connect(taxId, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_values.setText(PosEntityKey::taxId, text);
        if (m_isNew)
            taxIdEdited();
    });
    // The filter starts the check when the field loses the focus. checkTaxId returns at once for
    // an existing record, so the filter is left out there.
    if (m_isNew)
        taxId->installEventFilter(this);
    m_taxIdSpinner = new BusyIndicator(taxIdLine, 18);
    m_taxIdSpinner->setObjectName(QStringLiteral("taxIdSpinner"));
    taxIdLayout->addWidget(taxId, 1);
    taxIdLayout->addWidget(m_taxIdSpinner);
    QWidget* taxIdBox = labelled(PosText::of().ui(QStringLiteral("taxId")), taxIdLine, 180, &m_taxIdErrorLabel);
    m_taxIdErrorLabel->setObjectName(QStringLiteral("taxIdError"));
    m_taxIdErrorLabel->setWordWrap(true);
    m_taxIdHelp = plainLabel(QString(), taxIdBox);
    m_taxIdHelp->setObjectName(QStringLiteral("taxIdHelp"));
    m_taxIdHelp->setStyleSheet(QStringLiteral("color: #666; font-size: 11px;"));
    taxIdBox->layout()->addWidget(m_taxIdHelp);
    // The line below a generic tax id repeats the entity's name, taken from the values the form
    // was opened with.
    const QString name = m_values.name().trimmed();
    m_taxIdHelp->setText(name);
    m_taxIdHelp->setVisible(m_values.taxIdIsGeneric() && !name.isEmpty());
    identity.append(pair(country, taxIdBox));
    identity.append(lookupInput(PosEntityKey::activity, 655));

    QList<QWidget*> contact{input(PosEntityKey::contact, 680), input(PosEntityKey::phone, 680),
                            input(PosEntityKey::mobile, 680), input(PosEntityKey::fax, 680),
                            input(PosEntityKey::email, 680)};

    // Address group.
    auto registration = [this, &pair](const QString& key, const QString& regKey) {
        QWidget* reg = input(regKey, 190);
        // These fields are built for every country; refreshState hides them unless the country
        // code is BR, and the look-up beside them then fills the line.
        m_brazilOnly.append(reg);
        return pair(lookupInput(key, 0), reg);
    };
    QList<QWidget*> address{
        pair(input(PosEntityKey::address, 0), input(PosEntityKey::number, 120)),
        input(PosEntityKey::address2, 700),
        input(PosEntityKey::locality, 700),
        registration(PosEntityKey::state, PosEntityKey::stateRegistration),
        registration(PosEntityKey::city, PosEntityKey::cityRegistration),
        pair(input(PosEntityKey::postalCode, 165), nullptr),
    };
    // The postal code and its description share a line: the code first, 165 wide.
    {
        // Relies on the postal line being the last in the list above. The code was added as the
        // growing part; it is taken out and put back without a stretch, so that the description
        // gets the remaining width.
        QWidget* line = address.takeLast();
        auto* h = static_cast<QHBoxLayout*>(line->layout());
        // takeAt hands the layout item to the caller, so it is deleted here; the widget it
        // referred to lives on.
        QLayoutItem* code = h->takeAt(0);
        h->addWidget(code->widget());
        delete code;
        h->addWidget(input(PosEntityKey::postalDescription, 0), 1);
        address.append(line);
    }

    QList<QWidget*> commercial{
        lookupInput(PosEntityKey::priceType, 240),  input(PosEntityKey::discount1, 215),
        input(PosEntityKey::discount2, 215),        lookupInput(PosEntityKey::paymentTerm, 240),
        lookupInput(PosEntityKey::companyVat, 240), input(PosEntityKey::creditLimit, 215),
    };
    m_notes = new QPlainTextEdit(m_values.notes());
    m_notes->setObjectName(QStringLiteral("field_") + PosEntityKey::notes);
    // Four text lines and 12 pixels more: with a line spacing of 17 that is 80 pixels.
    m_notes->setFixedHeight(4 * m_notes->fontMetrics().lineSpacing() + 12);
    // textChanged fires for changes made by code as well as for typing, so setText blocks the
    // editor's signals while it writes.
    connect(m_notes, &QPlainTextEdit::textChanged, this,
            [this] { m_values.setNotes(m_notes->toPlainText()); });
    commercial.append(labelled(nvText(QStringLiteral("notes")), m_notes, 700));

    // Equal stretches give both groups half of the width; the top alignment lets the shorter one
    // keep its own height.
    auto row = [this](QWidget* left, QWidget* right) {
        auto* line = new QWidget;
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(14);
        h->addWidget(left, 1, Qt::AlignTop);
        h->addWidget(right, 1, Qt::AlignTop);
        Q_UNUSED(this);
        return line;
    };
    layout->addWidget(row(panel(identity), panel(contact)));
    layout->addWidget(row(panel(address), panel(commercial)));
    layout->addStretch(1);
    return page;
}

QWidget* PosEntityForm::buildTabPanel() {
    // Built once and left without data; the button text, the columns and the rows are set by
    // showTab.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabPanel"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(
        QStringLiteral("#tabPanel { background: white; border: 1.5px solid %1; border-radius: 8px; }").arg(kTeal));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* top = new QHBoxLayout;
    m_tabNewButton = new QPushButton(page);
    m_tabNewButton->setObjectName(QStringLiteral("tabNew"));
    m_tabNewButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 14px; }")
                                      .arg(kTeal));
    // The empty row stands for a new sub-record; openTabDialog chooses its operation by it.
    connect(m_tabNewButton, &QPushButton::clicked, this, [this] { openTabDialog(m_selectedTab, Row{}); });
    m_tabSpinner = new BusyIndicator(page, 22);
    m_tabSpinner->setObjectName(QStringLiteral("tabSpinner"));
    top->addWidget(m_tabNewButton);
    top->addStretch(1);
    top->addWidget(m_tabSpinner);
    layout->addLayout(top);
    layout->addSpacing(14);
    m_tabErrorLabel = plainLabel(QString(), page);
    m_tabErrorLabel->setObjectName(QStringLiteral("tabError"));
    m_tabErrorLabel->setStyleSheet(QStringLiteral("color: #B3261E;"));
    m_tabErrorLabel->setWordWrap(true);
    layout->addWidget(m_tabErrorLabel);
    m_tabEmptyLabel = plainLabel(QString(), page);
    m_tabEmptyLabel->setObjectName(QStringLiteral("tabEmpty"));
    layout->addWidget(m_tabEmptyLabel);
    m_tabTable = new QTableWidget(page);
    m_tabTable->setObjectName(QStringLiteral("tabTable"));
    m_tabTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabTable->verticalHeader()->hide();
    // The columns share the available width and longer texts end in an ellipsis, so no sideways
    // scrolling is needed.
    m_tabTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tabTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabTable->setWordWrap(false);
    m_tabTable->setTextElideMode(Qt::ElideRight);
    // showTab fills the table in the order of m_tabRows, so the table's row number is also the
    // index into that list. The range test ignores a click that no longer has a row behind it.
    connect(m_tabTable, &QTableWidget::cellClicked, this, [this](int row, int) {
        const PosEntityTab& tab = PosEntityTabs::tab(m_selectedTab);
        const QList<Row> rows = m_tabRows.value(tab.index);
        if (tab.editable() && row >= 0 && row < rows.size())
            openTabDialog(tab.index, rows.at(row));
    });
    layout->addWidget(m_tabTable, 1);
    return page;
}

// ---- state ---------------------------------------------------------------------------

void PosEntityForm::refreshState() {
    // A checkable button toggles itself when clicked, so a second click on the selected tab would
    // uncheck it. Setting the state from m_selectedTab puts that right.
    for (QPushButton* button : m_tabButtons)
        button->setChecked(button->objectName() == QStringLiteral("tab%1").arg(m_selectedTab));
    // On a new record the active box cannot be changed, whether a save is running or not.
    m_activeBox->setEnabled(!m_isNew && !m_saving);
    m_privateBox->setEnabled(!m_saving);
    m_backButton->setEnabled(!m_saving);
    m_saveButton->setEnabled(!m_saving);
    m_saveSpinner->setVisible(m_saving);
    for (QComboBox* combo : std::as_const(m_combos))
        combo->setEnabled(!m_saving);
    // Also locked while the record look-ups load, so these buttons cannot start a second load on
    // top of the first.
    for (QToolButton* refresh : std::as_const(m_refreshButtons))
        refresh->setEnabled(!m_saving && !m_loadingLookups);
    m_taxIdSpinner->setVisible(m_checkingTaxId);
    m_taxIdErrorLabel->setText(m_taxIdError.value_or(QString()));
    m_taxIdErrorLabel->setVisible(m_taxIdError.has_value());
    const bool brazil = m_values.countryCode() == u"BR";
    for (QWidget* widget : std::as_const(m_brazilOnly))
        widget->setVisible(brazil);
    showTab();
}

// A newer message replaces the one on show. m_lastSnack keeps the text after the label has been
// hidden.
void PosEntityForm::showSnack(const QString& text, int ms) {
    m_lastSnack = text;
    m_snack->setText(text);
    m_snack->show();
    m_snackTimer->start(std::chrono::milliseconds(ms));
    emit snackShown(text);
}

// True when the required fields shown by the form contain more than blanks. The empty ones are all
// marked, but the message, the focus and the scrolling go to the first of them.
bool PosEntityForm::validate() {
    // The required fields in the order the form shows them, with the keys of their labels.
    std::optional<PosEntityFormField> first;
    for (const PosEntityFormField& field : PosEntityFormRecord::requiredFields()) {
        QLabel* error = m_requiredErrors.value(field.key);
        if (!error)
            continue;
        const bool empty = m_values.text(field.key).trimmed().isEmpty();
        error->setText(QStringLiteral("Obrigatório"));
        error->setVisible(empty);
        if (empty && !first)
            first = field;
    }
    if (!first)
        return true;
    // The required fields are on the first tab, and a field on a hidden page could not take the
    // focus.
    selectTab(0);
    showSnack(nvText(first->labelKey) + QStringLiteral(": Obrigatório"));
    if (QLineEdit* edit = m_edits.value(first->key)) {
        edit->setFocus(Qt::OtherFocusReason);
        if (m_recordScroll && edit->parentWidget()) {
            // The message and the "Obrigatório" lines just shown move and narrow what is
            // in view: lay out first, then bring the field and its line below it in.
            if (layout())
                layout()->activate();
            if (QWidget* page = m_recordScroll->widget(); page && page->layout())
                page->layout()->activate();
            // Scrolls to the box around the field rather than the field itself, so that its
            // caption and error line come into view with it.
            m_recordScroll->ensureWidgetVisible(edit->parentWidget(), 16, 24);
        }
    }
    return false;
}

// The event is only observed and then passed on.
bool PosEntityForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == m_edits.value(PosEntityKey::taxId))
        checkTaxId();
    return QWidget::eventFilter(watched, event);
}

// ---- look-ups ------------------------------------------------------------------------

QCoro::Task<void> PosEntityForm::loadLookups() {
    // The form can be closed during a wait; the pointer is then null, and no member may be touched
    // after that.
    QPointer<PosEntityForm> self(this);
    m_loadingLookups = true;
    refreshState();
    QCoro::Task<QHash<QString, QList<LookupValue>>> reading = PosEntitySubRecords::recordLookups(m_data);
    const QHash<QString, QList<LookupValue>> answers = co_await reading;
    if (!self)
        co_return;
    for (const PosEntityFormRecord::RecordLookup& lookup : PosEntityFormRecord::recordLookups()) {
        // The current value is read after the wait, so a choice made in the meantime is carried
        // into the new list.
        m_lists.insert(lookup.key, PosEntityFormRecord::withCurrent(answers.value(lookup.key),
                                                                    m_values.lookupCurrent(lookup.key)));
        fillLookup(lookup.key);
    }
    // Cleared before the states are read, so the refresh buttons come back without waiting for the
    // second request.
    m_loadingLookups = false;
    refreshState();
    // States depend on the country and have a request of their own. Cities are not read here; that
    // happens when a state is chosen or their refresh button is pressed.
    QCoro::Task<void> states = loadStates();
    co_await states;
    if (self)
        emit lookupsLoaded();
}

QCoro::Task<void> PosEntityForm::loadStates() {
    QPointer<PosEntityForm> self(this);
    // Remembered as the key of the request, to be compared with the field when the answer comes.
    // Without a country nothing is requested and the list stays as it is.
    const QString country = m_values.country().trimmed();
    if (country.isEmpty())
        co_return;
    QCoro::Task<QList<LookupValue>> reading = PosEntitySubRecords::states(m_data, country);
    const QList<LookupValue> states = co_await reading;
    if (!self || m_values.country().trimmed() != country)
        co_return;  // an answer for a country no longer in the field
    m_lists.insert(PosEntityKey::state, PosEntityFormRecord::withCurrent(states, m_values.state()));
    fillLookup(PosEntityKey::state);
}

QCoro::Task<void> PosEntityForm::loadCities() {
    QPointer<PosEntityForm> self(this);
    // Country and state together identify the request, and either may change while it runs: cities
    // asked for state SP are dropped when the field says RJ by the time they arrive.
    const QString country = m_values.country().trimmed();
    const QString state = m_values.state().trimmed();
    if (country.isEmpty() || state.isEmpty())
        co_return;
    QCoro::Task<QList<LookupValue>> reading = PosEntitySubRecords::cities(m_data, country, state);
    const QList<LookupValue> cities = co_await reading;
    if (!self || m_values.country().trimmed() != country || m_values.state().trimmed() != state)
        co_return;
    m_lists.insert(PosEntityKey::city, PosEntityFormRecord::withCurrent(cities, m_values.city()));
    fillLookup(PosEntityKey::city);
}

// Stores the user's choice and resets what depends on it. A country clears the state, the city and
// the outcome of the tax id check; a state clears the city; other keys have no dependants.
void PosEntityForm::lookupChosen(const QString& key, const QString& code) {
    if (m_saving)
        return;
    m_values.setText(key, code);
    if (key == PosEntityKey::country) {
        setText(PosEntityKey::state, QString());
        setText(PosEntityKey::city, QString());
        // The note was made for the former country together with the tax id, so it no longer
        // applies.
        if (m_isNew)
            clearViesObservation();
        // setText has already refilled the two combos, but from the former country's lists.
        // Emptying the lists and filling again removes those entries until loadStates has its
        // answer.
        m_lists.insert(PosEntityKey::state, {});
        m_lists.insert(PosEntityKey::city, {});
        fillLookup(PosEntityKey::state);
        fillLookup(PosEntityKey::city);
        // Raising the number makes the answer of a running check stale. Such an answer leaves the
        // spinner alone, so it is stopped here.
        ++m_taxIdCheck;
        m_checkingTaxId = false;
        m_taxIdError.reset();
        refreshState();
        loadStates();
    } else if (key == PosEntityKey::state) {
        setText(PosEntityKey::city, QString());
        // Removes the former state's cities at once, before the new ones are read.
        m_lists.insert(PosEntityKey::city, {});
        fillLookup(PosEntityKey::city);
        loadCities();
    }
}

// ---- tax id and postal code ----------------------------------------------------------

void PosEntityForm::taxIdEdited() {
    // Each edit voids the earlier outcome: the note, the error and a check still under way. The
    // next check starts when the field loses the focus or the record is saved, not while typing.
    clearViesObservation();
    ++m_taxIdCheck;
    m_checkingTaxId = false;
    m_taxIdError.reset();
    refreshState();
}

void PosEntityForm::clearViesObservation() {
    // Runs on each edit of the tax id; setText leaves the notes editor untouched when nothing was
    // removed.
    setText(PosEntityKey::notes, PosEntityFormRecord::withoutViesNotes(m_values.notes()));
}

void PosEntityForm::splitPostalOverflow() {
    // Keeps the function from starting again while its own changes to the two fields are under
    // way.
    if (m_splittingPostal)
        return;
    const auto split = PosEntityFormRecord::splitPostal(m_values.postalCode(), m_values.postalDescription());
    if (!split)
        return;
    m_splittingPostal = true;
    // The first part is what the code field keeps. The second becomes the whole description, since
    // the description so far went into the split.
    setText(PosEntityKey::postalCode, split->first);
    if (QLineEdit* edit = m_edits.value(PosEntityKey::postalCode))
        edit->setCursorPosition(int(split->first.size()));
    setText(PosEntityKey::postalDescription, split->second);
    m_splittingPostal = false;
}

// Checks the tax id of a new record, first locally and then with the service, and leaves the
// outcome in m_taxIdError. taxIdChecked is emitted for a finished check, not for one that was
// overtaken or for an existing record.
QCoro::Task<void> PosEntityForm::checkTaxId() {
    if (!m_isNew)
        co_return;
    QPointer<PosEntityForm> self(this);
    const QString country = m_values.country().trimmed();
    const QString taxId = m_values.taxId().trimmed();
    // Makes this the latest check. Leaving the field by clicking the save button can start one
    // check and the save another; the answer to the first then finds a higher number and is
    // dropped.
    const int check = ++m_taxIdCheck;
    // An empty tax id is no error here, so it does not stop a save.
    if (taxId.isEmpty()) {
        m_taxIdError.reset();
        refreshState();
        emit taxIdChecked();
        co_return;
    }
    // Only a definite "false" ends the check here, without a request; otherwise the service is
    // asked.
    if (EntityTaxIdService::locallyValid(country, taxId) == false) {
        m_taxIdError = PosText::of().ui(QStringLiteral("taxIdInvalid"));
        refreshState();
        emit taxIdChecked();
        co_return;
    }
    m_checkingTaxId = true;
    m_taxIdError.reset();
    refreshState();
    QCoro::Task<EntityTaxIdResult> validating = m_taxIdService->validate(country, taxId);
    const EntityTaxIdResult result = co_await validating;
    if (!self)
        co_return;
    if (m_taxIdCheck != check || m_values.country().trimmed() != country ||
        m_values.taxId().trimmed() != taxId) {
        // A newer check or edit owns the spinner; an answer dropped for another reason
        // must not leave it turning.
        if (m_taxIdCheck == check)
            m_checkingTaxId = false;
        refreshState();
        co_return;
    }
    m_checkingTaxId = false;
    const QString cc = EntityTaxIdService::countryCode(country);
    // Of the answers only this one sets the error that stops a save; the other statuses let the
    // record through.
    if (result.status == EntityTaxIdStatus::invalid) {
        m_taxIdError = PosText::of().ui(QStringLiteral("taxIdInvalid"));
    } else if (result.status == EntityTaxIdStatus::checked && EntityTaxIdService::isEuCountry(cc) &&
               !EntityTaxIdService::isPortugueseGenericNumber(EntityTaxIdService::normalize(country, taxId))) {
        const QString note = PosEntityFormRecord::viesNote(country, taxId);
        setText(PosEntityKey::notes, PosEntityFormRecord::withViesNote(m_values.notes(), note));
        // The name and address from the answer go only into blank fields, so what the user typed
        // is not overwritten.
        if (m_values.name().trimmed().isEmpty() && !result.name.isEmpty())
            setText(PosEntityKey::name, result.name);
        if (m_values.address().trimmed().isEmpty() && !result.address.isEmpty())
            setText(PosEntityKey::address, result.address);
    }
    refreshState();
    // A notice of four seconds, not an error.
    if (result.status == EntityTaxIdStatus::notRegistered)
        showSnack(QStringLiteral("Não registado no VIES; o NIF nacional pode continuar válido."), 4000);
    emit taxIdChecked();
}

// ---- save ----------------------------------------------------------------------------

QCoro::Task<void> PosEntityForm::save() {
    QPointer<PosEntityForm> self(this);
    if (m_saving)
        co_return;
    if (m_isNew) {
        // The save waits for this check because it needs the outcome, and it runs before validate
        // because it may fill in the name and the address.
        QCoro::Task<void> checking = checkTaxId();
        co_await checking;
        if (!self)
            co_return;
        if (m_taxIdError) {
            // Also sent for a refused save, so a listener that waits for the end is not left
            // waiting.
            emit saveEnded();
            co_return;
        }
    }
    if (!validate()) {
        emit saveEnded();
        co_return;
    }
    m_saving = true;
    refreshState();
    // Kept until after the test of `self`: the form may have gone during the wait, and then there
    // is no place to show the failure.
    std::exception_ptr failure;
    try {
        // The record is taken once, at this call; text typed while the save runs is not part of
        // it.
        QCoro::Task<void> saving = m_callbacks.onSave(values());
        co_await saving;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Success shows no message here; what follows it is up to the owner of the callback.
    if (failure)
        showSnack(posEntityFailureText(failure));
    m_saving = false;
    refreshState();
    emit saveEnded();
}

// ---- sub-record tabs -----------------------------------------------------------------

void PosEntityForm::selectTab(int index) {
    // An unknown index leads to the record tab.
    if (!PosEntityTabs::isTab(index))
        index = 0;
    if (m_isNew && index != 0)
        return;  // a new customer has no sub-records yet
    m_selectedTab = index;
    refreshState();
    // Each selection reads the tab again. Rows from an earlier read stay on show until the answer
    // arrives.
    if (index > 0)
        loadTab(index);
}

void PosEntityForm::showTab() {
    if (!m_tabStack)
        return;
    m_tabStack->setCurrentIndex(m_selectedTab == 0 ? 0 : 1);
    if (m_selectedTab == 0)
        return;
    const PosEntityTab& tab = PosEntityTabs::tab(m_selectedTab);
    m_tabNewButton->setVisible(tab.editable());
    m_tabNewButton->setText(tab.editable() ? nvText(tab.newButtonKey) : QString());
    m_tabNewButton->setEnabled(!m_isNew);
    const bool loading = m_tabLoading.contains(tab.index);
    m_tabSpinner->setVisible(loading);
    const QList<Row> rows = m_tabRows.value(tab.index);
    const QString error = m_tabError.value(tab.index);
    m_tabErrorLabel->setText(error);
    m_tabErrorLabel->setVisible(!error.isEmpty());
    // One of three views is shown: the error, the table, or the sentence for an empty list. During
    // a first read the table appears without rows, so that the sentence does not claim an empty
    // result too early.
    const bool showTable = error.isEmpty() && (!rows.isEmpty() || loading);
    m_tabTable->setVisible(showTable);
    // A sentence: "Moradas: sem resultados."
    QString none = nvText(QStringLiteral("none"));
    // An empty text has no first character to change.
    if (!none.isEmpty())
        none[0] = none[0].toLower();
    m_tabEmptyLabel->setText(nvText(tab.titleKey) + QStringLiteral(": ") + none);
    m_tabEmptyLabel->setVisible(error.isEmpty() && !showTable);
    // The table is rebuilt on each refresh; clearing it deletes the old items and also drops the
    // selection.
    m_tabTable->clear();
    m_tabTable->setColumnCount(int(tab.columns.size()));
    QStringList headers;
    for (const NvColumn& column : tab.columns)
        headers.append(column.label);
    m_tabTable->setHorizontalHeaderLabels(headers);
    m_tabTable->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < tab.columns.size(); ++c)
            m_tabTable->setItem(r, c, new QTableWidgetItem(tab.columns.at(c).value(rows.at(r))));
    }
}

QCoro::Task<void> PosEntityForm::loadTab(int tab) {
    QPointer<PosEntityForm> self(this);
    const PosEntityTab& spec = PosEntityTabs::tab(tab);
    // Some tabs have no read behind them, and a new record has no code to read by.
    if (spec.readName.isEmpty() || m_isNew)
        co_return;
    const QString code = m_values.entity().trimmed();
    // Counted per tab, so reading one tab does not void the answer for another. Two reads of the
    // same tab get, say, 1 and 2; if the first answer comes in last, it finds 2 and is dropped.
    const quint64 generation = ++m_tabGeneration[tab];
    m_tabError.remove(tab);
    m_tabLoading.insert(tab);
    refreshState();
    QString error;
    QList<Row> rows;
    try {
        QCoro::Task<QList<Row>> reading = PosEntitySubRecords::loadTab(m_data, tab, code);
        rows = co_await reading;
    } catch (const std::exception&) {
        // Only a local variable is written here, because the form may no longer exist; members
        // follow after the test below.
        error = posEntityFailureText(std::current_exception());
    }
    if (!self || m_tabGeneration.value(tab) != generation)
        co_return;  // gone, or a newer read of this tab owns its state
    // After a failure the rows of the last good read stay stored, but showTab hides the table
    // while there is an error text.
    if (error.isEmpty())
        m_tabRows.insert(tab, rows);
    else
        m_tabError.insert(tab, error);
    m_tabLoading.remove(tab);
    refreshState();
    emit tabSettled(tab);
}

QCoro::Task<void> PosEntityForm::openTabDialog(int tab, Row row) {
    QPointer<PosEntityForm> self(this);
    const PosEntityTab& spec = PosEntityTabs::tab(tab);
    if (!spec.editable() || m_isNew)
        co_return;
    // Taken before the first wait, so the dialog's look-ups and its later writes belong to the
    // same entity.
    const QString code = m_values.entity().trimmed();
    const Row fields = PosEntityTabs::fieldMap(tab, row, code);
    QCoro::Task<QHash<QString, QList<LookupValue>>> reading =
        PosEntitySubRecords::tabDialogLookups(m_data, tab, fields, m_lists.value(PosEntityKey::country));
    const QHash<QString, QList<LookupValue>> lookups = co_await reading;
    if (!self)
        co_return;
    // The callbacks work on copies and do not capture the form, so they do not depend on it still
    // being there.
    const GlobalData data = m_data;
    // Decided by the row the dialog was opened with, not by the record it returns, which is filled
    // in by then even for a new entry.
    const PosEntitySubRecords::Operation create =
        row.isEmpty() ? PosEntitySubRecords::Operation::Create : PosEntitySubRecords::Operation::Update;
    PosEntityTabDialog::Callbacks callbacks;
    callbacks.onSave = [data, tab, create, code](Row record) {
        return PosEntitySubRecords::executeTab(data, tab, create, code, std::move(record));
    };
    // Deletes by the row as it was read, not by what the user has typed into the dialog.
    callbacks.onDelete = [data, tab, code, row]() {
        return PosEntitySubRecords::executeTab(data, tab, PosEntitySubRecords::Operation::Delete, code, row);
    };
    auto* dialog = new PosEntityTabDialog(spec.kind, fields, lookups, PosEntityTabs::canDelete(row),
                                          std::move(callbacks), this);
    // Shared between this coroutine and the connection, because the connection may outlast the
    // coroutine's local variables.
    auto unknown = std::make_shared<QString>();
    connect(dialog, &PosEntityTabDialog::writeOutcomeUnknown, this, [unknown](const QString& text) { *unknown = text; });
    QCoro::Task<bool> running = dialog->run();
    const bool changed = co_await running;
    if (!self || !changed)
        co_return;
    // The old rows go first, so a changed or deleted one is not shown while the tab is read again.
    m_tabRows.remove(tab);
    QCoro::Task<void> rereading = loadTab(tab);
    co_await rereading;
    // A write without an answer: the tab as read now stands beside the text.
    if (self && !unknown->isEmpty())
        showSnack(*unknown, 8000);
}
