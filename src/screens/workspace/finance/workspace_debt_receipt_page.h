#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include "screens/workspace/finance/debt_receipt_view.h"
#include "screens/workspace/workspace_module_page.h"

class QWidget;

// The "Dívida / Recibo" module: the debt receipt view in place of the filter bar and
// list, which loads its own data; the workspace's reload of the module refreshes it.
class WorkspaceDebtReceiptPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceDebtReceiptPage(WorkspacePageHost& host, QObject* parent = nullptr);

    // How finance documents are printed (the workspace's one finance print).
    void setPrintCallback(DebtReceiptView::PrintCallback print) { m_print = std::move(print); }

    // The view the shell shows for the module, made once.
    QWidget* view();
    DebtReceiptView* debtView() const { return m_debtView; }
    void prepare(int module) override;
    // The workspace's reload of the module: the view's refresh, when it exists.
    QCoro::Task<void> refresh();

private:
    DebtReceiptView::PrintCallback m_print;
    QWidget* m_view = nullptr;
    QPointer<DebtReceiptView> m_debtView;
};
