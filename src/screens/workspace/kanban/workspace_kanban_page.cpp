/*
 * Runs KanbanScreen unchanged, except that its object name is replaced by kanbanPage.
 */
#include "screens/workspace/kanban/workspace_kanban_page.h"

WorkspaceKanbanPage::WorkspaceKanbanPage(NorvaneService* client, NorvaneSession session, QWidget* parent)
    : KanbanScreen(client, std::move(session), parent) {
    setObjectName(QStringLiteral("kanbanPage"));
}
