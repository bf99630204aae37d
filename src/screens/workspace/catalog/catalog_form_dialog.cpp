/*
 * Edits one article through two maps, one of texts and one of flags: the editors write each change
 * into them and save() builds the row from them, so values on hidden tabs count too. Three tabs
 * are sections built once from editor specs and then shown or hidden; the other five create a
 * panel on entry and drop it on leaving. The current tab, the busy state, the error and the lookup
 * lists are plain members, and refresh() must follow a change to them to bring the widgets in
 * line. Saving and reading the lookups are coroutines that check after their wait whether the form
 * still exists.
 */
#include "screens/workspace/catalog/catalog_form_dialog.h"

#include <QCheckBox>
#include <QResizeEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "screens/workspace/catalog/catalog_color_field.h"
#include "screens/workspace/catalog/catalog_form_footer.h"
#include "screens/workspace/catalog/catalog_industry_panel.h"
#include "screens/workspace/catalog/catalog_language_panel.h"
#include "screens/workspace/catalog/catalog_links_panel.h"
#include "screens/workspace/catalog/catalog_prices_panel.h"
#include "services/erp/catalog/catalog_article_editors.h"
#include "services/erp/catalog/catalog_article_record.h"
#include "services/erp/catalog_form_steps.h"
#include "services/norvane_error_text.h"
#include "services/write_outcome.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

namespace {

using Kind = CatalogEditorKind;
using Rule = CatalogWidthRule;

// Refuses an edit whose result breaks the field's numeric rule; a text set by the form
// (the loaded one) is shown as it came.
class CatalogNumberValidator : public QValidator {
public:
    CatalogNumberValidator(CatalogNumericSpec spec, QObject* parent) : QValidator(parent), m_spec(spec) {}
    // Invalid makes the line edit reject the keystroke at once. There is no intermediate state, so
    // each text passed through while typing a number must itself satisfy acceptsNumber().
    State validate(QString& input, int&) const override {
        return CatalogArticleRecord::acceptsNumber(m_spec, input) ? Acceptable : Invalid;
    }

private:
    CatalogNumericSpec m_spec;
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps a "<" or "&" in a caption from being read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #5f6368;"));
    return label;
}

QFrame* framed(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    // The rule is bound to two object names because QLabel is a QFrame too: a bare QFrame selector
    // would draw a border round the captions inside. A frame gets its border only once the caller
    // has named it, and "catalogCommissions" matches neither name, so it has none.
    frame->setStyleSheet(QStringLiteral("QFrame#catalogGroup, QFrame#catalogSection { border: 1px solid #d6dbe3;"
                                        " border-radius: 10px; background: #ffffff; }"));
    return frame;
}

}  // namespace

// A title's position is its tab number: the constructor hands the index to selectTab(), which
// compares it with the tab constants. Reordering the titles alone would open the wrong page.
const QStringList& CatalogFormDialog::tabTitles() {
    static const QStringList titles = {QStringLiteral("Ficha"),       QStringLiteral("Complemento"),
                                       QStringLiteral("Preços"),      QStringLiteral("Componentes"),
                                       QStringLiteral("Industrialização"), QStringLiteral("Compatíveis"),
                                       QStringLiteral("Comissões"),   QStringLiteral("Língua")};
    return titles;
}

