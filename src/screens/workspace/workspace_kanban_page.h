#pragma once

#include "screens/workspace_tool_page.h"

// The kanban board, opened from the top bar's "Kanban" as a full page over the
// workspace. The board plugs in here; until it exists the page says that it is not
// available.
class WorkspaceKanbanPage : public WorkspaceToolPage {
    Q_OBJECT

public:
    explicit WorkspaceKanbanPage(QWidget* parent = nullptr);
};
