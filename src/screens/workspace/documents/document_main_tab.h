#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "services/erp/documents/document_lookups.h"
#include "services/row.h"

class DocumentDeliverySummary;
class DocumentFieldBinder;
class DocumentFormRecord;
class DocumentLineCreator;
class DocumentLinesTable;
class DocumentSummaryBox;

// "DOCUMENTOS" of an open document: the line creator with its product search, the lines
// table with the line dialog, and under them the read-only delivery summary beside the
// totals (the totals go below when the width is short). The writes of the lines are the
// form's: the tab asks for them.
class DocumentMainTab : public QWidget {
    Q_OBJECT

public:
    // `record` and `lists` outlive the tab; `lookup` reads the articles.
    DocumentMainTab(DocumentFieldBinder& fields, DocumentFormRecord& record, const DocumentLookups::Lists& lists,
                    DocumentLookups::Lookup lookup, QWidget* parent = nullptr);

    // A write of the form is running: no product search, no line dialog.
    void setBusy(bool busy) { m_busy = busy; }
    // A product search dialog is open.
    bool pickingProduct() const { return m_pickingProduct; }

    DocumentLineCreator* creator() const { return m_creator; }
    DocumentLinesTable* linesTable() const { return m_linesTable; }
    DocumentDeliverySummary* deliverySummary() const { return m_deliverySummary; }
    DocumentSummaryBox* summary() const { return m_summary; }

signals:
    // The record's inline inputs took the product picked.
    void inputsPicked();
    // A search or a line's article read failed (its text to be shown).
    void failed(const QString& text);
    // "SALVAR" of the line dialog: the line as answered.
    void lineEdited(const Row& line);
    // The line dialog did not open (its article read failed) or closed without a line.
    void lineEditEnded();

private:
    QCoro::Task<void> pickInlineProduct();
    QCoro::Task<void> openLine(int row);

    DocumentFormRecord& m_record;
    const DocumentLookups::Lists& m_lists;
    DocumentLookups::Lookup m_lookup;
    bool m_busy = false;
    bool m_pickingProduct = false;
    DocumentLineCreator* m_creator = nullptr;
    DocumentLinesTable* m_linesTable = nullptr;
    DocumentDeliverySummary* m_deliverySummary = nullptr;
    DocumentSummaryBox* m_summary = nullptr;
};
