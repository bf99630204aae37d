/*
 * Asks for the one address a document is sent to, from a list of suggestions and a free text
 * field. The field is the single source of truth: a tap on a suggestion writes into it, each
 * change of it rebuilds the list with the matching entry ticked, and `send` reads it. The
 * selection is set only after the address has passed the checks, so it stays empty when the dialog
 * is cancelled.
 */
#include "pos/screen/documents/pos_email_address_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "pos/services/texts/pos_text.h"

PosEmailAddressDialog::PosEmailAddressDialog(PosEmailSuggestionResult suggestions, QWidget* parent)
    : QDialog(parent), m_suggestions(std::move(suggestions)) {
    setObjectName(QStringLiteral("emailAddressDialog"));
    const PosText texts = PosText::of();
    setWindowTitle(texts.ui(QStringLiteral("sendDocumentEmail")));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(texts.ui(QStringLiteral("sendDocumentEmail")), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    layout->addWidget(title);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("emailCandidates"));
    m_list->setMaximumHeight(190);
    m_list->setVisible(!m_suggestions.candidates.isEmpty());
    // Setting the text runs `refreshList`, which clears the list and deletes `item`. The address
    // is therefore read first, and `item` must not be used after this call. `m_field` is created
    // further down, but the handler cannot run before the dialog is shown.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_field->setText(item->data(Qt::UserRole).toString());
    });
    layout->addWidget(m_list);
    if (!m_suggestions.candidates.isEmpty())
        layout->addSpacing(12);

    auto* label = new QLabel(texts.ui(QStringLiteral("recipientEmail")), this);
    layout->addWidget(label);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("emailAddress"));
    m_field->setPlaceholderText(QStringLiteral("nome@exemplo.pt"));
    m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    label->setBuddy(m_field);
    layout->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("emailError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #b3261e;"));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(texts.ui(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("emailCancel"));
    // The action role does not make the button box accept the dialog, so `send` alone decides
    // whether it closes.
    QPushButton* sendButton = buttons->addButton(texts.ui(QStringLiteral("send")), QDialogButtonBox::ActionRole);
    sendButton->setObjectName(QStringLiteral("emailSend"));
    // An auto-default button would be clicked by the dialog on Enter, in addition to the field's
    // own `returnPressed`. With both turned off, Enter in the field means one call of `send`.
    sendButton->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(sendButton, &QPushButton::clicked, this, &PosEmailAddressDialog::send);
    connect(m_field, &QLineEdit::returnPressed, this, &PosEmailAddressDialog::send);
    connect(m_field, &QLineEdit::textChanged, this, &PosEmailAddressDialog::refreshList);
    layout->addWidget(buttons);

    // The first suggestion is the preset. With no suggestions the cursor goes straight to the
    // empty field.
    if (!m_suggestions.candidates.isEmpty())
        m_field->setText(m_suggestions.candidates.first().email);
    else
        m_field->setFocus();
    // An empty field has sent no `textChanged`, so the list is brought up to date here in any
    // case.
    refreshList();
}

// Rebuilds all rows from the suggestions instead of changing the ticked one, so the marks cannot
// drift from the field. Outer spaces and letter case are ignored in the comparison; an address
// typed in capitals still ticks its suggestion, and a suggestion listed twice is ticked twice.
void PosEmailAddressDialog::refreshList() {
    m_list->clear();
    const QString typed = m_field->text().trimmed();
    for (const PosEmailCandidate& candidate : m_suggestions.candidates) {
        const bool chosen = candidate.email.compare(typed, Qt::CaseInsensitive) == 0;
        auto* item = new QListWidgetItem(QString(chosen ? QStringLiteral("✔ ") : QStringLiteral("✉ ")) + candidate.email +
                                             u'\n' + candidate.source,
                                         m_list);
        // The row's text holds the mark and the source as well, so the bare address is kept apart
        // for the click handler.
        item->setData(Qt::UserRole, candidate.email);
        item->setData(Qt::UserRole + 1, chosen);
        QFont font = item->font();
        font.setBold(chosen);
        item->setFont(font);
    }
}

// A blank or invalid address shows its error and leaves the dialog open for another try.
void PosEmailAddressDialog::send() {
    const PosText texts = PosText::of();
    const QString address = m_field->text().trimmed();
    if (address.isEmpty()) {
        m_error->setText(texts.ui(QStringLiteral("enterEmail")));
        m_error->show();
        return;
    }
    if (!PosEmailSuggestionService::isValidEmailAddress(address)) {
        m_error->setText(texts.ui(QStringLiteral("invalidEmail")));
        m_error->show();
        return;
    }
    // Set before `accept`, so that whoever reacts to the dialog's end already finds the address.
    m_selection = address;
    accept();
}
