/*
 * Lays out the receipt form and runs three coroutines against the service: load() reads the
 * choices and the payments already staged, add() stages one payment and reads them back, finish()
 * creates the receipt and accepts the dialog. They share m_busy, m_loaded and m_createSent, which
 * add() and finish() test before they start and refresh() turns into enabled and visible widgets.
 * After loading, the remaining amount comes from the rows read back and not from what was typed.
 * After a wait, a coroutine makes sure the dialog still exists before it touches a member.
 */
#include "screens/workspace/finance/receipt_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "screens/workspace/finance/finance_date_field.h"
#include "screens/workspace/finance/finance_form.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"
#include "services/clock.h"
#include "services/debt_selection.h"
#include "services/finance/receipt_protocol.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"

namespace {

// The box belongs to the parent and owns its labels. The badge's radius of 13 is half its side of
// 26, which makes it a circle.
QWidget* sectionTitle(const QString& number, const QString& title, const QString& line, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 4);
    auto* badge = new QLabel(number, box);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    badge->setStyleSheet(QStringLiteral("background: #006777; color: white; border-radius: 13px; font-weight: 700;"));
    layout->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* heading = new QLabel(title, box);
    heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    texts->addWidget(heading);
    texts->addWidget(FinanceForm::caption(line, box));
    layout->addLayout(texts);
    layout->addStretch(1);
    return box;
}

// Only the test is trimmed: a text with content is shown with its own spaces.
QString shown(const QString& text) { return text.trimmed().isEmpty() ? QStringLiteral("-") : text; }

}  // namespace

