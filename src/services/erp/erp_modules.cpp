/*
 * Describes the workspace modules as data: the action that loads each one, whether it is
 * implemented, and the columns of its table. A module is known by its number, which is also its
 * position in the action table. The columns are made by small helpers that set the width, the
 * numeric flag and the way a value is shown. A column lists several keys because rows may carry
 * the same value under different names.
 */
#include "services/erp/erp_modules.h"

#include <utility>

namespace ErpModules {

namespace {

// The common base of the helpers below; what is not set here keeps the default of
// WorkspaceTableColumn, and the helpers then set `shown` on the result.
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

// Stands for no fixed width. The columns that use it state their flex explicitly instead.
constexpr int none = 0;

// An "Activo"/"Ativo" column, shown as "Sim" or "Não".
WorkspaceTableColumn activeColumn(const QString& label, int width) {
    // Both spellings of the key are accepted, whatever the label: the catalogue labels the column
    // "Ativo" and the categories "Activo".
    WorkspaceTableColumn c = column(label, {"Activo", "Ativo"}, width);
    c.shown = WorkspaceTableColumn::Shown::activeFlag;
    return c;
}

// A current-account amount, 100 pixels wide.
WorkspaceTableColumn amountColumn(const QString& label, QStringList keys) {
    // The flex of 1 is the default, written out because the numeric flag comes after it.
    WorkspaceTableColumn c = column(label, std::move(keys), 100, 1, true);
    c.shown = WorkspaceTableColumn::Shown::amount;
    return c;
}

// An article's price, stored as it was typed or as the back office wrote it.
WorkspaceTableColumn typedAmountColumn(const QString& label, QStringList keys, int width) {
    WorkspaceTableColumn c = column(label, std::move(keys), width, 1, true);
    c.shown = WorkspaceTableColumn::Shown::typedAmount;
    return c;
}

QList<WorkspaceTableColumn> entityColumns() {
    QList<WorkspaceTableColumn> table = {
        column(QStringLiteral("Código"), {"Codigo", "Entidade"}, 96),
        column(QStringLiteral("Nome"), {"Descricao", "Nome"}, none, 3),
        column(QStringLiteral("Contribuinte"), {"Contribuinte"}, none, 1),
        column(QStringLiteral("Tipo"), {"Tipo", "Tipo_Entidade"}, 80),
        column(QStringLiteral("País"), {"Pais"}, 70),
    };
    // Set in a loop over the whole table, so a column added above gets it as well.
    for (WorkspaceTableColumn& c : table)
        c.firstPresent = true;
    // Index 1 is the "Nome" column; putting a column before it means changing this index.
    table[1].emphasized = true;
    return table;
}

}  // namespace

QString action(int module) {
    // The position is the module number, so the entries must follow the order of the module
    // constants: action(2) gives "Document.Query". An entry too few would still compile and leave
    // an empty text at the end, while one too many would not compile.
    static const QString actions[count] = {
        QStringLiteral("Home.Read"),       QStringLiteral("POS.Open"),
        QStringLiteral("Document.Query"),  QStringLiteral("Delivery.Query"),
        QStringLiteral("Entity.Query"),    QStringLiteral("Catalog.Query"),
        QStringLiteral("Category.Query"),  QStringLiteral("CurrentAccount.Query"),
        QStringLiteral("DebtReceipt.Query"), QStringLiteral("Document.Search"),
    };
    // The range test protects the array access; a number outside it gives an empty text.
    return module >= 0 && module < count ? actions[module] : QString();
}

// The `pos` module has an entry in the action table but is still reported as not implemented.
bool implemented(int module) { return module >= 0 && module < count && module != pos; }

QList<WorkspaceTableColumn> columns(int module) {
    switch (module) {
        // "Total" is not among the keys of the total column, because ErpModuleList::apply reads
        // that field as the count of results. The description column includes
        // "Descricao_Tipo_Documento", the key that ErpDocuments::listPage fills, so a new name for
        // it must be set in both places. The amounts here are marked numeric but do not use
        // amountColumn.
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
        // Built in its own function because its columns are changed after the list is made.
        case entities:
            return entityColumns();
        // The price uses typedAmountColumn and not amountColumn, as its stored text can have more
        // than one form.
        case catalog:
            return {
                column(QStringLiteral("Código"), {"Referencia", "Codigo", "Artigo"}, 132),
                column(QStringLiteral("Descrição"), {"Descricao", "Nome"}, none, 3),
                column(QStringLiteral("Categoria"), {"Categoria", "Categoria_Descricao"}, none, 2),
                typedAmountColumn(QStringLiteral("Preço Venda"), {"Preco_Venda", "Preco"}, 120),
                activeColumn(QStringLiteral("Ativo"), 90),
            };
        case categories:
            return {
                column(QStringLiteral("Código"), {"Codigo", "Categoria"}, 120),
                column(QStringLiteral("Descrição"), {"Descricao", "Nome"}, none, 3),
                column(QStringLiteral("Pai"), {"Pai", "Categoria_Pai"}, none, 2),
                column(QStringLiteral("Ordem"), {"Ordem"}, 80, 1, true),
                activeColumn(QStringLiteral("Activo"), 80),
            };
        // The two date columns share the key "Data", so a row that has no other date shows the
        // same one in both. The three amounts go through amountColumn, unlike those of the
        // documents.
        case currentAccount:
            return {
                column(QStringLiteral("Data valor"), {"Data_Movimento", "Data", "Data_Documento"}, 112),
                column(QStringLiteral("Data do movimento"), {"Data"}, 150),
                column(QStringLiteral("Descrição"), {"Descricao", "Nome"}, none, 2),
                amountColumn(QStringLiteral("Débito"), {"Valor_Debito", "Debito", "Débito"}),
                amountColumn(QStringLiteral("Crédito"), {"Valor_Credito", "Credito", "Crédito"}),
                amountColumn(QStringLiteral("Subtotal"), {"Subtotal"}),
            };
        // A row with "Valor_Total" = "12.50" and "Total" = "37" must show 12.50, which the key
        // order of the last column brings about.
        case documentSearch:
            // The amount comes before "Total": in a search reply "Total" is the count of
            // results, repeated on every row.
            return {
                column(QStringLiteral("Documento"), {"Documento", "Numero"}, 130),
                column(QStringLiteral("Tipo"), {"Tipo", "Serie"}, 95),
                column(QStringLiteral("Entidade"), {"Entidade", "Cliente", "Fornecedor"}, none, 2),
                column(QStringLiteral("Data"), {"Data", "Data_Documento"}, 112),
                column(QStringLiteral("Estado"), {"Estado", "Situacao"}, 118),
                column(QStringLiteral("Total"), {"Valor_Total", "Valor", "Total"}, 110, 1, true),
            };
        // Modules without a case, the home among them, and unknown numbers get an empty list, so
        // callers must expect a table without columns even where implemented() is true.
        default:
            return {};
    }
}

}  // namespace ErpModules
