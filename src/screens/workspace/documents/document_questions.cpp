/*
 * Asks the user yes or no in two kinds of dialog without blocking, as coroutines that give true
 * only for an explicit confirmation. Each dialog lives on the heap under the caller's widget and
 * may be destroyed with it during the wait, so a guarded pointer is tested before it is used
 * again.
 */
#include "screens/workspace/documents/document_questions.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "screens/workspace/documents/document_field_builder.h"
#include "services/erp/documents/document_tab_commands.h"
#include "widgets/norvane_theme.h"
#include "widgets/widget_await.h"

namespace DocumentQuestions {

QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString yes) {
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("documentConfirm"));
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("confirmNo"));
    box->addButton(yes, QMessageBox::AcceptRole)->setObjectName(QStringLiteral("confirmYes"));
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(box);
    co_await finished;
    // If the box was destroyed while waiting, nobody confirmed, so the answer is no.
    if (!box)
        co_return false;
    // The role of the clicked button decides, because the result number of a message box with
    // custom buttons has no fixed meaning. It is read before the box is given up for deletion.
    const bool accepted = box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    box->deleteLater();
    co_return accepted;
}

QCoro::Task<bool> askCommand(QWidget* parent, QString title) {
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("commandConfirm"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    // The operation is named above the question.
    QLabel* operation = NorvaneTheme::heading(title, 1.15, dialog);
    operation->setObjectName(QStringLiteral("commandConfirmTitle"));
    layout->addWidget(operation);
    layout->addWidget(DocumentPanelParts::text(DocumentTabCommands::question(), dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("commandConfirmCancel"));
    QPushButton* confirm = buttons->addButton(QStringLiteral("Confirmar"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("commandConfirmYes"));
    // The button box only sends signals; without these two connections its buttons would not close
    // the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    if (dialog)
        dialog->deleteLater();
    // An empty result never equals Accepted, so it counts as a refusal, as does a rejected dialog.
    co_return result == QDialog::Accepted;
}

}  // namespace DocumentQuestions
