/*
 * Drives two panels from one class: the kind given at construction selects the action prefix, the
 * key of the linked article, the columns, the row buttons and the fields of a line. A component
 * carries numbers and flags and can be changed; a compatible article carries a note and its rows
 * offer only deletion. numberFields() and initialFlags() give an editor its starting values,
 * check() turns the input into the row to send, and refuseCreate() compares that row with the
 * loaded ones.
 */
#include "services/erp/catalog/catalog_link_rules.h"

#include <algorithm>

// Lower case and masculine because the messages below place it after "Nenhum", "o" and "Eliminar";
// another kind would need a noun that fits them all.
QString CatalogLinkRules::title() const {
    return component() ? QStringLiteral("componente") : QStringLiteral("compatível");
}

QString CatalogLinkRules::targetKey() const {
    return component() ? QStringLiteral("Referencia_Componente") : QStringLiteral("Referencia_Compativeis");
}

// The decimal limits match the decimals columns() displays, for example 5 for "Quantidade", so an
// accepted value is shown in full. The list is built once and the returned reference stays valid.
const QList<CatalogNumberField>& CatalogLinkRules::numberFields() {
    static const QList<CatalogNumberField> fields = {
        {QStringLiteral("Quantidade"), QStringLiteral("Quantidade"), 13, 5, QStringLiteral("1")},
        {QStringLiteral("Factor"), QStringLiteral("Factor"), 13, 2, QStringLiteral("1")},
        {QStringLiteral("Largura"), QStringLiteral("Largura"), 13, 4, QStringLiteral("0")},
        {QStringLiteral("Altura"), QStringLiteral("Altura"), 13, 4, QStringLiteral("0")},
        {QStringLiteral("Preco_Venda"), QStringLiteral("Preço"), 13, 2, QStringLiteral("0")},
        {QStringLiteral("Resto"), QStringLiteral("Resto"), 13, 4, QStringLiteral("0")},
    };
    return fields;
}

// The test for no row comes first, since reading through an empty optional is undefined. An
// existing row without the flag starts unticked.
bool CatalogLinkRules::initialFlag(const std::optional<Row>& row, QStringView flag) {
    return !row || isTrue(row->value(flag));
}

QStringList CatalogLinkRules::flagNames() { return {QStringLiteral("Apresenta"), QStringLiteral("Fixo")}; }

// The values follow the order of flagNames(), so they are paired with the names by position.
QList<bool> CatalogLinkRules::initialFlags(const std::optional<Row>& row) {
    QList<bool> values;
    for (const QString& name : flagNames())
        values.append(initialFlag(row, name));
    return values;
}

// Stops at the first problem with the article, but gathers the keys of every invalid number so
// they can be reported together. The result is filled only after the checks, so a caller has to
// look at both error and invalidFields before using it. With "Quantidade" "1,5", "Factor" "2,345"
// and the rest valid, only "Factor" is reported, as it allows two decimals.
CatalogLineCheck CatalogLinkRules::check(const QString& reference, const QString& target, const Row& values,
                                         bool shown, bool fixed, const std::optional<Row>& row) const {
    CatalogLineCheck outcome;
    if (target.trimmed().isEmpty()) {
        outcome.error = QStringLiteral("Escolha um artigo.");
        return outcome;
    }
    if (target.trimmed() == reference.trimmed()) {
        outcome.error = QStringLiteral("Um artigo não pode ser associado a si próprio.");
        return outcome;
    }
    if (component()) {
        for (const CatalogNumberField& field : numberFields()) {
            if (!validNumber(values.value(field.key), field.integerDigits, field.decimalDigits))
                outcome.invalidFields.append(field.key);
        }
        if (!outcome.invalidFields.isEmpty())
            return outcome;
    }
    outcome.result.insert(targetKey(), target);
    if (component()) {
        // These keys must be among those of numberFields(), because sentNumber() expects text that
        // validNumber() has accepted; "1,50" leaves here as "1.50".
        for (const char16_t* key : {u"Quantidade", u"Factor", u"Largura", u"Altura", u"Resto", u"Preco_Venda"})
            outcome.result.insert(QString::fromUtf16(key), sentNumber(values.value(QStringView(key))));
        outcome.result.insert(QStringLiteral("Apresenta"), flagText(shown));
        outcome.result.insert(QStringLiteral("Fixo"), flagText(fixed));
    } else {
        outcome.result.insert(CatalogLineRules::noteKey(), values.value(CatalogLineRules::noteKey()).trimmed());
    }
    if (row)
        outcome.result.insert(QStringLiteral("Data"), row->value(u"Data"));
    return outcome;
}

