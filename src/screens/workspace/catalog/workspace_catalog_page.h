#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/lookup_value.h"
#include "screens/workspace/workspace_module_page.h"

class NvValueList;

// The catalogue and categories modules: the catalogue's bar with its category filter
// (the active categories, loaded when the catalogue is selected), the categories' bar,
// the article read of a tapped row, and the article and category forms with their saves.
class WorkspaceCatalogPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceCatalogPage(WorkspacePageHost& host, QObject* parent = nullptr);

    QString category() const { return m_category; }
    const QList<LookupValue>& categories() const { return m_categories; }

    WorkspaceFilterBar filterBar(int module, const QString& moduleLabel) override;
    void refreshFilter() override;
    void prepare(int module) override;
    void leave() override;
    Row listFields(int module) const override;

    std::optional<ErpRecord> record(int module) const override;
    std::optional<ErpRecordKind> recordKind(int module) const override;
    WorkspaceRecordCallbacks callbacks(ErpRecordKind kind) override;
    QWidget* recordForm(const WorkspaceRecordRequest& request) override;
    void open(int module, const Row& row) override;
    void closeRecords() override;

private:
    QCoro::Task<void> prepareCatalog();
    QCoro::Task<void> loadCategories();
    void newArticle();
    void showArticle(const Row& record, bool isNew, bool scroll);
    void showCategory(const Row& record, bool isNew);
    QCoro::Task<Row> save(ErpRecordKind kind, Row record);

    QString m_category;
    QList<LookupValue> m_categories;
    bool m_loadingCategories = false;
    NvValueList* m_categoryList = nullptr;
    int m_categoryTrailing = -1;  // what the category list shows at its end: 1 busy, 0 refresh

    std::optional<Row> m_article;
    bool m_articleIsNew = false;
    std::optional<Row> m_categoryRecord;
    bool m_categoryIsNew = false;
};
