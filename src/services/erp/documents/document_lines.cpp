#include "services/erp/documents/document_lines.h"

#include <QMap>
#include <QRegularExpression>
#include <utility>

#include "services/erp/documents/document_numbers.h"

namespace DocumentLines {

namespace {

struct ServerKey {
    const char16_t* key;
    std::initializer_list<QStringView> rowKeys;
};

QString firstPresentValue(const Row& row, std::initializer_list<QStringView> keys) {
    for (QStringView key : keys) {
        if (row.contains(key))
            return row.value(key);
    }
    return {};
}

}  // namespace

QString rateText(const Row& line, const QHash<QString, QString>& vatRates) {
    const QString code = line.value(u"IVA").trimmed();
    if (!code.isEmpty()) {
        const auto known = vatRates.constFind(code);
        if (known != vatRates.cend())
            return *known;
    }
    const QString stored = line.firstNonBlank({u"Taxa_IVA", u"Iva"});
    if (!stored.trimmed().isEmpty())
        return stored;
    // A code the lookup gives no rate for may itself be the rate ("23").
    return code;
}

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
    QMap<int, Row> groups;
    for (const Row::Field& field : row) {
        const QRegularExpressionMatch match = numbered.match(field.first);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int number = match.captured(2).toInt(&ok);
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
        const QString suffix = u'_' + QString::number(i + 1);
        for (const Row::Field& field : lines.at(i))
            fields.insert(field.first + suffix, field.second);
    }
    return fields;
}

double sum(const QList<Row>& lines, const QString& key) {
    double total = 0;
    for (const Row& line : lines)
        total += DocumentNumbers::number(line.value(key));
    return total;
}

Totals recalculate(QList<Row>& lines, const QHash<QString, QString>& vatRates) {
    double net = 0;
    double vat = 0;
    for (Row& line : lines) {
        const double quantity = DocumentNumbers::number(line.value(u"Quantidade"));
        const double price = DocumentNumbers::number(line.value(u"Preco"));
        const double discount = DocumentNumbers::number(line.value(u"Desconto"));
        const double rate = DocumentNumbers::number(rateText(line, vatRates));
        const double lineNet = quantity * price * (1 - discount / 100);
        const double lineVat = rate * lineNet / 100;
        line.insert(QStringLiteral("Total_Linha"), DocumentNumbers::money(lineNet + lineVat));
        net += lineNet;
        vat += lineVat;
    }
    return Totals{DocumentNumbers::money(net), DocumentNumbers::money(vat), DocumentNumbers::money(net + vat)};
}

}  // namespace DocumentLines
