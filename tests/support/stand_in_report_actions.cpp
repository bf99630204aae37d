/*
 * Answers print requests with a row of report parameters and serves one fixed PDF to complete
 * report addresses. The install function draws the PDF, then registers two action handlers, whose
 * rows name this server's "/reports" address, and the GET handler behind it. A document is looked
 * up through another action when that is installed, else in the demo data. The GET handler only
 * checks that parameters are present, so the PDF does not depend on the document or customer asked
 * for.
 */
#include "stand_in_report_actions.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUrlQuery>
#include <optional>

#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"

namespace {

QByteArray makePdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the buffer is read. The PDF
        // is completed only when painting ends, so bytes taken earlier would be a cut-off file.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QStringLiteral("Relatório do stand-in"));
        pdf.setCreator(QStringLiteral("norvane-standin"));
        // At 72 dots per inch a unit is one point, and without margins it counts from the paper's
        // edge. A4 is about 595 units wide, so the bar leaves 40 on both sides: 40 + 515 + 40.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&pdf);
        painter.fillRect(QRectF(40, 40, 515, 60), QColor(0x00, 0x67, 0x77));
        painter.setPen(QPen(QColor(0x00, 0x67, 0x77), 2));
        painter.drawRect(QRectF(40, 120, 515, 400));
        // Text needs the fonts of a GUI application; the stand-in on its own has none.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QFont font = painter.font();
            font.setPixelSize(28);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(56, 40, 500, 60), Qt::AlignVCenter, QStringLiteral("Documento de teste"));
            font.setPixelSize(16);
            font.setBold(false);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(56, 136, 480, 40), Qt::AlignLeft,
                             QStringLiteral("Relatório A4 do stand-in"));
        }
    }
    return buffer.data();
}

// The field wins over the query text, and a field of blanks counts as not sent: "Documento" = " "
// with the query " 12 " gives "12". The result is empty when both are blank, which the callers
// answer with no rows.
QString valueOf(const StandInBackOffice::ActionCall& call, QStringView field) {
    const QString sent = call.content.value(field).trimmed();
    return sent.isEmpty() ? call.query.trimmed() : sent;
}

QString orDefault(const QString& text, const QString& fallback) {
    return text.trimmed().isEmpty() ? fallback : text.trimmed();
}

// The document as the back office keeps it: read through its own "Document.Read" where the
// document actions are installed (so a document made in the run prints too), else among the
// demo's documents.
std::optional<Row> documentOf(const StandInBackOffice& office, const StandInBackOffice::ActionCall& call,
                              const QString& number) {
    // Stops an empty number before it reaches Document.Read or the demo list.
    if (number.isEmpty())
        return std::nullopt;
    // Looked up at each call, so the document actions may be installed before or after these. Once
    // they are there their answer is final: a number they do not know is not searched for in the
    // demo data.
    if (const StandInBackOffice::ActionHandler read = office.actionHandler(QStringLiteral("Document.Read"))) {
        // The copy keeps the caller's company, session and user. The content is emptied so that
        // the fields of the print request cannot steer the reading; only the number in the query
        // does.
        StandInBackOffice::ActionCall reading = call;
        reading.action = QStringLiteral("Document.Read");
        reading.query = number;
        reading.content = Row();
        const ScriptedReply answer = read(reading);
        // The presence of an "Erro" field marks a refusal, whatever its value.
        if (!answer.rows.isEmpty() && !answer.rows.first().contains(u"Erro"))
            return answer.rows.first();
        return std::nullopt;
    }
    for (const Row& document : ErpDemoData::documents()) {
        if (document.value(u"Documento") == number)
            return document;
    }
    return std::nullopt;
}

}  // namespace

// Drawn at the first call and kept, so whether the page has text depends on a GUI application
// existing at that moment.
QByteArray standInReportPdf() {
    static const QByteArray pdf = makePdf();
    return pdf;
}

