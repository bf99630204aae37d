#include "stand_in_pos_document_actions.h"

#include <QList>
#include <tuple>

#include "services/row.h"
#include "stand_in_back_office.h"
#include "stand_in_values.h"

namespace {

using MobCall = StandInBackOffice::MobCall;

QString escaped(const QString& text) { return text.toHtmlEscaped(); }

QString element(const QString& name, const QString& value) {
    return u'<' + name + u'>' + escaped(value) + QStringLiteral("</") + name + u'>';
}

QString rowXml(const QString& name, const QList<std::pair<QString, QString>>& fields) {
    QString xml = u'<' + name + u'>';
    for (const auto& [field, value] : fields)
        xml += element(field, value);
    return xml + QStringLiteral("</") + name + u'>';
}

QString queryOf(const MobCall& call) { return call.query.value_or(QString()); }

QString fieldOf(const MobCall& call, QStringView name) {
    for (const auto& [key, value] : call.fields) {
        if (key == name)
            return value;
    }
    return {};
}

bool isHistoryTicket(const QString& ticket) {
    bool ok = false;
    const int n = ticket.trimmed().toInt(&ok);
    return ok && n >= 900 && n <= 919;
}

QString fullTicket(const QString& ticket) {
    const int n = ticket.toInt();
    const QString number = QString::number(300 + n - 900);
    QString xml = QStringLiteral("<NewDataSet>");
    xml += rowXml(QStringLiteral("Table"),
                  {{QStringLiteral("Talao"), ticket},
                   {QStringLiteral("Tipo_Documento"), QStringLiteral("FS")},
                   {QStringLiteral("Serie"), QStringLiteral("A")},
                   {QStringLiteral("Numero_Documento"), QStringLiteral("FS A/") + number},
                   {QStringLiteral("ATCUD"), QStringLiteral("JJ3K7T2M-") + number},
                   {QStringLiteral("QRCode"), PosDocumentDemoData::qrText(ticket)},
                   {QStringLiteral("Hash"), QStringLiteral("aB3x")},
                   {QStringLiteral("Empresa_Nome"), QStringLiteral("Restaurante Demo, Lda.")},
                   {QStringLiteral("Empresa_Morada"), QStringLiteral("Rua do Mercado, 5, Lisboa")},
                   {QStringLiteral("NIF_Empresa"), QStringLiteral("509999990")},
                   {QStringLiteral("Cliente_Nome"), QStringLiteral("Consumidor final")}});
    for (const PosDocumentDemoData::HistoryLine& line : PosDocumentDemoData::historyLines()) {
        xml += rowXml(QStringLiteral("Table"),
                      {{QStringLiteral("Referencia"), line.reference},
                       {QStringLiteral("Descricao"), line.description},
                       {QStringLiteral("Quantidade"), QString::number(line.quantity)},
                       {QStringLiteral("Valor"), StandInValues::cents(line.priceCents)},
                       {QStringLiteral("Valor_Linha_Total"), StandInValues::cents(line.priceCents * line.quantity)},
                       {QStringLiteral("Taxa_Imposto"), QString::number(line.vatRate)}});
    }
    return xml + QStringLiteral("</NewDataSet>");
}

QList<Row> reportRows(const QString& id) {
    if (id == u"1") {
        return {Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Fatura Simplificada")},
                    {QStringLiteral("Total"), QStringLiteral("1234,50")}},
                Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Fatura-Recibo")},
                    {QStringLiteral("Total"), QStringLiteral("310,00")}},
                Row{{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Nota de Crédito")},
                    {QStringLiteral("Total"), QStringLiteral("-12,40")}}};
    }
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

const QList<HistoryLine>& historyLines() {
    static const QList<HistoryLine> lines{
        {QStringLiteral("CAF01"), QStringLiteral("Café expresso"), 2, 80, 23},
        {QStringLiteral("TOS01"), QStringLiteral("Tosta mista"), 1, 350, 13},
        {QStringLiteral("AGU01"), QStringLiteral("Água mineral"), 1, 120, 6},
    };
    return lines;
}

QString qrText(const QString& ticket) {
    const QString number = QString::number(300 + ticket.toInt() - 900);
    return QStringLiteral("A:509999990*B:999999990*C:PT*D:FS*E:N*F:20261220*G:FS A/%1*H:JJ3K7T2M-%1*I1:PT*"
                          "I3:1.30*I4:0.30*I5:2.83*I6:0.37*I7:1.13*I8:0.07*N:0.74*O:6.30*Q:aB3x*R:1234")
        .arg(number);
}

}  // namespace PosDocumentDemoData

void installPosDocumentActions(StandInBackOffice& backOffice, StandInSmtpAccount smtp) {
    StandInBackOffice::MobHandler previous = backOffice.mobHandler(QStringLiteral("POS.Get"));
    backOffice.setMobHandler(QStringLiteral("POS.Get"), [previous](const MobCall& call) {
        if (call.version == u"2.0" && isHistoryTicket(queryOf(call)))
            return ScriptedReply::resultXml(fullTicket(queryOf(call).trimmed()));
        return previous ? previous(call) : ScriptedReply::withRows({});
    });
    StandInBackOffice::MobHandler previousVat = backOffice.mobHandler(QStringLiteral("Pos.IVA"));
    backOffice.setMobHandler(QStringLiteral("Pos.IVA"), [previousVat](const MobCall& call) {
        if (!isHistoryTicket(queryOf(call)))
            return previousVat ? previousVat(call) : ScriptedReply::withRows({});
        // The VAT of the three lines of a history ticket (6,30 in all).
        QString xml = QStringLiteral("<Resumo>");
        for (const auto& [rate, base, vat] : {std::tuple{"6", "1,13", "0,07"}, std::tuple{"13", "3,10", "0,40"},
                                              std::tuple{"23", "1,30", "0,30"}}) {
            xml += rowXml(QStringLiteral("Linha"), {{QStringLiteral("Imposto"), QStringLiteral("IVA") + QLatin1String(rate)},
                                                    {QStringLiteral("Incidencia"), QLatin1String(base)},
                                                    {QStringLiteral("Taxa"), QLatin1String(rate)},
                                                    {QStringLiteral("Lei"), QString()},
                                                    {QStringLiteral("Valor"), QLatin1String(vat)}});
        }
        xml += QStringLiteral("</Resumo>");
        return ScriptedReply::withRows(
            {Row{{QStringLiteral("Talao"), queryOf(call)}, {QStringLiteral("XML_Resumo"), xml}}});
    });
    backOffice.setMobHandler(QStringLiteral("Pos.Report"), [](const MobCall& call) {
        const QString id = queryOf(call).trimmed();
        if (id == u"9")
            return ScriptedReply::raw(QByteArray());
        return ScriptedReply::withRows(reportRows(id), QStringLiteral("Table"));
    });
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
