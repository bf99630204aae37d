#pragma once

#include "screens/workspace/workspace_module_page.h"

class QWidget;

// The "Dívida / Recibo" module: its own view in place of the filter bar and list, which
// loads its own data. The debt receipt view of the finance module plugs in here; until
// it exists a panel holds its place.
class WorkspaceDebtReceiptPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceDebtReceiptPage(WorkspacePageHost& host, QObject* parent = nullptr);

    // The view the shell shows for the module, made once.
    QWidget* view();
    void prepare(int module) override;

private:
    QWidget* m_view = nullptr;
};
