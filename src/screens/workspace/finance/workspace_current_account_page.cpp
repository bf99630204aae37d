/*
 * Holds the account filter (dates, currency, customer, address) in members and mirrors it into the
 * panel through fillFilter(). prepare() starts the lookups, currencies before customers, and
 * choosing a customer loads its addresses. searchAccount() checks the filter and has the host
 * reload the list; listFields() builds the query from the same members and listRows() shapes the
 * answer. A change to the filter clears the list until the next search. From the grid, one
 * document at a time can be printed, or a status dialog opened that searches again when accepted.
 */
#include "screens/workspace/finance/workspace_current_account_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "screens/workspace/finance/current_account_grid.h"
#include "screens/workspace/finance/finance_cancel_dialog.h"
#include "screens/workspace/finance/finance_date_field.h"
#include "screens/workspace/finance/finance_responsive_row.h"
#include "screens/workspace/workspace_page_host.h"
#include "services/base/norvane_log.h"
#include "services/clock.h"
#include "services/erp/erp_modules.h"
#include "services/finance/current_account_rows.h"
#include "services/finance/finance_document.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"

namespace {

// Must be called inside a catch block, since the current exception is null elsewhere.
QString loadFailure(const QString& prefix) {
    return prefix + NorvaneErrorText::forDisplay(std::current_exception());
}

}  // namespace

// The default period is worked out from the current day of Clock when the page is made.
WorkspaceCurrentAccountPage::WorkspaceCurrentAccountPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent), m_dates(ErpCurrentAccount::defaultDates(Clock::currentDateTime().date())) {}

