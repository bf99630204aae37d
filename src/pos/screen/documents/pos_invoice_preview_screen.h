#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/output/pos_document_sheet.h"

class PosDocumentPaper;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// A closed document looked at before it leaves the till: the document as paper at a 58
// or an 80 mm look with an optional second language, printed on the configured thermal
// printer, saved as a roll PDF, or sent by e-mail. The width starts as the printer's
// paper; the chosen width drives the paper, the PDF and the thermal ticket printed from
// here. After a successful print
// the page closes with the result true; its back arrow closes it without one.
class PosInvoicePreviewScreen : public QWidget {
    Q_OBJECT

public:
    enum class Layout { mm58, mm80 };
    // Offers the PDF bytes under a file name to the user (the default: a save dialog over
    // `owner`, the file written where the user chose; cancelling is no failure). Throws
    // with the text to show when the file cannot be written.
    using PdfSaver = std::function<QCoro::Task<void>(QWidget* owner, QByteArray pdf, QString fileName)>;

    PosInvoicePreviewScreen(PosInvoice invoice, GlobalData data, QWidget* parent = nullptr);
    ~PosInvoicePreviewScreen() override;

    // Tests hand their own saver; an empty one goes back to the save dialog.
    static void setPdfSaver(PdfSaver saver);

    const PosInvoice& invoice() const { return m_invoice; }
    Layout paperLayout() const { return m_layout; }
    PosDocumentLanguage secondLanguage() const { return m_language; }
    bool printing() const { return m_printing; }
    bool sending() const { return m_sending; }
    PosDocumentPaper* paper() const { return m_paper; }
    std::optional<bool> result() const { return m_result; }
    // The last short message shown at the bottom.
    QString message() const;

    // The PDF of the document at the layout and in the language on show.
    QByteArray buildPdf() const;
    QString pdfFileName() const;

    void setPaperLayout(Layout layout);
    void setSecondLanguage(PosDocumentLanguage language);

signals:
    // A print, a PDF or an e-mail has ended (with or without a message).
    void actionFinished();

private:
    void build();
    void redraw();
    void updateControls();
    void showMessage(const QString& text, int milliseconds = 4000);
    void finish(std::optional<bool> result);

    QCoro::Task<void> loadDefaultLayout();
    QCoro::Task<void> printInvoice();
    QCoro::Task<void> openPdf();
    QCoro::Task<void> sendPdfByEmail();
    static QCoro::Task<void> saveWithDialog(QWidget* owner, QByteArray pdf, QString fileName);

    PosInvoice m_invoice;
    GlobalData m_data;
    bool m_printing = false;
    bool m_sending = false;
    Layout m_layout = Layout::mm58;
    PosDocumentLanguage m_language = PosDocumentLanguage::none;
    PosDocumentSheet::Settings m_settings;
    std::optional<bool> m_result;
    bool m_finished = false;

    QToolButton* m_back = nullptr;
    QToolButton* m_print = nullptr;
    QComboBox* m_languages = nullptr;
    QPushButton* m_58 = nullptr;
    QPushButton* m_80 = nullptr;
    QPushButton* m_pdf = nullptr;
    QPushButton* m_email = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_paperBox = nullptr;
    QVBoxLayout* m_paperLayout = nullptr;
    PosDocumentPaper* m_paper = nullptr;
    QLabel* m_message = nullptr;
};