CatalogFormDialog::CatalogFormDialog(const WorkspaceRecordRequest& request, QPointer<NorvaneService> service,
                                     NorvaneSession session, QWidget* parent)
    : QWidget(parent), m_request(request), m_service(std::move(service)), m_session(std::move(session)) {
    setObjectName(QStringLiteral("catalogForm"));
    // The form takes the width it is given and lays its groups out for it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Both maps are filled before the sections are built, since each editor takes its starting
    // value from them.
    m_texts = CatalogArticleRecord::initialTexts(request.record);
    m_flags = CatalogArticleRecord::initialFlags(request.record);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(4);
    for (int i = 0; i < tabTitles().size(); ++i) {
        auto* button = new QPushButton(tabTitles().at(i), this);
        button->setObjectName(QStringLiteral("catalogTab%1").arg(i));
        button->setCheckable(true);
        button->setFixedHeight(40);
        button->setMinimumWidth(40);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setProperty("variant", QStringLiteral("text"));
        // Eight equal headers share the row: little room beside each text, so that
        // "Industrialização" stays whole from a 1024 px screen on.
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 2px; } QPushButton:focus { padding: 7px 1px; }"));
        connect(button, &QPushButton::clicked, this, [this, i] { selectTab(i); });
        strip->addWidget(button, 1);
        m_tabButtons.append(button);
    }
    layout->addLayout(strip);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_content);
    // These sections live as long as the form, so their editors keep their state and
    // checkRequired() can write to error labels on a tab that is not on screen.
    for (int tab : {int(Ficha), int(Complemento), int(Comissoes)}) {
        QWidget* section = buildSection(tab);
        m_content->addWidget(section);
        section->setVisible(tab == m_tab);
    }

    CatalogFormFooter footer = CatalogFormFooter::add(
        layout, this, QStringLiteral("catalogSave"),
        [this] {
            if (m_request.callbacks.close)
                m_request.callbacks.close();
        },
        [this] { save(); });
    m_assistant = footer.addButton(QStringLiteral("IA"), QStringLiteral("catalogAssistant"), [this] {
        if (m_request.callbacks.assistant)
            m_request.callbacks.assistant();
    });
    m_assistant->setProperty("variant", QStringLiteral("outlined"));
    m_errorLabel = footer.error;
    m_back = footer.back;
    m_save = footer.save;
    layout->addStretch(1);

    refresh();
    // Comes last because a QCoro task starts running at once and ends in refresh(), which touches
    // the tab buttons, the footer and the editors.
    loadLookups();
}

CatalogFormDialog::~CatalogFormDialog() = default;

// Creates the groups first and the editors second, as each spec names its group by index. A tab
// other than the first two is treated as the commissions tab, so only the three record tabs may be
// passed.
QWidget* CatalogFormDialog::buildSection(int tab) {
    Section& section = m_sections[tab];
    QFrame* frame = framed(this);
    frame->setObjectName(QStringLiteral("catalogSection"));
    section.frame = frame;
    section.gap = tab == Complemento ? 10 : 12;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    grid->setAlignment(Qt::AlignTop);

    const CatalogRecordTab record = tab == Ficha         ? CatalogRecordTab::Ficha
                                    : tab == Complemento ? CatalogRecordTab::Complemento
                                                         : CatalogRecordTab::Comissoes;
    const int groups = CatalogArticleEditors::groupCount(record);
    for (int g = 0; g < groups; ++g) {
        QFrame* group = framed(frame);
        group->setObjectName(tab == Comissoes ? QStringLiteral("catalogCommissions") : QStringLiteral("catalogGroup"));
        if (tab == Comissoes)
            group->setFrameShape(QFrame::NoFrame);
        auto* inner = new WorkspaceFlowLayout(group, section.gap);
        inner->setContentsMargins(15, 15, 15, 15);
        // Starts as a single column; layoutSections() moves the groups once the real width is
        // known.
        grid->addWidget(group, g, 0);
        section.groups.append(group);
    }
    for (const CatalogEditorSpec& spec : CatalogArticleEditors::editors(record)) {
        QWidget* editor = editorFor(section, spec);
        // Adding to the layout also makes the group the editor's parent; textEditor(),
        // lookupEditor() and flagEditor() create theirs under the form.
        section.groups.at(spec.group)->layout()->addWidget(editor);
        section.editors.append(Sized{editor, spec.rule, spec.fixed, spec.alternative});
    }
    return frame;
}