// The remaining amount starts as the full total, and m_busy starts as true in the class, so the
// form opens locked until load() ends.
ReceiptDialog::ReceiptDialog(QPointer<NorvaneService> service, NorvaneSession session, QString customer,
                             QString currency, QString viewMode, Money total, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_session(std::move(session)), m_customer(std::move(customer)),
      m_currency(std::move(currency)), m_viewMode(std::move(viewMode)), m_total(total), m_remaining(total) {
    setObjectName(QStringLiteral("receiptDialog"));
    setWindowTitle(QStringLiteral("Processar recebimento"));
    setModal(true);
    resize(1200, 720);
    const QString today = Clock::currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Processar recebimento"), this);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    titles->addWidget(title);
    titles->addWidget(FinanceForm::caption(QStringLiteral("Confirme o documento e indique a forma de pagamento"), this));
    header->addLayout(titles, 1);
    auto* totalBox = new QWidget(this);
    totalBox->setObjectName(QStringLiteral("receiptTotalBox"));
    totalBox->setAttribute(Qt::WA_StyledBackground);
    totalBox->setStyleSheet(QStringLiteral("#receiptTotalBox { background: #E3F1F3; border-radius: 8px; }"));
    auto* totalLayout = new QVBoxLayout(totalBox);
    totalLayout->addWidget(FinanceForm::caption(QStringLiteral("Total selecionado"), totalBox));
    auto* totalText = new QLabel(debtMoney(m_total), totalBox);
    totalText->setObjectName(QStringLiteral("receiptTotal"));
    totalText->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    totalLayout->addWidget(totalText);
    header->addWidget(totalBox);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("receiptCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &ReceiptDialog::reject);
    header->addWidget(m_cancel, 0, Qt::AlignTop);
    layout->addLayout(header);

    // 1. The receipt.
    layout->addWidget(sectionTitle(QStringLiteral("1"), QStringLiteral("Dados do recibo"),
                                   QStringLiteral("Documento que será emitido"), this));
    auto* first = new QHBoxLayout;
    m_typeBox = new QComboBox(this);
    m_typeBox->setObjectName(QStringLiteral("receiptType"));
    first->addWidget(FinanceForm::labelled(QStringLiteral("Tipo de documento"), m_typeBox, this), 140);
    m_seriesBox = new QComboBox(this);
    m_seriesBox->setObjectName(QStringLiteral("receiptSeries"));
    first->addWidget(FinanceForm::labelled(QStringLiteral("Série"), m_seriesBox, this), 55);
    m_documentDate = new FinanceDateField(QStringLiteral("Data do documento"),
                                          QStringLiteral("Escolher Data do documento"), this);
    m_documentDate->setObjectName(QStringLiteral("Data_Documento"));
    m_documentDate->setText(today);
    // The inner line edit is registered, so fieldText() and refresh() treat the date like the
    // other fields. Its pick button is not in m_fields and is switched separately in refresh().
    m_fields.insert(QStringLiteral("Data_Documento"), m_documentDate->edit());
    first->addWidget(m_documentDate, 100);
    m_paymentDate = new FinanceDateField(QStringLiteral("Data do pagamento"),
                                         QStringLiteral("Escolher Data do pagamento"), this);
    m_paymentDate->setObjectName(QStringLiteral("Data_Pagamento"));
    m_paymentDate->setText(today);
    m_fields.insert(QStringLiteral("Data_Pagamento"), m_paymentDate->edit());
    first->addWidget(m_paymentDate, 100);
    layout->addLayout(first);
    // Makes a line edit and registers it under its object name. The name is the key that
    // fieldText() looks up later, and a field left out of m_fields would read as empty and stay
    // editable while a request runs.
    const auto text = [this](const QString& name, int maxLength) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMaxLength(maxLength);
        m_fields.insert(name, edit);
        return edit;
    };
    auto* second = new QHBoxLayout;
    second->addWidget(FinanceForm::labelled(QStringLiteral("Referência externa"), text(QStringLiteral("Referencia_Externa"), 25), this), 1);
    second->addWidget(FinanceForm::labelled(QStringLiteral("Observações"), text(QStringLiteral("Observacoes"), 2000), this), 1);
    layout->addLayout(second);

    // 2. The payments.
    layout->addWidget(sectionTitle(QStringLiteral("2"), QStringLiteral("Forma de pagamento"),
                                   QStringLiteral("Adicione uma ou mais formas até completar o total"), this));
    // The payment's fields side by side, wrapping onto a second line on a narrow screen.
    auto* paymentRow = new QWidget(this);
    paymentRow->setObjectName(QStringLiteral("receiptPaymentRow"));
    auto* payment = new WorkspaceFlowLayout(paymentRow, 10);
    const auto sized = [](QWidget* field, int width) {
        field->setFixedWidth(width);
        return field;
    };
    // 32767 is QLineEdit's own default limit, so the amount is not shortened further here.
    QLineEdit* value = text(QStringLiteral("Valor"), 32767);
    value->setAlignment(Qt::AlignRight);
    // The full total is offered first, so a single payment that covers everything needs no typing.
    value->setText(debtMoney(m_total));
    payment->addWidget(sized(FinanceForm::labelled(QStringLiteral("Valor"), value, paymentRow), 120));
    m_paymentBox = new QComboBox(paymentRow);
    m_paymentBox->setObjectName(QStringLiteral("receiptPaymentType"));
    m_paymentBox->setPlaceholderText(QStringLiteral("Selecione um tipo de pagamento"));
    payment->addWidget(sized(FinanceForm::labelled(QStringLiteral("Tipo de pagamento"), m_paymentBox, paymentRow), 300));
    m_accountBox = new QComboBox(paymentRow);
    m_accountBox->setObjectName(QStringLiteral("receiptAccount"));
    m_accountBox->setPlaceholderText(QStringLiteral("Selecione a conta"));
    payment->addWidget(sized(FinanceForm::labelled(QStringLiteral("Conta"), m_accountBox, paymentRow), 180));
    payment->addWidget(
        sized(FinanceForm::labelled(QStringLiteral("Banco"), text(QStringLiteral("Banco"), 5), paymentRow), 110));
    payment->addWidget(
        sized(FinanceForm::labelled(QStringLiteral("Número"), text(QStringLiteral("Numero"), 50), paymentRow), 130));
    payment->addWidget(sized(FinanceForm::labelled(QStringLiteral("N.º depósito"),
                                                   text(QStringLiteral("Numero_Deposito"), 50), paymentRow),
                             140));
    m_add = new QPushButton(QStringLiteral("Adicionar pagamento"), paymentRow);
    m_add->setObjectName(QStringLiteral("receiptAdd"));
    m_add->setMinimumHeight(36);
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    payment->addWidget(m_add);
    layout->addWidget(paymentRow);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(QStringLiteral("receiptPayments"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Valor"), QStringLiteral("Tipo pagamento"), QStringLiteral("Banco"),
                                        QStringLiteral("Conta"), QStringLiteral("Número"), QStringLiteral("Nº Depósito")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Room for a few payments at least, however short the screen.
    m_table->setMinimumHeight(m_table->horizontalHeader()->sizeHint().height() +
                              4 * m_table->verticalHeader()->defaultSectionSize() + 2 * m_table->frameWidth());
    layout->addWidget(m_table, 1);

    m_excess = new QLabel(this);
    m_excess->setObjectName(QStringLiteral("receiptExcess"));
    m_excess->setWordWrap(true);
    m_excess->setStyleSheet(QStringLiteral("color: #B3261E; font-weight: 600;"));
    layout->addWidget(m_excess);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("receiptError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #B3261E;"));
    layout->addWidget(m_errorLabel);
    m_progress = new QProgressBar(this);
    // A range from 0 to 0 makes the bar run without a percentage, as the length of a request is
    // not known.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(4);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_finish = new QPushButton(QStringLiteral("Processar recebimento"), this);
    m_finish->setObjectName(QStringLiteral("receiptFinish"));
    m_finish->setMinimumHeight(40);
    connect(m_finish, &QPushButton::clicked, this, [this] { finish(); });
    layout->addWidget(m_finish, 0, Qt::AlignRight);

    // The activated signal comes from the user's choice and not from clear() or setCurrentIndex(),
    // so refresh() can refill the boxes without running these handlers again. The series is
    // emptied because its choices depend on the type; finish() refuses until one is chosen again.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        m_documentType = m_typeBox->itemData(index).toString();
        m_series.clear();
        refresh();
    });
    connect(m_seriesBox, &QComboBox::activated, this, [this](int index) {
        m_series = m_seriesBox->itemData(index).toString();
        refresh();
    });
    connect(m_paymentBox, &QComboBox::activated, this, [this](int index) {
        m_paymentType = m_paymentBox->itemData(index).toString();
        refresh();
    });
    connect(m_accountBox, &QComboBox::activated, this, [this](int index) {
        m_account = m_accountBox->itemData(index).toString();
        refresh();
    });
    // The first refresh shows the locked form before any answer arrives. The task of load() can be
    // dropped, because a QCoro task starts at once and runs on without being held.
    refresh();
    load();
}

