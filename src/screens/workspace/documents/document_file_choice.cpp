/*
 * Lets the user pick one existing file and turns it into its name, type and content, or into an
 * error text; a dialog that ends without a choice gives no value.
 */
#include "screens/workspace/documents/document_file_choice.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include "services/erp/documents/document_sub_records.h"
#include "widgets/widget_await.h"

QCoro::Task<std::optional<DocumentFileChoice>> DocumentFileChoice::choose(QWidget* parent) {
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QStringLiteral("Escolher ficheiro"));
    dialog->setObjectName(QStringLiteral("documentFilePicker"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    // The dialog is a child of the parent and is destroyed with it during the wait, which leaves
    // this pointer null.
    if (!dialog)
        co_return std::nullopt;
    // The selection is copied before the dialog is released.
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    // An empty result also differs from Accepted, so it counts as no choice.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    const QFileInfo info(chosen.first());
    const QString failure = QStringLiteral("Erro ao selecionar ficheiro: ");
    DocumentFileChoice choice;
    if (const std::optional<QString> tooLarge = DocumentSubRecords::fileSizeError(info.size())) {
        choice.error = failure + *tooLarge;
        co_return choice;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        choice.error = failure + file.errorString();
        co_return choice;
    }
    choice.content = file.readAll();
    choice.name = info.fileName();
    choice.type = DocumentSubRecords::fileType(info.fileName());
    co_return choice;
}
