#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

#include "pos/models/copy_document_request.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the type, series and number of an existing document to copy into the ticket.
// The fields are checked only when "Copiar" is pressed; each failing field shows its error
// under it and the dialog stays open.
class CopyDocumentDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr double formWidth = 320.0;

    explicit CopyDocumentDialog(QWidget* parent = nullptr);

    // What the fields ask for, once they all pass; none before.
    std::optional<CopyDocumentRequest> request() const { return m_request; }

    QLineEdit* documentTypeField() const { return m_documentType; }
    QLineEdit* seriesField() const { return m_series; }
    QLineEdit* numberField() const { return m_number; }
    QLabel* documentTypeError() const { return m_documentTypeError; }
    QLabel* seriesError() const { return m_seriesError; }
    QLabel* numberError() const { return m_numberError; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void copy();

    QLineEdit* m_documentType;
    QLineEdit* m_series;
    QLineEdit* m_number;
    QLabel* m_documentTypeError;
    QLabel* m_seriesError;
    QLabel* m_numberError;
    QPushButton* m_copy;
    QPushButton* m_cancel;
    std::optional<CopyDocumentRequest> m_request;
};

// Shows the dialog over `context` and completes with what it asks for, or none when the
// user cancels or closes it (or `context` goes away). The dialog is gone when it returns.
QCoro::Task<std::optional<CopyDocumentRequest>> showCopyDocumentDialog(QWidget* context);
