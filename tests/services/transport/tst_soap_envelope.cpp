/*
 * Checks how values are escaped for SOAP requests and how the envelope is put around them. One
 * pair of methods compares the three escape rules on the same text, a second compares the exact
 * string of each envelope form, and the last joins both: it escapes a value, wraps it and reads it
 * back with Qt's XML reader. Escaping comes before wrapping, because wrap() puts the content in as
 * it stands. The first two pairs pin the bytes sent, the last one what a receiver makes of them.
 */
#include <QTest>
#include <QXmlStreamReader>

#include "services/base/norvane_config.h"
#include "services/norvane_service.h"
#include "services/transport/soap_envelope.h"

Q_DECLARE_METATYPE(SoapEnvelope::Form)
Q_DECLARE_METATYPE(SoapEnvelope::Escape)

// The two escape rules side by side: the same value as the ERP client (and the POS
// requests) write it, and as the compact POS envelopes of the contracts and layout reads do.
class TestSoapEnvelope : public QObject {
    Q_OBJECT

private slots:
    void escapeRules_data();
    void escapeRules();
    void forms_data();
    void forms();
    void envelopeOfAnyValueIsXml_data();
    void envelopeOfAnyValueIsXml();
};

void TestSoapEnvelope::escapeRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("xmlText");
    QTest::addColumn<QString>("compactText");
    QTest::addColumn<QString>("compactAttribute");

    // The & of the text's own "&lt;" has to become "&amp;" before the other characters are
    // replaced. In the reverse order the "&lt;" made from < would be escaped a second time and
    // arrive as text.
    QTest::newRow("ampersand first, then the brackets: a lone > only in xmlText")
        << QStringLiteral("a&lt;b<c>d") << QStringLiteral("a&amp;lt;b&lt;c&gt;d")
        << QStringLiteral("a&amp;lt;b&lt;c>d") << QStringLiteral("a&amp;lt;b&lt;c>d");
    QTest::newRow("quotes: both in xmlText, the double quote in the compact attribute")
        << QStringLiteral("\"O'Neil\"") << QStringLiteral("&quot;O&apos;Neil&quot;")
        << QStringLiteral("\"O'Neil\"") << QStringLiteral("&quot;O'Neil&quot;");
    // XML forbids a literal "]]>" in text, so the compact rules escape a > that follows two
    // closing brackets. The second > follows only one and stays, while xmlText escapes both.
    QTest::newRow("the > of ]]> in both") << QStringLiteral("x]]>y]>z") << QStringLiteral("x]]&gt;y]&gt;z")
                                         << QStringLiteral("x]]&gt;y]>z") << QStringLiteral("x]]&gt;y]>z");
    QTest::newRow("C0 controls XML cannot carry dropped, C1 as references in the compact rule only")
        << QStringLiteral("a\u0001\u0008\u000B\u000C\u000E\u001F\u007F\u0084\u0085\u0086\u009Fb")
        << QStringLiteral("a\u007F\u0084\u0085\u0086\u009Fb")
        << QStringLiteral("a&#x7F;&#x84;\u0085&#x86;&#x9F;b")
        << QStringLiteral("a&#x7F;&#x84;\u0085&#x86;&#x9F;b");
    // The surrogates are added as QChar because a literal cannot hold a lone one. D800 is followed
    // by a letter, DC00 has no high half before it, and DBFF stands at the very end, where a look
    // at the next character would leave the string. Only the two halves that belong together
    // remain.
    QTest::newRow("U+0000, U+FFFE, U+FFFF and lone surrogates dropped, a pair kept")
        << QString(QChar(0)) + u'x' + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD800) + u'y' + QChar(0xDC00) +
               QStringLiteral("\U0001F600") + QChar(0xDBFF)
        << QStringLiteral("xy\U0001F600") << QStringLiteral("xy\U0001F600") << QStringLiteral("xy\U0001F600");
    QTest::newRow("tab, line breaks and letters stay in every rule")
        << QStringLiteral("\tJoão\r\nGonçalves €") << QStringLiteral("\tJoão\r\nGonçalves €")
        << QStringLiteral("\tJoão\r\nGonçalves €") << QStringLiteral("\tJoão\r\nGonçalves €");
    // Null strings serve for empty ones here, as QString compares the two as equal.
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
}

void TestSoapEnvelope::escapeRules() {
    QFETCH(QString, text);
    QFETCH(QString, xmlText);
    QFETCH(QString, compactText);
    QFETCH(QString, compactAttribute);

    QCOMPARE(SoapEnvelope::escape(SoapEnvelope::Escape::xmlText, text), xmlText);
    // The service offers the same rule under its own name, and both must give the same text.
    QCOMPARE(NorvaneService::xmlText(text), xmlText);
    QCOMPARE(SoapEnvelope::escape(SoapEnvelope::Escape::compactText, text), compactText);
    QCOMPARE(SoapEnvelope::escape(SoapEnvelope::Escape::compactAttribute, text), compactAttribute);
}

