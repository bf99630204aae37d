#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>

#include "models/lookup_value.h"
#include "services/row.h"

class BusyIndicator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog in which the POS entity form edits one contact, address or map record of
// its customer: one input per key, a drop-down where a list exists, and the record's own
// keys read-only. It ends with true after a save or a deletion, so that the tab reads
// its rows again; "Fechar" ends it without a result.
class PosEntityTabDialog : public QDialog {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<QCoro::Task<void>(Row record)> onSave;
        std::function<QCoro::Task<void>()> onDelete;
    };

    PosEntityTabDialog(QString title, Row values, QHash<QString, QList<LookupValue>> lookups, bool canDelete,
                       Callbacks callbacks, QWidget* parent = nullptr);
    ~PosEntityTabDialog() override;

    // Opens the dialog and returns whether it ended with a save or a deletion. The dialog
    // deletes itself afterwards.
    QCoro::Task<bool> run();

    // The record as the inputs hold it.
    Row values() const;
    bool isBusy() const { return m_busy; }
    QString lastSnack() const { return m_lastSnack; }

signals:
    void writeEnded();
    // A write got no answer and may have been done: the dialog closes as changed (so the
    // tab is read again) after telling this text.
    void writeOutcomeUnknown(const QString& text);

private:
    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    // Runs a write with the dialog busy; closes it with true once the write is done.
    QCoro::Task<void> write(QCoro::Task<void> writing);
    void setBusy(bool busy);
    void showSnack(const QString& text);

    Row m_values;
    QHash<QString, QList<LookupValue>> m_lookups;
    Callbacks m_callbacks;
    bool m_busy = false;
    bool m_changed = false;
    QString m_lastSnack;
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QComboBox*> m_combos;
    QPushButton* m_delete = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_save = nullptr;
    BusyIndicator* m_spinner = nullptr;
    QLabel* m_snack = nullptr;
};
