#pragma once

class StandInBackOffice;

// The temporary tickets and order cards of the entry-only terminals in the stand-in, kept
// while the stand-in lives. Both answer with their echo element as XML held as text in
// the result, echoing ComId, the operation and the Table field as received.
//
//   "POS.Entry"    Query "Read": the temporary lines of the table; "Insert" with Command
//                  "I" (add Quantity of Reference, at Price unless it is "0", else the
//                  article's price), "E" (take Quantity off the reference's line, the line
//                  goes at 0) or "R" (clear the table); "Commit": the temporary lines
//                  become committed lines of the table and are answered, and go on the
//                  table's open ticket through the stand-in's "POS.Insert" handler (so
//                  the table is taken); the temporary ticket is empty afterwards. An unknown article, a missing line to take
//                  from or an unknown operation or command answers Status "ERROR".
//                  Each line: Numero_Linha, Numero_Linha_Documento, Referencia,
//                  Descricao, Quantidade, Valor, Valor_Linha_Total, Percentagem_Imposto.
//   "POS.Command"  Query "Read": Name and Phone of the card (empty when unregistered) and
//                  its Talao once registered; "Register": keeps the Name and the Phone
//                  without blanks ("912 345 678" -> "912345678"), opens the card's ticket
//                  (3001, 3002, ...) on its first registration and answers them.
//
// Both are write actions of the stand-in: a repeated ComId gets the first answer again.
void installPosEntryActions(StandInBackOffice& backOffice);
