/*
 * Lists a customer's debts for a period, lets the user select rows and the amount to settle of
 * each, and turns the selection into a receipt. Choosing a customer loads the addresses, search()
 * fills m_selection, edits in the grid change it, and process() sends it and opens the receipt
 * dialog. Changing a filter calls clear(), so a list does not outlive the filter it was read with.
 * rebuildGrid() recreates the cells from m_selection and refreshState() derives texts and enabled
 * states from the fields; when the rows change they run in that order. Two generation counters
 * discard replies that arrive too late.
 */
#include "screens/workspace/finance/debt_receipt_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "models/plain_tool_tip.h"
#include "screens/workspace/finance/debt_class_dialog.h"
#include "screens/workspace/finance/finance_date_field.h"
#include "screens/workspace/finance/finance_form.h"
#include "screens/workspace/finance/finance_icons.h"
#include "screens/workspace/finance/receipt_dialog.h"
#include "screens/workspace/workspace_filter_bar.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"
#include "services/clock.h"
#include "services/erp/erp_current_account.h"
#include "services/norvane_error_text.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"

namespace {

// Fills a drop-down with the rows' values and labels, equal values collapsed into one.
void fillChoices(QComboBox* box, const QList<std::pair<QString, QString>>& choices, const QString& current) {
    // The box is refilled at each refresh, and the entry is found again by its value, not its
    // position. A value missing from the choices gives index -1, an empty box. Selecting by code
    // does not emit activated, so the filter handlers, which call clear(), do not run from here.
    box->clear();
    for (const auto& [value, label] : choices) {
        if (box->findData(value) < 0)
            box->addItem(label, value);
    }
    box->setCurrentIndex(box->findData(current));
}

// Prints the created documents one after the other; the callback belongs to the
// workspace and outlives the view.
QCoro::Task<void> printEach(DebtReceiptView::PrintCallback print, QList<Row> documents) {
    // Both parameters are taken by value and live in the coroutine's frame, so the loop can go on
    // after the caller has replaced its list or is gone. Each print is awaited before the next one
    // starts.
    for (const Row& document : documents) {
        QCoro::Task<void> printing = print(document);
        co_await printing;
    }
}

}  // namespace

DebtReceiptView::DebtReceiptView(QPointer<NorvaneService> service, NorvaneSession session, PrintCallback print,
                                 QWidget* parent)
    : QWidget(parent), m_service(std::move(service)), m_session(std::move(session)), m_print(std::move(print)) {
    setObjectName(QStringLiteral("debtReceiptView"));
    const QDateTime now = Clock::currentDateTime();
    // The default period is the last 90 days, counted as 90 times 86,400 seconds: at noon on
    // 2024-03-31 it starts on 2024-01-01.
    m_filter.start = now.addSecs(-90 * 24 * 3600).date().toString(QStringLiteral("yyyy-MM-dd"));
    m_filter.end = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(filterPanel());
    layout->addWidget(listPanel(), 1);
    // Both panels must exist by now, since rebuildGrid() writes to m_grid and refreshState()
    // touches the widgets of the two panels.
    rebuildGrid();
    refreshState();
}

