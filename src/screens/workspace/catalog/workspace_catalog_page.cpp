/*
 * Runs the workspace's article catalogue and its categories: the filter bars, the categories that
 * narrow the article list, and the opening, closing and saving of records. The page holds the
 * state and the host is told to show it, so methods change their members first and then call
 * host().refreshPage(). The open record is what m_article or m_categoryRecord holds, and record()
 * reports it. Forms reach back through callbacks(), and a successful save clears the record and
 * reloads the list. Coroutines that use the page after a wait test a QPointer first, as it may be
 * gone.
 */
#include "screens/workspace/catalog/workspace_catalog_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <exception>
#include <utility>

#include "screens/workspace/catalog/catalog_form_dialog.h"
#include "screens/workspace/catalog/category_form_dialog.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_page_host.h"
#include "services/base/norvane_log.h"
#include "services/erp/erp_catalog.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"

WorkspaceCatalogPage::WorkspaceCatalogPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent) {}

WorkspaceFilterBar WorkspaceCatalogPage::filterBar(int module, const QString&) {
    WorkspaceFilterBar bar;
    // The categories' bar has no search or category choice, so it returns early and leaves
    // m_categoryList and m_categoryTrailing as they are.
    if (module == WorkspaceModules::categories) {
        auto* content = new QWidget;
        auto* layout = new QHBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(QStringLiteral("Categorias activas da empresa"), content);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text, 1);
        QPushButton* add = WorkspaceFilterBar::button(QStringLiteral("NOVO"), this, [this] {
            showCategory(ErpCatalog::newCategory(), true);
        });
        add->setObjectName(QStringLiteral("categoryNew"));
        layout->addWidget(add);
        bar.widget = WorkspaceFilterBar::paper(content);
        bar.widget->setObjectName(QStringLiteral("categoryFilterPanel"));
        return bar;
    }

    auto* content = new QWidget;
    auto* flow = new WorkspaceFlowLayout(content);
    flow->addWidget(WorkspaceFilterBar::searchSlotFor(QStringLiteral("Pesquisar catálogo"), &bar));

    m_categoryList = new NvValueList(content);
    m_categoryList->setObjectName(QStringLiteral("catalogCategory"));
    NvFieldDecoration field = decoration(QStringLiteral("Categoria"));
    field.prefixIcon = WorkspaceIcons::icon(WorkspaceIcon::Shapes, NorvaneTheme::outline());
    m_categoryList->setFieldDecoration(field);
    m_categoryList->setFixedWidth(280);
    flow->addWidget(m_categoryList);

    QPushButton* search =
        WorkspaceFilterBar::button(QStringLiteral("Pesquisar"), this, [this] { host().startListLoad(); });
    search->setObjectName(QStringLiteral("catalogSearch"));
    flow->addWidget(search);
    QPushButton* add = WorkspaceFilterBar::button(QStringLiteral("NOVO"), this, [this] { newArticle(); });
    add->setObjectName(QStringLiteral("catalogNew"));
    flow->addWidget(add);

    bar.widget = WorkspaceFilterBar::paper(content);
    bar.widget->setObjectName(QStringLiteral("catalogFilterPanel"));
    // refreshFilter() computes 0 or 1, so -1 matches neither and its next run equips the new list
    // with a callback and a trailing widget. With a 0 kept from an earlier bar it would return
    // early, and the new list would have no reload button.
    m_categoryTrailing = -1;
    return bar;
}

