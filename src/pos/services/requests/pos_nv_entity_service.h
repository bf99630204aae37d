#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "services/row.h"

// The POS's reads and writes of customers and of the look-up lists of its forms, over the
// back office's "NV" operation (the dotted actions of the ERP client, such as
// "Entity.Query"), but through the POS transport: its address rule, its 25 s limit, its
// session-expiry handling and the POS request id. Every operation gives the reply as the
// transport hands it (status and text) or nothing; the callers read it.
//
// Action names of the older interface, "Zidi_De." followed by a name such as
// "Ver_Entidades", are translated to the dotted actions; a name the table does not know
// goes without its prefix ("Zidi_De.Ver_Precos" as "Ver_Precos"). Whatever results may
// hold letters, digits, "_" and "." only; anything else is refused with a
// NorvaneException "INVALID_REQUEST" before anything is sent. The operations raise
// nothing else of their own; PosSessionExpiredException passes through.
class PosNvEntityService {
public:
    // A look-up list. The names "ReadCountry", "ReadActivity", "ReadState" and "ReadCity"
    // stand for the country, activity, state and city look-ups. For cities, a given `state`
    // (even a blank one) makes the query "<trimmed query>|<trimmed state>"; other look-ups
    // ignore it.
    static QCoro::Task<std::optional<PosReply>> readLookup(QString action, GlobalData data,
                                                           QString query = {},
                                                           std::optional<QString> state = std::nullopt);
    // Customers by name, tax number or code ("Entity.Query").
    static QCoro::Task<std::optional<PosReply>> searchEntities(GlobalData data, QString searchText);
    // One customer's record ("Entity.Read").
    static QCoro::Task<std::optional<PosReply>> readEntityDetail(GlobalData data, QString entityCode);
    // Creates ("Entity.Create", empty query) or updates ("Entity.Update", the entity code as
    // query) a customer with one EntidadeFicha element of the values, empty when no value is
    // taken. The code is the value of "Entidade" when the values have that key (even blank),
    // else of "Codigo", trimmed; an update without a code is refused before anything is sent
    // (NorvaneException "Escolha a entidade antes de alterar.", "INVALID_REQUEST").
    static QCoro::Task<std::optional<PosReply>> saveEntityValues(bool create, GlobalData data, Row values);
    // Any action with a query and values; the EntidadeFicha element is sent only when at
    // least one value is taken.
    static QCoro::Task<std::optional<PosReply>> execute(QString action, GlobalData data, QString query,
                                                        Row values);

    // The values as one EntidadeFicha element: each entry whose name is a letter or "_"
    // followed by letters, digits and "_" (ASCII) and whose trimmed text is not empty, as
    // <name>trimmed, escaped text</name>, in the values' order. Others are left out.
    static QString entityRecord(const Row& values);

private:
    PosNvEntityService() = delete;

    static QString nvAction(const QString& action);
    static QString fieldElements(const Row& values);
    static QCoro::Task<std::optional<PosReply>> request(QString action, GlobalData data, QString query,
                                                        QString extra = {});
};
