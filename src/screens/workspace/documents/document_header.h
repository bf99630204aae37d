#pragma once

#include <QList>
#include <QWidget>

#include "models/lookup_value.h"
#include "services/erp/documents/document_lookups.h"

class DocumentCompanyHeader;
class DocumentFieldBinder;
class DocumentFormRecord;
class QLabel;

// The header of an open document: the company header with the dates and the seller on
// the left; on the right the number and state, the customer, the address, the external
// reference, the general discounts, the type and the series. Its fields are locked on
// the main tab.
class DocumentHeader : public QWidget {
    Q_OBJECT

public:
    // `lists` and `entityAddresses` outlive the header.
    DocumentHeader(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists,
                   const QList<LookupValue>* entityAddresses, QWidget* parent = nullptr);

    DocumentCompanyHeader* companyHeader() const { return m_companyHeader; }
    // The title, the customer's name and the discounts of the record.
    void showRecord(const DocumentFormRecord& record);

private:
    DocumentCompanyHeader* m_companyHeader = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_customerName = nullptr;
    QLabel* m_discounts = nullptr;
};
