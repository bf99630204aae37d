/*
 * Fills the shared tool page with the kanban title, a not-available text and a back label.
 */
#include "screens/workspace/workspace_kanban_page.h"

WorkspaceKanbanPage::WorkspaceKanbanPage(QWidget* parent)
    : WorkspaceToolPage(QStringLiteral("Kanban"), QStringLiteral("O kanban ainda não está disponível."),
                        QStringLiteral("Voltar"), parent) {
    setObjectName(QStringLiteral("kanbanPage"));
}
