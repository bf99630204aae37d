/*
 * Builds a module page that holds one scrollable debt view in place of a list. The first view()
 * call makes the scroll area and the view inside it, and later calls return the same widget.
 * Printing is handed back to the page through a callback, and refresh() reaches the view only
 * while it is visible.
 */
#include "screens/workspace/finance/workspace_debt_receipt_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/workspace/workspace_page_host.h"

WorkspaceDebtReceiptPage::WorkspaceDebtReceiptPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent) {}

QWidget* WorkspaceDebtReceiptPage::view() {
    if (m_view)
        return m_view;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("debtReceiptPanel"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // The print goes through the page, so that it is looked up when a document prints.
    QPointer<WorkspaceDebtReceiptPage> self(this);
    m_debtView = new DebtReceiptView(host().pageService(), host().pageSession(), [self](Row row) -> QCoro::Task<void> {
        // The view may outlive the page, and the callback may not be set yet: either way the print
        // completes at once without doing anything.
        if (!self || !self->m_print)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->m_print(std::move(row));
    });
    m_debtView->setMinimumHeight(640);
    scroll->setWidget(m_debtView);
    m_view = scroll;
    return m_view;
}

void WorkspaceDebtReceiptPage::prepare(int) { host().settleWithoutList(); }

QCoro::Task<void> WorkspaceDebtReceiptPage::refresh() {
    if (!m_debtView || !m_debtView->isVisible())
        return []() -> QCoro::Task<void> { co_return; }();
    return m_debtView->refresh();
}
