#pragma once

#include <QList>
#include <QWidget>

#include "services/row.h"

class DocumentRowsTable;
class QLabel;

// "IMPOSTOS": the external taxes above, the internal taxes and withholdings below, each
// with "Sem impostos registados neste documento." when the document has none.
class DocumentTaxesPanel : public QWidget {
    Q_OBJECT

public:
    explicit DocumentTaxesPanel(QWidget* parent = nullptr);

    // `failed`: the last load failed (no empty text then; the rows shown before stay).
    void showTaxes(const QList<Row>& taxes, bool failed);
    DocumentRowsTable* externalTable() const { return m_external; }
    DocumentRowsTable* internalTable() const { return m_internal; }

private:
    DocumentRowsTable* m_external = nullptr;
    DocumentRowsTable* m_internal = nullptr;
    QList<QLabel*> m_empty;
};
