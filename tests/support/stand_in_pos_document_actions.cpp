/*
 * Serves made-up documents for a fixed range of history tickets, along with sales reports and the
 * data for mailing a document. Nothing is stored: lines, type, number and VAT are worked out from
 * the ticket number at each call, so the same ticket gives the same document every time. The
 * ticket and VAT handlers wrap those installed before and pass on what is not a history ticket, so
 * they must be installed after them. The report and mail handlers pass nothing on.
 */
#include "stand_in_pos_document_actions.h"

#include <QList>
#include <QMap>
#include <utility>

#include "services/row.h"
#include "stand_in_back_office.h"
#include "stand_in_values.h"

namespace {

using MobCall = StandInBackOffice::MobCall;

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString element(const QString& name, const QString& value) {
    return u'<' + name + u'>' + escaped(value) + QStringLiteral("</") + name + u'>';
}

// Field names go in as they are and only the values are escaped, so names must be valid XML names.
QString rowXml(const QString& name, const QList<std::pair<QString, QString>>& fields) {
    QString xml = u'<' + name + u'>';
    for (const auto& [field, value] : fields)
        xml += element(field, value);
    return xml + QStringLiteral("</") + name + u'>';
}

// A call without a query counts as an empty one, which is no history ticket and no known report.
QString queryOf(const MobCall& call) { return call.query.value_or(QString()); }

QString fieldOf(const MobCall& call, QStringView name) {
    for (const auto& [key, value] : call.fields) {
        if (key == name)
            return value;
    }
    return {};
}

// Guards the functions below, which turn the ticket into a number without checking it. Both ends
// count: 900 and 919 are history tickets, 899, 920 and "abc" are not.
bool isHistoryTicket(const QString& ticket) {
    bool ok = false;
    const int n = ticket.trimmed().toInt(&ok);
    return ok && n >= 900 && n <= 919;
}

using PosDocumentDemoData::HistoryLine;
using PosDocumentDemoData::historyLines;

// The bases and VAT of a history document by rate.
StandInValues::VatByRate historyVat(const QString& ticket) {
    StandInValues::VatByRate byRate;
    for (const HistoryLine& line : historyLines(ticket)) {
        byRate[line.rate].first += line.netCents();
        byRate[line.rate].second += line.totalCents() - line.netCents();
    }
    return byRate;
}

// Maps the ticket range onto the document numbers: 900 gives 300 and 919 gives 319.
QString number(const QString& ticket) { return QString::number(300 + ticket.toInt() - 900); }

// Expects a trimmed history ticket. The document's own row comes first and its lines follow, all
// named "Table", so a reader has to tell them apart by position or by their fields.
QString fullTicket(const QString& ticket) {
    const QString type = PosDocumentDemoData::documentType(ticket);
    QString xml = QStringLiteral("<NewDataSet>");
    xml += rowXml(QStringLiteral("Table"),
                  {{QStringLiteral("Talao"), ticket},
                   {QStringLiteral("Tipo_Documento"), type},
                   {QStringLiteral("Serie"), QStringLiteral("A")},
                   {QStringLiteral("Numero_Documento"), type + QStringLiteral(" A/") + number(ticket)},
                   {QStringLiteral("ATCUD"), QStringLiteral("JJ3K7T2M-") + number(ticket)},
                   {QStringLiteral("QRCode"), PosDocumentDemoData::qrText(ticket)},
                   {QStringLiteral("Hash"), QStringLiteral("aB3x")},
                   {QStringLiteral("Empresa_Nome"), QStringLiteral("Restaurante Demo, Lda.")},
                   {QStringLiteral("Empresa_Morada"), QStringLiteral("Rua do Mercado, 5, Lisboa")},
                   {QStringLiteral("NIF_Empresa"), QStringLiteral("509999990")},
                   {QStringLiteral("Cliente_Nome"), QStringLiteral("Consumidor final")},
                   {QStringLiteral("Valor_Total"), StandInValues::cents(PosDocumentDemoData::totalCents(ticket))}});
    // The same lines feed the total above and the VAT summary, so a change to historyLines() shows
    // in all three.
    for (const HistoryLine& line : historyLines(ticket)) {
        xml += rowXml(QStringLiteral("Table"), {{QStringLiteral("Referencia"), line.reference},
                                                {QStringLiteral("Descricao"), line.description},
                                                {QStringLiteral("Quantidade"), QString::number(line.quantity)},
                                                {QStringLiteral("Valor"), StandInValues::cents(line.priceCents)},
                                                {QStringLiteral("Valor_Linha_Total"), StandInValues::cents(line.totalCents())},
                                                {QStringLiteral("Taxa_Imposto"), QString::number(line.rate)}});
    }
    return xml + QStringLiteral("</NewDataSet>");
}

// Amounts are fixed texts with a decimal comma and no thousands separator, and can be negative, as
// in report 1. The columns differ from report to report. An unknown id gives no rows.
QList<Row> reportRows(const QString& id) {
    if (id == u"1") {
        return {Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Fatura Simplificada")},
                    {QStringLiteral("Total"), QStringLiteral("1234,50")}},
                Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Fatura-Recibo")},
                    {QStringLiteral("Total"), QStringLiteral("310,00")}},
                Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Nota de Crédito")},
                    {QStringLiteral("Total"), QStringLiteral("-12,40")}}};
    }
    // The rows name the document type both as a code, "FS", and as a full label, "Fatura-Recibo",
    // and the same holds for TP, so a reader has to cope with either form.
    if (id == u"2") {
        return {Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("FS")},
                    {QStringLiteral("TP"), QStringLiteral("NU")},
                    {QStringLiteral("Total"), QStringLiteral("640,00")}},
                Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("FS")},
                    {QStringLiteral("TP"), QStringLiteral("MB")},
                    {QStringLiteral("Total"), QStringLiteral("594,50")}},
                Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Fatura-Recibo")},
                    {QStringLiteral("TP"), QStringLiteral("Cartão de Crédito")},
                    {QStringLiteral("Total"), QStringLiteral("1234567,89")}}};
    }
    if (id == u"3") {
        return {Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("FS")},
                    {QStringLiteral("Categoria"), QStringLiteral("Bebidas")},
                    {QStringLiteral("Total"), QStringLiteral("212,30")}},
                Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("FS")},
                    {QStringLiteral("Categoria"), QStringLiteral("Pastelaria")},
                    {QStringLiteral("Total"), QStringLiteral("98,70")}}};
    }
    // This report has no document type column. One description holds a run of spaces and one
    // reference is empty.
    if (id == u"4") {
        return {Row{{QStringLiteral("Qtd"), QStringLiteral("42")},
                    {QStringLiteral("Descricao_Produto"), QStringLiteral("Água   Mineral")},
                    {QStringLiteral("Referencia"), QStringLiteral("A12")},
                    {QStringLiteral("Total"), QStringLiteral("50,40")}},
                Row{{QStringLiteral("Qtd"), QStringLiteral("17")},
                    {QStringLiteral("Descricao_Produto"), QStringLiteral("Tosta mista")},
                    {QStringLiteral("Referencia"), QString()},
                    {QStringLiteral("Total"), QStringLiteral("59,50")}}};
    }
    return {};
}

}  // namespace

