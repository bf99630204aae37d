/*
 * Asks for the reason of a cancel in a dialog and hands it to a coroutine. The confirm button
 * stores what DocumentCommands makes of the typed text and accepts only if that yields a reason.
 * ask creates the dialog, waits for it to finish, reads the reason and then releases the dialog.
 */
#include "screens/workspace/documents/document_cancel_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/erp/documents/document_commands.h"
#include "widgets/widget_await.h"

DocumentCancelDialog::DocumentCancelDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("documentCancelDialog"));
    setWindowTitle(QStringLiteral("Anular documento"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Motivo da anulação"), this);
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("cancelReason"));
    m_field->setMaxLength(DocumentCommands::cancelReasonLength);
    m_field->setMinimumWidth(360);
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* back = new QPushButton(QStringLiteral("Voltar"), this);
    back->setObjectName(QStringLiteral("cancelBack"));
    // A push button in a dialog is auto-default unless told otherwise, and Enter in the text field
    // could then press it.
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(back);
    auto* confirm = new QPushButton(QStringLiteral("Confirmar anulação"), this);
    confirm->setObjectName(QStringLiteral("cancelConfirm"));
    confirm->setAutoDefault(false);
    connect(confirm, &QPushButton::clicked, this, [this] {
        m_reason = DocumentCommands::cancelReason(m_field->text());
        if (m_reason)
            accept();
    });
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
}

QCoro::Task<std::optional<QString>> DocumentCancelDialog::ask(QWidget* parent) {
    QPointer<DocumentCancelDialog> dialog = new DocumentCancelDialog(parent);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    // The parent may be destroyed during the wait and take the dialog with it; the guarded pointer
    // is then null.
    if (!dialog)
        co_return std::nullopt;
    // An empty result compares unequal to Accepted, so it gives no reason, just as a reject does.
    const std::optional<QString> reason = result == QDialog::Accepted ? dialog->reason() : std::nullopt;
    dialog->deleteLater();
    co_return reason;
}
