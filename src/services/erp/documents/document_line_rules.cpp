/*
 * Takes a document line from the form's inputs to what an action sends: it builds the line, checks
 * it, makes the fields to send and reads the answer that confirms a creation. For a stored
 * document, saveError() goes before saveFields() and deleteError() before deleteFields(), because
 * the field builders copy a text they cannot read as it stands. A document not stored yet goes
 * through withLocalLine(), which works on the list alone. Nothing is remembered between calls, and
 * where an optional error text is returned, no value means that nothing is wrong.
 */
#include "services/erp/documents/document_line_rules.h"

#include <QRegularExpression>
#include <algorithm>

#include "services/decimal_text.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_numbers.h"

namespace DocumentLineRules {

namespace {

// "1", or "true" in any letter case, means yes; everything else means no, the empty text and "2"
// included.
bool active(const QString& flag) {
    return flag == u"1" || flag.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// A quantity, price or discount as typed: the amount reader's digits with one decimal
// mark; the rule's pattern limits them further.
std::optional<DecimalText::Literal> lineNumber(const QString& text) { return DecimalText::readTyped(text, true); }

}  // namespace

// The checks run in the order blank, shape, zero, percentage, and the first that fails gives the
// text. With 7 integer digits and 3 decimals, "1234567,125" passes, while "12345678" and "1,2345"
// fail on their shape.
std::optional<QString> decimalError(const QString& value, int decimals, int integers, bool required, bool nonZero,
                                    bool percentage) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return required ? std::optional<QString>(QStringLiteral("Obrigatório")) : std::nullopt;
    // One comma or point as the decimal mark, no sign "+", no exponent, no grouping.
    const QRegularExpression pattern(
        QStringLiteral("^-?[0-9]{1,%1}([.,][0-9]{1,%2})?$").arg(integers).arg(decimals));
    const std::optional<DecimalText::Literal> number = lineNumber(trimmed);
    // Both tests are needed: the pattern sets the digit limits, and the reader supplies the number
    // that the checks below dereference.
    if (!pattern.match(trimmed).hasMatch() || !number)
        return QStringLiteral("Número inválido (máx. %1,%2 dígitos)").arg(integers).arg(decimals);
    if (nonZero && number->isZero())
        return QStringLiteral("O valor deve ser diferente de zero");
    const DecimalText::Literal zero;
    // Both ends are allowed: "0" and "100" pass, "100,01" and "-1" do not.
    if (percentage &&
        (DecimalText::compare(*number, zero) < 0 || DecimalText::compare(*number, DecimalText::fromScaled(100, 0)) > 0))
        return QStringLiteral("A percentagem deve estar entre 0 e 100");
    return std::nullopt;
}

const QList<NumberRule>& numberRules() {
    // Each entry gives the integer digits before the decimals, the reverse of decimalError(), and
    // NumberRule::error() swaps them. A quantity of "-1" passes but "0" does not; a price may be
    // "0" but not blank; a discount may be blank.
    static const QList<NumberRule> rules = {
        {QStringLiteral("Quantidade"), 7, 3, true, true, false},
        {QStringLiteral("Preco"), 11, 10, true, false, false},
        {QStringLiteral("Desconto"), 3, 2, false, false, true},
    };
    return rules;
}

// The result has neither "Linha" nor "Numero_Linha_Documento", so withLocalLine() numbers it by
// the count of lines, and saveError() lets it through only as a creation.
Row inlineLine(const Row& formFields) {
    const auto input = [&formFields](const char* key) { return formFields.value(QString::fromLatin1(key)).trimmed(); };
    const QString quantity = input("LinhaQuantidade");
    return Row{{QStringLiteral("Referencia"), input("LinhaProduto")},
               {QStringLiteral("Descricao"), input("LinhaDescricao")},
               {QStringLiteral("Quantidade"), quantity.isEmpty() ? QStringLiteral("1") : quantity},
               {QStringLiteral("Preco"), input("LinhaPreco")},
               {QStringLiteral("Desconto"), input("LinhaDesconto")},
               {QStringLiteral("IVA"), input("LinhaIVA")}};
}

Row pickedInputs(const Row& article, const QList<LookupValue>& vatRates) {
    // Presence decides here, not content: an article with an empty "Preco" yields that empty text
    // and "Preco_Venda" is not looked at. The VAT code below is chosen by the first non-blank
    // value instead.
    const auto firstPresent = [&article](std::initializer_list<QStringView> keys) {
        for (QStringView key : keys) {
            if (article.contains(key))
                return article.value(key);
        }
        return QString();
    };
    const QString code =
        article.firstNonBlank({u"Codigo_Iva_Empresa", u"Codigo_IVA_Empresa", u"IVA", u"Iva"}).trimmed();
    // A value that is not among the lookup's codes, such as a rate found under "IVA", must not
    // land in the code input, which is left empty instead.
    const bool known = std::any_of(vatRates.cbegin(), vatRates.cend(),
                                   [&code](const LookupValue& value) { return value.code == code; });
    return Row{{QStringLiteral("LinhaProduto"), firstPresent({u"Referencia", u"Codigo"})},
               {QStringLiteral("LinhaDescricao"), firstPresent({u"Descricao", u"Nome"})},
               {QStringLiteral("LinhaPreco"), firstPresent({u"Preco", u"Preco_Venda", u"Valor"})},
               {QStringLiteral("LinhaIVA"), !code.isEmpty() && known ? code : QString()}};
}

Row clearedInputs() {
    return Row{{QStringLiteral("LinhaEAN"), QString()},        {QStringLiteral("LinhaProduto"), QString()},
               {QStringLiteral("LinhaDescricao"), QString()},  {QStringLiteral("LinhaPreco"), QString()},
               {QStringLiteral("LinhaDesconto"), QString()},   {QStringLiteral("LinhaIVA"), QString()},
               {QStringLiteral("LinhaQuantidade"), QStringLiteral("1")}};
}

std::optional<QString> saveError(const Row& line, bool create) {
    if (line.value(u"Referencia").trimmed().isEmpty())
        return QStringLiteral("Selecione um produto/serviço.");
    // The rules are tried in the order of their table and only the first failure is reported, with
    // the line key in front of it.
    for (const NumberRule& rule : numberRules()) {
        if (const std::optional<QString> error = rule.error(line.value(rule.name)))
            return rule.name + QStringLiteral(": ") + *error;
    }
    if (!create && line.value(u"Numero_Linha_Documento").trimmed().isEmpty())
        return QStringLiteral("Não é possível alterar: falta o identificador Numero_Linha_Documento.");
    return std::nullopt;
}

Row saveFields(const QString& number, const Row& line, bool create) {
    Row fields{{QStringLiteral("Documento"), number}};
    if (!create)
        fields.insert(QStringLiteral("Numero_Linha_Documento"), line.value(u"Numero_Linha_Documento").trimmed());
    for (const Row::Field& field : line)
        fields.insert(field.first, field.second);
    // These come after the copy of the line's entries, which would otherwise put the typed texts
    // back. A text that cannot be read goes out trimmed but otherwise as typed.
    for (const char* key : {"Quantidade", "Preco", "Desconto"}) {
        const QString name = QString::fromLatin1(key);
        const QString typed = line.value(name).trimmed();
        const std::optional<DecimalText::Literal> read = lineNumber(typed);
        fields.insert(name, read ? DecimalText::write(*read, read->writtenDecimals, DecimalText::Form::Wire) : typed);
    }
    // The removals come last because the copy above takes over whatever the line holds, including
    // keys that this action must not send.
    if (create) {
        fields.remove(u"Numero_Linha_Documento");
    } else {
        fields.remove(u"Lote");
        fields.remove(u"Total_Linha");
    }
    return fields;
}

bool creationConfirmed(const QList<Row>& rows) { return createdLine(rows).has_value(); }

std::optional<QString> createdLine(const QList<Row>& rows) {
    for (const Row& row : rows) {
        bool ok = false;
        const QString id = row.value(u"Numero_Linha_Documento").trimmed();
        // The conversion runs before `ok` is read and gives 0 for a text that is no integer, so
        // "0", "-3" and "12.5" are passed over and the next row is tried.
        if (id.toLongLong(&ok) > 0 && ok)
            return id;
    }
    return std::nullopt;
}

QString creationNotConfirmedText() {
    return QStringLiteral("A criação da linha não foi confirmada. Consulte as linhas antes de repetir.");
}

std::optional<QString> deleteError(const Row& line) {
    if (line.value(u"Numero_Linha_Documento").trimmed().isEmpty())
        return QStringLiteral("Não é possível eliminar: falta o identificador Numero_Linha_Documento.");
    return std::nullopt;
}

Row deleteFields(const QString& number, const Row& line) {
    Row fields{{QStringLiteral("Documento"), number},
               {QStringLiteral("Numero_Linha_Documento"), line.value(u"Numero_Linha_Documento").trimmed()}};
    for (const Row::Field& field : line)
        fields.insert(field.first, field.second);
    return fields;
}

// Works on its own copy of the list, so the caller has to store the result for the change to take
// effect.
QList<Row> withLocalLine(QList<Row> lines, const Row& line, bool create) {
    const QString number = line.value(u"Linha").trimmed();
    const auto found = std::find_if(lines.begin(), lines.end(), [&number](const Row& existing) {
        return existing.value(u"Linha") == number;
    });
    // A creation is appended even if its number is already taken. With three lines and a blank
    // number, the new line becomes "4". A replacement swaps the whole row, so entries that the new
    // line lacks are gone afterwards.
    if (create || number.isEmpty() || found == lines.end()) {
        Row added = line;
        added.insert(QStringLiteral("Linha"), number.isEmpty() ? QString::number(lines.size() + 1) : number);
        lines.append(added);
    } else {
        *found = line;
    }
    return lines;
}

// A non-empty "Servico" on the line outweighs the article rows. Without one, the search stops at
// the first row that contains the key, even when its value is empty, which counts as no service.
bool stockArticle(const Row& line, const QList<Row>& articleRows) {
    QString service = line.value(u"Servico");
    if (service.isEmpty()) {
        for (const Row& row : articleRows) {
            if (row.contains(u"Servico")) {
                service = row.value(u"Servico");
                break;
            }
        }
    }
    if (active(service))
        return false;
    return std::any_of(articleRows.cbegin(), articleRows.cend(),
                       [](const Row& row) { return active(row.value(u"Stock")); });
}

QList<LookupValue> vatEntries(const Row& line, const QList<LookupValue>& vatRates) {
    const QString code = line.value(u"IVA").trimmed();
    const bool listed = std::any_of(vatRates.cbegin(), vatRates.cend(),
                                    [&code](const LookupValue& value) { return value.code == code; });
    // A blank code needs no entry of its own, and a listed one would appear twice.
    if (code.isEmpty() || listed)
        return vatRates;
    const QString rate = line.value(u"Taxa_IVA").trimmed();
    QString label = QStringLiteral("IVA aplicado");
    if (!rate.isEmpty()) {
        // A rate that cannot be read as a number is shown as it stands, still followed by "%".
        const std::optional<DecimalText::Literal> value = DocumentNumbers::pointedNumber(rate);
        label = QStringLiteral("IVA ") + (value ? DecimalText::write(*value, 2, DecimalText::Form::Till) : rate) + u'%';
    }
    QList<LookupValue> entries{LookupValue{code, label}};
    entries.append(vatRates);
    return entries;
}

// The identifier comes from the line, not from the dialog's texts, so that the answer can be saved
// as a change of the same line. Other entries outside lineKeys(), such as "Servico", are not
// carried over.
Row dialogAnswer(const Row& line, const Row& texts) {
    Row answer{{QStringLiteral("Numero_Linha_Documento"), line.value(u"Numero_Linha_Documento")}};
    for (const QString& key : DocumentLines::lineKeys())
        answer.insert(key, texts.value(key).trimmed());
    return answer;
}

}  // namespace DocumentLineRules
