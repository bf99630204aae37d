/*
 * Holds a document being edited as a map of text fields plus a list of line rows, and converts
 * between that form and server rows. Construction fills the fields from a header row and defaults,
 * edits go through setText and the line methods, and applyServerValues merges a later answer into
 * the same state. values and saveFields then produce the row to send. Line edits recalculate the
 * totals, and the duplicate amount is derived from "Total", so code that writes "Total" straight
 * into the map must call fillDuplicateValue afterwards.
 */
#include "services/erp/documents/document_form_record.h"

#include <QHash>
#include <utility>

#include "services/erp/documents/document_complement.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_numbers.h"

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");

// The text is not trimmed, and blank or missing flags count as not set.
bool flagSet(const QString& text) {
    const QString lower = text.toLower();
    return lower == u"1" || lower == u"true";
}

}  // namespace

// This list drives construction, merging and saving. A key left out of it gets no initial value,
// is not updated by the general merge loop and is not sent by values. The list is built once, and
// callers share the reference.
const QStringList& DocumentFormRecord::fieldKeys() {
    static const QStringList keys = {
        // Header.
        QStringLiteral("Documento"), QStringLiteral("Tipo"), QStringLiteral("Serie"), QStringLiteral("Data"), QStringLiteral("Data_Vencimento"), QStringLiteral("Entidade"), QStringLiteral("Nome"),
        QStringLiteral("Morada"), QStringLiteral("Contribuinte"), QStringLiteral("Moeda"), QStringLiteral("Prazo_Pagamento"), QStringLiteral("Vendedor"), QStringLiteral("Referencia"),
        QStringLiteral("DescontoGeral1"), QStringLiteral("DescontoGeral2"),
        // Loading and delivery.
        QStringLiteral("Codigo_Morada_Carga"), QStringLiteral("Data_Carga"), QStringLiteral("Hora_Carga"), QStringLiteral("Codigo_Morada_Entrega"),
        QStringLiteral("Data_Entrega"), QStringLiteral("Hora_Entrega"),
        // Warehouses and transport.
        QStringLiteral("Armazem_Saida"), QStringLiteral("Armazem_Entrada"), QStringLiteral("Modalidade_Frete"), QStringLiteral("Estado_Expedicao"),
        QStringLiteral("Estado_Transportador"), QStringLiteral("Estado_Viatura"), QStringLiteral("Expedicao"), QStringLiteral("Nome_Expeditor"), QStringLiteral("Chave"),
        QStringLiteral("Chave_Relacionada"), QStringLiteral("Vagao"), QStringLiteral("Balsa"), QStringLiteral("Navio"),
        // Volumes.
        QStringLiteral("Peso_Liquido"), QStringLiteral("Peso_Bruto"), QStringLiteral("Volumes"), QStringLiteral("Numeracao_Volumes"), QStringLiteral("Especie"), QStringLiteral("Marca"),
        // Trade data.
        QStringLiteral("CODENT"), QStringLiteral("NATTRA"), QStringLiteral("Via"), QStringLiteral("AEATTipoFactura"),
        // Duplicates.
        QStringLiteral("Duplicata_Inicio"), QStringLiteral("Duplicata_Quantidade"), QStringLiteral("Duplicata_Espacamento"),
        QStringLiteral("Duplicata_Protesto"), QStringLiteral("Duplicata_Valor"), QStringLiteral("Duplicata_Emissao"),
        // Commands.
        QStringLiteral("ComandoTipoDocumentoCopiar"), QStringLiteral("ComandoSerieCopiar"), QStringLiteral("ComandoNumeroCopiar"),
        QStringLiteral("ComandoMotivoCopiar"), QStringLiteral("ComandoDesconto"), QStringLiteral("ComandoValorDesconto"),
        QStringLiteral("ComandoEntidadeDestino"),
        // Import and export.
        QStringLiteral("Estado_Desembaraco"), QStringLiteral("Local_Desembaraco"), QStringLiteral("Exportador"), QStringLiteral("DI"), QStringLiteral("DI_Data"),
        QStringLiteral("Data_Desembaraco"), QStringLiteral("Importacao"), QStringLiteral("Exportacao"), QStringLiteral("Auto_Facturacao"), QStringLiteral("Contabilidade"),
        // Fiscal data and notes.
        QStringLiteral("Natureza"), QStringLiteral("Data_Saida_Entrada"), QStringLiteral("Hora_Saida_Entrada"), QStringLiteral("Formato_Danfe"), QStringLiteral("Ambiente"),
        QStringLiteral("Finalidade"), QStringLiteral("Tipo_Emissao"), QStringLiteral("Versao"), QStringLiteral("Motivo"), QStringLiteral("Data_Protesto"),
        QStringLiteral("Adicional_Fisco"), QStringLiteral("Adicional_Contribuinte"), QStringLiteral("Observacoes"),
        // State and totals.
        QStringLiteral("Estado"), QStringLiteral("Sub_Total"), QStringLiteral("Credito_Total"), QStringLiteral("Desconto_Global"), QStringLiteral("IVA_Total"), QStringLiteral("Total"),
        // Line entry.
        QStringLiteral("LinhaEAN"), QStringLiteral("LinhaProduto"), QStringLiteral("LinhaDescricao"), QStringLiteral("LinhaQuantidade"), QStringLiteral("LinhaPreco"),
        QStringLiteral("LinhaDesconto"), QStringLiteral("LinhaIVA"),
        // Seals.
        QStringLiteral("Lacre_Numero"), QStringLiteral("Lacre_Quantidade"),
        // External and internal taxes.
        QStringLiteral("Imposto_Externo"), QStringLiteral("Imposto_Externo_Valor"), QStringLiteral("Imposto_Interno"), QStringLiteral("Imposto_Interno_Valor"),
        // Files.
        QStringLiteral("Ficheiro_Nome"), QStringLiteral("Ficheiro_Tipo"), QStringLiteral("Ficheiro_Descricao"),
        // Payment entry.
        QStringLiteral("Pagamento_Data"), QStringLiteral("Pagamento_Forma"), QStringLiteral("Pagamento_Valor"), QStringLiteral("Pagamento_Conta"),
        QStringLiteral("Pagamento_Numero_Deposito")};
    return keys;
}

