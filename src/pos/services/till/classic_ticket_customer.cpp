#include "pos/services/till/classic_ticket_customer.h"

#include <QHash>
#include <QStringList>
#include <exception>
#include <initializer_list>

#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "pos/services/parsers/pos_xml_element.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_nv_entity_service.h"
#include "pos/services/requests/pos_service.h"
#include "services/base/norvane_log.h"
#include "services/entities/entity_tax_id_service.h"

namespace {

using Keys = std::initializer_list<QStringView>;

const Keys kEmailKeys = {u"Email", u"E_mail", u"E-mail", u"Mail", u"Correio_Electronico", u"Correio_Eletronico"};
const Keys kRowTaxKeys = {u"Contribuinte", u"VatNumber", u"NIF", u"Nif", u"NIF_Cliente", u"Cliente_Contribuinte"};
const Keys kRowEntityKeys = {u"Entidade", u"Cliente", u"Codigo_Entidade", u"Entity"};
const Keys kRowNameKeys = {u"Nome", u"Nome_Cliente", u"Cliente_Nome", u"Descricao_Entidade", u"Description"};

bool namesNobody(const QString& code) {
    const QString trimmed = code.trimmed();
    return trimmed.isEmpty() || trimmed == u"0" || trimmed == u"99999990";
}

QString firstChild(const PosXmlElement& element, Keys keys) {
    for (QStringView key : keys) {
        if (const QString value = element.childText(key); !value.isEmpty())
            return value;
    }
    return {};
}

QString firstOfRow(const Row& row, Keys keys) {
    for (QStringView key : keys) {
        if (const QString value = row.value(key).trimmed(); !value.isEmpty())
            return value;
    }
    return {};
}

// The parties of a party search or an entity read, as code, name, tax number and e-mail;
// none when the reply is missing, blank or cannot be read.
std::optional<QList<PosEntitySearchResult>> partiesOf(const std::optional<PosReply>& reply) {
    if (!reply || reply->body.trimmed().isEmpty())
        return std::nullopt;
    QList<PosXmlElement> rows;
    try {
        rows = entitySearchRows(reply->body);
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "customer search reply not read:" << NorvaneLog::currentFailure();
        // An unreadable answer names nobody.
        return std::nullopt;
    }
    QList<PosEntitySearchResult> parties;
    for (const PosXmlElement& row : rows)
        parties.append(PosEntitySearchResult{firstChild(row, {u"Entidade", u"Entity", u"Codigo", u"Code"}),
                                             firstChild(row, {u"Nome", u"Name", u"Descricao", u"Description"}),
                                             firstChild(row, {u"Contribuinte", u"VatNumber", u"NIF", u"Nif"}),
                                             firstChild(row, kEmailKeys)});
    return parties;
}

}  // namespace

PosEntitySearchResult ClassicTicketCustomer::placeholder() {
    return PosEntitySearchResult{QString(), QStringLiteral("Consumidor final"), QString(), QString()};
}

