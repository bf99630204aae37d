/*
 * Asks for a save path through a replaceable chooser, or through a QFileDialog that starts in the
 * documents folder when none is set.
 */
#include "screens/ai/ai_save_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

#include "widgets/widget_await.h"

namespace AiSaveFileDialog {

namespace {

// The function-local static is built on first use, so setChooser may be called at any time; it
// starts empty.
Chooser& replacement() {
    static Chooser chooser;
    return chooser;
}

QCoro::Task<std::optional<QString>> platformDialog(QWidget* parent, QString title, QString name) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto* dialog = new QFileDialog(parent, title, QDir(folder).filePath(name));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The dialog must outlive its closing, because the chosen file is read from it afterwards;
    // deleteLater below then disposes of it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<QFileDialog> shown(dialog);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    std::optional<QString> path;
    // The parent may have taken the dialog with it during the wait, so the pointer is tested
    // first.
    if (shown && result == QDialog::Accepted && !shown->selectedFiles().isEmpty())
        path = shown->selectedFiles().constFirst();
    if (shown)
        shown->deleteLater();
    co_return path;
}

}  // namespace

QCoro::Task<std::optional<QString>> choose(QWidget* parent, QString title, QString name) {
    if (replacement())
        return replacement()(parent, std::move(title), std::move(name));
    return platformDialog(parent, std::move(title), std::move(name));
}

void setChooser(Chooser chooser) { replacement() = std::move(chooser); }

}  // namespace AiSaveFileDialog
