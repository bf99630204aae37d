/*
 * Runs the entity module of the workspace: it opens a row or an empty entity in a form and saves
 * what the form hands back. m_entity is the state the rest hangs on: while it is set, record()
 * reports an open entity, and clearing it before a host refresh leads back to the list. Saving is
 * a coroutine during which the page may be destroyed, so a QPointer is tested after a wait before
 * members are used again. A create that got no reply is remembered, and the next attempt searches
 * for the entity before creating it again.
 */
#include "screens/workspace/entities/workspace_entities_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <exception>
#include <optional>
#include <utility>

#include "screens/workspace/entities/entity_form.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_page_host.h"
#include "services/entities/entity_tax_id_service.h"
#include "services/erp/erp_entities.h"
#include "services/write_outcome.h"
#include "widgets/norvane_theme.h"
#include "widgets/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"

WorkspaceEntitiesPage::WorkspaceEntitiesPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent) {}

QWidget* WorkspaceEntitiesPage::listHeader() {
    // The header is made without a parent and anew at each call, so the receiver has to place it
    // in a widget or delete it.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("entityHeader"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Pesquisar"), header);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addSpacing(8);
    // The chips are shown as in the back office's other clients; choosing one changes
    // nothing ("Tudo" stays chosen).
    const QString chipSheet = QStringLiteral(
                                  "QPushButton { background: #FFFFFF; color: %1; border: 1px solid %2;"
                                  " border-radius: 8px; padding: 4px 12px; min-height: 20px; }"
                                  "QPushButton[chosen=\"true\"] { background: %3; border-color: %3; }")
                                  .arg(NorvaneTheme::onSurface().name(), NorvaneTheme::outline().name(),
                                       NorvaneTheme::primaryContainer().name());
    const QStringList chips = {QStringLiteral("Tudo"), QStringLiteral("Abertos"), QStringLiteral("Dívida"),
                               QStringLiteral("Vencidos")};
    auto* chipRow = new QWidget(header);
    auto* chipLayout = new WorkspaceFlowLayout(chipRow, 8);
    for (qsizetype i = 0; i < chips.size(); ++i) {
        auto* chip = new QPushButton(chips.at(i), chipRow);
        chip->setObjectName(QStringLiteral("entityChip%1").arg(i));
        // The property is set before the style sheet, so the [chosen="true"] rule already matches
        // the first chip when it is styled.
        chip->setProperty("chosen", i == 0);
        chip->setStyleSheet(chipSheet);
        // The chips can be reached with Tab, but a click on one does not take the focus from the
        // widget that has it.
        chip->setFocusPolicy(Qt::TabFocus);
        chipLayout->addWidget(chip);
    }
    chipRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(chipRow, 1);
    auto* add = new QPushButton(WorkspaceIcons::icon(WorkspaceIcon::Plus, NorvaneTheme::primary()),
                                QStringLiteral("NOVO"), header);
    add->setObjectName(QStringLiteral("entityNew"));
    add->setProperty("variant", QStringLiteral("outlined"));
    connect(add, &QPushButton::clicked, this, [this] { newEntity(); });
    layout->addWidget(add);
    return header;
}

Row WorkspaceEntitiesPage::listFields(int) const { return ErpEntities::listFields(); }

std::optional<ErpRecord> WorkspaceEntitiesPage::record(int module) const {
    // The entity belongs to this one module; for another module number the answer is empty even
    // while an entity is open.
    if (module == WorkspaceModules::entities && m_entity)
        return ErpRecord{*m_entity, m_entityIsNew};
    return std::nullopt;
}

std::optional<ErpRecordKind> WorkspaceEntitiesPage::recordKind(int) const { return ErpRecordKind::Entity; }

void WorkspaceEntitiesPage::open(int, const Row& row) {
    if (ErpEntities::code(row).isEmpty()) {
        // A row without a code opens the form for a new entity with the row's values.
        showEntity(row, true);
        return;
    }
    // The form is filled from the record that the read returns, not from the list row. It opens
    // with isNew false, so a later save is sent as a change and not as a create.
    openRead(ErpEntities::read(host().pageService(), host().pageSession(), row),
             [this](const Row& record) { showEntity(record, false); });
}

