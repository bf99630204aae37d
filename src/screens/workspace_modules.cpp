/*
 * Holds the fixed tables from which the workspace's menus and lists are built. The values of Index
 * tie them together: a module's number is its position in modules(), and the sections and
 * shortcuts refer to modules by that number alone. These three tables are built on first use and
 * handed out by reference, while the column tables are built afresh for each call, so a caller can
 * alter its copy freely.
 */
#include "screens/workspace_modules.h"

namespace WorkspaceModules {

namespace {

// Shorthand for one table line. The arguments are positional, so a numeric column has to spell out
// the flex of 1 to reach the last one. Fields not set here keep the defaults of the struct.
WorkspaceTableColumn column(const QString& label, QStringList keys, int width, int flex = 1,
                            bool numeric = false) {
    WorkspaceTableColumn c;
    c.label = label;
    c.keys = std::move(keys);
    c.width = width;
    c.flex = flex;
    c.numeric = numeric;
    return c;
}

// Stands in the width position of columns that get no width of their own. In columns() these carry
// a flex of 2 or 3; the columns with a width stay at 1.
constexpr int none = 0;

}  // namespace

const QList<Module>& modules() {
    // The order must follow Index, as nothing else links a row to its number: currentAccount is 7,
    // so "Conta Corrente" has to be the eighth row. A row inserted in the middle would shift the
    // label, action and icon of each module after it.
    static const QList<Module> table = {
        {QStringLiteral("Início"), QStringLiteral("Home.Read"), WorkspaceIcon::House, true},
        {QStringLiteral("TPV"), QStringLiteral("POS.Open"), WorkspaceIcon::PosTerminal, false},
        {QStringLiteral("Documento"), QStringLiteral("Document.Query"), WorkspaceIcon::Document, true},
        {QStringLiteral("Entregas"), QStringLiteral("Delivery.Query"), WorkspaceIcon::Lorry, true},
        {QStringLiteral("Clientes/Fornecedores"), QStringLiteral("Entity.Query"), WorkspaceIcon::People,
         true},
        {QStringLiteral("Catálogo"), QStringLiteral("Catalog.Query"), WorkspaceIcon::Box, true},
        {QStringLiteral("Categorias"), QStringLiteral("Category.Query"), WorkspaceIcon::Shapes, true},
        {QStringLiteral("Conta Corrente"), QStringLiteral("CurrentAccount.Query"), WorkspaceIcon::Wallet,
         true},
        {QStringLiteral("Dívida / Recibo"), QStringLiteral("DebtReceipt.Query"), WorkspaceIcon::Receipt,
         true},
        {QStringLiteral("Pesquisa Documento"), QStringLiteral("Document.Search"), WorkspaceIcon::SearchList,
         true},
    };
    return table;
}

// The index must be from 0 to 9; at() checks this only by an assertion, which release builds
// usually leave out. The reference stays valid, since the table is static.
const Module& module(int index) { return modules().at(index); }

// WorkspaceDrawer makes one entry per number listed here and stores it under that number. A module
// listed twice would get two buttons, of which only the later one would be found by entry() and
// highlighted.
const QList<MenuSection>& menuSections() {
    static const QList<MenuSection> sections = {
        {QStringLiteral("PRINCIPAL"), {home, pos, documents}},
        {QStringLiteral("BASE"), {entities, catalog, categories}},
        {QStringLiteral("FINANCEIRO"), {currentAccount, debtReceipt, documentSearch}},
    };
    return sections;
}

// A shortcut without a module has no index to pass to module(), so the optional has to be tested
// before it is read.
const QList<TopShortcut>& topShortcuts() {
    static const QList<TopShortcut> shortcuts = {
        {QStringLiteral("Início"), WorkspaceIcon::House, home},
        {QStringLiteral("Agenda"), WorkspaceIcon::Calendar, std::nullopt},
        {QStringLiteral("Kanban"), WorkspaceIcon::Kanban, std::nullopt},
    };
    return shortcuts;
}

// Entities also ends in the default branch, as its table comes from entityColumns(). The key lists
// belong to one module each, even under equal headings: "Tipo" reads "Tipo" or "Tipo_Documento"
// for documents, but "Tipo" or "Serie" in the document search. A key added to one table therefore
// does not reach the others.
QList<WorkspaceTableColumn> columns(int module) {
    switch (module) {
        case documents:
            return {
                column(QStringLiteral("Nr."), {"Documento", "Numero", "Codigo"}, 126),
                column(QStringLiteral("Cliente"),
                       {"Cliente", "Entidade", "Nome_Entidade", "Nome_Cliente", "Nome"}, none, 2),
                column(QStringLiteral("Tipo"), {"Tipo", "Tipo_Documento"}, 76),
                column(QStringLiteral("Descrição do documento"),
                       {"Descricao", "Descricao_Tipo_Documento", "Tipo_Documento_Descricao",
                        "Descricao_Documento", "Documento_Descricao"},
                       none, 2),
                column(QStringLiteral("Série"), {"Serie", "Série"}, 76),
                column(QStringLiteral("Data"), {"Data", "Data_Documento"}, 112),
                column(QStringLiteral("Vencimento"), {"Vencimento", "Data_Vencimento"}, 112),
                column(QStringLiteral("Débito"), {"Debito", "Débito", "Valor_Debito"}, 100, 1, true),
                column(QStringLiteral("Crédito"), {"Credito", "Crédito", "Valor_Credito"}, 100, 1, true),
                column(QStringLiteral("Imposto"), {"Imposto", "Valor_Impostos", "IVA_Total"}, 100, 1, true),
                column(QStringLiteral("Total"), {"Valor_Total", "Valor", "Total_Documento", "Liquido"}, 105,
                       1, true),
            };
        case catalog:
            return {
                column(QStringLiteral("Código"), {"Referencia", "Codigo", "Artigo"}, 132),
                column(QStringLiteral("Descrição"), {"Descricao", "Nome"}, none, 3),
                column(QStringLiteral("Categoria"), {"Categoria", "Categoria_Descricao"}, none, 2),
                column(QStringLiteral("Preço Venda"), {"Preco_Venda", "Preco"}, 120, 1, true),
                column(QStringLiteral("Ativo"), {"Activo", "Ativo"}, 90),
            };
        case categories:
            return {
                column(QStringLiteral("Código"), {"Codigo", "Categoria"}, 120),
                column(QStringLiteral("Descrição"), {"Descricao", "Nome"}, none, 3),
                column(QStringLiteral("Pai"), {"Pai", "Categoria_Pai"}, none, 2),
                column(QStringLiteral("Ordem"), {"Ordem"}, 80, 1, true),
                column(QStringLiteral("Activo"), {"Activo", "Ativo"}, 80),
            };
        case currentAccount:
            // Both date columns name "Data", but only the first one lists "Data_Movimento" ahead
            // of it and "Data_Documento" after it.
            return {
                column(QStringLiteral("Data valor"), {"Data_Movimento", "Data", "Data_Documento"}, 112),
                column(QStringLiteral("Data do movimento"), {"Data"}, 150),
                column(QStringLiteral("Descrição"), {"Descricao", "Nome"}, none, 2),
                column(QStringLiteral("Débito"), {"Valor_Debito", "Debito", "Débito"}, 100, 1, true),
                column(QStringLiteral("Crédito"), {"Valor_Credito", "Credito", "Crédito"}, 100, 1, true),
                column(QStringLiteral("Subtotal"), {"Subtotal"}, 100, 1, true),
            };
        case documentSearch:
            return {
                column(QStringLiteral("Documento"), {"Documento", "Numero"}, 130),
                column(QStringLiteral("Tipo"), {"Tipo", "Serie"}, 95),
                column(QStringLiteral("Entidade"), {"Entidade", "Cliente", "Fornecedor"}, none, 2),
                column(QStringLiteral("Data"), {"Data", "Data_Documento"}, 112),
                column(QStringLiteral("Estado"), {"Estado", "Situacao"}, 118),
                column(QStringLiteral("Total"), {"Total", "Valor"}, 110, 1, true),
            };
        default:
            return {};
    }
}

QList<WorkspaceTableColumn> entityColumns() {
    QList<WorkspaceTableColumn> table = {
        column(QStringLiteral("Código"), {"Codigo", "Entidade"}, 96),
        column(QStringLiteral("Nome"), {"Descricao", "Nome"}, none, 3),
        column(QStringLiteral("Contribuinte"), {"Contribuinte"}, none, 1),
        column(QStringLiteral("Tipo"), {"Tipo", "Tipo_Entidade"}, 80),
        column(QStringLiteral("País"), {"Pais"}, 70),
    };
    // Set on each column of this table; columns() leaves the flag at its default.
    for (WorkspaceTableColumn& c : table)
        c.firstPresent = true;
    // Picks "Nome" by position, so a column inserted before it would take over the emphasis.
    table[1].emphasized = true;
    return table;
}

}  // namespace WorkspaceModules
