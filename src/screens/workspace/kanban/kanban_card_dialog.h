#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "services/kanban/kanban_card.h"
#include "services/kanban/kanban_field.h"
#include "services/kanban/kanban_service.h"
#include "services/row.h"

class EntityGoogleMap;
class NvValueList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QVBoxLayout;

// The modal editor of one kanban card, in seven tabs: "Data" (the card's fields, one
// editor per field type, saved as the set of changed fields), "Users", "Notas",
// "Ficheiros", "Histórico", "Maps" and "Link". Each tab is read at its first visit; every
// write (a step of the kanban service) goes through perform(), one at a time, and reloads
// the tab it changed. It closes
// with the changed flag ("CANCELAR", the close icon) or without a value (Escape), never
// while a write is in flight.
class KanbanCardDialog : public QDialog {
    Q_OBJECT

public:
    enum Tab { Data = 0, Users, Notes, Files, History, Maps, Links, TabCount };

    // A file chosen on the "Ficheiros" tab, read into memory.
    struct PickedFile {
        QString name;
        QByteArray content;
    };

    KanbanCardDialog(std::shared_ptr<KanbanService> service, KanbanCard card, QList<Row> lookups,
                     QWidget* parent = nullptr);
    ~KanbanCardDialog() override;

    // State, for tests.
    bool isBusy() const { return m_busy; }
    bool isChanged() const { return m_changed; }
    bool isWaiting() const { return m_wait; }
    bool isTabLoading(int tab) const { return m_loadingTabs.contains(tab); }
    std::optional<QString> errorText() const { return m_error; }
    const QList<KanbanField>& fields() const { return m_fields; }
    QList<Row> tabRows(int tab) const { return m_tabRows.value(tab); }
    std::optional<PickedFile> chosenFile() const { return m_chosenFile; }
    // The text now in the editor of a field (by its bind).
    QString editorText(const QString& bind) const;

    // One write of the card, given the service and the card's id.
    using Write = std::function<QCoro::Task<void>(const KanbanService& service, QString cardId)>;

    QCoro::Task<void> load(int tab, bool force = false);
    QCoro::Task<bool> perform(Write write, int tab);
    QCoro::Task<bool> confirm(QString message);
    QCoro::Task<void> save();
    QCoro::Task<void> chooseFile();
    QCoro::Task<void> openUrl(QString text);

    void reject() override;

signals:
    // A tab's rows, the flags or the error changed.
    void changed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Editor;

    void refresh();
    void closeWithFlag();
    void showTab(int tab);
    void refreshTab(int tab);
    QWidget* dataTab();
    QWidget* fieldWidget(const KanbanField& field, int availableWidth);
    QWidget* dateEditor(Editor& editor, bool locked);
    QWidget* tabContent(int tab);
    QWidget* usersTab();
    QWidget* notesTab();
    QWidget* filesTab();
    QWidget* mapsTab();
    QWidget* linksTab();
    QTableWidget* table(int tab, const QList<std::pair<QString, QString>>& columns, bool rowActions);
    void fillTable(int tab);
    QWidget* rowActions(int tab, const Row& row);
    NvValueList* select(const QString& caption, const QString& value, const QList<Row>& options,
                        std::function<void(const QString&)> chosen, int width = 225);
    NvValueList* userSelect(const QString& caption, const QString& value, std::function<void(const QString&)> chosen);
    // The editor under its caption, in a box `width` wide (0: the available width).
    QWidget* input(const QString& caption, QWidget* editor, int width = 0);
    QPushButton* actionButton(const QString& caption, std::function<void()> pressed);
    bool fieldLocked(const KanbanField& field) const;
    bool saveEnabled() const;
    QMap<QString, QString> editorValues() const;
    bool validateForm();
    QCoro::Task<void> setWait(bool on);
    QCoro::Task<void> pickFieldDate(QString bind);
    QCoro::Task<void> removeRow(QString message, Write write, int tab);
    QCoro::Task<void> showPermissions(QString user);
    QCoro::Task<void> addNote();
    QCoro::Task<void> addFile();
    QCoro::Task<void> addLink();
    QList<Row> userOptions() const;

    std::shared_ptr<KanbanService> m_service;
    KanbanCard m_card;
    QList<Row> m_lookups;

    QList<KanbanField> m_fields;
    QMap<QString, std::shared_ptr<Editor>> m_editors;
    QHash<int, QList<Row>> m_tabRows;
    QHash<int, QString> m_tabErrors;
    QSet<int> m_loadingTabs;
    QString m_selectedUser;
    QString m_noteRecipient;
    QString m_shownMapAddress;
    std::optional<PickedFile> m_chosenFile;
    bool m_coOwner = false;
    bool m_busy = false;
    bool m_changed = false;
    bool m_wait = false;
    int m_currentTab = 0;
    std::optional<QString> m_error;

    // The seven inputs of tabs 2, 3, 5 and 6; they keep their text across tab changes.
    QPlainTextEdit* m_noteText = nullptr;
    QLineEdit* m_fileDescription = nullptr;
    QLineEdit* m_linkUrl = nullptr;
    QLineEdit* m_linkNote = nullptr;
    QLineEdit* m_mapAddress = nullptr;
    QLineEdit* m_mapLatitude = nullptr;
    QLineEdit* m_mapLongitude = nullptr;

    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QStackedWidget*> m_tabStates;  // per tab: loading, error, content
    QList<QWidget*> m_tabContents;
    QHash<int, QTableWidget*> m_tables;
    QHash<int, QList<std::pair<QString, QString>>> m_tableColumns;
    QHash<int, bool> m_tableActions;
    QPushButton* m_headerCancel = nullptr;
    QPushButton* m_headerSave = nullptr;
    QPushButton* m_close = nullptr;
    QProgressBar* m_busyBar = nullptr;
    QLabel* m_errorLabel = nullptr;
    // Widgets that only work while no write is in flight.
    QList<QPointer<QWidget>> m_writeControls;
    QList<QPointer<QWidget>> m_busyReadOnly;
    NvValueList* m_userList = nullptr;
    NvValueList* m_recipientList = nullptr;
    QCheckBox* m_coOwnerBox = nullptr;
    QPushButton* m_addUser = nullptr;
    QPushButton* m_fileButton = nullptr;
    QPushButton* m_addFile = nullptr;
    EntityGoogleMap* m_map = nullptr;
    QList<QPointer<QCheckBox>> m_waitBoxes;
    QPointer<QPushButton> m_dataSave;
};