void WorkspaceCatalogPage::refreshFilter() {
    // There is nothing to fill until filterBar() has built the catalogue's bar.
    if (!m_categoryList)
        return;
    QList<NvValueEntry> entries;
    QVariant value;
    const QString chosen = m_category.trimmed();
    for (const LookupValue& category : m_categories) {
        entries.append(NvValueEntry{category.code, category.description});
        // The first category with the chosen code gives the value. A code that is not in the list
        // leaves it invalid, so nothing is shown as chosen.
        if (!value.isValid() && category.code == chosen)
            value = category.code;
    }
    // The entries are replaced only when a code or a description differs. The size test comes
    // first and keeps current.at(i) in range.
    const QList<NvValueEntry> current = m_categoryList->entries();
    bool same = current.size() == entries.size();
    for (qsizetype i = 0; same && i < entries.size(); ++i)
        same = current.at(i).value == entries.at(i).value && current.at(i).label == entries.at(i).label;
    if (!same)
        m_categoryList->setEntries(entries);
    // Set even when the entries are the same, because the chosen category can change without them,
    // as when prepareCatalog() picks the first one.
    m_categoryList->setValue(value);

    const int trailing = m_loadingCategories ? 1 : 0;
    // The callback and the trailing widget depend only on whether categories are loading, so they
    // are rebuilt only when that changes.
    if (trailing == m_categoryTrailing)
        return;
    m_categoryTrailing = trailing;
    // During the load the busy sign takes the place of the reload button, and a choice is not
    // taken up.
    if (m_loadingCategories) {
        m_categoryList->setChangeCallback({});
        auto* busy = new BusyIndicator(nullptr, 16);
        busy->setObjectName(QStringLiteral("categoriesBusy"));
        m_categoryList->setTrailingWidget(busy);
        return;
    }
    m_categoryList->setChangeCallback([this](const QVariant& chosenValue) {
        // A cleared choice comes as an invalid value and is stored as an empty category.
        m_category = chosenValue.isValid() ? chosenValue.toString() : QString();
        host().startListLoad();
    });
    auto* reload = new QToolButton;
    reload->setObjectName(QStringLiteral("refreshCategories"));
    reload->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Refresh, NorvaneTheme::onSurface()));
    reload->setIconSize(QSize(18, 18));
    reload->setAutoRaise(true);
    reload->setToolTip(QStringLiteral("Atualizar categorias"));
    reload->setAccessibleName(QStringLiteral("Atualizar categorias"));
    connect(reload, &QToolButton::clicked, this, [this] { prepareCatalog(); });
    m_categoryList->setTrailingWidget(reload);
}

void WorkspaceCatalogPage::prepare(int module) {
    if (module == WorkspaceModules::catalog)
        prepareCatalog();
    else
        WorkspaceModulePage::prepare(module);
}

void WorkspaceCatalogPage::leave() {
    // Only the choice is forgotten. m_categories stays, so the next visit needs no new read and
    // prepareCatalog() starts from the first category again.
    m_category.clear();
    closeRecords();
}

Row WorkspaceCatalogPage::listFields(int module) const {
    return module == WorkspaceModules::catalog ? ErpCatalog::listFields(m_category) : Row();
}

QCoro::Task<void> WorkspaceCatalogPage::prepareCatalog() {
    QPointer<WorkspaceCatalogPage> self(this);
    // Categories already held are used as they are. An empty list, which is also what a failed
    // read leaves, is asked for again.
    if (m_categories.isEmpty()) {
        QCoro::Task<void> loading = loadCategories();
        co_await loading;
        // The user may have left the catalogue meanwhile: its list is not loaded then.
        if (!self || host().selectedModule() != WorkspaceModules::catalog)
            co_return;
    }
    // The list needs a category to start from, so the first one is taken when none is chosen.
    // Without categories m_category stays empty and the list is loaded all the same.
    if (m_category.trimmed().isEmpty() && !m_categories.isEmpty())
        m_category = m_categories.first().code;
    QCoro::Task<void> listing = host().reloadList();
    co_await listing;
}

QCoro::Task<void> WorkspaceCatalogPage::loadCategories() {
    // One read at a time: a further call returns at once and does not wait for the running one.
    if (m_loadingCategories)
        co_return;
    QPointer<WorkspaceCatalogPage> self(this);
    // Set before the refresh, so that the filter shows the busy sign while the read runs.
    m_loadingCategories = true;
    host().refreshPage();

    QList<LookupValue> categories;
    try {
        QCoro::Task<QList<LookupValue>> reading = ErpCatalog::readCategories(host().pageService(), host().pageSession());
        categories = co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "catalogue categories not read, a search text asked for:"
                                   << NorvaneLog::currentFailure();
        // Any failure leaves no categories: the catalogue asks for a search text instead,
        // and the loading ends in every case.
        categories.clear();
    }
    if (!self)
        co_return;
    // The categories and the flag change together before the refresh, which then shows the new
    // entries and the reload button in one step.
    m_categories = categories;
    m_loadingCategories = false;
    host().refreshPage();
}

void WorkspaceCatalogPage::newArticle() { showArticle(ErpCatalog::newArticle(m_category), true, true); }

std::optional<ErpRecord> WorkspaceCatalogPage::record(int module) const {
    // The flag goes along with the record, and a record is reported only for its own module: an
    // open article does not show up under the categories.
    if (module == WorkspaceModules::catalog && m_article)
        return ErpRecord{*m_article, m_articleIsNew};
    if (module == WorkspaceModules::categories && m_categoryRecord)
        return ErpRecord{*m_categoryRecord, m_categoryIsNew};
    return std::nullopt;
}

