#pragma once

#include <QList>
#include <QString>

#include "services/row.h"

class StandInBackOffice;

// The point of sale's "Mob" actions in the stand-in, over a small made-up restaurant that
// keeps its state while the stand-in lives: twelve tables, tickets 1001 (table 1) and
// 1005 (table 5) open with lines, order card 42 with ticket 1042, eight articles, the
// customers of the ERP demo data. A ticket row carries Mesa, Talao, Tipo_Documento,
// Entidade, Contribuinte, Data_Talao and Total; a line row Talao, Mesa, Linha, Referencia,
// Descricao, Quantidade, Valor (unit), Desconto, Iva, Valor_Linha (net), Valor_Imposto and
// Valor_Linha_Total. Each line's VAT is that of its own rate, rounded (0.80 at 13 % is
// 0.71 + 0.09); the fiscal data and the VAT summary of a ticket add those lines up.
//
//   "POS.Get"            0.1/0.3 with "%": the open tickets; with "-<table>": that table's
//                        ticket; 0.2: the documents issued in this run (most recent first),
//                        then tickets 900 to 919 with the totals of their documents
//                        (PosDocumentDemoData); 1.0 with a ticket: its lines; 2.0 with a
//                        ticket: its fiscal row (number, ATCUD, QR text, NIF_Empresa,
//                        Valor_Liquido, Valor_Impostos, Total and, for a ticket of this run,
//                        Valor_Pago: what its registered payments add up to) and its line
//                        rows, as XML held as text.
//   "POS.Tables"         the twelve tables, each with its open ticket (or none).
//   "POS.Lines"          the lines of the ticket of the field Table.
//   "POS.Insert" opens a new ticket for a table or card without one; line changes really
//   change the ticket that the reads above give.
//   "POS.Config"         one "Empresa" row with Tipo_Documento "FS".
//   "POS.ReadProduct"    the articles whose reference equals the query or whose description
//                        holds it (with "BOL_REI" "Bolo_rei", on no button), with their
//                        Preco_Venda, as XML held as text in the result.
//   "Pos.IVA"            the VAT summary of a ticket in an XML_Resumo field.
//   "Pos.Report"         the rows of reports "1" to "4"; another id gets an error row.
//   "ReadAddress"        the addresses of the field Entity, as "Table" rows.
//   "ReadEntity"         2.0: the customers matching the query; 1.0: the one of that code.
//   "ReadDocumentEmailPayload"  the mail settings and texts with the document in XML_Documento.
//   "POS.Email.Candidates"      addresses used before for the tax number.
//   "POS.Insert"         commands I (add), E (remove) and R (clear all) on the table's ticket
//                        (a ticket is opened by the first line); "Status" "OK" or "ERROR".
//   "POS.Payment.Add" / "POS.Payment.Clear"  the payments of a ticket.
//   "Pos.Vat"            the customer of a ticket, echoed with the ticket.
//   "POS.Discount" / "POS.Copy"  echo Status, ComId and Talao as XML held as text; the copy
//                        adds the lines of the document named (a ticket closed here, "FS A
//                        <ticket>", or a history document "FS"/"FR" "A" 300 to 319); an
//                        unknown document answers Status "ERROR".
// A demo ticket was opened half an hour before the stand-in was first asked for it (by the
// program's clock), a new one when its first line came.
//   "POS.Close"          takes the open ticket of Query off its table (Status "OK", ComId,
//                        Talao, Numero_Documento); its fiscal data and VAT stay readable.
//   "POS.PartialClose"   the quantities of Linhas (by Numero_Linha_Documento, which every
//                        line row carries) leave the ticket of Query into a closed ticket of
//                        their own (Talao_Emitido), readable like a closed one; the rest stays
//                        on the table (Talao_Restante, "0" when nothing is left). The payments
//                        must add up to Amount; else Status "ERROR" and nothing changes.
//
// Scripts of the stand-in win over these handlers.
void installPosDemoActions(StandInBackOffice& backOffice);

namespace PosDemoData {

// The restaurant's company code as a back office gives it: its tax number after "PT".
QString companyCode();  // "PT509999990"
QString companyTaxNumber();  // "509999990", the NIF_Empresa of its documents

QList<Row> articles();  // 8 rows: Referencia, Descricao, Preco, Iva, Familia

}  // namespace PosDemoData
