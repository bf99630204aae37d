#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/lookup_value.h"
#include "screens/workspace_record_form.h"
#include "screens/workspace_module_model.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;
class NvValueList;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;
class WorkspaceDashboard;
class WorkspaceDrawer;
class WorkspaceElidedLabel;

namespace WorkspaceModules {
struct TopShortcut;
}

// The workspace of one company, the main screen after login: a left rail, a sliding
// drawer of modules, a top bar (module title, "TPV" and "IA", shortcuts, company and
// user, refresh, exit) and one content panel with the selected module's filter bar and
// list. It lives until the user logs out or the back-office session ends; both close the
// page, which shows the login again. The screen neither creates nor closes the client; it
// hands the client and the session to the pages it opens.
//
// The content panel of a module other than "Dívida / Recibo" is in one of these states:
// loading (a thin progress bar over the last content), an error card with "Tentar
// novamente", asking for a filter, empty, the list or the dashboard, or the form of an
// open record.
//
// Lists load page by page (load()). Every load, debounce start, module change and logout
// raises the request generation; an answer is applied only while the generation it was
// started with is still current, so an overtaken answer is dropped whole.
class WorkspaceScreen : public QWidget {
    Q_OBJECT

public:
    // From this window width "TPV" and "IA" are text buttons, below it icon buttons.
    static constexpr int textButtonsWidth = 600;
    // The pause after the last keystroke before the list reloads.
    static constexpr int searchDelayMs = 400;
    // The module tables are at least this wide and scroll sideways in less room.
    static constexpr int minimumTableWidth = 1040;
    // The catalogue list never shows more rows than this (and asks for no more).
    static constexpr int catalogRowLimit = 20;
    static constexpr int scrollToTopMs = 220;

    WorkspaceScreen(NorvaneService* service, NorvaneSession session, QWidget* parent = nullptr);
    ~WorkspaceScreen() override;

    const NorvaneSession& session() const { return m_session; }

    // The list state as the screen shows it.
    int moduleIndex() const { return m_moduleIndex; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }
    const QList<Row>& rows() const { return m_rows; }
    int total() const { return m_total; }
    int page() const { return m_page; }
    quint64 generation() const { return m_generation; }
    QString searchText() const;
    QString catalogCategory() const { return m_catalogCategory; }
    const QList<LookupValue>& catalogCategories() const { return m_catalogCategories; }
    bool hasOpenRecord() const;
    WorkspaceModuleModel* moduleModel() const { return m_model; }

    // The open record of the selected module (none while its list is shown), whether it
    // is a new one, the key of its form and the form itself.
    std::optional<Row> openRecord() const;
    bool openRecordIsNew() const;
    QString recordFormKey() const;
    QWidget* recordForm() const { return m_recordForm; }

    // The forms of the records: until a kind has one, its records show in the generic
    // read-only record view.
    void setFormFactory(WorkspaceRecordKind kind, WorkspaceRecordFormFactory factory);

    // The document header of a list row completed by its read: the read's fields over
    // the row's, keeping the row's customer name when the read names nobody.
    static Row mergeDocumentHeader(const Row& row, const Row& read);

signals:
    // A list load has ended (applied, turned into an empty list or an error, or dropped)
    // and the screen shows its outcome.
    void loadFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A module's filter bar and the place in it that takes the search field.
    struct FilterBar {
        QWidget* widget = nullptr;
        QBoxLayout* searchSlot = nullptr;
        QString searchLabel;
    };

    // --- frame, selection, pages (workspace_screen.cpp) ---------------------------------
    void build();
    QWidget* rail();
    QWidget* topBar();
    QWidget* contentPanel();
    void select(int index, bool drawer = false);
    void logout(bool drawer = false);
    void openShortcut(const WorkspaceModules::TopShortcut& shortcut);
    void openAi();
    void openToolPage(const QString& objectName, const QString& title, const QString& message);
    QCoro::Task<void> openPos();
    QCoro::Task<std::optional<bool>> showPosPage();
    QCoro::Task<void> runPos();
    QCoro::Task<void> sessionEnded();
    void scrollContentToTop(bool animated);

    // --- lists (workspace_screen_lists.cpp) ---------------------------------------------
    QCoro::Task<void> load(bool more = false);
    void startLoad(bool more = false);
    void delayedLoad();
    Row moduleFields() const;
    QList<WorkspaceTableColumn> moduleColumns() const;
    QString tableValue(const Row& row, const WorkspaceTableColumn& column) const;
    void applyAnswer(const QList<Row>& answer, bool more, int requestedPage);
    void stopWithoutRequest();
    void replaceRows(QList<Row> rows);
    void refresh();
    void refreshBody();
    void fitColumns();
    QWidget* nvModuleTable();
    QWidget* entityHeader();
    FilterBar searchBlock();
    QWidget* plainSearch(const QString& label, FilterBar* bar);
    static QWidget* nvPaper(QWidget* content);
    QPushButton* nvButton(const QString& label, std::function<void()> action, bool secondary = false);
    void clearSearch();

