/*
 * Shows one finance document with its situation and reason and sends its cancellation to the back
 * office. User edits go straight into m_state, and refresh() derives enablement, button text and
 * error line from m_busy, m_state and m_error, so it has to run after these change.
 * cancelDocument() checks the input, marks the dialog busy, awaits the request, then either
 * accepts or shows the failure and unlocks the widgets.
 */
#include "screens/workspace/finance/finance_cancel_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "services/norvane_error_text.h"
#include "services/write_outcome.h"

// The state is taken from the row here, once; afterwards the row serves only for the description
// line, and no reference to it is kept.
FinanceCancelDialog::FinanceCancelDialog(QPointer<NorvaneService> service, NorvaneSession session, const Row& row,
                                         QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_session(std::move(session)),
      m_state(FinanceDocument::CancelState::fromRow(row)) {
    setObjectName(QStringLiteral("financeCancelDialog"));
    setWindowTitle(QStringLiteral("Anular documento"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Anular documento"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(title);
    auto* description = new QLabel(FinanceDocument::description(row), this);
    description->setTextFormat(Qt::PlainText);
    description->setStyleSheet(QStringLiteral("font-size: 11px; color: #5F6B6E;"));
    layout->addWidget(description);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto* content = new QWidget(this);
    content->setFixedWidth(512);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto* notice = new QLabel(QStringLiteral("Só será anulado se, e só se, não estiver associado a outro documento, por "
                                             "exemplo um recibo, nem tiver sido dado como pago."),
                              content);
    notice->setWordWrap(true);
    contentLayout->addWidget(notice);
    // This line only explains the refusal. Whether the fields and button are usable is decided by
    // canCancel() in refresh().
    if (m_state.system || m_state.paid) {
        auto* refusal = new QLabel(
            QStringLiteral("Pago / abatido ou documento de sistema: não pode ser anulado por aqui."), content);
        refusal->setObjectName(QStringLiteral("refusalLine"));
        refusal->setWordWrap(true);
        refusal->setStyleSheet(QStringLiteral("color: #B3261E;"));
        contentLayout->addWidget(refusal);
    }
    auto* form = new QFormLayout;
    m_situation = new QComboBox(content);
    m_situation->setObjectName(QStringLiteral("situation"));
    m_situation->addItem(QStringLiteral("Não anulado"), QStringLiteral("0"));
    m_situation->addItem(QStringLiteral("Anulado"), QStringLiteral("1"));
    // A situation other than "1", including an empty one, shows as the first entry.
    m_situation->setCurrentIndex(m_state.situation == u"1" ? 1 : 0);
    // activated comes from a user's choice, not from setCurrentIndex(), so showing the initial
    // situation does not write back into m_state.
    connect(m_situation, &QComboBox::activated, this, [this](int index) {
        const QString value = m_situation->itemData(index).toString();
        m_state.situation = value.isEmpty() ? QStringLiteral("1") : value;
    });
    form->addRow(QStringLiteral("Situação"), m_situation);
    m_reason = new QLineEdit(m_state.reason, content);
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setMaxLength(50);
    // The state holds the trimmed text while the field keeps what was typed: "  erro " is checked
    // and sent as "erro".
    connect(m_reason, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.reason = text.trimmed(); });
    form->addRow(QStringLiteral("Motivo"), m_reason);
    contentLayout->addLayout(form);
    m_errorLabel = new QLabel(content);
    m_errorLabel->setObjectName(QStringLiteral("errorText"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #B3261E;"));
    contentLayout->addWidget(m_errorLabel);
    layout->addWidget(content);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Fechar"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    // Escape and the window's close button also end in reject(), so the busy check there covers
    // each of these ways out.
    connect(m_close, &QPushButton::clicked, this, &FinanceCancelDialog::reject);
    actions->addWidget(m_close);
    m_cancel = new QPushButton(QStringLiteral("Anular"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without an owner.
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelDocument(); });
    actions->addWidget(m_cancel);
    layout->addLayout(actions);
    refresh();
}

void FinanceCancelDialog::reject() {
    if (!m_busy)
        QDialog::reject();
}

// The situation stays selectable whenever no request runs, even if canCancel() is false; the
// reason and the cancel button need both conditions.
void FinanceCancelDialog::refresh() {
    const bool open = !m_busy && m_state.canCancel();
    m_situation->setEnabled(!m_busy);
    m_reason->setEnabled(open);
    m_close->setEnabled(!m_busy);
    m_cancel->setEnabled(open);
    m_cancel->setText(m_busy ? QStringLiteral("A anular…") : QStringLiteral("Anular"));
    m_errorLabel->setText(m_error.isEmpty() ? QString() : NorvaneErrorText::localize(m_error));
    m_errorLabel->setVisible(!m_error.isEmpty());
}

QCoro::Task<void> FinanceCancelDialog::cancelDocument() {
    // The dialog can be destroyed while the request is awaited, so after the co_await no member
    // may be touched until this pointer has been tested.
    QPointer<FinanceCancelDialog> self(this);
    if (m_busy || !m_state.canCancel())
        co_return;
    // An empty message means nothing speaks against the request. Otherwise the refusal is shown
    // and nothing is sent, with m_busy still false.
    const FinanceDocument::Refusal refusal = FinanceDocument::cancelRefusal(m_state.situation, m_state.reason);
    if (!refusal.message.isEmpty()) {
        m_error = NorvaneErrorText::localize(refusal.message, refusal.code);
        refresh();
        co_return;
    }
    // Set before the request starts: a second click then returns at the guard above, and reject()
    // does nothing until the flag is cleared.
    m_busy = true;
    m_error.clear();
    refresh();
    try {
        // The situation takes part only in the check above; the request carries the document and
        // the reason.
        QCoro::Task<void> request = FinanceDocument::cancel(m_service, m_session, m_state.document, m_state.reason);
        co_await request;
        if (!self)
            co_return;
        m_busy = false;
        accept();
    } catch (...) {
        // A cancel without a reply may have been done: the text says what to check first.
        const QString text = WriteOutcome::failureText(std::current_exception(),
                                                       QStringLiteral("Consulte o documento antes de repetir."));
        if (!self)
            co_return;
        // Cleared before refresh(), which would otherwise leave the widgets locked. The situation
        // and reason are kept, so the user can try again after checking the document.
        m_busy = false;
        m_error = text;
        refresh();
    }
}
