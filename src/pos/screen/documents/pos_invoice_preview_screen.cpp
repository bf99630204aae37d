/*
 * Shows one invoice as paper and keeps the preview, the PDF and the printed ticket in step by
 * feeding them from the same members: the invoice, the layout and the second language. A change to
 * the layout or language goes through a setter that rebuilds the paper and then refreshes the
 * buttons. Printing, saving and e-mailing are coroutines started by clicks, with their tasks
 * dropped. Each holds a QPointer to the screen and checks it after waiting, because the page may
 * be gone by then. They collect a failure as text, show it at the bottom and emit actionFinished.
 */
#include "pos/screen/documents/pos_invoice_preview_screen.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "pos/models/locale/pos_locale.h"
#include "pos/screen/documents/pos_document_paper.h"
#include "pos/screen/documents/pos_document_screen_parts.h"
#include "pos/screen/documents/pos_email_address_dialog.h"
#include "pos/services/config/config_service.h"
#include "pos/services/documents/pos_document_reference.h"
#include "pos/services/output/pos_document_text_rules.h"
#include "pos/services/output/pos_email_delivery_service.h"
#include "pos/services/output/pos_email_suggestion_service.h"
#include "pos/services/output/pos_invoice_pdf.h"
#include "pos/services/output/thermal_printer_service.h"
#include "pos/services/texts/pos_text.h"
#include "services/base/norvane_log.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_icons.h"

namespace {

// One saver shared by every preview screen in the process. It starts as an empty std::function,
// which openPdf reads as "use the save dialog".
PosInvoicePreviewScreen::PdfSaver& pdfSaver() {
    static PosInvoicePreviewScreen::PdfSaver saver;
    return saver;
}

}  // namespace

// The order matters: build creates the box and layout that redraw puts the paper into, and redraw
// gives a usable 58 mm preview before the configuration is read. loadDefaultLayout comes last
// because it redraws once more when it has an answer.
PosInvoicePreviewScreen::PosInvoicePreviewScreen(PosInvoice invoice, GlobalData data, QWidget* parent)
    : QWidget(parent), m_invoice(std::move(invoice)), m_data(std::move(data)) {
    setObjectName(QStringLiteral("invoicePreview"));
    setAutoFillBackground(true);
    // This certificate number stands on the paper until loadDefaultLayout replaces it, and stays
    // there if no configuration can be read.
    m_settings.softwareCertificate = AppConfig::defaultSoftwareCertificateNumber();
    build();
    redraw();
    loadDefaultLayout();
}

PosInvoicePreviewScreen::~PosInvoicePreviewScreen() = default;

void PosInvoicePreviewScreen::setPdfSaver(PdfSaver saver) { pdfSaver() = std::move(saver); }

