#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "pos/models/app_config_enums.h"
#include "pos/models/classic_category.h"
#include "pos/models/global_data.h"
#include "services/row.h"

class ClassicPosRepository;
class QLabel;
class QPushButton;
class QTableView;

namespace ClassicWorkspaceDetail {
class RowTableModel;
}

// The till of the point of sale for one kind of terminal. For now a plain view of what the
// till works on: the families of the ordering layout, the open tables with their tickets
// and the lines of the ticket of the table the user picks, with the "Outros" choices
// "Configuração" and "Sair".
//
// The page that shows the till gives it a key equal to the terminal kind: a page that
// finds a till with another key builds a new one, so a change of kind starts with fresh
// state, while the same kind keeps the till as it is.
class ClassicWorkspace : public QWidget {
    Q_OBJECT

public:
    // Leaves the point of sale.
    using ExitCallback = std::function<void()>;
    // Opens the configuration and completes when its page has closed.
    using ConfigureCallback = std::function<QCoro::Task<void>()>;

    ClassicWorkspace(PosTerminal key, GlobalData data, PosTerminal terminal, ExitCallback onExit,
                     ConfigureCallback onConfigure, QWidget* parent = nullptr);
    ~ClassicWorkspace() override;

    PosTerminal key() const { return m_key; }
    PosTerminal terminal() const { return m_terminal; }
    const GlobalData& data() const { return m_data; }

    bool isLoading() const { return m_loading; }
    bool isTicketLoading() const { return m_ticketLoading; }
    // The last failure shown, empty when the last load succeeded.
    QString errorText() const { return m_error; }
    QList<ClassicCategory> categories() const { return m_categories; }
    QList<Row> openTables() const;
    // The table whose ticket is shown (empty before the first pick) and its lines.
    QString selectedTable() const { return m_selectedTable; }
    QString ticketNumber() const { return m_ticketNumber; }
    QList<Row> ticketLines() const;

    // Reads the layout and the open tables again.
    void reload();
    // Shows the ticket of `table`.
    void openTable(const QString& table);
    // Opens the "Outros" dialog.
    void openOthers();

signals:
    // A load of the layout and the open tables has ended, successfully or not.
    void loadFinished();
    // A ticket load has ended, successfully or not.
    void ticketLoaded();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> loadTicket(QString table);
    QCoro::Task<void> showOthers();
    void refreshView();

    PosTerminal m_key;
    GlobalData m_data;
    PosTerminal m_terminal;
    ExitCallback m_onExit;
    ConfigureCallback m_onConfigure;
    std::unique_ptr<ClassicPosRepository> m_repository;

    bool m_loading = false;
    bool m_ticketLoading = false;
    bool m_othersOpen = false;
    quint64 m_loadGeneration = 0;
    quint64 m_ticketGeneration = 0;
    QString m_error;
    QList<ClassicCategory> m_categories;
    QString m_selectedTable;
    QString m_ticketNumber;

    QLabel* m_status = nullptr;
    QLabel* m_errorLabel = nullptr;
    QTableView* m_categoriesView = nullptr;
    QTableView* m_tablesView = nullptr;
    QTableView* m_linesView = nullptr;
    QLabel* m_ticketTitle = nullptr;
    QPushButton* m_others = nullptr;
    ClassicWorkspaceDetail::RowTableModel* m_categoryRows = nullptr;
    ClassicWorkspaceDetail::RowTableModel* m_tables = nullptr;
    ClassicWorkspaceDetail::RowTableModel* m_lines = nullptr;
};
