// What belongs to single modules: their filter bars, the preparation each one runs when
// it is selected, the catalogue categories, the document-type rules the document list
// applies and the current-account dates.

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"
#include "screens/workspace_modules.h"
#include "screens/workspace_paper.h"
#include "screens/workspace_screen.h"
#include "services/clock.h"
#include "services/erp/erp_catalog.h"
#include "services/erp/erp_current_account.h"
#include "services/format_exception.h"
#include "services/norvane_exception.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"

namespace {

QLabel* note(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    label->setPalette(palette);
    return label;
}

}  // namespace

// --- filter bars -----------------------------------------------------------------------

WorkspaceScreen::FilterBar WorkspaceScreen::moduleFilterPanel(int module) {
    switch (module) {
        case WorkspaceModules::documents:
        case WorkspaceModules::debtReceipt:
        case WorkspaceModules::documentSearch:
            return documentFilterPanel(module);
        case WorkspaceModules::catalog:
            return catalogFilterPanel();
        case WorkspaceModules::categories:
            return categoryFilterPanel();
        case WorkspaceModules::currentAccount:
            return accountFilterPanel();
        default:
            return searchBlock();
    }
}

void WorkspaceScreen::showFilterBar() {
    const int module = m_moduleIndex;
    const bool visible = module != WorkspaceModules::home && module != WorkspaceModules::debtReceipt &&
                         ErpModules::implemented(module) && !hasOpenRecord();
    if (visible && m_shownFilterBar != module) {
        if (m_filterBars.contains(m_shownFilterBar))
            m_filterBars.value(m_shownFilterBar).widget->hide();
        if (!m_filterBars.contains(module)) {
            FilterBar bar = moduleFilterPanel(module);
            bar.widget->setParent(m_filterArea);
            m_filterArea->layout()->addWidget(bar.widget);
            m_filterBars.insert(module, bar);
        }
        const FilterBar bar = m_filterBars.value(module);
        // The one search field moves into the bar of the module shown.
        if (bar.searchSlot) {
            bar.searchSlot->addWidget(m_search);
            m_search->setPlaceholderText(bar.searchLabel);
            m_search->setAccessibleName(bar.searchLabel);
            m_search->show();
        } else {
            m_search->hide();
        }
        bar.widget->show();
        m_shownFilterBar = module;
    }
    m_filterArea->setVisible(visible);
}

WorkspaceScreen::FilterBar WorkspaceScreen::catalogFilterPanel() {
    FilterBar bar;
    auto* content = new QWidget;
    auto* flow = new WorkspaceFlowLayout(content);
    flow->addWidget(plainSearch(QStringLiteral("Pesquisar catálogo"), &bar));

    m_categoryList = new NvValueList(content);
    m_categoryList->setObjectName(QStringLiteral("catalogCategory"));
    NvFieldDecoration field = decoration(QStringLiteral("Categoria"));
    field.prefixIcon = WorkspaceIcons::icon(WorkspaceIcon::Shapes, NorvaneTheme::outline());
    m_categoryList->setFieldDecoration(field);
    m_categoryList->setFixedWidth(280);
    flow->addWidget(m_categoryList);

    QPushButton* search = nvButton(QStringLiteral("Pesquisar"), [this] { startLoad(); });
    search->setObjectName(QStringLiteral("catalogSearch"));
    flow->addWidget(search);
    QPushButton* add = nvButton(QStringLiteral("NOVO"), [this] { newCatalog(); });
    add->setObjectName(QStringLiteral("catalogNew"));
    flow->addWidget(add);

    bar.widget = nvPaper(content);
    bar.widget->setObjectName(QStringLiteral("catalogFilterPanel"));
    m_categoryTrailing = -1;
    return bar;
}

