/*
 * Both ways of naming a customer, the search in selectEntity() and the number typed in editVat(),
 * end in applyCustomerVat(), which checks the number, completes the entity and puts both on the
 * till. With a table chosen, saveVat() then hands writeVat() to the till's run(), and that step
 * sends what the till holds, so the till must be set before it starts. The workspace, the till and
 * this object can go while a coroutine waits, so their QPointers are tested before they are used
 * again.
 */
#include "pos/screen/classic/classic_customer_actions.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "pos/screen/customers/pos_entity_search_screen.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/till/classic_ticket_customer.h"
#include "pos/services/till/classic_till.h"
#include "services/entities/entity_tax_id_service.h"
#include "widgets/norvane_theme.h"
#include "widgets/widget_await.h"

namespace {

// The write of the ticket's customer and tax number and the check of the ticket read
// after it, as a guarded step of the till.
QCoro::Task<void> writeVat(QPointer<ClassicTill> till) {
    if (!till || till->ticketId().trimmed().isEmpty())
        co_return;
    // Copied before the first wait: the same values are sent, compared with the reloaded ticket
    // and, if need be, put back, whatever happens to the till's customer in between.
    const ClassicTicketCustomerState sent = till->ticketCustomer();
    const QString code = sent.customer ? sent.customer->code.trimmed() : QString();
    const QString vat = sent.customerVat.trimmed();
    const QString country = ClassicTicketCustomer::companyCountry(till->data());
    QCoro::Task<void> saving =
        ClassicTicketCustomer::saveVat(till->data(), till->orderCard(), till->ticketId(), till->activeMesa(), code, vat);
    co_await saving;
    if (!till)
        co_return;
    // The check below reads the till's customer again, so the reload has to be done by then;
    // before it, the check would only compare the sent values with themselves.
    QCoro::Task<void> reloading = till->reloadTicket();
    co_await reloading;
    if (!till)
        co_return;
    try {
        ClassicTicketCustomer::requireSelectedTicketIdentity(till->ticketCustomer(), code, vat, country);
    } catch (const PosStateError&) {
        // The ticket did not take the customer: the till keeps it, so the close sends it again.
        till->setTicketCustomer(sent.customer, sent.customerVat);
        // Passed on after the customer is back on the till, so that the run() that started the
        // step still sees it fail. Other kinds of error pass through without this restoring.
        throw;
    }
}

}  // namespace

// The workspace is the QObject parent, so it owns this object and deletes it along with itself.
ClassicCustomerActions::ClassicCustomerActions(QWidget* workspace, ClassicTill* till)
    : QObject(workspace), m_workspace(workspace), m_till(till) {}

QCoro::Task<void> ClassicCustomerActions::selectEntity() {
    if (!m_till || m_till->entryOnly())
        co_return;
    QPointer<ClassicCustomerActions> self(this);
    QCoro::Task<std::optional<PosEntitySearchResult>> choosing =
        PosEntitySearchScreen::choose(m_workspace, m_till->data());
    std::optional<PosEntitySearchResult> chosen = co_await choosing;
    if (!self || !m_till || !chosen)
        co_return;
    if (chosen->email.trimmed().isEmpty()) {
        QCoro::Task<PosEntitySearchResult> filling = ClassicTicketCustomer::loadEntityEmail(m_till->data(), *chosen);
        chosen = co_await filling;
        if (!self || !m_till)
            co_return;
    }
    const QString vat = chosen->taxId.trimmed();
    // With the entity handed over, no look-up by number takes place, and a chosen customer without
    // a tax number is set all the same.
    QCoro::Task<bool> applying = applyCustomerVat(vat, chosen);
    const bool applied = co_await applying;
    // A refused number shows its refusal alone.
    if (!self || !m_till || !applied)
        co_return;
    const PosText text = m_till->text();
    emit notice(vat.isEmpty() ? text.ui(QStringLiteral("selectedEntity"))
                              : text.labelled(text.ui(QStringLiteral("taxId")), vat));
}

