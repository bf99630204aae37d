#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/services/entities/pos_entity_search_result.h"
#include "services/row.h"

// The customer of the ticket in hand as the till keeps it: the customer and tax number
// chosen or read from the ticket, and the entity code and tax number that the last
// ticket load found in the ticket's rows (what the back office confirmed).
struct ClassicTicketCustomerState {
    std::optional<PosEntitySearchResult> customer;
    QString customerVat;
    QString ticketEntity;
    QString ticketVat;
};

// The back-office steps and rules of the ticket's customer: the look-up of a party by tax
// number, the e-mail fill from the entity read, the "Pos.Vat" write with its echo check,
// and the reading of the customer from the rows of a ticket load. The steps take what
// they need by value and touch no till: the till may be gone when the back office
// answers.
class ClassicTicketCustomer {
public:
    // The placeholder of a tax number that matches no party.
    static PosEntitySearchResult placeholder();
    // The country of every tax-number rule: the session's, "PT" when blank.
    static QString companyCountry(const GlobalData& data);

    // The first party whose normalised tax number equals the normalised `vat` and whose
    // name is not blank, or none (also when the reply cannot be read). A session expiry
    // passes.
    static QCoro::Task<std::optional<PosEntitySearchResult>> findEntityByVat(GlobalData data, QString vat);
    // The entity with the first e-mail found by the entity read of its code (the "NV"
    // "Entity.Read"); the entity unchanged when it has no code, the read brings none, or
    // anything fails but a session expiry.
    static QCoro::Task<PosEntitySearchResult> loadEntityEmail(GlobalData data, PosEntitySearchResult entity);
    // "Pos.Vat" for the ticket; throws PosStateError unless the reply's fault and status
    // structure accept it (ClassicPosRepository::requireNoFault).
    static QCoro::Task<void> saveVat(GlobalData data, bool orderCard, QString ticket, QString table,
                                     QString entityCode, QString vat);

    // The party of an entity code as the back office holds it ("ReadEntity" 1.0): its
    // code, name, tax number and e-mail; none when the read gives no entity with a name
    // or fails (a session expiry passes).
    static QCoro::Task<std::optional<PosEntitySearchResult>> readEntity(GlobalData data, QString code);
    // The entity code that a ticket names without the customer's name (blank, "0" and
    // "99999990" name nobody), else empty: the name is then the back office's to give.
    static QString unnamedEntity(const std::optional<Row>& ticketRow, const QList<Row>& lineRows);

    // The ticket's customer from the open ticket's row and the line rows: the first row
    // that names a tax number, an entity code or a name. A customer chosen at the till is
    // kept while the ticket names no entity (blank, "0" or "99999990"). A row that names
    // an entity code without a name takes the name (and the e-mail) of `party` when it is
    // that entity as the back office holds it, else of the customer chosen at the till
    // under that code, else "Consumidor final".
    static void applyTicketCustomerInfo(ClassicTicketCustomerState& state, const std::optional<Row>& ticketRow,
                                        const QList<Row>& lineRows, const QString& country,
                                        const std::optional<PosEntitySearchResult>& party = std::nullopt);
    // Throws PosStateError when the ticket read back does not carry the code and tax
    // number that were sent (blank ones are not checked).
    static void requireSelectedTicketIdentity(const ClassicTicketCustomerState& state, const QString& code,
                                              const QString& vat, const QString& country);

private:
    ClassicTicketCustomer() = delete;
};
