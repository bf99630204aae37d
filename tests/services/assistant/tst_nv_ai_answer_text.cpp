/*
 * Runs tables of input and expected output through three text rules: cutting an answer into body
 * and sources, reducing a suggested file name to a bare one, and listing the modules a level may
 * pick. A slot ending in _data fills the rows, and Qt Test then runs the slot of the same name
 * once per row. The names given to QFETCH must match those given to addColumn. Rows share no
 * state, so they can be added or reordered freely.
 */
#include <QTest>

#include "services/assistant/nv_ai_answer_parts.h"
#include "services/assistant/nv_ai_file_name.h"
#include "services/assistant/nv_ai_modules.h"

// What the assistant's page makes of an answer's text and of a suggested file name, and
// which subjects each access level may choose.
class TestNvAiAnswerText : public QObject {
    Q_OBJECT

private slots:
    void sources_data();
    void sources();
    void safeFileName_data();
    void safeFileName();
    void modules_data();
    void modules();
};

void TestNvAiAnswerText::sources_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("sources");

    QTest::newRow("no heading") << "Vendas: 12." << "Vendas: 12." << "";
    // The cut falls right before the heading, so the newline stays in the body, and body plus
    // sources give back the text.
    QTest::newRow("a last line of sources") << "Total 5.\nFontes: vendas 2024" << "Total 5.\n" << "Fontes: vendas 2024";
    QTest::newRow("sources and relevance, any case") << "x FONTE E Relevância : a" << "x " << "FONTE E Relevância : a";
    QTest::newRow("relevance without its accent") << "x fontes  e  relevancia: a" << "x " << "fontes  e  relevancia: a";
    QTest::newRow("references") << "x Referências: y" << "x " << "Referências: y";
    QTest::newRow("a reference without accent") << "x referencia: y" << "x " << "referencia: y";
    QTest::newRow("the first heading splits") << "a Fonte: b Fontes: c" << "a " << "Fonte: b Fontes: c";
    // The colon is what makes a heading: the same word in running text must not cut the answer.
    QTest::newRow("a word without a colon") << "As fontes de receita" << "As fontes de receita" << "";
    QTest::newRow("inside another word") << "Subfontes: x" << "Subfontes: x" << "";
    QTest::newRow("only sources") << "Fontes: tudo" << "" << "Fontes: tudo";
}

void TestNvAiAnswerText::sources() {
    QFETCH(QString, text);
    QFETCH(QString, body);
    QFETCH(QString, sources);
    const NvAiAnswerParts parts = NvAiAnswerParts::fromText(text);
    QCOMPARE(parts.body, body);
    QCOMPARE(parts.sources, sources);
}

void TestNvAiAnswerText::safeFileName_data() {
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("name");

    QTest::newRow("a plain name") << "vendas.csv" << "vendas.csv";
    QTest::newRow("nothing") << "" << "resposta";
    QTest::newRow("blanks") << "   " << "resposta";
    QTest::newRow("up the tree") << "../../etc/passwd" << "passwd";
    QTest::newRow("an absolute path") << "/home/x/.bashrc" << "bashrc";
    QTest::newRow("a Windows path") << "C:\\Temp\\a.bat" << "a.bat";
    // The colon is dropped and not taken as a separator, so the drive letter stays in the name,
    // while the backslashes of the row above cut the whole path away.
    QTest::newRow("a drive alone") << "C:a.txt" << "Ca.txt";
    // Nothing follows the last slash, so the fallback name is used and not the folder's.
    QTest::newRow("a folder at the end") << "dados/" << "resposta";
    QTest::newRow("dots alone") << ".." << "resposta";
    QTest::newRow("a dot alone") << "." << "resposta";
    QTest::newRow("double dots inside") << "a..b....csv" << "a.b.csv";
    QTest::newRow("control characters") << QString::fromUtf8("re\x01la\ttório\r\n.csv") << QString::fromUtf8("relatório.csv");
    QTest::newRow("a stream name") << "a.txt:zone" << "a.txtzone";
}

void TestNvAiAnswerText::safeFileName() {
    QFETCH(QString, suggested);
    QFETCH(QString, name);
    QCOMPARE(NvAiFileName::safeBaseName(suggested), name);
}

void TestNvAiAnswerText::modules_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("start");

    QTest::newRow("level 1") << "1" << QStringList{"Administrador", "Administrativo", "Geral", "Clientes"} << "Administrador";
    QTest::newRow("level 2") << "2" << QStringList{"Administrativo", "Clientes", "Geral"} << "Administrativo";
    QTest::newRow("no level") << "" << QStringList{"Geral"} << "Geral";
    // The level is matched without trimming: "0 " is not "0" and gets what an empty level gets.
    QTest::newRow("a level with a blank") << "0 " << QStringList{"Geral"} << "Geral";
}

void TestNvAiAnswerText::modules() {
    QFETCH(QString, level);
    QFETCH(QStringList, codes);
    QFETCH(QString, start);
    QStringList allowed;
    for (const NvAiModule& module : NvAiModule::allowed(level))
        allowed.append(module.code);
    QCOMPARE(allowed, codes);
    QCOMPARE(NvAiModule::startCode(level), start);
    // No row holds an administrator level. The checks of level 0 below do not depend on the row
    // and simply run again with each one.
    QVERIFY(!NvAiModule::isAdministrator(level));
    QCOMPARE(NvAiModule::allowed(QStringLiteral("0")).size(), 21);
    QCOMPARE(NvAiModule::startCode(QStringLiteral("0")), QStringLiteral("O"));
}

QTEST_GUILESS_MAIN(TestNvAiAnswerText)
#include "tst_nv_ai_answer_text.moc"
