/*
 * Describes the search columns as plain data. NvColumn::value tries the keys from left to right,
 * so their order decides which field is shown when a row fills several.
 */
#include "models/record_columns.h"

namespace RecordColumns {

QList<NvColumn> customer() {
    return {{QStringLiteral("Código"), {QStringLiteral("Codigo"), QStringLiteral("Entidade")}},
            {QStringLiteral("Nome"), {QStringLiteral("Nome"), QStringLiteral("Descricao")}},
            {QStringLiteral("NIF"),
             {QStringLiteral("Contribuinte"), QStringLiteral("NIF"), QStringLiteral("VatNumber")}}};
}

// Only the price sets the amount flag; the other columns keep its default, false.
QList<NvColumn> article() {
    return {{QStringLiteral("Referência"), {QStringLiteral("Referencia"), QStringLiteral("Codigo")}},
            {QStringLiteral("Descrição"), {QStringLiteral("Descricao"), QStringLiteral("Nome")}},
            {QStringLiteral("Preço"),
             {QStringLiteral("Preco"), QStringLiteral("Preco_Venda"), QStringLiteral("Valor")},
             true},
            {QStringLiteral("Existência"),
             {QStringLiteral("Existencia"), QStringLiteral("Existências"), QStringLiteral("Stock"),
              QStringLiteral("Quantidade_Stock")}}};
}

// The order differs from customer(): a row with Entidade "5" and Codigo "9" shows "5" here and "9"
// there. VatNumber likewise comes before NIF.
QList<NvColumn> relatedEntity() {
    return {{QStringLiteral("Código"),
             {QStringLiteral("Entidade"), QStringLiteral("Codigo"), QStringLiteral("Entity")}},
            {QStringLiteral("Nome"),
             {QStringLiteral("Nome"), QStringLiteral("Descricao"), QStringLiteral("Name")}},
            {QStringLiteral("NIF"),
             {QStringLiteral("Contribuinte"), QStringLiteral("VatNumber"), QStringLiteral("NIF")}}};
}

}  // namespace RecordColumns
