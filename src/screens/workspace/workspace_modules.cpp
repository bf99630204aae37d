/*
 * Holds the workspace's fixed tables: modules, drawer sections and top-bar shortcuts. Each is a
 * function-local static, built on first use and handed out by reference. Sections and shortcuts
 * name modules by index, so all of them depend on the order of the module table.
 */
#include "screens/workspace/workspace_modules.h"

namespace WorkspaceModules {

const QList<Module>& modules() {
    // The position is the module's index: at(7) is "Conta Corrente". Moving or inserting a row
    // without changing ErpModules::Index would give modules the wrong label and icon.
    static const QList<Module> table = {
        {QStringLiteral("Início"), WorkspaceIcon::House},
        {QStringLiteral("TPV"), WorkspaceIcon::PosTerminal},
        {QStringLiteral("Documento"), WorkspaceIcon::Document},
        {QStringLiteral("Entregas"), WorkspaceIcon::Lorry},
        {QStringLiteral("Clientes/Fornecedores"), WorkspaceIcon::People},
        {QStringLiteral("Catálogo"), WorkspaceIcon::Box},
        {QStringLiteral("Categorias"), WorkspaceIcon::Shapes},
        {QStringLiteral("Conta Corrente"), WorkspaceIcon::Wallet},
        {QStringLiteral("Dívida / Recibo"), WorkspaceIcon::Receipt},
        {QStringLiteral("Pesquisa Documento"), WorkspaceIcon::SearchList},
    };
    return table;
}

// The index must be 0 to 9; at() doesn't handle values outside the list.
const Module& module(int index) { return modules().at(index); }

const QList<MenuSection>& menuSections() {
    static const QList<MenuSection> sections = {
        {QStringLiteral("PRINCIPAL"), {home, pos, documents}},
        {QStringLiteral("BASE"), {entities, catalog, categories}},
        {QStringLiteral("FINANCEIRO"), {currentAccount, debtReceipt, documentSearch}},
    };
    return sections;
}

const QList<TopShortcut>& topShortcuts() {
    static const QList<TopShortcut> shortcuts = {
        {QStringLiteral("Início"), WorkspaceIcon::House, home},
        {QStringLiteral("Agenda"), WorkspaceIcon::Calendar, std::nullopt},
        {QStringLiteral("Kanban"), WorkspaceIcon::Kanban, std::nullopt},
    };
    return shortcuts;
}

}  // namespace WorkspaceModules
