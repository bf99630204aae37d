/*
 * Reads a reply of the back office into PosFiscalData in two stages. The XML, with any XML
 * embedded in its texts, is first flattened into a field map; each value is then looked up there
 * through a list of alias names. A lookup tries the exact names in alias order and only then
 * compares normalised names in map order. Blank values never win, and some lookups also pass over
 * zeros. The customer lookups apply the same rules to a map or Row that the caller already has.
 */
#include "pos/services/parsers/pos_fiscal_parser.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <memory>

#include "pos/models/pos_money.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_xml_tree.h"
#include "services/decimal_text.h"

namespace {

// Levels of embedded XML that the field map reads: the reply is level 0.
constexpr int kMaxFieldDepth = 2;

using Aliases = QList<QStringView>;

// In these lists the order is the priority among exact names: with both Numero_Documento and No
// filled, the first is taken. A new alias therefore belongs where its rank puts it, not simply at
// the end.
const Aliases kDocumentNumber = {u"Numero_Documento", u"NumeroDocumento", u"Num_Documento", u"NumDocumento",
                                 u"DocumentNumber",   u"InvoiceNo",       u"InvoiceNumber", u"No"};
const Aliases kDocumentId = {u"Documento",  u"Documento_Id", u"DocumentoID",
                             u"DocumentId", u"ID_Documento", u"IdDocumento"};
const Aliases kDocumentType = {u"Tipo_Documento", u"TipoDocumento", u"Doc_Type", u"DocumentType"};
const Aliases kSeries = {u"Serie", u"Series"};
const Aliases kDate = {u"Data_Documento", u"DataDocumento", u"Data_Talao", u"Data", u"Date", u"IssueDate"};
const Aliases kAtcud = {u"ATCUD", u"Atcud", u"CodigoATCUD", u"Codigo_ATCUD", u"ATCUDCodigo", u"ATCUD_Codigo"};
const Aliases kQrCode = {u"QRCode", u"QR_Code", u"QrCode", u"QR", u"CodigoQR", u"QrData"};
const Aliases kHash = {u"Hash", u"HASH", u"Assinatura", u"Signature", u"Chave", u"ChaveDocumento"};
const Aliases kUniqueId = {u"uNike", u"UNike", u"Unique", u"UniqueId"};
const Aliases kCompanyName = {u"Empresa_Nome", u"Nome_Empresa", u"Nome_Emitente", u"Emitente_Nome",
                              u"Empresa",      u"CompanyName",  u"NomeComercial"};
const Aliases kCompanyAddress = {u"Morada", u"Empresa_Morada", u"Morada_Empresa", u"Endereco", u"Address"};
const Aliases kCompanyNif = {u"NIF_Empresa",          u"Nif_Empresa", u"Empresa_NIF",
                             u"Contribuinte_Empresa", u"NIF",         u"CompanyVat"};
const Aliases kCompanyPhone = {u"Telefone", u"Empresa_Telefone", u"Telefone_Empresa", u"Phone"};
// Spellings that differ only in case, dots or underscores normalise alike, but still rank
// separately in the exact pass. "Cabeçalho" needs its own entry, because normalising drops the "ç"
// and gives "cabealho", which does not match "cabecalho".
const Aliases kCompanyHeader = {u"Cabecalho",
                                u"Cabeçalho",
                                u"UE_Empresa_Cabecalho",
                                u"Ue_Empresa_Cabecalho",
                                u"ue_empresa_cabecalho",
                                u"UE.Empresa.Cabecalho",
                                u"ue.empresa.cabecalho",
                                u"Empresa.Cabecalho",
                                u"Empresa_Cabecalho",
                                u"Cabecalho_Empresa",
                                u"Header"};
const Aliases kCustomerName = {u"Nome",         u"xNome",         u"XNome",        u"X_Nome",
                               u"Nome_Cliente", u"NomeCliente",   u"Cliente_Nome", u"Nome_Entidade",
                               u"NomeEntidade", u"Entidade_Nome", u"Nome_Talao",   u"NomeTalao",
                               u"Cliente",      u"CustomerName"};
// NIF is in this list and in kCompanyNif, so a reply that carries no other tax number gives this
// one to both company and customer.
const Aliases kCustomerVat = {u"Contribuinte", u"Contribuinte_Cliente", u"Cliente_Contribuinte",
                              u"NIF_Cliente",  u"Nif_Cliente",          u"NIF",
                              u"Nif",          u"CustomerVat"};
const Aliases kNotes = {u"Obs", u"Observacao", u"Observacoes"};
const Aliases kNetAmount = {u"Valor_Liquido", u"Valor_Incidencia", u"Subtotal", u"Valor_Subtotal"};
const Aliases kTaxAmount = {u"Valor_Impostos", u"Valor_Imposto", u"Impostos", u"IVA"};
const Aliases kDiscountAmount = {u"Valor_Descontos", u"Valor_Desconto", u"Descontos"};
const Aliases kTotalAmount = {u"Valor_Total", u"Total", u"TotalDocumento"};
const Aliases kCertification = {u"Certificacao", u"Texto_Certificacao", u"Processado"};
const Aliases kAtSubmission = {u"EnvioAT", u"EnviadoAT", u"DataEnvioAT", u"ComunicacaoAT"};

bool isBlank(const QString& text) { return QStringView(text).trimmed().isEmpty(); }

// These two overloads let the lookup template work on a Row as well as on a PosFieldMap, whose
// value() needs a QString.
QString exactValue(const Row& fields, QStringView name) { return fields.value(name); }
QString exactValue(const PosFieldMap& fields, QStringView name) { return fields.value(name.toString()); }

}  // namespace

