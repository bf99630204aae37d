#include "pos_test_support.h"

#include <stdexcept>

#include "pos/models/pos_money.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/output/pos_invoice_builder.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/parsers/pos_iva_parser.h"
#include "pos/services/requests/pos_service.h"
#include "services/base/format_exception.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "wait_for.h"

namespace TestSupport {

QString posErrorOf(const std::function<void()>& run) {
    try {
        // An exception of a type not caught here passes on to the caller, so an unexpected failure
        // is not mistaken for a result.
        run();
    } catch (const PosXmlParseException&) {
        return QStringLiteral("xml");
    } catch (const FormatException& e) {
        return e.message();
    } catch (const PosArgumentError& e) {
        return QStringLiteral("argument ") + e.name();
    } catch (const PosSessionExpiredException&) {
        return QStringLiteral("expired");
    }
    return QString();
}

QString escapedXml(const QString& xml) { return xml.toHtmlEscaped(); }

QString embeddedXml(QString xml, int levels) {
    // Each round escapes the whole result of the round before: with 2 levels the inner element's
    // tags are escaped once and the original text twice. With 0 levels the text comes back
    // unchanged.
    for (int i = 0; i < levels; ++i)
        xml = QStringLiteral("<w>") + escapedXml(xml) + QStringLiteral("</w>");
    return xml;
}

QString requestField(const ReceivedRequest& request, const QString& name) {
    // The first field of that name wins, and a field sent empty gives the same result as a missing
    // one.
    for (const auto& [key, value] : request.fields) {
        if (key == name)
            return value;
    }
    return {};
}

GlobalData demoPosData(StandInBackOffice& backOffice) {
    GlobalData data;
    data.companyCode = PosDemoData::companyCode();
    data.userName = QStringLiteral("demo");
    data.sessionId = backOffice.openSession(QStringLiteral("demo"), data.companyCode);
    setPosAddress(data, backOffice.endpoint().toString());
    return data;
}

PosInvoice demoTicketInvoice(StandInBackOffice& backOffice) {
    GlobalData data;
    data.companyCode = PosDemoData::companyCode();
    data.languageCode = QStringLiteral("PT");
    data.sessionId = backOffice.openSession(QStringLiteral("demo"), data.companyCode);
    setPosAddress(data, backOffice.endpoint().toString());
    const std::optional<PosReply> fiscalReply =
        TestSupport::waitFor(PosService::getTalaoCompleto(data, QStringLiteral("1001"), QStringLiteral("2.0")));
    const std::optional<PosReply> ivaReply = TestSupport::waitFor(PosService::getIvaResumo(data, QStringLiteral("1001")));
    // Both replies are dereferenced below, so a missing one ends the helper here with a clear
    // message.
    if (!fiscalReply || !ivaReply)
        throw std::runtime_error("the stand-in did not answer for ticket 1001");
    // The amounts agree with the totals passed below: 2 x 0.80 = 1.60, plus 3.50 makes 5.10, and
    // 0.58 + 4.52 is 5.10 as well. Changing a price means changing these together.
    const LinhaPos coffee{"1", "1", "CAF01", "Café expresso", "2", "0.80", "1.60", "", "", ""};
    const LinhaPos toast{"2", "2", "TOS01", "Tosta mista", "1", "3.50", "3.50", "", "", ""};
    PosInvoiceBuildOptions options;
    options.softwareCertificate = QStringLiteral("1234/AT");
    return PosInvoiceBuilder::fromPedido(std::nullopt, data, "0", QStringLiteral("FS"),
                                         PosFiscalParser::parse(fiscalReply->body), "0.58",
                                         PosIvaParser::parse(ivaReply->body), {coffee, toast}, "1", "5.10", "N",
                                         "4.52", "1001", "0", "5.10", options);
}

PosPartialCloseLine partialCloseLine(const QString& number, const QString& documentNumber,
                                     const QString& reference, const QString& quantity) {
    PosPartialCloseLine line;
    line.lineNumber = number;
    line.documentLineNumber = documentNumber;
    line.reference = reference;
    line.selectedQuantity = PosMoney::readQuantity(quantity);
    return line;
}

PosPartialCloseValues oneCoffeePaidInCash(const QString& ticket) {
    PosPartialCloseValues v;
    // Equal to the single payment part below; both are text with a decimal comma, unlike the
    // invoice lines above, which use a point.
    v.amount = QStringLiteral("0,80");
    v.tag = QStringLiteral("split-1");
    v.taxId = QStringLiteral("123456789");
    v.documentType = QStringLiteral("FS");
    v.lines = {partialCloseLine(QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("CAF01"), QStringLiteral("1"))};
    v.table = QStringLiteral("007");
    v.name = QStringLiteral("Ana");
    v.paymentType = QStringLiteral("N");
    v.payments = {
        PosInvoicePaymentPart{QStringLiteral("N"), QStringLiteral("Numerário"), QStringLiteral("0,80")}};
    v.series = QStringLiteral("A");
    v.ticket = ticket;
    return v;
}

}  // namespace TestSupport
