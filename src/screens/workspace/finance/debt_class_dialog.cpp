/*
 * Lets the user pick another class for one debt and sends it through DebtReceipt::saveClass. The
 * combo box writes each pick into m_chosen, and save() sends that value with the row. refresh()
 * turns m_saving and m_error into the state of the widgets, so it has to run after either changes.
 * The dialog closes as accepted once the request returns without an exception; a failure keeps it
 * open with the error text, ready for another try.
 */
#include "screens/workspace/finance/debt_class_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "services/finance/debt_receipt.h"
#include "services/norvane_error_text.h"

DebtClassDialog::DebtClassDialog(QPointer<NorvaneService> service, NorvaneSession session, QString customer, Row row,
                                 QString viewMode, QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_session(std::move(session)), m_customer(std::move(customer)),
      m_row(std::move(row)), m_viewMode(std::move(viewMode)), m_chosen(DebtReceipt::classOf(m_row)) {
    setObjectName(QStringLiteral("debtClassDialog"));
    setWindowTitle(QStringLiteral("Alterar classe"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Alterar classe"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(title);
    m_class = new QComboBox(this);
    m_class->setObjectName(QStringLiteral("debtClass"));
    m_class->setAccessibleName(QStringLiteral("Classe"));
    m_class->addItem(QStringLiteral("Verde"), QStringLiteral("A"));
    m_class->addItem(QStringLiteral("Preto"), QStringLiteral("D"));
    m_class->addItem(QStringLiteral("Vermelho"), QStringLiteral("C"));
    m_class->addItem(QStringLiteral("Azul"), QStringLiteral("B"));
    // A class that is not among the four items gives index -1: the box shows no choice, while
    // m_chosen keeps the row's class until the user picks one.
    m_class->setCurrentIndex(m_class->findData(m_chosen));
    connect(m_class, &QComboBox::activated, this, [this](int index) { m_chosen = m_class->itemData(index).toString(); });
    layout->addWidget(m_class);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #B3261E;"));
    layout->addWidget(m_errorLabel);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancel, &QPushButton::clicked, this, &DebtClassDialog::reject);
    actions->addWidget(m_cancel);
    m_save = new QPushButton(QStringLiteral("Gravar"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    actions->addWidget(m_save);
    layout->addLayout(actions);
    refresh();
}

// Escape and the window's close button arrive here as well as Cancelar, so ignoring them during a
// save keeps the dialog open until the outcome is known.
void DebtClassDialog::reject() {
    if (!m_saving)
        QDialog::reject();
}

void DebtClassDialog::refresh() {
    m_class->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

QCoro::Task<void> DebtClassDialog::save() {
    // The dialog can be destroyed while the request is pending, so self is tested after the await
    // and before any member is touched, in the catch branch too.
    QPointer<DebtClassDialog> self(this);
    if (m_saving)
        co_return;
    m_saving = true;
    m_error.clear();
    refresh();
    try {
        QCoro::Task<void> request = DebtReceipt::saveClass(m_service, m_session, m_customer, m_row, m_chosen, m_viewMode);
        co_await request;
        if (!self)
            co_return;
        m_saving = false;
        accept();
    } catch (...) {
        const QString text = NorvaneErrorText::forDisplay(std::current_exception());
        if (!self)
            co_return;
        // m_saving must drop before refresh(), or the buttons would stay disabled and reject()
        // would go on refusing to close.
        m_saving = false;
        m_error = text;
        refresh();
    }
}
