/*
 * Feeds fixed replies to the parsing code without any network and compares texts, statuses and
 * failure messages. The streamed table goes through NvAiStreamReader, which takes bytes in pieces
 * with feed(), hands statuses to a callback and gives the answer from finish(). The body table
 * goes through NvAiResponse::fromBody, which takes the complete text at once. Both follow the same
 * line rules: fim 0 marks a status, and an object without it is an answer. The remaining slots
 * check the JSON reader that keeps numbers as text, and two static helpers of NvAiService for
 * HTML.
 */
#include <QTest>

#include "services/assistant/nv_ai_exception.h"
#include "services/assistant/nv_ai_response.h"
#include "services/assistant/nv_ai_service.h"
#include "services/assistant/nv_ai_stream_reader.h"
#include "services/base/format_exception.h"
#include "services/json_text_value.h"

// The readers of the assistant's answers, on recorded replies: streamed lines in the
// parts they came in, whole bodies, the answer's fields, and the option list of the
// earlier questions.
class TestNvAiReader : public QObject {
    Q_OBJECT

private slots:
    void streamedAnswers_data();
    void streamedAnswers();
    void wholeBodies_data();
    void wholeBodies();
    void answerFields();
    void jsonKeepsNumbersAsWritten_data();
    void jsonKeepsNumbersAsWritten();
    void plainText_data();
    void plainText();
    void earlierQuestions();
};

void TestNvAiReader::streamedAnswers_data() {
    QTest::addColumn<QList<QByteArray>>("parts");  // as the body arrived
    QTest::addColumn<QStringList>("statuses");
    // One column serves both endings: the fails flag tells whether this is the text of the answer
    // or the message of the exception.
    QTest::addColumn<QString>("text");             // the answer's text, or the failure
    QTest::addColumn<bool>("fails");

    // fim counts as 0 whether sent as a string or as a number, and texto supplies the words when
    // resposta is absent.
    QTest::newRow("two statuses, then the answer")
        << QList<QByteArray>{"{\"fim\":\"0\",\"resposta\":\"A pensar\"}\n{\"fim\":0,\"texto\":\"A ler\"}\n",
                             "{\"fim\":\"1\",\"resposta\":\"Feito\"}\n"}
        << QStringList{"A pensar", "A ler"} << "Feito" << false;
    // The last line has no line end, so finish() has to read what feed() left over.
    QTest::newRow("a line split across parts, CRLF split too")
        << QList<QByteArray>{"{\"fim\":0,\"resp", "osta\":\"A\"}\r", "\n{\"resposta\":\"B\"}"}
        << QStringList{"A"} << "B" << false;
    QTest::newRow("lone CR ends lines") << QList<QByteArray>{"{\"fim\":0,\"resposta\":\"x\"}\r{\"resposta\":\"y\"}\r"}
                                        << QStringList{"x"} << "y" << false;
    QTest::newRow("JSON text sequence marks") << QList<QByteArray>{"\x1e{\"fim\":0,\"resposta\":\"s\"}\n\x1e{\"resposta\":\"r\"}\n"}
                                              << QStringList{"s"} << "r" << false;
    // The comment, the event field and the [DONE] mark yield neither a status nor an answer, and
    // must not count as broken JSON that spoils the result.
    QTest::newRow("event stream with comments and DONE")
        << QList<QByteArray>{": ping\nevent: message\ndata: {\"resposta\":\"ok\"}\n\n", "data: [DONE]\n"}
        << QStringList{} << "ok" << false;
    QTest::newRow("a status with an empty text calls nothing")
        << QList<QByteArray>{"{\"fim\":0,\"resposta\":\"\"}\n{\"resposta\":\"z\"}\n"} << QStringList{} << "z" << false;
    QTest::newRow("bad JSON lines are skipped") << QList<QByteArray>{"{oops\n{\"resposta\":\"fine\"}\nnot json\n"}
                                                << QStringList{} << "fine" << false;
    QTest::newRow("a later answer replaces an earlier one")
        << QList<QByteArray>{"{\"resposta\":\"first\"}\n{\"resposta\":\"second\"}\n"} << QStringList{} << "second" << false;
    QTest::newRow("a JSON string line is an answer") << QList<QByteArray>{"\"só texto\"\n"} << QStringList{} << "só texto"
                                                     << false;
    // The letter ç is the bytes C3 A7 and the cut falls between them. Decoding each part by itself
    // would fail, so the first byte has to wait for the next part.
    QTest::newRow("a UTF-8 letter split across parts") << QList<QByteArray>{"{\"resposta\":\"a\xc3", "\xa7\xc3\xa3o\"}"}
                                                       << QStringList{} << "ação" << false;
    // The second status has no text and is not shown. Lines were read but none was an answer,
    // which gives "inválida"; the next row, with blank lines alone, gives "vazia".
    QTest::newRow("only statuses") << QList<QByteArray>{"{\"fim\":0,\"resposta\":\"a\"}\n{\"fim\":\"0\"}\n"}
                                   << QStringList{"a"} << "O serviço IA devolveu uma resposta inválida." << true;
    QTest::newRow("empty") << QList<QByteArray>{"\n\n"} << QStringList{} << "O serviço IA devolveu uma resposta vazia."
                           << true;
    // The first line carries an erro of 1 as well, but its fim of 0 makes it a status, so it is
    // shown and the reading goes on to the second line.
    QTest::newRow("an error answer") << QList<QByteArray>{"{\"fim\":0,\"erro\":\"1\",\"resposta\":\"s\"}\n{\"erro\":1,\"erro_texto\":\"Sem dados\"}\n"}
                                     << QStringList{"s"} << "Sem dados" << true;
    QTest::newRow("malformed UTF-8") << QList<QByteArray>{"{\"resposta\":\"\xff\xfe\"}\n"} << QStringList{}
                                     << "A resposta do serviço IA não está em UTF-8 válido." << true;
}

