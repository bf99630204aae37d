#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

#include "services/erp/documents/document_loading.h"
#include "services/erp/documents/document_lookups.h"
#include "services/row.h"

// The sections of rows an open document's complementary tabs show (taxes, imports,
// duplicates, files, seals, payments), each as its last successful load left it, and the
// failures of the loads that did not succeed since, in the order they came.
class DocumentSections : public QObject {
    Q_OBJECT

public:
    // `number` gives the document's number at the time of a load.
    DocumentSections(DocumentLookups::Execute execute, std::function<QString()> number, QObject* parent = nullptr);

    const QList<Row>& rows(DocumentLoading::Section section) const;
    // Whether the last load of `section` failed.
    bool failed(DocumentLoading::Section section) const;
    // The section's name and the display text of its failure, for each failed section.
    const QList<std::pair<QString, QString>>& errors() const { return m_errors; }

    // Loads one section (nothing without a number); `changed` once it is applied.
    QCoro::Task<void> load(DocumentLoading::Section section);
    // The loads of an open document's tabs, side by side (the taxes come with its read).
    void loadTabs();

signals:
    void changed();

private:
    DocumentLookups::Execute m_execute;
    std::function<QString()> m_number;
    QList<QList<Row>> m_rows;
    QList<std::pair<QString, QString>> m_errors;
};
