#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QUrl>

#include "services/row.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The preview of a report: the server's page (a PDF) in an embedded web view, a button
// that opens the same address in the system browser, and an e-mail row whose sending is
// not available yet.
class DocumentPreviewDialog : public QDialog {
    Q_OBJECT

public:
    explicit DocumentPreviewDialog(const QUrl& address, QWidget* parent = nullptr);

    QUrl address() const { return m_address; }
    // The web view (signal loadFinished(bool), property "url"), or without the web view
    // plugin a message in its place.
    QWidget* preview() const { return m_preview; }

    static QString title();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> openInBrowser();
    void arrangeActions();

    QUrl m_address;
    QWidget* m_preview = nullptr;
    QLabel* m_message = nullptr;
    QLineEdit* m_email = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_close = nullptr;
    QBoxLayout* m_actions = nullptr;
};

// Shows the preview of the address as a modal dialog over the window of `context`;
// returns once it has been closed.
QCoro::Task<void> showDocumentPreview(QWidget* context, QUrl address);

// The preview of a document print row; the row's errors (DocumentPrint::documentPrintUri)
// are thrown before any dialog opens.
QCoro::Task<void> openDocumentPrint(QWidget* context, Row row);

// The preview of a debt statement row; its errors (DocumentPrint::debtPrintUri) are
// thrown before any dialog opens.
QCoro::Task<void> openDebtPrint(QWidget* context, Row row);