namespace PosDocumentDemoData {

// Rounds line by line; historyVat() relies on this for bases that match the lines.
qint64 HistoryLine::netCents() const { return StandInValues::netOfGross(totalCents(), rate); }

// The three lines carry three different rates, so each history document has three VAT groups. Only
// the last line depends on the ticket: its quantity runs from 1 at 900 to 20 at 919, which gives
// each ticket its own total. Other tickets are not rejected, so check the range first.
QList<HistoryLine> historyLines(const QString& ticket) {
    const int i = ticket.toInt() - 900;
    return {{QStringLiteral("CAF01"), QStringLiteral("Café expresso"), 2, 80, 23},
            {QStringLiteral("TOS01"), QStringLiteral("Tosta mista"), 1, 350, 13},
            {QStringLiteral("AGU01"), QStringLiteral("Água mineral"), 1 + i, 120, 6}};
}

// Every fifth ticket is an "FR": 904, 909, 914 and 919. For 904 the remainder is 4 % 5 = 4, for
// 905 it is 0 and gives "FS".
QString documentType(const QString& ticket) {
    return (ticket.toInt() - 900) % 5 == 4 ? QStringLiteral("FR") : QStringLiteral("FS");
}

qint64 totalCents(const QString& ticket) {
    qint64 total = 0;
    for (const HistoryLine& line : historyLines(ticket))
        total += line.totalCents();
    return total;
}

// Takes the VAT by rate from historyVat(), so the amounts it is given are those of the "Pos.IVA"
// answer.
QString qrText(const QString& ticket) {
    return StandInValues::fiscalQrText(QStringLiteral("999999990"), documentType(ticket), number(ticket),
                                       historyVat(ticket));
}

}  // namespace PosDocumentDemoData

