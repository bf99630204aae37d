/*
 * Maps the rows that readPosSoapRows finds to articles and formats their text and price for
 * display.
 */
#include "pos/services/parsers/pos_produto_parsers.h"

#include <optional>

#include "services/decimal_text.h"
#include "pos/services/parsers/pos_soap_rows.h"

QList<ProdutoPos> parseProdutosFromXml(const QString& text) {
    QList<ProdutoPos> products;
    for (const Row& row : readPosSoapRows(text)) {
        ProdutoPos product;
        product.reference = row.value(u"Referencia").trimmed();
        product.description = shownProdutoText(row.value(u"Descricao"));
        // The reference is cleaned only for this test: "_" without a description is skipped, while
        // "A_1" is stored with its underscore.
        if (shownProdutoText(product.reference).isEmpty() && product.description.isEmpty())
            continue;
        product.salePrice = row.value(u"Preco_Venda").trimmed();
        products.append(product);
    }
    return products;
}

QString shownProdutoText(const QString& text) {
    QString shown = text;
    shown.replace(u'_', u' ');
    return shown.trimmed();
}

QString shownSalePrice(const QString& price) {
    const std::optional<DecimalText::Literal> number = DecimalText::read(price, DecimalText::Convention::Till);
    const QString written =
        number ? DecimalText::write(*number, number->writtenDecimals, DecimalText::Form::Till) : QString();
    // Covers both text that did not read as a number and a number that was written as empty text.
    return written.isEmpty() ? price : written;
}
