/*
 * Asks for a document type, a series and a number in a dialog and hands them to a coroutine that
 * waits for the dialog to close. The constructor builds three rows of label, field and error;
 * pressing the copy button runs the three checks and stores the request before accepting.
 * showCopyDocumentDialog() reads that stored request only after an accepted close, then deletes
 * the dialog.
 */
#include "pos/screen/classic/copy_document_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "pos/services/texts/pos_text.h"
#include "pos/widgets/classic_canvas.h"
#include "widgets/widget_await.h"

namespace {

// One or more digits 0-9 and nothing else, blanks included.
bool isDigits(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

}  // namespace

CopyDocumentDialog::CopyDocumentDialog(QWidget* parent) : QDialog(parent) {
    const PosText text = PosText::of();
    setWindowTitle(text.ui(QStringLiteral("copyDocument")));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(text.ui(QStringLiteral("copyDocument")));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto addField = [&](const QString& key, QLineEdit*& field, QLabel*& error) {
        auto* label = new QLabel(text.ui(key));
        field = new QLineEdit;
        field->setAccessibleName(text.ui(key));
        label->setBuddy(field);
        error = new QLabel;
        error->setTextFormat(Qt::PlainText);
        error->setStyleSheet(QStringLiteral("color: #b3261e;"));
        error->hide();
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addWidget(error);
    };
    addField(QStringLiteral("documentType"), m_documentType, m_documentTypeError);
    addField(QStringLiteral("series"), m_series, m_seriesError);
    addField(QStringLiteral("number"), m_number, m_numberError);
    m_number->setInputMethodHints(Qt::ImhDigitsOnly);

    auto* buttons = new QDialogButtonBox;
    m_cancel = buttons->addButton(text.ui(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    m_copy = buttons->addButton(text.ui(QStringLiteral("copy")), QDialogButtonBox::AcceptRole);
    m_copy->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &CopyDocumentDialog::copy);
    layout->addWidget(buttons);

    // The form width excludes the layout's margins, which are added unscaled: at a scale of 1.5
    // the form takes 480 pixels plus both margins. The scale is read once, so resizing the parent
    // later leaves the dialog as it is.
    const double scale = parent ? ClassicCanvas::scaleFor(parent) : 1.0;
    setFixedWidth(int(formWidth * scale) + layout->contentsMargins().left() + layout->contentsMargins().right());
}

void CopyDocumentDialog::copy() {
    const PosText text = PosText::of();
    auto check = [&](QLabel* error, bool valid, const QString& key) {
        error->setText(valid ? QString() : text.ui(key));
        error->setVisible(!valid);
        return valid;
    };
    bool valid = check(m_documentTypeError, !m_documentType->text().trimmed().isEmpty(),
                       QStringLiteral("enterDocumentType"));
    // check() stands before && so that it runs even after an earlier failure; the other way round,
    // this field would keep a stale message or show none.
    valid = check(m_seriesError, !m_series->text().trimmed().isEmpty(), QStringLiteral("enterSeries")) && valid;
    valid = check(m_numberError, isDigits(m_number->text()), QStringLiteral("enterNumber")) && valid;
    if (!valid)
        return;
    // The type is upper-cased while the series keeps its case: " ft " and " a1 " become "FT" and
    // "a1".
    m_request = CopyDocumentRequest{m_documentType->text().trimmed().toUpper(), m_series->text().trimmed(),
                                    m_number->text().trimmed()};
    accept();
}

QCoro::Task<std::optional<CopyDocumentRequest>> showCopyDocumentDialog(QWidget* context) {
    QPointer<CopyDocumentDialog> dialog(new CopyDocumentDialog(context));
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await closed;
    std::optional<CopyDocumentRequest> request;
    // The dialog is a child of the context, so destroying the context during the wait destroys it
    // too; the guarded pointer is then null and the answer is none.
    if (dialog) {
        if (result == QDialog::Accepted)
            request = dialog->request();
        delete dialog.data();
    }
    co_return request;
}