// The account is copied into the mail handler, so changing the caller's copy afterwards does not
// alter the answers.
void installPosDocumentActions(StandInBackOffice& backOffice, StandInSmtpAccount smtp) {
    // Fetched before the new handler is set under the same name; afterwards the lookup could no
    // longer give the earlier one.
    StandInBackOffice::MobHandler previous = backOffice.mobHandler(QStringLiteral("POS.Get"));
    backOffice.setMobHandler(QStringLiteral("POS.Get"), [previous](const MobCall& call) {
        // Both conditions are needed: a history ticket asked for in another version, such as its
        // lines in 1.0, still goes to the earlier handler. The query is trimmed because the range
        // check accepts spaces around the number and the document should not show them.
        if (call.version == u"2.0" && isHistoryTicket(queryOf(call)))
            return ScriptedReply::resultXml(fullTicket(queryOf(call).trimmed()));
        return previous ? previous(call) : ScriptedReply::withRows({});
    });
    StandInBackOffice::MobHandler previousVat = backOffice.mobHandler(QStringLiteral("Pos.IVA"));
    backOffice.setMobHandler(QStringLiteral("Pos.IVA"), [previousVat](const MobCall& call) {
        // Unlike "POS.Get", this does not look at the version. Without an earlier handler, other
        // tickets get an answer with no rows.
        if (!isHistoryTicket(queryOf(call)))
            return previousVat ? previousVat(call) : ScriptedReply::withRows({});
        // The VAT of the lines of a history ticket, rate by rate.
        QString xml = QStringLiteral("<Resumo>");
        const StandInValues::VatByRate vat = historyVat(queryOf(call).trimmed());
        // One "Linha" per rate, with the base in Incidencia and the tax in Valor. The rate appears
        // both in the name, as in "IVA23", and alone in Taxa.
        for (auto it = vat.cbegin(); it != vat.cend(); ++it) {
            const QString rate = QString::number(it.key());
            xml += rowXml(QStringLiteral("Linha"), {{QStringLiteral("Imposto"), QStringLiteral("IVA") + rate},
                                                    {QStringLiteral("Incidencia"), StandInValues::cents(it->first)},
                                                    {QStringLiteral("Taxa"), rate},
                                                    {QStringLiteral("Lei"), QString()},
                                                    {QStringLiteral("Valor"), StandInValues::cents(it->second)}});
        }
        xml += QStringLiteral("</Resumo>");
        // The summary travels as text inside a field of a single row, so a reader parses the
        // answer first and then the XML_Resumo text on its own.
        return ScriptedReply::withRows(
            {Row{{QStringLiteral("Talao"), queryOf(call)}, {QStringLiteral("XML_Resumo"), xml}}});
    });
    backOffice.setMobHandler(QStringLiteral("Pos.Report"), [](const MobCall& call) {
        const QString id = queryOf(call).trimmed();
        // Report "9" answers with an empty body, which lets a test see how its client handles a
        // reply without any content. Other unknown ids get a regular answer with no rows.
        if (id == u"9")
            return ScriptedReply::raw(QByteArray());
        return ScriptedReply::withRows(reportRows(id), QStringLiteral("Table"));
    });
    // The document is not looked up: whatever id the Document field holds is put into the XML and
    // the label, so "900" gives "FS A/900", and the total is the same for each.
    backOffice.setMobHandler(QStringLiteral("ReadDocumentEmailPayload"), [smtp](const MobCall& call) {
        const QString id = fieldOf(call, u"Document");
        const QString xml = QStringLiteral("<Documento><Talao>%1</Talao><Total>6,30</Total></Documento>").arg(id);
        return ScriptedReply::withRows(
            {Row{{QStringLiteral("SmtpHost"), smtp.host},
                 {QStringLiteral("SmtpPort"), QString::number(smtp.port)},
                 {QStringLiteral("SmtpUser"), smtp.user},
                 {QStringLiteral("SmtpPassword"), smtp.password},
                 {QStringLiteral("FromEmail"), smtp.from},
                 {QStringLiteral("SmtpSecure"), smtp.secure ? QStringLiteral("1") : QStringLiteral("0")},
                 {QStringLiteral("SmtpSecurity"), smtp.security},
                 {QStringLiteral("DocumentXml"), xml},
                 {QStringLiteral("DocumentLabel"), QStringLiteral("FS A/%1").arg(id)},
                 {QStringLiteral("CompanyName"), QStringLiteral("Restaurante Demo, Lda.")}}});
    });
}