// The alias lookups over one map. The map's names are normalised once, so a reply with
// many fields costs one pass per lookup.
class PosFiscalParserLookups {
public:
    // The normalised keys must come from normalizedKeysOf for this same map, since entry i of one
    // is matched with entry i of the other.
    template <typename Map>
    static std::optional<QString> first(const Map& fields, const QList<QString>& normalizedKeys,
                                        const Aliases& aliases) {
        for (QStringView alias : aliases) {
            const QString value = exactValue(fields, alias);
            if (!isBlank(value))
                return value.trimmed();
        }
        // No exact name had a value, so names are now compared in normalised form:
        // "numero-documento" matches Numero_Documento, as both give "numerodocumento". Here the
        // first field in map order wins, whatever the rank of its alias.
        const QList<QString> wanted = normalizedAliases(aliases);
        const auto& entries = fields.fields();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!isBlank(entries[i].second) && wanted.contains(normalizedKeys[i]))
                return entries[i].second.trimmed();
        }
        return std::nullopt;
    }

    // The candidate values: the non-blank values of the exact alias names, in alias
    // order; then, in map order, the non-blank values of fields whose normalised name
    // matches an alias, each once.
    static QList<QString> valuesFor(const PosFieldMap& fields, const QList<QString>& normalizedKeys,
                                    const Aliases& aliases) {
        // The values are collected untrimmed; the callers trim the one they choose.
        QList<QString> values;
        for (QStringView alias : aliases) {
            const QString value = exactValue(fields, alias);
            if (!isBlank(value))
                values.append(value);
        }
        const QList<QString> wanted = normalizedAliases(aliases);
        const auto& entries = fields.fields();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString& value = entries[i].second;
            // A field found by its exact name matches again in normalised form, so the check
            // against the collected values keeps it from being added a second time.
            if (!isBlank(value) && wanted.contains(normalizedKeys[i]) && !values.contains(value))
                values.append(value);
        }
        return values;
    }

    // The first candidate that reads as an amount above zero; else the first candidate.
    static std::optional<QString> firstMoney(const PosFieldMap& fields, const QList<QString>& normalizedKeys,
                                             const Aliases& aliases) {
        const QList<QString> values = valuesFor(fields, normalizedKeys, aliases);
        for (const QString& value : values) {
            // With Valor_Total "0.00" and Total "12.50" the result is "12.50". If no candidate is
            // above zero, the first is returned, so a true zero amount is still reported.
            if (PosMoney::isPositive(value))
                return value.trimmed();
        }
        if (values.isEmpty())
            return std::nullopt;
        return values.first().trimmed();
    }

    // The first candidate that does not read as zero; none when every one does.
    static std::optional<QString> firstFiscalValue(const PosFieldMap& fields,
                                                   const QList<QString>& normalizedKeys,
                                                   const Aliases& aliases) {
        for (const QString& value : valuesFor(fields, normalizedKeys, aliases)) {
            // Unlike firstMoney there is no fallback to a zero: candidates "0" and "ATCUD:0" alone
            // give none.
            if (!PosFiscalParser::isZeroLike(value))
                return value.trimmed();
        }
        return std::nullopt;
    }

    // Key i belongs to field i, so no field may be skipped here, not even one whose name
    // normalises to an empty text.
    template <typename Map>
    static QList<QString> normalizedKeysOf(const Map& fields) {
        QList<QString> keys;
        keys.reserve(fields.size());
        for (const auto& field : fields.fields())
            keys.append(PosFiscalParser::normalize(field.first));
        return keys;
    }

private:
    // Aliases such as "Hash" and "HASH" become equal here; the repeats do no harm, as the list is
    // only searched for a match.
    static QList<QString> normalizedAliases(const Aliases& aliases) {
        QList<QString> normalized;
        normalized.reserve(aliases.size());
        for (QStringView alias : aliases)
            normalized.append(PosFiscalParser::normalize(alias));
        return normalized;
    }
};

