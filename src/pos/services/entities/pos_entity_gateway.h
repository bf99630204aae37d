#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "pos/models/global_data.h"
#include "services/row.h"

// The back-office steps of the POS customer search and of the POS entity form that it
// opens, over the POS entity requests (the "NV" operation) with the "Mob" operation as
// fallback. They return values only; the screens assign them.
namespace PosEntityGateway {

// Customers matching the text (at least two characters after trimming; callers check).
// A fault of the "NV" search falls back to the "ReadEntity" search. Throws PosStateError
// with the POS text of "soapNvNoResponse" when neither gives a usable answer, or the
// answer is not XML.
QCoro::Task<QList<Row>> search(GlobalData data, QString text);
// The detail rows of one customer; none when there is no usable answer (the "NV" read
// first, then the "ReadEntity" read). Throws PosXmlParseException on an answer that is
// not XML.
QCoro::Task<QList<Row>> readDetail(GlobalData data, QString code);
// Creates or updates the customer. Throws PosStateError with the POS text of
// "entitySaveFailed" when the answer is missing, not of status 200, blank or a fault; NorvaneException
// when the request cannot be made (an update without a code).
QCoro::Task<void> save(bool isNew, GlobalData data, Row values);
// A sub-record read or write: every row of the answer. Throws PosStateError with the POS
// text of "soapNvNoResponse" ("O servidor não respondeu.") when the answer is missing, not of status 200, blank or a fault.
QCoro::Task<QList<Row>> execute(QString action, GlobalData data, QString query, Row fields);
// A sub-record write: as execute, but a write that got no answer at all may have been
// done and throws PosWriteUnknownError, whose text says so.
QCoro::Task<QList<Row>> write(QString action, GlobalData data, QString query, Row fields);
// A look-up list: every row of the answer; none without an answer or on a fault.
// Throws PosXmlParseException when the answer is not XML.
QCoro::Task<QList<Row>> lookup(QString action, GlobalData data, QString query);

}  // namespace PosEntityGateway
