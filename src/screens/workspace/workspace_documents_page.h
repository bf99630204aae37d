#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/lookup_value.h"
#include "screens/workspace/workspace_module_page.h"

// The documents module (its list and document form) and the document search (its list
// and read-only view). The customer and document-type choices of the documents bar and
// "NOVO" plug in here; until they exist the list loads for every customer and type.
class WorkspaceDocumentsPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceDocumentsPage(WorkspacePageHost& host, QObject* parent = nullptr);

    WorkspaceFilterBar filterBar(int module, const QString& moduleLabel) override;
    void prepare(int module) override;
    Row listFields(int module) const override;
    QList<Row> listRows(int module, const QList<Row>& answer) const override;
    bool countsShownRows(int module) const override;

    std::optional<ErpRecord> record(int module) const override;
    std::optional<ErpRecordKind> recordKind(int module) const override;
    WorkspaceRecordCallbacks callbacks(ErpRecordKind kind) override;
    std::optional<std::pair<QString, Row>> readOnlyRecord(int module) const override;
    void open(int module, const Row& row) override;
    void closeRecords() override;

private:
    QCoro::Task<void> prepareDocuments();
    void showDocument(const Row& record);
    void closeDocumentForm();
    QCoro::Task<Row> saveDocument(Row fields);

    // The document filter.
    QString m_entity;
    QString m_view = QStringLiteral("<Todos>");
    QString m_type = QStringLiteral("<Todos>");
    QList<LookupValue> m_typeOptions;

    std::optional<Row> m_document;
    bool m_documentIsNew = false;
    std::optional<Row> m_readOnly;
    QString m_readOnlyTitle;
};
