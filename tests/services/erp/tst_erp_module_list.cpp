#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "hostile_texts.h"
#include "models/workspace_module_model.h"
#include "screen_test_setup.h"
#include "services/erp/erp_module_list.h"
#include "services/erp/erp_modules.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

// `count` rows; the first carries "Total" when `total` is not empty.
QList<Row> rows(int count, const QString& total = QString()) {
    // Codigo counts from "1" in each list made here, so a page appended to earlier rows repeats
    // their codes. The case of 50 rows plus 20 expects 70, which also shows that rows with an
    // equal Codigo are not dropped.
    QList<Row> list;
    for (int i = 0; i < count; ++i) {
        Row row{{QStringLiteral("Codigo"), QString::number(i + 1)}};
        // With a count of 0 there is no first row, so a `total` passed along would go nowhere.
        if (i == 0 && !total.isEmpty())
            row.insert(QStringLiteral("Total"), total);
        list.append(row);
    }
    return list;
}

}  // namespace

// Lets QTest carry these types in data columns and hand them back through QFETCH. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(ErpModuleList::Failure)

// The module lists without widgets: the cells their columns show, the rows and total of
// an answer, what a failure means and the request each module sends.
class TestErpModuleList : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared, initTestCase() once before the rest,
    // and calls a slot ending in _data to fill the table of its namesake. A helper must not be
    // declared here, or it would run as a test.
    void initTestCase();
    void cells_data();
    void cells();
    void toolTipsShowOutsideTextAsPlainText_data();
    void toolTipsShowOutsideTextAsPlainText();
    void answers_data();
    void answers();
    void failures_data();
    void failures();
    void requests_data();
    void requests();

private:
    // The directory is deleted with the test object, so what is written there lasts for the whole
    // run. Members are destroyed in reverse order, the certificate before its directory.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
};

