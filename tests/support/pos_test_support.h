#pragma once

#include <QString>
#include <functional>

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"
#include "pos/models/pos_partial_close_line.h"
#include "pos/services/tickets/pos_partial_close_contract.h"

class StandInBackOffice;
struct ReceivedRequest;

// Helpers shared by the tests of the POS services.
namespace TestSupport {

// The request id the scripted POS replies echo.
inline const QString kPosComId = QStringLiteral("A1B2C3D4E5F620261220101500123456001");
inline const QString kSoapEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// What a table or card number that is not up to six digits is refused with.
inline const QString kPosTableError = QStringLiteral("Mesa/comanda deve ter até 6 dígitos numéricos.");

// What a call ended with: "" when it succeeded, else "xml", "expired", "argument <name>"
// or the message of the format error.
QString posErrorOf(const std::function<void()>& run);

// `xml` as text inside an element.
QString escapedXml(const QString& xml);
// `xml` held as escaped text `levels` times, each time in an element of its own.
QString embeddedXml(QString xml, int levels);

// The data of user "demo" of the restaurant (PosDemoData::companyCode) with a session open
// on `backOffice`.
GlobalData demoPosData(StandInBackOffice& backOffice);

// The value of a "Mob" request's field, empty when it has none.
QString requestField(const ReceivedRequest& request, const QString& name);

// The printable document of the stand-in's closed ticket 1001 (a coffee twice and a toast,
// paid in cash), built from its "POS.Get" 2.0 and "Pos.IVA" replies over the POS transport,
// with the software certificate "1234/AT".
PosInvoice demoTicketInvoice(StandInBackOffice& backOffice);

// A line to close with its quantity as the till reads it ("1,5"; one that does not read
// is no quantity).
PosPartialCloseLine partialCloseLine(const QString& number, const QString& documentNumber,
                                     const QString& reference, const QString& quantity);

// One of the three coffees of `ticket` (table 7), paid in cash.
PosPartialCloseValues oneCoffeePaidInCash(const QString& ticket);

}  // namespace TestSupport
