/*
 * Gives the module one placeholder panel as its view, built on the first request and reused after
 * that, and settles the shell without a list request.
 */
#include "screens/workspace/workspace_debt_receipt_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "screens/workspace/workspace_page_host.h"

WorkspaceDebtReceiptPage::WorkspaceDebtReceiptPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent) {}

QWidget* WorkspaceDebtReceiptPage::view() {
    if (m_view)
        return m_view;
    // Made without a parent, so whoever shows the view has to put it in a widget tree that will
    // own it.
    m_view = new QWidget;
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QStringLiteral("A dívida / recibo ainda não está disponível."));
    text->setTextFormat(Qt::PlainText);
    text->setContentsMargins(18, 18, 18, 18);
    QWidget* card = WorkspaceFilterBar::paper(text);
    card->setObjectName(QStringLiteral("debtReceiptPanel"));
    layout->addWidget(card);
    layout->addStretch(1);
    return m_view;
}

void WorkspaceDebtReceiptPage::prepare(int) { host().settleWithoutList(); }
