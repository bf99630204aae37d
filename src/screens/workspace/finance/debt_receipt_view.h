#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "services/debt_selection.h"
#include "services/finance/debt_receipt.h"
#include "services/norvane_session.h"
#include "services/row.h"

class FinanceDateField;
class NorvaneService;
class NvValueList;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Dívida / Recibo": the open debts of one customer, currency, address and period; the
// debts to settle and the amount on each (typed, or one amount distributed over the
// oldest), the class of a debt, the customer's debt statement, and the receipt: prepared
// on the back office, then staged and created in the receipt dialog.
class DebtReceiptView : public QWidget {
    Q_OBJECT

public:
    // Prints the document of one finance row; completes when its preview closed.
    using PrintCallback = std::function<QCoro::Task<void>(Row)>;

    DebtReceiptView(QPointer<NorvaneService> service, NorvaneSession session, PrintCallback print,
                    QWidget* parent = nullptr);

    // The workspace's reload: nothing while busy or while the addresses load; else the
    // search of the chosen customer, or the customers and currencies when none is chosen.
    QCoro::Task<void> refresh();

    QCoro::Task<void> prepare();
    QCoro::Task<void> chooseEntity(QString code);
    QCoro::Task<void> search();
    void clear();
    void allocate();
    QCoro::Task<void> showClass(Row row);
    QCoro::Task<void> printStatement();
    QCoro::Task<void> process();

    const DebtSelection& selection() const { return m_selection; }
    const DebtReceipt::Filter& filter() const { return m_filter; }
    std::optional<QString> errorText() const { return m_error; }
    bool isBusy() const { return m_busy; }
    const QSet<qsizetype>& invalidRows() const { return m_invalid; }
    QTableWidget* grid() const { return m_grid; }
    // The amount field of a grid row.
    QLineEdit* amountField(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The grid's columns.
    enum Column { CheckColumn, DueColumn, DateColumn, DescriptionColumn, ValueColumn, AmountColumn, SubtotalColumn,
                  ActionsColumn, ColumnCount };

    QWidget* filterPanel();
    QWidget* listPanel();
    void rebuildGrid();
    void refreshState();
    void layoutPanels();
    void amountEdited(qsizetype index, const QString& text);
    void amountFinished(qsizetype index);
    void setError(std::optional<QString> text);
    DebtReceipt::Filter currentFilter() const;
    QCoro::Task<void> printInOrder(QList<Row> documents);

    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    PrintCallback m_print;

    DebtReceipt::Filter m_filter;
    QList<Row> m_customers;
    QList<Row> m_addresses;
    QList<Row> m_currencies;
    DebtSelection m_selection;
    QHash<qsizetype, QLineEdit*> m_amounts;
    QSet<qsizetype> m_invalid;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_loadingAddresses = false;
    bool m_prepared = false;
    quint64 m_listGeneration = 0;
    quint64 m_addressGeneration = 0;

    QWidget* m_filterPanel = nullptr;
    QGridLayout* m_filterLayout = nullptr;
    QWidget* m_leftBlock = nullptr;
    QWidget* m_rightBlock = nullptr;
    QLabel* m_title = nullptr;
    FinanceDateField* m_start = nullptr;
    FinanceDateField* m_end = nullptr;
    QComboBox* m_viewMode = nullptr;
    QComboBox* m_currency = nullptr;
    NvValueList* m_customer = nullptr;
    QComboBox* m_address = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_printStatement = nullptr;
    QLineEdit* m_distribute = nullptr;
    QPushButton* m_allocate = nullptr;
    QLineEdit* m_payTotal = nullptr;
    QPushButton* m_process = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QGridLayout* m_cardsLayout = nullptr;
    QList<QLabel*> m_cards;
    QTableWidget* m_grid = nullptr;
};
