#pragma once

#include "screens/workspace/kanban/kanban_screen.h"

// The kanban boards, opened from the top bar's "Kanban" as a full page over the
// workspace with the workspace's client and session. Nothing follows its close.
class WorkspaceKanbanPage : public KanbanScreen {
    Q_OBJECT

public:
    WorkspaceKanbanPage(NorvaneService* client, NorvaneSession session, QWidget* parent = nullptr);
};
