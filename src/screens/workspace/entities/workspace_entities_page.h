#pragma once

#include <optional>

#include "screens/workspace/workspace_module_page.h"

class QWidget;

// The customers and suppliers module: its list header ("Pesquisar", the chips and
// "NOVO"), the entity read of a tapped row and the entity form with its save.
class WorkspaceEntitiesPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceEntitiesPage(WorkspacePageHost& host, QObject* parent = nullptr);

    // The header the shell shows above the customers and suppliers list.
    QWidget* listHeader();

    Row listFields(int module) const override;
    std::optional<ErpRecord> record(int module) const override;
    std::optional<ErpRecordKind> recordKind(int module) const override;
    WorkspaceRecordCallbacks callbacks(ErpRecordKind kind) override;
    QWidget* recordForm(const WorkspaceRecordRequest& request) override;
    void open(int module, const Row& row) override;
    void closeRecords() override;

private:
    void showEntity(const Row& record, bool isNew);
    void newEntity();
    QCoro::Task<Row> saveEntity(Row values);

    std::optional<Row> m_entity;
    bool m_entityIsNew = false;
    // The last create of the open new entity got no reply: the next one looks first.
    bool m_createUnsettled = false;
};
