/*
 * Parses short XML texts with PosXmlTree and compares what the tree reports with expected strings,
 * so a failure shows the whole difference at once. Elements are addressed by number in document
 * order, the root being 0, and an element's text includes that of its descendants. Malformed input
 * has to end in a PosXmlParseException rather than in a partial tree. The table-driven tests take
 * their input from the _data function of the same name, one run per row.
 */
#include <QTest>

#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_xml_tree.h"

namespace {

// "qualified(local)[text]" for every element, in document order; leaves marked with "!".
QString describe(const PosXmlTree& tree) {
    // For <s:B>1</s:B> this gives "s:B(B)![1]". The local name is left out when it equals the
    // qualified one, so names without a prefix stay short in the expected strings.
    QStringList described;
    for (int e = 0; e < tree.elementCount(); ++e) {
        QString item = tree.qualifiedName(e);
        if (tree.localName(e) != tree.qualifiedName(e))
            item += u'(' + tree.localName(e) + u')';
        if (tree.isLeaf(e))
            item += u'!';
        item += u'[' + tree.text(e).toString() + u']';
        described << item;
    }
    return described.join(u' ');
}

// Builds nine entities that each name the one before ten times. Fully expanded, &a9; would be 10^9
// copies of "lol", about three billion characters, from a text of well under a thousand, so the
// parser has to stop by a limit and not by running out of memory.
QString billionLaughs() {
    QString text = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a0 \"lol\">");
    for (int i = 1; i < 10; ++i)
        text += QStringLiteral("<!ENTITY a%1 \"&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;&a%2;\">")
                    .arg(i)
                    .arg(i - 1);
    return text + QStringLiteral("]><r>&a9;</r>");
}

}  // namespace

// Qt Test runs the private slots in the order declared here and treats a slot ending in _data as
// the table of the slot it is named after, so both names must change together.
class TestPosXmlTree : public QObject {
    Q_OBJECT

private slots:
    void elements_data();
    void elements();
    void malformed_data();
    void malformed();
    void navigation();
    void sameTextAsChild_data();
    void sameTextAsChild();
};

void TestPosXmlTree::elements_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("elements");

    QTest::newRow("text, CDATA and entities joined in order; comments and instructions are no text")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>a&amp;<!-- nota --><b>&lt;x&gt;</b><?pi x?>"
           "<![CDATA[<c>]]>&#233;</r>"
        << "r[a&<x><c>é] b![<x>]";
    QTest::newRow("prefixes are kept in the qualified name, declared or not")
        << "<s:Envelope xmlns:s=\"urn:s\"><s:Body><m:R>1</m:R></s:Body></s:Envelope>"
        << "s:Envelope(Envelope)[1] s:Body(Body)[1] m:R(R)![1]";
    // The root's text is "\n " before a plus "\n" after it, with nothing from a itself. Trimming
    // is left to trimmedText, which navigation() checks.
    QTest::newRow("white space between elements is text") << "<r>\n <a/>\n</r>"
                                                          << "r[\n \n] a![]";
    QTest::newRow("an empty element is a leaf") << "<r/>"
                                                << "r![]";
    QTest::newRow("white space around the root is no text") << "\n  <r>x</r>\n"
                                                            << "r![x]";
    QTest::newRow("an internal entity is expanded")
        << "<!DOCTYPE r [<!ENTITY loja \"Loja &amp; Cia\">]><r>&loja;</r>"
        << "r![Loja & Cia]";
}

void TestPosXmlTree::elements() {
    QFETCH(QString, text);
    QFETCH(QString, elements);
    QCOMPARE(describe(*PosXmlTree::parse(text)), elements);
}

// Each row must fail to parse. &nbsp; belongs to HTML and is unknown to XML without a declaration,
// which is why it stands here while &amp; and &#233; are accepted above.
void TestPosXmlTree::malformed_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("white space only") << " \n ";
    QTest::newRow("text only") << "OK";
    QTest::newRow("two roots") << "<a/><b/>";
    QTest::newRow("unclosed") << "<a><b></a>";
    QTest::newRow("undeclared entity") << "<a>&nbsp;</a>";
    QTest::newRow("a bare ampersand") << "<a>A & B</a>";
    QTest::newRow("entities beyond the expansion limit") << billionLaughs();
}