    // --- filter bars and module preparation (workspace_screen_modules.cpp) --------------
    FilterBar moduleFilterPanel(int module);
    void showFilterBar();
    FilterBar catalogFilterPanel();
    FilterBar categoryFilterPanel();
    FilterBar documentFilterPanel(int module);
    FilterBar accountFilterPanel();
    void refreshCatalogFilter();
    QCoro::Task<void> prepareCatalog();
    QCoro::Task<void> loadCatalogCategories();
    void newCatalog();
    void newCategory();
    QCoro::Task<void> prepareDocuments();
    static QString documentTypeCode(const QString& text);
    QString documentTypeDescription(const Row& row) const;
    bool documentRowMatchesType(const Row& row, const QString& typeText) const;
    void setDefaultAccountDates();
    QCoro::Task<void> prepareAccountCurrent();
    // --- records (workspace_screen_records.cpp) -----------------------------------------
    void details(const Row& row);
    QCoro::Task<void> openDocument(Row row);
    QCoro::Task<void> openReadOnly(Row row);
    QCoro::Task<void> openEntity(Row row);
    QCoro::Task<void> openCatalog(Row row);
    void entityEditor(const Row& record, bool isNew);
    void openCategory(const Row& record, bool isNew);
    void newEntity();
    void closeDocumentForm();
    void closeRecord();
    QScrollArea* recordPanel();
    void refreshRecordPanel();
    void dropRecordForm();
    std::optional<WorkspaceRecordRequest> recordRequest();
    WorkspaceRecordCallbacks recordCallbacks(WorkspaceRecordKind kind);
    QCoro::Task<QList<Row>> lookup(QString action, QString text);
    QCoro::Task<QList<Row>> queryRows(QString action, QString text);
    QCoro::Task<QList<Row>> executeRows(QString action, QString query, Row fields, bool includeEmptyFields);
    QCoro::Task<Row> saveDocument(Row fields);
    QCoro::Task<Row> saveEntity(Row values);
    QCoro::Task<Row> saveCatalog(Row record);
    QCoro::Task<Row> saveCategory(Row record);
    QCoro::Task<Row> saveAndList(QString action, QString key, Row record,
                                 std::optional<Row> WorkspaceScreen::*open);
    void showSnackBar(const QString& text);

    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;

    // The list state.
    int m_moduleIndex = 0;
    quint64 m_generation = 0;
    int m_page = 0;
    int m_total = 0;
    bool m_loading = true;  // the first frame already shows the progress bar
    std::optional<QString> m_error;
    QList<Row> m_rows;
    QTimer m_debounce;
    bool m_sessionEnding = false;

    // The catalogue filter.
    QString m_catalogCategory;
    QList<LookupValue> m_catalogCategories;
    bool m_loadingCatalogCategories = false;

    // The document filter (its bar belongs to the documents module).
    QString m_documentEntity;
    QString m_documentView = QStringLiteral("<Todos>");
    QString m_documentType = QStringLiteral("<Todos>");
    QList<LookupValue> m_documentTypeOptions;

    // The current-account filter (its panel belongs to the finance module).
    QString m_accountCustomer;
    QString m_accountStart;
    QString m_accountEnd;
    QString m_accountCurrency = QStringLiteral("EUR");
    QString m_accountAddress = QStringLiteral("%");
    bool m_loadingAccountAddresses = false;

    // The open records; while one is set its form stands in place of the list.
    std::optional<Row> m_documentRecord;
    bool m_documentIsNew = false;
    std::optional<Row> m_entityRecord;
    bool m_entityIsNew = false;
    std::optional<Row> m_catalogRecord;
    bool m_catalogIsNew = false;
    std::optional<Row> m_categoryRecord;
    bool m_categoryIsNew = false;
    std::optional<Row> m_readOnlyRecord;
    QString m_readOnlyTitle;

    // Widgets.
    WorkspaceModuleModel* m_model = nullptr;
    WorkspaceDrawer* m_drawer = nullptr;
    WorkspaceElidedLabel* m_title = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_filterArea = nullptr;
    QHash<int, FilterBar> m_filterBars;
    int m_shownFilterBar = -1;
    QLineEdit* m_search = nullptr;
    QProgressBar* m_progress = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorLabel = nullptr;
    QWidget* m_messagePage = nullptr;
    QLabel* m_messageLabel = nullptr;
    QScrollArea* m_dashboardScroll = nullptr;
    WorkspaceDashboard* m_dashboard = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_entityHeader = nullptr;
    QLabel* m_resultCount = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_loadMore = nullptr;
    QScrollArea* m_recordPage = nullptr;
    QPointer<QWidget> m_recordForm;
    QString m_recordFormKey;
    QHash<int, WorkspaceRecordFormFactory> m_formFactories;
    QLabel* m_snackBar = nullptr;
    QTimer m_snackTimer;
    QWidget* m_debtPage = nullptr;
    NvValueList* m_categoryList = nullptr;
    int m_categoryTrailing = -1;  // what the category list shows at its end: 1 busy, 0 refresh
};