PosFiscalData PosFiscalParser::parse(const QString& text) {
    using L = PosFiscalParserLookups;
    PosFiscalData data;
    data.fields = parseFields(text);
    const PosFieldMap& f = data.fields;
    // The keys are computed once and shared by all lookups below, so the map must not change after
    // this point.
    const QList<QString> keys = L::normalizedKeysOf(f);

    data.documentNumber = L::first(f, keys, kDocumentNumber);
    data.documentId = L::first(f, keys, kDocumentId);
    data.documentType = L::first(f, keys, kDocumentType);
    data.series = L::first(f, keys, kSeries);
    // The first non-blank date field is the only one tried: if its text cannot be read, the date
    // is none even when a later alias holds a readable one.
    data.date = parseDate(L::first(f, keys, kDate));
    // A zero-like ATCUD is kept as the back office sent it; hasFiscalIdentity tells.
    data.atcud = L::first(f, keys, kAtcud);
    // For QR data and hash a zero is a placeholder, so a later candidate with real content is
    // preferred and a lone "0" becomes none.
    data.qrCode = L::firstFiscalValue(f, keys, kQrCode);
    data.hash = L::firstFiscalValue(f, keys, kHash);
    data.uniqueId = L::first(f, keys, kUniqueId);
    data.companyName = L::first(f, keys, kCompanyName);
    data.companyAddress = L::first(f, keys, kCompanyAddress);
    data.companyNif = L::first(f, keys, kCompanyNif);
    data.companyPhone = L::first(f, keys, kCompanyPhone);
    data.companyHeader = L::first(f, keys, kCompanyHeader);
    data.customerName = L::first(f, keys, kCustomerName).value_or(QString());
    data.customerVat = L::first(f, keys, kCustomerVat).value_or(QString());
    data.notes = L::first(f, keys, kNotes);
    data.netAmount = L::first(f, keys, kNetAmount);
    // Tax and total prefer an amount above zero among their candidates, while net and discount
    // take the first non-blank text even if it is zero.
    data.taxAmount = L::firstMoney(f, keys, kTaxAmount);
    data.discountAmount = L::first(f, keys, kDiscountAmount);
    data.totalAmount = L::firstMoney(f, keys, kTotalAmount);
    data.certification = L::first(f, keys, kCertification);
    data.atSubmission = L::first(f, keys, kAtSubmission);
    return data;
}

PosFieldMap PosFiscalParser::parseFields(const QString& text) {
    PosFieldMap fields;
    // A parse exception for the reply itself reaches the caller; only those of embedded texts are
    // caught further down. A blank reply gives an empty map instead.
    collectFields(text, fields, 0);
    return fields;
}

void PosFiscalParser::collectFields(const QString& text, PosFieldMap& fields, int depth) {
    // With a limit of 2, the reply, a document inside it and a document inside that one are read.
    // XML one level deeper stays the plain text of its field. The limit also bounds the recursion.
    if (depth > kMaxFieldDepth || isBlank(text))
        return;
    const std::shared_ptr<const PosXmlTree> tree = PosXmlTree::parse(text);
    const PosXmlTree& doc = *tree;
    for (int e = 0; e < doc.elementCount(); ++e) {
        const QStringView trimmed = doc.trimmedText(e);
        const QStringView name = QStringView(doc.localName(e)).trimmed();
        // Only leaves with a name and some text become fields. A leaf that holds embedded XML is
        // stored whole here and then read below, so the map has both the raw text and its fields.
        if (doc.isLeaf(e) && !name.isEmpty() && !trimmed.isEmpty())
            storeField(fields, name.toString(), trimmed.toString());
        // Text that is itself a document. An envelope, its body and its result element
        // all hold the same text when the result carries the document; it is read once,
        // from the innermost of them, which stores the same fields in the same order.
        if (trimmed.startsWith(u'<') && !doc.hasChildWithSameText(e) && trimmed.contains(u'>')) {
            // A level is parsed completely before it stores its first field, so an embedded text
            // that fails to parse adds nothing to the map.
            try {
                collectFields(trimmed.toString(), fields, depth + 1);
            } catch (const PosXmlParseException&) {
                // Text that only looks like markup (an HTML header, a fragment) is data.
            }
        }
    }
}

void PosFiscalParser::storeField(PosFieldMap& fields, const QString& name, const QString& value) {
    // The first non-blank value of a name stays, except that a zero gives way to a later value
    // that is not zero. "0" followed by "ABC-1" ends as "ABC-1", in the original position; "ABC-1"
    // followed by "XYZ-2" stays "ABC-1".
    const QString current = fields.value(name);
    if (!isBlank(current) && !(isZeroLike(current) && !isZeroLike(value)))
        return;
    fields.insert(name, value);
}

