/*
 * Checks how parseProdutosFromXml turns a product search reply into ProdutoPos values, and how
 * shownSalePrice formats a received price. The article cases give only the rows; replyOf wraps
 * them in a data set, escapes it and puts it in a SOAP envelope before parsing. A SOAP fault must
 * throw instead of looking like an empty search.
 */
#include <QTest>

#include "pos/services/parsers/pos_produto_parsers.h"
#include "services/base/format_exception.h"

// Lets QTest data columns hold the product type. The macro specialises a Qt template, so it has to
// stand outside any namespace.
Q_DECLARE_METATYPE(ProdutoPos)

namespace {

// A "POS.ReadProduct" reply: the rows as XML held as text in the result.
QString replyOf(const QString& rows) {
    QString inner = QStringLiteral("<NewDataSet>") + rows + QStringLiteral("</NewDataSet>");
    // The ampersand goes first. If it came after the others, the "&lt;" made from "<" would turn
    // into "&amp;lt;" and the result would be escaped twice.
    inner.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<MobResponse><MobResult>") +
           inner + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

}  // namespace

// The articles of a product search as the till reads them: the reference kept as it came
// (it is sent back on insert), the description cleaned for display.
class TestPosProdutoParsers : public QObject {
    Q_OBJECT

private slots:
    void readsArticles_data();
    void readsArticles();
    void faultIsAFailure();
    void shownSalePrice_data();
    void shownSalePrice();
};

void TestPosProdutoParsers::readsArticles_data() {
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QList<ProdutoPos>>("products");

    // Both texts are trimmed, but only the description loses its underscores: the last one in
    // "Bolo_de_arroz_" becomes a blank and is trimmed away too.
    QTest::newRow("underscore kept in the reference, cleaned in the description")
        << "<Table><Referencia> A_B </Referencia><Descricao>Bolo_de_arroz_</Descricao>"
           "<Preco_Venda> 1.50 </Preco_Venda><Stock>3</Stock></Table>"
        << QList<ProdutoPos>{{"A_B", "Bolo de arroz", "1.50"}};
    QTest::newRow("reference alone, price as sent")
        << "<Table><Referencia>A_B</Referencia><Preco_Venda>1,5</Preco_Venda></Table>"
        << QList<ProdutoPos>{{"A_B", "", "1,5"}};
    // The second row shows that a reference of underscores alone counts as empty for skipping,
    // although underscores are kept in "A_B".
    QTest::newRow("rows without reference and description skipped, order kept")
        << "<Table><Referencia>Z1</Referencia><Descricao>Zeta</Descricao></Table>"
           "<Table><Referencia>_</Referencia><Descricao> __ </Descricao></Table>"
           "<Table><Referencia></Referencia><Descricao></Descricao></Table>"
           "<Table><Referencia>A1</Referencia><Descricao>Alfa</Descricao></Table>"
        << QList<ProdutoPos>{{"Z1", "Zeta", ""}, {"A1", "Alfa", ""}};
    QTest::newRow("no rows") << "" << QList<ProdutoPos>{};
}

void TestPosProdutoParsers::readsArticles() {
    QFETCH(QString, rows);
    QFETCH(QList<ProdutoPos>, products);
    QCOMPARE(parseProdutosFromXml(replyOf(rows)), products);
}

void TestPosProdutoParsers::shownSalePrice_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a point becomes a comma") << "1.50" << "1,50";
    QTest::newRow("a comma stays as it came") << "1,5" << "1,5";
    // The text is not converted to a number and back, which would drop the trailing zeros of
    // "12.3400".
    QTest::newRow("the decimals as received") << "12.3400" << "12,3400";
    QTest::newRow("a whole price") << "7" << "7";
    QTest::newRow("a negative price") << "-2.5" << "-2,5";
    QTest::newRow("no price") << "" << "";
    QTest::newRow("a text that is no number") << "sob consulta" << "sob consulta";
}

// The price of a hit is shown in the till's form without losing or adding digits.
void TestPosProdutoParsers::shownSalePrice() {
    QFETCH(QString, received);
    // The leading :: is needed because the test slot has the same name and would otherwise hide
    // the function under test.
    QTEST(::shownSalePrice(received), "shown");
}

// The fault reply is well-formed XML, so the failure comes from its content, not from the XML
// reader.
void TestPosProdutoParsers::faultIsAFailure() {
    const QString fault = QStringLiteral(
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
        "<faultcode>soap:Server</faultcode><faultstring>Falhou</faultstring></soap:Fault></soap:Body></soap:Envelope>");
    QVERIFY_THROWS_EXCEPTION(FormatException, parseProdutosFromXml(fault));
}

// The tests need no windows, so a core application is enough.
QTEST_GUILESS_MAIN(TestPosProdutoParsers)
#include "tst_pos_produto_parsers.moc"
