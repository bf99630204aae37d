#pragma once

#include <QWidget>

class DocumentFormRecord;
class QLabel;

// "Resumo": the debit, credit, taxes and total of the document in the pt_PT format.
class DocumentSummaryBox : public QWidget {
    Q_OBJECT

public:
    explicit DocumentSummaryBox(QWidget* parent = nullptr);

    void showAmounts(const DocumentFormRecord& record);
    QString debitText() const;
    QString creditText() const;
    QString taxesText() const;
    QString totalText() const;

private:
    QLabel* amount(const QString& label, bool bold);

    QLabel* m_debit = nullptr;
    QLabel* m_credit = nullptr;
    QLabel* m_taxes = nullptr;
    QLabel* m_total = nullptr;
};
