/*
 * Carries an editor's result from its save button to the coroutine that opened it. The button runs
 * the editor's own checks, which either show an error and leave the dialog open or call finish();
 * run() then wakes, copies the fields and disposes of the dialog.
 */
#include "screens/workspace/catalog/catalog_editor_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace/catalog/catalog_form_footer.h"
#include "widgets/widget_await.h"

CatalogEditorDialog::CatalogEditorDialog(QWidget* parent) : QDialog(parent) {}

// Must run before showError(), which writes to the label created here.
void CatalogEditorDialog::addFooter(QVBoxLayout* layout, std::function<void()> save) {
    m_error = CatalogFormFooter::errorLine(QStringLiteral("editorError"), this);
    layout->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("editorCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* gravar = new QPushButton(QStringLiteral("Gravar"), this);
    gravar->setObjectName(QStringLiteral("editorSave"));
    connect(gravar, &QPushButton::clicked, this, std::move(save));
    buttons->addWidget(cancel);
    buttons->addWidget(gravar);
    layout->addLayout(buttons);
}

void CatalogEditorDialog::showError(const QString& text) { m_error->setText(text); }

void CatalogEditorDialog::finish(Row fields) {
    // Stored before accept(), because closing the dialog is what lets run() go on and read them.
    m_fields = std::move(fields);
    accept();
}

QCoro::Task<std::optional<Row>> CatalogEditorDialog::run(CatalogEditorDialog* dialog) {
    QPointer<CatalogEditorDialog> editor(dialog);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(editor);
    const std::optional<int> answer = co_await finished;
    if (!editor)
        co_return std::nullopt;
    std::optional<Row> fields;
    // A cancelled editor gives no value at all, which a caller can tell from an accepted but empty
    // row.
    if (answer == QDialog::Accepted)
        fields = editor->fields();
    editor->deleteLater();
    co_return fields;
}
