#pragma once

#include <QList>
#include <QWidget>

#include "models/lookup_value.h"
#include "services/row.h"

struct DocumentPanelLists;
class DocumentFieldBuilder;
class DocumentRowsTable;
class QPushButton;

// "PAGAMENTOS": the payment fields with "Gravar", and the payments recorded on the
// document. The form disables "Gravar" while a payment waits for its confirmation.
class DocumentPaymentsPanel : public QWidget {
    Q_OBJECT

public:
    // The accounts of `lists`: "Nenhuma" (the empty code) followed by the accounts.
    DocumentPaymentsPanel(DocumentFieldBuilder& builder, const DocumentPanelLists& lists, QWidget* parent = nullptr);

    void showPayments(const QList<Row>& payments, const QList<LookupValue>& methods);
    QPushButton* saveButton() const { return m_save; }
    DocumentRowsTable* table() const { return m_table; }

private:
    QPushButton* m_save = nullptr;
    DocumentRowsTable* m_table = nullptr;
};
