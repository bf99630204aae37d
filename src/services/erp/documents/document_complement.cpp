/*
 * Turns the rows of a document's delivery, tax, import and address data into the texts shown for
 * them. The functions are independent of each other, except that taxesOf splits by isInternalTax,
 * and they change none of their arguments.
 */
#include "services/erp/documents/document_complement.h"

#include "services/erp/documents/document_numbers.h"

namespace DocumentComplement {

DeliveryTime deliveryNow(const QDateTime& now) {
    // One instant for both: the date is that of the time written.
    const QDateTime shifted = now.addSecs(300);
    return DeliveryTime{shifted.date().toString(QStringLiteral("yyyy-MM-dd")),
                        shifted.time().toString(QStringLiteral("HH:mm"))};
}

const QList<LookupValue>& freightModes() {
    static const QList<LookupValue> modes = {
        {QStringLiteral("9"), QStringLiteral("Sem frete")},
        {QStringLiteral("0"), QStringLiteral("Por conta do emitente")},
        {QStringLiteral("1"), QStringLiteral("Por conta do destinatario/remetente")},
        {QStringLiteral("2"), QStringLiteral("Por conta de terceiros")}};
    return modes;
}

bool isInternalTax(const Row& row) {
    const QString flag = row.value(u"Interno").toLower();
    return flag == u"1" || flag == u"true";
}

// Calling this once with true and once with false divides the list in two, with no row lost or
// repeated and the order kept.
QList<Row> taxesOf(const QList<Row>& taxes, bool internal) {
    QList<Row> chosen;
    for (const Row& row : taxes) {
        if (isInternalTax(row) == internal)
            chosen.append(row);
    }
    return chosen;
}

QStringList taxCells(const Row& row) {
    QString name;
    // The presence of the field decides, not its content: an empty "Descricao" is shown empty.
    if (row.contains(u"Descricao"))
        name = row.value(u"Descricao");
    else
        name = row.value(u"Impostos");
    // A row without a rounded value falls back to "Valor", which then appears twice, with 4 and
    // with 2 decimals.
    const QString rounded = row.contains(u"Valor_Arredondado") ? row.value(u"Valor_Arredondado") : row.value(u"Valor");
    return {name,
            DocumentNumbers::shown(row.value(u"Incidencia"), 3),
            DocumentNumbers::shown(row.value(u"Taxa"), 2),
            row.value(u"Lei"),
            DocumentNumbers::shown(row.value(u"Valor"), 4),
            DocumentNumbers::shown(rounded, 2)};
}

QStringList importCells(const Row& row) {
    return {row.value(u"DI"), row.value(u"DI_Data"), row.value(u"Data_Desembaraco"), row.value(u"Estado_Desembaraco"),
            row.value(u"Valor_Aduaneiro")};
}

QList<std::pair<QString, QStringList>> mapAddressParts(const QList<Row>& rows) {
    QList<std::pair<QString, QStringList>> found;
    for (const Row& row : rows) {
        const QString code = row.firstNonBlank({u"Codigo_Morada", u"Codigo"}).trimmed();
        const QString street = row.firstNonBlank({u"Morada1", u"Morada"}).trimmed();
        if (code.isEmpty() || street.isEmpty())
            continue;
        // Blank parts are kept, so each of the seven has a fixed position for whoever reads the
        // list.
        const QStringList parts = {street,
                                   row.value(u"Numero"),
                                   row.value(u"Morada2"),
                                   row.value(u"Codigo_Postal"),
                                   row.value(u"Descricao_Postal"),
                                   row.value(u"Localidade"),
                                   row.value(u"Pais_Descricao")};
        bool replaced = false;
        for (auto& entry : found) {
            // When a code comes again, the later row replaces the parts but the entry keeps its
            // first position. Codes are compared exactly here, case included.
            if (entry.first == code) {
                entry.second = parts;
                replaced = true;
            }
        }
        if (!replaced)
            found.append({code, parts});
    }
    return found;
}

QString addressSummary(const QList<LookupValue>& addresses, const QString& code) {
    const QString wanted = code.trimmed().toLower();
    if (wanted.isEmpty())
        return QString();
    // Trimming and lower case on both sides let " a1" match "A1"; the first match wins.
    for (const LookupValue& address : addresses) {
        if (address.code.trimmed().toLower() == wanted)
            return address.description;
    }
    return wanted;
}

QString dateTimeSummary(const QString& date, const QString& time) {
    // Trimming removes the joining space when the date or the time is empty, and two empty texts
    // give an empty summary.
    return (date + u' ' + time).trimmed();
}

}  // namespace DocumentComplement