// Builds the widget for one spec and registers its inner control in the member that refresh(),
// save() or the checks later use. The widget returned is the outer one, the one whose width
// layoutSections() sets, which may be a box or row around the control.
QWidget* CatalogFormDialog::editorFor(Section& section, const CatalogEditorSpec& spec) {
    QWidget* group = section.groups.at(spec.group);
    const QString& field = spec.field;
    const QString& label = spec.label;
    switch (spec.kind) {
        case Kind::Text:
            return textEditor(field, label, false, false, false);
        case Kind::Required:
            return textEditor(field, label, true, false, false);
        case Kind::Code:
            // The code can be typed only while the record is new, but it is under the required
            // check in both cases.
            return textEditor(field, label, true, !m_request.isNew, false);
        case Kind::Number:
            return textEditor(field, label, false, false, true);
        case Kind::ReadOnlyNumber:
            return textEditor(field, label, false, true, true);
        case Kind::Commission: {
            QWidget* editor = textEditor(field, label, false, false, false);
            // The hint only guides on-screen keyboards; no validator is set here, so other text
            // can still be typed.
            m_edits.value(field)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            return editor;
        }
        case Kind::HintNumber: {
            auto* row = new QWidget(group);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            QWidget* number = textEditor(field, label, false, false, true);
            number->setObjectName(QStringLiteral("hinted"));
            line->addWidget(number, 54);
            number->setMinimumWidth(110);
            QLabel* hint = caption(spec.hint, row);
            hint->setWordWrap(true);
            // Two lines of text and 2 px; a longer hint is cut off instead of making the row
            // taller.
            hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 2);
            line->addWidget(hint, 46);
            return row;
        }
        case Kind::Lookup:
            return lookupEditor(field, label);
        case Kind::Order: {
            QList<NvValueEntry> entries;
            // Offers 0 to 99, each number being its own code. The list is created without a value;
            // refresh() sets it from the stored text.
            for (int i = 0; i < 100; ++i)
                entries.append(NvValueEntry{QString::number(i), QString::number(i)});
            m_order = new NvValueList(decoration(label), QVariant(), entries, {}, group);
            m_order->setObjectName(field);
            m_order->setSearchable(false);
            return m_order;
        }
        case Kind::Check:
            return flagEditor(field);
        case Kind::CheckPair: {
            auto* row = new QWidget(group);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(24);
            for (const QString& name : CatalogArticleEditors::pairedFlags()) {
                QCheckBox* box = flagEditor(name);
                box->setFixedWidth(170);
                line->addWidget(box);
            }
            line->addStretch(1);
            return row;
        }
        case Kind::Color: {
            m_color = new CatalogColorField(m_texts.value(field), group);
            connect(m_color, &CatalogColorField::textChanged, this,
                    [this, field](const QString& text) { m_texts.insert(field, text); });
            return m_color;
        }
        case Kind::Notes: {
            auto* box = new QWidget(group);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            column->addWidget(caption(label, box));
            m_notes = new QPlainTextEdit(m_texts.value(field), box);
            m_notes->setObjectName(field);
            m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 5 + 16);
            connect(m_notes, &QPlainTextEdit::textChanged, this,
                    [this, field] { m_texts.insert(field, m_notes->toPlainText()); });
            column->addWidget(m_notes);
            return box;
        }
    }
    // A kind without a case gives an empty widget, so the caller can add and size the result
    // without a null check.
    return new QWidget(group);
}

// The text goes in through the constructor, before the validator and the connection exist, so
// building the form neither refuses a loaded value nor writes it back to the map. A numeric field
// for which numericSpec() has no rule becomes a plain text editor.
QWidget* CatalogFormDialog::textEditor(const QString& field, const QString& label, bool required, bool readOnly,
                                       bool numeric) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(caption(label, box));
    auto* edit = new QLineEdit(m_texts.value(field), box);
    edit->setObjectName(field);
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    edit->setReadOnly(readOnly);
    if (numeric) {
        if (const std::optional<CatalogNumericSpec> spec = CatalogArticleRecord::numericSpec(field)) {
            edit->setValidator(new CatalogNumberValidator(*spec, edit));
            // A scale above zero needs a decimal separator, which a digits-only keyboard may not
            // offer.
            edit->setInputMethodHints(spec->scale > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
        }
    }
    connect(edit, &QLineEdit::textChanged, this, [this, field](const QString& text) {
        m_texts.insert(field, text);
        // Looked up at the time of the change, because the error label is registered only further
        // down. Typing can clear the message but never sets one; a text of blanks alone leaves it
        // standing.
        if (m_required.contains(field) && !text.trimmed().isEmpty())
            m_required.value(field)->clear();
    });
    column->addWidget(edit);
    m_edits.insert(field, edit);
    if (required) {
        auto* error = new QLabel(box);
        error->setObjectName(field + QStringLiteral("Error"));
        error->setStyleSheet(QStringLiteral("color: #c62828;"));
        column->addWidget(error);
        m_required.insert(field, error);
    }
    return box;
}