void WorkspaceScreen::refreshCatalogFilter() {
    if (!m_categoryList)
        return;
    QList<NvValueEntry> entries;
    QVariant value;
    const QString chosen = m_catalogCategory.trimmed();
    for (const LookupValue& category : m_catalogCategories) {
        entries.append(NvValueEntry{category.code, category.description});
        if (!value.isValid() && category.code == chosen)
            value = category.code;
    }
    const QList<NvValueEntry> current = m_categoryList->entries();
    bool same = current.size() == entries.size();
    for (qsizetype i = 0; same && i < entries.size(); ++i)
        same = current.at(i).value == entries.at(i).value && current.at(i).label == entries.at(i).label;
    if (!same)
        m_categoryList->setEntries(entries);
    m_categoryList->setValue(value);

    const int trailing = m_loadingCatalogCategories ? 1 : 0;
    if (trailing == m_categoryTrailing)
        return;
    m_categoryTrailing = trailing;
    if (m_loadingCatalogCategories) {
        m_categoryList->setChangeCallback({});
        auto* busy = new BusyIndicator(nullptr, 16);
        busy->setObjectName(QStringLiteral("categoriesBusy"));
        m_categoryList->setTrailingWidget(busy);
        return;
    }
    m_categoryList->setChangeCallback([this](const QVariant& chosenValue) {
        m_catalogCategory = chosenValue.isValid() ? chosenValue.toString() : QString();
        startLoad();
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

WorkspaceScreen::FilterBar WorkspaceScreen::categoryFilterPanel() {
    FilterBar bar;
    auto* content = new QWidget;
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QStringLiteral("Categorias activas da empresa"), content);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 1);
    QPushButton* add = nvButton(QStringLiteral("NOVO"), [this] { newCategory(); });
    add->setObjectName(QStringLiteral("categoryNew"));
    layout->addWidget(add);
    bar.widget = nvPaper(content);
    bar.widget->setObjectName(QStringLiteral("categoryFilterPanel"));
    return bar;
}

WorkspaceScreen::FilterBar WorkspaceScreen::documentFilterPanel(int module) {
    FilterBar bar;
    auto* content = new QWidget;
    auto* flow = new WorkspaceFlowLayout(content);
    if (module == WorkspaceModules::documentSearch) {
        flow->addWidget(plainSearch(QStringLiteral("Pesquisar documento"), &bar));
        QPushButton* search = nvButton(QStringLiteral("Pesquisar"), [this] { startLoad(); });
        search->setObjectName(QStringLiteral("documentSearchButton"));
        flow->addWidget(search);
    } else {
        // The customer and document-type choices and "NOVO" belong to the documents
        // module's own bar; until it exists the list loads for every customer and type.
        flow->addWidget(plainSearch(QStringLiteral("Pesquisar"), &bar));
        QLabel* pending = note(
            QStringLiteral("A escolha de cliente e de tipo de documento e o novo documento ainda não estão "
                           "disponíveis."),
            content);
        pending->setObjectName(QStringLiteral("documentFilterPending"));
        pending->setMinimumWidth(260);
        pending->setMaximumWidth(520);
        flow->addWidget(pending);
    }
    bar.widget = nvPaper(content);
    bar.widget->setObjectName(QStringLiteral("documentFilterPanel"));
    return bar;
}

WorkspaceScreen::FilterBar WorkspaceScreen::accountFilterPanel() {
    // The current-account filter (customer, address, currency, dates) belongs to the
    // finance module; without it no customer can be chosen and the list stays empty.
    FilterBar bar;
    bar.widget = nvPaper(note(QStringLiteral("A conta corrente ainda não está disponível.")));
    bar.widget->setObjectName(QStringLiteral("accountFilterPanel"));
    return bar;
}

// --- catalogue -------------------------------------------------------------------------

QCoro::Task<void> WorkspaceScreen::prepareCatalog() {
    QPointer<WorkspaceScreen> self(this);
    if (m_catalogCategories.isEmpty()) {
        QCoro::Task<void> loading = loadCatalogCategories();
        co_await loading;
        // The user may have left the catalogue meanwhile: its list is not loaded then.
        if (!self || m_moduleIndex != WorkspaceModules::catalog)
            co_return;
    }
    if (m_catalogCategory.trimmed().isEmpty() && !m_catalogCategories.isEmpty())
        m_catalogCategory = m_catalogCategories.first().code;
    QCoro::Task<void> listing = load();
    co_await listing;
}

QCoro::Task<void> WorkspaceScreen::loadCatalogCategories() {
    if (m_loadingCatalogCategories)
        co_return;
    QPointer<WorkspaceScreen> self(this);
    m_loadingCatalogCategories = true;
    refresh();

    QList<LookupValue> categories;
    try {
        QCoro::Task<QList<LookupValue>> reading = ErpCatalog::readCategories(m_service, m_session);
        categories = co_await reading;
    } catch (const NorvaneException&) {
        // Without categories the catalogue asks for a search text instead.
    } catch (const FormatException&) {
    }
    if (!self)
        co_return;
    m_catalogCategories = categories;
    m_loadingCatalogCategories = false;
    refresh();
}

void WorkspaceScreen::newCatalog() {
    m_catalogRecord = ErpCatalog::newArticle(m_catalogCategory);
    m_catalogIsNew = true;
    refresh();
    scrollContentToTop(true);
}

void WorkspaceScreen::newCategory() { openCategory(ErpCatalog::newCategory(), true); }

// --- documents -------------------------------------------------------------------------

QCoro::Task<void> WorkspaceScreen::prepareDocuments() {
    // The customers with open documents and the document types are loaded by the
    // documents module's bar; without it the list loads with no customer and "<Todos>".
    QCoro::Task<void> listing = load();
    co_await listing;
}

// --- current account -------------------------------------------------------------------

void WorkspaceScreen::setDefaultAccountDates() {
    const ErpCurrentAccount::Dates dates = ErpCurrentAccount::defaultDates(Clock::currentDateTime().date());
    m_accountStart = dates.start;
    m_accountEnd = dates.end;
}

QCoro::Task<void> WorkspaceScreen::prepareAccountCurrent() {
    // The account currencies and customers are loaded by the current-account filter of
    // the finance module. The results start empty; the list loads when the user searches.
    ++m_generation;
    m_debounce.stop();
    replaceRows({});
    m_total = 0;
    m_page = 0;
    m_loading = false;
    refresh();
    co_return;
}