// "ATCUD: 0" is reduced to "0" and counts as zero, and so does a bare "ATCUD:", which leaves
// nothing.
bool PosFiscalParser::isZeroLike(const QString& text) {
    QString compact = text.toUpper();
    compact.remove(QStringLiteral("ATCUD"));
    compact.remove(u':');
    compact = compact.trimmed();
    if (compact.isEmpty())
        return true;
    // A comma is a decimal point ("0,00"), as the till reads numbers.
    const std::optional<DecimalText::Literal> number = DecimalText::read(compact, DecimalText::Convention::Till);
    // Text that does not read as a number is real content, not a zero.
    return number && number->isZero();
}

// A text with a zone comes back in UTC, one without a zone in local time; an unreadable or
// impossible date gives none, never an exception.
std::optional<QDateTime> PosFiscalParser::parseDate(const std::optional<QString>& text) {
    if (!text || isBlank(*text))
        return std::nullopt;
    QString iso = text->trimmed();
    // The space between date and time becomes the "T" the pattern expects. A space before the
    // offset is replaced too, and such a text then fails to match.
    iso.replace(u' ', u'T');

    // Groups 1 to 3 are the date, 4 to 7 the time with its fraction, 8 a "Z", and 9 to 11 the
    // sign, hours and minutes of an offset. A zone is accepted only after a time. Adding a group
    // shifts the numbers used below.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"
                       "(?:T(\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
                       "(?:([Zz])|([+-])(\\d{2})(?::?(\\d{2}))?)?)?$"));
    const QRegularExpressionMatch match = pattern.match(iso);
    if (!match.hasMatch())
        return std::nullopt;

    // The pattern checks digits only, so a 30th of February gets this far and is refused here.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    // A date without a time stands for midnight.
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        const QString fraction = match.captured(7);
        // The fraction is padded or cut to three digits: "5" becomes "500" and gives 500 ms,
        // "123456" gives 123 ms without rounding.
        const int milliseconds = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, u'0').toInt();
        // Missing seconds are captured as an empty text, which toInt() turns into 0.
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(),
                     milliseconds);
        if (!time.isValid())
            return std::nullopt;
    }

    if (match.hasCaptured(8))
        return QDateTime(date, time, Qt::UTC);
    if (match.hasCaptured(9)) {
        const int hours = match.captured(10).toInt();
        const int minutes = match.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The offset is in seconds east of UTC: "-03:30" gives (10800 + 1800) * -1 = -12600, so
        // 14:00 there becomes 17:30 UTC. An offset without minutes, such as "+01", counts them as
        // 0.
        const int offset = (hours * 3600 + minutes * 60) * (match.captured(9) == u"-" ? -1 : 1);
        return QDateTime(date, time, QTimeZone(offset)).toUTC();
    }
    // Without a zone the text is taken as time on this computer's clock, and a time that the local
    // zone does not accept gives none.
    const QDateTime local(date, time);
    if (!local.isValid())
        return std::nullopt;
    return local;
}

QString PosFiscalParser::customerNameFromFields(const PosFieldMap& fields) {
    return first(fields, kCustomerName).value_or(QString());
}

QString PosFiscalParser::customerNameFromFields(const Row& fields) {
    return first(fields, kCustomerName).value_or(QString());
}

QString PosFiscalParser::customerVatFromFields(const PosFieldMap& fields) {
    return first(fields, kCustomerVat).value_or(QString());
}

QString PosFiscalParser::customerVatFromFields(const Row& fields) {
    return first(fields, kCustomerVat).value_or(QString());
}

// The keys are normalised anew on each call, unlike in parse, where one list serves all the
// lookups.
std::optional<QString> PosFiscalParser::first(const PosFieldMap& fields, const QList<QStringView>& aliases) {
    return PosFiscalParserLookups::first(fields, PosFiscalParserLookups::normalizedKeysOf(fields), aliases);
}

std::optional<QString> PosFiscalParser::first(const Row& fields, const QList<QStringView>& aliases) {
    return PosFiscalParserLookups::first(fields, PosFiscalParserLookups::normalizedKeysOf(fields), aliases);
}

// Keeps ASCII letters, lowered, and digits, and drops the rest, so "UE.Empresa_Nome" becomes
// "ueempresanome". A name with neither gives an empty text, which matches no alias, since each
// alias has letters.
QString PosFiscalParser::normalize(QStringView name) {
    QString normalized;
    normalized.reserve(name.size());
    for (QChar c : name) {
        if (c >= u'A' && c <= u'Z')
            normalized.append(QChar(c.unicode() + (u'a' - u'A')));
        else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            normalized.append(c);
    }
    return normalized;
}