NvValueList* CatalogFormDialog::lookupEditor(const QString& field, const QString& label) {
    auto* list = new NvValueList(decoration(label), QVariant(), {}, {}, this);
    list->setObjectName(field);
    // Registered first: refreshLookup() finds the list through this map and would do nothing
    // otherwise.
    m_lookupEditors.insert(field, list);
    refreshLookup(field);
    return list;
}

// The label is found by the flag's name; a name that is not in flags() gives a box without text.
QCheckBox* CatalogFormDialog::flagEditor(const QString& name) {
    QString label;
    for (const CatalogFlag& flag : CatalogArticleRecord::flags()) {
        if (flag.name == name)
            label = flag.label;
    }
    auto* box = new QCheckBox(label, this);
    box->setObjectName(name);
    // Puts the tick box to the right of its text.
    box->setLayoutDirection(Qt::RightToLeft);
    box->setChecked(m_flags.value(name));
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) { m_flags.insert(name, on); });
    m_checks.append(box);
    return box;
}

void CatalogFormDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSections();
}

// Turns a rule into pixels, from the group's width less 30 of padding. A group of 600 has 570
// inside: a half is 280 and a third 183. With 450 inside a third falls back to the half, 220, and
// below 390 both take the full width. The floor of 120 keeps widths positive in a very narrow
// group.
int CatalogFormDialog::widthFor(const Sized& sized, int available, int group) const {
    const int inner = std::max(group - 30, 120);
    const int half = inner >= 390 ? (inner - 10) / 2 : inner;
    const int third = inner >= 520 ? (inner - 20) / 3 : half;
    switch (sized.rule) {
        case Rule::Wide:
            // Here the fixed number is what is taken off the group's width, not a width as under
            // the Fixed rule; below 980 the alternative is used instead.
            return std::min(available >= 980 ? group - sized.fixed : sized.alternative, inner);
        case Rule::Inner:
            return inner;
        case Rule::Half:
            return half;
        case Rule::Third:
            return third;
        case Rule::Fixed:
            break;
    }
    return std::min(sized.fixed, inner);
}

// The widths follow the form's own width (the section's inner width A): two groups side
// by side from 980 on, each as high as its editors need at its width.
void CatalogFormDialog::layoutSections() {
    // Takes off the section's margins of 12 and its 1 px border on both sides. A form 1006 wide
    // gives 980, hence two groups of (980 - 12) / 2 = 484; at 1005 there is one column of 979.
    const int available = width() - 2 * 12 - 2;
    if (available <= 0)
        return;
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        Section& section = it.value();
        const int columns = it.key() != Comissoes && available >= 980 ? 2 : 1;
        const int group = columns == 2 ? (available - 12) / 2 : available;
        // The grid is refilled only when the column count changes, not on each resize.
        // removeWidget() takes a group out of the layout without deleting it, so it can be added
        // again: index 3 sits at row 1, column 1 with two columns and at row 3, column 0 with one.
        if (columns != section.columns) {
            section.columns = columns;
            auto* grid = static_cast<QGridLayout*>(section.frame->layout());
            for (QWidget* frame : section.groups)
                grid->removeWidget(frame);
            for (int i = 0; i < section.groups.size(); ++i)
                grid->addWidget(section.groups.at(i), i / columns, i % columns, Qt::AlignTop | Qt::AlignLeft);
        }
        // The group's border takes its share of the width before the 15 of padding.
        const int border = static_cast<QFrame*>(section.groups.first())->frameWidth();
        const int inside = group - 2 * border;
        // Editor widths are set before the group heights, since heightForWidth() places the
        // editors by their widths and old ones would give a wrong height.
        for (const Sized& sized : section.editors)
            sized.widget->setFixedWidth(widthFor(sized, available, inside));
        for (QWidget* frame : section.groups) {
            frame->setFixedWidth(group);
            frame->setFixedHeight(frame->layout()->heightForWidth(inside) + 2 * border);
        }
    }
}

