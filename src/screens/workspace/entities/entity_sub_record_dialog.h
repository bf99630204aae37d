#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "services/erp/entities/entity_sub_records.h"
#include "services/row.h"

class ClockTimer;
class EntitySnackBar;
class EntityTextField;
class NvValueList;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the sub-record dialog is opened with.
struct EntitySubRecordDialogSettings {
    QString title;  // the kind of record: "Contacto", "Morada", ..., "Forma de contacto"
    Row values;
    EntityLookups lookups;
    QStringList hiddenKeys;
    std::function<QCoro::Task<QList<LookupValue>>(QString country)> loadStates;
    std::function<QCoro::Task<QList<LookupValue>>(QString country, QString state)> loadCities;
    std::function<QCoro::Task<QList<LookupValue>>(QString brand)> loadModels;
    std::function<QCoro::Task<QStringList>(QString variable)> loadVariableValues;
    std::function<QCoro::Task<QList<Row>>(QString text)> searchRelated;
    std::function<QCoro::Task<QList<Row>>(QString text)> searchReference;
    bool canDelete = false;
    bool readOnly = false;
    std::function<QCoro::Task<void>(Row record)> onSave;
    std::function<QCoro::Task<void>()> onDelete;
};

// The dialog in which one sub-record of an entity is created, looked at, changed or
// deleted. One input per shown key; the pick lists that depend on another follow its
// choice; the related party and the article are found through a search; a file is read
// into the record. It is accepted after a save or delete that succeeded, rejected by
// "Fechar", and ends with outcomeUnknown after a write that got no reply (it may have been
// done: the dialog closes so that the list is read again before anything is repeated).
// Typed passwords are masked and forgotten when the dialog closes.
class EntitySubRecordDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int searchDebounceMs = 300;
    // The result of a write that got no reply.
    static constexpr int outcomeUnknown = 2;

    explicit EntitySubRecordDialog(EntitySubRecordDialogSettings settings, QWidget* parent = nullptr);
    ~EntitySubRecordDialog() override;

    // The record as the save sends it: every key in order, untrimmed, hidden ones too.
    Row values() const { return m_values; }
    QString errorText() const { return m_errorText; }
    QString snackText() const;
    bool isBusy() const { return m_busy; }
    QStringList variableValues() const { return m_variableValues; }
    QList<LookupValue> lookup(const QString& key) const { return m_lookups.value(key); }

    // The input of a shown key (an EntityTextField or an NvValueList), nullptr for none.
    QWidget* input(const QString& key) const { return m_inputs.value(key); }
    QPushButton* saveButton() const { return m_saveButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* closeButton() const { return m_closeButton; }

    // Puts a text into a key as its input would (the dependent lists follow a choice).
    void choose(const QString& key, const QString& code);

signals:
    // Before the dialog ends with outcomeUnknown: the text that tells the user.
    void writeOutcomeUnknown(const QString& text);

protected:
    void done(int result) override;

private:
    QWidget* field(const QString& key);
    QWidget* searchField(const QString& key, bool related);
    void setText(const QString& key, const QString& text);
    void setLookup(const QString& key, const QList<LookupValue>& values);
    void chosen(QString key, QString code);
    void setError(const QString& text);
    void showSnack(const QString& text);
    void refresh();

    QCoro::Task<void> loadStates(QString country);
    QCoro::Task<void> loadCities(QString country, QString state);
    QCoro::Task<void> loadModels(QString brand);
    QCoro::Task<void> loadVariableValues();
    void scheduleSearch(bool related, const QString& text);
    QCoro::Task<void> pick(bool related);
    void chooseFile();
    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    // Awaits a save or delete: accepted after it, its failure shown in the error line or
    // (a delete's) in the snack bar.
    QCoro::Task<void> finishWrite(QCoro::Task<void> writing, bool toSnack);
    void forgetPasswords();

    EntitySubRecordDialogSettings m_settings;
    Row m_values;
    EntityLookups m_lookups;
    QHash<QString, QWidget*> m_inputs;
    bool m_busy = false;
    QString m_errorText;
    QStringList m_variableValues;
    QString m_relatedText;
    QString m_referenceText;
    bool m_relatedOpen = false;
    bool m_referenceOpen = false;
    ClockTimer* m_relatedTimer = nullptr;
    ClockTimer* m_referenceTimer = nullptr;
    EntityTextField* m_relatedInput = nullptr;
    EntityTextField* m_referenceInput = nullptr;
    QList<QPushButton*> m_fieldButtons;
    QWidget* m_chips = nullptr;
    QLabel* m_error = nullptr;
    EntitySnackBar* m_snack = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
