#pragma once

#include <QList>
#include <QString>

#include "pos/models/produto_pos.h"

// The articles of a "POS.ReadProduct" reply, in reply order. A row gives its
// "Referencia" as received (trimmed), its "Descricao" cleaned for display (every "_" a
// blank, trimmed) and its "Preco_Venda" trimmed; a row whose reference and description
// are both blank once cleaned is skipped. The reference is kept as the back office
// wrote it: it is the code the till sends back when the article is inserted.
//
// Throws what readPosSoapRows throws for a reply that is not XML or carries a fault.
QList<ProdutoPos> parseProdutosFromXml(const QString& text);

// An article's text as the search shows it: every "_" a blank, trimmed.
QString shownProdutoText(const QString& text);

// An article's sale price as the search shows it: the price as received, read by the till's
// number reader and written in the till's form with the decimals it came with ("1.50" is
// "1,50", "1,5" stays "1,5"); a text that is no number is shown as it came.
QString shownSalePrice(const QString& price);
