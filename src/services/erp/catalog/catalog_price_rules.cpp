/*
 * Applies the rules of an article's special prices, from the first texts of the editor to the
 * confirmation of a write. An entry is filled by open or applyType, editable tells which parts the
 * user may change, and check turns it into an error text or the row to write. Afterwards
 * confirmWrite looks that row up by writtenKey in the rows it is given. The type code steers
 * nearly every decision, so the type conditions in editable and in check have to change together.
 * Apart from constant tables built on first use, nothing is kept between calls.
 */
#include "services/erp/catalog/catalog_price_rules.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

#include "services/decimal_text.h"

namespace {

// The price or discount as typed (DecimalText::readTyped, no minus), written anew with a
// decimal point and its typed decimals ("1.234,5" is "1234.5"); empty is "0"; a text that
// is no typed amount stays as it is, for the checks to refuse.
QString decimalText(const QString& text) {
    const QString value = text.trimmed();
    if (value.isEmpty())
        return QStringLiteral("0");
    const std::optional<DecimalText::Literal> number = DecimalText::readTyped(value, false);
    // Writing as many decimals as were typed, instead of rounding, leaves surplus decimals in the
    // text for the patterns in check to refuse.
    return number ? DecimalText::write(*number, number->writtenDecimals, u'.') : value;
}

// An empty date passes, because check decides separately which types need one. The pattern fixes
// the digits and dashes, and QDate then refuses days that do not exist, such as "2023-02-30".
bool validDate(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return text.isEmpty() ||
           (pattern.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid());
}

// Tests the form only and converts nothing, so a long text cannot overflow: "+5" and "007" pass,
// "1.5" and an empty text do not.
bool wholeNumber(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d+$"));
    return pattern.match(text).hasMatch();
}

// The hour needs both digits and ends at 23: "09:30" passes, "9:30" and "24:00" do not.
bool timeOfDay(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d$"));
    return pattern.match(text).hasMatch();
}

// A text that does not parse counts as not above zero, so a false result alone does not prove a
// zero. In check the patterns have already run when this is asked.
bool aboveZero(const QString& number) {
    const std::optional<DecimalText::Literal> value = DecimalText::parse(number, DecimalText::Syntax::Strict);
    return value && !value->negative && !value->isZero();
}

}  // namespace

const QList<CatalogPriceType>& CatalogPriceRules::types() {
    static const QList<CatalogPriceType> list = {
        {QStringLiteral("C"), QStringLiteral("Box Closed")}, {QStringLiteral("Q"), QStringLiteral("Qty")},
        {QStringLiteral("B"), QStringLiteral("Block")},      {QStringLiteral("P"), QStringLiteral("Promotion")},
        {QStringLiteral("H"), QStringLiteral("Happy Hour")}, {QStringLiteral("S"), QStringLiteral("Sale")},
    };
    return list;
}

// The codes "1" to "7" are the same range that open accepts from a "Dia" cell; dayNames finds its
// labels here.
const QList<CatalogPriceType>& CatalogPriceRules::weekdays() {
    static const QList<CatalogPriceType> list = {
        {QStringLiteral("1"), QStringLiteral("Segunda")}, {QStringLiteral("2"), QStringLiteral("Terça")},
        {QStringLiteral("3"), QStringLiteral("Quarta")},  {QStringLiteral("4"), QStringLiteral("Quinta")},
        {QStringLiteral("5"), QStringLiteral("Sexta")},   {QStringLiteral("6"), QStringLiteral("Sábado")},
        {QStringLiteral("7"), QStringLiteral("Domingo")},
    };
    return list;
}

// Codes are compared exactly, case included, so "q" has no label and typeText then falls back to
// the row's own description.
QString CatalogPriceRules::typeLabel(const QString& code) {
    for (const CatalogPriceType& type : types()) {
        if (type.code == code)
            return type.label;
    }
    return {};
}

QStringList CatalogPriceRules::dayCodes(const QString& cell) {
    QStringList codes;
    // The cell is copied because replace changes the string in place. "1; 3,5" gives "1", "3",
    // "5", while an empty cell gives one empty code and not an empty list, so callers have to drop
    // codes they do not know.
    for (const QString& part : QString(cell).replace(u';', u',').split(u','))
        codes.append(part.trimmed());
    return codes;
}

// Names follow the order of the cell, not of the week: "3,9,1" gives "Quarta, Segunda".
QString CatalogPriceRules::dayNames(const QString& cell) {
    QStringList names;
    for (const QString& code : dayCodes(cell)) {
        for (const CatalogPriceType& day : weekdays()) {
            if (day.code == code)
                names.append(day.label);
        }
    }
    return names.join(QStringLiteral(", "));
}

QString CatalogPriceRules::typeKey() { return QStringLiteral("Tipo"); }