// Builds a new panel on each call and points the widget members at it. The filter itself lives in
// the other members, so a new panel starts with the values chosen before.
WorkspaceFilterBar WorkspaceCurrentAccountPage::filterBar(int, const QString&) {
    auto* content = new QWidget;
    auto* row = new FinanceResponsiveRow(760, content);
    row->setObjectName(QStringLiteral("accountFilterRow"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(18, 16, 18, 16);
    contentLayout->addWidget(row);

    // The period and the currency.
    auto* period = new QWidget(row);
    auto* periodLayout = new QVBoxLayout(period);
    periodLayout->setContentsMargins(0, 0, 0, 0);
    periodLayout->setSpacing(10);
    auto* title = new QLabel(host().pageSession().companyDescription(), period);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    periodLayout->addWidget(title);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    m_start = new FinanceDateField(QStringLiteral("Data inicial"), QStringLiteral("Escolher data"), period);
    m_start->setObjectName(QStringLiteral("accountStart"));
    m_start->setFixedWidth(150);
    m_end = new FinanceDateField(QStringLiteral("Data final"), QStringLiteral("Escolher data"), period);
    m_end->setObjectName(QStringLiteral("accountEnd"));
    m_end->setFixedWidth(150);
    auto* to = new QLabel(QStringLiteral("· a"), period);
    line->addWidget(m_start);
    line->addWidget(to, 0, Qt::AlignBottom);
    line->addWidget(m_end);
    m_currencyBox = new QComboBox(period);
    m_currencyBox->setObjectName(QStringLiteral("accountCurrency"));
    m_currencyBox->setAccessibleName(QStringLiteral("Moeda"));
    m_currencyBox->setFixedWidth(160);
    m_currencyBox->setMinimumHeight(34);
    line->addWidget(m_currencyBox, 0, Qt::AlignBottom);
    line->addStretch(1);
    periodLayout->addLayout(line);
    // This block and the customer's have a stretch of 1 and share the spare width equally; the
    // buttons have none and keep their size.
    row->addBlock(period, 1);
    row->addGap(18);

    // The customer and its address.
    auto* who = new QWidget(row);
    auto* whoLayout = new QVBoxLayout(who);
    whoLayout->setContentsMargins(0, 0, 0, 0);
    whoLayout->setSpacing(10);
    auto* customerLine = new QHBoxLayout;
    m_customerList = new NvValueList(who);
    m_customerList->setObjectName(QStringLiteral("accountCustomer"));
    m_customerList->setLabel(QStringLiteral("Cliente"));
    m_customerList->setMinimumWidth(280);
    customerLine->addWidget(m_customerList, 1);
    m_refreshCustomers = new QToolButton(who);
    m_refreshCustomers->setObjectName(QStringLiteral("refreshCustomers"));
    m_refreshCustomers->setText(QStringLiteral("↻"));
    m_refreshCustomers->setToolTip(QStringLiteral("Atualizar clientes"));
    m_refreshCustomers->setAutoRaise(true);
    customerLine->addWidget(m_refreshCustomers);
    whoLayout->addLayout(customerLine);
    m_addressBox = new QComboBox(who);
    m_addressBox->setObjectName(QStringLiteral("accountAddress"));
    m_addressBox->setAccessibleName(QStringLiteral("Morada"));
    m_addressBox->setPlaceholderText(QStringLiteral("Selecione uma morada"));
    m_addressBox->setMinimumHeight(34);
    whoLayout->addWidget(m_addressBox);
    row->addBlock(who, 1);
    row->addGap(12);

    // The buttons.
    auto* buttons = new QWidget(row);
    auto* buttonsLayout = new QVBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 24, 0, 0);
    buttonsLayout->setSpacing(8);
    m_search = WorkspaceFilterBar::button(QStringLiteral("Pesquisar"), this, [this] { searchAccount(); });
    m_search->setObjectName(QStringLiteral("accountSearch"));
    buttonsLayout->addWidget(m_search);
    m_print = WorkspaceFilterBar::button(QStringLiteral("Imprimir"), this, {}, true);
    m_print->setObjectName(QStringLiteral("accountPrint"));
    buttonsLayout->addWidget(m_print);
    row->addBlock(buttons);

    connect(m_start, &FinanceDateField::edited, this, [this] { datesEdited(); });
    connect(m_end, &FinanceDateField::edited, this, [this] { datesEdited(); });
    // The signal comes only from the user's choice, so refilling the box in fillFilter() does not
    // clear the results.
    connect(m_currencyBox, &QComboBox::activated, this, [this](int index) {
        m_currency = m_currencyBox->itemData(index).toString();
        resetResults();
    });
    m_customerList->setChangeCallback([this](const QVariant& value) { changeCustomer(value.toString()); });
    connect(m_refreshCustomers, &QToolButton::clicked, this, [this] { prepareAccount(); });
    connect(m_addressBox, &QComboBox::activated, this, [this](int index) {
        m_address = m_addressBox->itemData(index).toString();
        resetResults();
    });

    WorkspaceFilterBar bar;
    bar.widget = WorkspaceFilterBar::paper(content);
    bar.widget->setObjectName(QStringLiteral("accountFilterPanel"));
    // Must be set before fillFilter(), which does nothing while there is no panel.
    m_panel = bar.widget;
    fillFilter();
    return bar;
}

// Writes the members into the widgets, so lookups can call it whenever their data changes, even
// before a panel exists. It ends with refreshFilter(), which sets what can be used.
void WorkspaceCurrentAccountPage::fillFilter() {
    if (!m_panel)
        return;
    // An equal text is not written again, so a lookup that ends while the user works leaves the
    // date fields alone.
    if (m_start->text() != m_dates.start)
        m_start->setText(m_dates.start);
    if (m_end->text() != m_dates.end)
        m_end->setText(m_dates.end);

    m_currencyBox->clear();
    for (const LookupValue& value : m_currencies)
        m_currencyBox->addItem(value.description, value.code);
    // Shows the chosen currency, or else the euro; if neither is in the list the index is -1 and
    // the box is blank.
    int currency = m_currencyBox->findData(m_currency);
    if (currency < 0)
        currency = m_currencyBox->findData(QStringLiteral("EUR"));
    m_currencyBox->setCurrentIndex(currency);

    QList<NvValueEntry> entries;
    for (const LookupValue& value : m_customers)
        entries.append(NvValueEntry{value.code, value.description});
    m_customerList->setEntries(entries);
    // The code is compared without its outer spaces. A customer that is not in the list is shown
    // as no choice, while m_customer keeps its value.
    const bool known = ErpCurrentAccount::hasChoice(m_customers, m_customer.trimmed());
    m_customerList->setValue(known ? QVariant(m_customer.trimmed()) : QVariant());

    m_addressBox->clear();
    // The entry for all addresses is added here and is not part of m_addresses, so a check against
    // that list must allow for the percent sign separately, as loadAddresses() does.
    m_addressBox->addItem(QStringLiteral("Todas"), QStringLiteral("%"));
    for (const LookupValue& value : m_addresses)
        m_addressBox->addItem(value.description, value.code);
    m_addressBox->setCurrentIndex(m_addressBox->findData(m_address.trimmed()));
    refreshFilter();
}

// Sets only what can be used, from the loading flags and the host's state, and leaves the values
// as they are.
void WorkspaceCurrentAccountPage::refreshFilter() {
    if (!m_panel)
        return;
    m_currencyBox->setEnabled(!m_loadingCurrencies);
    // Without a callback a choice made during the load cannot start changeCustomer() on entries
    // about to be replaced. It is put back once the load is over, and only if it is missing.
    if (m_loadingCustomers)
        m_customerList->setChangeCallback({});
    else if (!m_customerList->hasChangeCallback())
        m_customerList->setChangeCallback([this](const QVariant& value) { changeCustomer(value.toString()); });
    m_refreshCustomers->setEnabled(!m_loadingCustomers);
    // Addresses belong to a customer, so the box stays closed until there is one.
    m_addressBox->setEnabled(!m_loadingAddresses && !m_customer.trimmed().isEmpty());
    m_addressBox->setToolTip(m_loadingAddresses ? QStringLiteral("A carregar moradas…") : QString());
    m_search->setEnabled(!host().isListLoading());
}

// Dates left from an earlier visit are kept; if either is blank, both return to the default
// period.
void WorkspaceCurrentAccountPage::prepare(int) {
    if (m_dates.start.trimmed().isEmpty() || m_dates.end.trimmed().isEmpty())
        m_dates = ErpCurrentAccount::defaultDates(Clock::currentDateTime().date());
    host().clearList();
    prepareAccount();
}

Row WorkspaceCurrentAccountPage::listFields(int) const {
    return ErpCurrentAccount::listFields(m_customer, m_dates, m_currency, m_address);
}

QList<Row> WorkspaceCurrentAccountPage::listRows(int, const QList<Row>& answer) const {
    return currentAccountRows(answer);
}

// The dates are not tested here; checkSearch() receives them in searchAccount().
bool WorkspaceCurrentAccountPage::readyToLoad() const {
    return !m_customer.trimmed().isEmpty() && !m_address.trimmed().isEmpty() && !m_loadingAddresses;
}

// After a search an empty list is a result and not a missing choice, so the hint is given only
// before one.
std::optional<QString> WorkspaceCurrentAccountPage::emptyListText(int) const {
    if (m_searched)
        return std::nullopt;
    return QStringLiteral("Escolha o cliente, a morada e o período e prima «Pesquisar».");
}

// Puts the page back to its state before a search, so the hint returns and rows of the old filter
// do not stay beside the new one.
void WorkspaceCurrentAccountPage::resetResults() {
    m_searched = false;
    host().clearList();
    fillFilter();
}

// Does the same as resetResults() but without refilling the panel, as the dates have just been
// read from it.
void WorkspaceCurrentAccountPage::datesEdited() {
    m_dates = ErpCurrentAccount::Dates{m_start->text(), m_end->text()};
    m_searched = false;
    host().clearList();
}

// Serves both the opening of the page and the refresh button. The currencies are read only while
// their list is empty, the customers on each call.
QCoro::Task<void> WorkspaceCurrentAccountPage::prepareAccount() {
    QPointer<WorkspaceCurrentAccountPage> self(this);
    if (m_currencies.isEmpty()) {
        QCoro::Task<void> currencies = loadCurrencies();
        co_await currencies;
        if (!self)
            co_return;
    }
    QCoro::Task<void> customers = loadCustomers();
    co_await customers;
    if (self)
        resetResults();
}

QCoro::Task<void> WorkspaceCurrentAccountPage::loadCurrencies() {
    QPointer<WorkspaceCurrentAccountPage> self(this);
    // A second call returns at once and does not wait for the running one.
    if (m_loadingCurrencies)
        co_return;
    m_loadingCurrencies = true;
    fillFilter();
    try {
        QCoro::Task<QList<Row>> request = ErpCurrentAccount::currencies(host().pageService(), host().pageSession());
        const QList<Row> rows = co_await request;
        if (!self)
            co_return;
        m_currencies = ErpCurrentAccount::currencyChoices(rows);
        // The earlier choice is matched against the new list, so the list has to be stored first.
        m_currency = ErpCurrentAccount::keptCurrency(m_currencies, m_currency);
    } catch (...) {
        qCWarning(lcErp).noquote() << "currencies not read, the euro alone offered:"
                                   << NorvaneLog::currentFailure();
        // The log line above needs no member, so it is written even if the page has gone;
        // everything from here on does need the page.
        if (!self)
            co_return;
        // Without the list the euro stands alone; nothing is shown.
        m_currencies = ErpCurrentAccount::euroOnly();
        m_currency = QStringLiteral("EUR");
    }
    // Reached after success and failure alike; otherwise the box would stay disabled and later
    // calls would return at the guard.
    m_loadingCurrencies = false;
    fillFilter();
}

// Reads the customers anew and drops a chosen one that is no longer among them.
QCoro::Task<void> WorkspaceCurrentAccountPage::loadCustomers() {
    QPointer<WorkspaceCurrentAccountPage> self(this);
    if (m_loadingCustomers)
        co_return;
    m_loadingCustomers = true;
    fillFilter();
    try {
        QCoro::Task<QList<Row>> request = ErpCurrentAccount::customers(host().pageService(), host().pageSession());
        const QList<Row> rows = co_await request;
        if (!self)
            co_return;
        m_customers = ErpCurrentAccount::customerChoices(rows);
        // The addresses go together with the vanished customer, as they would otherwise be offered
        // for nobody. A customer still listed keeps its addresses and its chosen address.
        if (!m_customer.trimmed().isEmpty() && !ErpCurrentAccount::hasChoice(m_customers, m_customer.trimmed())) {
            m_customer.clear();
            m_addresses.clear();
            m_address = QStringLiteral("%");
        }
    } catch (...) {
        const QString text = loadFailure(QStringLiteral("Não foi possível carregar os clientes: "));
        if (!self)
            co_return;
        m_customers.clear();
        host().showListError(text);
    }
    m_loadingCustomers = false;
    fillFilter();
}

// Not a coroutine itself: it resets the filter at once and hands back the task of loadAddresses().
// The address is emptied so that readyToLoad() refuses until the new customer's addresses have
// arrived.
QCoro::Task<void> WorkspaceCurrentAccountPage::changeCustomer(QString code) {
    host().clearList();
    m_customer = code;
    m_addresses.clear();
    m_address.clear();
    fillFilter();
    return loadAddresses(code);
}

// The code is taken by value because the coroutine outlives the call, and a reference could dangle
// after the first wait.
QCoro::Task<void> WorkspaceCurrentAccountPage::loadAddresses(QString code) {
    QPointer<WorkspaceCurrentAccountPage> self(this);
    if (code.trimmed().isEmpty())
        co_return;
    // Numbers the requests so that only the latest counts. If customer A gets 1 and customer B
    // gets 2 before A has answered, A's answer finds 1 against 2 and is dropped; the loading flag
    // is then left for B's to clear.
    const quint64 request = ++m_addressRequest;
    m_loadingAddresses = true;
    fillFilter();
    // Tests self first, so m_addressRequest is not read from a page that has been deleted.
    const auto current = [&] { return self && request == m_addressRequest; };
    try {
        QCoro::Task<QList<Row>> read =
            ErpCurrentAccount::addresses(host().pageService(), host().pageSession(), code);
        const QList<Row> rows = co_await read;
        if (!current() || code != m_customer.trimmed())
            co_return;
        m_addresses = ErpCurrentAccount::addressChoices(rows);
        // The address emptied by changeCustomer() becomes the entry for all addresses, unless the
        // new list holds it. One still present in the list is kept.
        if (m_address != u"%" && !ErpCurrentAccount::hasChoice(m_addresses, m_address))
            m_address = QStringLiteral("%");
    } catch (...) {
        const QString text = loadFailure(QStringLiteral("Não foi possível carregar as moradas: "));
        if (!current())
            co_return;
        // With an empty address readyToLoad() stays false, so the list cannot be loaded with
        // addresses of another customer.
        m_addresses.clear();
        m_address.clear();
        host().showListError(text);
    }
    m_loadingAddresses = false;
    fillFilter();
}

// Checks the filter and starts the reload. It is no coroutine, so the check, the error and the
// refill happen within the call, and only the reload is left to wait for.
QCoro::Task<void> WorkspaceCurrentAccountPage::searchAccount() {
    if (m_panel) {
        // A date typed but not yet read is the date searched with.
        m_dates = ErpCurrentAccount::Dates{m_start->text(), m_end->text()};
    }
    const ErpCurrentAccount::SearchCheck check =
        ErpCurrentAccount::checkSearch(m_customer, m_address, m_loadingAddresses, m_dates);
    if (!check.error.isEmpty()) {
        host().showListError(NorvaneErrorText::localize(check.error, QStringLiteral("INVALID_REQUEST")));
        // A task that is already finished, so a caller such as showStatus() can await either
        // outcome in the same way. The lambda captures nothing, so nothing can dangle when it
        // ends.
        return []() -> QCoro::Task<void> { co_return; }();
    }
    // The dates returned by the check replace the typed ones, and the refill below shows them in
    // the fields. m_searched is set before the reload so that an empty answer does not bring the
    // hint back.
    m_dates = check.dates;
    m_searched = true;
    fillFilter();
    return host().reloadList();
}

// Made on the first call and reused afterwards; until then showRows() and the print marks have no
// grid to act on.
QWidget* WorkspaceCurrentAccountPage::grid() {
    if (!m_grid) {
        m_grid = new CurrentAccountGrid(
            ErpModules::columns(ErpModules::currentAccount), [this](const Row& row) { printFinanceDocument(row); },
            [this](const Row& row) { showStatus(row); });
    }
    return m_grid;
}

void WorkspaceCurrentAccountPage::showRows(const QList<Row>& rows) {
    if (m_grid) {
        m_grid->setRows(rows);
        // Applied after the rows, so that a print still running is marked among the new ones too.
        m_grid->setPrinting(m_printing);
    }
}

// Prints the row's document and waits for its preview. The row is taken by value, since the grid
// may replace its rows during the wait.
QCoro::Task<void> WorkspaceCurrentAccountPage::printFinanceDocument(Row row) {
    QPointer<WorkspaceCurrentAccountPage> self(this);
    // A number in m_printing means that a print is under way, so it serves both as the lock and as
    // the mark in the grid.
    if (!FinanceDocument::canPrint(row) || !m_printing.isEmpty())
        co_return;
    const QString document = FinanceDocument::number(row).trimmed();
    m_printing = document;
    if (m_grid)
        m_grid->setPrinting(m_printing);
    // Kept for after the handler, so that success and failure share one check of the page and one
    // release of the lock.
    std::optional<QString> failure;
    try {
        QCoro::Task<Row> request = FinanceDocument::printRow(host().pageService(), host().pageSession(), document);
        const Row report = co_await request;
        if (!self)
            co_return;
        // The preview is part of the print: the lock is held until this task ends and not just
        // until the report has been read.
        QCoro::Task<void> preview = openDocumentPrint(host().pageWidget(), report);
        co_await preview;
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        host().showPageMessage(NorvaneErrorText::localize(QStringLiteral("Não foi possível abrir a impressão: ") + *failure));
    // Must also run after a failure, or no other document could be printed from this page.
    m_printing.clear();
    if (m_grid)
        m_grid->setPrinting(m_printing);
}

// Opens the status dialog for one row and reads the list again if the user went through with it.
QCoro::Task<void> WorkspaceCurrentAccountPage::showStatus(Row row) {
    QPointer<WorkspaceCurrentAccountPage> self(this);
    auto* dialog = new FinanceCancelDialog(host().pageService(), host().pageSession(), row, host().pageWidget());
    // The dialog deletes itself on closing, so the code below uses only the result and not the
    // pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<std::optional<int>> waiting = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await waiting;
    // No result, a refusal or a page that has gone all end here without a search.
    if (!self || !result || *result != QDialog::Accepted)
        co_return;
    // Repeats the search with the filter as it stands now, including dates typed since, so that
    // the list shows the row's new state.
    QCoro::Task<void> search = searchAccount();
    co_await search;
}
