#pragma once

#include <QByteArray>

class StandInBackOffice;

// The report server of the stand-in: the print actions answer with a row that points at
// the stand-in itself, and its GET route "/reports" answers every complete report address
// with one small PDF.
//
//   "Document.Print.Query"    the document numbered by the query text (or the field
//                             "Documento"): "Servidor", "Relatorio" ("A4"), "Empresa",
//                             "Documento", "Tipo_Documento", "Pais", "Sessao",
//                             "Codigo_Lingua"; an unknown number is answered with no rows.
//   "DebtReceipt.Print.Query" the statement of the customer named by the field "Entidade"
//                             (or the query text), between the fields "Data_Inicio" and
//                             "Data_Fim" (default the whole of 2026), every address
//                             ("Morada" = "%"), in euros.
//   GET /reports?...          the PDF ("application/pdf") when the address carries a
//                             session ("s") and a report ("r") or a mode ("m"); else 400.
void installReportActions(StandInBackOffice& backOffice);

// The PDF every report address gets: one A4 page made with QPdfWriter.
QByteArray standInReportPdf();