// These keys match the ones check writes its result under; a key changed in one place has to
// change in the other and in open.
const QList<CatalogPriceInput>& CatalogPriceRules::inputs() {
    static const QList<CatalogPriceInput> list = {
        {QStringLiteral("Inicio"), QStringLiteral("Início"), false},
        {QStringLiteral("Fim"), QStringLiteral("Fim"), false},
        {QStringLiteral("Preco_Venda"), QStringLiteral("Preço"), false},
        {QStringLiteral("Desconto"), QStringLiteral("Desconto (%)"), false},
        {QStringLiteral("Data_Inicio"), QStringLiteral("Data início (AAAA-MM-DD)"), true},
        {QStringLiteral("Data_Fim"), QStringLiteral("Data fim (AAAA-MM-DD)"), true},
    };
    return list;
}

CatalogPriceEntry CatalogPriceRules::open(const std::optional<Row>& row) {
    CatalogPriceEntry entry;
    // A new price starts as type Q from "1" to "50", with price and discount "0" and no dates or
    // days.
    if (!row)
        return applyType(entry, QStringLiteral("Q"), true);
    entry.type = row->value(u"Tipo");
    entry.start = row->value(u"Inicio");
    entry.end = row->value(u"Fim");
    entry.price = row->value(u"Preco_Venda");
    entry.discount = row->value(u"Desconto");
    entry.dateStart = row->value(u"Data_Inicio");
    entry.dateEnd = row->value(u"Data_Fim");
    // Only single digits from 1 to 7 enter the set, which also removes duplicates: "1;1;8" leaves
    // just "1". Without this filter the empty code of an empty cell would count as a chosen day,
    // and check would no longer notice that type H has none.
    for (const QString& code : dayCodes(row->value(u"Dia"))) {
        if (code.size() == 1 && code.at(0) >= u'1' && code.at(0) <= u'7')
            entry.days.insert(code);
    }
    return entry;
}

CatalogPriceEntry CatalogPriceRules::applyType(CatalogPriceEntry entry, const QString& code, bool isNew) {
    entry.type = code;
    // An existing price keeps its stored texts; only a new one may have them replaced by defaults.
    if (!isNew)
        return entry;
    static const QHash<QString, std::pair<QString, QString>> ranges = {
        {QStringLiteral("C"), {QStringLiteral("0"), QStringLiteral("0")}},
        {QStringLiteral("H"), {QStringLiteral("16:00"), QStringLiteral("18:00")}},
        {QStringLiteral("B"), {QStringLiteral("1"), QStringLiteral("10")}},
        {QStringLiteral("P"), {QStringLiteral("2"), QStringLiteral("1")}},
        {QStringLiteral("S"), {QStringLiteral("n/a"), QStringLiteral("n/a")}},
        {QStringLiteral("Q"), {QStringLiteral("1"), QStringLiteral("50")}},
    };
    // A code outside the table yields two empty texts, which check refuses as a missing start and
    // end.
    const std::pair<QString, QString> range = ranges.value(code);
    entry.start = range.first;
    entry.end = range.second;
    entry.price = QStringLiteral("0");
    // Type S sends no price, only a discount, so it starts with one above zero.
    entry.discount = code == u"S" ? QStringLiteral("30") : QStringLiteral("0");
    // Dates and days chosen under the previous type must not carry over to the new one.
    entry.dateStart.clear();
    entry.dateEnd.clear();
    entry.days.clear();
    return entry;
}

