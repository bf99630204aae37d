/*
 * Converts lines between the back office's rows, the form's list and the numbered fields of a
 * save, and works out the document's totals. Rows come in through normaliseServerLine() or
 * extractLines(), and flatten() numbers the lines for sending. For the totals, texts are read into
 * Exact, a whole number with a power of ten that avoids binary fractions, and literalOf() turns
 * the results back. Arithmetic that does not fit gives no value, which passes through times() and
 * plus() until sum() or recalculate() replaces it.
 */
#include "services/erp/documents/document_lines.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "services/erp/documents/document_numbers.h"

namespace DocumentLines {

namespace {

struct ServerKey {
    const char16_t* key;
    // The list only refers to its elements, which live as long as the array it is initialised in;
    // a ServerKey copied out of that array must not outlive it.
    std::initializer_list<QStringView> rowKeys;
};

// An exact number m × 10^e with e between kFinest and 0, for the line arithmetic: the
// products of quantities, prices, discounts and rates keep every digit down to 10^-18,
// which no amount of the form reaches, and round half away from zero below it.
struct Exact {
    // 12.50 can be held as m = 1250 with e = -2, or as m = 125 with e = -1; the pair is not
    // reduced to one form.
    __int128 m = 0;
    int e = 0;
};

// A quantity with 3 decimals, a price with 10 and a discount with 2 give a net amount at 10^-17
// after the division by 100, so it is not rounded. VAT at a rate with 2 decimals would need
// 10^-19, and is.
constexpr int kFinest = -18;

// There is no overflow check: n must not exceed 38, the largest power of ten that fits. The
// callers stay within that, since exponents are at least kFinest and exactOf() limits the digits
// first.
__int128 pow10(int n) {
    __int128 value = 1;
    for (int i = 0; i < n; ++i)
        value *= 10;
    return value;
}

// Expects a positive divisor. The sign comes from the value because the quotient may be 0 and have
// none: -5 / 10 has quotient 0 and rest -5, twice the rest reaches 10, and the result is -1. -14 /
// 10 stays at -1.
__int128 roundedDivision(__int128 value, __int128 divisor) {
    const __int128 quotient = value / divisor;
    const __int128 rest = value % divisor;
    const __int128 twice = rest < 0 ? -2 * rest : 2 * rest;
    if (twice >= divisor)
        return quotient + (value < 0 ? -1 : 1);
    return quotient;
}

// Up to 38 digits; nothing for a number larger than that.
std::optional<Exact> exactOf(const DecimalText::Literal& number) {
    if (number.isZero())
        return Exact{};
    std::string digits = number.digits;
    qint64 exponent = number.exponent;
    bool roundUp = false;
    if (exponent < kFinest) {
        // Counts the leading digits that remain at 10^-18. "123456" with exponent -20 keeps 4
        // digits, the first one dropped is "5", and the result is 1235 at 10^-18. With none to
        // keep, the first digit still decides between 0 and 1; below that the number is 0.
        const qint64 keep = qint64(digits.size()) - (kFinest - exponent);
        if (keep < 0)
            return Exact{};
        roundUp = digits[std::size_t(keep)] >= '5';
        digits.resize(std::size_t(keep));
        exponent = kFinest;
    }
    // Checked before the digits are accumulated, as 38 digits always fit in the 128 bits and 39
    // may not. The zeros that a positive exponent adds count too.
    if (digits.size() + std::size_t(std::max<qint64>(exponent, 0)) > 38)
        return std::nullopt;
    __int128 m = 0;
    for (char c : digits)
        m = m * 10 + (c - '0');
    if (roundUp)
        ++m;
    if (exponent > 0) {
        m *= pow10(int(exponent));
        exponent = 0;
    }
    return Exact{number.negative ? -m : m, int(exponent)};
}

std::optional<Exact> times(std::optional<Exact> a, std::optional<Exact> b) {
    if (!a || !b)
        return std::nullopt;
    Exact product;
    // The full product has to fit before it is rounded, so a product may be refused although its
    // rounded form would fit.
    if (__builtin_mul_overflow(a->m, b->m, &product.m))
        return std::nullopt;
    product.e = a->e + b->e;
    if (product.e < kFinest) {
        product.m = roundedDivision(product.m, pow10(kFinest - product.e));
        product.e = kFinest;
    }
    return product;
}

std::optional<Exact> plus(std::optional<Exact> a, std::optional<Exact> b) {
    if (!a || !b)
        return std::nullopt;
    // Both sides are brought to the finer exponent, which loses no digits: 12.5 + 0.25 becomes
    // 1250 + 25 at 10^-2, or 1275. Scaling can overflow as well as adding, so all three steps are
    // checked.
    const int e = std::min(a->e, b->e);
    __int128 left = 0;
    __int128 right = 0;
    Exact sum{0, e};
    if (__builtin_mul_overflow(a->m, pow10(a->e - e), &left) ||
        __builtin_mul_overflow(b->m, pow10(b->e - e), &right) || __builtin_add_overflow(left, right, &sum.m))
        return std::nullopt;
    return sum;
}

std::optional<Exact> negated(std::optional<Exact> a) {
    if (a)
        a->m = -a->m;
    return a;
}

DecimalText::Literal literalOf(const Exact& value) {
    __int128 magnitude = value.m < 0 ? -value.m : value.m;
    std::string digits;
    // The loop runs at least once so that zero gives the digit "0" and not an empty text. 12.75 is
    // passed to the parser as "1275e-2".
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    const QString text = (value.m < 0 ? QStringLiteral("-") : QString()) + QString::fromStdString(digits) + u'e' +
                         QString::number(value.e);
    return DecimalText::parse(text, DecimalText::Syntax::Float).value_or(DecimalText::Literal{});
}

// A number of the line as the form reads it; one beyond the arithmetic counts as 0, as an
// unreadable one does.
Exact valueOf(const QString& text) { return exactOf(DocumentNumbers::number(text)).value_or(Exact{}); }

// A key that is present ends the search even when its value is empty; later keys serve only rows
// that lack the earlier ones.
QString firstPresentValue(const Row& row, std::initializer_list<QStringView> keys) {
    for (QStringView key : keys) {
        if (row.contains(key))
            return row.value(key);
    }
    return {};
}

}  // namespace

// On a line of the form, "IVA" is the VAT code while "Iva" and "Taxa_IVA" are rates, so letter
// case matters here. The order is the line's own rate, the lookup's rate for the code, then the
// code itself.
QString rateText(const Row& line, const QHash<QString, QString>& vatRates) {
    // The rate stored on the line holds, so that a stored document keeps the rate it was
    // made with after the lookup's rate for its code has changed.
    const QString stored = line.firstNonBlank({u"Taxa_IVA", u"Iva"});
    if (!stored.trimmed().isEmpty())
        return stored;
    const QString code = line.value(u"IVA").trimmed();
    if (!code.isEmpty()) {
        const auto known = vatRates.constFind(code);
        if (known != vatRates.cend())
            return *known;
    }
    // A code the lookup gives no rate for may itself be the rate ("23").
    return code;
}

QString number(const Row& line) { return line.value(u"Linha"); }

QString reference(const Row& line) { return line.value(u"Referencia"); }

// extractLines() joins these names unescaped into a pattern and dialogAnswer() fills every one of
// them, so a new key changes both and must hold no pattern characters.
const QStringList& lineKeys() {
    static const QStringList keys = {
        QStringLiteral("Linha"),    QStringLiteral("Referencia"), QStringLiteral("Descricao"),
        QStringLiteral("Quantidade"), QStringLiteral("Unidade"),  QStringLiteral("Preco"),
        QStringLiteral("Desconto"), QStringLiteral("IVA"),        QStringLiteral("Armazem"),
        QStringLiteral("Lote"),     QStringLiteral("Observacoes"), QStringLiteral("Total_Linha"),
        QStringLiteral("Taxa_IVA")};
    return keys;
}

Row normaliseServerLine(const Row& row) {
    // A row's "IVA" is taken as a rate, not as the code: "Codigo_Iva_Empresa" "5" with "IVA" "23"
    // gives "IVA" "5" and "Taxa_IVA" "23". Each key on the left is inserted, even without a
    // source, and other columns of the row are dropped.
    const ServerKey keys[] = {
        {u"Linha", {u"Linha", u"Numero_Linha", u"Numero_Linha_Documento"}},
        {u"Numero_Linha_Documento", {u"Numero_Linha_Documento"}},
        {u"Tipo", {u"Tipo", u"Tipo_Linha"}},
        {u"Servico", {u"Servico"}},
        {u"Referencia", {u"Referencia"}},
        {u"Descricao", {u"Descricao"}},
        {u"Quantidade", {u"Quantidade"}},
        {u"Unidade", {u"Unidade"}},
        {u"Preco", {u"Preco"}},
        {u"Desconto", {u"Desconto", u"Desconto1"}},
        {u"IVA", {u"Codigo_Iva_Empresa", u"Codigo_IVA_Empresa"}},
        {u"Taxa_IVA", {u"Taxa_IVA", u"Taxa", u"Iva", u"IVA"}},
        {u"Armazem", {u"Armazem"}},
        {u"Lote", {u"Lote"}},
        {u"Observacoes", {u"Observacoes", u"Informacao_Adicional"}},
        {u"Total_Linha", {u"Total_Linha", u"Valor_Total_Linha", u"Valor_Total"}},
        {u"Valor_Total", {u"Valor_Total"}},
        {u"Valor_Impostos", {u"Valor_Impostos"}},
    };
    Row line;
    for (const ServerKey& key : keys)
        line.insert(QString::fromUtf16(key.key), firstPresentValue(row, key.rowKeys));
    return line;
}

QList<Row> extractLines(const Row& row) {
    static const QRegularExpression numbered(
        QStringLiteral("^(%1)[_.]([0-9]+)$").arg(lineKeys().join(u'|')));
    // The map sorts by number, so lines come out in numeric order whatever the order of the
    // fields, and gaps do no harm: "Preco_10" and "Preco.2" give two lines, 2 before 10.
    QMap<int, Row> groups;
    for (const Row::Field& field : row) {
        const QRegularExpressionMatch match = numbered.match(field.first);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int number = match.captured(2).toInt(&ok);
        // A number too large for an int fails the conversion, and its field is ignored like one
        // numbered 0.
        if (!ok || number < 1)
            continue;
        groups[number].insert(match.captured(1), field.second);
    }
    QList<Row> lines;
    if (!groups.isEmpty()) {
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            Row line;
            line.insert(QStringLiteral("Linha"),
                        it->contains(u"Linha") ? it->value(u"Linha") : QString::number(it.key()));
            for (const Row::Field& field : *it)
                line.insert(field.first, field.second);
            lines.append(line);
        }
        return lines;
    }
    // Reached only when no numbered field was found: the row itself is then one line, provided
    // something identifies it. Only its non-blank values are taken over.
    if (row.firstNonBlank({u"Numero_Linha_Documento", u"Numero_Linha", u"Linha", u"Referencia"}).isEmpty())
        return lines;
    Row line;
    for (const QString& key : lineKeys()) {
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty())
            line.insert(key, value);
    }
    line.insert(QStringLiteral("Linha"), row.contains(u"Linha") ? row.value(u"Linha") : QStringLiteral("1"));
    lines.append(line);
    return lines;
}