void installReportActions(StandInBackOffice& backOffice) {
    using Call = StandInBackOffice::ActionCall;
    // Made now, at start, not while a request waits.
    standInReportPdf();
    // The handlers keep this pointer and use it when called, so the back office must still exist
    // then.
    StandInBackOffice* office = &backOffice;

    backOffice.setActionHandler(QStringLiteral("Document.Print.Query"), [office](const Call& call) {
        const QString number = valueOf(call, u"Documento");
        const std::optional<Row> document = documentOf(*office, call, number);
        if (!document)
            return ScriptedReply::withRows({});
        // The type may stand under either field: "Tipo" is used when "Tipo_Documento" is missing
        // or blank.
        const QString type = document->value(u"Tipo_Documento").trimmed().isEmpty() ? document->value(u"Tipo")
                                                                                     : document->value(u"Tipo_Documento");
        return ScriptedReply::withRows({Row{{QStringLiteral("Servidor"), office->url(QStringLiteral("/reports")).toString()},
                         {QStringLiteral("Relatorio"), QStringLiteral("A4")},
                         {QStringLiteral("Empresa"), call.company},
                         {QStringLiteral("Documento"), number},
                         {QStringLiteral("Tipo_Documento"), type},
                         {QStringLiteral("Pais"), QStringLiteral("PT")},
                         {QStringLiteral("Sessao"), call.sessionId},
                         {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")}}});
    });

    // The customer is not looked up, unlike the document above: whatever name is sent gets a row,
    // and only an empty one gets none.
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Print.Query"), [office](const Call& call) {
        const QString entity = valueOf(call, u"Entidade");
        if (entity.isEmpty())
            return ScriptedReply::withRows({});
        // Each date falls back on its own: a request with only "Data_Inicio" = "2026-03-01" runs
        // to "2026-12-31". Dates that were sent are trimmed but not parsed or put in order.
        return ScriptedReply::withRows({Row{{QStringLiteral("Servidor"), office->url(QStringLiteral("/reports")).toString()},
                         {QStringLiteral("Empresa"), call.company},
                         {QStringLiteral("Pais"), QStringLiteral("PT")},
                         {QStringLiteral("Sessao"), call.sessionId},
                         {QStringLiteral("Utilizador"), call.user},
                         {QStringLiteral("Entidade"), entity},
                         {QStringLiteral("Data_Inicio"),
                          orDefault(call.content.value(u"Data_Inicio"), QStringLiteral("2026-01-01"))},
                         {QStringLiteral("Data_Fim"),
                          orDefault(call.content.value(u"Data_Fim"), QStringLiteral("2026-12-31"))},
                         {QStringLiteral("Moeda"), QStringLiteral("EUR")},
                         {QStringLiteral("Morada"), QStringLiteral("%")},
                         {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")}}});
    });

    backOffice.setGetHandler(QStringLiteral("/reports"), [](const QByteArray& target) {
        const qsizetype start = target.indexOf('?');
        // An address without "?" gives an empty query and so ends in the 400 below.
        const QUrlQuery query(start < 0 ? QString() : QString::fromUtf8(target.mid(start + 1)));
        StandInBackOffice::GetReply reply;
        // A parameter without a value counts as missing. "?s=5&r=A4" and "?s=5&m=1" get the PDF;
        // "?r=A4" and "?s=&r=A4" do not.
        if (query.queryItemValue(QStringLiteral("s")).isEmpty() ||
            (query.queryItemValue(QStringLiteral("r")).isEmpty() &&
             query.queryItemValue(QStringLiteral("m")).isEmpty())) {
            reply.status = 400;
            reply.contentType = QByteArrayLiteral("text/plain; charset=utf-8");
            // The escapes are the two UTF-8 bytes of "ó", matching the charset declared above.
            reply.body = QByteArrayLiteral("Pedido de relat\xc3\xb3rio incompleto.");
            return reply;
        }
        reply.contentType = QByteArrayLiteral("application/pdf");
        reply.body = standInReportPdf();
        return reply;
    });
}
