#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;
class QComboBox;
class QLabel;
class QPushButton;

// "Alterar classe": the class of one debt, saved on the back office. It accepts once
// the back office echoed the chosen class.
class DebtClassDialog : public QDialog {
    Q_OBJECT

public:
    DebtClassDialog(QPointer<NorvaneService> service, NorvaneSession session, QString customer, Row row,
                    QString viewMode, QWidget* parent = nullptr);

    QString chosen() const { return m_chosen; }
    void reject() override;

private:
    QCoro::Task<void> save();
    void refresh();

    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    QString m_customer;
    Row m_row;
    QString m_viewMode;
    QString m_chosen;
    QString m_error;
    bool m_saving = false;
    QComboBox* m_class = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};