void TestSoapEnvelope::forms_data() {
    QTest::addColumn<SoapEnvelope::Form>("form");
    QTest::addColumn<QString>("opening");

    // The declaration promises UTF-8, so an envelope with it has to be encoded that way before it
    // is sent or parsed.
    const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    const QString soap = QStringLiteral("xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"");
    QTest::newRow("ERP: declaration, the soap prefix only")
        << SoapEnvelope::Form::erp << declaration + QStringLiteral("<soap:Envelope ") + soap + u'>';
    QTest::newRow("POS: declaration, xsi, xsd and soap")
        << SoapEnvelope::Form::posFull
        << declaration +
               QStringLiteral("<soap:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ") +
               soap + u'>';
    QTest::newRow("compact POS: no declaration, the soap prefix only")
        << SoapEnvelope::Form::posCompact << QStringLiteral("<soap:Envelope ") + soap + u'>';
}

void TestSoapEnvelope::forms() {
    QFETCH(SoapEnvelope::Form, form);
    QFETCH(QString, opening);

    const QString content = QStringLiteral("<Session>s</Session>");
    // The whole string is compared, so the order of the namespace attributes and the absence of
    // white space count too. The content comes back unchanged with its tags, which means that a
    // caller has to escape the values inside it first.
    QCOMPARE(SoapEnvelope::wrap(form, u"Mob", content),
             opening + QStringLiteral("<soap:Body><Mob xmlns=\"") +
                 NorvaneService::xmlText(NorvaneConfig::serviceNamespace()) + QStringLiteral("\">") + content +
                 QStringLiteral("</Mob></soap:Body></soap:Envelope>"));
}

void TestSoapEnvelope::envelopeOfAnyValueIsXml_data() {
    QTest::addColumn<SoapEnvelope::Form>("form");
    QTest::addColumn<SoapEnvelope::Escape>("rule");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("read");  // the value as the back office reads it

    const QList<std::pair<const char*, SoapEnvelope::Form>> forms = {
        {"ERP", SoapEnvelope::Form::erp}, {"POS", SoapEnvelope::Form::posFull}};
    // Covers the 32 characters below the blank, of which XML 1.0 allows three: tab, line feed and
    // carriage return. Each gives three rows, so U+0001 between the names must read as "AnaLopes"
    // in the ERP, POS and compact requests alike.
    for (char16_t c = 0; c < 0x20; ++c) {
        const bool kept = c == u'\t' || c == u'\n' || c == u'\r';
        const QString value = QStringLiteral("Ana") + QChar(c) + QStringLiteral("Lopes");
        for (const auto& [name, form] : forms) {
            QTest::addRow("%s request, U+%04X %s", name, unsigned(c), kept ? "kept" : "dropped")
                << form << SoapEnvelope::Escape::xmlText << value
                << (kept ? value : QStringLiteral("AnaLopes"));
        }
        QTest::addRow("compact POS value, U+%04X %s", unsigned(c), kept ? "kept" : "dropped")
            << SoapEnvelope::Form::posCompact << SoapEnvelope::Escape::compactText << value
            << (kept ? value : QStringLiteral("AnaLopes"));
    }
    // D83D is the first half of the emoji at the end, but U+0085 follows it here, so it is alone
    // and must go while the complete pair stays.
    const QString mixed = QStringLiteral("<a & 'b'> \"c\" ]]>") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xD83D) +
                          QStringLiteral("\u0085\u009F\U0001F600");
    const QString mixedRead = QStringLiteral("<a & 'b'> \"c\" ]]>\u0085\u009F\U0001F600");
    for (const auto& [name, form] : forms)
        QTest::addRow("%s request, markup, non-characters and a lone surrogate", name)
            << form << SoapEnvelope::Escape::xmlText << mixed << mixedRead;
    QTest::newRow("compact POS attribute, markup, non-characters and a lone surrogate")
        << SoapEnvelope::Form::posCompact << SoapEnvelope::Escape::compactAttribute << mixed << mixedRead;
}

// Whatever a value holds (a text pasted from another program can carry control
// characters), the request is well-formed XML 1.0 and carries the value's characters that
// XML can carry.
void TestSoapEnvelope::envelopeOfAnyValueIsXml() {
    QFETCH(SoapEnvelope::Form, form);
    QFETCH(SoapEnvelope::Escape, rule);
    QFETCH(QString, value);
    QFETCH(QString, read);

    // The attribute rule is tried inside a quoted attribute and the other two as element text,
    // since quotes and line breaks are treated differently in the two places.
    const bool attribute = rule == SoapEnvelope::Escape::compactAttribute;
    const QString escaped = SoapEnvelope::escape(rule, value);
    const QString content = attribute ? QStringLiteral("<xml ComId=\"") + escaped + QStringLiteral("\"/>")
                                      : QStringLiteral("<Nome>") + escaped + QStringLiteral("</Nome>");
    const QString envelope = SoapEnvelope::wrap(form, u"NV", content);
    QXmlStreamReader reader(envelope.toUtf8());
    QString seen;
    // atEnd() also turns true on a parse error, so a malformed envelope ends the loop and is
    // reported by the check below it. An element that is never met leaves the text empty, which
    // fails the comparison.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"xml")
            seen = reader.attributes().value(QStringLiteral("ComId")).toString();
        if (reader.isStartElement() && reader.name() == u"Nome")
            seen = reader.readElementText();
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    if (attribute) {
        // An attribute's line breaks and tabs read as blanks; its other characters as sent.
        QString blanks = read;
        blanks.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        QCOMPARE(seen, blanks);
    } else {
        // A carriage return reads as a line break in XML.
        QString lines = read;
        // XML turns a raw carriage return into a line feed, but not one written as a reference, so
        // this also shows that the rules send it raw. A CR LF pair would read as one line break,
        // not the two made here; the rows have no such pair.
        lines.replace(u'\r', u'\n');
        QCOMPARE(seen, lines);
    }
}

QTEST_GUILESS_MAIN(TestSoapEnvelope)
#include "tst_soap_envelope.moc"