QWidget* DebtReceiptView::filterPanel() {
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(18, 16, 18, 16);
    outer->setSpacing(10);
    // This grid stays empty until layoutPanels() places the two blocks, side by side or stacked
    // according to the width of the view.
    m_filterLayout = new QGridLayout;
    m_filterLayout->setHorizontalSpacing(24);
    m_filterLayout->setVerticalSpacing(12);
    outer->addLayout(m_filterLayout);

    m_leftBlock = new QWidget(content);
    auto* left = new QVBoxLayout(m_leftBlock);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(10);
    m_title = new QLabel(m_session.companyDescription(), m_leftBlock);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    left->addWidget(m_title);
    auto* dates = new QHBoxLayout;
    m_start = new FinanceDateField(QStringLiteral("Data inicial"), QStringLiteral("Escolher Data inicial"), m_leftBlock);
    m_start->setObjectName(QStringLiteral("debtStart"));
    m_start->setFixedWidth(152);
    m_start->setText(m_filter.start);
    m_end = new FinanceDateField(QStringLiteral("Data final"), QStringLiteral("Escolher Data final"), m_leftBlock);
    m_end->setObjectName(QStringLiteral("debtEnd"));
    m_end->setFixedWidth(152);
    m_end->setText(m_filter.end);
    dates->addWidget(m_start);
    dates->addWidget(new QLabel(QStringLiteral("· a"), m_leftBlock), 0, Qt::AlignBottom);
    dates->addWidget(m_end);
    dates->addStretch(1);
    left->addLayout(dates);
    auto* choices = new QHBoxLayout;
    m_viewMode = new QComboBox(m_leftBlock);
    m_viewMode->setObjectName(QStringLiteral("debtViewMode"));
    m_viewMode->addItem(QStringLiteral("Documentos"), QStringLiteral("documentos"));
    m_viewMode->addItem(QStringLiteral("Duplicatas"), QStringLiteral("duplicatas"));
    m_viewMode->addItem(QStringLiteral("Vendas"), QStringLiteral("vendas"));
    choices->addWidget(FinanceForm::labelled(QStringLiteral("Ver"), m_viewMode, m_leftBlock));
    m_currency = new QComboBox(m_leftBlock);
    m_currency->setObjectName(QStringLiteral("debtCurrency"));
    m_currency->setMinimumWidth(140);
    choices->addWidget(FinanceForm::labelled(QStringLiteral("Moeda"), m_currency, m_leftBlock));
    choices->addStretch(1);
    left->addLayout(choices);

    m_rightBlock = new QWidget(content);
    auto* right = new QVBoxLayout(m_rightBlock);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);
    auto* customerLine = new QHBoxLayout;
    m_customer = new NvValueList(m_rightBlock);
    m_customer->setObjectName(QStringLiteral("debtCustomer"));
    m_customer->setLabel(QStringLiteral("Cliente"));
    m_customer->setFixedWidth(280);
    customerLine->addWidget(m_customer);
    m_search = WorkspaceFilterBar::button(QStringLiteral("Pesquisar"), this, [this] { search(); });
    m_search->setObjectName(QStringLiteral("debtSearch"));
    customerLine->addWidget(m_search);
    m_printStatement = WorkspaceFilterBar::button(QStringLiteral("Imprimir"), this, [this] { printStatement(); }, true);
    m_printStatement->setObjectName(QStringLiteral("debtPrint"));
    customerLine->addWidget(m_printStatement);
    customerLine->addStretch(1);
    right->addLayout(customerLine);
    m_address = new QComboBox(m_rightBlock);
    m_address->setObjectName(QStringLiteral("debtAddress"));
    m_address->setMinimumWidth(280);
    right->addWidget(FinanceForm::labelled(QStringLiteral("Morada"), m_address, m_rightBlock));
    auto* amounts = new QHBoxLayout;
    m_distribute = new QLineEdit(QStringLiteral("0,00"), m_rightBlock);
    m_distribute->setObjectName(QStringLiteral("debtDistribute"));
    m_distribute->setAlignment(Qt::AlignRight);
    m_distribute->setFixedWidth(130);
    amounts->addWidget(FinanceForm::labelled(QStringLiteral("VALOR A DISTRIBUIR"), m_distribute, m_rightBlock));
    m_allocate = WorkspaceFilterBar::button(QStringLiteral("Selecionar mais antigos"), this, [this] { allocate(); }, true);
    m_allocate->setObjectName(QStringLiteral("debtAllocate"));
    amounts->addWidget(m_allocate, 0, Qt::AlignBottom);
    m_payTotal = new QLineEdit(m_rightBlock);
    m_payTotal->setObjectName(QStringLiteral("debtPayTotal"));
    m_payTotal->setReadOnly(true);
    m_payTotal->setAlignment(Qt::AlignRight);
    m_payTotal->setFixedWidth(130);
    amounts->addWidget(FinanceForm::labelled(QStringLiteral("PAGAR/RECEBER"), m_payTotal, m_rightBlock));
    m_process = WorkspaceFilterBar::button(QStringLiteral("Processar"), this, [this] { process(); });
    m_process->setObjectName(QStringLiteral("debtProcess"));
    amounts->addWidget(m_process, 0, Qt::AlignBottom);
    amounts->addStretch(1);
    right->addLayout(amounts);

    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("debtProgress"));
    // An empty range turns the bar into a moving busy indicator without a percentage;
    // refreshState() shows it only while something loads.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(4);
    m_progress->setTextVisible(false);
    outer->addWidget(m_progress);
    m_errorLabel = new QLabel(content);
    m_errorLabel->setObjectName(QStringLiteral("debtError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #B3261E;"));
    outer->addWidget(m_errorLabel);

    // A change of dates, view mode, currency or address empties the list at once. Otherwise rows
    // selected under the old filter could be processed with the new one, because process() reads
    // the filter at the moment of the click.
    connect(m_start, &FinanceDateField::edited, this, [this] { clear(); });
    connect(m_end, &FinanceDateField::edited, this, [this] { clear(); });
    connect(m_viewMode, &QComboBox::activated, this, [this](int index) {
        m_filter.viewMode = m_viewMode->itemData(index).toString();
        clear();
    });
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        m_filter.currency = m_currency->itemData(index).toString();
        clear();
    });
    connect(m_address, &QComboBox::activated, this, [this](int index) {
        m_filter.address = m_address->itemData(index).toString();
        clear();
    });
    m_customer->setChangeCallback([this](const QVariant& value) { chooseEntity(value.toString()); });

    m_filterPanel = WorkspaceFilterBar::paper(content);
    m_filterPanel->setObjectName(QStringLiteral("debtFilterPanel"));
    // The list panel does not exist yet at this first call, so only the filter blocks are placed;
    // the cards get their cells at the first resize.
    layoutPanels();
    return m_filterPanel;
}