namespace {

// A tax number that its country's own rule rejects is refused before the save when the
// user typed or changed it; the register (VIES) is not asked here.
QCoro::Task<QString> refuseInvalidTaxId(Row read, bool isNew, Row record) {
    // Both the values as read and the values about to be saved go in, because the check has to
    // tell a changed country or number from an untouched one. The rows are parameters by value, so
    // the coroutine owns them for as long as it runs.
    co_return EntityTaxIdService::changedRefusal(read.value(u"Pais"), read.value(u"Contribuinte"),
                                                 record.value(u"Pais"), record.value(u"Contribuinte"), isNew);
}

}  // namespace

QWidget* WorkspaceEntitiesPage::recordForm(const WorkspaceRecordRequest& request) {
    if (request.kind != ErpRecordKind::Entity)
        return nullptr;
    auto* form = new EntityForm(request, host().pageService(), host().pageSession());
    // The record as it was when the form was built is copied into the check, so edits in the form
    // do not shift what they are compared with.
    form->setTaxIdCheck([read = request.record, isNew = request.isNew](Row record) {
        return refuseInvalidTaxId(read, isNew, std::move(record));
    });
    return form;
}

void WorkspaceEntitiesPage::showEntity(const Row& record, bool isNew) {
    // The members are set before the refresh, so a call to record() during it already gets the new
    // entity. The unsettled mark belongs to the entity shown before and must not make the first
    // save of this one search.
    m_entity = record;
    m_createUnsettled = false;
    m_entityIsNew = isNew;
    host().refreshPage();
    host().scrollPageToTop();
}

void WorkspaceEntitiesPage::newEntity() { showEntity(ErpEntities::newEntity(), true); }

// Unlike the close callback, this does not refresh the page.
void WorkspaceEntitiesPage::closeRecords() { m_entity.reset(); }

WorkspaceRecordCallbacks WorkspaceEntitiesPage::callbacks(ErpRecordKind) {
    // The callbacks can be called after the page is destroyed. They hold a QPointer rather than
    // this, so save then answers with pageGone() and close does nothing.
    const QPointer<WorkspaceEntitiesPage> self(this);
    WorkspaceRecordCallbacks callbacks;
    callbacks.execute = executeCallback();
    callbacks.query = lookupCallback();
    callbacks.save = [self](Row values) { return self ? self->saveEntity(std::move(values)) : pageGone(); };
    // Back returns to the list without reloading it.
    callbacks.close = [self] {
        if (!self)
            return;
        self->m_entity.reset();
        self->host().refreshPage();
    };
    return callbacks;
}

QCoro::Task<Row> WorkspaceEntitiesPage::saveEntity(Row values) {
    QPointer<WorkspaceEntitiesPage> self(this);
    // Copied before the first wait, since another entity may be opened while this save is
    // suspended and change the member.
    const bool create = m_entityIsNew;
    if (create && m_createUnsettled) {
        // The last create got no reply and may have made the entity: look for it first.
        QCoro::Task<std::optional<Row>> finding =
            ErpEntities::findCreated(host().pageService(), host().pageSession(), values);
        const std::optional<Row> found = co_await finding;
        if (!self)
            co_return values;
        // The entity from the earlier attempt exists, so no second one is created. The page
        // switches to the stored record as an existing entity, and the values typed in the form
        // are not written by this call.
        if (found) {
            m_createUnsettled = false;
            showEntity(*found, false);
            host().showPageMessage(ErpEntities::foundText(*found));
            QCoro::Task<void> listing = host().reloadList();
            co_await listing;
            co_return values;
        }
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<void> saving = ErpEntities::save(host().pageService(), host().pageSession(), values, create);
        co_await saving;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        // The mark is kept once set. If the first create gets no reply and the second is refused
        // outright, the first may still have gone through, so the third attempt searches as well.
        // It is cleared when the entity is found or when showEntity opens another record.
        if (self && create)
            m_createUnsettled = m_createUnsettled || WriteOutcome::unknown(failure);
        // The failure goes on to whoever awaits the save. m_entity is left set, so the form's
        // entity stays open for another try.
        std::rethrow_exception(failure);
    }
    if (self) {
        // The entity is closed before the list is reloaded, so the user is back on the list while
        // the reload runs.
        m_entity.reset();
        host().refreshPage();
        host().showPageMessage(ErpEntities::savedText(create));
        QCoro::Task<void> listing = host().reloadList();
        co_await listing;
    }
    co_return values;
}
