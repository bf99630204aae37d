#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "services/decimal.h"
#include "services/norvane_session.h"
#include "services/row.h"

class FinanceDateField;
class NorvaneService;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Processar recebimento": the receipt of the debts just prepared. The user chooses its
// document type and series, stages payments on the back office until they cover the
// total exactly, and creates it. The create is accepted only when the documents that
// appeared on the back office since the read before it sum to the total; after it was
// sent the dialog never sends it again. It accepts when the receipt was confirmed; its
// documents are then in createdDocuments(), to be printed in order.
class ReceiptDialog : public QDialog {
    Q_OBJECT

public:
    ReceiptDialog(QPointer<NorvaneService> service, NorvaneSession session, QString customer, QString currency,
                  QString viewMode, Money total, QWidget* parent = nullptr);

    Money total() const { return m_total; }
    // The total less the staged payments.
    Money remaining() const { return m_remaining; }
    const QList<Row>& payments() const { return m_payments; }
    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    bool createSent() const { return m_createSent; }
    QString errorText() const { return m_error; }
    QList<Row> createdDocuments() const { return m_created; }
    QString documentType() const { return m_documentType; }
    QString series() const { return m_series; }

    QCoro::Task<void> add();
    QCoro::Task<void> finish();

    void reject() override;

private:
    QCoro::Task<void> load();
    // Takes the payments read back; an amount that is no money raises the format error.
    void takePayments(const QList<Row>& rows);
    QLineEdit* field(const QString& name) const { return m_fields.value(name); }
    QString fieldText(const QString& name) const;
    void refresh();
    void fillChoices();

    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    QString m_customer;
    QString m_currency;
    QString m_viewMode;
    Money m_total;
    Money m_remaining;

    QList<Row> m_lookups;
    QList<Row> m_payments;
    QString m_documentType;
    QString m_series;
    QString m_paymentType;
    QString m_account;
    bool m_busy = true;
    bool m_loaded = false;
    bool m_createSent = false;
    QString m_error;
    QList<Row> m_created;

    QHash<QString, QLineEdit*> m_fields;
    FinanceDateField* m_documentDate = nullptr;
    FinanceDateField* m_paymentDate = nullptr;
    QComboBox* m_typeBox = nullptr;
    QComboBox* m_seriesBox = nullptr;
    QComboBox* m_paymentBox = nullptr;
    QComboBox* m_accountBox = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_finish = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_excess = nullptr;
    QProgressBar* m_progress = nullptr;
};
