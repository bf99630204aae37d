/*
 * Runs displayHeaderLines() of PosInvoiceCompany over a table of inputs and compares the returned
 * lines with the expected ones. Qt Test calls the slot ending in _data first, then calls the slot
 * of the same name without the ending once for each row. The rows follow two paths: header markup
 * that leaves some text is split into lines and used alone, while a header without text gives way
 * to name, address and a tax-number line.
 */
#include <QTest>

#include "pos/models/pos_invoice_company.h"

class TestPosInvoiceCompany : public QObject {
    Q_OBJECT

private slots:
    void displayHeaderLines_data();
    void displayHeaderLines();
};

// Column names and types must match the QFETCH calls in displayHeaderLines(), and each row streams
// its values in the order the columns are added.
void TestPosInvoiceCompany::displayHeaderLines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("headerHtml");
    QTest::addColumn<QStringList>("expected");

    const QString name = QStringLiteral("Restaurante Sol");
    const QString address = QStringLiteral("Rua do Mar 1, Lisboa");
    const QString nif = QStringLiteral("501234567");

    QTest::newRow("two paragraphs, the second with a break; no tax-number line")
        << name << address << nif
        << QStringLiteral("<p>Restaurante Sol, Lda</p><p>Rua do Mar 1<br/>Lisboa</p>")
        << QStringList{QStringLiteral("Restaurante Sol, Lda"), QStringLiteral("Rua do Mar 1"),
                       QStringLiteral("Lisboa")};
    // `</p >` and `< br / >` still end a line, but `< /p>`, with a blank before the slash, only
    // turns into a blank, so "Quatro Cinco" stays one line.
    QTest::newRow("tags in any case and spacing")
        << QString() << QString() << QString()
        << QStringLiteral("<P class=\"x\">Um</ P ><BR >Dois< br / >Tr\u00eas</p >Quatro< /p>Cinco")
        << QStringList{QStringLiteral("Um"), QStringLiteral("Dois"), QStringLiteral("Tr\u00eas"),
                       QStringLiteral("Quatro Cinco")};
    QTest::newRow("other tags become blanks")
        << QString() << QString() << QString() << QStringLiteral("<b>Sol</b>Lda <span>Lisboa</span>")
        << QStringList{QStringLiteral("Sol Lda Lisboa")};
    // `<x>` survives only if tags are removed before entities are decoded. `&amp;lt;z` becomes
    // `&lt;z` and then `<z`, so `&amp;` has to be decoded before `&lt;`.
    QTest::newRow("entities decoded; a twice escaped < ends as <")
        << QString() << QString() << QString()
        << QStringLiteral("A &amp; B&nbsp;&nbsp;C<br>&lt;x&gt; &quot;y&quot;<br>&amp;lt;z")
        << QStringList{QStringLiteral("A & B C"), QStringLiteral("<x> \"y\""), QStringLiteral("<z")};
    // CR, LF and CR LF all end a line, blank lines are dropped, and no-break spaces collapse like
    // ordinary ones.
    QTest::newRow("plain text lines, white space collapsed")
        << QString() << QString() << QString()
        << QStringLiteral("  Sol \t Lda \r\n\r\n\n Lisboa\u00a0\u00a0Centro \r")
        << QStringList{QStringLiteral("Sol Lda"), QStringLiteral("Lisboa Centro")};
    QTest::newRow("a lone < is text") << QString() << QString() << QString() << QStringLiteral("3 < 4")
                                      << QStringList{QStringLiteral("3 < 4")};
    QTest::newRow("header lines come back even without the tax number")
        << name << address << nif << QStringLiteral("Outra empresa")
        << QStringList{QStringLiteral("Outra empresa")};
    QTest::newRow("empty header: name, address and tax number")
        << QStringLiteral("  Restaurante Sol ") << QStringLiteral(" Rua do Mar 1, Lisboa ")
        << QStringLiteral(" 501234567 ") << QString()
        << QStringList{name, address, QStringLiteral("NIF: 501234567")};
    // The fallback depends on the lines left after cleaning, not on headerHtml being empty: tags,
    // a blank and `&nbsp;` leave none.
    QTest::newRow("header of empty tags only falls back to name and address")
        << name << address << nif << QStringLiteral("<p> </p><br/>&nbsp;")
        << QStringList{name, address, QStringLiteral("NIF: 501234567")};
    // The number is searched for ignoring case, so "pt501234567" in the address suppresses the
    // "NIF: " line.
    QTest::newRow("address already holds the tax number in another letter case")
        << name << QStringLiteral("Rua do Mar 1, pt501234567") << QStringLiteral("PT501234567") << QString()
        << QStringList{name, QStringLiteral("Rua do Mar 1, pt501234567")};
    QTest::newRow("name already holds the tax number")
        << QStringLiteral("Sol NIF 501234567") << QString() << nif << QString()
        << QStringList{QStringLiteral("Sol NIF 501234567")};
    QTest::newRow("blank name and address: the tax number alone")
        << QStringLiteral(" ") << QString() << nif << QString()
        << QStringList{QStringLiteral("NIF: 501234567")};
    QTest::newRow("no tax number: no line added")
        << name << address << QStringLiteral("  ") << QString() << QStringList{name, address};
    QTest::newRow("nothing at all") << QString() << QString() << QString() << QString() << QStringList();
}

void TestPosInvoiceCompany::displayHeaderLines() {
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, nif);
    QFETCH(QString, headerHtml);
    QFETCH(QStringList, expected);
    // Designated initializers must follow the order in which the struct declares its fields.
    const PosInvoiceCompany company{.name = name, .address = address, .nif = nif, .headerHtml = headerHtml};
    QCOMPARE(company.displayHeaderLines(), expected);
}

QTEST_MAIN(TestPosInvoiceCompany)
#include "tst_pos_invoice_company.moc"