// Rebuilds one list from the loaded lookups and the stored text. It also runs before the lookups
// arrive, then with only the current code to go on, and again after each pick.
void CatalogFormDialog::refreshLookup(const QString& field) {
    NvValueList* list = m_lookupEditors.value(field);
    if (!list)
        return;
    const QString current = m_texts.value(field).trimmed();
    QList<NvValueEntry> entries;
    for (const LookupValue& value : NvLookup::lookupWithCurrent(m_lookups.value(field), current))
        entries.append(NvValueEntry{value.code, value.description});
    list->setEntries(entries);
    // An empty text becomes a null value, meaning nothing chosen, not a choice of an empty code.
    list->setValue(current.isEmpty() ? QVariant() : QVariant(current));
    if (m_busy) {
        // With an empty callback a pick made during a save does not reach the map.
        list->setChangeCallback({});
    } else {
        list->setChangeCallback([this, field](const QVariant& value) {
            m_texts.insert(field, value.toString());
            refreshLookup(field);
        });
    }
}

// Derives the widgets from the members and can be called again at no cost to the stored values.
// Errors of single required fields are not handled here but in checkRequired().
void CatalogFormDialog::refresh() {
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        m_tabButtons.at(i)->setChecked(i == m_tab);
        m_tabButtons.at(i)->setProperty("variant", i == m_tab ? QString() : QStringLiteral("text"));
        // A style sheet does not look at a changed property by itself; unpolish and polish make it
        // apply the new variant.
        m_tabButtons.at(i)->style()->unpolish(m_tabButtons.at(i));
        m_tabButtons.at(i)->style()->polish(m_tabButtons.at(i));
    }
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it)
        it.value().frame->setVisible(it.key() == m_tab);
    // The footer's save writes the article's own maps. The panels are given their own channel for
    // their work, so the button is hidden on their tabs.
    const bool recordTab = m_tab == Ficha || m_tab == Complemento || m_tab == Comissoes;
    m_save->setVisible(recordTab);
    m_assistant->setVisible(recordTab);
    m_back->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy);
    m_assistant->setEnabled(!m_busy);
    for (QCheckBox* box : m_checks)
        box->setEnabled(!m_busy);
    if (m_color)
        m_color->setBusy(m_busy);
    for (auto it = m_lookupEditors.cbegin(); it != m_lookupEditors.cend(); ++it)
        refreshLookup(it.key());
    if (m_order) {
        const QString order = CatalogArticleEditors::orderField();
        // Shows the choice that orderChoice() derives from the text; the map keeps the text itself
        // until the user picks another.
        m_order->setValue(QString::number(CatalogArticleRecord::orderChoice(m_texts.value(order))));
        if (m_busy)
            m_order->setChangeCallback({});
        else
            m_order->setChangeCallback(
                [this, order](const QVariant& value) { m_texts.insert(order, value.toString()); });
    }
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

// Taken from the texts as they are now, not from the record the form was opened with.
QString CatalogFormDialog::reference() const { return CatalogArticleEditors::reference(m_texts); }

