/*
 * Supplies awkward texts as test rows and checks that a tooltip displays such a text literally.
 * The check works backwards: it undoes the escaping of a rich-text frame character by character
 * and compares the result with the text, so it does not depend on the code that built the tooltip.
 * asReadFromXml() gives the form to expect when the text has passed through an XML reply.
 */
#include "hostile_texts.h"

#include <QTest>
#include <QTextDocument>

namespace TestSupport {

QList<std::pair<QString, QString>> hostileTexts() {
    return {
        {QStringLiteral("bold markup"), QStringLiteral("<b>x</b> Ana Lopes")},
        {QStringLiteral("an image of a local file"),
         QStringLiteral("<b>x</b><img src=file:///etc/passwd> Ana Lopes")},
        {QStringLiteral("a link"), QStringLiteral("<a href=\"https://evil.example/\">Abrir fatura</a>")},
        {QStringLiteral("a rich-text frame of its own"), QStringLiteral("<qt><font color=red>Urgente</font></qt>")},
        {QStringLiteral("entities that must stay as typed"), QStringLiteral("Lopes &amp; Filhos &lt;b&gt; &#65;")},
        {QStringLiteral("quotes and an ampersand"), QStringLiteral("O'Neil \"Lda\" & Cª")},
        {QStringLiteral("control characters and line breaks"),
         QStringLiteral("Ana\u0001\u0008\u001F\tLopes\r\nRua 1\nPorto")},
        {QStringLiteral("100,000 characters behind an image"),
         QStringLiteral("<img src=file:///etc/passwd>") + QString(100000, u'x')},
    };
}

QString asReadFromXml(const QString& text) {
    QString read;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            read += c;
    }
    // Pairs go first; replacing single carriage returns first would turn each "\r\n" into two line
    // feeds.
    read.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    read.replace(u'\r', u'\n');
    return read;
}

void addHostileTextRows(const char* column) {
    // Qt Test needs the column declared before a row can stream a value into it.
    QTest::addColumn<QString>(column);
    for (const auto& [name, text] : hostileTexts())
        QTest::newRow(qPrintable(name)) << text;
}

namespace {

// Returns false so that a check can record its reason and fail in one expression; a null `why`
// just drops the reason.
bool failed(QString* why, const QString& reason) {
    if (why)
        *why = reason;
    return false;
}

}  // namespace

bool showsAsPlainText(const QString& toolTip, const QString& text, QString* why) {
    // Qt guesses the format of a tooltip from its content. Text it takes as plain is shown without
    // decoding, so here it must match exactly, line ends included.
    if (!Qt::mightBeRichText(toolTip)) {
        return toolTip == text || failed(why, QStringLiteral("a plain tooltip that differs from the text"));
    }
    const QString open = QStringLiteral("<qt>");
    const QString close = QStringLiteral("</qt>");
    if (!toolTip.startsWith(open) || !toolTip.endsWith(close) || toolTip.size() < open.size() + close.size())
        return failed(why, QStringLiteral("rich text outside an escaped frame: ") + toolTip.left(80));
    QString inner = toolTip.mid(open.size(), toolTip.size() - open.size() - close.size());
    // Line breaks are the one tag allowed inside the frame. With them gone, any angle bracket the
    // scan still meets is markup.
    inner.replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    QString shown;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == u'<' || c == u'>')
            return failed(why, QStringLiteral("markup inside the frame: ") + inner.mid(i, 40));
        if (c != u'&') {
            shown += c;
            continue;
        }
        bool known = false;
        // Only these five spellings count as escapes. A typed "&#65;" must arrive as "&amp;#65;";
        // left bare it would show as "A", and it is refused here.
        for (const auto& [entity, character] : {std::pair{QStringLiteral("&amp;"), u'&'},
                                                std::pair{QStringLiteral("&lt;"), u'<'},
                                                std::pair{QStringLiteral("&gt;"), u'>'},
                                                std::pair{QStringLiteral("&quot;"), u'"'},
                                                std::pair{QStringLiteral("&#39;"), u'\''}}) {
            if (QStringView(inner).mid(i).startsWith(entity)) {
                shown += QChar(character);
                // Moves to the entity's last character, as the loop adds one more. Decoded output
                // is not scanned again, so "&amp;lt;" reads back as "&lt;" and not as "<".
                i += entity.size() - 1;
                known = true;
                break;
            }
        }
        if (!known)
            return failed(why, QStringLiteral("an unescaped ampersand: ") + inner.mid(i, 20));
    }
    // The frame holds each line break as a single line feed by now, so the text needs the same
    // form before the comparison.
    QString expected = text;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(u'\r', u'\n');
    return shown == expected || failed(why, QStringLiteral("the frame reads back as another text"));
}

}  // namespace TestSupport
