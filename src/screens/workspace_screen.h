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
#include "models/workspace_module_model.h"
#include "screens/workspace/workspace_filter_bar.h"
#include "screens/workspace/workspace_page_host.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/erp/erp_modules.h"
#include "services/erp/erp_records.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;
class WorkspaceCatalogPage;
class WorkspaceCurrentAccountPage;
class WorkspaceDashboard;
class WorkspaceDebtReceiptPage;
class WorkspaceDocumentsPage;
class WorkspaceDrawer;
class WorkspaceElidedLabel;
class WorkspaceEntitiesPage;
class WorkspaceModulePage;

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
// The shell hosts one module page per module (src/screens/workspace): the page holds the
// module's filter bar and filter, its preparation, its open record and the callbacks of
// its form; the shell keeps the frame, the list with its loads and the record panel.
//
// The content panel of a module other than "Dívida / Recibo" is in one of these states:
// loading (a thin progress bar over the last content), an error card with "Tentar
// novamente", asking for a filter, empty, the list or the dashboard, or the form of an
// open record.
//
// Lists load page by page (load()). Every load, debounce start, module change and logout
// raises the request generation; an answer is applied only while the generation it was
// started with is still current, so an overtaken answer is dropped whole.
class WorkspaceScreen : public QWidget, private WorkspacePageHost {
    Q_OBJECT

public:
    // From this window width "TPV" and "IA" are text buttons, below it icon buttons.
    static constexpr int textButtonsWidth = 600;
    // The pause after the last keystroke before the list reloads.
    static constexpr int searchDelayMs = 400;
    // The module tables are at least this wide and scroll sideways in less room.
    static constexpr int minimumTableWidth = 1040;
    // The catalogue list never shows more rows than this (and asks for no more).
    static constexpr int catalogRowLimit = ErpModules::catalogRowLimit;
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
    QString catalogCategory() const;
    const QList<LookupValue>& catalogCategories() const;
    bool hasOpenRecord() const;
    WorkspaceModuleModel* moduleModel() const { return m_model; }
    // The search field's debounce: single shot, searchDelayMs, restarted by every
    // keystroke; its timeout loads the list.
    QTimer* searchDebounce() { return &m_debounce; }

    // The open record of the selected module (none while its list is shown), whether it
    // is a new one, the key of its form and the form itself.
    std::optional<Row> openRecord() const;
    bool openRecordIsNew() const;
    QString recordFormKey() const;
    QWidget* recordForm() const { return m_recordForm; }

    // The forms of the records: until a kind has one, its records show in the generic
    // read-only record view.
    void setFormFactory(WorkspaceRecordKind kind, WorkspaceRecordFormFactory factory);

signals:
    // A list load has ended (applied, turned into an empty list or an error, or dropped)
    // and the screen shows its outcome.
    void loadFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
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

    // --- the module pages (workspace_screen_modules.cpp) --------------------------------
    WorkspaceModulePage* modulePage(int module) const;
    WorkspaceModulePage* selectedPage() const { return modulePage(m_moduleIndex); }
    void showFilterBar();
    // What the pages ask of the shell.
    QPointer<NorvaneService> pageService() const override;
    NorvaneSession pageSession() const override;
    QWidget* pageWidget() override;
    int selectedModule() const override;
    void startListLoad() override;
    QCoro::Task<void> reloadList() override;
    bool isListLoading() const override { return m_loading; }
    void clearList() override;
    void settleWithoutList() override;
    void refreshPage() override;
    void scrollPageToTop() override;
    void showPageMessage(const QString& text) override;
    void showListError(const QString& text) override;
    void openAssistant() override;

    // --- lists (workspace_screen_lists.cpp) ---------------------------------------------
    QCoro::Task<void> load(bool more = false);
    void startLoad(bool more = false);
    void delayedLoad();
    void applyAnswer(const QList<Row>& answer, bool more, int requestedPage);
    void stopWithoutRequest();
    void replaceRows(QList<Row> rows);
    void refresh();
    void refreshBody();
    void fitColumns();
    QWidget* nvModuleTable();
    void clearSearch();

    // --- records (workspace_screen_records.cpp) -----------------------------------------
    void details(const Row& row);
    QScrollArea* recordPanel();
    void refreshRecordPanel();
    void dropRecordForm();
    std::optional<WorkspaceRecordRequest> recordRequest();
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
    qsizetype m_answered = 0;  // the rows the loaded pages brought
    QTimer m_debounce;
    bool m_sessionEnding = false;

    // The module pages, by module index (several modules may share one page).
    WorkspaceModulePage* m_plainPage = nullptr;
    WorkspaceDocumentsPage* m_documentsPage = nullptr;
    WorkspaceEntitiesPage* m_entitiesPage = nullptr;
    WorkspaceCatalogPage* m_catalogPage = nullptr;
    WorkspaceCurrentAccountPage* m_accountPage = nullptr;
    WorkspaceDebtReceiptPage* m_debtReceiptPage = nullptr;

    // Widgets.
    WorkspaceModuleModel* m_model = nullptr;
    WorkspaceDrawer* m_drawer = nullptr;
    WorkspaceElidedLabel* m_title = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_filterArea = nullptr;
    QHash<int, WorkspaceFilterBar> m_filterBars;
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
};
