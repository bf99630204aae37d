/*
 * Builds and runs the card for one record: a tab bar over three stacked pages, a message line, and
 * the back and save buttons. The constructor copies the record into members and input widgets, and
 * text() later reads a value back from whichever of them holds it. Changes of tab and of m_saving
 * end in refresh(), which sets the widgets again from the members. A save runs validation, the
 * optional tax-number check and then the workspace's callback, in that order, and m_saving keeps a
 * second save out until the first has ended.
 */
#include "screens/workspace/entities/entity_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

#include "screens/workspace/entities/entity_text_field.h"
#include "services/erp/entities/entity_record.h"
#include "services/erp/entities/entity_record_tab.h"
#include "services/erp/entities/entity_sub_records.h"
#include "services/erp/erp_entities.h"
#include "services/norvane_exception.h"
#include "services/write_outcome.h"
#include "widgets/busy_indicator.h"
#include "widgets/entity_snack_bar.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"

namespace {

// A tab of the form: its whole label when it fits, else cut with an ellipsis (the whole
// label stays its tooltip).
class EntityTabButton : public QPushButton {
public:
    EntityTabButton(const QString& label, QWidget* parent) : QPushButton(label, parent), m_label(label) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QPushButton::resizeEvent(event);
        // Cuts from m_label, not from text(), which may already be shortened; a tab that grows
        // again thus gets its full label back. The 8 pixels cover border and padding on both
        // sides: a tab 60 wide leaves 52 for text, and one 12 wide still gets 10.
        setText(fontMetrics().elidedText(m_label, Qt::ElideRight, std::max(width() - 8, 10)));
    }

private:
    QString m_label;
};

}  // namespace

EntityForm::EntityForm(const WorkspaceRecordRequest& request, QPointer<NorvaneService> service,
                       NorvaneSession session, QWidget* parent)
    : QWidget(parent), m_request(request), m_service(std::move(service)), m_session(std::move(session)) {
    setObjectName(QStringLiteral("entityForm"));
    const Row& row = m_request.record;
    m_type = EntityRecord::initialType(row);
    const EntityRecordNames& named = EntityRecordTab::names();
    m_active = EntityRecord::flag(row, named.active, true);
    m_private = EntityRecord::flag(row, named.isPrivate, false);
    for (const EntityRecordKey& key : EntityRecord::keys()) {
        // A key without a label has no input on the form. Its value is kept as read, so that
        // texts() can send it back with the save.
        if (key.label.isEmpty())
            m_hiddenTexts.insert(key.key, EntityRecord::initialText(row, key.key));
    }
    m_colour = EntityRecord::initialText(row, named.colour);
    m_regime = EntityRecord::initialText(row, named.regime);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 14);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("entityCard"));
    // The selector names the card because QLabel is itself a QFrame: a plain QFrame rule would
    // draw the border around the labels inside too.
    card->setStyleSheet(QStringLiteral("QFrame#entityCard { background: white; border: 1px solid #D5E3E6;"
                                       " border-radius: 18px; }"));
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    QLabel* title = NorvaneTheme::heading(QStringLiteral("Clientes/Fornecedores"), 1.6, card);
    title->setObjectName(QStringLiteral("entityFormTitle"));
    header->addWidget(title, 1);
    auto* mode = new QLabel(m_request.isNew ? QStringLiteral("Criar entidade") : QStringLiteral("Alterar entidade"),
                            card);
    mode->setObjectName(QStringLiteral("entityFormMode"));
    mode->setTextFormat(Qt::PlainText);
    QFont bold = mode->font();
    bold.setBold(true);
    mode->setFont(bold);
    header->addWidget(mode);
    column->addLayout(header);
    column->addSpacing(12);
    column->addWidget(buildTabBar());

    // The order of these pages is fixed: refresh() picks them by index, 0 for the record, 1 for
    // the sub-records and 2 for the map.
    m_panels = new QStackedWidget(card);
    m_panels->addWidget(buildRecordTab());
    m_panels->addWidget(buildSubRecordPanel());
    m_panels->addWidget(buildMapPanel());
    column->addWidget(m_panels);
    column->addSpacing(18);

    m_snack = new EntitySnackBar(card);
    m_snack->setObjectName(QStringLiteral("entitySnack"));
    column->addWidget(m_snack);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Named like the back button of every record the workspace shows.
    m_backButton = new QPushButton(QStringLiteral("Voltar"), card);
    m_backButton->setObjectName(QStringLiteral("recordBack"));
    m_backButton->setProperty("variant", QStringLiteral("outlined"));
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (m_request.callbacks.close)
            m_request.callbacks.close();
    });
    m_saveButton = new QPushButton(m_request.isNew ? QStringLiteral("Criar cliente") : QStringLiteral("Alterar cliente"),
                                   card);
    m_saveButton->setObjectName(QStringLiteral("entitySave"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_backButton, 1);
    buttons->addWidget(m_saveButton, 1);
    column->addLayout(buttons);
    outer->addStretch(1);

    // Must come after the panels and both buttons exist, since selectTab() calls refresh(), which
    // uses them without a null check.
    selectTab(0);
    loadLookups();
}