QWidget* DebtReceiptView::listPanel() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);
    m_cardsLayout = new QGridLayout;
    m_cardsLayout->setSpacing(16);
    // refreshState() fills the amounts by position, 0 to 3, so the order of these captions must
    // match the order of its setText calls.
    const QStringList labels = {QStringLiteral("VALOR DOS DOCUMENTOS"), QStringLiteral("TOTAL EM DÍVIDA"),
                                QStringLiteral("VALOR VENCIDO"), QStringLiteral("SELECIONADO")};
    for (const QString& label : labels) {
        auto* card = new QWidget(content);
        card->setObjectName(QStringLiteral("debtCard"));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#debtCard { background: #F2F7F8; border-radius: 8px; }"));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(14, 10, 14, 10);
        cardLayout->addWidget(FinanceForm::caption(label, card));
        auto* amount = new QLabel(card);
        amount->setObjectName(QStringLiteral("debtCardAmount"));
        amount->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
        cardLayout->addWidget(amount);
        m_cards.append(amount);
    }
    layout->addLayout(m_cardsLayout);

    m_grid = new QTableWidget(0, ColumnCount, content);
    m_grid->setObjectName(QStringLiteral("debtGrid"));
    m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Data Ven."), QStringLiteral("Data Mov./Prot."),
                                       QStringLiteral("Descrição"), QStringLiteral("Valor Doc."),
                                       QStringLiteral("Em dívida"), QStringLiteral("Sub total"), QString()});
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(44);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setAlternatingRowColors(true);
    m_grid->setShowGrid(false);
    m_grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // One width for each column, in column order, 980 px in all; a narrower view scrolls sideways.
    // The 140 px of the amount column leave room for its 130 px field.
    const int widths[ColumnCount] = {40, 100, 120, 260, 120, 140, 120, 80};
    for (int i = 0; i < ColumnCount; ++i)
        header->resizeSection(i, widths[i]);
    // The header items exist only once the labels have been set, so this alignment has to come
    // after setHorizontalHeaderLabels.
    for (int i : {int(ValueColumn), int(AmountColumn), int(SubtotalColumn)})
        m_grid->horizontalHeaderItem(i)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_grid, 1);
    auto* note = new QLabel(
        QStringLiteral("O valor em dívida pode ser reduzido quando é positivo ou aumentado quando é negativo."), content);
    note->setStyleSheet(QStringLiteral("color: #5F6B6E; font-size: 11px;"));
    layout->addWidget(note);
    QWidget* panel = WorkspaceFilterBar::paper(content);
    panel->setObjectName(QStringLiteral("debtListPanel"));
    return panel;
}

void DebtReceiptView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_prepared) {
        // The view loads its lists when it is first shown, that is when its module is.
        m_prepared = true;
        // The returned task is dropped on purpose of the event handler, which cannot wait: the
        // coroutine carries on by itself and puts its own failures into m_error.
        prepare();
    }
}

void DebtReceiptView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanels();
}

// Moves the existing widgets instead of creating new ones, so it can run at each resize. Above
// 1000 px the blocks share row 0, in columns 0 and 1; at 1000 px or less the right block goes to
// row 1, column 0, under the left one.
void DebtReceiptView::layoutPanels() {
    if (!m_filterLayout)
        return;
    const int panelWidth = width();
    const bool wide = panelWidth > 1000;
    m_filterLayout->removeWidget(m_leftBlock);
    m_filterLayout->removeWidget(m_rightBlock);
    m_filterLayout->addWidget(m_leftBlock, 0, 0, Qt::AlignTop);
    m_filterLayout->addWidget(m_rightBlock, wide ? 0 : 1, wide ? 1 : 0, Qt::AlignTop);
    m_customer->setFixedWidth(wide ? 380 : 280);

    if (!m_cardsLayout)
        return;
    // From 900 px the four cards share one row, from 480 px they go two by two, below that one
    // under the other. At 600 px the last card, i = 3, lands in row 3 / 2 = 1 and column 3 % 2 =
    // 1.
    const int perRow = panelWidth >= 900 ? 4 : panelWidth >= 480 ? 2 : 1;
    for (int i = 0; i < m_cards.size(); ++i) {
        QWidget* card = m_cards.at(i)->parentWidget();
        m_cardsLayout->removeWidget(card);
        m_cardsLayout->addWidget(card, i / perRow, i % perRow);
    }
}

// A row without a field gives a null pointer, so callers have to test the result.
QLineEdit* DebtReceiptView::amountField(int row) const { return m_amounts.value(row); }

