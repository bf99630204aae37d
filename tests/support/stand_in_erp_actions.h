#pragma once

#include <QList>
#include <QString>

#include "services/row.h"
#include "stand_in_back_office.h"

class NorvaneService;
class NorvaneSession;

// The lists of the ERP workspace in the stand-in: documents, customers and suppliers,
// articles and categories, made up deterministically (the same rows on every run, for
// every company) and answered page by page like the back office does.
//
//   "Document.Query"   the search text in the number, customer or description; the fields
//                      "Entidade" / "Ver" (a customer code, "<Todos>" for all) and
//                      "Tipo_Documento" / "Tipo" (a type code, case ignored); 50 a page.
//   "Entity.Query"     the search text in the code, name or tax number; "Limite" a page
//                      (default 50).
//   "Catalog.Query"    the search text in the reference or description; the fields
//                      "Categoria" and "Referencia" (exact codes); "Limite" a page
//                      (default 20).
//   "Catalog.Read"     the article of the reference in the query text, stock-managed
//                      ("Stock" 1, "Servico" 0), at the VAT code "NOR".
//   "Category.Query"   the search text in the code or description; "Limite" a page
//                      (default 50).
//   "Document.Search"  nothing without a search text; else the text in the number,
//                      type, entity or state; 50 a page.
//
// The search text matches ignoring case and Portuguese accents; a "%" in it stands for
// any run of characters, as in the back office's LIKE. Every row of an answer carries
// "Total", the number of rows the whole search finds. Faults, delays and other answers
// come from the stand-in's scripts, which win over these handlers.
void installErpDemoActions(StandInBackOffice& backOffice);

// The reads of single records, over the same made-up data; the text sent as query names
// the record, and an unknown one is answered with no rows.
//
//   "Document.Read"         the document numbered by the text, with its customer's name
//                           ("Nome"), address ("Morada") and notes ("Observacoes").
//   "Entity.Read"           the customer or supplier of that code, with "Morada",
//                           "Email" and "Telefone".
//   "Document.Search.Read"  the document of that number as the document search shows
//                           it, with "Serie", "Morada" and "Observacoes".
void installErpReadActions(StandInBackOffice& backOffice);

// Waits, instead of a pause, until every request sent through `service` before it has
// reached `backOffice` and every answer given before it has come back: a request of the
// action "Test.Barrier" through the same client, answered with no rows after `delayMs`
// (the longest delay of an answer it must come after, plus a little).
void flushErpRequests(StandInBackOffice& backOffice, NorvaneService& service, const NorvaneSession& session,
                      int delayMs = 0);

// The whole made-up data, for tests that compare with it.
namespace ErpDemoData {

QList<Row> documents();   // 137 rows, numbers 10001 to 10137
QList<Row> entities();    // 86 rows, codes C0001 to C0060 and F0001 to F0026
QList<Row> articles();    // 64 rows
QList<Row> categories();  // 10 rows, some of them inactive
// The country lookup of a back office: the countries of the EU and those a Portuguese
// company trades with most, by name, as rows of `codeKey` (the code) and "Descricao".
QList<Row> countries(const QString& codeKey = QStringLiteral("Pais"));

// The answer "Document.Query" gives over these documents (the demo's or a store's).
ScriptedReply documentQuery(const QList<Row>& documents, const StandInBackOffice::ActionCall& call);

// Whether `text` matches the search text `query` as the handlers match it.
bool matches(const QString& text, const QString& query);

}  // namespace ErpDemoData
