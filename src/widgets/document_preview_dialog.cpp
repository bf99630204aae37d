/*
 * Shows a printable report in a modal dialog, with a fallback that opens the same address in the
 * browser. The two print functions turn a row into an address and hand it to showDocumentPreview,
 * which makes the dialog, waits for it to finish and disposes of it. Inside the dialog, a failed
 * browser launch ends as text in a hidden label, and each resize decides anew whether the bottom
 * row lies flat or stacks.
 */
#include "widgets/document_preview_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <exception>

#include "services/document_print.h"
#include "services/norvane_error_text.h"
#include "widgets/document_preview_native.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/widget_await.h"

namespace {

// A box with an arrow leaving it at the top right.
QIcon openInNewIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            // The outline stops short of the top right corner on both sides, which leaves the gap
            // the arrow passes through.
            p.drawPolyline(QPolygonF({QPointF(11, 4.5), QPointF(4.5, 4.5), QPointF(4.5, 19.5),
                                      QPointF(19.5, 19.5), QPointF(19.5, 13)}));
            p.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
            p.drawPolyline(QPolygonF({QPointF(14, 4.5), QPointF(19.5, 4.5), QPointF(19.5, 10)}));
        },
        colour);
}

// The width the e-mail field wants beside the buttons.
constexpr int emailWidth = 240;

// Nearly the whole window, as a dialog with the usual margins around it.
QSize dialogSize(const QWidget* parent) {
    // A window of 1280 x 800 gives 1200 x 752. One of 500 x 400 gives the lower bounds, 480 x 400,
    // so the dialog can be taller than a small window's share.
    const QSize window = parent ? parent->window()->size() : QSize(1280, 800);
    return QSize(qMax(480, window.width() - 80), qMax(400, window.height() - 48));
}

}  // namespace

DocumentPreviewDialog::DocumentPreviewDialog(const QUrl& address, QWidget* parent)
    : QDialog(parent), m_address(address) {
    setObjectName(QStringLiteral("documentPreviewDialog"));
    setWindowTitle(title());
    setModal(true);
    // A hidden widget gets its resize event just before it is shown, so resizeEvent does not run
    // here, while the members arrangeActions reads are still null.
    resize(dialogSize(parent));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    QLabel* heading = NorvaneTheme::heading(title(), 1.15, this);
    heading->setObjectName(QStringLiteral("previewTitle"));
    layout->addWidget(heading);

    m_preview = DocumentPreviewNative::documentPreview(address, this);
    // The label that replaces a missing web view brings its own object name, which must stay so
    // that the two cases can be told apart.
    if (m_preview->objectName().isEmpty())
        m_preview->setObjectName(QStringLiteral("previewView"));
    m_preview->setMinimumHeight(160);
    layout->addWidget(m_preview, 1);

    auto* browser = new QPushButton(openInNewIcon(NorvaneTheme::primary()),
                                    QStringLiteral("PDF não aparece? Abrir no navegador"), this);
    browser->setObjectName(QStringLiteral("openInBrowser"));
    browser->setProperty("variant", QStringLiteral("text"));
    // The task is dropped and the coroutine runs on by itself, so openInBrowser has to deal with
    // its own exceptions.
    connect(browser, &QPushButton::clicked, this, [this] { openInBrowser(); });
    layout->addWidget(browser, 0, Qt::AlignLeft);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("previewMessage"));
    // Error text may hold characters that look like markup; plain text shows them as they are.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    m_message->hide();
    layout->addWidget(m_message);

    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("previewEmail"));
    m_email->setPlaceholderText(QStringLiteral("E-mail"));
    m_email->setAccessibleName(QStringLiteral("E-mail"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // Sending by e-mail is not offered by this connection yet: the button never enables.
    m_send =
        new QPushButton(NorvaneIcons::mail(NorvaneTheme::onPrimary()), QStringLiteral("Enviar e-mail"), this);
    m_send->setObjectName(QStringLiteral("sendEmail"));
    m_send->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("Fechar"), this);
    m_close->setObjectName(QStringLiteral("closePreview"));
    m_close->setProperty("variant", QStringLiteral("outlined"));
    // Keeps the dialog from making this its default button, which would let Enter in the e-mail
    // field close the preview.
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_actions = new QBoxLayout(QBoxLayout::LeftToRight);
    m_actions->setSpacing(12);
    m_actions->addWidget(m_email, 1);
    m_actions->addWidget(m_send);
    m_actions->addWidget(m_close);
    layout->addLayout(m_actions);

    auto* note = new QLabel(QStringLiteral("Envio de e-mail ainda não disponível nesta ligação."), this);
    note->setObjectName(QStringLiteral("emailNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    QPalette palette = note->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    note->setPalette(palette);
    layout->addWidget(note);

    // Sets the first direction from the size given above; later ones come from resizeEvent.
    arrangeActions();
}

QString DocumentPreviewDialog::title() { return QStringLiteral("Impressão / visualização"); }

void DocumentPreviewDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    arrangeActions();
}

void DocumentPreviewDialog::arrangeActions() {
    // The row wraps into a column when its three parts do not fit side by side.
    const int needed =
        emailWidth + m_send->sizeHint().width() + m_close->sizeHint().width() + 2 * m_actions->spacing();
    // With button widths of 140 and 80, the row needs 240 + 140 + 80 + 24 = 484, and the side
    // margins take 48, so it lies flat from a dialog width of 532.
    const int available = width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    m_actions->setDirection(available >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QCoro::Task<void> DocumentPreviewDialog::openInBrowser() {
    // The dialog can be closed and deleted while the browser is being opened, so its members are
    // not touched again before this pointer is checked.
    QPointer<DocumentPreviewDialog> self(this);
    QString failure;
    try {
        QCoro::Task<void> opening = DocumentPrint::openPrintUri(m_address);
        co_await opening;
    } catch (const std::exception& error) {
        failure = NorvaneErrorText::forDisplay(error);
    } catch (...) {
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    // The null test comes first because isVisible() reads the dialog itself.
    if (!self || failure.isEmpty() || !isVisible())
        co_return;
    // The failure stays until the dialog closes.
    m_message->setText(failure);
    m_message->show();
}

QCoro::Task<void> showDocumentPreview(QWidget* context, QUrl address) {
    // Without a context the dialog has no parent and takes its size from the 1280 x 800 default.
    QWidget* parent = context ? context->window() : nullptr;
    QPointer<DocumentPreviewDialog> dialog = new DocumentPreviewDialog(address, parent);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    co_await finished;
    // If the parent was destroyed during the wait, the dialog went with it and nothing is left to
    // delete.
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<void> openDocumentPrint(QWidget* context, Row row) {
    QPointer<QWidget> guard(context);
    // As this is a coroutine, an exception from here is kept in the returned task and reaches the
    // caller when it awaits that task.
    const QUrl address = DocumentPrint::documentPrintUri(row);
    QCoro::Task<void> preview = showDocumentPreview(guard, address);
    co_await preview;
}

QCoro::Task<void> openDebtPrint(QWidget* context, Row row) {
    QPointer<QWidget> guard(context);
    // Differs from openDocumentPrint just in how the address is built; errors travel through the
    // task in the same way.
    const QUrl address = DocumentPrint::debtPrintUri(row);
    QCoro::Task<void> preview = showDocumentPreview(guard, address);
    co_await preview;
}
