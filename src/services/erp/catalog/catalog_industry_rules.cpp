/*
 * Supplies the rules of a panel that lists the component articles of an article: what a line may
 * contain, how it is shown and searched, and which keys identify it. check() turns the entered
 * values into a result row, and refuseCreate() then compares that row with the existing ones
 * through writtenKey(). The number fields come from one list used for both checking and sending.
 * The component is held under "Referencia_Industria", which links the written row, the columns,
 * the search and the delete keys.
 */
#include "services/erp/catalog/catalog_industry_rules.h"

#include <algorithm>

namespace CatalogLineRules {

QString description(const Row& line) { return line.value(u"Descricao"); }

// "Codigo" is used only when the article has no "Referencia" key at all; an empty "Referencia" is
// returned as it is.
QString chosenReference(const Row& article) {
    return article.contains(u"Referencia") ? article.value(u"Referencia") : article.value(u"Codigo");
}

QString chosenDescription(const Row& article) {
    return article.contains(u"Descricao") ? article.value(u"Descricao") : article.value(u"Nome");
}

QString noteKey() { return QStringLiteral("Observacoes"); }

}  // namespace CatalogLineRules

// check() writes the component under this key, while writtenKey(), deleteKeyFields(), columns()
// and passes() spell the same name themselves, so a change here must be made there too.
QString CatalogIndustryRules::targetKey() { return QStringLiteral("Referencia_Industria"); }

QStringList CatalogIndustryRules::flagNames() { return {QStringLiteral("Fixo")}; }

// The order here is also the order in which check() reports invalid fields and fills the result.
// The digit limits apply to input only; columns() chooses its own decimals for display.
const QList<CatalogNumberField>& CatalogIndustryRules::numberFields() {
    static const QList<CatalogNumberField> fields = {
        {QStringLiteral("Quantidade"), QStringLiteral("Quantidade"), 13, 5, QStringLiteral("1")},
        {QStringLiteral("Factor"), QStringLiteral("Factor"), 4, 2, QStringLiteral("1")},
        {QStringLiteral("Largura"), QStringLiteral("Largura"), 14, 4, QStringLiteral("0")},
        {QStringLiteral("Altura"), QStringLiteral("Altura"), 14, 4, QStringLiteral("0")},
        {QStringLiteral("Preco_Custo"), QStringLiteral("Custo"), 15, 4, QStringLiteral("0")},
        {QStringLiteral("Resto"), QStringLiteral("Resto"), 14, 4, QStringLiteral("0")},
    };
    return fields;
}

// A flag that is present but empty reads as not fixed; only a missing row or key gives the
// default.
bool CatalogIndustryRules::initialFixed(const std::optional<Row>& row) {
    // A line without the flag counts as fixed ("1"), as a new one does.
    if (!row || !row->contains(u"Fixo"))
        return true;
    const QString value = row->value(u"Fixo").trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"sim";
}

// Ends in one of three ways: an error text when no component is chosen, a list of invalid fields,
// or a filled result. The result stays empty in the first two, so a caller must look at the error
// and the invalid fields before using it.
CatalogLineCheck CatalogIndustryRules::check(const QString& /*reference*/, const QString& component,
                                             const Row& numbers, bool fixed, const std::optional<Row>& row) {
    CatalogLineCheck outcome;
    if (component.trimmed().isEmpty()) {
        outcome.error = QStringLiteral("Escolha um artigo.");
        return outcome;
    }
    // The loop does not stop at the first bad number, so the caller learns of all of them at once.
    for (const CatalogNumberField& field : numberFields()) {
        if (!validNumber(numbers.value(field.key), field.integerDigits, field.decimalDigits))
            outcome.invalidFields.append(field.key);
    }
    if (!outcome.invalidFields.isEmpty())
        return outcome;
    outcome.result.insert(targetKey(), component);
    for (const CatalogNumberField& field : numberFields())
        outcome.result.insert(field.key, sentNumber(numbers.value(field.key)));
    outcome.result.insert(QStringLiteral("Fixo"), flagText(fixed));
    // Only a change of an existing line carries "Data", copied from the row being edited.
    // deleteKeyFields() sends the same field, together with the component, to identify a line.
    if (row)
        outcome.result.insert(QStringLiteral("Data"), row->value(u"Data"));
    return outcome;
}

