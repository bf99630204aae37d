#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

#include "services/row.h"

class QLabel;
class QVBoxLayout;

// What the editors of the article panels share: a red line for the first failed check,
// "Cancelar" (closes with nothing) and "Gravar" (runs the editor's checks), and the
// fields map the editor closes with. An editor never writes to the back office itself.
class CatalogEditorDialog : public QDialog {
    Q_OBJECT

public:
    Row fields() const { return m_fields; }

    // Opens the editor and completes with its fields, none when it was cancelled or
    // destroyed; the editor is deleted afterwards.
    static QCoro::Task<std::optional<Row>> run(CatalogEditorDialog* editor);

protected:
    explicit CatalogEditorDialog(QWidget* parent);

    // Adds the error line and the two buttons to `layout`; "Gravar" calls `save`.
    void addFooter(QVBoxLayout* layout, std::function<void()> save);
    void showError(const QString& text);
    // Closes the editor with `fields`.
    void finish(Row fields);

private:
    QLabel* m_error = nullptr;
    Row m_fields;
};
