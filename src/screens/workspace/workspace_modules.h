#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "services/erp/erp_modules.h"
#include "widgets/workspace_icons.h"

// The constant tables of the workspace as the user sees them: its modules (named
// everywhere by their index, see ErpModules), the drawer sections and the top-bar
// shortcuts.
namespace WorkspaceModules {

using Index = ErpModules::Index;
using enum ErpModules::Index;

struct Module {
    QString label;  // in the drawer and as the page title
    WorkspaceIcon icon;
};

struct MenuSection {
    QString title;
    QList<int> modules;
};

struct TopShortcut {
    QString label;
    WorkspaceIcon icon;
    std::optional<int> module;  // none: a full-page tool
};

// The ten modules, by index.
const QList<Module>& modules();
const Module& module(int index);
// "PRINCIPAL" 0, 1, 2; "BASE" 4, 5, 6; "FINANCEIRO" 7, 8, 9 (module 3 is in none).
const QList<MenuSection>& menuSections();
// "Início" (module 0), "Agenda", "Kanban".
const QList<TopShortcut>& topShortcuts();

}  // namespace WorkspaceModules
