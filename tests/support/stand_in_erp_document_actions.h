#pragma once

#include <QList>
#include <QString>

#include "services/row.h"

class StandInBackOffice;

// The commercial documents of the stand-in: a store of documents, seeded with the demo
// documents (each with one line), in which "Document.Create" and "Document.Update" really
// create and change what "Document.Read", "Document.Line.Query" and the list
// ("Document.Query") return; the customers with open documents; and the lookups of the
// document form and filter bar with realistic rows.
//
//   "Document.Create"          a new number after the highest; the header fields and the
//                              numbered lines sent; answers {"Documento", "Confirmado" 1}.
//   "Document.Update"          the document numbered by the query: every field sent
//                              replaces the stored one, the lines sent replace the lines;
//                              a closed or cancelled document answers the error
//                              "Documento fechado." (code "DOCUMENT_CLOSED"), an unknown
//                              one "Documento inexistente." ("DOCUMENT_UNKNOWN").
//   "Document.Read"            the stored document of that number.
//   "Document.Line.Query"      its lines; "Document.Tax.Query" its VAT summary;
//                              "Document.Import.Query" no rows.
//   "Document.OpenEntity.Query" the customers with open documents whose code, name or
//                              tax number matches the query.
//   "Lookup.DocumentType"      five customer types and, to be left out by the filter, a
//                              receipt type, an inactive type and another company's type.
//   "Lookup.DocumentSeries"    "2025" and "A" for every type but "ORC" ("O" and "2025").
//   "Document.Line.Create"     a line of an open document, numbered after its highest
//                              "Numero_Linha_Documento", taxed at the rate of its VAT
//                              code; answers {"Documento", "Numero_Linha_Documento"}.
//   "Document.Line.Update"     the line of that "Numero_Linha_Documento"; no rows.
//   "Document.Line.Delete"     removes it; no rows.
//   "Document.Close"           "Estado" "Fechado"; answers {"Documento", "Fechado" "True"}.
//   "Document.Cancel"          with a "Motivo" of 5 characters or more, "Estado" "Anulado";
//                              no rows.
//                              A line action or close on a closed or cancelled document
//                              answers "Documento fechado." ("DOCUMENT_CLOSED").
//   "Lookup.*", "DebtReceipt.Lookup", "Company.Header" (HTML), "Entity.Address.Query"
//                              (the company's addresses for "0", two for a customer).
void installErpDocumentActions(StandInBackOffice& backOffice);

namespace ErpDocumentStore {

// The rows "Company.Header" answers with.
QString companyHeader();

// Switches an action of the store to answer "not confirmed": a creation without its
// line identifier, a close with "Fechado" "0", and nothing changed (so a cancel reads
// back not cancelled).
void setUnconfirmed(const StandInBackOffice& backOffice, const QString& action, bool unconfirmed = true);
// The stored lines and header of a document.
QList<Row> lines(const StandInBackOffice& backOffice, const QString& number);
Row document(const StandInBackOffice& backOffice, const QString& number);

}  // namespace ErpDocumentStore