// The dates are taken from their fields when a request is made, since edits there are not copied
// into m_filter, whose own dates only serve as the initial texts. The other values are kept up to
// date by the handlers of the combo boxes and of the customer list.
DebtReceipt::Filter DebtReceiptView::currentFilter() const {
    DebtReceipt::Filter filter = m_filter;
    filter.start = m_start->text();
    filter.end = m_end->text();
    return filter;
}

void DebtReceiptView::setError(std::optional<QString> text) {
    m_error = std::move(text);
    refreshState();
}

// Can be called as often as needed, as it only reflects m_selection, m_filter, m_invalid, m_error
// and the loading flags. It reads m_selection by grid row, so the grid must already have as many
// rows as the selection: after replacing the rows, call rebuildGrid() first.
void DebtReceiptView::refreshState() {
    const bool listed = m_selection.size() > 0;
    const bool sales = m_filter.viewMode == u"vendas";

    fillChoices(m_viewMode,
                {{QStringLiteral("documentos"), QStringLiteral("Documentos")},
                 {QStringLiteral("duplicatas"), QStringLiteral("Duplicatas")},
                 {QStringLiteral("vendas"), QStringLiteral("Vendas")}},
                m_filter.viewMode);
    QList<std::pair<QString, QString>> currencies;
    for (const Row& row : m_currencies) {
        const LookupValue currency = DebtReceipt::currencyChoice(row);
        currencies.append({currency.code, currency.description});
    }
    fillChoices(m_currency, currencies, m_filter.currency);
    // The "%" entry stands first and is the value m_filter.address returns to when the customer
    // changes, so the box has a valid choice even with no addresses loaded.
    QList<std::pair<QString, QString>> addresses{{QStringLiteral("%"), QStringLiteral("Todas")}};
    for (const Row& row : m_addresses) {
        const LookupValue address = DebtReceipt::addressChoice(row);
        addresses.append({address.code, address.description});
    }
    fillChoices(m_address, addresses, m_filter.address);
    QList<NvValueEntry> customers;
    for (const Row& row : m_customers) {
        const LookupValue customer = DebtReceipt::customerChoice(row);
        customers.append(NvValueEntry{customer.code, customer.description});
    }
    m_customer->setEntries(customers);
    m_customer->setValue(m_filter.customer.isEmpty() ? QVariant() : QVariant(m_filter.customer));

    // Locking the fields during a request keeps the filter on screen equal to the one that was
    // sent.
    for (QWidget* field : {static_cast<QWidget*>(m_viewMode), static_cast<QWidget*>(m_currency),
                           static_cast<QWidget*>(m_address), static_cast<QWidget*>(m_start),
                           static_cast<QWidget*>(m_end), static_cast<QWidget*>(m_distribute)})
        field->setEnabled(!m_busy);
    // The customer list is not disabled but loses its callback while busy, so a pick made then
    // does not reach chooseEntity(). The next refresh puts the customer of m_filter back. While
    // only addresses are loading the callback stays, and another customer can be chosen.
    if (m_busy)
        m_customer->setChangeCallback({});
    else
        m_customer->setChangeCallback([this](const QVariant& value) { chooseEntity(value.toString()); });
    // Searching waits for the addresses, whereas the statement needs a list in the "documentos"
    // mode. Processing needs at least one selected row and no invalid amount, and is closed in the
    // "vendas" mode, as allocating is.
    m_search->setEnabled(!m_busy && !m_loadingAddresses);
    m_printStatement->setEnabled(!m_busy && listed && m_filter.viewMode == u"documentos");
    m_allocate->setEnabled(!m_busy && listed && !sales);
    m_process->setEnabled(!m_busy && !sales && m_invalid.isEmpty() && !m_selection.selected().isEmpty());
    m_payTotal->setText(debtMoney(m_selection.total()));
    m_progress->setVisible(m_busy || m_loadingAddresses);
    m_errorLabel->setText(m_error ? NorvaneErrorText::localize(*m_error) : QString());
    m_errorLabel->setVisible(m_error.has_value());

    // The rows were read when the list loaded: their amounts are known to be money.
    DebtReceipt::Summary sums;
    try {
        // The three sums cover the listed rows, selected or not; only the fourth card follows the
        // selection, with the same signed total as the PAGAR/RECEBER field.
        sums = DebtReceipt::summary(m_selection.rows(), Clock::currentDateTime());
    } catch (const FormatException&) {
        qCWarning(lcErp).noquote() << "debt sums not read, none shown:" << NorvaneLog::currentFailure();
        sums = {};
    }
    m_cards.at(0)->setText(debtMoney(sums.documents));
    m_cards.at(1)->setText(debtMoney(sums.debt));
    m_cards.at(2)->setText(debtMoney(sums.overdue));
    m_cards.at(3)->setText(debtMoney(m_selection.total()));

    for (int i = 0; i < m_grid->rowCount(); ++i) {
        const bool selectable = m_selection.selectable(i);
        if (auto* check = qobject_cast<QCheckBox*>(m_grid->cellWidget(i, CheckColumn))) {
            // Without the blocker, setChecked would emit toggled when the state differs, for
            // instance after a distribution, and the handler would change the selection again and
            // call this method from within its own loop.
            const QSignalBlocker block(check);
            check->setChecked(m_selection.isSelected(i));
            check->setEnabled(!m_busy && selectable && !sales);
        }
        if (QLineEdit* field = m_amounts.value(i)) {
            // Read-only rather than disabled, so the amount of a row that cannot be changed still
            // reads like the others.
            field->setReadOnly(m_busy || !selectable || sales);
            const bool invalid = m_invalid.contains(i);
            field->setToolTip(invalid ? QStringLiteral("Valor inválido") : QString());
            field->setStyleSheet(invalid ? QStringLiteral("border: 1px solid #B3261E; color: #B3261E;") : QString());
        }
        if (QWidget* actions = m_grid->cellWidget(i, ActionsColumn)) {
            const Row& row = m_selection.rows().at(i);
            // The buttons are told apart by object name: the class button is off for a system
            // document, the sales payment button stays off, and the document button depends on
            // m_busy alone. Renaming one in rebuildGrid() would change its rule here.
            for (QToolButton* button : actions->findChildren<QToolButton*>())
                button->setEnabled(!m_busy && (button->objectName() != u"classButton" || !DebtReceipt::systemDocument(row)) &&
                                   button->objectName() != u"salesPayment");
        }
    }
}

