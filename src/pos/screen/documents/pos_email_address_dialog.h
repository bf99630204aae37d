#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "pos/services/output/pos_email_suggestion_service.h"

class QLabel;
class QLineEdit;
class QListWidget;

// The recipient of a document e-mail: the addresses found for the document, each with
// where it came from (a tap puts it in the field, a check mark follows the field), and the
// field itself, checked only on "Enviar" or Enter. Cancelling gives no address.
class PosEmailAddressDialog : public QDialog {
    Q_OBJECT

public:
    explicit PosEmailAddressDialog(PosEmailSuggestionResult suggestions, QWidget* parent = nullptr);

    const PosEmailSuggestionResult& suggestions() const { return m_suggestions; }
    // The trimmed address once accepted.
    std::optional<QString> selection() const { return m_selection; }

private:
    void refreshList();
    void send();

    PosEmailSuggestionResult m_suggestions;
    std::optional<QString> m_selection;
    QListWidget* m_list = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
};
