#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "models/lookup_value.h"
#include "pos/models/global_data.h"
#include "pos/services/entities/pos_entity_form_values.h"
#include "services/row.h"

class BusyIndicator;
class ClockTimer;
class EntityTaxIdService;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QToolButton;

// What the POS entity form asks of the page that opens it: going back, and the save of
// the record. Its look-ups and sub-records are the steps of PosEntitySubRecords.
struct PosEntityFormCallbacks {
    std::function<void()> onBack;
    // Saves the record; fails with a state error when the back office does not take it.
    std::function<QCoro::Task<void>(Row values)> onSave;
};

// The customer form of the point of sale: the record tab with its 32 keys, the tax-id
// check of a new customer against the EU service, the postal split, and the tabs of
// contacts, addresses, brands and models, prices and maps. Every text comes from the POS
// text tables, in the language of the POS.
class PosEntityForm : public QWidget {
    Q_OBJECT

public:
    PosEntityForm(Row row, bool isNew, GlobalData data, PosEntityFormCallbacks callbacks, QWidget* parent = nullptr);
    ~PosEntityForm() override;

    bool isNew() const { return m_isNew; }
    // The text of a record key as it stands.
    QString text(const QString& key) const { return m_values.text(key); }
    // The record that the save sends.
    Row values() const;
    int selectedTab() const { return m_selectedTab; }
    void selectTab(int index);
    std::optional<QString> taxIdError() const { return m_taxIdError; }
    bool isCheckingTaxId() const { return m_checkingTaxId; }
    bool isSaving() const { return m_saving; }
    bool isLoadingLookups() const { return m_loadingLookups; }
    QString lastSnack() const { return m_lastSnack; }
    QList<LookupValue> countries() const;
    QList<LookupValue> list(const QString& key) const { return m_lists.value(key); }

    // The tax-id check of a new customer (also run when its field loses the focus).
    QCoro::Task<void> checkTaxId();
    QCoro::Task<void> save();

signals:
    void lookupsLoaded();
    void taxIdChecked();
    void tabSettled(int tab);
    void saveEnded();
    void snackShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString nvText(const QString& key) const;
    void build();
    QWidget* buildRecordTab();
    QWidget* buildTabPanel();
    QWidget* panel(const QList<QWidget*>& children, int columns = 1);
    // The line edit or the look-up list of a field of the record tab, labelled as its
    // field says.
    QWidget* input(const QString& key, int width);
    QWidget* lookupInput(const QString& key, int width);
    QWidget* labelled(const QString& label, QWidget* control, int width, QLabel** errorLabel = nullptr);
    void setText(const QString& key, const QString& value);
    void fillLookup(const QString& key);
    void lookupChosen(const QString& key, const QString& code);
    void refreshState();
    void showSnack(const QString& text, int ms = 4000);
    // Marks every empty required field; the first of them, in the order of the form, is
    // brought into view, takes the focus and is named in a message. False when one is empty.
    bool validate();

    QCoro::Task<void> loadLookups();
    QCoro::Task<void> loadStates();
    QCoro::Task<void> loadCities();

    void taxIdEdited();
    void clearViesObservation();
    void splitPostalOverflow();

    QCoro::Task<void> loadTab(int tab);
    void showTab();
    QCoro::Task<void> openTabDialog(int tab, Row row);

    bool m_isNew;
    GlobalData m_data;
    PosEntityFormCallbacks m_callbacks;
    std::unique_ptr<EntityTaxIdService> m_taxIdService;

    PosEntityFormValues m_values;
    QHash<QString, QList<LookupValue>> m_lists;  // by record key
    bool m_loadingLookups = false;
    bool m_saving = false;
    int m_taxIdCheck = 0;
    bool m_checkingTaxId = false;
    std::optional<QString> m_taxIdError;
    bool m_splittingPostal = false;
    QString m_lastSnack;

    int m_selectedTab = 0;
    QHash<int, QList<Row>> m_tabRows;
    QSet<int> m_tabLoading;
    QHash<int, QString> m_tabError;
    QHash<int, quint64> m_tabGeneration;

    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QComboBox*> m_combos;
    QHash<QString, QLabel*> m_requiredErrors;
    QList<QToolButton*> m_refreshButtons;
    QPlainTextEdit* m_notes = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QComboBox* m_colorCombo = nullptr;
    QCheckBox* m_activeBox = nullptr;
    QCheckBox* m_privateBox = nullptr;
    BusyIndicator* m_taxIdSpinner = nullptr;
    QLabel* m_taxIdErrorLabel = nullptr;
    QLabel* m_taxIdHelp = nullptr;
    QList<QWidget*> m_brazilOnly;
    QList<QPushButton*> m_tabButtons;
    QStackedWidget* m_tabStack = nullptr;
    QScrollArea* m_recordScroll = nullptr;
    QPushButton* m_tabNewButton = nullptr;
    BusyIndicator* m_tabSpinner = nullptr;
    QLabel* m_tabErrorLabel = nullptr;
    QLabel* m_tabEmptyLabel = nullptr;
    QTableWidget* m_tabTable = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    BusyIndicator* m_saveSpinner = nullptr;
    QLabel* m_snack = nullptr;
    ClockTimer* m_snackTimer = nullptr;
};