// Recreates each row from m_selection. The cell handlers keep the row index they were made with,
// which holds because the grid is rebuilt whenever the list is replaced. Enabled states and check
// marks are left to refreshState(), which therefore has to follow.
void DebtReceiptView::rebuildGrid() {
    m_grid->clearContents();
    // The grid owns the amount fields and drops them with its contents, so the pointers kept here
    // must go at the same time.
    m_amounts.clear();
    const QList<Row>& rows = m_selection.rows();
    m_grid->setRowCount(int(rows.size()));
    QList<Money> subtotals;
    try {
        subtotals = DebtReceipt::runningDebts(rows);
    } catch (const FormatException&) {
        qCWarning(lcErp).noquote() << "debt subtotals not read, none shown:" << NorvaneLog::currentFailure();
        // A running subtotal depends on the rows before it, so one unreadable amount empties the
        // whole column. The size test further down then gives each row a blank cell instead of
        // reading past the end.
        subtotals.clear();
    }
    // Read once before the loop, so that all rows are judged overdue or not against the same
    // moment.
    const QDateTime now = Clock::currentDateTime();
    const bool sales = m_filter.viewMode == u"vendas";
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        auto* check = new QCheckBox;
        check->setObjectName(QStringLiteral("debtCheck"));
        // A click changes the selection first and refreshes after, so that the totals and the
        // Processar button already take the row into account.
        connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
            if (on)
                m_selection.select(i);
            else
                m_selection.unselect(i);
            refreshState();
        });
        m_grid->setCellWidget(i, CheckColumn, check);
        const auto item = [](const QString& text, bool numeric = false) {
            auto* cell = new QTableWidgetItem(text);
            cell->setTextAlignment(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
            return cell;
        };
        auto* due = item(DebtReceipt::dueDate(row));
        if (DebtReceipt::overdue(DebtReceipt::dueDate(row), now))
            due->setForeground(QColor(0xB3, 0x26, 0x1E));
        m_grid->setItem(i, DueColumn, due);
        m_grid->setItem(i, DateColumn,
                        item(DebtReceipt::shownDate(row, m_filter.viewMode)));
        m_grid->setItem(i, DescriptionColumn, item(DebtReceipt::description(row)));
        QString value;
        try {
            // Unlike the subtotals, this value concerns one row only, so a failure costs just its
            // own cell and the loop continues.
            value = debtMoney(DebtReceipt::documentValue(row));
        } catch (const FormatException&) {
            qCWarning(lcErp).noquote()
                << "debt document value not read, shown as sent:" << NorvaneLog::currentFailure();
            value = DebtReceipt::sentValue(row);
        }
        m_grid->setItem(i, ValueColumn, item(value, true));
        // The text comes from the selection, not from the debt, so a rebuild after allocate()
        // shows the share each row received.
        auto* amount = new QLineEdit(debtMoney(m_selection.amount(i)));
        amount->setObjectName(QStringLiteral("debtAmount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setFixedWidth(130);
        // textEdited fires for typing only. The setText in amountFinished() therefore does not
        // come back as an edit.
        connect(amount, &QLineEdit::textEdited, this, [this, i](const QString& text) { amountEdited(i, text); });
        connect(amount, &QLineEdit::returnPressed, this, [this, i] { amountFinished(i); });
        m_amounts.insert(i, amount);
        m_grid->setCellWidget(i, AmountColumn, amount);
        m_grid->setItem(i, SubtotalColumn, item(i < subtotals.size() ? debtMoney(subtotals.at(i)) : QString(), true));

        auto* actions = new QWidget;
        auto* actionsLayout = new QHBoxLayout(actions);
        actionsLayout->setContentsMargins(4, 0, 4, 0);
        actionsLayout->setSpacing(2);
        auto* document = new QToolButton(actions);
        document->setObjectName(QStringLiteral("debtDocument"));
        document->setAutoRaise(true);
        document->setIcon(FinanceIcons::documentPdf());
        document->setToolTip(QStringLiteral("Ver Documento"));
        // The row is captured by value, because m_selection may have been replaced by the time the
        // click is handled. The callback may be empty, and then the button does nothing.
        connect(document, &QToolButton::clicked, this, [this, row] {
            if (m_print)
                m_print(row);
        });
        actionsLayout->addWidget(document);
        auto* second = new QToolButton(actions);
        second->setAutoRaise(true);
        if (sales) {
            second->setObjectName(QStringLiteral("salesPayment"));
            second->setText(QStringLiteral("€"));
            second->setToolTip(QStringLiteral("Pagamento de vendas: integração por validar."));
            second->setAccessibleName(QStringLiteral("Pagamento"));
            second->setEnabled(false);
        } else {
            const bool system = DebtReceipt::systemDocument(row);
            second->setObjectName(QStringLiteral("classButton"));
            // The icon takes its colour from the class text and is told whether the document is a
            // system one, whose class showClass() refuses to change.
            second->setIcon(FinanceIcons::debtClass(FinanceIcons::classColour(DebtReceipt::classText(row)), system));
            second->setToolTip(system ? QStringLiteral("Documento de sistema")
                                      : plainToolTip(QStringLiteral("Classe ") + DebtReceipt::classText(row)));
            connect(second, &QToolButton::clicked, this, [this, row] { showClass(row); });
        }
        actionsLayout->addWidget(second);
        actionsLayout->addStretch(1);
        m_grid->setCellWidget(i, ActionsColumn, actions);
    }
}

// Runs at each keystroke, so a half-typed amount may fail for a moment. The row then stays in
// m_invalid, which marks the field in red and blocks processing, until a later keystroke gives a
// readable amount. The typed text is not rewritten here, as that would move the cursor under the
// user.
void DebtReceiptView::amountEdited(qsizetype index, const QString& text) {
    try {
        m_selection.setAmount(index, text);
        m_invalid.remove(index);
        m_error.reset();
    } catch (const FormatException& error) {
        m_invalid.insert(index);
        m_error = NorvaneErrorText::forDisplay(error);
    }
    refreshState();
}

// Enter rewrites the field in the money format, from the amount the selection holds. An invalid
// text is left alone, so the user can correct it instead of seeing it replaced by another amount.
void DebtReceiptView::amountFinished(qsizetype index) {
    if (m_invalid.contains(index))
        return;
    if (QLineEdit* field = m_amounts.value(index))
        field->setText(debtMoney(m_selection.amount(index)));
}

void DebtReceiptView::clear() {
    // Makes a search still under way out of date: its reply no longer matches the generation it
    // noted and is dropped.
    ++m_listGeneration;
    m_selection = DebtSelection();
    m_invalid.clear();
    m_error.reset();
    // An abandoned search returns without touching m_busy, so the flag has to be released here or
    // the view would stay locked.
    m_busy = false;
    rebuildGrid();
    refreshState();
}

// Does nothing while a load is running and returns a task that is already complete, so callers can
// await it in each case. Without a customer there is no list to read again, so the customers and
// currencies are reloaded; with one, the search is repeated.
QCoro::Task<void> DebtReceiptView::refresh() {
    if (m_busy || m_loadingAddresses)
        return []() -> QCoro::Task<void> { co_return; }();
    return m_filter.customer.isEmpty() ? prepare() : search();
}

QCoro::Task<void> DebtReceiptView::prepare() {
    QPointer<DebtReceiptView> self(this);
    m_busy = true;
    refreshState();
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<Row>> customers = DebtReceipt::customers(m_service, m_session);
        // Both requests are created before the first await, and QCoro starts a task on creation,
        // so the second does not wait for the reply to the first.
        QCoro::Task<QList<Row>> currencies = ErpCurrentAccount::currencies(m_service, m_session);
        const QList<Row> customerRows = co_await customers;
        const QList<Row> currencyRows = co_await currencies;
        if (!self)
            co_return;
        // The members are replaced only after both replies have arrived; if either request fails,
        // the former lists stay as they were.
        m_customers = customerRows;
        m_currencies = currencyRows;
        // A customer the back office no longer lists is dropped with its addresses.
        bool known = m_filter.customer.isEmpty();
        for (const Row& row : m_customers)
            known = known || DebtReceipt::customerChoice(row).code == m_filter.customer;
        // The address has to go with the customer, since a code of the former one would otherwise
        // remain in the filter; "%" selects all of them.
        if (!known) {
            m_filter.customer.clear();
            m_addresses.clear();
            m_filter.address = QStringLiteral("%");
        }
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure)
        m_error = failure;
    m_busy = false;
    refreshState();
}