// Escape and the window's close button also end here in a QDialog, so the dialog stays open while
// a request runs, whichever way the user tries to leave.
void ReceiptDialog::reject() {
    if (!m_busy)
        QDialog::reject();
}

// A name that is not in m_fields gives a null edit, which reads as an empty text.
QString ReceiptDialog::fieldText(const QString& name) const {
    const QLineEdit* edit = field(name);
    return edit ? edit->text() : QString();
}

// Rebuilds the four boxes from the lookup rows and selects the entry whose code is held in the
// member. The members are the source and the boxes only show them, so a handler must store its
// choice before it calls refresh().
void ReceiptDialog::fillChoices() {
    const auto fill = [](QComboBox* box, const QList<LookupValue>& entries, const QString& current) {
        box->clear();
        for (const LookupValue& entry : entries)
            box->addItem(entry.description, entry.code);
        // An empty code selects nothing. A code missing from the new entries does the same, as
        // findData() then returns -1.
        box->setCurrentIndex(current.isEmpty() ? -1 : box->findData(current));
    };
    fill(m_typeBox, ReceiptProtocol::choices(m_lookups, QStringLiteral("Type")), m_documentType);
    fill(m_seriesBox, ReceiptProtocol::choices(m_lookups, QStringLiteral("Series"), m_documentType), m_series);
    fill(m_paymentBox, ReceiptProtocol::choices(m_lookups, QStringLiteral("Payment")), m_paymentType);
    fill(m_accountBox, ReceiptProtocol::choices(m_lookups, QStringLiteral("Account")), m_account);
}