void TestErpModuleList::initTestCase() {
    // requests() later listens with this same m_certificate, so trust has to be set up before the
    // first connection.
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestErpModuleList::cells_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("label");  // of the module's column
    QTest::addColumn<QString>("shown");

    // Copied into ints because QTest checks the type of a streamed value against its column: an
    // enum value streamed straight into addColumn<int> would be rejected. The int(...) casts
    // further down serve the same purpose.
    const int search = ErpModules::documentSearch;
    const int entities = ErpModules::entities;
    const int catalog = ErpModules::catalog;
    const int account = ErpModules::currentAccount;
    // The three search cases fix the order of keys: Valor_Total, then Valor, then Total. Here all
    // three are present and "408,99" must win; taking Total first would show 13 as if it were
    // money.
    QTest::newRow("search Total shows the document's amount, not the count of results")
        << search << Row{{"Total", "13"}, {"Valor_Total", "408,99"}, {"Valor", "1,00"}} << "Total"
        << "408,99";
    QTest::newRow("search Total shows Valor without a Valor_Total")
        << search << Row{{"Total", "13"}, {"Valor", "12,50"}} << "Total"
        << "12,50";
    QTest::newRow("search Total falls back to Total") << search << Row{{"Total", "7"}} << "Total"
                                                      << "7";
    QTest::newRow("an entity code with blanks and line breaks around it is trimmed")
        << entities << Row{{"Codigo", "\n\t C000 \n"}} << QStringLiteral("Código") << "C000";
    QTest::newRow("an entity name with line breaks around it is trimmed")
        << entities << Row{{"Descricao", "\r\n Ana Silva\t"}, {"Nome", "Outra"}} << "Nome"
        << "Ana Silva";
    // Descricao is there, so it is chosen and trimmed to "", and "Outra" is never looked at. The
    // catalogue's code column, tested below, works the other way: a blank Referencia is passed
    // over and Codigo gives "A1".
    QTest::newRow("an entity's present but blank key still wins over the next")
        << entities << Row{{"Descricao", " \n "}, {"Nome", "Outra"}} << "Nome"
        << "";
    QTest::newRow("an Activo of the single letter S shows Não") << catalog << Row{{"Activo", "S"}} << "Ativo"
                                                                << "Não";
    QTest::newRow("an Activo of SIM in capitals shows Sim") << catalog << Row{{"Activo", "SIM"}} << "Ativo"
                                                            << "Sim";
    // Categories label this column "Activo" and the catalogue "Ativo". cells() finds a column by
    // its exact label, so the two spellings can't be swapped.
    QTest::newRow("an empty Activo shows Não")
        << int(ErpModules::categories) << Row{{"Activo", ""}} << "Activo"
        << "Não";
    QTest::newRow("the first key with a value, trimmed")
        << catalog << Row{{"Referencia", "  "}, {"Codigo", " A1 "}} << "Código"
        << "A1";
    QTest::newRow("a catalogue price sent with a point shows with a comma")
        << catalog << Row{{"Preco_Venda", "15.67"}} << QStringLiteral("Preço Venda") << "15,67";
    QTest::newRow("a catalogue price stored as typed, with a comma, keeps it")
        << catalog << Row{{"Preco_Venda", "1,25"}} << QStringLiteral("Preço Venda") << "1,25";
    // Thousands are grouped with a no-break space (U+00A0), so an ordinary space in the expected
    // text would fail. The four decimals stay as they are: a price is not rounded to cents.
    QTest::newRow("a catalogue price of the Preco key, grouped, four decimals")
        << catalog << Row{{"Preco", "1234.5678"}} << QStringLiteral("Preço Venda")
        << QStringLiteral("1\u00A0234,5678");
    QTest::newRow("an unreadable catalogue price as it came")
        << catalog << Row{{"Preco_Venda", "sob consulta"}} << QStringLiteral("Preço Venda") << "sob consulta";
    // Document money isn't reformatted: "1234.5" stays as it is, whereas a current-account
    // subtotal of -1234.5 becomes "-1 234,50".
    QTest::newRow("document money as the back office sent it")
        << int(ErpModules::documents) << Row{{"Valor_Total", "1234.5"}} << "Total"
        << "1234.5";
    QTest::newRow("a current-account subtotal of zero is an empty cell")
        << account << Row{{"Subtotal", "0.0000"}} << "Subtotal"
        << "";
    QTest::newRow("a negative current-account subtotal in the Portuguese format")
        << account << Row{{"Subtotal", "-1234.5"}} << "Subtotal" << QStringLiteral("-1\u00A0234,50");
    // As a double, 1.005 is slightly less than 1.005 and would round to 1,00. Getting 1,01 takes
    // arithmetic on the decimal digits themselves.
    QTest::newRow("a current-account tie rounds away from zero, exactly")
        << account << Row{{"Subtotal", "1.005"}} << "Subtotal" << QStringLiteral("1,01");
    // A comma is not read as a decimal sign here, so "12,5" is passed through unchanged instead of
    // becoming "12,50".
    QTest::newRow("an unreadable current-account amount is kept")
        << account << Row{{"Valor_Debito", "12,5"}} << "Débito"
        << "12,5";
}

void TestErpModuleList::cells() {
    QFETCH(int, module);
    QFETCH(Row, row);
    QFETCH(QString, label);
    QFETCH(QString, shown);

    // Kept in a local so that both iterators belong to one list and stay valid while `column` is
    // used.
    const QList<WorkspaceTableColumn> columns = ErpModules::columns(module);
    const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                     [&](const WorkspaceTableColumn& c) { return c.label == label; });
    // QVERIFY leaves the function when it fails, so the end iterator is never dereferenced below.
    QVERIFY(column != columns.cend());
    QCOMPARE(WorkspaceModuleModel::tableValue(module, row, *column), shown);
}

void TestErpModuleList::toolTipsShowOutsideTextAsPlainText_data() {
    TestSupport::addHostileTextRows("text");
}