// The steps before the await take effect at once: the old list disappears, the new customer is set
// and the address returns to "%". The addresses then arrive on their own, and until they do the
// search button is disabled.
QCoro::Task<void> DebtReceiptView::chooseEntity(QString code) {
    QPointer<DebtReceiptView> self(this);
    clear();
    m_filter.customer = code;
    m_addresses.clear();
    m_filter.address = QStringLiteral("%");
    m_loadingAddresses = true;
    // This counter is separate from the one of the list, so editing a date during the load, which
    // calls clear(), does not discard the addresses.
    const quint64 generation = ++m_addressGeneration;
    refreshState();
    std::optional<QString> failure;
    QList<Row> rows;
    try {
        QCoro::Task<QList<Row>> request = ErpCurrentAccount::addresses(m_service, m_session, code);
        rows = co_await request;
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    // If customer A is chosen as generation 1 and B as generation 2 before A's reply, that reply
    // sees 1 != 2 and leaves. It must not reset m_loadingAddresses either, as B's request is still
    // running and will do it.
    if (!self || generation != m_addressGeneration)
        co_return;
    // m_addresses was emptied before the request, so after a failure only "Todas" is offered and a
    // search remains possible.
    if (failure)
        m_error = QStringLiteral("Não foi possível carregar as moradas: ") + *failure;
    else
        m_addresses = rows;
    m_loadingAddresses = false;
    refreshState();
}

// Reads the debts for the current filter. A missing customer or an unreadable date stops it before
// anything changes, so the list on screen survives the refusal.
QCoro::Task<void> DebtReceiptView::search() {
    QPointer<DebtReceiptView> self(this);
    const QDate start = QDate::fromString(m_start->text().trimmed(), Qt::ISODate);
    const QDate end = QDate::fromString(m_end->text().trimmed(), Qt::ISODate);
    if (m_filter.customer.isEmpty() || !start.isValid() || !end.isValid()) {
        setError(NorvaneErrorText::localize(QStringLiteral("Selecione o cliente e indique datas válidas."),
                                            QStringLiteral("INVALID_REQUEST")));
        co_return;
    }
    // Reversed dates are swapped in the fields themselves: 2024-05-10 to 2024-05-01 becomes
    // 2024-05-01 to 2024-05-10. This must precede currentFilter(), which reads the fields, and
    // lets the user see the period really used.
    if (start > end) {
        const QString first = m_start->text();
        m_start->setText(m_end->text());
        m_end->setText(first);
    }
    clear();
    // Set after clear(), which resets the flag. The generation is also noted after it, because
    // clear() increments the counter and an earlier value would make this search discard its own
    // reply.
    m_busy = true;
    const quint64 generation = m_listGeneration;
    refreshState();
    std::optional<QString> failure;
    std::optional<DebtSelection> loaded;
    try {
        QCoro::Task<QList<Row>> request = DebtReceipt::debts(m_service, m_session, currentFilter());
        const QList<Row> reply = co_await request;
        if (!self || generation != m_listGeneration)
            co_return;
        // The reply is checked in a local selection. If a calculation below throws, m_selection is
        // still the empty one left by clear() and no partial list is shown.
        DebtSelection selection(DebtReceipt::listedDebts(reply));
        // Every amount the grid and the cards show must be money: a row that is not is a
        // failed load, never a zero.
        (void)DebtReceipt::summary(selection.rows(), Clock::currentDateTime());
        (void)DebtReceipt::runningDebts(selection.rows());
        loaded = std::move(selection);
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    // Repeated for the failure path, so the error of an abandoned search does not appear over the
    // state that replaced it.
    if (!self || generation != m_listGeneration)
        co_return;
    if (loaded)
        m_selection = std::move(*loaded);
    else
        m_error = failure;
    m_busy = false;
    rebuildGrid();
    refreshState();
}

// Spreads the typed amount over the debts through the selection and reports what could not be
// matched. Rebuilding the grid is needed because the amount fields get their texts only there.
void DebtReceiptView::allocate() {
    try {
        // A text that is not money throws here, before distribute() runs, so the selection and the
        // grid keep what they had. The sign is dropped on both sides of the comparison: a total of
        // -50 matches a typed 50.
        const Money typed = debtCents(m_distribute->text()).abs();
        m_selection.distribute(m_distribute->text());
        // The rebuilt fields replace the invalid texts, so the marks against those rows no longer
        // apply.
        m_invalid.clear();
        m_error.reset();
        const Money total = m_selection.total().abs();
        // With 100 typed and debts of only 80 to select, the message names 80, 100 and the
        // difference of 20. The selection is kept all the same and can be processed.
        if (total != typed) {
            // Credits take their share too, and the debts may not reach the amount: say
            // what was selected instead of letting it pass unnoticed.
            m_error = QStringLiteral("O total selecionado (%1) difere do valor a distribuir (%2) em %3.")
                          .arg(debtMoney(total), debtMoney(typed), debtMoney((typed - total).abs()));
        }
        rebuildGrid();
    } catch (const FormatException& error) {
        m_error = NorvaneErrorText::forDisplay(error);
    }
    refreshState();
}

// Opens the class dialog for one debt and reads the list again if the class was saved, since the
// row held here and in m_selection still carries the old one. The row is a copy, so it stays valid
// while the dialog is open.
QCoro::Task<void> DebtReceiptView::showClass(Row row) {
    QPointer<DebtReceiptView> self(this);
    if (DebtReceipt::systemDocument(row)) {
        setError(QStringLiteral("Documento de sistema: não permite alterar a classe."));
        co_return;
    }
    auto* dialog = new DebtClassDialog(m_service, m_session, m_filter.customer, row, m_filter.viewMode, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<std::optional<int>> waiting = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await waiting;
    // An empty result counts as not accepted, like a cancel: nothing was saved, so the list and
    // the current selection are kept.
    if (!self || !result || *result != QDialog::Accepted)
        co_return;
    QCoro::Task<void> reload = search();
    co_await reload;
}

QCoro::Task<void> DebtReceiptView::printStatement() {
    QPointer<DebtReceiptView> self(this);
    if (m_filter.customer.isEmpty() || m_busy)
        co_return;
    // The flag stays set until the preview task ends, not just the request, so the filter and the
    // amounts stay locked during all of it.
    m_busy = true;
    refreshState();
    std::optional<QString> failure;
    try {
        QCoro::Task<Row> request = DebtReceipt::statementRow(m_service, m_session, currentFilter());
        const Row statement = co_await request;
        if (!self)
            co_return;
        QCoro::Task<void> preview = openDebtPrint(this, statement);
        co_await preview;
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // Only a failure writes m_error; a preview that ends normally leaves an earlier message in
    // place.
    if (failure)
        m_error = failure;
    m_busy = false;
    refreshState();
}

// Works in two stages: the selection is first sent to DebtReceipt::prepare, and only if that
// succeeds does the receipt dialog open. The refusal check repeats the conditions of the button
// with a message for the user, before any request is made.
QCoro::Task<void> DebtReceiptView::process() {
    QPointer<DebtReceiptView> self(this);
    const DebtReceipt::Refusal refusal = DebtReceipt::processRefusal(m_selection, !m_invalid.isEmpty());
    if (!refusal.message.isEmpty()) {
        setError(NorvaneErrorText::localize(refusal.message, refusal.code));
        co_return;
    }
    // Selection, total and filter are read before the first await, so the dialog works with the
    // same values that were sent. The dialog gets the total without its sign: a selection of -120
    // opens it with 120.
    const QString selections = DebtReceipt::selectionsXml(m_selection);
    const Money total = m_selection.total().abs();
    const DebtReceipt::Filter filter = currentFilter();
    m_busy = true;
    refreshState();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> request = DebtReceipt::prepare(m_service, m_session, filter, selections);
        co_await request;
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // Released before the dialog opens, because from here on the outcome depends on the user and
    // the view has no request of its own running.
    m_busy = false;
    if (failure) {
        m_error = failure;
        refreshState();
        co_return;
    }
    refreshState();
    auto* dialog = new ReceiptDialog(m_service, m_session, filter.customer, filter.currency, filter.viewMode, total, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<std::optional<int>> waiting = WidgetAwait::finished(dialog);
    std::optional<QList<Row>> created;
    // The documents are copied out when the dialog is accepted, because it deletes itself on
    // closing and may no longer be there to ask after the await. On a cancel, created stays empty.
    connect(dialog, &QDialog::accepted, this, [&created, dialog] { created = dialog->createdDocuments(); });
    const std::optional<int> result = co_await waiting;
    // A cancelled dialog leaves the list and the selection as they are, so the user can adjust the
    // amounts and process again.
    if (!self || !result || *result != QDialog::Accepted)
        co_return;
    // The receipt's documents print one after the other while the list reloads.
    if (created && m_print)
        printEach(m_print, *created);
    // The search begins with clear(), so the selection just processed is gone before the new list
    // arrives and cannot be sent a second time.
    QCoro::Task<void> reload = search();
    co_await reload;
}
