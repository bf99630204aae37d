#include <QTest>

#include "services/norvane_config.h"
#include "services/norvane_service.h"
#include "services/transport/soap_envelope.h"

Q_DECLARE_METATYPE(SoapEnvelope::Form)

// The two escape rules side by side: the same value as the ERP client (and the POS
// requests) write it, and as the compact POS envelopes of the contracts and layout reads do.
class TestSoapEnvelope : public QObject {
    Q_OBJECT

private slots:
    void escapeRules_data();
    void escapeRules();
    void forms_data();
    void forms();
};

void TestSoapEnvelope::escapeRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("xmlText");
    QTest::addColumn<QString>("compactText");
    QTest::addColumn<QString>("compactAttribute");

    QTest::newRow("ampersand first, then the brackets: a lone > only in xmlText")
        << QStringLiteral("a&lt;b<c>d") << QStringLiteral("a&amp;lt;b&lt;c&gt;d")
        << QStringLiteral("a&amp;lt;b&lt;c>d") << QStringLiteral("a&amp;lt;b&lt;c>d");
    QTest::newRow("quotes: both in xmlText, the double quote in the compact attribute")
        << QStringLiteral("\"O'Neil\"") << QStringLiteral("&quot;O&apos;Neil&quot;")
        << QStringLiteral("\"O'Neil\"") << QStringLiteral("&quot;O'Neil&quot;");
    QTest::newRow("the > of ]]> in both") << QStringLiteral("x]]>y]>z") << QStringLiteral("x]]&gt;y]&gt;z")
                                         << QStringLiteral("x]]&gt;y]>z") << QStringLiteral("x]]&gt;y]>z");
    QTest::newRow("control characters as references in the compact rule only")
        << QStringLiteral("\u0001\u0008\u000B\u000C\u000E\u001F\u007F\u0084\u0085\u0086\u009F")
        << QStringLiteral("\u0001\u0008\u000B\u000C\u000E\u001F\u007F\u0084\u0085\u0086\u009F")
        << QStringLiteral("&#x1;&#x8;&#xB;&#xC;&#xE;&#x1F;&#x7F;&#x84;\u0085&#x86;&#x9F;")
        << QStringLiteral("&#x1;&#x8;&#xB;&#xC;&#xE;&#x1F;&#x7F;&#x84;\u0085&#x86;&#x9F;");
    QTest::newRow("tab, line breaks and letters stay in every rule")
        << QStringLiteral("\tJoão\r\nGonçalves €") << QStringLiteral("\tJoão\r\nGonçalves €")
        << QStringLiteral("\tJoão\r\nGonçalves €") << QStringLiteral("\tJoão\r\nGonçalves €");
    QTest::newRow("empty") << QString() << QString() << QString() << QString();
}

void TestSoapEnvelope::escapeRules() {
    QFETCH(QString, text);
    QFETCH(QString, xmlText);
    QFETCH(QString, compactText);
    QFETCH(QString, compactAttribute);

    QCOMPARE(SoapEnvelope::escape(SoapEnvelope::Escape::xmlText, text), xmlText);
    QCOMPARE(NorvaneService::xmlText(text), xmlText);
    QCOMPARE(SoapEnvelope::escape(SoapEnvelope::Escape::compactText, text), compactText);
    QCOMPARE(SoapEnvelope::escape(SoapEnvelope::Escape::compactAttribute, text), compactAttribute);
}

void TestSoapEnvelope::forms_data() {
    QTest::addColumn<SoapEnvelope::Form>("form");
    QTest::addColumn<QString>("opening");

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
    QCOMPARE(SoapEnvelope::wrap(form, u"Mob", content),
             opening + QStringLiteral("<soap:Body><Mob xmlns=\"") +
                 NorvaneService::xmlText(NorvaneConfig::serviceNamespace()) + QStringLiteral("\">") + content +
                 QStringLiteral("</Mob></soap:Body></soap:Envelope>"));
}

QTEST_GUILESS_MAIN(TestSoapEnvelope)
#include "tst_soap_envelope.moc"
