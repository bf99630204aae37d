#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/lookup_value.h"
#include "screens/workspace/workspace_module_page.h"
#include "services/erp/documents/document_filter.h"

class NvValueList;
class QToolButton;

// The documents module (its filter bar with the customer and document-type choices,
// "NOVO" and the document form) and the document search (its list and read-only view).
//
// Entering the documents module loads the customers with open documents and the
// document types side by side, chooses the first customer when none is chosen, and loads
// the list. The choices outlive module changes. "NOVO" confirms the customer of the new
// document, reads its record and addresses and opens the form on a header built here;
// nothing is written before the form's "CRIAR DOCUMENTO". A second "NOVO" while a pick
// runs is ignored.
class WorkspaceDocumentsPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceDocumentsPage(WorkspacePageHost& host, QObject* parent = nullptr);

    WorkspaceFilterBar filterBar(int module, const QString& moduleLabel) override;
    void refreshFilter() override;
    void prepare(int module) override;
    Row listFields(int module) const override;
    QList<Row> listRows(int module, const QList<Row>& answer) const override;
    bool countsShownRows(int module) const override;

    std::optional<ErpRecord> record(int module) const override;
    std::optional<ErpRecordKind> recordKind(int module) const override;
    WorkspaceRecordCallbacks callbacks(ErpRecordKind kind) override;
    QWidget* recordForm(const WorkspaceRecordRequest& request) override;
    std::optional<std::pair<QString, Row>> readOnlyRecord(int module) const override;
    void open(int module, const Row& row) override;
    void closeRecords() override;

    // The filter as the bar holds it.
    const DocumentFilter::Entity& entity() const { return m_entity; }
    const QList<LookupValue>& entities() const { return m_entities; }
    QString typeText() const { return m_type; }
    const QList<LookupValue>& typeOptions() const { return m_typeOptions; }
    bool isPickingNewDocument() const { return m_newDocumentRunning; }

    // The steps of the bar, as its controls run them.
    QCoro::Task<void> prepareDocuments();
    QCoro::Task<void> loadDocumentEntities();
    QCoro::Task<void> loadDocumentTypes();
    void setDocumentEntity(const QString& code, const QString& name, const std::optional<Row>& row = std::nullopt);
    void clearDocumentEntity();
    void ensureDocumentEntitySelection();
    QCoro::Task<bool> pickDocumentEntity(bool requireConfirmation, bool forNewDocument);
    QCoro::Task<void> newDocument();

private:
    QCoro::Task<void> openDocument(Row row);
    void showDocument(const Row& record, bool read);
    void closeDocumentForm();
    QCoro::Task<Row> saveDocument(Row fields);
    void setType(const QString& text);
    void refreshEntityList();
    void refreshTypeList();

    // The document filter.
    DocumentFilter::Entity m_entity;
    bool m_entityCleared = false;  // the user cleared the customer ("Limpar cliente")
    QList<LookupValue> m_entities;
    bool m_loadingEntities = false;
    QString m_type = DocumentFilter::all();
    QList<LookupValue> m_typeOptions;
    bool m_loadingTypes = false;
    bool m_newDocumentRunning = false;

    QPointer<NvValueList> m_entityList;
    QPointer<QToolButton> m_clearEntity;
    QPointer<NvValueList> m_typeList;
    int m_entityTrailing = -1;
    int m_typeTrailing = -1;

    std::optional<Row> m_document;
    bool m_documentIsNew = false;
    bool m_documentRead = false;
    std::optional<Row> m_readOnly;
    QString m_readOnlyTitle;
};
