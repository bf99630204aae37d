#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "pos/models/app_config_enums.h"
#include "pos/models/global_data.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_table_selection.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// The page on which the till's user chooses the table of the next ticket: the number
// field with its keypad and the Open control on the left, one button per table with its
// open total on the right. Table "0" is always offered. The page closes with the chosen
// table (no leading zeros) or, through the back arrow, with none.
class ClassicTerminalSelectorScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxDigits = 10;

    ClassicTerminalSelectorScreen(GlobalData data, PosTerminal terminal, QString initialNumber, QString documentType,
                                  int tableCount, QWidget* parent = nullptr);

    // Shows the selector over `owner` and gives the table chosen, none when left.
    static QCoro::Task<std::optional<QString>> choose(QPointer<QWidget> owner, GlobalData data, PosTerminal terminal,
                                                      QString initialNumber, QString documentType, int tableCount);

    QString title() const;
    bool isBusy() const { return m_busy; }
    const QStringList& tables() const { return m_tables; }
    const QHash<QString, ClassicTableStatus>& statuses() const { return m_statuses; }
    // Whether the last load read the tables and their open tickets; else the page says
    // so and offers to read them again.
    bool isComplete() const { return m_selection.complete(); }
    // Whether a table is known to have no open ticket (false while the open tickets are
    // unknown).
    bool isKnownFree(const QString& table) const;
    std::optional<QString> errorText() const { return m_error; }
    QString number() const;
    std::optional<QString> result() const { return m_result; }
    // The table button of a number, for the tests.
    QPushButton* tableButton(const QString& table) const;
    // The text a table button shows under its number: "12,50 €", the free text, or "?"
    // when the open tickets could not be read.
    QString tableCaption(const QString& table) const;
    // The message of a failed read, empty when the last load read everything.
    QString readFailureText() const;

    // Reads the tables and their open tickets again.
    void reload();
    // A key of the keypad: "0"-"9", "C", "⌫".
    void press(const QString& key);
    // Chooses the given table, or the typed number without one.
    void select(std::optional<QString> number = std::nullopt);

signals:
    // A load of the tables has ended.
    void loaded();
    // The page is closing; result() holds the choice.
    void finished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadTables();
    void showTables();
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void finish(std::optional<QString> result);

    GlobalData m_data;
    PosTerminal m_terminal;
    QString m_documentType;
    int m_tableCount;
    PosText m_text;
    QStringList m_tables;
    QHash<QString, ClassicTableStatus> m_statuses;
    ClassicTableSelection m_selection;
    bool m_busy = false;
    QString m_lastNumber;
    std::optional<QString> m_error;
    std::optional<QString> m_result;
    bool m_finished = false;
    quint64 m_generation = 0;

    QToolButton* m_back = nullptr;
    QToolButton* m_refresh = nullptr;
    QLineEdit* m_number = nullptr;
    QList<QPushButton*> m_keys;
    QPushButton* m_open = nullptr;
    QLabel* m_errorLabel = nullptr;
    QBoxLayout* m_columns = nullptr;
    QWidget* m_tablesArea = nullptr;
    QGridLayout* m_tablesGrid = nullptr;
    QLabel* m_progress = nullptr;
    QWidget* m_readFailed = nullptr;
    QLabel* m_readFailedText = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_noTables = nullptr;
    QHash<QString, QPushButton*> m_tableButtons;
};
