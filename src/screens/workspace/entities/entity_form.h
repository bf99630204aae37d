#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/lookup_value.h"
#include "screens/workspace/entities/entity_file_chooser.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/norvane_session.h"
#include "services/row.h"

class EntitySnackBar;
class NorvaneService;
class EntityGoogleMap;
struct EntityInput;
class EntityTextField;
class NvValueList;
class QAbstractButton;
class QCheckBox;
class QVariant;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

// The form of one customer, supplier or other party in the customers and suppliers
// module: the record tab "Ficha" with its four groups, nine tabs of sub-records and the
// map, and the buttons that go back and save. Its look-ups and sub-records are the steps
// of the entity record and sub-record units, sent through the workspace's client and
// session; the record itself is saved, and the form closed, through the workspace's
// callbacks.
class EntityForm : public QWidget {
    Q_OBJECT

public:
    EntityForm(const WorkspaceRecordRequest& request, QPointer<NorvaneService> service, NorvaneSession session,
               QWidget* parent = nullptr);
    ~EntityForm() override;

    // Hook for the tax-number check of the record (the workspace sets it): given the
    // record about to be saved, a message to show instead of saving, or an empty text.
    using TaxIdCheck = std::function<QCoro::Task<QString>(Row record)>;
    void setTaxIdCheck(TaxIdCheck check) { m_taxIdCheck = std::move(check); }

    // What the form shows, for the tests that drive it.
    QString text(const QString& key) const;
    QString entityType() const { return m_type; }
    bool isActive() const { return m_active; }
    bool isPrivate() const { return m_private; }
    bool isSaving() const { return m_saving; }
    bool isLoadingLookups() const { return m_loadingLookups; }
    QString entityCode() const;
    QList<LookupValue> lookup(const QString& name) const { return m_lookups.value(name); }
    int selectedTab() const { return m_selectedTab; }
    bool isTabLoading() const { return m_tabLoading; }
    QString tabError() const { return m_tabError; }
    // What a write without a reply left to say; the list read back stays shown below it.
    QString tabNotice() const { return m_tabNotice; }
    std::optional<QList<Row>> tabRows(int tab) const;
    QList<Row> contactMethods() const { return m_contactMethods; }
    bool hasSelectedContact() const { return m_selectedContact.has_value(); }
    QString mapAddress() const;
    QString snackText() const;
    // The table of the tab shown (10: the contact methods).
    QTableView* table(int tab) const;

    void selectTab(int tab);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Fits the columns of a table to its width: equal shares of at least 125 and the
    // action column fixed; a narrower table scrolls sideways.
    void fitColumns(QTableView* view);
    // Elides the tab labels that do not fit their share of the bar.
    void elideTabs();
    // --- the card, the record tab and the save (entity_form.cpp, entity_form_record_tab.cpp)
    QWidget* buildTabBar();
    QWidget* buildRecordTab();
    QWidget* group(const QList<QWidget*>& fields);
    EntityTextField* input(const QString& key, int width = 0, int lines = 1, bool required = false);
    NvValueList* lookupInput(const QString& key, const QString& list, int width, bool fixedList = false);
    // The type or the colour list of the record tab.
    NvValueList* pickList(const EntityInput& entry, const QVariant& value);
    QCheckBox* boolBox(const QString& label, bool value, std::function<void(bool)> changed);
    void refreshLookupInputs();
    void refresh();
    void showSnack(const QString& text);
    Row texts() const;
    QCoro::Task<void> save();
    QCoro::Task<void> loadLookups();
    QCoro::Task<void> loadStates();
    QCoro::Task<void> loadCities();
    void chooseLookup(QString key, QString code);

    // --- the sub-record tabs, contact methods, files and map (entity_form_sub_records.cpp)
    QWidget* buildSubRecordPanel();
    QWidget* buildMapPanel();
    void refreshSubRecordPanel();
    void refreshMapPanel();
    void fillTable(QTableView* view, int tab, const QList<Row>& rows);
    void rowClicked(int tab, const Row& row);
    QCoro::Task<void> loadTab(int tab);
    QCoro::Task<void> openTabDialog(int tab, Row row);
    QCoro::Task<void> selectContact(Row contact);
    QCoro::Task<void> openContactMethod(Row row);
    void chooseEntityFile();
    QCoro::Task<void> uploadEntityFile();
    QCoro::Task<void> openEntityFile(Row file);

    WorkspaceRecordRequest m_request;
    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    TaxIdCheck m_taxIdCheck;

    // the record
    QList<QPair<QString, EntityTextField*>> m_fields;
    Row m_hiddenTexts;  // the keys the record tab does not show, as read
    QString m_type;
    QString m_colour;
    QString m_regime;
    bool m_active = true;
    bool m_private = false;
    bool m_saving = false;
    bool m_loadingLookups = false;
    QHash<QString, QList<LookupValue>> m_lookups;
    QHash<QString, NvValueList*> m_lookupInputs;  // record key -> its pick list
    QHash<QString, QString> m_lookupLists;        // record key -> the name of its list
    NvValueList* m_typeInput = nullptr;
    NvValueList* m_colourInput = nullptr;
    QList<QCheckBox*> m_boxes;
    QList<QAbstractButton*> m_refreshButtons;
    int m_statesRequest = 0;
    int m_citiesRequest = 0;

    // the tabs
    int m_selectedTab = 0;
    bool m_tabLoading = false;
    QString m_tabError;
    QString m_tabNotice;
    QHash<int, QList<Row>> m_tabRows;
    std::optional<Row> m_selectedContact;
    int m_contactSelection = 0;  // which selection the contact methods belong to
    QList<Row> m_contactMethods;
    bool m_contactMethodsLoading = false;
    std::optional<EntityChosenFile> m_chosenFile;
    bool m_uploading = false;

    // widgets
    QList<QPushButton*> m_tabButtons;
    QStackedWidget* m_panels = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    EntitySnackBar* m_snack = nullptr;
    // sub-record panel
    QPushButton* m_newButton = nullptr;
    QWidget* m_tabProgress = nullptr;
    QWidget* m_fileHeader = nullptr;
    EntityTextField* m_fileDescription = nullptr;
    QPushButton* m_chooseFileButton = nullptr;
    QLabel* m_chosenFileLabel = nullptr;
    QPushButton* m_uploadButton = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_emptyText = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_contactSection = nullptr;
    QLabel* m_contactHeading = nullptr;
    QPushButton* m_newMethodButton = nullptr;
    QWidget* m_methodsProgress = nullptr;
    QTableView* m_methodsTable = nullptr;
    // map panel
    QLabel* m_mapAddress = nullptr;
    EntityGoogleMap* m_map = nullptr;
};
