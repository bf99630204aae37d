#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "models/lookup_value.h"
#include "screens/workspace/workspace_module_page.h"
#include "services/erp/erp_current_account.h"

class CurrentAccountGrid;
class FinanceDateField;
class NvValueList;
class QComboBox;
class QPushButton;
class QToolButton;
class QWidget;

// The current-account module: its filter (customer, address, currency and period) with
// the lists it chooses from, the search, the grid of the movements with their running
// balance and the finance row actions, and the one print of finance documents of the
// whole workspace. A filter change empties the results; the list loads on "Pesquisar".
class WorkspaceCurrentAccountPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceCurrentAccountPage(WorkspacePageHost& host, QObject* parent = nullptr);

    WorkspaceFilterBar filterBar(int module, const QString& moduleLabel) override;
    void refreshFilter() override;
    void prepare(int module) override;
    Row listFields(int module) const override;
    QList<Row> listRows(int module, const QList<Row>& answer) const override;
    std::optional<QString> emptyListText(int module) const override;

    // The text the list is loaded for (the customer) and whether a load may be sent.
    QString customer() const { return m_customer; }
    bool readyToLoad() const;

    // The grid the shell shows for the module's rows (made once) and the rows it shows.
    QWidget* grid();
    void showRows(const QList<Row>& rows);

    // Prints the document of a finance row: skipped unless it can be printed and no
    // other print runs; completes when the report preview closes. A failure is shown as
    // a message of the workspace.
    QCoro::Task<void> printFinanceDocument(Row row);
    QString printingDocument() const { return m_printing; }

    // The filter as it stands.
    ErpCurrentAccount::Dates dates() const { return m_dates; }
    QString currency() const { return m_currency; }
    QString address() const { return m_address; }
    const QList<LookupValue>& customerChoices() const { return m_customers; }
    const QList<LookupValue>& addressChoices() const { return m_addresses; }
    const QList<LookupValue>& currencyChoices() const { return m_currencies; }

    QCoro::Task<void> prepareAccount();
    QCoro::Task<void> changeCustomer(QString code);
    QCoro::Task<void> searchAccount();

private:
    QCoro::Task<void> loadCurrencies();
    QCoro::Task<void> loadCustomers();
    QCoro::Task<void> loadAddresses(QString code);
    QCoro::Task<void> showStatus(Row row);
    void resetResults();
    // Puts the filter's values and lists into its widgets.
    void fillFilter();
    void datesEdited();

    ErpCurrentAccount::Dates m_dates;
    QString m_customer;
    QString m_currency = QStringLiteral("EUR");
    QString m_address = QStringLiteral("%");
    QList<LookupValue> m_currencies;
    QList<LookupValue> m_customers;
    QList<LookupValue> m_addresses;
    bool m_loadingCurrencies = false;
    bool m_loadingCustomers = false;
    bool m_loadingAddresses = false;
    bool m_searched = false;  // "Pesquisar" ran since the results were last emptied
    quint64 m_addressRequest = 0;
    QString m_printing;

    QPointer<QWidget> m_panel;
    FinanceDateField* m_start = nullptr;
    FinanceDateField* m_end = nullptr;
    QComboBox* m_currencyBox = nullptr;
    NvValueList* m_customerList = nullptr;
    QToolButton* m_refreshCustomers = nullptr;
    QComboBox* m_addressBox = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_print = nullptr;
    QPointer<CurrentAccountGrid> m_grid;
};