// The order within each list is the order of preference, since firstText stops at the first
// non-blank value. A key without an entry yields an empty list.
QStringList DocumentFormRecord::aliases(const QString& key) {
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("Tipo"), {QStringLiteral("Tipo_Documento")}},
        {QStringLiteral("Data"), {QStringLiteral("Data_Documento")}},
        {QStringLiteral("Data_Vencimento"), {QStringLiteral("Vencimento"), QStringLiteral("DataVencimento"), QStringLiteral("Data_Limite_Pagamento")}},
        {QStringLiteral("DescontoGeral1"), {QStringLiteral("Desconto_Geral1")}},
        {QStringLiteral("DescontoGeral2"), {QStringLiteral("Desconto_Geral2")}},
        {QStringLiteral("Sub_Total"), {QStringLiteral("Valor_Debito")}},
        {QStringLiteral("Credito_Total"), {QStringLiteral("Valor_Credito")}},
        {QStringLiteral("IVA_Total"), {QStringLiteral("Valor_Impostos")}},
        {QStringLiteral("Total"), {QStringLiteral("Valor_Total"), QStringLiteral("Valor")}},
        {QStringLiteral("Morada"), {QStringLiteral("Codigo_Morada")}},
        {QStringLiteral("Referencia"), {QStringLiteral("Referencia_Externa")}},
        {QStringLiteral("Codigo_Morada_Carga"), {QStringLiteral("Codigo_Morada_Saida"), QStringLiteral("Morada_Carga"), QStringLiteral("Morada_Saida")}},
        {QStringLiteral("Data_Carga"), {QStringLiteral("Data_Saida"), QStringLiteral("Data_Carga_Saida")}},
        {QStringLiteral("Hora_Carga"), {QStringLiteral("Hora_Saida"), QStringLiteral("Hora_Carga_Saida")}},
        {QStringLiteral("Codigo_Morada_Entrega"), {QStringLiteral("Codigo_Morada_Descarga"), QStringLiteral("Morada_Entrega"), QStringLiteral("Morada_Descarga")}},
        {QStringLiteral("Data_Entrega"), {QStringLiteral("Data_Descarga")}},
        {QStringLiteral("Hora_Entrega"), {QStringLiteral("Hora_Descarga")}},
    };
    return table.value(key);
}