void TestNvAiReader::streamedAnswers() {
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QStringList, statuses);
    QFETCH(QString, text);
    QFETCH(bool, fails);

    QStringList seen;
    NvAiStreamReader reader([&seen](const QString& status) { seen.append(status); });
    QString outcome;
    try {
        for (const QByteArray& part : parts)
            reader.feed(part);
        outcome = reader.finish().text;
        // Reached when nothing was thrown. A failure may come from feed() as well as from
        // finish(), so both calls stand inside the try.
        QVERIFY(!fails);
    } catch (const NvAiException& error) {
        QVERIFY(fails);
        outcome = error.message();
    } catch (const FormatException& error) {
        QVERIFY(fails);
        outcome = error.message();
    }
    QCOMPARE(outcome, text);
    // Compared after failures too: statuses read before the failure must already have reached the
    // callback.
    QCOMPARE(seen, statuses);
}

void TestNvAiReader::wholeBodies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");

    // No line of this body is JSON by itself, so it has to be parsed as one object and not line by
    // line.
    QTest::newRow("pretty-printed object") << "{\n  \"resposta\": \"um\",\n  \"sql\": \"\"\n}\n" << "um" << false;
    QTest::newRow("last answer line wins over statuses after it")
        << "{\"resposta\":\"resp\"}\n{\"fim\":0,\"resposta\":\"status\"}\n" << "resp" << false;
    // The blank after "data:" is optional: the first line has one, the second has none.
    QTest::newRow("data: lines") << "data: {\"fim\":0}\ndata:{\"resposta\":\"d\"}" << "d" << false;
    QTest::newRow("plain text lines") << "olá\nmundo" << "O serviço IA devolveu uma resposta inválida." << true;
    QTest::newRow("blank") << "  \n " << "O serviço IA devolveu uma resposta vazia." << true;
    QTest::newRow("erro 0 is no error") << "{\"erro\":\"0\",\"resposta\":\"ok\"}" << "ok" << false;
    QTest::newRow("erro empty is no error") << "{\"erro\":\"\",\"resposta\":\"ok\"}" << "ok" << false;
    // Without erro_texto the value of erro itself becomes the message, here "1".
    QTest::newRow("erro 1 without its text") << "{\"erro\":1}" << "1" << true;
    // A null resposta counts as absent and does not hide texto.
    QTest::newRow("texto when resposta is null") << "{\"resposta\":null,\"texto\":\"t\"}" << "t" << false;
}

void TestNvAiReader::wholeBodies() {
    QFETCH(QString, body);
    QFETCH(QString, text);
    QFETCH(bool, fails);
    try {
        QCOMPARE(NvAiResponse::fromBody(body).text, text);
        QVERIFY(!fails);
    } catch (const NvAiException& error) {
        QVERIFY(fails);
        QCOMPARE(error.message(), text);
    }
}