EntityForm::~EntityForm() = default;

QWidget* EntityForm::buildTabBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("entityTabs"));
    bar->setFixedHeight(40);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int tab = 0; tab < EntityTab::Count; ++tab) {
        auto* button = new EntityTabButton(EntitySubRecords::tabLabel(tab), bar);
        button->setObjectName(QStringLiteral("entityTab%1").arg(tab));
        // Ignored drops the caption's own width from the layout, so the stretch factors below
        // decide the shares and a tab can shrink down to its minimum of 10.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        button->setMinimumWidth(10);
        QFont font = button->font();
        font.setPixelSize(11);
        font.setWeight(QFont::ExtraBold);
        button->setFont(font);
        // Taken before the first resize, while the button still carries its whole label.
        button->setToolTip(button->text());
        button->setAccessibleName(button->text());
        // On a new record the other tabs do not react to clicks. The rule sits here and not in
        // selectTab(), so a direct call can still open them.
        connect(button, &QPushButton::clicked, this, [this, tab] {
            if (!m_request.isNew || tab == EntityTab::Record)
                selectTab(tab);
        });
        // Each tab as wide as its label asks, in proportion: a long caption gets the room.
        layout->addWidget(button, button->fontMetrics().horizontalAdvance(button->text()) + 12);
        m_tabButtons.append(button);
    }
    return bar;
}

// Choosing the tab already shown is not skipped: it clears the error and notice and loads a
// sub-record tab again. An index out of range changes nothing.
void EntityForm::selectTab(int tab) {
    if (tab < 0 || tab >= EntityTab::Count)
        return;
    m_selectedTab = tab;
    m_tabError.clear();
    m_tabNotice.clear();
    m_tabLoading = false;
    refresh();
    if (EntitySubRecords::isSubRecordTab(tab))
        loadTab(tab);
}

// Safe to repeat, as it derives everything from the members; call it after changing m_selectedTab,
// m_saving or m_loadingLookups.
void EntityForm::refresh() {
    for (int tab = 0; tab < m_tabButtons.size(); ++tab) {
        const bool selected = tab == m_selectedTab;
        const bool greyed = m_request.isNew && tab != EntityTab::Record;
        m_tabButtons.at(tab)->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid #9CCBD5;"
                           " border-top-left-radius: 8px; border-top-right-radius: 8px;"
                           " border-bottom-left-radius: 0; border-bottom-right-radius: 0; padding: 0 2px; }")
                .arg(selected ? QStringLiteral("#247C8E") : QStringLiteral("#DCEFF3"),
                     selected ? QStringLiteral("white")
                              : (greyed ? QStringLiteral("#7AA0A8") : QStringLiteral("#164E63"))));
    }
    // The sub-record tabs share page 1, which refreshSubRecordPanel() then adapts to the selected
    // tab.
    const int page = m_selectedTab == EntityTab::Record ? 0 : m_selectedTab == EntityTab::Map ? 2 : 1;
    // The stack is as tall as the page it shows, not as its tallest page.
    for (int i = 0; i < m_panels->count(); ++i)
        m_panels->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_panels->setCurrentIndex(page);
    m_backButton->setEnabled(!m_saving);
    m_saveButton->setEnabled(!m_saving);
    m_saveButton->setText(m_saving ? QStringLiteral("…")
                                   : (m_request.isNew ? QStringLiteral("Criar cliente")
                                                      : QStringLiteral("Alterar cliente")));
    for (QCheckBox* box : m_boxes)
        box->setEnabled(!m_saving);
    for (QAbstractButton* button : m_refreshButtons)
        button->setEnabled(!m_saving && !m_loadingLookups);
    refreshLookupInputs();
    if (m_selectedTab == EntityTab::Map)
        refreshMapPanel();
    else if (m_selectedTab != EntityTab::Record)
        refreshSubRecordPanel();
}

void EntityForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideTabs();
}

void EntityForm::elideTabs() {
    for (int tab = 0; tab < m_tabButtons.size(); ++tab) {
        QPushButton* button = m_tabButtons.at(tab);
        const QString label = EntitySubRecords::tabLabel(tab);
        button->setText(button->fontMetrics().elidedText(label, Qt::ElideRight, std::max(button->width() - 8, 10)));
    }
}

// Input fields come first, so what the user typed wins over a copy kept in a member. A key found
// nowhere gives an empty text.
QString EntityForm::text(const QString& key) const {
    for (const auto& [name, field] : m_fields) {
        if (name == key)
            return field->text();
    }
    const EntityRecordNames& named = EntityRecordTab::names();
    if (key == named.type)
        return m_type;
    if (key == named.colour)
        return m_colour;
    if (key == named.regime)
        return m_regime;
    return m_hiddenTexts.value(key);
}

// Goes through all record keys, not just the visible inputs, so hidden values are part of the
// result.
Row EntityForm::texts() const {
    Row all;
    for (const EntityRecordKey& key : EntityRecord::keys())
        all.insert(key.key, text(key.key));
    return all;
}

QString EntityForm::entityCode() const { return EntityRecord::entityCode(text(EntityRecordTab::names().code), m_request.record); }

// No entry for the tab gives nullopt, which callers can tell from an entry whose list is empty.
std::optional<QList<Row>> EntityForm::tabRows(int tab) const {
    if (!m_tabRows.contains(tab))
        return std::nullopt;
    return m_tabRows.value(tab);
}

QString EntityForm::snackText() const { return m_snack->shownText(); }

void EntityForm::showSnack(const QString& text) { m_snack->showText(text); }

QCoro::Task<void> EntityForm::save() {
    if (m_saving)
        co_return;
    bool valid = true;
    // The loop does not stop at the first bad field, so all messages appear together; a valid
    // field receives an empty text in place of its earlier message.
    for (const auto& [key, field] : m_fields) {
        const QString message = EntityRecord::validate(key, field->text());
        field->setErrorText(message);
        valid = valid && message.isEmpty();
    }
    if (!valid) {
        // Save can be pressed from any tab, so the record tab is brought forward to show the
        // messages.
        selectTab(EntityTab::Record);
        co_return;
    }
    // The form can be destroyed while a step is awaited; after each wait, self is tested before a
    // member is touched.
    QPointer<EntityForm> self(this);
    // Read once before the first wait, so the check and the save get the same record even if an
    // input changes meanwhile.
    const Row values = EntityRecord::values(texts(), m_type, m_active, m_private);
    m_saving = true;
    refresh();
    try {
        if (m_taxIdCheck) {
            QCoro::Task<QString> checking = m_taxIdCheck(values);
            const QString refused = co_await checking;
            if (!self)
                co_return;
            // A refusal is thrown so that it takes the same path as a failed save: the message is
            // shown and the callback is not reached.
            if (!refused.isEmpty())
                throw NorvaneException(refused, QStringLiteral("INVALID_REQUEST"), false);
        }
        QCoro::Task<Row> saving = m_request.callbacks.save(values);
        co_await saving;
    } catch (const std::exception&) {
        // A write without a reply may have been done: the text says what happens next.
        if (self)
            showSnack(WriteOutcome::failureText(std::current_exception(), m_request.isNew
                                                                              ? ErpEntities::createAdvice()
                                                                              : ErpEntities::updateAdvice()));
    }
    // Reached after success and failure alike, so the buttons come back in both cases, unless the
    // form is gone by then.
    if (self) {
        m_saving = false;
        refresh();
    }
}
