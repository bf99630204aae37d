#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/services/entities/pos_entity_search_result.h"
#include "services/row.h"

// How the customer search reads the replies of the POS entity requests.
namespace PosEntityRows {

// True when there is no reply, or when it carries a SOAP fault: a Fault element of any
// prefix, an SQL exception or the back office's "too many arguments". A record that
// merely holds the word "exception" (a customer called "Exception Lda") is not a fault.
bool isSoapFault(const std::optional<PosReply>& reply);
bool isSoapFault(const QString& text);
// True when the reply is missing, not of status 200, blank or a fault: an error page of a
// proxy (a 502 that parses) is no answer of the back office.
bool isUnusable(const std::optional<PosReply>& reply);

// The rows of a reply: every "Empresa" or "Table" element with child elements, each
// child's local name to its trimmed text (a later child of one name replaces the
// earlier). With `entity`, only rows whose code (the first of Entidade, Codigo, Entity
// present) is not empty. When none is found, XML carried as the text of a leaf is
// searched the same way, down to three levels. Throws PosXmlParseException when the
// reply itself is not XML.
QList<Row> maps(const QString& xml, bool entity = true);

// The first of the names that the row holds (even empty), else `fallback`.
QString firstPresent(const Row& row, std::initializer_list<QStringView> names, const QString& fallback = {});
// The code of a row: the first of Entidade, Codigo, Entity present.
QString codeOf(const Row& row);
// The row's own Entidade, with none of the fallbacks of codeOf.
QString ownCode(const Row& row);
// What a line of the result list shows: the name (Nome, else Descricao) and the tax id
// (Contribuinte, else VatNumber); a key present but empty wins over the next.
QString listName(const Row& row);
QString listTaxId(const Row& row);
// The first e-mail field whose trimmed text is not empty.
QString entityEmail(const Row& row);
// What choosing a row hands back to the till.
PosEntitySearchResult resultOf(const Row& row, const GlobalData& data);
// The row of a new customer of the till's company.
Row newEntityRow(const GlobalData& data);
// The list row with every field of the first detail row laid over it.
Row withDetail(Row listRow, const QList<Row>& detailRows);
// A look-up's query and state: the municipalities' query "country|state" is split at
// its first "|"; every other look-up has no state.
std::pair<QString, std::optional<QString>> lookupQuery(const QString& action, const QString& query);

}  // namespace PosEntityRows
