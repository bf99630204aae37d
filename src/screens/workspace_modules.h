#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "widgets/workspace_icons.h"
#include "screens/workspace_module_model.h"

// The constant tables of the workspace: its modules (named everywhere by their index),
// the drawer sections, the top-bar shortcuts and the column table of each module list.
namespace WorkspaceModules {

enum Index : int {
    home = 0,
    pos = 1,
    documents = 2,
    deliveries = 3,
    entities = 4,
    catalog = 5,
    categories = 6,
    currentAccount = 7,
    debtReceipt = 8,
    documentSearch = 9,
};

struct Module {
    QString label;   // in the drawer and as the page title
    QString action;  // the back-office action of its list
    WorkspaceIcon icon;
    bool implemented;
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

// The column table of a module list: documents (2), catalogue (5), categories (6),
// current account (7), document search (9); empty for the others.
QList<WorkspaceTableColumn> columns(int module);
// The columns of the customers and suppliers list (module 4).
QList<WorkspaceTableColumn> entityColumns();

}  // namespace WorkspaceModules