// Every module list shows its cells' texts as tooltips: a name typed in the back office is
// never read as markup (an <img> would make the client open a local file).
void TestErpModuleList::toolTipsShowOutsideTextAsPlainText() {
    QFETCH(QString, text);
    for (const int module : {int(ErpModules::entities), int(ErpModules::catalog), int(ErpModules::documents)}) {
        WorkspaceModuleModel model;
        model.setColumns(module, ErpModules::columns(module));
        Row row;
        // A column may look under several keys. Filling each of them puts the text in the cell
        // whichever key the column picks.
        for (const WorkspaceTableColumn& column : model.columns()) {
            for (const QString& key : column.keys)
                row.insert(key, text);
        }
        model.setRows({row});
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex index = model.index(0, column);
            // The tooltip is held against the displayed text and not against `text`, because some
            // columns trim or reformat what they are given.
            const QString shown = model.data(index, Qt::DisplayRole).toString();
            QString why;
            QVERIFY2(TestSupport::showsAsPlainText(model.data(index, Qt::ToolTipRole).toString(), shown, &why),
                     qPrintable(QStringLiteral("module %1, column %2: %3").arg(module).arg(column).arg(why)));
        }
    }
}

void TestErpModuleList::answers_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QList<Row>>("answer");
    QTest::addColumn<int>("previous");  // rows already shown
    QTest::addColumn<bool>("more");
    QTest::addColumn<bool>("countShown");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("total");

    const int entities = ErpModules::entities;
    QTest::newRow("the first row's Total") << entities << rows(50, "120") << 0 << false << false << 50 << 120;
    QTest::newRow("a Total with blanks around it") << entities << rows(3, " 9 ") << 0 << false << false << 3 << 9;
    // "12,5" is no whole number, so the total falls back to the number of rows, 2.
    QTest::newRow("an unreadable Total counts the answer") << entities << rows(2, "12,5") << 0 << false << false
                                                           << 2 << 2;
    QTest::newRow("no Total counts the answer") << entities << rows(30) << 0 << false << false << 30 << 30;
    QTest::newRow("a next page appends") << entities << rows(20, "70") << 50 << true << false << 70 << 70;
    // An empty answer has no first row to carry a Total. The total must then be the 50 rows on
    // screen and not the 0 rows of the answer.
    QTest::newRow("an empty next page counts the rows shown") << entities << rows(0) << 50 << true << false << 50
                                                              << 50;
    // With countShown set, the Total of 137 is ignored and the 4 rows are counted. The current
    // account does the same without the flag.
    QTest::newRow("a chosen document type counts the rows shown")
        << int(ErpModules::documents) << rows(4, "137") << 0 << false << true << 4 << 4;
    QTest::newRow("the current account counts the rows shown")
        << int(ErpModules::currentAccount) << rows(5, "99") << 0 << false << false << 5 << 5;
    // 25 rows are cut to 20 and the Total of 100 is capped at 20 too, so the total never promises
    // rows that the list won't show.
    QTest::newRow("the catalogue keeps 20 rows and reports at most 20")
        << int(ErpModules::catalog) << rows(25, "100") << 0 << false << false << 20 << 20;
    QTest::newRow("the catalogue reports fewer when fewer are found")
        << int(ErpModules::catalog) << rows(5, "5") << 0 << false << false << 5 << 5;
}

void TestErpModuleList::answers() {
    QFETCH(int, module);
    QFETCH(QList<Row>, answer);
    QFETCH(int, previous);
    QFETCH(bool, more);
    QFETCH(bool, countShown);
    QFETCH(int, shown);
    QFETCH(int, total);

    const QList<Row> before = rows(previous);
    const ErpModuleList::Page page = ErpModuleList::apply(module, answer, answer, before, more, countShown);
    QCOMPARE(page.shown.size(), shown);
    QCOMPARE(page.total, total);
    // A next page may only add at the end: the earlier rows must still be there, unchanged and in
    // order.
    if (more)
        QCOMPARE(page.shown.mid(0, previous), before);
    // `added` is exactly the new part of `shown`. With 50 rows before and 20 appended that is
    // everything from index 50; for a first page it is the whole list, so the catalogue's cut to
    // 20 has to apply to `added` as well.
    QCOMPARE(page.shown.mid(more ? previous : 0), page.added);
}