bool CatalogPriceRules::editable(Field field, const QString& type, bool isNew) {
    switch (field) {
        case Field::Type:
            return isNew;
        // Type and start together identify a price in writtenKey, so an existing row keeps both; a
        // changed start would point at another price. Types C and S stay on their defaults even
        // when new ("0" and "n/a"), so the equal-start test in check allows one price of either
        // type per list.
        case Field::Range:
            return isNew && type != u"C" && type != u"S";
        case Field::Price:
            return type != u"P" && type != u"S";
        case Field::Discount:
            return type != u"H" && type != u"P";
        case Field::Dates:
            return type == u"C" || type == u"H" || type == u"P" || type == u"S";
        case Field::Days:
            return type == u"H";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return false;
}

// The first failing test decides the text shown, and later tests rely on earlier ones having
// passed. A missing row means a new price, which is the only case compared with the other rows.
CatalogPriceCheck CatalogPriceRules::check(const CatalogPriceEntry& entry, const std::optional<Row>& row,
                                           const QList<Row>& rows) {
    const bool isNew = !row.has_value();
    const QString& type = entry.type;
    const QString start = entry.start.trimmed();
    const QString end = entry.end.trimmed();
    // Price and discount are checked for each type, even where "0" is sent in their place, so an
    // unreadable text is refused there too.
    const QString price = decimalText(entry.price);
    const QString discount = decimalText(entry.discount);
    const QString dateStart = entry.dateStart.trimmed();
    const QString dateEnd = entry.dateEnd.trimmed();
    // The limit of 12 characters below is tighter than the 17 digits allowed here: with two
    // decimals, "999999999.99" is the largest price that passes.
    static const QRegularExpression pricePattern(QStringLiteral("^\\d{1,17}(\\.\\d{1,2})?$"));
    static const QRegularExpression discountPattern(QStringLiteral("^\\d{1,3}(\\.\\d{1,2})?$"));
    const bool ranged = type == u"Q" || type == u"B";

    const auto fail = [](const QString& text) { return CatalogPriceCheck{text, Row()}; };
    if (start.isEmpty() || end.isEmpty() || start.size() > 18 || end.size() > 18)
        return fail(QStringLiteral("Indique Início e Fim."));
    if (ranged && (!wholeNumber(start) || !wholeNumber(end)))
        return fail(QStringLiteral("Início e Fim devem ser quantidades inteiras."));
    if (type == u"H" && (!timeOfDay(start) || !timeOfDay(end)))
        return fail(QStringLiteral("Indique horas válidas em HH:MM."));
    // A negative price is refused rather than sent without its sign.
    if (!pricePattern.match(price).hasMatch() || price.size() > 12)
        return fail(QStringLiteral("O preço deve ser um número válido."));
    // The pattern has to be tested first, because the parsed value is dereferenced without a check
    // of its own. The comparison is in hundredths: "12.5" becomes 1250 and passes, "100.01"
    // becomes 10001 and exceeds the limit of 10000.
    if (!discountPattern.match(discount).hasMatch() ||
        DecimalText::toScaled(*DecimalText::parse(discount, DecimalText::Syntax::Strict), 2).value_or(0) > 10000)
        return fail(QStringLiteral("O desconto deve estar entre 0 e 100."));
    // These two conditions mirror editable for the price and the discount. Types C, Q and B send
    // both, H only the price, S only the discount and P neither.
    const bool sendsPrice = type != u"P" && type != u"S";
    const bool sendsDiscount = type != u"H" && type != u"P";
    // A discount typed next to a price would otherwise be sent as 0 without a word.
    if (sendsPrice && sendsDiscount && aboveZero(price) && aboveZero(discount))
        return fail(QStringLiteral("Indique o preço ou o desconto, não os dois."));
    if (!validDate(dateStart) || !validDate(dateEnd))
        return fail(QStringLiteral("As datas devem estar em AAAA-MM-DD."));
    // Type C may carry dates but does not need them, which is why it is absent here and present in
    // the dated condition below.
    if ((type == u"H" || type == u"P" || type == u"S") && (dateStart.isEmpty() || dateEnd.isEmpty()))
        return fail(QStringLiteral("Indique Data início e Data fim em AAAA-MM-DD."));
    if (type == u"H" && entry.days.isEmpty())
        return fail(QStringLiteral("Indique pelo menos um dia da semana."));
    // An article holds prices of one type at a time, so a single row of another type blocks the
    // new one.
    if (isNew && std::any_of(rows.begin(), rows.end(), [&](const Row& other) { return other.value(u"Tipo") != type; }))
        return fail(QStringLiteral("Não é permitido misturar tipos de preço na mesma referência."));
    // Starts are compared as text. An existing price skips this test, as it would find itself
    // among the rows.
    if (isNew && std::any_of(rows.begin(), rows.end(), [&](const Row& other) {
            return other.value(u"Tipo") == type && other.value(u"Inicio") == start;
        }))
        return fail(QStringLiteral("Já existe um preço deste tipo com o mesmo início."));

    const bool dated = type == u"C" || type == u"H" || type == u"P" || type == u"S";
    QStringList days(entry.days.begin(), entry.days.end());
    // A set has no fixed order, so the codes are sorted to give the same text for the same days:
    // 5, 1 and 3 become "1,3,5". Single digits make text order equal to weekday order.
    std::sort(days.begin(), days.end());
    // Fields that do not apply to the type are still sent, as "0" or empty, so leftovers in the
    // entry are not written: a price of "12" under type S goes out as "0".
    Row result{{typeKey(), type},
               {QStringLiteral("Inicio"), start},
               {QStringLiteral("Fim"), end},
               {QStringLiteral("Preco_Venda"), sendsPrice ? price : QStringLiteral("0")},
               {QStringLiteral("Desconto"), sendsDiscount ? discount : QStringLiteral("0")},
               {QStringLiteral("Data_Inicio"), dated ? dateStart : QString()},
               {QStringLiteral("Data_Fim"), dated ? dateEnd : QString()},
               {QStringLiteral("Dia"), type == u"H" ? days.join(u',') : QString()}};
    // "Data" comes from the stored row and is not editable; a new price is sent without it.
    if (row)
        result.insert(QStringLiteral("Data"), row->value(u"Data"));
    return {QString(), result};
}

QString CatalogPriceRules::blankReferenceText() const {
    return QStringLiteral("Grave primeiro a ficha do artigo para definir os preços.");
}
QString CatalogPriceRules::emptyListText() const { return QStringLiteral("Nenhum preço encontrado"); }
QString CatalogPriceRules::loadErrorText() const { return QStringLiteral("Não foi possível carregar os preços."); }
QString CatalogPriceRules::writeErrorText() const { return QStringLiteral("Não foi possível gravar o preço."); }
QString CatalogPriceRules::deleteErrorText() const { return QStringLiteral("Não foi possível eliminar o preço."); }
QString CatalogPriceRules::deleteTitle() const { return QStringLiteral("Eliminar preço"); }
QString CatalogPriceRules::deleteQuestion(const Row&) const { return QStringLiteral("Eliminar este preço?"); }

QString CatalogPriceRules::typeText(const Row& row) {
    const QString label = typeLabel(cell(row, u"Tipo"));
    return label.isEmpty() ? cell(row, u"Descricao") : label;
}

QString CatalogPriceRules::money(const QString& cell) { return number(cell, 2); }

QList<CatalogPanelColumn> CatalogPriceRules::columns() const {
    const auto plain = [](const char16_t* key) {
        // Capturing the bare pointer is sound because it points to a string literal, which
        // outlives this call and the returned columns.
        return [key](const Row& row) { return cell(row, QStringView(key)); };
    };
    return {
        {QStringLiteral("Tipo"), [](const Row& row) { return typeText(row); }},
        {QStringLiteral("Descrição"), plain(u"Descricao")},
        {QStringLiteral("Início"), plain(u"Inicio")},
        {QStringLiteral("Fim"), plain(u"Fim")},
        {QStringLiteral("Preço"), [](const Row& row) { return money(cell(row, u"Preco_Venda")); }},
        {QStringLiteral("Desc.%"), [](const Row& row) { return money(cell(row, u"Desconto")); }},
        {QStringLiteral("Data início"), plain(u"Data_Inicio")},
        {QStringLiteral("Data fim"), plain(u"Data_Fim")},
        {QStringLiteral("Dias"), [](const Row& row) { return dayNames(cell(row, u"Dia")); }},
    };
}

QList<CatalogPanelRules::RowButton> CatalogPriceRules::rowButtons() const {
    return {RowButton::Delete, RowButton::Change};
}

bool CatalogPriceRules::passes(const Row& row, const QString& search) const {
    const QString text = search.trimmed().toLower();
    if (text.isEmpty())
        return true;
    // The search runs over labels as shown, not stored codes: "quarta" finds a row whose "Dia" is
    // "3". Price, discount and description are not searched.
    const QStringList values = {typeText(row), cell(row, u"Inicio"), cell(row, u"Fim"), cell(row, u"Data_Inicio"),
                                cell(row, u"Data_Fim"), dayNames(cell(row, u"Dia"))};
    return std::any_of(values.begin(), values.end(), [&](const QString& value) { return value.toLower().contains(text); });
}

// Gives texts such as "Q|1". This has to stay the same pair that check tests for duplicates, or
// confirmWrite could find the wrong row.
QString CatalogPriceRules::writtenKey(const Row& row) const {
    return cell(row, u"Tipo") + u'|' + cell(row, u"Inicio");
}

// "Data" is sent along with the type and start, although writtenKey leaves it out.
Row CatalogPriceRules::deleteKeyFields(const Row& row) const {
    return Row{{QStringLiteral("Tipo"), cell(row, u"Tipo")},
               {QStringLiteral("Inicio"), cell(row, u"Inicio")},
               {QStringLiteral("Data"), cell(row, u"Data")}};
}

QString CatalogPriceRules::confirmWrite(const QList<Row>& rows, const Row& result, bool isNew) const {
    const QString key = writtenKey(result);
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return writtenKey(row) == key; });
    if (found == rows.end())
        return notConfirmedText();
    // For a new price, being found is enough, since check refused a key already present in the
    // rows it was given.
    if (isNew)
        return {};
    // Comparing as numbers too keeps a mere change of format, such as "5" read back as "5.00",
    // from being reported as a failed update.
    const auto same = [&](QStringView field) {
        const QString stored = cell(*found, field);
        const QString sent = result.value(field);
        return stored == sent || sameNumber(stored, sent);
    };
    return same(u"Preco_Venda") && same(u"Desconto") ? QString()
                                                     : QStringLiteral("A alteração não foi confirmada pelo servidor.");
}