QString ClassicTicketCustomer::companyCountry(const GlobalData& data) {
    const QString country = data.companyCountry.trimmed();
    return country.isEmpty() ? QStringLiteral("PT") : country;
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicTicketCustomer::findEntityByVat(GlobalData data,
                                                                                         QString vat) {
    const QString country = companyCountry(data);
    const QString wanted = EntityTaxIdService::normalize(country, vat);
    QCoro::Task<PosService::Reply> searching = PosService::searchParties(data, wanted);
    const PosService::Reply reply = co_await searching;
    if (!reply || reply->body.trimmed().isEmpty())
        qCWarning(lcPos).noquote() << "customer search by tax number not answered, the number kept alone:"
                                   << SharedFunctions::replyState(reply);
    // The number still goes on the ticket when the answer names nobody.
    for (const PosEntitySearchResult& party : partiesOf(reply).value_or(QList<PosEntitySearchResult>())) {
        if (!party.name.isEmpty() && EntityTaxIdService::normalize(country, party.taxId) == wanted)
            co_return party;
    }
    co_return std::nullopt;
}

QCoro::Task<PosEntitySearchResult> ClassicTicketCustomer::loadEntityEmail(GlobalData data,
                                                                          PosEntitySearchResult entity) {
    if (entity.code.trimmed().isEmpty())
        co_return entity;
    std::optional<PosReply> reply;
    try {
        QCoro::Task<std::optional<PosReply>> reading = PosNvEntityService::readEntityDetail(data, entity.code);
        reply = co_await reading;
    } catch (const PosSessionExpiredException&) {
        throw;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "customer e-mail not read:" << NorvaneLog::currentFailure();
        // The e-mail is a convenience: without it the customer is still set.
        co_return entity;
    }
    if (!reply) {
        qCWarning(lcPos).noquote() << "customer e-mail not read:" << SharedFunctions::replyState(reply);
        co_return entity;
    }
    const QString lower = reply->body.toLower();
    if (lower.contains(u"<fault") || lower.contains(u"exception")) {
        qCWarning(lcPos).noquote() << "customer e-mail not read: a fault in the reply";
        co_return entity;
    }
    QList<PosXmlElement> rows;
    try {
        rows = entitySearchRows(reply->body);
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "customer e-mail reply not read:" << NorvaneLog::currentFailure();
        co_return entity;
    }
    for (const PosXmlElement& row : rows) {
        QHash<QString, QString> children;
        for (const PosXmlElement& child : row.childElements())
            children.insert(child.localName(), child.trimmedText());
        for (QStringView key : kEmailKeys) {
            if (const QString email = children.value(key.toString()); !email.isEmpty())
                co_return PosEntitySearchResult{entity.code, entity.name, entity.taxId, email};
        }
    }
    co_return entity;
}

QCoro::Task<void> ClassicTicketCustomer::saveVat(GlobalData data, bool orderCard, QString ticket, QString table,
                                                 QString entityCode, QString vat) {
    const QString position = orderCard ? QStringLiteral("-1") : QStringLiteral("00");
    QCoro::Task<PosService::Reply> sending = PosService::posVat(data, entityCode, table, position, ticket, vat);
    const PosService::Reply reply = co_await sending;
    ClassicPosRepository::requireNoFault(reply);
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicTicketCustomer::readEntity(GlobalData data,
                                                                                    QString code) {
    if (namesNobody(code))
        co_return std::nullopt;
    PosService::Reply reply;
    try {
        QCoro::Task<PosService::Reply> reading = PosService::readEntityDetail(data, code.trimmed());
        reply = co_await reading;
    } catch (const PosSessionExpiredException&) {
        throw;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "ticket customer not read:" << NorvaneLog::currentFailure();
        // Without the read the ticket still shows its code.
        co_return std::nullopt;
    }
    if (!reply || !reply->isOk()) {
        qCWarning(lcPos).noquote() << "ticket customer not read:" << SharedFunctions::replyState(reply);
        co_return std::nullopt;
    }
    const QString lower = reply->body.toLower();
    if (lower.contains(u"<fault") || lower.contains(u"exception")) {
        qCWarning(lcPos).noquote() << "ticket customer not read: a fault in the reply";
        co_return std::nullopt;
    }
    for (PosEntitySearchResult party : partiesOf(reply).value_or(QList<PosEntitySearchResult>())) {
        if (party.name.isEmpty() || (!party.code.isEmpty() && party.code.compare(code.trimmed(), Qt::CaseInsensitive) != 0))
            continue;
        party.code = code.trimmed();
        co_return party;
    }
    co_return std::nullopt;
}

QString ClassicTicketCustomer::unnamedEntity(const std::optional<Row>& ticketRow, const QList<Row>& lineRows) {
    QList<Row> rows;
    if (ticketRow)
        rows.append(*ticketRow);
    rows.append(lineRows);
    for (const Row& row : rows) {
        const QString vat = firstOfRow(row, kRowTaxKeys);
        const QString entity = firstOfRow(row, kRowEntityKeys);
        const QString name = firstOfRow(row, kRowNameKeys);
        if (vat.isEmpty() && entity.isEmpty() && name.isEmpty())
            continue;
        return name.isEmpty() && !namesNobody(entity) ? entity : QString();
    }
    return {};
}

void ClassicTicketCustomer::applyTicketCustomerInfo(ClassicTicketCustomerState& state,
                                                    const std::optional<Row>& ticketRow, const QList<Row>& lineRows,
                                                    const QString& country,
                                                    const std::optional<PosEntitySearchResult>& party) {
    QList<Row> rows;
    if (ticketRow)
        rows.append(*ticketRow);
    rows.append(lineRows);
    const std::optional<PosEntitySearchResult> remembered = state.customer;

    QString vat, entity, name, email;
    for (const Row& row : rows) {
        vat = firstOfRow(row, kRowTaxKeys);
        entity = firstOfRow(row, kRowEntityKeys);
        name = firstOfRow(row, kRowNameKeys);
        email = firstOfRow(row, kEmailKeys);
        // The back office's record of the code the ticket names gives the name it lacks.
        if (name.isEmpty() && party && !entity.isEmpty() && party->code.compare(entity, Qt::CaseInsensitive) == 0) {
            name = party->name;
            if (email.isEmpty())
                email = party->email;
        }
        if (email.isEmpty() && remembered &&
            ((!entity.isEmpty() && remembered->code == entity) ||
             (!vat.isEmpty() && EntityTaxIdService::normalize(country, remembered->taxId) ==
                                    EntityTaxIdService::normalize(country, vat))))
            email = remembered->email;
        // A ticket row names the customer's code, not always its name: the customer
        // chosen at the till lends its name to the code it was saved under.
        if (name.isEmpty() && remembered && !entity.isEmpty() && remembered->code == entity)
            name = remembered->name;
        if (!vat.isEmpty() || !entity.isEmpty() || !name.isEmpty())
            break;
        vat.clear();
        entity.clear();
        name.clear();
        email.clear();
    }
    state.ticketEntity = entity;
    state.ticketVat = vat;
    if (remembered && !remembered->code.trimmed().isEmpty() && namesNobody(entity))
        return;
    state.customerVat = vat;
    if (!entity.isEmpty() || !name.isEmpty())
        state.customer = PosEntitySearchResult{entity, name.isEmpty() ? placeholder().name : name, vat, email};
    else if (!vat.isEmpty())
        state.customer = PosEntitySearchResult{QString(), placeholder().name, vat, QString()};  // as when typed
    else
        state.customer.reset();
}

void ClassicTicketCustomer::requireSelectedTicketIdentity(const ClassicTicketCustomerState& state,
                                                          const QString& code, const QString& vat,
                                                          const QString& country) {
    if (!code.trimmed().isEmpty() && code.trimmed().compare(state.ticketEntity.trimmed(), Qt::CaseInsensitive) != 0)
        throw PosStateError(QStringLiteral("O servidor não confirmou a entidade no talão; o fecho foi impedido."));
    if (!vat.trimmed().isEmpty() &&
        EntityTaxIdService::normalize(country, vat) != EntityTaxIdService::normalize(country, state.ticketVat))
        throw PosStateError(QStringLiteral("O servidor não confirmou o NIF no talão; o fecho foi impedido."));
}