// Derives the widgets' state from the members, so it must run after each change to them. The line
// edits keep their text; only the combo boxes and the table are filled anew.
void ReceiptDialog::refresh() {
    fillChoices();
    for (QComboBox* box : {m_typeBox, m_seriesBox, m_paymentBox, m_accountBox})
        box->setEnabled(!m_busy);
    // The const view keeps the loop from detaching the shared hash, which would copy it.
    for (QLineEdit* edit : std::as_const(m_fields))
        edit->setEnabled(!m_busy);
    m_documentDate->pickButton()->setEnabled(!m_busy);
    m_paymentDate->pickButton()->setEnabled(!m_busy);
    m_cancel->setEnabled(!m_busy);
    // With a total of 100 and 60 staged, 40 remain: a payment can be added and the finish button
    // is hidden. At 100 staged nothing remains, so adding is off and the finish button appears. At
    // 110 the remainder is -10 and neither is offered. Once the create was sent, both stay off
    // whatever the amounts are.
    m_add->setEnabled(!m_busy && m_loaded && !m_createSent && m_remaining.isPositive());
    m_finish->setVisible(m_loaded && !m_payments.isEmpty() && m_remaining.isZero());
    m_finish->setEnabled(!m_busy && !m_createSent);
    m_progress->setVisible(m_busy);

    m_table->setRowCount(int(m_payments.size()));
    for (int i = 0; i < m_payments.size(); ++i) {
        const ReceiptProtocol::PaymentCells payment = ReceiptProtocol::paymentCells(m_payments.at(i));
        QString amount;
        // Only the format error is handled, so one unreadable amount does not stop the other rows
        // from being shown; a different exception leaves refresh().
        try {
            amount = debtMoney(debtCents(payment.amount));
        } catch (const FormatException&) {
            qCWarning(lcErp).noquote()
                << "receipt payment amount not read, shown as sent:" << NorvaneLog::currentFailure();
            amount = payment.amount;
        }
        // The account by its name where the accounts' list knows it.
        const QStringList cells = {amount,
                                   payment.description,
                                   payment.bank,
                                   ReceiptProtocol::accountName(m_lookups, payment.account),
                                   payment.number,
                                   payment.depositNumber};
        for (int c = 0; c < cells.size(); ++c) {
            // The table takes ownership of the item and deletes the one it replaces, so filling
            // the same cells on each refresh does not pile them up.
            auto* item = new QTableWidgetItem(shown(cells.at(c)));
            if (c == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(i, c, item);
        }
    }

    // Payments beyond the total leave nothing to add and nothing to create: say why.
    const bool excess = m_loaded && m_remaining.isNegative();
    // The sign is turned for the text: a remainder of -10 is reported as an excess of 10. While
    // m_loaded is false the amount may be out of date, so no excess is claimed.
    m_excess->setText(excess ? QStringLiteral("Os pagamentos registados excedem o total do recibo em %1. Feche e "
                                              "consulte os pagamentos antes de repetir.")
                                   .arg(debtMoney(-m_remaining))
                             : QString());
    m_excess->setVisible(excess);
    m_errorLabel->setText(m_error.isEmpty() ? QString() : NorvaneErrorText::localize(m_error));
    m_errorLabel->setVisible(!m_error.isEmpty());
}

// The sum is computed first because it can throw; in that case both members keep their former
// values and still agree with each other.
void ReceiptDialog::takePayments(const QList<Row>& rows) {
    m_remaining = ReceiptProtocol::remaining(m_total, rows);
    m_payments = rows;
}

// Runs once, from the constructor. On failure m_loaded stays false, so the error is shown and
// cancelling is what the user has left.
QCoro::Task<void> ReceiptDialog::load() {
    QPointer<ReceiptDialog> self(this);
    try {
        // Both requests are started before the first wait, so they run side by side and the total
        // wait is about that of the slower one.
        QCoro::Task<QList<Row>> lookups = ReceiptProtocol::lookups(m_service, m_session);
        QCoro::Task<QList<Row>> payments = ReceiptProtocol::payments(m_service, m_session);
        const QList<Row> lookupRows = co_await lookups;
        const QList<Row> paymentRows = co_await payments;
        if (!self)
            co_return;
        // Taken before the lookups because it can throw on a bad amount; nothing of this load has
        // been stored by then.
        takePayments(paymentRows);
        m_lookups = lookupRows;
        // The type must be set first, since the first series is looked up among those of that
        // type.
        m_documentType = ReceiptProtocol::firstCode(m_lookups, QStringLiteral("Type"));
        m_series = ReceiptProtocol::firstCode(m_lookups, QStringLiteral("Series"), m_documentType);
        m_loaded = true;
    } catch (...) {
        // The exception can be read only inside the handler. The text goes into a local first, as
        // the dialog may be gone by now.
        const QString text = NorvaneErrorText::forDisplay(std::current_exception());
        if (!self)
            co_return;
        m_error = text;
    }
    // Reached after success and failure alike; without it reject() would keep the dialog open for
    // good.
    m_busy = false;
    refresh();
}

// Stages one payment from the form's fields, then reads the staged list again. The list read back,
// and not the sent payment, decides what remains.
QCoro::Task<void> ReceiptDialog::add() {
    QPointer<ReceiptDialog> self(this);
    // The button is disabled in these states too, but the method is public and can be called
    // without it.
    if (!m_loaded || m_createSent || m_busy)
        co_return;
    m_busy = true;
    refresh();
    // Carries the error out of the handler, because C++ does not allow co_await inside a catch
    // block and the recovery below has to wait for another read.
    std::optional<QString> failure;
    try {
        // The values are matched by position, so their order must follow the members of
        // ReceiptProtocol::Payment.
        ReceiptProtocol::Payment payment{m_paymentType,
                                         m_account,
                                         fieldText(QStringLiteral("Banco")),
                                         fieldText(QStringLiteral("Numero")),
                                         fieldText(QStringLiteral("Numero_Deposito")),
                                         fieldText(QStringLiteral("Data_Pagamento")),
                                         fieldText(QStringLiteral("Valor"))};
        // A false result ends the coroutine at once, without touching the dialog again.
        QCoro::Task<bool> adding = WidgetAwait::whileAlive(
            this, ReceiptProtocol::addPayment(m_service, m_session, payment, m_total, m_remaining));
        if (!co_await adding)
            co_return;
        // An empty optional means there is nothing to go on with, which differs from an empty
        // list: that one is a valid answer with no payments.
        QCoro::Task<std::optional<QList<Row>>> reading =
            WidgetAwait::whileAlive(this, ReceiptProtocol::payments(m_service, m_session));
        const std::optional<QList<Row>> rows = co_await reading;
        if (!rows)
            co_return;
        takePayments(*rows);
        // Offers the rest as the next amount: with a total of 100 and 60 staged, the field shows
        // 40.
        field(QStringLiteral("Valor"))->setText(debtMoney(m_remaining));
        m_error.clear();
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        // A failed request may still have staged the payment, so the known list no longer counts.
        // Clearing the flag keeps adding and finishing off until a new read succeeds.
        m_loaded = false;
        m_error = *failure;
        refresh();
        // What was staged is known only after reading it again.
        try {
            QCoro::Task<std::optional<QList<Row>>> reading =
                WidgetAwait::whileAlive(this, ReceiptProtocol::payments(m_service, m_session));
            const std::optional<QList<Row>> rows = co_await reading;
            if (!rows)
                co_return;
            takePayments(*rows);
            // The form can be used again with the confirmed payments, while m_error keeps the
            // first failure so that the user still learns of it.
            m_loaded = true;
            field(QStringLiteral("Valor"))->setText(debtMoney(m_remaining));
        } catch (...) {
            if (!self)
                co_return;
            // Replaces the first error, since the state of the payments is now the more pressing
            // matter. m_loaded stays false, so neither add() nor finish() can run until the dialog
            // is opened anew.
            m_error = QStringLiteral("Não foi possível confirmar os pagamentos. Feche e consulte antes de repetir.");
        }
    }
    m_busy = false;
    refresh();
}

// Creates the receipt in two steps: it reads the documents that exist, then sends the create with
// their numbers. A failure before the create is sent allows another try; one after it does not.
QCoro::Task<void> ReceiptDialog::finish() {
    QPointer<ReceiptDialog> self(this);
    if (!m_loaded || m_createSent || m_busy)
        co_return;
    // The button's visibility covers the payments but not the choices: after a change of type the
    // series is empty while the button can still be seen.
    if (m_documentType.isEmpty() || m_series.isEmpty() || m_payments.isEmpty() || !m_remaining.isZero()) {
        m_error = QStringLiteral("Preencha o tipo, a série e confirme os pagamentos completos na grelha.");
        refresh();
        co_return;
    }
    m_busy = true;
    refresh();
    // Built once, so the read before the create and the create itself work with the same values.
    const ReceiptProtocol::Receipt receipt{m_customer,
                                           m_currency,
                                           m_viewMode,
                                           m_documentType,
                                           m_series,
                                           fieldText(QStringLiteral("Referencia_Externa")),
                                           fieldText(QStringLiteral("Observacoes")),
                                           fieldText(QStringLiteral("Data_Documento"))};
    std::optional<QString> failure;
    try {
        // The numbers found here let the create tell new documents from old ones: if 7 and 8 exist
        // now and 7, 8 and 9 afterwards, 9 is the new one.
        QCoro::Task<QList<Row>> before = ReceiptProtocol::created(m_service, m_session, receipt);
        const QList<Row> existing = co_await before;
        if (!self)
            co_return;
        // Set before the call and not after its answer, because a request that fails or whose
        // answer is lost may still have created the receipt. It is not reset anywhere in the
        // class, which is what rules out a second create.
        m_createSent = true;
        refresh();
        QCoro::Task<QList<Row>> creating =
            ReceiptProtocol::create(m_service, m_session, receipt, ReceiptProtocol::numbers(existing), m_total);
        const QList<Row> documents = co_await creating;
        if (!self)
            co_return;
        // Stored before accept(), whose signals can lead a caller straight to createdDocuments().
        m_created = documents;
        m_busy = false;
        accept();
        co_return;
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // Success has returned above, so failure holds a text here. If the create was already sent,
    // unlocking the form serves for cancelling, as the other two buttons stay off.
    m_error = *failure + u'\n' + ReceiptProtocol::adviceLine();
    m_busy = false;
    refresh();
}