QString CatalogLinkRules::prefix() const {
    return component() ? QStringLiteral("Catalog.Component") : QStringLiteral("Catalog.Compatible");
}
QString CatalogLinkRules::blankReferenceText() const { return QStringLiteral("Grave primeiro a ficha do artigo."); }
QString CatalogLinkRules::emptyListText() const {
    return QStringLiteral("Nenhum ") + title() + QStringLiteral(" encontrado");
}
QString CatalogLinkRules::loadErrorText() const {
    return QStringLiteral("Não foi possível carregar a lista de ") + title() + u'.';
}
QString CatalogLinkRules::writeErrorText() const {
    return QStringLiteral("Não foi possível gravar o ") + title() + u'.';
}
QString CatalogLinkRules::deleteErrorText() const {
    return QStringLiteral("Não foi possível eliminar o ") + title() + u'.';
}
QString CatalogLinkRules::deleteTitle() const { return QStringLiteral("Eliminar ") + title(); }
QString CatalogLinkRules::deleteQuestion(const Row& row) const {
    return QStringLiteral("Eliminar «") + cell(row, u"Descricao") + QStringLiteral("»?");
}

QList<CatalogPanelColumn> CatalogLinkRules::columns() const {
    // Copied into the column's function so that it does not refer to this object; the columns can
    // then outlive the rules.
    const QString target = targetKey();
    QList<CatalogPanelColumn> columns = {
        {QStringLiteral("Referência"), [target](const Row& row) { return cell(row, target); }},
        {QStringLiteral("Descrição"), [](const Row& row) { return cell(row, u"Descricao"); }},
    };
    if (!component()) {
        columns.append({QStringLiteral("Observações"), [](const Row& row) { return cell(row, u"Observacoes"); }});
        return columns;
    }
    // Keeping the bare pointer works because the keys are string literals, which last for the
    // whole program; a pointer into a temporary string would dangle once columns() returns.
    const auto numeric = [](const char16_t* key, int decimals) {
        return [key, decimals](const Row& row) { return number(cell(row, QStringView(key)), decimals); };
    };
    const auto flag = [](const char16_t* key) {
        return [key](const Row& row) {
            return isTrue(row.value(QStringView(key))) ? QStringLiteral("Sim") : QStringLiteral("Não");
        };
    };
    columns.append({
        {QStringLiteral("Qtd."), numeric(u"Quantidade", 5)},
        {QStringLiteral("Factor"), numeric(u"Factor", 2)},
        {QStringLiteral("Largura"), numeric(u"Largura", 4)},
        {QStringLiteral("Altura"), numeric(u"Altura", 4)},
        {QStringLiteral("Preço"), numeric(u"Preco_Venda", 2)},
        {QStringLiteral("Resto"), numeric(u"Resto", 4)},
        {QStringLiteral("Show?"), flag(u"Apresenta")},
        {QStringLiteral("Fixo?"), flag(u"Fixo")},
    });
    return columns;
}

QList<CatalogPanelRules::RowButton> CatalogLinkRules::rowButtons() const {
    if (component())
        return {RowButton::Change, RowButton::Delete};
    return {RowButton::Delete};
}

bool CatalogLinkRules::passes(const Row& row, const QString& search) const {
    const QString text = search.toLower();
    return cell(row, u"Descricao").toLower().contains(text) || cell(row, targetKey()).toLower().contains(text);
}

QString CatalogLinkRules::writtenKey(const Row& row) const { return cell(row, targetKey()); }

Row CatalogLinkRules::deleteKeyFields(const Row& row) const {
    return Row{{targetKey(), cell(row, targetKey())}, {QStringLiteral("Data"), cell(row, u"Data")}};
}

// Compares trimmed references with case kept: "A1 " is a duplicate of "A1", "a1" is not. The
// article's own reference is ignored because check() already refuses a link to itself.
QString CatalogLinkRules::refuseCreate(const QList<Row>& rows, const Row& result, const QString&) const {
    const QString key = writtenKey(result);
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return writtenKey(row) == key; })
               ? QStringLiteral("Este artigo já está associado.")
               : QString();
}
