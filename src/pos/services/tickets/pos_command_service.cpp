/*
 * Asks the back office for the registration of an order card and accepts the answer only when it
 * echoes the question. A read normalises the card, makes one request id, builds the envelope,
 * posts it through the retry helper of PosTemporaryService and checks the reply against the same
 * id, card and operation. These three values tie sending to checking, so both halves must get the
 * same ones. Nothing is kept between calls, and a reply that fails a check leaves as an exception.
 */
#include "pos/services/tickets/pos_command_service.h"

#include <optional>
#include <utility>

#include "pos/functions/shared_functions.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/transport/pos_com_id.h"
#include "services/base/format_exception.h"

namespace {

// Each word is both sent as Query and compared with the Operation of the reply, so a change here
// alters both sides.
const QString kRead = QStringLiteral("Read");
const QString kRegister = QStringLiteral("Register");

PosTemporaryService::Field field(const char* name, QString value) {
    return {QString::fromLatin1(name), std::move(value)};
}

}  // namespace

QString PosCommandService::buildEnvelope(const GlobalData& data, const QString& requestId,
                                         const QString& operation, const QString& card, const QString& name,
                                         const QString& phone) {
    // The match is exact: "read" in lower case throws before any envelope is built.
    if (operation != kRead && operation != kRegister) {
        throw PosArgumentError(QStringLiteral("operation"), operation,
                               QStringLiteral("Operação POS.Command desconhecida."));
    }
    return PosTemporaryService::compactEnvelope(data.sessionId, requestId,
                                                {
                                                    field("Action", QStringLiteral("POS.Command")),
                                                    field("Version", QStringLiteral("1.0")),
                                                    field("Query", operation),
                                                    field("Table", card),
                                                    field("Name", name.trimmed()),
                                                    field("Phone", phone.trimmed()),
                                                    field("RequestId", requestId),
                                                });
}

PosCommandRegistration PosCommandService::parseResponse(const QString& text, const QString& requestId,
                                                        const QString& card, const QString& operation) {
    // A missing reply also ends here, since checkReply passes it on as an empty text.
    if (text.trimmed().isEmpty())
        throw FormatException(QStringLiteral("Sem resposta ao registo da comanda."));

    const QList<PosXmlElement> found = PosTemporaryService::findEchoElements(
        text, u"PosCommand", QStringLiteral("Resposta POS.Command inválida."),
        QStringLiteral("O servidor recusou o registo da comanda."));
    // None and two or more both fail, so no choice is made between duplicates and first() below
    // has an element.
    if (found.size() != 1)
        throw FormatException(QStringLiteral("O servidor não suporta o registo da comanda."));
    const PosXmlElement& command = found.first();

    // Only the caller's card goes through the table rule; the Table of the reply is compared as it
    // came.
    const QString expectedCard = PosTemporaryService::normalizeTable(card);
    if (command.childText(u"Command_Contract") != u"1" || command.childText(u"Status") != u"OK" ||
        command.childText(u"ComId") != requestId || command.childText(u"Operation") != operation ||
        command.childText(u"Table") != expectedCard) {
        throw FormatException(QStringLiteral("A confirmação da comanda não corresponde ao pedido."));
    }
    // A read passes without a Talao; only a registration needs one.
    if (operation == kRegister && command.childText(u"Talao").isEmpty())
        throw FormatException(QStringLiteral("O servidor não confirmou o talão da comanda."));

    return PosCommandRegistration{command.childText(u"Name"), command.childText(u"Phone")};
}

PosCommandRegistration PosCommandService::checkReply(const Reply& reply, const QString& requestId,
                                                     const QString& card, const QString& operation) {
    // The body is parsed before the status is looked at, so a bad body reports its own error. A
    // status 500 with a perfect echo passes the parse and is then refused below.
    PosCommandRegistration registration =
        parseResponse(reply ? reply->body : QString(), requestId, card, operation);
    // A reply that is not a success never confirms a registration, whatever its body says.
    if (!reply || !reply->isOk())
        throw FormatException(QStringLiteral("O servidor recusou o registo da comanda."));
    return registration;
}

QCoro::Task<PosCommandRegistration> PosCommandService::request(GlobalData data, QString card,
                                                               QString operation) {
    const QString cardNumber = PosTemporaryService::normalizeTable(card);
    const QString requestId = PosComId::make(data);
    // Built once, before the retry helper takes over, so the id checked at the end is the one in
    // this envelope.
    const QString envelope = buildEnvelope(data, requestId, operation, cardNumber);

    const std::optional<QUrl> address = SharedFunctions::apiOverride(data);
    // The address is captured by value, so the callback holds no reference to this coroutine's
    // locals.
    PosTemporaryService::Post attempt = [address](QString body) {
        return SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), std::move(body), address);
    };
    QCoro::Task<Reply> posting = PosTemporaryService::postWithSingleRetry(envelope, std::move(attempt));
    const Reply reply = co_await posting;
    co_return checkReply(reply, requestId, cardNumber, operation);
}

QCoro::Task<PosCommandRegistration> PosCommandService::read(GlobalData data, QString card) {
    QCoro::Task<PosCommandRegistration> requesting = request(std::move(data), std::move(card), kRead);
    PosCommandRegistration registration = co_await requesting;
    co_return registration;
}