QCoro::Task<void> ClassicCustomerActions::editVat() {
    if (!m_till || m_till->entryOnly() || m_till->isBusy() || m_vatDialog)
        co_return;
    QPointer<ClassicCustomerActions> self(this);
    const PosText text = m_till->text();
    auto* dialog = new QDialog(m_workspace);
    // The QPointer empties itself when the dialog is deleted; until then the test at the top keeps
    // a second dialog from opening.
    m_vatDialog = dialog;
    dialog->setObjectName(QStringLiteral("tillVatDialog"));
    dialog->setWindowTitle(text.ui(QStringLiteral("taxpayer")));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(NorvaneTheme::heading(text.ui(QStringLiteral("taxpayer")), 1.2, dialog));
    auto* form = new QFormLayout;
    auto* field = new QLineEdit(m_till->ticketCustomer().customerVat, dialog);
    field->setObjectName(QStringLiteral("tillVatInput"));
    form->addRow(text.ui(QStringLiteral("taxId")), field);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(text.ui(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("tillVatCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    QPushButton* save = buttons->addButton(text.ui(QStringLiteral("save")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("tillVatSave"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A number the rules refuse keeps the dialog open with the number in its field, to be
    // corrected; the refusal shows over it.
    const QString country = ClassicTicketCustomer::companyCountry(m_till->data());
    // Takes the place of a plain accept() for both the save button and the Return key.
    // showInvalid() is not awaited: QCoro starts it at the call and it runs on by itself, and its
    // own test keeps a second submit from opening a second notice.
    const auto submit = [this, dialog, field, country] {
        if (refusesVat(country, field->text())) {
            showInvalid();
            return;
        }
        dialog->accept();
    };
    connect(buttons, &QDialogButtonBox::accepted, dialog, submit);
    connect(field, &QLineEdit::returnPressed, dialog, submit);
    dialog->setMinimumWidth(360);
    field->setFocus();

    QPointer<QDialog> guard(dialog);
    QPointer<QLineEdit> input(field);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await closed;
    // The field is a child of the dialog, so its text is taken before the dialog is deleted.
    // Cancelling, or losing the dialog with the workspace, gives no value.
    const std::optional<QString> value =
        result == QDialog::Accepted && input ? std::optional<QString>(input->text().trimmed()) : std::nullopt;
    delete guard.data();
    if (!self || !m_till || !value)
        co_return;
    // An emptied field is a value too: it reaches the till as no entity and an empty number, which
    // takes the customer off.
    QCoro::Task<bool> applying = applyCustomerVat(*value);
    co_await applying;
}

// An empty number is never refused, and neither is one the local rules give no verdict on:
// value_or(true) counts it as valid.
bool ClassicCustomerActions::refusesVat(const QString& country, const QString& vat) {
    const QString trimmed = vat.trimmed();
    return !trimmed.isEmpty() && !EntityTaxIdService::locallyValidFrom(country, trimmed).value_or(true);
}

// The arguments are taken by value because the coroutine still needs them after its first wait,
// when the caller's own may be gone. The number is checked before anything is changed.
QCoro::Task<bool> ClassicCustomerActions::applyCustomerVat(QString vat, std::optional<PosEntitySearchResult> entity) {
    if (!m_till)
        co_return false;
    QPointer<ClassicCustomerActions> self(this);
    vat = vat.trimmed();
    const GlobalData data = m_till->data();
    if (refusesVat(ClassicTicketCustomer::companyCountry(data), vat)) {
        showInvalid();
        co_return false;
    }
    if (!vat.isEmpty() && !entity) {
        QCoro::Task<std::optional<PosEntitySearchResult>> finding = ClassicTicketCustomer::findEntityByVat(data, vat);
        entity = co_await finding;
        if (!self || !m_till)
            co_return false;
    }
    if (entity && entity->email.trimmed().isEmpty()) {
        QCoro::Task<PosEntitySearchResult> filling = ClassicTicketCustomer::loadEntityEmail(data, *entity);
        entity = co_await filling;
        if (!self || !m_till)
            co_return false;
    }
    // A number that no entity was found for still gets an entity, so the till is not given a
    // number without one.
    if (!entity && !vat.isEmpty())
        entity = ClassicTicketCustomer::placeholder();
    m_till->setTicketCustomer(entity, vat);
    // Without a table the customer stays on the till alone. The answer is true in both cases, as
    // it tells that the number was accepted, not that it was written.
    if (!m_till->activeMesa().isEmpty()) {
        QCoro::Task<void> saving = saveVat();
        co_await saving;
    }
    co_return true;
}

QCoro::Task<void> ClassicCustomerActions::saveVat() {
    if (!m_till || m_till->ticketId().trimmed().isEmpty())
        return []() -> QCoro::Task<void> { co_return; }();
    // The step holds its own QPointer to the till and writeVat() takes it by value, so neither
    // needs this object once the step is under way.
    return m_till->run([till = m_till] { return writeVat(till); });
}

QCoro::Task<void> ClassicCustomerActions::showInvalid() {
    if (m_invalidNotice || !m_till)
        co_return;
    const PosText text = m_till->text();
    // Over the tax-number dialog while it is open, so that its number stays to be corrected.
    QWidget* owner = m_vatDialog ? static_cast<QWidget*>(m_vatDialog.data()) : m_workspace.data();
    auto* dialog = new QDialog(owner);
    m_invalidNotice = dialog;
    dialog->setObjectName(QStringLiteral("tillInvalidVatNotice"));
    dialog->setWindowTitle(text.ui(QStringLiteral("taxId")));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(NorvaneTheme::heading(text.ui(QStringLiteral("taxId")), 1.2, dialog));
    auto* message = new QLabel(text.ui(QStringLiteral("taxIdInvalid")), dialog);
    message->setObjectName(QStringLiteral("tillInvalidVatMessage"));
    layout->addWidget(message);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("tillInvalidVatOk"));
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok);
    QPointer<QDialog> guard(dialog);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
    co_await closed;
    // Null when the owner took the notice down with it, and deleting null does nothing. No member
    // is used after the wait, so this object needs no test here.
    delete guard.data();
}
