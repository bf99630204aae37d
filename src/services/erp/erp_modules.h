#pragma once

#include <QList>
#include <QString>

#include "models/workspace_module_model.h"

// The modules of the back-office workspace as the back office knows them: their index
// (by which every part of the workspace names a module), the action of their list and
// the column table their list shows.
namespace ErpModules {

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

constexpr int count = 10;

// The catalogue list never shows more rows than this (and asks for no more).
constexpr int catalogRowLimit = 20;

// The back-office action of a module's list ("Home.Read", "Document.Query", ...).
QString action(int module);
// Whether the module has a list of its own (only the point of sale has none).
bool implemented(int module);

// The column table of a module list: documents (2), customers and suppliers (4),
// catalogue (5), categories (6), current account (7), document search (9); empty for
// the others.
QList<WorkspaceTableColumn> columns(int module);

}  // namespace ErpModules