void TestPosXmlTree::malformed() {
    QFETCH(QString, text);
    try {
        PosXmlTree::parse(text);
        // Reached when parse returned normally. QFAIL records the failure and leaves the function.
        QFAIL("no error");
    } catch (const PosXmlParseException& error) {
        QVERIFY(!error.readerError().isEmpty());
        // The message carries the line number and ends with the XML reader's own text, which
        // readerError() also gives separately.
        QVERIFY(error.message().startsWith(QStringLiteral("Resposta XML inválida (linha ")));
        QVERIFY(error.message().endsWith(error.readerError()));
    }
}

// A missing relative is -1. subtreeEnd is the index just after the last descendant: a=1 holds x=2
// and y=3, so its end is 4, which is also where its sibling b starts.
void TestPosXmlTree::navigation() {
    const auto tree = PosXmlTree::parse(QStringLiteral("<r><a><x/><y>  1 </y></a><b/>t</r>"));
    // r=0, a=1, x=2, y=3, b=4
    QCOMPARE(tree->elementCount(), 5);
    QCOMPARE(tree->firstChild(0), 1);
    QCOMPARE(tree->nextSibling(1), 4);
    QCOMPARE(tree->nextSibling(4), -1);
    QCOMPARE(tree->firstChild(1), 2);
    QCOMPARE(tree->nextSibling(2), 3);
    QCOMPARE(tree->nextSibling(3), -1);
    QCOMPARE(tree->firstChild(2), -1);
    QCOMPARE(tree->parent(3), 1);
    QCOMPARE(tree->parent(0), -1);
    QCOMPARE(tree->subtreeEnd(1), 4);
    QCOMPARE(tree->trimmedText(3).toString(), QStringLiteral("1"));
    QCOMPARE(tree->text(0).toString(), QStringLiteral("  1 t"));
    QCOMPARE(tree->documentText().toString(), QStringLiteral("  1 t"));

    const auto chain = PosXmlTree::parse(QStringLiteral("<a>\n <b> <c/>\t<d> x y </d> </b> z\n</a>"));
    // Trimming touches the outer ends and keeps inner white space. For a, the blank after "y", the
    // one after </d> and the one before "z" remain, hence three blanks in "x y   z".
    const QStringList trimmed = {"x y   z", "x y", "", "x y"};
    for (int e = 0; e < chain->elementCount(); ++e)
        QCOMPARE(chain->trimmedText(e).toString(), trimmed[e]);
    QCOMPARE(chain->text(1).toString(), QStringLiteral(" \t x y  "));
}

// Texts are compared without their outer white space, and an element without text never counts as
// equal to its child. In the first row a and b both trim to "x" like c, giving y y, while c has no
// child and gives n.
void TestPosXmlTree::sameTextAsChild_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("same");  // one letter per element: y or n

    QTest::newRow("a chain of elements around one text") << "<a>\n <b> <c> x </c></b>\n</a>"
                                                         << "yyn";
    QTest::newRow("a sibling with text") << "<a><b>x</b><c>y</c></a>"
                                         << "nnn";
    QTest::newRow("blank siblings") << "<a><b/><c>x</c><d> </d></a>"
                                    << "ynnn";
    QTest::newRow("the element's own text besides the child's") << "<a>w<b>x</b></a>"
                                                                << "nn";
    QTest::newRow("no text at all") << "<a><b/></a>"
                                    << "nn";
}

void TestPosXmlTree::sameTextAsChild() {
    QFETCH(QString, text);
    QFETCH(QString, same);
    const auto tree = PosXmlTree::parse(text);
    QString actual;
    for (int e = 0; e < tree->elementCount(); ++e)
        actual += tree->hasChildWithSameText(e) ? u'y' : u'n';
    QCOMPARE(actual, same);
}

QTEST_MAIN(TestPosXmlTree)
#include "tst_pos_xml_tree.moc"
