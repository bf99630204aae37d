#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

class QLineEdit;

// "Anular documento": the reason of the cancel, at most 50 characters. "Confirmar
// anulação" closes with the trimmed reason once it has 5 characters or more, and does
// nothing before; "Voltar" closes without one.
class DocumentCancelDialog : public QDialog {
    Q_OBJECT

public:
    explicit DocumentCancelDialog(QWidget* parent = nullptr);

    std::optional<QString> reason() const { return m_reason; }
    QLineEdit* reasonField() const { return m_field; }

    // Opens the dialog over `parent` and answers with the reason, or none.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent);

private:
    QLineEdit* m_field = nullptr;
    std::optional<QString> m_reason;
};