Row flatten(const QList<Row>& lines) {
    Row fields;
    fields.insert(QStringLiteral("Total_Linhas"), QString::number(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The suffix is the position in the list from 1, not the line's "Linha", so the numbers
        // have no gaps and end at "Total_Linhas".
        const QString suffix = u'_' + QString::number(i + 1);
        for (const Row::Field& field : lines.at(i))
            fields.insert(field.first + suffix, field.second);
    }
    return fields;
}

DecimalText::Literal sum(const QList<Row>& lines, const QString& key) {
    Exact total;
    // A value that would overflow the total is left out and the sum goes on from where it was.
    for (const Row& line : lines)
        total = plus(total, valueOf(line.value(key))).value_or(total);
    return literalOf(total);
}

// Changes the lines in place. Quantity 2, price 10.50, discount 10 and rate 23 give 21 × 90 / 100
// = 18.90 net, 4.347 VAT and a line total of 23.247. The sums add these exact amounts, not the
// money texts written to the lines.
Totals recalculate(QList<Row>& lines, const QHash<QString, QString>& vatRates) {
    const Exact hundredth{1, -2};
    Exact net;
    Exact vat;
    for (Row& line : lines) {
        const Exact quantity = valueOf(line.value(u"Quantidade"));
        const Exact price = valueOf(line.value(u"Preco"));
        const Exact discount = valueOf(line.value(u"Desconto"));
        const Exact rate = valueOf(rateText(line, vatRates));
        // net = q × p × (1 − d / 100) = q × p × (100 − d) / 100; vat = r × net / 100.
        const std::optional<Exact> remaining = plus(Exact{100, 0}, negated(discount));
        std::optional<Exact> lineNet = times(times(times(quantity, price), remaining), hundredth);
        std::optional<Exact> lineVat = times(times(rate, lineNet), hundredth);
        std::optional<Exact> lineTotal = plus(lineNet, lineVat);
        const std::optional<Exact> netSum = plus(net, lineNet);
        const std::optional<Exact> vatSum = plus(vat, lineVat);
        // Net and VAT are accepted together or not at all, so the two sums cover the same lines.
        // Testing their sum here also ensures that the grand total after the loop fits.
        if (!lineTotal || !netSum || !vatSum || !plus(netSum, vatSum)) {
            // Beyond the arithmetic: the line counts as 0, as unreadable numbers do.
            lineTotal = Exact{};
        } else {
            net = *netSum;
            vat = *vatSum;
        }
        line.insert(QStringLiteral("Total_Linha"), DocumentNumbers::money(literalOf(*lineTotal)));
    }
    const Exact total = plus(net, vat).value_or(Exact{});
    return Totals{DocumentNumbers::money(literalOf(net)), DocumentNumbers::money(literalOf(vat)),
                  DocumentNumbers::money(literalOf(total))};
}

}  // namespace DocumentLines
