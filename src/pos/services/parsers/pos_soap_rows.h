#pragma once

#include <QList>
#include <QString>

#include "pos/services/parsers/pos_xml_element.h"
#include "services/row.h"

// The record rows of a POS ticket, line, history or article reply, in document order.
// A row is the set of leaf children of one element (local name to trimmed text, names
// beginning with "XML_" left out) when they include "Referencia", "Talao",
// "Tipo_Documento" or "Numero_Documento". XML carried as text is read as well: the
// joined "XML_" leaves of a document (their rows first), leaves named "...Result",
// "string" or "return" that hold markup, and text that is markup escaped once more;
// down to eight levels of embedding.
//
// Throws PosXmlParseException when the reply, or any text it carries, is not an XML
// document; FormatException "Resposta SOAP demasiado aninhada." below eight levels,
// "Sessão terminada. Volte a entrar no POS." for a fault of an expired POS session and
// "O servidor devolveu um erro SOAP." for any other fault, at whatever level.
QList<Row> readPosSoapRows(const QString& text);

// The party or address rows of a "ReadEntity" or "ReadAddress" reply: the elements named
// "Table" (prefix included), else the elements named "Empresa" that describe a party (a
// child "Entidade" or "Entity" and a child "Nome", "Name", "Contribuinte", "VatNumber" or
// "Nif", in any case). When the document has none, the first leaf whose text is a
// document with such rows gives them, down to three levels of embedding; such text that
// does not parse is skipped. Faults are not looked for.
//
// Throws PosXmlParseException when the reply itself is not an XML document.
QList<PosXmlElement> entitySearchRows(const QString& text);
