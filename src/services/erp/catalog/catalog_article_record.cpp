/*
 * Turns the record a workspace opened into the texts and flags an article form edits, and turns
 * them back into the values of a save. The lists from fields() and flags() drive both directions:
 * initialTexts() and initialFlags() walk them to fill the form, and values() walks them again to
 * build the result, so a name missing from them is neither loaded nor saved. Around that path sit
 * stateless helpers that check typing in numeric fields, convert the colour text to and from a
 * colour, and describe the look-ups. The lists are built once, on first use, and handed out by
 * const reference.
 */
#include "services/erp/catalog/catalog_article_record.h"

#include <QRegularExpression>
#include <cmath>

namespace CatalogArticleRecord {

namespace {

// Pairs a field name with its rule. The name is a plain UTF-16 literal, so the table needs no
// QString for each entry and numericSpec() can compare through a view.
struct NamedSpec {
    const char16_t* name;
    CatalogNumericSpec spec;
};

// Each pair is total digits, then decimals, so {19, 4} leaves 15 digits before the separator and
// {7, 4} leaves 3. A field absent from this table, such as "Ordem" or "Peso", is treated as text
// by numericSpec().
const NamedSpec kNumericSpecs[] = {
    {u"Preco_Venda", {19, 4}},         {u"Pontos", {10, 0}},           {u"Preco_Ultima_Compra", {19, 4}},
    {u"Valor_Tara", {19, 4}},          {u"Retencao_Fonte", {5, 2}},    {u"Margem", {6, 2}},
    {u"Desconto_Maximo", {6, 2}},      {u"Preco_Minimo_Venda", {19, 4}}, {u"Preco_Maximo_Venda", {19, 4}},
    {u"Existencias", {18, 3}},         {u"Stock_Maximo", {18, 3}},     {u"Ponto_Encomenda", {10, 3}},
    {u"Stock_Minimo", {10, 3}},        {u"Factor_Saida", {6, 2}},      {u"Caixa_Saida", {18, 3}},
    {u"Factor_Entrada", {6, 2}},       {u"Caixa_Entrada", {18, 4}},    {u"Tara", {7, 4}},
    {u"Densidade", {8, 6}},            {u"Area", {18, 5}},             {u"Altura", {10, 3}},
    {u"Comprimento", {10, 3}},         {u"Largura", {10, 3}},          {u"Peso_Liquido", {18, 3}},
    {u"Peso_Bruto", {18, 3}},          {u"Volume", {18, 7}},
};

// Expects text already in lower case and compares it whole, so "yes", "2" or a value with spaces
// around it reads as false.
bool isTrue(const QString& lowered) { return lowered == u"1" || lowered == u"true" || lowered == u"sim"; }

}  // namespace

// The names serve as keys both in the record read and in the values saved, so renaming one changes
// both sides. Adding a numeric field here also needs an entry in kNumericSpecs, or its input stays
// unrestricted.
const QStringList& fields() {
    static const QStringList names = {
        QStringLiteral("Referencia"),         QStringLiteral("Descricao"),
        QStringLiteral("Categoria"),          QStringLiteral("Categoria_Financeira"),
        QStringLiteral("Unidade"),            QStringLiteral("EAN"),
        QStringLiteral("Preco_Venda"),        QStringLiteral("Pontos"),
        QStringLiteral("Ordem"),              QStringLiteral("PDV_Nome"),
        QStringLiteral("Grupo_Imposto"),      QStringLiteral("Informacao_Adicional"),
        QStringLiteral("Centro_Custo"),       QStringLiteral("Codigo_Iva_Empresa"),
        QStringLiteral("Preco_Ultima_Compra"), QStringLiteral("Valor_Tara"),
        QStringLiteral("IVA"),                QStringLiteral("Retencao_Fonte"),
        QStringLiteral("Origem"),             QStringLiteral("Codigo_NCM"),
        QStringLiteral("EAN_Pack"),           QStringLiteral("Excepcao_IPI"),
        QStringLiteral("Tipo_Produto"),       QStringLiteral("Conteudo"),
        QStringLiteral("Area"),               QStringLiteral("Area_Unidade"),
        QStringLiteral("Peso_Liquido"),       QStringLiteral("Peso_Bruto"),
        QStringLiteral("Peso_Unidade"),       QStringLiteral("Volume_Unidade"),
        QStringLiteral("Factor_Saida"),       QStringLiteral("Factor_Entrada"),
        QStringLiteral("Caixa_Saida"),        QStringLiteral("Caixa_Entrada"),
        QStringLiteral("Tara"),               QStringLiteral("Densidade"),
        QStringLiteral("Cor"),                QStringLiteral("Marca_Modelo"),
        QStringLiteral("Pais_Fabricacao"),    QStringLiteral("Fabricante"),
        QStringLiteral("Distribuidor"),       QStringLiteral("Prateleira"),
        QStringLiteral("CEST"),               QStringLiteral("Preco_Minimo_Venda"),
        QStringLiteral("Preco_Maximo_Venda"), QStringLiteral("Existencias"),
        QStringLiteral("Maximo_Existencias"), QStringLiteral("Minimo_Existencias"),
        QStringLiteral("Desconto_Maximo"),    QStringLiteral("Margem"),
        QStringLiteral("Armazem"),            QStringLiteral("Localizacao"),
        QStringLiteral("Stock_Minimo"),       QStringLiteral("Stock_Maximo"),
        QStringLiteral("Ponto_Encomenda"),    QStringLiteral("Peso"),
        QStringLiteral("Volume"),             QStringLiteral("Comprimento"),
        QStringLiteral("Largura"),            QStringLiteral("Altura"),
        QStringLiteral("Comissao"),           QStringLiteral("Percentagem_Comissao"),
        QStringLiteral("Conta_Contabil"),     QStringLiteral("Dado_Tributario_Entrada"),
        QStringLiteral("Dado_Tributario_Saida"), QStringLiteral("Observacoes"),
    };
    return names;
}

// The third value is used by initialFlag() only when the record holds nothing for the flag; a
// stored "0" still clears "Activo" and "Vendedor", the two that start set.
const QList<CatalogFlag>& flags() {
    static const QList<CatalogFlag> list = {
        {QStringLiteral("Activo"), QStringLiteral("Activo?"), true},
        {QStringLiteral("Servico"), QStringLiteral("Serviço?"), false},
        {QStringLiteral("Vendedor"), QStringLiteral("Vendedor?"), true},
        {QStringLiteral("POS"), QStringLiteral("PDV?"), false},
        {QStringLiteral("Porte"), QStringLiteral("Porte?"), false},
        {QStringLiteral("Iva_Incluido"), QStringLiteral("Imposto incluído?"), false},
        {QStringLiteral("Iva_Incluido_Fornecedor"), QStringLiteral("Fornecimento?"), false},
        {QStringLiteral("Mono"), QStringLiteral("Mono?"), false},
        {QStringLiteral("Estoque"), QStringLiteral("Estoque?"), false},
    };
    return list;
}

// A linear search with an exact, case-sensitive match. The empty optional lets a caller tell a
// text field from a numeric one, which a zero-digit rule could not.
std::optional<CatalogNumericSpec> numericSpec(QStringView field) {
    for (const NamedSpec& named : kNumericSpecs) {
        if (field == QStringView(named.name))
            return named.spec;
    }
    return std::nullopt;
}

// Judges text while it is being typed, so unfinished input has to pass: "-", "12," and "," are all
// accepted. With {6, 2} the pattern becomes ^-?\d{0,4}([,.]\d{0,2})?$, which takes "1234,56" but
// refuses "12345" and "1,234".
bool acceptsNumber(const CatalogNumericSpec& spec, const QString& text) {
    if (text.isEmpty() || text == u"-")
        return true;
    QString pattern = QStringLiteral("^-?\\d{0,%1}").arg(spec.precision - spec.scale);
    // Without decimals the separator itself is refused, so a {10, 0} field rejects "5,". With
    // decimals the whole group is optional, which keeps plain whole numbers valid.
    if (spec.scale > 0)
        pattern += QStringLiteral("([,.]\\d{0,%1})?").arg(spec.scale);
    // The closing anchor makes the digit limits count; without it a match on the first few
    // characters would accept text of any length.
    pattern += u'$';
    return QRegularExpression(pattern).match(text).hasMatch();
}

// A value of spaces alone counts as missing and moves on to the fallbacks. Those taken from other
// keys of the record are returned untrimmed; values() trims them when saving.
QString initialText(const Row& record, const QString& field) {
    const QString own = record.value(field).trimmed();
    if (!own.isEmpty())
        return own;
    // The choice depends on the key being present, not on its content: a record with an empty
    // "Codigo" gives an empty reference even when "Artigo" has a value.
    if (field == u"Referencia")
        return record.contains(u"Codigo") ? record.value(u"Codigo") : record.value(u"Artigo");
    if (field == u"Descricao")
        return record.value(u"Nome");
    if (field == u"Preco_Venda")
        return record.value(u"Preco");
    if (field == u"Cor")
        return QStringLiteral("rgb(255, 255, 255)");
    // The zeros are written with as many decimals as the field's rule allows, two here and three
    // for the stock fields below, so acceptsNumber() takes them as they stand.
    if (field == u"Margem" || field == u"Desconto_Maximo")
        return QStringLiteral("0,00");
    if (field == u"Existencias" || field == u"Stock_Maximo" || field == u"Ponto_Encomenda" ||
        field == u"Stock_Minimo")
        return QStringLiteral("0,000");
    // Other fields start empty, including numeric ones such as "Pontos" or "Volume", so an unset
    // number stays distinct from a zero.
    return {};
}

Row initialTexts(const Row& record) {
    Row texts;
    texts.reserve(fields().size());
    for (const QString& field : fields())
        texts.insert(field, initialText(record, field));
    // initialText() has no fallback for "Ordem", so the blank is filled here. "0" is also what
    // orderChoice() gives for a blank text, which keeps the stored text and the list in step.
    if (texts.value(u"Ordem").trimmed().isEmpty())
        texts.insert(QStringLiteral("Ordem"), QStringLiteral("0"));
    return texts;
}

// The default applies only to an empty value. For "Activo", a missing key gives true, "SIM" gives
// true, and "0" or any unrecognised word gives false.
bool initialFlag(const Row& record, const CatalogFlag& flag) {
    const QString value = record.value(flag.name).toLower();
    return value.isEmpty() ? flag.setByDefault : isTrue(value);
}

// The hash has no order of its own, which does no harm because values() goes through flags()
// rather than through the hash.
QHash<QString, bool> initialFlags(const Row& record) {
    QHash<QString, bool> set;
    for (const CatalogFlag& flag : flags())
        set.insert(flag.name, initialFlag(record, flag));
    return set;
}

// The result is built from the two lists, not from what the caller passes, so extra keys in the
// arguments are dropped. A flag absent from the hash is saved as "0", not as its setByDefault, so
// callers should start from the full set that initialFlags() gives.
Row values(const Row& texts, const QHash<QString, bool>& flagValues) {
    Row values;
    values.reserve(fields().size() + flags().size());
    for (const QString& field : fields())
        values.insert(field, texts.value(field).trimmed());
    for (const CatalogFlag& flag : flags())
        values.insert(flag.name, flagValues.value(flag.name) ? QStringLiteral("1") : QStringLiteral("0"));
    return values;
}

// An empty result means the text is valid, so callers test the returned string for emptiness.
QString requiredError(const QString& text) {
    return text.trimmed().isEmpty() ? QStringLiteral("Obrigatório") : QString();
}

// Out-of-range numbers fall back to 0 instead of being held to the nearest end: "7" gives 7, while
// "100", "-1" and "abc" all give 0.
int orderChoice(const QString& text) {
    bool ok = false;
    const int order = text.trimmed().toInt(&ok);
    return ok && order >= 0 && order <= 99 ? order : 0;
}

// Only runs of digits matter, so signs, brackets and names are skipped. "rgb(300, 20, 5)" gives
// 44, 20, 5, because 300 modulo 256 is 44. "#ff0000" holds a single run, "0000", and so gives
// white.
QColor swatchColor(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QList<int> parts;
    // Stopping at three runs ignores whatever follows, such as the alpha part of an "rgba(...)"
    // text.
    for (auto it = digits.globalMatch(text); it.hasNext() && parts.size() < 3;) {
        bool ok = false;
        // The conversion fails only when the run exceeds 64 bits. The modulo is taken before
        // narrowing to int, so a large value cannot overflow it.
        const qulonglong value = it.next().captured().toULongLong(&ok);
        parts.append(ok ? int(value % 256) : 255);
    }
    if (parts.size() < 3)
        return QColor(255, 255, 255);
    return QColor(parts.at(0), parts.at(1), parts.at(2));
}

// Writes the form that swatchColor() reads back. Each component is scaled from 0..1 and rounded to
// the nearest whole number, so 0.5 becomes 127.5 and then 128; the clamp keeps a component outside
// 0..1 within 0..255.
QString rgbText(const QColor& color) {
    const auto component = [](float value) {
        return QString::number(std::clamp(int(std::lround(value * 255.0f)), 0, 255));
    };
    return QStringLiteral("rgb(%1, %2, %3)")
        .arg(component(color.redF()), component(color.greenF()), component(color.blueF()));
}

// White comes first and equals both the default text of "Cor" and the fallback of swatchColor().
const QList<QColor>& palette() {
    static const QList<QColor> colours = {
        QColor(255, 255, 255), QColor(0, 0, 0),      QColor(244, 67, 54),   QColor(233, 30, 99),
        QColor(156, 39, 176),  QColor(63, 81, 181),  QColor(33, 150, 243),  QColor(3, 169, 244),
        QColor(0, 188, 212),   QColor(0, 150, 136),  QColor(76, 175, 80),   QColor(139, 195, 74),
        QColor(205, 220, 57),  QColor(255, 235, 59), QColor(255, 193, 7),   QColor(255, 152, 0),
        QColor(255, 87, 34),   QColor(121, 85, 72),  QColor(96, 125, 139),  QColor(158, 158, 158),
    };
    return colours;
}

// An action can appear more than once: "Lookup.Unit" serves four fields and "Lookup.TaxData" two,
// told apart by the query. The field is unique in each entry, so match answers to entries by
// field, not by action.
const QList<CatalogLookupSpec>& lookups() {
    // The lambda runs once, at the first call, so the key lists below can be shared between
    // entries while the finished list stays const.
    static const QList<CatalogLookupSpec> list = [] {
        const QStringList names = {QStringLiteral("Descricao"), QStringLiteral("Description"),
                                   QStringLiteral("Nome"), QStringLiteral("Name")};
        const QStringList units = {QStringLiteral("Unidade"), QStringLiteral("Codigo"), QStringLiteral("Code")};
        // Puts the look-up's own key ahead of the general ones. That key names a column of the
        // returned rows and may differ from the edited field: "Categoria_Financeira" reads its
        // code from "Categoria".
        const auto codes = [](const QString& first) {
            return QStringList{first, QStringLiteral("Codigo"), QStringLiteral("Code")};
        };
        return QList<CatalogLookupSpec>{
            {QStringLiteral("Lookup.Unit"), QString(), QStringLiteral("Unidade"), units, names},
            {QStringLiteral("Category.Query"), QString(), QStringLiteral("Categoria"),
             {QStringLiteral("Categoria"), QStringLiteral("Codigo_Categoria"), QStringLiteral("Codigo"),
              QStringLiteral("Code")},
             names},
            {QStringLiteral("Lookup.Unit"), QStringLiteral("Area"), QStringLiteral("Area_Unidade"), units, names},
            {QStringLiteral("Lookup.Unit"), QStringLiteral("Peso"), QStringLiteral("Peso_Unidade"), units, names},
            {QStringLiteral("Lookup.Unit"), QStringLiteral("Volume"), QStringLiteral("Volume_Unidade"), units,
             names},
            {QStringLiteral("Lookup.Country"), QString(), QStringLiteral("Pais_Fabricacao"),
             {QStringLiteral("Pais"), QStringLiteral("PAIS"), QStringLiteral("Country"), QStringLiteral("Codigo"),
              QStringLiteral("Code")},
             names},
            {QStringLiteral("Lookup.ProductType"), QString(), QStringLiteral("Tipo_Produto"),
             codes(QStringLiteral("Tipo_Produto")), names},
            {QStringLiteral("Lookup.Model"), QString(), QStringLiteral("Marca_Modelo"),
             {QStringLiteral("Codigo_MM"), QStringLiteral("Modelo"), QStringLiteral("Codigo"),
              QStringLiteral("Code")},
             names},
            {QStringLiteral("Lookup.CostCenter"), QString(), QStringLiteral("Centro_Custo"),
             codes(QStringLiteral("Centro_Custo")), names},
            {QStringLiteral("Lookup.FinancialCategory"), QString(), QStringLiteral("Categoria_Financeira"),
             codes(QStringLiteral("Categoria")), names},
            {QStringLiteral("Lookup.Vat"), QString(), QStringLiteral("Codigo_Iva_Empresa"),
             codes(QStringLiteral("Codigo_Iva_Empresa")),
             {QStringLiteral("IVA"), QStringLiteral("Iva"), QStringLiteral("Descricao"),
              QStringLiteral("Description")}},
            {QStringLiteral("Lookup.TaxData"), QStringLiteral("Entrada"), QStringLiteral("Dado_Tributario_Entrada"),
             codes(QStringLiteral("Dado_Tributario")), names},
            {QStringLiteral("Lookup.TaxData"), QStringLiteral("Saida"), QStringLiteral("Dado_Tributario_Saida"),
             codes(QStringLiteral("Dado_Tributario")), names},
            {QStringLiteral("Lookup.TaxGroup"), QString(), QStringLiteral("Grupo_Imposto"),
             codes(QStringLiteral("Grupo_Imposto")), names},
        };
    }();
    return list;
}

// The key lists of the entry decide which columns are read, so rows must be paired with the entry
// that requested them.
QList<LookupValue> lookupValues(const QList<Row>& rows, const CatalogLookupSpec& spec) {
    return NvLookup::lookupRows(rows, spec.codeKeys, spec.descriptionKeys);
}

}  // namespace CatalogArticleRecord