void TestErpModuleList::failures_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<ErpModuleList::Failure>("failure");

    using F = ErpModuleList::Failure;
    const int entities = ErpModules::entities;
    // The code decides, together with the module: ACTION_UNKNOWN means NotOffered for entities but
    // is Shown for the current account. The message plays no part, as the two "não disponível"
    // cases confirm.
    QTest::newRow("ACTION_UNKNOWN: the module is not offered")
        << entities << "Ação desconhecida." << "ACTION_UNKNOWN" << F::NotOffered;
    QTest::newRow("a text saying não disponível is an error like any other")
        << entities << "Serviço não disponível." << "Erro_Servico" << F::Shown;
    QTest::newRow("não disponível without a code of its own is shown too")
        << int(ErpModules::documentSearch) << "Pesquisa não disponível neste momento." << "SERVICE_ERROR"
        << F::Shown;
    QTest::newRow("ACTION_UNKNOWN in the current account is shown")
        << int(ErpModules::currentAccount) << "Ação desconhecida." << "ACTION_UNKNOWN" << F::Shown;
    QTest::newRow("SESSION_INVALID ends the session")
        << entities << "Sessão inválida." << "SESSION_INVALID" << F::SessionEnded;
    QTest::newRow("another back-office error is shown")
        << entities << "Falha ao ler as entidades." << "Erro_Leitura" << F::Shown;
}

void TestErpModuleList::failures() {
    QFETCH(int, module);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(ErpModuleList::Failure, failure);

    QCOMPARE(ErpModuleList::failureOf(module, NorvaneException(message, code, true)), failure);
}

void TestErpModuleList::requests_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Row>("fields");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("query");  // as sent
    QTest::addColumn<bool>("answered");  // the demo data has rows for it

    QTest::newRow("home: a query of the text")
        << int(ErpModules::home) << "" << Row{} << 0 << "Home.Read"
        << "" << true;
    QTest::newRow("customers: an execute with the text and the limit")
        << int(ErpModules::entities) << "silva" << Row{{"Limite", "50"}} << 0 << "Entity.Query"
        << "silva" << true;
    // A filter is passed in but an empty Query is expected, so text left over from another module
    // can't narrow the categories.
    QTest::newRow("categories: the text is not sent")
        << int(ErpModules::categories) << "ignored" << Row{} << 0 << "Category.Query"
        << "" << true;
    QTest::newRow("documents: the second page")
        << int(ErpModules::documents) << "" << Row{{"Ver", "<Todos>"}} << 1 << "Document.Query"
        << "" << true;
}

void TestErpModuleList::requests() {
    QFETCH(int, module);
    QFETCH(QString, filter);
    QFETCH(Row, fields);
    QFETCH(int, page);
    QFETCH(QString, action);
    QFETCH(QString, query);
    QFETCH(bool, answered);

    StandInBackOffice backOffice;
    installErpDemoActions(backOffice);
    QVERIFY(backOffice.listen(m_certificate));
    auto service = std::make_unique<NorvaneService>();
    service->endpoint = backOffice.endpoint();
    const NorvaneSession session = TestSupport::soloSession(backOffice);

    // waitFor() returns when the read has finished, so the request has been recorded by the time
    // it is looked up, and `service`, passed as a bare pointer, outlives the read.
    const QList<Row> answer = TestSupport::waitFor(
        ErpModuleList::read(service.get(), session, module, filter, fields, page));
    QCOMPARE(!answer.isEmpty(), answered);
    const ReceivedRequest request = TestSupport::lastRequestOf(backOffice, action);
    QCOMPARE(request.action, action);
    QCOMPARE(request.content.value(u"Query"), query);
    // Page is expected for the first page too, as "0"; it is not left out.
    QCOMPARE(request.content.value(u"Page"), QString::number(page));
    for (const Row::Field& field : fields)
        QCOMPARE(request.content.value(field.first), field.second);
}

// Starts a QCoreApplication without a GUI, which gives the network and the coroutines their event
// loop and lets the test run without a display.
QTEST_GUILESS_MAIN(TestErpModuleList)
#include "tst_erp_module_list.moc"
