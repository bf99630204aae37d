#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

#include "services/row.h"

// The addresses of the back office's report server and the system browser that can open
// them. A print action ("Document.Print.Query", "DebtReceipt.Print.Query") answers with a
// row naming the report server and the report's parameters; these functions turn it into
// an HTTPS address with fixed query keys.
namespace DocumentPrint {

using Parameters = QList<std::pair<QString, QString>>;

// The report address of a document print row: "Servidor" with the query of
// documentPrintParameters(). Throws FormatException "Servidor de impressão HTTPS
// inválido." for a server that is not a plain HTTPS address (checked first), or the
// missing-field error of documentPrintParameters().
QUrl documentPrintUri(const Row& row);

// The query of a document report, in order: s, e, t, d, p, c, r. Throws FormatException
// "Resposta de impressão incompleta: <field>." for the first of "Relatorio", "Empresa",
// "Documento", "Tipo_Documento", "Pais", "Sessao" that is missing or blank.
Parameters documentPrintParameters(const Row& row);

// The statement address of a debt statement row, query m, c, s, e, p, u, ent, i, f,
// moeda, morada. Fails like documentPrintUri().
QUrl debtPrintUri(const Row& row);

// The parameters as a URL query: UTF-8, percent escapes, a blank as "+"; only letters,
// digits and "-._~" stay as they are.
QString encodeQuery(const Parameters& parameters);
QString encodeQueryComponent(const QString& text);

// Opens an HTTPS address in the system browser. Anything else is refused, and so is an
// address the system could not open: std::runtime_error "Não foi possível abrir o
// navegador para a impressão.".
QCoro::Task<void> openPrintUri(QUrl address);

// The text of that failure.
QString browserFailureText();

}  // namespace DocumentPrint