void TestNvAiReader::answerFields() {
    const NvAiResponse answer = NvAiResponse::fromBody(
        "{\"resposta\":\"r\",\"sql\":\"SELECT 1\",\"took_ms\":\"350\",\"request_id\":\"abc\","
        "\"chart_spec\":{\"type\":\"bar\",\"data\":[]},\"file_name\":\"a.csv\",\"file_bytes\":\"YQ==\"}");
    QCOMPARE(answer.sql, QStringLiteral("SELECT 1"));
    // A time sent as a string of digits is read as a number.
    QCOMPARE(answer.tookMs, std::optional<qint64>(350));
    QCOMPARE(answer.requestId, QStringLiteral("abc"));
    QVERIFY(answer.chartSpec);
    QCOMPARE(answer.chartSpec->value(QStringLiteral("type")).toString(), QStringLiteral("bar"));
    QCOMPARE(answer.fileName, std::optional<QString>(QStringLiteral("a.csv")));
    // The content stays the Base64 text that was sent; it is not decoded here.
    QCOMPARE(answer.fileBytes, std::optional<QString>(QStringLiteral("YQ==")));
    // A chart sent as a string is not read; a time of 350.0 or 12.5 is no whole number.
    const NvAiResponse other = NvAiResponse::fromBody("{\"resposta\":\"r\",\"took_ms\":350.0,\"chart_spec\":\"{}\"}");
    QVERIFY(!other.tookMs);
    QVERIFY(!other.chartSpec);
    QVERIFY(!other.fileName);
    // The object has no resposta, yet fromBody returns it without throwing: a missing text alone
    // is no failure.
    QVERIFY(!NvAiResponse::fromBody("{\"took_ms\":12.5}").tookMs);
    QCOMPARE(NvAiResponse::fromBody("{\"took_ms\":350}").tookMs, std::optional<qint64>(350));
}

void TestNvAiReader::jsonKeepsNumbersAsWritten_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");  // the text form of member "v", or "invalid"

    QTest::newRow("integer") << "{\"v\":350}" << "350";
    QTest::newRow("real") << "{\"v\":350.0}" << "350.0";
    QTest::newRow("exponent") << "{\"v\":-1.5e3}" << "-1.5e3";
    QTest::newRow("escapes") << "{\"v\":\"a\\\"b\\\\c\\u00e7\\n\"}" << "a\"b\\cç\n";
    // Members keep the order they were written in, which QJsonObject would not do, as it sorts its
    // keys.
    QTest::newRow("nested keeps its order") << "{\"v\":{\"b\":1,\"a\":[true,null]}}" << "{\"b\":1,\"a\":[true,null]}";
    QTest::newRow("leading zero") << "{\"v\":012}" << "invalid";
    QTest::newRow("trailing comma") << "{\"v\":1,}" << "invalid";
    QTest::newRow("text after the value") << "{\"v\":1} x" << "invalid";
    // The brackets balance, 70 arrays inside one object, so the depth alone makes the parser
    // refuse this text.
    QTest::newRow("too deep") << QString(70, u'[').prepend(QStringLiteral("{\"v\":")) + QString(70, u']') + u'}'
                              << "invalid";
}

void TestNvAiReader::jsonKeepsNumbersAsWritten() {
    QFETCH(QString, json);
    QFETCH(QString, text);
    const std::optional<JsonTextValue> value = JsonTextValue::parse(json);
    // The word "invalid" is a marker in this column, so no row can use it as a real value of v.
    if (text == u"invalid") {
        QVERIFY(!value);
        return;
    }
    QVERIFY(value);
    QCOMPARE(value->member(u"v")->text(), text);
}

void TestNvAiReader::plainText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("breaks and blocks") << "<p>Um</p><div>Dois<BR/>Três</div><li>x</li>" << "Um\nDois\nTrês\nx";
    QTest::newRow("tags go") << "<b>negrito</b> e <a href=\"x\">link</a>" << "negrito e link";
    // Tags are removed before entities are decoded, or the decoded <c> would be dropped as a tag.
    // &amp;lt; ends as <, so &amp; is decoded ahead of &lt;.
    QTest::newRow("entities in order") << "a&nbsp;b &lt;c&gt; &quot;d&quot; &#39;e&apos; &amp;lt;" << "a b <c> \"d\" 'e' <";
    QTest::newRow("trimmed") << "  <br>  texto  " << "texto";
}

void TestNvAiReader::plainText() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(NvAiService::plainText(html), text);
}

void TestNvAiReader::earlierQuestions() {
    // The value attribute goes before the label, with either kind of quote and with blanks around
    // the equals sign. An option without it gives its label, entities decoded and line break kept.
    // The third option leaves no trace, as its value is empty and its label repeats the first
    // question; optionx is another tag.
    const QString text = QStringLiteral(
        "<select><option value=\"Vendas\">x</option>\n<OPTION>Clientes &amp;\nfornecedores</OPTION>"
        "<option value=\"\">Vendas</option><optionx>no</optionx><option value = 'Stock'>y</option></select>");
    QCOMPARE(NvAiService::parseTopQuestions(text),
             (QStringList{"Vendas", "Clientes &\nfornecedores", "Stock"}));
}

QTEST_GUILESS_MAIN(TestNvAiReader)
#include "tst_nv_ai_reader.moc"
