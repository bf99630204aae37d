/*
 * Describes the editors of an article record as data: each tab has a fixed list of entries that
 * give a row field, its label, the kind of editor and how its width is found. editors() picks the
 * list for a tab, and groupCount() must agree with the group numbers used in it. The small name
 * functions give callers the fields that need special handling, so that these names need not be
 * repeated elsewhere. All lists are built on first use and shared as constants from then on.
 */
#include "services/erp/catalog/catalog_article_editors.h"

namespace CatalogArticleEditors {

namespace {

using Kind = CatalogEditorKind;
using Rule = CatalogWidthRule;

// Builds one entry from literals. The texts go through fromUtf8 because labels and hints hold
// accented letters and signs such as the euro. The hint may be left out and is then an empty text.
CatalogEditorSpec spec(int group, const char* field, const char* label, Kind kind, Rule rule, int fixed,
                       int alternative, const char* hint = "") {
    return CatalogEditorSpec{group, QString::fromUtf8(field), QString::fromUtf8(label), kind, rule, fixed, alternative,
                             QString::fromUtf8(hint)};
}

}  // namespace

const QList<CatalogEditorSpec>& editors(CatalogRecordTab tab) {
    // All three lists are static, so the returned reference stays valid until the program ends,
    // and the first call for whichever tab builds all of them. Entries stand in ascending group
    // order, 0 to 3 here. Only the Wide entries carry a second width, such as 210 and 420 for
    // "Descricao"; Fixed entries use the first alone, and Inner entries leave both at 0.
    static const QList<CatalogEditorSpec> ficha = {
        spec(0, "Referencia", "Código", Kind::Code, Rule::Fixed, 170, 0),
        spec(0, "Descricao", "Descrição", Kind::Required, Rule::Wide, 210, 420),
        spec(0, "Categoria", "Categoria", Kind::Lookup, Rule::Fixed, 300, 0),
        spec(0, "Unidade", "Unidade", Kind::Lookup, Rule::Fixed, 220, 0),
        spec(0, "EAN", "EAN", Kind::Text, Rule::Fixed, 250, 0),
        spec(0, "Preco_Venda", "Preço Venda", Kind::Number, Rule::Fixed, 190, 0),
        spec(0, "Servico", "Serviço?", Kind::Check, Rule::Fixed, 118, 0),
        spec(0, "Activo", "Activo?", Kind::Check, Rule::Fixed, 118, 0),
        spec(0, "Vendedor", "Vendedor?", Kind::Check, Rule::Fixed, 118, 0),
        spec(0, "Pontos", "Pontos", Kind::Number, Rule::Fixed, 120, 0),
        spec(0, "Grupo_Imposto", "Grupo Imposto", Kind::Lookup, Rule::Fixed, 300, 0),
        spec(0, "Informacao_Adicional", "Informação Adic.", Kind::Text, Rule::Fixed, 300, 0),
        spec(0, "POS", "PDV?", Kind::Check, Rule::Fixed, 118, 0),
        spec(0, "Ordem", "Ordem", Kind::Order, Rule::Fixed, 120, 0),
        spec(0, "PDV_Nome", "PDV nome", Kind::Text, Rule::Fixed, 300, 0),
        spec(1, "Codigo_Iva_Empresa", "IVA (%)", Kind::Lookup, Rule::Fixed, 180, 0),
        spec(1, "Retencao_Fonte", "Retenção na Fonte (%)", Kind::Number, Rule::Wide, 250, 280),
        spec(1, "Porte", "Porte?", Kind::Check, Rule::Fixed, 118, 0),
        spec(1, "Origem", "Origem", Kind::Text, Rule::Fixed, 300, 0),
        spec(1, "Codigo_NCM", "Código NMC/NS", Kind::Text, Rule::Fixed, 300, 0),
        spec(1, "Dado_Tributario_Entrada", "Dado Tributário Entrada", Kind::Lookup, Rule::Inner, 0, 0),
        spec(1, "Dado_Tributario_Saida", "Dado Tributário Saída", Kind::Lookup, Rule::Inner, 0, 0),
        spec(1, "EAN_Pack", "EAN Pack", Kind::Text, Rule::Fixed, 300, 0),
        spec(1, "Excepcao_IPI", "Exceção IPI", Kind::Text, Rule::Fixed, 300, 0),
        spec(1, "Iva_Incluido", "", Kind::CheckPair, Rule::Inner, 0, 0),
        spec(2, "Centro_Custo", "Centro de Custo", Kind::Lookup, Rule::Inner, 0, 0),
        spec(2, "Categoria_Financeira", "Categoria financeira", Kind::Lookup, Rule::Inner, 0, 0),
        spec(3, "Observacoes", "Observações", Kind::Notes, Rule::Inner, 0, 0),
    };
    // No entry here has a width in numbers: both are 0 and the rule alone decides. Group 0 holds
    // twelve Third entries and group 1 eight Half ones; group 2 runs four Half, six Third and two
    // Half. These counts divide evenly by three and two, which a new entry in the middle of a run
    // would upset. The hints belong to the HintNumber entries, and the two ReadOnlyNumber entries
    // are the last purchase price and the margin.
    static const QList<CatalogEditorSpec> complemento = {
        spec(0, "Preco_Ultima_Compra", "Última Compra ($/€)", Kind::ReadOnlyNumber, Rule::Third, 0, 0),
        spec(0, "Margem", "Margem (%)", Kind::ReadOnlyNumber, Rule::Third, 0, 0),
        spec(0, "Desconto_Maximo", "Máximo Desconto (%)", Kind::Number, Rule::Third, 0, 0),
        spec(0, "Mono", "Mono?", Kind::Check, Rule::Third, 0, 0),
        spec(0, "Estoque", "Estoque?", Kind::Check, Rule::Third, 0, 0),
        spec(0, "Valor_Tara", "Valor Tara ($/€)", Kind::Number, Rule::Third, 0, 0),
        spec(0, "Preco_Minimo_Venda", "Mínimo Venda ($/€)", Kind::Number, Rule::Third, 0, 0),
        spec(0, "Preco_Maximo_Venda", "Máximo Venda ($/€)", Kind::Number, Rule::Third, 0, 0),
        spec(0, "Existencias", "Existências", Kind::Number, Rule::Third, 0, 0),
        spec(0, "Stock_Maximo", "Máximo Existências (un)", Kind::Number, Rule::Third, 0, 0),
        spec(0, "Ponto_Encomenda", "Ponto Encomenda (un)", Kind::Number, Rule::Third, 0, 0),
        spec(0, "Stock_Minimo", "Mínimo Existências (un)", Kind::Number, Rule::Third, 0, 0),
        spec(1, "Factor_Saida", "Factor Saída", Kind::HintNumber, Rule::Half, 0, 0, "(cada barra/garrafa têm)"),
        spec(1, "Caixa_Saida", "Caixa Saída", Kind::HintNumber, Rule::Half, 0, 0, "(cada caixa contém)"),
        spec(1, "Factor_Entrada", "Factor Entrada", Kind::Number, Rule::Half, 0, 0),
        spec(1, "Caixa_Entrada", "Caixa Entrada", Kind::Number, Rule::Half, 0, 0),
        spec(1, "Tara", "Tara", Kind::HintNumber, Rule::Half, 0, 0, "(em gramas)"),
        spec(1, "Densidade", "Densidade", Kind::HintNumber, Rule::Half, 0, 0, "(cada Kg contém)"),
        spec(1, "Cor", "Cor", Kind::Color, Rule::Half, 0, 0),
        spec(1, "Marca_Modelo", "Marca e Modelo", Kind::Lookup, Rule::Half, 0, 0),
        spec(2, "Conteudo", "Conteúdo", Kind::Text, Rule::Half, 0, 0),
        spec(2, "Tipo_Produto", "Tipo Prod.", Kind::Lookup, Rule::Half, 0, 0),
        spec(2, "Area", "Área", Kind::Number, Rule::Half, 0, 0),
        spec(2, "Area_Unidade", "Área Unidade", Kind::Lookup, Rule::Half, 0, 0),
        spec(2, "Altura", "Altura", Kind::Number, Rule::Third, 0, 0),
        spec(2, "Comprimento", "Comprimento", Kind::Number, Rule::Third, 0, 0),
        spec(2, "Largura", "Largura", Kind::Number, Rule::Third, 0, 0),
        spec(2, "Peso_Liquido", "Peso Líquido", Kind::Number, Rule::Third, 0, 0),
        spec(2, "Peso_Bruto", "Peso Bruto", Kind::Number, Rule::Third, 0, 0),
        spec(2, "Peso_Unidade", "Peso Unidade", Kind::Lookup, Rule::Third, 0, 0),
        spec(2, "Volume", "Volume", Kind::Number, Rule::Half, 0, 0),
        spec(2, "Volume_Unidade", "Volume Unidade", Kind::Lookup, Rule::Half, 0, 0),
        spec(3, "Pais_Fabricacao", "País de Fabricação", Kind::Lookup, Rule::Half, 0, 0),
        spec(3, "Fabricante", "Fabricante", Kind::Text, Rule::Inner, 0, 0),
        spec(3, "Distribuidor", "Distribuidor", Kind::Text, Rule::Inner, 0, 0),
        spec(3, "Prateleira", "Prateleira", Kind::Text, Rule::Inner, 0, 0),
        spec(3, "CEST", "CEST", Kind::Text, Rule::Inner, 0, 0),
    };
    // Both entries are in group 0, which is why groupCount() answers 1 for this tab.
    static const QList<CatalogEditorSpec> comissoes = {
        spec(0, "Comissao", "Comissão", Kind::Commission, Rule::Fixed, 160, 0),
        spec(0, "Percentagem_Comissao", "% Comissão", Kind::Commission, Rule::Fixed, 160, 0),
    };
    // The commission tab leaves the switch and shares the final return, so a value outside the
    // enumeration also gets a valid list and the function always returns a reference.
    switch (tab) {
        case CatalogRecordTab::Ficha:
            return ficha;
        case CatalogRecordTab::Complemento:
            return complemento;
        case CatalogRecordTab::Comissoes:
            break;
    }
    return comissoes;
}

// One more than the highest group number in the tab's list: 3 + 1 for the first two tabs, 0 + 1
// for commissions. A new group in a list needs a change here as well.
int groupCount(CatalogRecordTab tab) { return tab == CatalogRecordTab::Comissoes ? 1 : 4; }

// The two row fields behind the single CheckPair entry. The list of the first tab names only
// "Iva_Incluido" and gives it no label, so code that walks the entries alone would miss
// "Iva_Incluido_Fornecedor".
const QStringList& pairedFlags() {
    static const QStringList names = {QStringLiteral("Iva_Incluido"), QStringLiteral("Iva_Incluido_Fornecedor")};
    return names;
}

// Must stay equal to the field name of the Code entry in the first tab, as reference() below reads
// the row through it.
QString referenceField() { return QStringLiteral("Referencia"); }

// Names the field of the only Color entry, in the second tab.
QString colourField() { return QStringLiteral("Cor"); }

// Names the field of the only Order entry, in the first tab.
QString orderField() { return QStringLiteral("Ordem"); }

// Trims the text, so a reference of blanks only comes back empty. It reads this one field and has
// no fallback to "Codigo", unlike the reference() of the article picker.
QString reference(const Row& texts) { return texts.value(referenceField()).trimmed(); }

}  // namespace CatalogArticleEditors
