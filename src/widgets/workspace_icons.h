#pragma once

#include <QColor>
#include <QIcon>

// The line icons of the workspace frame, drawn in code like the program's other icons.
enum class WorkspaceIcon {
    House,
    PosTerminal,
    Document,
    Lorry,
    People,
    Box,
    Shapes,
    Wallet,
    Receipt,
    SearchList,
    Calendar,
    Kanban,
    Assistant,
    Menu,
    Refresh,
    Search,
    Clear,
    Plus,
    Back,
};

class WorkspaceIcons {
public:
    // The icon in the given colour, or the palette's text colour.
    static QIcon icon(WorkspaceIcon kind, const QColor& colour = {});

private:
    WorkspaceIcons() = delete;
};
