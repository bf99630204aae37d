#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include "services/finance/finance_document.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Anular documento": the state of one finance document and its cancellation with a
// reason. It accepts once the back office confirmed the cancellation; it cannot be
// closed while the request runs.
class FinanceCancelDialog : public QDialog {
    Q_OBJECT

public:
    FinanceCancelDialog(QPointer<NorvaneService> service, NorvaneSession session, const Row& row,
                        QWidget* parent = nullptr);

    const FinanceDocument::CancelState& state() const { return m_state; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }

    void reject() override;

private:
    QCoro::Task<void> cancelDocument();
    void refresh();

    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    FinanceDocument::CancelState m_state;
    bool m_busy = false;
    QString m_error;

    QComboBox* m_situation = nullptr;
    QLineEdit* m_reason = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_cancel = nullptr;
};
