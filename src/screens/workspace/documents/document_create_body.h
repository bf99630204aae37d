#pragma once

#include <QWidget>

#include "services/erp/documents/document_lookups.h"

class DocumentCompanyHeader;
class DocumentFieldBinder;
class QPushButton;

// The body of a new document ("CRIAR DOCUMENTO"): the company header beside the customer,
// the currency, type, series and date, the discounts, reference and notes, and the
// buttons back to the list and to create it. The form wires the buttons.
class DocumentCreateBody : public QWidget {
    Q_OBJECT

public:
    // `lists` outlive the body.
    DocumentCreateBody(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists, QWidget* parent = nullptr);

    QPushButton* closeButton() const { return m_close; }
    QPushButton* saveButton() const { return m_save; }
    DocumentCompanyHeader* companyHeader() const { return m_companyHeader; }

private:
    QPushButton* m_close = nullptr;
    QPushButton* m_save = nullptr;
    DocumentCompanyHeader* m_companyHeader = nullptr;
};