// Ignores an index outside the tabs. Choosing the current tab again keeps its panel and only
// refreshes.
void CatalogFormDialog::selectTab(int tab) {
    if (tab < 0 || tab >= tabTitles().size())
        return;
    const int old = m_tab;
    m_tab = tab;
    const auto links = [](int index) { return index == Componentes || index == Compativeis; };
    const CatalogLinkKind kind = tab == Componentes ? CatalogLinkKind::component : CatalogLinkKind::compatible;
    // The cast holds because both links tabs create the same panel type, and the panel present
    // belongs to the tab being left.
    if (links(old) && links(tab) && m_panel) {
        // A direct move between the two links tabs keeps the panel and changes its kind.
        auto* panel = static_cast<CatalogLinksPanel*>(m_panel.data());
        panel->setReference(reference());
        panel->setKind(kind);
    } else if (old != tab) {
        // Deleting clears the guarded pointer, so on a record tab, where the switch creates
        // nothing, the test below finds no panel. Deleting when there was none does nothing.
        delete m_panel.data();
        const CatalogExecute execute = CatalogFormSteps::panelChannel(m_service, m_session);
        const CatalogSearch search = CatalogFormSteps::articleSearch(m_service, m_session);
        switch (tab) {
            case Precos:
                m_panel = new CatalogPricesPanel(reference(), execute, this);
                break;
            case Componentes:
            case Compativeis:
                m_panel = new CatalogLinksPanel(kind, reference(), search, execute, this);
                break;
            case Industrializacao:
                m_panel = new CatalogIndustryPanel(reference(), search, execute, this);
                break;
            case Lingua:
                m_panel = new CatalogLanguagePanel(reference(), execute, this);
                break;
            default:
                break;
        }
        if (m_panel)
            m_content->addWidget(m_panel);
    }
    refresh();
}

Row CatalogFormDialog::values() const { return CatalogArticleRecord::values(m_texts, m_flags); }

// Goes through all required fields without stopping at the first failure, so each label gets its
// message and a field that now passes loses its old one.
bool CatalogFormDialog::checkRequired() {
    bool passed = true;
    for (auto it = m_required.cbegin(); it != m_required.cend(); ++it) {
        const QString error = CatalogArticleRecord::requiredError(m_texts.value(it.key()));
        it.value()->setText(error);
        passed = passed && error.isEmpty();
    }
    return passed;
}

// Checks, locks the form, awaits the save callback and unlocks again. A second call while one is
// running returns at once without a signal.
QCoro::Task<void> CatalogFormDialog::save() {
    if (m_busy)
        co_return;
    QPointer<CatalogFormDialog> self(this);
    // The code and the description are checked whatever the tab on screen.
    if (!checkRequired()) {
        // Brings the tab with the messages to the front. The signal is sent on this path too, so a
        // listener waiting for the end of the attempt is not left hanging.
        selectTab(Ficha);
        emit saveFinished();
        co_return;
    }
    // Set before the wait, so that the refresh locks the buttons and a further click is refused.
    m_busy = true;
    m_error.clear();
    refresh();
    // Carries the result out of the catch block; it stays empty after a success, which then clears
    // and hides the error line.
    QString failure;
    try {
        QCoro::Task<Row> saving = m_request.callbacks.save(values());
        co_await saving;
    } catch (const std::exception&) {
        // A save without a reply may have been done: the text says what to check first.
        failure = WriteOutcome::failureText(std::current_exception(), QStringLiteral("Consulte o artigo na lista antes de repetir."));
    }
    // The form may have been closed during the save; from here on its members may be used only if
    // it still exists.
    if (!self)
        co_return;
    m_busy = false;
    m_error = failure;
    refresh();
    emit saveFinished();
}

// Does not set the busy state, so the form can be used while the lists are read. A text changed
// meanwhile is kept, as the closing refresh() reads the map again and only the choices are new.
QCoro::Task<void> CatalogFormDialog::loadLookups() {
    QPointer<CatalogFormDialog> self(this);
    QCoro::Task<QHash<QString, QList<LookupValue>>> reading = CatalogFormSteps::articleLookups(m_service, m_session);
    QHash<QString, QList<LookupValue>> loaded = co_await reading;
    if (!self)
        co_return;
    m_lookups = std::move(loaded);
    m_lookupsLoaded = true;
    refresh();
    emit lookupsFinished();
}
