#pragma once

#include "screens/workspace_tool_page.h"

// The agenda, opened from the top bar's "Agenda" as a full page over the workspace. The
// agenda screen plugs in here; until it exists the page says that it is not available.
class WorkspaceAgendaPage : public WorkspaceToolPage {
    Q_OBJECT

public:
    explicit WorkspaceAgendaPage(QWidget* parent = nullptr);
};