QString CatalogIndustryRules::blankReferenceText() const {
    return QStringLiteral("Grave primeiro a ficha do artigo para definir a industrialização.");
}
QString CatalogIndustryRules::emptyListText() const { return QStringLiteral("Nenhum registo encontrado"); }
QString CatalogIndustryRules::loadErrorText() const {
    return QStringLiteral("Não foi possível carregar a industrialização.");
}
QString CatalogIndustryRules::writeErrorText() const {
    return QStringLiteral("Não foi possível gravar a industrialização.");
}
QString CatalogIndustryRules::deleteErrorText() const { return QStringLiteral("Não foi possível eliminar o artigo."); }
QString CatalogIndustryRules::deleteTitle() const { return QStringLiteral("Eliminar industrialização"); }
QString CatalogIndustryRules::deleteQuestion(const Row& row) const {
    return QStringLiteral("Eliminar o artigo «") + cell(row, u"Descricao") + QStringLiteral("» desta industrialização?");
}
QString CatalogIndustryRules::notConfirmedText() const {
    return QStringLiteral("A operação não foi confirmada pelo servidor.");
}

QList<CatalogPanelColumn> CatalogIndustryRules::columns() const {
    // Builds a cell reader for one key. The reader outlives this call, so key and decimals are
    // captured by value; the pointer stays valid because it must be given a string literal, which
    // lives as long as the program.
    const auto numeric = [](const char16_t* key, int decimals) {
        return [key, decimals](const Row& row) { return number(cell(row, QStringView(key)), decimals); };
    };
    // "subtotal" is read from the row for display only: it is not among numberFields(), so check()
    // does not send it.
    return {
        {QStringLiteral("Referência"), [](const Row& row) { return cell(row, u"Referencia_Industria"); }},
        {QStringLiteral("Descrição"), [](const Row& row) { return cell(row, u"Descricao"); }},
        {QStringLiteral("Qtd."), numeric(u"Quantidade", 3)},
        {QStringLiteral("Factor"), numeric(u"Factor", 2)},
        {QStringLiteral("Largura"), numeric(u"Largura", 2)},
        {QStringLiteral("Altura"), numeric(u"Altura", 2)},
        {QStringLiteral("Custo"), numeric(u"Preco_Custo", 2)},
        {QStringLiteral("Resto"), numeric(u"Resto", 2)},
        // The editor writes "true"/"false": both spellings read here.
        {QStringLiteral("Fixo?"),
         [](const Row& row) {
             // The key is tested first because initialFixed() gives true for a missing flag, which
             // suits a new line; in the list a row without the flag shows "Não".
             return row.contains(u"Fixo") && initialFixed(row) ? QStringLiteral("Sim") : QStringLiteral("Não");
         }},
        {QStringLiteral("Subtotal"), numeric(u"subtotal", 2)},
    };
}

QList<CatalogPanelRules::RowButton> CatalogIndustryRules::rowButtons() const {
    return {RowButton::Change, RowButton::Delete};
}

// Matches part of the description or of the component code, ignoring case. An empty search passes
// every row, since any text contains the empty string.
bool CatalogIndustryRules::passes(const Row& row, const QString& search) const {
    const QString text = search.toLower();
    return cell(row, u"Descricao").toLower().contains(text) ||
           cell(row, u"Referencia_Industria").toLower().contains(text);
}

QString CatalogIndustryRules::writtenKey(const Row& row) const { return cell(row, u"Referencia_Industria"); }

// Both fields come from the listed row as it was loaded, so the row must still hold its "Data"
// when the delete is asked for.
Row CatalogIndustryRules::deleteKeyFields(const Row& row) const {
    return Row{{QStringLiteral("Referencia_Industria"), cell(row, u"Referencia_Industria")},
               {QStringLiteral("Data"), cell(row, u"Data")}};
}

// Expects the result of a successful check(), which holds the component under the key that
// writtenKey() reads. The comparison is exact, so "A1" and "a1" count as different articles. An
// empty string means the line may be created.
QString CatalogIndustryRules::refuseCreate(const QList<Row>& rows, const Row& result, const QString&) const {
    const QString key = writtenKey(result);
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return writtenKey(row) == key; })
               ? QStringLiteral("O artigo já existe na industrialização.")
               : QString();
}