std::optional<ErpRecordKind> WorkspaceCatalogPage::recordKind(int module) const {
    return module == WorkspaceModules::catalog ? ErpRecordKind::Catalog : ErpRecordKind::Category;
}

void WorkspaceCatalogPage::open(int module, const Row& row) {
    if (module == WorkspaceModules::categories) {
        // Categories open without a read.
        showCategory(row, false);
        return;
    }
    // A row without a reference cannot be read, so it opens as a new article with the values it
    // has. Any other row is read first, and the article is shown from that answer, not from the
    // list's row.
    if (ErpCatalog::reference(row).isEmpty()) {
        showArticle(row, true, false);
        return;
    }
    openRead(ErpCatalog::readArticle(host().pageService(), host().pageSession(), row),
             [this](const Row& record) { showArticle(record, false, true); });
}

void WorkspaceCatalogPage::showArticle(const Row& record, bool isNew, bool scroll) {
    // The record and its flag are set before the refresh, since record() hands them out as a pair.
    m_article = record;
    m_articleIsNew = isNew;
    host().refreshPage();
    if (scroll)
        host().scrollPageToTop();
}

void WorkspaceCatalogPage::showCategory(const Row& record, bool isNew) {
    m_categoryRecord = record;
    m_categoryIsNew = isNew;
    host().refreshPage();
    host().scrollPageToTop();
}

void WorkspaceCatalogPage::closeRecords() {
    m_article.reset();
    m_categoryRecord.reset();
}

WorkspaceRecordCallbacks WorkspaceCatalogPage::callbacks(ErpRecordKind kind) {
    // A form may call back after the page is gone, so the lambdas that use the page hold this
    // guarded pointer instead of a bare this.
    const QPointer<WorkspaceCatalogPage> self(this);
    WorkspaceRecordCallbacks callbacks;
    callbacks.execute = executeCallback();
    if (kind == ErpRecordKind::Catalog) {
        callbacks.query = queryCallback();
        callbacks.assistant = [self] {
            if (self)
                self->host().openAssistant();
        };
    } else {
        // The category form's look-ups go out as executes with the text as query.
        callbacks.query = [execute = executeCallback()](QString action, QString text) {
            return execute(std::move(action), std::move(text), Row());
        };
    }
    // Both branches give a task, so the form can await the result whether or not the page still
    // exists.
    callbacks.save = [self, kind](Row record) { return self ? self->save(kind, std::move(record)) : pageGone(); };
    // Back returns to the list without reloading it.
    callbacks.close = [self, kind] {
        if (!self)
            return;
        if (kind == ErpRecordKind::Catalog)
            self->m_article.reset();
        else
            self->m_categoryRecord.reset();
        self->host().refreshPage();
    };
    return callbacks;
}

QWidget* WorkspaceCatalogPage::recordForm(const WorkspaceRecordRequest& request) {
    if (request.kind == ErpRecordKind::Catalog)
        return new CatalogFormDialog(request, host().pageService(), host().pageSession());
    if (request.kind == ErpRecordKind::Category)
        return new CategoryFormDialog(request, host().pageService(), host().pageSession());
    return nullptr;
}

// Saves the article or category, closes its form and reads the list behind it again. A
// field that held a value when the record opened and is now empty is sent empty.
QCoro::Task<Row> WorkspaceCatalogPage::save(ErpRecordKind kind, Row record) {
    QPointer<WorkspaceCatalogPage> self(this);
    // The opened record and its flag are copied before the wait, because closing the form or
    // opening another record meanwhile changes the members.
    const std::optional<Row> opened = kind == ErpRecordKind::Catalog ? m_article : m_categoryRecord;
    const bool create = kind == ErpRecordKind::Catalog ? m_articleIsNew : m_categoryIsNew;
    QCoro::Task<void> saving = ErpCatalog::save(host().pageService(), host().pageSession(), kind,
                                                opened.value_or(Row()), record);
    // An exception leaves the coroutine here: the record stays open, the list is not reloaded, and
    // the form that awaits the save gets the error.
    co_await saving;
    if (self) {
        if (kind == ErpRecordKind::Catalog)
            m_article.reset();
        else
            m_categoryRecord.reset();
        // The record is already cleared, so the refresh no longer finds one open. The form that
        // awaits this save may be destroyed by it, which is why the form checks itself when it
        // resumes.
        host().refreshPage();
        host().showPageMessage(ErpCatalog::savedText(kind, create));
        QCoro::Task<void> listing = host().reloadList();
        co_await listing;
    }
    // The caller gets back the record it sent, also when the page went away during the save, since
    // the write has succeeded by then.
    co_return record;
}