void PosInvoicePreviewScreen::build() {
    const PosText texts = PosText::of();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The bar hands its back button out through m_back, so the button can only be named and
    // connected after this call.
    QWidget* bar = PageTopBar::build(QStringLiteral("Voltar"), texts.ui(QStringLiteral("document")), &m_back, this);
    m_back->setObjectName(QStringLiteral("previewBack"));
    connect(m_back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    m_print = PosDocumentScreenParts::barButton(bar, WorkspaceIcon::Receipt, texts.ui(QStringLiteral("print")),
                                                QStringLiteral("previewPrint"), true);
    connect(m_print, &QToolButton::clicked, this, [this] { printInvoice(); });
    layout->addWidget(bar);

    auto* languageRow = new QHBoxLayout;
    languageRow->addStretch();
    auto* languageLabel = new QLabel(texts.labelled(texts.ui(QStringLiteral("secondLanguage")), {}).trimmed(), this);
    languageRow->addWidget(languageLabel);
    m_languages = new QComboBox(this);
    m_languages->setObjectName(QStringLiteral("previewLanguage"));
    m_languages->setMaximumWidth(230);
    // The entries are added in the order of values(), so a combo index is also an index into that
    // list. The handler below and updateControls both depend on this; sorting or filtering the
    // entries here would select the wrong language.
    for (const PosDocumentLanguage language : PosDocumentLanguage::values()) {
        QString label = texts.ui(QStringLiteral("none"));
        // A language without a locale keeps the "none" label set above.
        if (const std::optional<LocaleId> locale = language.locale())
            label = texts.localeLabel(PosLocaleCatalog::resolveLocale(*locale));
        // The text is cut at 200 pixels so that it fits, with the arrow, in the combo's maximum
        // width of 230.
        m_languages->addItem(QFontMetrics(m_languages->font()).elidedText(label, Qt::ElideRight, 200),
                             language.name());
    }
    // The activated signal comes from the user's choice only, not from setCurrentIndex. That lets
    // updateControls set the index without calling back into setSecondLanguage.
    connect(m_languages, &QComboBox::activated, this, [this](int index) {
        setSecondLanguage(PosDocumentLanguage::values().value(index));
    });
    languageRow->addWidget(m_languages);
    languageRow->addStretch();
    layout->addLayout(languageRow);

    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    toolbar->addStretch();
    m_58 = PosDocumentScreenParts::pill(QStringLiteral("58mm"), QStringLiteral("preview58"), this);
    m_80 = PosDocumentScreenParts::pill(QStringLiteral("80mm"), QStringLiteral("preview80"), this);
    m_pdf = PosDocumentScreenParts::darkPill(texts.ui(QStringLiteral("pdf")), QStringLiteral("previewPdf"), this);
    m_email =
        PosDocumentScreenParts::darkPill(texts.ui(QStringLiteral("sendEmail")), QStringLiteral("previewEmail"), this);
    connect(m_58, &QPushButton::clicked, this, [this] { setPaperLayout(Layout::mm58); });
    connect(m_80, &QPushButton::clicked, this, [this] { setPaperLayout(Layout::mm80); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { openPdf(); });
    connect(m_email, &QPushButton::clicked, this, [this] { sendPdfByEmail(); });
    for (QPushButton* button : {m_58, m_80, m_pdf, m_email})
        toolbar->addWidget(button);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("previewScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_paperBox = new QWidget(m_scroll);
    m_paperLayout = new QVBoxLayout(m_paperBox);
    m_paperLayout->setContentsMargins(0, 8, 0, 16);
    // This stretch stays the last item: redraw inserts the paper at index 0, above it, so a short
    // document sits at the top of the scroll area.
    m_paperLayout->addStretch();
    m_scroll->setWidget(m_paperBox);
    layout->addWidget(m_scroll, 1);

    m_message = PosDocumentScreenParts::messageLine(QStringLiteral("previewMessage"), this);
    layout->addWidget(m_message);
    // Has to follow the creation of the controls, since it uses the pills, the print and e-mail
    // buttons and the combo without null checks.
    updateControls();
}

// Replaces the paper widget as a whole, as it takes the layout, language and settings in its
// constructor. Anyone holding the pointer from paper() must fetch it again after a redraw.
void PosInvoicePreviewScreen::redraw() {
    if (m_paper)
        delete m_paper;
    // Deleting the old paper also took it out of the layout, so the new one can go in at index 0
    // without leaving an empty place.
    m_paper = new PosDocumentPaper(m_invoice, m_layout == Layout::mm58, m_language, m_settings, m_paperBox);
    m_paperLayout->insertWidget(0, m_paper, 0, Qt::AlignHCenter | Qt::AlignTop);
    // A child created after its parent is already on screen stays hidden until it is shown, which
    // is the case for every redraw after the first display.
    m_paper->show();
    updateControls();
}

// Derives the look of the controls from the members alone, so it can be called after any change of
// state. Whoever changes m_printing or m_sending has to call it, or the button keeps its old text
// and enabled state.
void PosInvoicePreviewScreen::updateControls() {
    const PosText texts = PosText::of();
    PosDocumentScreenParts::setPillSelected(m_58, m_layout == Layout::mm58);
    PosDocumentScreenParts::setPillSelected(m_80, m_layout == Layout::mm80);
    m_print->setEnabled(!m_printing);
    m_print->setText(m_printing ? QStringLiteral("…") : texts.ui(QStringLiteral("print")));
    m_email->setEnabled(!m_sending);
    m_email->setText(texts.ui(m_sending ? QStringLiteral("sending") : QStringLiteral("sendEmail")));
    m_languages->setCurrentIndex(int(PosDocumentLanguage::values().indexOf(m_language)));
}

void PosInvoicePreviewScreen::showMessage(const QString& text, int milliseconds) {
    PosDocumentScreenParts::showMessage(m_message, text, milliseconds);
}

QString PosInvoicePreviewScreen::message() const { return m_message->text(); }

// Choosing the layout already on show returns early and spares rebuilding the paper.
void PosInvoicePreviewScreen::setPaperLayout(Layout layout) {
    if (m_layout == layout)
        return;
    m_layout = layout;
    redraw();
}

void PosInvoicePreviewScreen::setSecondLanguage(PosDocumentLanguage language) {
    if (m_language == language)
        return;
    m_language = language;
    redraw();
}

// Only the first call counts. If the user goes back while a print is running, the result stays
// empty even if the print later succeeds and calls finish(true). The result is stored before the
// page closes, so it can be read once the close is noticed.
void PosInvoicePreviewScreen::finish(std::optional<bool> result) {
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    PageStack::closePage(this);
}

QByteArray PosInvoicePreviewScreen::buildPdf() const {
    return PosInvoicePdf::build(m_invoice,
                                m_layout == Layout::mm80 ? PosInvoicePdfPaperSize::mm80 : PosInvoicePdfPaperSize::mm58,
                                m_language, m_settings);
}

QString PosInvoicePreviewScreen::pdfFileName() const { return PosDocumentTextRules::pdfFileName(m_invoice); }

// Fetches the printer's paper width and the document texts from the configuration. A failed read
// or an absent configuration leaves the values the constructor set.
QCoro::Task<void> PosInvoicePreviewScreen::loadDefaultLayout() {
    QPointer<PosInvoicePreviewScreen> self(this);
    std::optional<AppConfig> config;
    try {
        QCoro::Task<std::optional<AppConfig>> loading = ConfigService::load();
        config = co_await loading;
    } catch (const std::exception&) {
        qCWarning(lcConfig).noquote()
            << "configuration not read, the 58 mm layout kept:" << NorvaneLog::currentFailure();
        // An unreadable configuration leaves the 58 mm look, without a message.
        co_return;
    }
    if (!self || !config)
        co_return;
    // The members are set directly and redraw is called in any case: setPaperLayout would return
    // early when the width is already right, and the new certificate and closing line would not
    // reach the paper.
    m_settings.softwareCertificate = config->softwareCertificateNumber;
    m_settings.closingLine = config->documentClosingLine;
    // Any configured size other than 80 mm is shown as 58 mm.
    m_layout = config->printerPaperSize == PrinterPaperSize::mm80 ? Layout::mm80 : Layout::mm58;
    redraw();
}

// Prints at the width and in the language on show. Success closes the page with true; a failure
// leaves it open with a message, so the user can try again.
QCoro::Task<void> PosInvoicePreviewScreen::printInvoice() {
    if (m_printing)
        co_return;
    QPointer<PosInvoicePreviewScreen> self(this);
    // Raised before the first wait, so a second click during the print returns at the check above.
    m_printing = true;
    updateControls();
    QString failure;
    try {
        // The width on show is the width printed: it starts as the printer's paper and
        // changes only when the user chooses the other one.
        QCoro::Task<void> printing = ThermalPrinterService().printInvoice(
            m_invoice, m_language, m_layout == Layout::mm80 ? PrinterPaperSize::mm80 : PrinterPaperSize::mm58);
        co_await printing;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // From here on members are touched, which is only allowed while the screen still exists. If it
    // was closed during the print, nobody is left to be told.
    if (!self)
        co_return;
    m_printing = false;
    updateControls();
    if (failure.isEmpty()) {
        // The signal goes out before finish, while the page has not yet been asked to close.
        emit actionFinished();
        finish(true);
        co_return;
    }
    showMessage(PosText::of().ui(QStringLiteral("printFailed"), {{QStringLiteral("error"), failure}}));
    emit actionFinished();
}

// Builds the PDF and hands it to the saver. An exception from either step ends as the same
// message; a cancelled dialog returns normally and so shows none, but actionFinished is emitted
// all the same.
QCoro::Task<void> PosInvoicePreviewScreen::openPdf() {
    QPointer<PosInvoicePreviewScreen> self(this);
    QString failure;
    try {
        const QByteArray pdf = buildPdf();
        // The saver is copied into this coroutine, so a call to setPdfSaver during the wait cannot
        // destroy the function that is still running.
        PdfSaver saver = pdfSaver() ? pdfSaver() : PdfSaver(&PosInvoicePreviewScreen::saveWithDialog);
        QCoro::Task<void> saving = saver(this, pdf, pdfFileName());
        co_await saving;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        showMessage(PosText::of().ui(QStringLiteral("generatePdfFailed"), {{QStringLiteral("error"), failure}}));
    emit actionFinished();
}

// The parameters are taken by value because they must outlive the wait for the dialog, when the
// caller's temporaries may be gone.
QCoro::Task<void> PosInvoicePreviewScreen::saveWithDialog(QWidget* owner, QByteArray pdf, QString fileName) {
    auto* dialog = new QFileDialog(owner, QStringLiteral("Guardar PDF"));
    dialog->setObjectName(QStringLiteral("previewSaveDialog"));
    // The dialog must survive its own closing, since the chosen file is read from it afterwards.
    // It is released with deleteLater below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    // A name typed without an extension gets one: "fatura" is saved as "fatura.pdf".
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(fileName);
    QPointer<QFileDialog> guard(dialog);
    QCoro::Task<std::optional<int>> shown = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await shown;
    // The dialog is a child of the owner and is destroyed with it. In that case there is no choice
    // to read and nothing is written.
    if (!guard)
        co_return;
    const QStringList chosen = guard->selectedFiles();
    guard->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    QFile file(chosen.first());
    // The checks run left to right and stop at the first failure. A short write counts as one, and
    // flush brings out errors that buffering would otherwise hide until the file closes. The
    // exception carries the path and reason to openPdf, which shows them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size() || !file.flush())
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(chosen.first(), file.errorString()).toStdString());
}

// Runs in three stages: find suggestions, ask for the address, then build and send. The screen may
// disappear during any of the waits, so it is checked again after each stage.
QCoro::Task<void> PosInvoicePreviewScreen::sendPdfByEmail() {
    if (m_sending)
        co_return;
    QPointer<PosInvoicePreviewScreen> self(this);
    const PosText texts = PosText::of();
    // Checked first, so that the user is not asked for an address for a document that would be
    // turned down anyway.
    if (!PosDocumentReference::normalizeInternalId(m_invoice.documentId)) {
        showMessage(QStringLiteral("Não foi possível enviar: falta o ID interno do talão."), 4000);
        emit actionFinished();
        co_return;
    }

    // The recipient: the suggestions first (their failure leaves none), then the dialog.
    PosEmailSuggestionResult suggestions;
    try {
        QCoro::Task<PosEmailSuggestionResult> resolving = PosEmailSuggestionService::resolve(m_data, m_invoice);
        suggestions = co_await resolving;
    } catch (const std::exception&) {
        qCWarning(lcOutput).noquote()
            << "e-mail suggestions not read, none offered:" << NorvaneLog::currentFailure();
        suggestions = {};
    }
    if (!self)
        co_return;
    QPointer<PosEmailAddressDialog> dialog(new PosEmailAddressDialog(suggestions, this));
    QCoro::Task<std::optional<int>> asking = WidgetAwait::finished(dialog);
    const std::optional<int> answer = co_await asking;
    // Closing the screen destroys the dialog too, as its child, so both pointers are checked
    // before the selection is read.
    if (!self || !dialog)
        co_return;
    const std::optional<QString> email = answer == QDialog::Accepted ? dialog->selection() : std::nullopt;
    dialog->deleteLater();
    if (!email) {
        emit actionFinished();
        co_return;
    }

    // The busy state begins only once there is an address, so the cancelled path above has no flag
    // or button text to reset.
    m_sending = true;
    updateControls();
    QString failure;
    QString notRemembered;
    try {
        // Built after the dialog has closed, so the attachment has the layout and language on show
        // at that moment.
        const QByteArray pdf = buildPdf();
        QStringList footer;
        // An absent configuration just means an empty footer, but an exception while reading it
        // lands in the outer catch: the message is not sent and the failure is shown.
        QCoro::Task<std::optional<AppConfig>> config = ConfigService::load();
        if (const std::optional<AppConfig> stored = co_await config)
            footer = stored->documentEmailFooter;
        QCoro::Task<void> sending = PosEmailDeliveryService::sendInvoice(
            m_data, m_invoice, m_language.resolveEmailLanguageCode(m_data.languageCode), pdf, pdfFileName(), *email,
            footer);
        co_await sending;
        // The message has gone: a failure to remember the address does not undo that.
        try {
            PosEmailSuggestionService::rememberManualEmail(*email, suggestions);
        } catch (const std::exception& error) {
            // Kept apart from failure, so the result below still reads as sent, with this reason
            // added as a second sentence.
            notRemembered = QString::fromUtf8(error.what());
        }
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, which makes the button usable again in both cases.
    m_sending = false;
    updateControls();
    if (!failure.isEmpty()) {
        showMessage(texts.ui(QStringLiteral("emailFailed"), {{QStringLiteral("error"), failure}}));
    } else {
        QString sent = texts.ui(QStringLiteral("documentSent"), {{QStringLiteral("email"), *email}});
        if (!notRemembered.isEmpty())
            sent += QStringLiteral(" O endereço não ficou guardado: ") + notRemembered;
        showMessage(sent);
    }
    emit actionFinished();
}