// A column that is present but blank is passed over like a missing one, and the result is trimmed.
QString DocumentFormRecord::firstText(const Row& row, const QStringList& keys) {
    for (const QString& key : keys) {
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString DocumentFormRecord::serverValue(const Row& row, const QString& key) {
    // The aliases are tried before the key itself. For "Total", a row with a blank "Valor_Total",
    // "Valor" at "12.50" and "Total" at "10" gives "12.50". The key is appended to a returned
    // copy, so the shared table stays unchanged.
    return firstText(row, aliases(key) << key);
}

// A non-blank server value under the key or an alias wins. Only then do the key-specific rules
// apply, and a key without a rule starts empty.
QString DocumentFormRecord::initialValue(const Row& header, bool isNew, const QString& key, QDate today) {
    const QString server = serverValue(header, key);
    if (!server.isEmpty())
        return server;
    // A key present in the header wins over the default, even blank and untrimmed.
    const auto present = [&](QStringView name) { return header.contains(name); };
    const QString todayText = today.toString(kDate);
    if (key == u"Documento")
        return present(u"Numero") ? header.value(u"Numero") : header.value(u"Codigo");
    if (key == u"Nome")
        return present(u"Cliente") ? header.value(u"Cliente") : header.value(u"Fornecedor");
    // A new document whose header carries a blank "Data_Documento" keeps the blank; today is used
    // only when that column is absent. An existing document never gets today's date here, so a
    // missing date stays visible as missing.
    if (key == u"Data")
        return present(u"Data_Documento") ? header.value(u"Data_Documento") : isNew ? todayText : QString();
    if (key == u"Data_Vencimento")
        return present(u"Data_Vencimento") ? header.value(u"Data_Vencimento") : isNew ? todayText : QString();
    // Only a new document may be assumed open; an existing one without a state is left blank.
    if (key == u"Estado")
        return present(u"Estado") ? header.value(u"Estado") : isNew ? QStringLiteral("Aberto") : QString();
    if (key == u"Tipo")
        return present(u"Tipo_Documento") ? header.value(u"Tipo_Documento") : header.value(u"Tipo");
    // This default does not depend on `isNew`: an existing document without the column also starts
    // with "EUR".
    if (key == u"Moeda")
        return present(u"Moeda") ? header.value(u"Moeda") : QStringLiteral("EUR");
    // The payment entry starts at today for existing documents too, unlike the document's own
    // dates.
    if (key == u"Pagamento_Data")
        return todayText;
    if (key == u"Duplicata_Quantidade")
        return QStringLiteral("2");
    if (key == u"Duplicata_Espacamento")
        return QStringLiteral("15");
    if (key == u"Duplicata_Protesto")
        return QStringLiteral("4");
    if (key == u"Total")
        return header.value(u"Valor");
    return {};
}

// The steps depend on each other: the fields come first, then the lines, then the values derived
// from both.
DocumentFormRecord::DocumentFormRecord(Row headerRow, bool isNew, QDate today)
    : m_header(std::move(headerRow)), m_isNew(isNew) {
    m_fields.reserve(fieldKeys().size());
    // Every known key is inserted, even with an empty value, so later reads and the merge work on
    // a complete map.
    for (const QString& key : fieldKeys())
        m_fields.insert(key, initialValue(m_header, m_isNew, key, today));
    m_lines = DocumentLines::extractLines(m_header);
    // This has to follow the loop, because "Data" must already hold its server value or its
    // default.
    if (text(QStringLiteral("Duplicata_Inicio")).isEmpty())
        m_fields.insert(QStringLiteral("Duplicata_Inicio"), text(QStringLiteral("Data")));
    // A new document's totals come from its lines and replace amounts found in the header. An
    // existing document keeps the header's amounts until a line is changed.
    if (m_isNew)
        recalculateTotals();
    // An existing document skips the recalculation above, so its duplicate amount has to be
    // derived here.
    fillDuplicateValue();
}

void DocumentFormRecord::setText(const QString& key, const QString& value) {
    // The lookup alone cannot tell a missing key from an empty value, so the second test lets an
    // empty text be stored for a key not yet in the map.
    if (m_fields.value(key) == value && m_fields.contains(key))
        return;
    m_fields.insert(key, value);
    // The duplicate amount follows each changed total, which overwrites an amount typed into
    // "Duplicata_Valor" earlier.
    if (key == u"Total")
        fillDuplicateValue();
}

// The comparison is exact, so "fechado" or a value with outer blanks does not count. setClosed and
// the flag handling in applyServerValues write these same spellings.
bool DocumentFormRecord::isFinished() const {
    const QString state = text(QStringLiteral("Estado"));
    return state == u"Fechado" || state == u"Anulado";
}

QString DocumentFormRecord::typeKey() { return QStringLiteral("Tipo"); }

// The prefix covers the line entry keys of fieldKeys, from "LinhaEAN" to "LinhaIVA"; a new header
// key must not begin with it.
bool DocumentFormRecord::isLineInput(const QString& key) { return key.startsWith(u"Linha"); }

QString DocumentFormRecord::state() const { return text(QStringLiteral("Estado")); }

// This changes only the state held here; no request is sent.
void DocumentFormRecord::setClosed() { setText(QStringLiteral("Estado"), QStringLiteral("Fechado")); }

QString DocumentFormRecord::type() const { return text(typeKey()); }

QString DocumentFormRecord::series() const { return text(QStringLiteral("Serie")); }

void DocumentFormRecord::setSeries(const QString& series) { setText(QStringLiteral("Serie"), series); }

QString DocumentFormRecord::entity() const { return text(QStringLiteral("Entidade")); }

QString DocumentFormRecord::customerName() const { return text(QStringLiteral("Nome")); }

QString DocumentFormRecord::address() const { return text(QStringLiteral("Morada")); }

QString DocumentFormRecord::generalDiscount1() const { return text(QStringLiteral("DescontoGeral1")); }

QString DocumentFormRecord::generalDiscount2() const { return text(QStringLiteral("DescontoGeral2")); }

QString DocumentFormRecord::subTotal() const { return text(QStringLiteral("Sub_Total")); }

QString DocumentFormRecord::creditTotal() const { return text(QStringLiteral("Credito_Total")); }

QString DocumentFormRecord::vatTotal() const { return text(QStringLiteral("IVA_Total")); }

QString DocumentFormRecord::total() const { return text(QStringLiteral("Total")); }

QString DocumentFormRecord::loadingAddress() const { return text(QStringLiteral("Codigo_Morada_Carga")); }

QString DocumentFormRecord::loadingDate() const { return text(QStringLiteral("Data_Carga")); }

QString DocumentFormRecord::loadingTime() const { return text(QStringLiteral("Hora_Carga")); }

QString DocumentFormRecord::deliveryAddress() const { return text(QStringLiteral("Codigo_Morada_Entrega")); }

QString DocumentFormRecord::deliveryDate() const { return text(QStringLiteral("Data_Entrega")); }

QString DocumentFormRecord::deliveryTime() const { return text(QStringLiteral("Hora_Entrega")); }

QString DocumentFormRecord::destination() const { return text(QStringLiteral("ComandoEntidadeDestino")); }

QString DocumentFormRecord::productSearch() const { return text(QStringLiteral("LinhaProduto")); }

QString DocumentFormRecord::sealNumber() const { return text(QStringLiteral("Lacre_Numero")); }

QString DocumentFormRecord::fileName() const { return text(QStringLiteral("Ficheiro_Nome")); }

QString DocumentFormRecord::fileType() const { return text(QStringLiteral("Ficheiro_Tipo")); }

QString DocumentFormRecord::fileDescription() const { return text(QStringLiteral("Ficheiro_Descricao")); }

void DocumentFormRecord::setChosenFile(const QString& name, const QString& type) {
    setText(QStringLiteral("Ficheiro_Nome"), name);
    setText(QStringLiteral("Ficheiro_Tipo"), type);
}

void DocumentFormRecord::fillDuplicateValue() {
    const QString total = text(QStringLiteral("Total")).trimmed();
    // A blank total clears the amount instead of showing a formatted zero.
    m_fields.insert(QStringLiteral("Duplicata_Valor"),
                    total.isEmpty() ? QString() : DocumentNumbers::money(DocumentNumbers::number(total)));
}

void DocumentFormRecord::recalculateTotals() {
    const DocumentLines::Totals totals = DocumentLines::recalculate(m_lines, m_vatRates);
    m_fields.insert(QStringLiteral("Sub_Total"), totals.subTotal);
    m_fields.insert(QStringLiteral("IVA_Total"), totals.vat);
    // "Total" goes through setText so that the duplicate amount follows; the two inserts above
    // have no dependent field. The credit total is not touched here.
    setText(QStringLiteral("Total"), totals.total);
}

// Blank server values leave the current text alone, so a partial answer does not erase what the
// form holds. The lines, however, are replaced as a whole.
void DocumentFormRecord::applyServerValues(const Row& row, const QList<Row>& serverLines) {
    const QString start = text(QStringLiteral("Duplicata_Inicio"));
    // This must be decided before the merge, which may change "Data". If both dates are 2024-05-10
    // and the answer moves "Data" to 2024-05-12 without a start, the start moves too; a start set
    // to another day stays.
    const bool startFollowsDate = start.isEmpty() || start == text(QStringLiteral("Data"));

    for (const QString& key : fieldKeys()) {
        const QString value = serverValue(row, key);
        if (!value.isEmpty())
            m_fields.insert(key, value);
    }
    if (startFollowsDate && serverValue(row, QStringLiteral("Duplicata_Inicio")).isEmpty())
        m_fields.insert(QStringLiteral("Duplicata_Inicio"), text(QStringLiteral("Data")));

    // The document number has its own order of preference, and the first column present settles
    // it. If that column is blank, the search still ends and the number held so far remains.
    for (const QStringView key : {u"Documento", u"Numero", u"Codigo"}) {
        if (row.contains(key)) {
            const QString trimmed = row.value(key).trimmed();
            if (!trimmed.isEmpty())
                m_fields.insert(QStringLiteral("Documento"), trimmed);
            break;
        }
    }

    // Without separate line rows, the lines are looked for inside the answer itself.
    if (serverLines.isEmpty()) {
        m_lines = DocumentLines::extractLines(row);
    } else {
        m_lines.clear();
        for (const Row& line : serverLines)
            m_lines.append(DocumentLines::normaliseServerLine(line));
    }

    // "Total_Linha" is summed over the lines just replaced, so this has to come after the block
    // above.
    const DecimalText::Literal lineSum = DocumentLines::sum(m_lines, QStringLiteral("Total_Linha"));
    const bool headerZero = DocumentNumbers::number(row.value(u"Valor_Debito")).isZero() &&
                            DocumentNumbers::number(row.value(u"Valor_Credito")).isZero() &&
                            DocumentNumbers::number(row.value(u"Valor_Impostos")).isZero() &&
                            DocumentNumbers::number(row.value(u"Valor_Total")).isZero();
    // When all four header amounts are zero but the lines add up to something, the totals are
    // taken from the lines. A closed document is exempt and keeps what the server reported.
    if (headerZero && !lineSum.isZero() && !flagSet(row.value(u"Fechado"))) {
        const QString net = DocumentNumbers::money(DocumentLines::sum(m_lines, QStringLiteral("Valor_Total")));
        const QString zero = DocumentNumbers::money(DecimalText::Literal{});
        // Only the exact text "0" makes it a credit. With net 100 and taxes 23, a credit puts 100
        // in "Credito_Total" and zero in "Sub_Total", otherwise the reverse; "IVA_Total" is 23
        // either way.
        const bool credit = row.value(u"Debito") == u"0";
        m_fields.insert(QStringLiteral("Sub_Total"), credit ? zero : net);
        m_fields.insert(QStringLiteral("Credito_Total"), credit ? net : zero);
        m_fields.insert(QStringLiteral("IVA_Total"),
                        DocumentNumbers::money(DocumentLines::sum(m_lines, QStringLiteral("Valor_Impostos"))));
        // This direct insert bypasses setText; the fillDuplicateValue call further down brings the
        // duplicate amount into line.
        m_fields.insert(QStringLiteral("Total"), DocumentNumbers::money(lineSum));
    }
    // All four amounts must be blank, not merely zero, for the totals of a new document to be
    // calculated locally. This runs after the sums above and replaces the subtotal, tax and total
    // they set.
    if (m_isNew && firstText(row, {QStringLiteral("Valor_Debito"), QStringLiteral("Valor_Credito"), QStringLiteral("Valor_Impostos"),
                                   QStringLiteral("Valor_Total")})
                       .isEmpty())
        recalculateTotals();
    // The merge loop may have copied a server "Duplicata_Valor"; this replaces it with the amount
    // derived from the final "Total".
    fillDuplicateValue();

    // The flags come last so that they override an "Estado" text copied by the merge. Cancellation
    // is tested first, so a document both closed and cancelled becomes "Anulado".
    if (flagSet(row.value(u"Anulado")))
        m_fields.insert(QStringLiteral("Estado"), QStringLiteral("Anulado"));
    else if (flagSet(row.value(u"Fechado")))
        m_fields.insert(QStringLiteral("Estado"), QStringLiteral("Fechado"));
}

Row DocumentFormRecord::values() const {
    Row values;
    // The six extra places are for the alternative names added below; the weights and volumes
    // reuse keys already present.
    values.reserve(fieldKeys().size() + 6);
    for (const QString& key : fieldKeys())
        values.insert(key, text(key).trimmed());
    const auto pointed = [](const QString& text) { return DocumentNumbers::pointed(text); };
    // The same values are sent under a second name as well. They are read from the trimmed row, so
    // both names carry identical text.
    values.insert(QStringLiteral("Tipo_Documento"), values.value(u"Tipo"));
    values.insert(QStringLiteral("Data_Documento"), values.value(u"Data"));
    values.insert(QStringLiteral("Codigo_Morada"), values.value(u"Morada"));
    values.insert(QStringLiteral("Referencia_Externa"), values.value(u"Referencia"));
    // Only the second name carries the converted number; "DescontoGeral1" and "DescontoGeral2"
    // keep the trimmed text as typed.
    values.insert(QStringLiteral("Desconto_Geral1"), pointed(values.value(u"DescontoGeral1")));
    values.insert(QStringLiteral("Desconto_Geral2"), pointed(values.value(u"DescontoGeral2")));
    for (const QString& key : {QStringLiteral("Peso_Liquido"), QStringLiteral("Peso_Bruto"), QStringLiteral("Volumes")})
        values.insert(key, pointed(values.value(key)));
    return values;
}

Row DocumentFormRecord::saveFields() const {
    Row fields = values();
    // The line fields are added after the header fields, so both travel in one flat row.
    for (const Row::Field& field : DocumentLines::flatten(m_lines))
        fields.insert(field.first, field.second);
    return fields;
}

void DocumentFormRecord::saveLocalLine(const Row& line, bool create) {
    // The list is replaced by the returned one, and the totals must be recalculated at once or
    // they would still describe the old lines.
    m_lines = DocumentLineRules::withLocalLine(m_lines, line, create);
    recalculateTotals();
}

void DocumentFormRecord::removeLocalLine(int row) {
    // An index outside the list, such as -1 for no selection, changes nothing and leaves the
    // totals as they are.
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    recalculateTotals();
}

void DocumentFormRecord::setDeliveryNow(const QDateTime& now) {
    // The instant is computed once, so loading and delivery get the same date and time even around
    // midnight. At 10:20 both become 10:25.
    const DocumentComplement::DeliveryTime time = DocumentComplement::deliveryNow(now);
    setText(QStringLiteral("Data_Carga"), time.date);
    setText(QStringLiteral("Data_Entrega"), time.date);
    setText(QStringLiteral("Hora_Carga"), time.time);
    setText(QStringLiteral("Hora_Entrega"), time.time);
}
