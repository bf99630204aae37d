/*
 * Drives the workspace window as a user would, against a scripted back office, and checks both
 * what is on screen and which requests were sent. `init` gives each test row a fresh back office;
 * the test then calls `enter`, which signs in and leaves the workspace ready for `choose`,
 * `search` and direct clicks. A scripted reply has to be in place before the action that triggers
 * its request, and a signal spy before the action that ends in its signal. Loads run through the
 * event loop, so checks wait until `settled`, except where a state must change with the click
 * itself.
 */
#include <QAbstractItemModelTester>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QTimerEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/preferences_store.h"
#include "screen_test_support.h"
#include "screens/embedded_pos_screen.h"
#include "screens/login_screen.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_dashboard.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "screens/workspace_tool_page.h"
#include "services/base/norvane_config.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_finance_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

// `init` sets up the back office with this password and `enter` signs in with it, so both have to
// use the same constant.
const QString kPassword = QStringLiteral("segredo-solo");

using TestSupport::errorRow;
using TestSupport::rowsReply;

// `count` entity rows; the first carries "Total" when `total` is not negative.
QList<Row> entityRows(int count, int total = -1, const QString& prefix = QStringLiteral("E")) {
    QList<Row> rows;
    for (int i = 0; i < count; ++i) {
        // Codes count from 1: with the prefix "ART" the first row is "ART1", "Entidade 1". A
        // prefix of its own lets a test recognise these rows later, as the late answer does with
        // "ATRASADA".
        Row row{{QStringLiteral("Codigo"), prefix + QString::number(i + 1)},
                {QStringLiteral("Nome"), QStringLiteral("Entidade %1").arg(i + 1)}};
        // A total of 0 is still written; the default of -1 leaves the field out altogether.
        // `entityRows(50, 120)` puts "120" on the first row and nothing on the other 49.
        if (i == 0 && total >= 0)
            row.insert(QStringLiteral("Total"), QString::number(total));
        rows.append(row);
    }
    return rows;
}

using TestSupport::typeText;

// Runs out a single-shot timer now, as if its interval had passed.
void fire(QTimer& timer) {
    // QTimer reacts to a timer event that carries its own id: a single-shot timer stops and then
    // emits its timeout. `sendEvent` delivers at once and does not take ownership, so the event
    // can live on the stack and directly connected slots have run when this function returns.
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(&timer, &event);
}

using Script = std::pair<QString, ScriptedReply>;
using Scripts = QList<Script>;

}  // namespace

// Lets a list of scripted replies travel through a QTest data column, which stores its values by
// meta type. The aliases are needed here: the macro would read the comma inside the `std::pair` as
// a separator between its arguments.
Q_DECLARE_METATYPE(Scripts)

class TestWorkspaceScreen : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    // QTest runs this before every data row, not once per function, so no script, request or
    // session carries over from one row to the next.
    void init();
    void cleanup();

    // QTest pairs a `_data` slot with the test of the same name and runs that test once per row
    // added, so the two names have to change together.
    void listLoads_data();
    void listLoads();
    void staleAnswersAreDropped_data();
    void staleAnswersAreDropped();
    void typingIsDebounced();
    void pagesWithLoadMore();
    void failedLoadMoreKeepsTheRows();
    void sessionEnd_data();
    void sessionEnd();
    void userJourney();
    void posPage_data();
    void posPage();
    void toolPages_data();
    void toolPages();
    void topBarAtWidth_data();
    void topBarAtWidth();
    void recordFormStandsInForTheList();
    void cellsAsShown_data();
    void cellsAsShown();
    void modulesAtWindowSizes_data();
    void modulesAtWindowSizes();

private:
    // Logs in as a user would and waits for the workspace's first load.
    WorkspaceScreen* enter(QSize size = QSize(1280, 800));
    // Picks a module in the drawer and waits until its list has settled.
    void choose(int module, bool waitForList = true);
    // Types into the search field and waits for the debounced load.
    bool search(const QString& text);
    // Also false once the workspace is gone, so a wait on it times out and fails instead of
    // reading a deleted screen.
    bool settled() const { return m_workspace && !m_workspace->isLoading(); }
    // Tests that check an absolute number clear the request log first; the others take the count
    // before an action and expect it to grow by one.
    int requestsOf(const QString& action) const;
    ReceivedRequest lastRequestOf(const QString& action) const;
    template <typename T>
    T* find(const char* name) const {
        // Searches the window's whole tree and gives null when the name or the type does not
        // match. The back button of a tool page or of the point of sale is looked up on that page
        // instead, so that the button found belongs to it.
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    bool visible(const char* name) const {
        // Qt reports a widget as visible only when all its parents are too, so hiding a panel
        // hides every name inside it. A name that does not exist counts as not visible.
        QWidget* widget = find<QWidget>(name);
        return widget && widget->isVisible();
    }
    QWidget* currentPage() const { return m_stack->currentWidget(); }
    void saveScreenshot(const QString& name);

    // Kept because the login screen outlives the workspace: tests watch its `loginFinished` and
    // check that it is the current page again after a logout or the end of a session.
    LoginScreen* m_login = nullptr;
};

void TestWorkspaceScreen::initTestCase() {
    trustCertificate();
}

void TestWorkspaceScreen::init() {
    // The order matters: the finance actions are installed on the back office just created, and
    // listening comes last, so that every action is in place before a first request can arrive.
    newBackOffice();
    installFinanceActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
}

void TestWorkspaceScreen::cleanup() {
    // Cleared along with the window, so that the pointer set by one test is not left for the next.
    m_login = nullptr;
    closeAll();
}

WorkspaceScreen* TestWorkspaceScreen::enter(QSize size) {
    m_login = new LoginScreen(m_service.get());
    // Null when the sign-in fails, and below also when the first load has not ended. Tests wrap
    // the call in `QVERIFY`, which stops them before they touch a workspace that is not there.
    if (!signIn(size, kPassword, m_login))
        return nullptr;
    return settled() ? m_workspace.data() : nullptr;
}

void TestWorkspaceScreen::choose(int module, bool waitForList) {
    QTest::mouseClick(find<QToolButton>("menuButton"), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>("drawer");
    // `isOpen` has to change with the click itself and is checked directly; the drawer's
    // visibility follows later and is waited for. The same holds in reverse when an entry is
    // clicked and the drawer closes.
    QVERIFY(drawer->isOpen());
    QTRY_VERIFY(drawer->isVisible());
    QPushButton* entry = drawer->entry(module);
    QVERIFY(entry);
    QTest::mouseClick(entry, Qt::LeftButton);
    QVERIFY(!drawer->isOpen());
    QTRY_VERIFY(!drawer->isVisible());
    // Passing false leaves the module while its load is still running. The catalogue needs this in
    // the stale answer test, where waiting for the list would run past the moment to be checked.
    if (waitForList)
        QTRY_VERIFY(settled());
}

bool TestWorkspaceScreen::search(const QString& text) {
    // The spy is set up before typing so that no signal is missed. The wait of up to 3 seconds
    // covers the debounce and the answer together, and the result is false when the time runs out
    // or another load is still going. Typing adds to what the field holds: "n" after "a" searches
    // for "an".
    QSignalSpy finished(m_workspace.data(), &WorkspaceScreen::loadFinished);
    typeText(find<QLineEdit>("searchField"), text);
    return finished.wait(3000) && settled();
}

int TestWorkspaceScreen::requestsOf(const QString& action) const {
    return TestSupport::requestsOf(*m_backOffice, action);
}

ReceivedRequest TestWorkspaceScreen::lastRequestOf(const QString& action) const {
    return TestSupport::lastRequestOf(*m_backOffice, action);
}

void TestWorkspaceScreen::saveScreenshot(const QString& name) {
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), name + QStringLiteral(".png")));
}

// --- the list loader ------------------------------------------------------------------

void TestWorkspaceScreen::listLoads_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<Scripts>("scripts");
    QTest::addColumn<QString>("typed");    // typed into the search field after the module has settled
    QTest::addColumn<QString>("action");   // the list's action
    QTest::addColumn<int>("requests");     // of that action, from entering the module on
    QTest::addColumn<QString>("message");  // the centred text, "" when none is shown
    QTest::addColumn<QString>("error");    // the error card's text, "" when none is shown
    QTest::addColumn<QString>("count");    // the result line, "" when the list is not shown
    QTest::addColumn<bool>("loadMore");

    const QString entities = QStringLiteral("Entity.Query");
    const QString askFilter = QStringLiteral("Indique um filtro para pesquisar.");
    const QString noResults = QStringLiteral("Sem resultados para esta consulta.");

    // The blanks are dropped and a lone % is refused as a filter, so no request leaves. The
    // refusal appears in the error card, not as the centred text, and it must still emit
    // `loadFinished`, since `search` waits for that signal.
    QTest::newRow("a search of % with blanks around it sends nothing and says why")
        << int(WorkspaceModules::entities) << Scripts{} << " % " << entities << 0 << ""
        << "Indique um filtro válido para pesquisar."
        << "" << false;
    // 50 rows are shown and 120 are announced, so there is more to load. The expected count is
    // left empty because the entities list has its own header in place of the result line; an
    // empty count skips that comparison.
    QTest::newRow("a first page of 50 rows of a total of 120 offers Carregar mais")
        << int(WorkspaceModules::entities) << Scripts{{entities, rowsReply(entityRows(50, 120))}} << "ent"
        << entities << 1 << ""
        << ""
        << "" << true;
    // Without a Total the 30 rows received are taken as the whole result, so nothing is left to
    // load.
    QTest::newRow("rows without Total count themselves and offer no further page")
        << int(WorkspaceModules::entities) << Scripts{{entities, rowsReply(entityRows(30))}} << "ent"
        << entities << 1 << ""
        << ""
        << "" << false;
    // "12,5" is no whole number, so the total falls back to the two rows received and the line
    // reads "2 de 2".
    QTest::newRow("an unreadable Total counts the rows")
        << int(WorkspaceModules::documentSearch)
        << Scripts{{QStringLiteral("Document.Search"),
                    rowsReply({Row{{"Documento", "1"}, {"Total", "12,5"}}, Row{{"Documento", "2"}}})}}
        << "1" << QStringLiteral("Document.Search") << 1 << ""
        << ""
        << "2 de 2 resultados" << false;
    QTest::newRow("the document search with an empty field sends nothing and asks for a filter")
        << int(WorkspaceModules::documentSearch) << Scripts{} << "" << QStringLiteral("Document.Search") << 0
        << askFilter << ""
        << "" << false;
    // This code is the exception among the errors: it gives the centred "no results" text and no
    // error card. The next row shows that the code decides and not the wording: a text saying that
    // the service is not available, under another code, stays an error.
    QTest::newRow("ACTION_UNKNOWN in the document search shows an empty list")
        << int(WorkspaceModules::documentSearch)
        << Scripts{{QStringLiteral("Document.Search"),
                    ScriptedReply::errorRow(errorRow("Ação desconhecida.", "ACTION_UNKNOWN"))}}
        << "100" << QStringLiteral("Document.Search") << 1 << noResults << ""
        << "" << false;
    QTest::newRow("a back-office message saying não disponível shows its error, not an empty list")
        << int(WorkspaceModules::entities)
        << Scripts{{entities, ScriptedReply::errorRow(errorRow("Serviço não disponível.", "Erro_Servico"))}}
        << "ana" << entities << 1 << ""
        << "Serviço não disponível."
        << "" << false;
    QTest::newRow("another back-office error shows the error card")
        << int(WorkspaceModules::entities)
        << Scripts{{entities,
                    ScriptedReply::errorRow(errorRow("Falha ao ler as entidades.", "Erro_Leitura"))}}
        << "ana" << entities << 1 << ""
        << "Falha ao ler as entidades."
        << "" << false;
    // The card shows a general text here; the fault's own "Erro_Base_Dados" does not reach the
    // user. Error rows differ, as their message is shown word for word.
    QTest::newRow("a SOAP fault shows the error card")
        << int(WorkspaceModules::entities)
        << Scripts{{entities, ScriptedReply::fault(QStringLiteral("Erro_Base_Dados"))}} << "ana" << entities
        << 1 << ""
        << "Erro ao processar resposta do servidor"
        << "" << false;
    QTest::newRow("categories load with an empty field; nothing found reads Sem resultados")
        << int(WorkspaceModules::categories) << Scripts{{QStringLiteral("Category.Query"), rowsReply({})}}
        << "" << QStringLiteral("Category.Query") << 1 << noResults << ""
        << "" << false;
    // Nothing is scripted, so the answer comes from the back office's own demo documents: the
    // first 50 of 137.
    QTest::newRow("documents load with an empty field")
        << int(WorkspaceModules::documents) << Scripts{} << "" << QStringLiteral("Document.Query") << 1 << ""
        << ""
        << "50 de 137 resultados" << true;
    // An empty category list leaves the catalogue with no category to choose. With the field empty
    // as well there is no filter at all, so the catalogue's own query is never sent.
    QTest::newRow("the catalogue without a category or a search sends nothing")
        << int(WorkspaceModules::catalog) << Scripts{{QStringLiteral("Category.Query"), rowsReply({})}} << ""
        << QStringLiteral("Catalog.Query") << 0 << askFilter << ""
        << "" << false;
    // Here the categories are not scripted, so the demo ones provide a chosen category and the
    // query goes out with nothing typed. Of the 25 rows answered 20 are kept, and the announced
    // 100 is ignored: the line reads "20 de 20" and no further page is offered.
    QTest::newRow("the catalogue keeps 20 rows and offers no further page")
        << int(WorkspaceModules::catalog)
        << Scripts{{QStringLiteral("Catalog.Query"), rowsReply(entityRows(25, 100, QStringLiteral("ART")))}}
        << "" << QStringLiteral("Catalog.Query") << 1 << ""
        << ""
        << "20 de 20 resultados" << false;
    // Before a search it says what to do rather than that nothing was found.
    QTest::newRow("the current account without a customer sends nothing")
        << int(WorkspaceModules::currentAccount) << Scripts{} << "" << QStringLiteral("CurrentAccount.Query")
        << 0 << QStringLiteral("Escolha o cliente, a morada e o período e prima «Pesquisar».") << ""
        << "" << false;
    // Signing in already loads the home module, but the log is cleared after that, so the one
    // request counted comes from choosing it again in the drawer.
    QTest::newRow("an empty home reads Sem dados.")
        << int(WorkspaceModules::home) << Scripts{{QStringLiteral("Home.Read"), rowsReply({})}} << ""
        << QStringLiteral("Home.Read") << 1 << "Sem dados."
        << ""
        << "" << false;
}

// What each module's list shows for the answers a back office may give, and which
// searches never reach it.
void TestWorkspaceScreen::listLoads() {
    QFETCH(int, module);
    QFETCH(Scripts, scripts);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(int, requests);
    QFETCH(QString, message);
    QFETCH(QString, error);
    QFETCH(QString, count);
    QFETCH(bool, loadMore);

    QVERIFY(enter());
    // Clearing and scripting come after the sign-in, so that its first load is neither counted nor
    // given a reply meant for the test. They come before `choose`, because some modules load as
    // soon as they are entered.
    m_backOffice->clearRequests();
    for (const auto& [key, reply] : scripts)
        m_backOffice->script(key, reply);
    choose(module);
    // With nothing typed the search is left out altogether, so the row shows what entering the
    // module does by itself.
    if (!typed.isEmpty())
        QVERIFY(search(typed));

    QCOMPARE(requestsOf(action), requests);
    QCOMPARE(visible("listMessage"), !message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(find<QLabel>("listMessage")->text(), message);
    // The card's text and its retry button appear and disappear together.
    QCOMPARE(visible("errorText"), !error.isEmpty());
    QCOMPARE(visible("retryButton"), !error.isEmpty());
    if (!error.isEmpty()) {
        QCOMPARE(find<QLabel>("errorText")->text(), error);
        QCOMPARE(m_workspace->errorText(), error);
    }
    if (!count.isEmpty())
        QCOMPARE(find<QLabel>("resultCount")->text(), count);
    QCOMPARE(visible("loadMore"), loadMore);
    // The page size travels with the request, so the 50 rows are also what the back office is
    // asked for.
    if (requests > 0 && action == u"Entity.Query")
        QCOMPARE(lastRequestOf(action).content.value(u"Limite"), QStringLiteral("50"));
}

void TestWorkspaceScreen::staleAnswersAreDropped_data() {
    QTest::addColumn<QString>("then");  // what the user does while the first answer is on its way
    QTest::addColumn<int>("module");    // the module shown at the end

    QTest::newRow("another keystroke") << "key" << int(WorkspaceModules::entities);
    QTest::newRow("a change to Categorias") << "Categorias" << int(WorkspaceModules::categories);
    QTest::newRow("a change to the catalogue, whose categories load first")
        << "Catálogo" << int(WorkspaceModules::catalog);
    // No new load takes the place of the pending one here, so the change of module alone has to
    // make its answer void.
    QTest::newRow("a change to Conta Corrente, which loads nothing")
        << "Conta Corrente" << int(WorkspaceModules::currentAccount);
    QTest::newRow("a change to Dívida / Recibo, which shows its own view")
        << "Dívida / Recibo" << int(WorkspaceModules::debtReceipt);
}

// An answer overtaken by a later search or a module change never reaches the screen.
void TestWorkspaceScreen::staleAnswersAreDropped() {
    QFETCH(QString, then);
    QFETCH(int, module);

    QVERIFY(enter());
    choose(WorkspaceModules::entities);
    m_backOffice->clearRequests();
    // The first search is answered late, with rows no later answer has.
    m_backOffice->script(QStringLiteral("Entity.Query"),
                         rowsReply(entityRows(3, -1, QStringLiteral("ATRASADA")), 900));
    // Typed without `search`, which would wait for the answer; the test has to go on while that
    // answer is held back for 900 ms.
    typeText(find<QLineEdit>("searchField"), QStringLiteral("a"));
    // The request must have arrived before the user does anything else. A second key typed earlier
    // would only restart the debounce, and there would be no overtaken answer to drop.
    QTRY_COMPARE(requestsOf(QStringLiteral("Entity.Query")), 1);

    if (then == u"key") {
        QVERIFY(search(QStringLiteral("n")));
        QCOMPARE(lastRequestOf(QStringLiteral("Entity.Query")).content.value(u"Query"), QStringLiteral("an"));
    } else {
        const bool categoriesFirst = module == WorkspaceModules::catalog;
        // The categories take 2000 ms and the late answer 900 ms, so the late rows arrive while
        // the catalogue is still loading, when they could most easily be taken for its own.
        if (categoriesFirst)
            m_backOffice->script(QStringLiteral("Category.Query"), ScriptedReply::delayed(2000));
        choose(module, !categoriesFirst);
        // A change of module empties the search field, so the old text does not filter the new
        // list.
        QCOMPARE(find<QLineEdit>("searchField")->text(), QString());
    }
    // Taken before the late answer is due. For the catalogue this is a list still loading, which
    // is why its rows are not compared with this copy at the end.
    const QList<Row> settledRows = m_workspace->rows();
    // An empty list passes, which suits the modules that show no rows at all.
    const auto noLateRows = [this] {
        for (const Row& row : m_workspace->rows()) {
            if (row.value(u"Codigo").startsWith(u"ATRASADA"))
                return false;
        }
        return true;
    };
    // Past the late answer, which comes while the catalogue still waits for its categories.
    flushErpRequests(*m_backOffice, *m_service, m_workspace->session(), 1000);
    // Checked twice: here, once the 900 ms have passed, and again below when the module's own load
    // has ended, in case the late rows were kept and shown then.
    QVERIFY(noLateRows());
    QTRY_VERIFY(settled());
    QVERIFY(noLateRows());
    QCOMPARE(m_workspace->moduleIndex(), module);
    if (module != WorkspaceModules::catalog)
        QCOMPARE(m_workspace->rows(), settledRows);
    else
        QVERIFY(!m_workspace->rows().isEmpty());
    // The rows left must belong to the second search. The three fields are joined with blanks, so
    // "an" has to occur inside one of them and cannot arise from the end of one and the start of
    // the next.
    if (module == WorkspaceModules::entities) {
        QVERIFY(!m_workspace->rows().isEmpty());
        for (const Row& row : m_workspace->rows())
            QVERIFY(ErpDemoData::matches(
                row.value(u"Nome") + u' ' + row.value(u"Codigo") + u' ' + row.value(u"Contribuinte"),
                QStringLiteral("an")));
    }
}

// Three quick keys send one request, when the debounce after the last one runs out. The
// test fires the debounce instead of waiting for it.
void TestWorkspaceScreen::typingIsDebounced() {
    QVERIFY(enter());
    choose(WorkspaceModules::entities);
    m_backOffice->clearRequests();
    auto* field = find<QLineEdit>("searchField");
    QTimer* debounce = m_workspace->searchDebounce();
    QVERIFY(debounce->isSingleShot());
    QCOMPARE(debounce->interval(), WorkspaceScreen::searchDelayMs);
    // Read before the first key, so that the three keys can be counted against it.
    const quint64 generation = m_workspace->generation();
    for (const char key : {'s', 'i', 'l'}) {
        QTest::keyClick(field, key);
        QVERIFY(debounce->isActive());
    }
    // Every keystroke raised the generation: an answer still on its way is dropped.
    QCOMPARE(m_workspace->generation(), generation + 3);
    // Three keys and still no request: a key only restarts the debounce, and nothing is sent until
    // that runs out.
    flushErpRequests(*m_backOffice, *m_service, m_workspace->session());
    QCOMPARE(requestsOf(QStringLiteral("Entity.Query")), 0);

    // Set up before the debounce is fired, because the load starts inside that call.
    QSignalSpy finished(m_workspace.data(), &WorkspaceScreen::loadFinished);
    fire(*debounce);
    QVERIFY(finished.wait(5000));
    QVERIFY(settled());
    QVERIFY(!debounce->isActive());
    QCOMPARE(requestsOf(QStringLiteral("Entity.Query")), 1);
    const ReceivedRequest request = lastRequestOf(QStringLiteral("Entity.Query"));
    // The one request carries the text as it stands when the debounce ends, "sil" and not "s" or
    // "si", and a new search starts at page 0.
    QCOMPARE(request.content.value(u"Query"), QStringLiteral("sil"));
    QCOMPARE(request.content.value(u"Page"), QStringLiteral("0"));
    QVERIFY(!m_workspace->rows().isEmpty());
}

// The documents list pages through all 137 documents, 50 at a time, appending each
// page to the table.
void TestWorkspaceScreen::pagesWithLoadMore() {
    QVERIFY(enter());
    // Watches the model from before the first documents arrive and checks its structure on every
    // change it announces. With this mode an inconsistency, such as rows added without the proper
    // signals, fails the test.
    QAbstractItemModelTester tester(m_workspace->moduleModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(m_workspace->moduleModel(), &QAbstractItemModel::rowsInserted);
    m_backOffice->clearRequests();
    choose(WorkspaceModules::documents);
    const ReceivedRequest first = lastRequestOf(QStringLiteral("Document.Query"));
    QCOMPARE(first.content.value(u"Page"), QStringLiteral("0"));
    QCOMPARE(first.content.value(u"Ver"), QStringLiteral("<Todos>"));
    QVERIFY(!first.content.contains(u"Entidade"));  // blank fields are left out
    QCOMPARE(find<QLabel>("resultCount")->text(), QStringLiteral("50 de 137 resultados"));

    auto* table = find<QTableView>("moduleTable");
    // 50 and 50 make 100 after the first click; the last page brings the remaining 37, which makes
    // 137.
    const QStringList expected = {QStringLiteral("100 de 137 resultados"),
                                  QStringLiteral("137 de 137 resultados")};
    // Pages count from 0 and the first is already loaded, so the two clicks ask for pages 1 and 2.
    for (int page = 1; page <= 2; ++page) {
        QVERIFY(visible("loadMore"));
        QTest::mouseClick(find<QPushButton>("loadMore"), Qt::LeftButton);
        // Disabled with the click itself, before any answer, so that a second click cannot ask for
        // the same page again.
        QVERIFY(!find<QPushButton>("loadMore")->isEnabled());
        QTRY_VERIFY(settled());
        QCOMPARE(lastRequestOf(QStringLiteral("Document.Query")).content.value(u"Page"),
                 QString::number(page));
        QCOMPARE(find<QLabel>("resultCount")->text(), expected.at(page - 1));
    }
    QVERIFY(!visible("loadMore"));
    // One insertion for each of the two added pages: they extend the table rather than replace its
    // contents. The first page is not among them, although the spy was already listening.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(table->model()->rowCount(), 137);
    QCOMPARE(m_workspace->rows().last().value(u"Documento"), QStringLiteral("10137"));
    // No column is measured against its rows: each keeps the width of its column table.
    QCOMPARE(table->horizontalHeader()->sectionSize(0), 126);
    QCOMPARE(table->horizontalHeader()->sectionSize(2), 76);
}

void TestWorkspaceScreen::failedLoadMoreKeepsTheRows() {
    QVERIFY(enter());
    choose(WorkspaceModules::documents);
    // Scripted after the first page has loaded, so that the error meets the request for the second
    // page. It answers that one request, and the retry further down gets the demo documents again.
    m_backOffice->script(
        QStringLiteral("Document.Query"),
        ScriptedReply::errorRow(errorRow("Ligação à base de dados perdida.", "Erro_Ligacao")));
    QTest::mouseClick(find<QPushButton>("loadMore"), Qt::LeftButton);
    QTRY_VERIFY(settled());
    QCOMPARE(find<QLabel>("errorText")->text(), QStringLiteral("Ligação à base de dados perdida."));
    // A failure leaves the list where it was: the 50 rows stay and the page remains 0, as it moves
    // on only with a page that has arrived.
    QCOMPARE(m_workspace->rows().size(), 50);
    QCOMPARE(m_workspace->page(), 0);

    // "Tentar novamente" loads the first page again.
    QTest::mouseClick(find<QPushButton>("retryButton"), Qt::LeftButton);
    QTRY_VERIFY(settled());
    QVERIFY(!visible("errorText"));
    QCOMPARE(find<QLabel>("resultCount")->text(), QStringLiteral("50 de 137 resultados"));
}

void TestWorkspaceScreen::sessionEnd_data() {
    QTest::addColumn<QString>("how");

    QTest::newRow("SESSION_INVALID while a list loads") << "scripted";
    QTest::newRow("the back office has forgotten the session") << "expired";
    QTest::newRow("the point of sale reports the end of the session") << "pos";
}

// The end of the session shows the session-ended dialog; its "OK" returns to the login.
void TestWorkspaceScreen::sessionEnd() {
    QFETCH(QString, how);

    QVERIFY(enter());
    choose(WorkspaceModules::entities);
    // Three ways to the same end: an error code in a list's answer, a back office that no longer
    // knows the session, and the point of sale closing with word that the session is over. All
    // three must meet in the one dialog checked below.
    if (how == u"scripted") {
        m_backOffice->script(
            QStringLiteral("Entity.Query"),
            ScriptedReply::errorRow(errorRow("Sessão inválida ou expirada.", "SESSION_INVALID")));
        typeText(find<QLineEdit>("searchField"), QStringLiteral("ana"));
    } else if (how == u"expired") {
        m_backOffice->expireSessions();
        QTest::mouseClick(find<QToolButton>("refreshButton"), Qt::LeftButton);
        typeText(find<QLineEdit>("searchField"), QStringLiteral("ana"));
    } else {
        QTest::mouseClick(find<QPushButton>("posButton"), Qt::LeftButton);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("posPage"));
        // Passing true reports that the session has ended. Leaving through the page's back button
        // shows no such dialog, as the point of sale test checks.
        qobject_cast<EmbeddedPosScreen*>(currentPage())->finish(true);
    }

    QDialog* dialog = nullptr;
    // The lookup is repeated on each try, because the dialog does not exist until the answer has
    // come. The assignment inside the condition keeps the pointer for the checks that follow.
    QTRY_VERIFY((dialog = m_window->findChild<QDialog*>(QStringLiteral("sessionEndedDialog"))) &&
                dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("sessionEndedText"))->text(),
             QStringLiteral("A sessão terminou. Volte a entrar."));
    // The end of the session is told by the dialog alone, not also as an error of the list.
    QVERIFY(!visible("errorText"));
    // Until "OK" is pressed the workspace stays the current page beneath the dialog, even when the
    // end was reported from the point of sale.
    QCOMPARE(qobject_cast<WorkspaceScreen*>(currentPage()), m_workspace.data());

    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("sessionEndedOk")), Qt::LeftButton);
    QVERIFY(finished.wait(3000));
    QCOMPARE(currentPage(), m_login);
    // The workspace is deleted some time after the login is shown again, so its disappearance is
    // waited for. The login must then be idle, ready for another sign-in.
    QTRY_VERIFY(!m_workspace);
    QVERIFY(!m_login->isBusy());
}

// A user's round through the modules: search, clear, page, refresh, switch and leave.
void TestWorkspaceScreen::userJourney() {
    QVERIFY(enter());
    QCOMPARE(find<QLabel>("moduleTitle")->text(), QStringLiteral("Início"));
    QVERIFY(visible("dashboard"));
    QVERIFY(!find<WorkspaceDashboard>("dashboard")->tiles().isEmpty());
    QVERIFY(!visible("filterArea"));

    // Customers and suppliers: nothing is asked before a search.
    m_backOffice->clearRequests();
    choose(WorkspaceModules::entities);
    QCOMPARE(find<QLabel>("moduleTitle")->text(), QStringLiteral("Clientes/Fornecedores"));
    QCOMPARE(requestsOf(QStringLiteral("Entity.Query")), 0);
    QCOMPARE(find<QLabel>("listMessage")->text(), QStringLiteral("Indique um filtro para pesquisar."));
    auto* field = find<QLineEdit>("searchField");
    QVERIFY(field->isVisible());
    QCOMPARE(field->placeholderText(), QStringLiteral("Pesquisar clientes/fornecedores"));

    // A search with an accent finds the names without it too.
    QVERIFY(search(QStringLiteral("simões")));
    // The text is sent as typed, accent included; taking "simões" and "simoes" as equal is left to
    // the matching of the names.
    QCOMPARE(lastRequestOf(QStringLiteral("Entity.Query")).content.value(u"Query"), QStringLiteral("simões"));
    QVERIFY(visible("entityHeader"));
    QVERIFY(!visible("resultCount"));
    // The expected number is worked out from the demo names with the unaccented spelling, so both
    // spellings count. It must be above 0 for the comparison to mean something, and it has to fit
    // in one page of 50.
    int simoes = 0;
    for (const Row& row : ErpDemoData::entities())
        simoes += ErpDemoData::matches(row.value(u"Nome"), QStringLiteral("simoes")) ? 1 : 0;
    QVERIFY(simoes > 0);
    QCOMPARE(m_workspace->rows().size(), simoes);

    // Clearing the field asks for a filter again, at once.
    QAction* clear = field->findChild<QAction*>(QStringLiteral("clearSearch"));
    QVERIFY(clear);
    QCOMPARE(clear->toolTip(), QStringLiteral("Limpar pesquisa"));
    clear->trigger();
    // Checked without waiting: clearing the field sends nothing and skips the debounce, so the
    // request for a filter is there as soon as the action returns.
    QVERIFY(settled());
    QCOMPARE(field->text(), QString());
    QCOMPARE(find<QLabel>("listMessage")->text(), QStringLiteral("Indique um filtro para pesquisar."));

    // A wide search pages with "Carregar mais"; the refresh button starts over.
    QVERIFY(search(QStringLiteral("a")));
    QCOMPARE(m_workspace->rows().size(), 50);
    QVERIFY(visible("loadMore"));
    QTest::mouseClick(find<QPushButton>("loadMore"), Qt::LeftButton);
    QTRY_VERIFY(settled());
    QVERIFY(m_workspace->rows().size() > 50);
    // The second page ends the list, so the demo data must hold more than 50 and at most 100
    // matches for "a".
    QVERIFY(!visible("loadMore"));
    const int before = requestsOf(QStringLiteral("Entity.Query"));
    QTest::mouseClick(find<QToolButton>("refreshButton"), Qt::LeftButton);
    QVERIFY(!find<QToolButton>("refreshButton")->isEnabled());
    QTRY_VERIFY(settled());
    QCOMPARE(requestsOf(QStringLiteral("Entity.Query")), before + 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Entity.Query")).content.value(u"Page"), QStringLiteral("0"));
    // Back to 50 rows: the refresh replaces both loaded pages with page 0 and does not add to
    // them.
    QCOMPARE(m_workspace->rows().size(), 50);

    // The catalogue: an empty search field, the first active category chosen, its list.
    choose(WorkspaceModules::catalog);
    QCOMPARE(field->text(), QString());
    QCOMPARE(field->placeholderText(), QStringLiteral("Pesquisar catálogo"));
    // No click chose this category: the catalogue takes the first one offered, and the requests
    // below are already limited to it.
    QCOMPARE(m_workspace->catalogCategory(), QStringLiteral("BEB"));
    QStringList offered;
    for (const LookupValue& category : m_workspace->catalogCategories())
        offered << category.code;
    QCOMPARE(offered, QStringList({"BEB", "CAF", "VIN", "PAS", "REF", "SNK", "LIM", "SRV"}));
    auto* categoryList = find<NvValueList>("catalogCategory");
    QCOMPARE(categoryList->shownLabel(), QStringLiteral("Bebidas"));
    const ReceivedRequest catalog = lastRequestOf(QStringLiteral("Catalog.Query"));
    QCOMPARE(catalog.content.value(u"Categoria"), QStringLiteral("BEB"));
    QCOMPARE(catalog.content.value(u"Limite"), QStringLiteral("20"));
    QVERIFY(!m_workspace->rows().isEmpty());
    for (const Row& row : m_workspace->rows())
        QCOMPARE(row.value(u"Categoria"), QStringLiteral("BEB"));

    // Categories: every row, inactive ones marked "Não".
    choose(WorkspaceModules::categories);
    QVERIFY(!field->isVisible());
    QCOMPARE(m_workspace->rows().size(), ErpDemoData::categories().size());
    auto* table = find<QTableView>("moduleTable");
    QStringList active;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        active << table->model()->index(row, 4).data().toString();
    QCOMPARE(active, QStringList({"Sim", "Sim", "Sim", "Sim", "Sim", "Sim", "Sim", "Não", "Não", "Não"}));

    // "Dívida / Recibo" shows only the debt receipt view; the refresh asks no list: the
    // view reads its own customers and currencies, and no debts without a customer.
    const int requestsBefore = int(m_backOffice->requests().size());
    choose(WorkspaceModules::debtReceipt);
    QVERIFY(visible("debtReceiptPanel"));
    QVERIFY(!visible("filterArea"));
    QVERIFY(!visible("listProgress"));
    QTest::mouseClick(find<QToolButton>("refreshButton"), Qt::LeftButton);
    // True without waiting, since the refresh starts no list load here; the panel's own requests
    // do not count as loading.
    QVERIFY(settled());
    // Keeps only the requests sent since the module was chosen. The loop also passes when there
    // are none, and on a failure it names the action that should not have been sent.
    const QList<ReceivedRequest> sent = m_backOffice->requests().mid(requestsBefore);
    for (const ReceivedRequest& request : sent)
        QVERIFY2(request.action == u"DebtReceipt.Entity.Query" || request.action == u"Lookup.Currency",
                 qPrintable(request.action));

    // The document search asks for a text, then finds the document.
    choose(WorkspaceModules::documentSearch);
    QCOMPARE(find<QLabel>("listMessage")->text(), QStringLiteral("Indique um filtro para pesquisar."));
    QVERIFY(search(QStringLiteral("10042")));
    QCOMPARE(m_workspace->rows().size(), 1);
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("10042"));

    // "Sair" in the drawer returns to the login.
    QTest::mouseClick(find<QToolButton>("menuButton"), Qt::LeftButton);
    // The drawer is open by now, and the spy has to be in place before the logout is clicked.
    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    QTest::mouseClick(find<QPushButton>("drawerLogout"), Qt::LeftButton);
    QVERIFY(finished.wait(3000));
    QCOMPARE(currentPage(), m_login);
}

void TestWorkspaceScreen::posPage_data() {
    QTest::addColumn<QString>("via");
    QTest::addColumn<bool>("configuredBefore");  // a language chosen before the point of sale

    QTest::newRow("the drawer, with the login's language") << "drawer" << true;
    QTest::newRow("the top bar, with the login's language") << "topBar" << true;
    QTest::newRow("the top bar's icon in a narrow window, without a language") << "icon" << false;
}

// "TPV" opens the point of sale over the workspace and leaves the module as it was; back
// from it, the language the point of sale chose is undone and no dialog appears.
void TestWorkspaceScreen::posPage() {
    QFETCH(QString, via);
    QFETCH(bool, configuredBefore);

    // 560 lies below the 600 pixels from which the top bar shows text buttons, so the icon button
    // is the way in here.
    QVERIFY(enter(via == u"icon" ? QSize(560, 700) : QSize(1280, 800)));
    choose(WorkspaceModules::entities);
    QVERIFY(search(QStringLiteral("silva")));
    const QList<Row> rows = m_workspace->rows();
    if (!configuredBefore)
        PosLocaleController::followDevice();
    // Optional because having no configured language is a state of its own: it has to come back as
    // none, not as whatever language was in use.
    const std::optional<QString> language = PosLocaleController::configuredCode();
    QCOMPARE(language.has_value(), configuredBefore);

    if (via == u"drawer") {
        QTest::mouseClick(find<QToolButton>("menuButton"), Qt::LeftButton);
        QTest::mouseClick(find<WorkspaceDrawer>("drawer")->entry(WorkspaceModules::pos), Qt::LeftButton);
    } else if (via == u"topBar") {
        QTest::mouseClick(find<QPushButton>("posButton"), Qt::LeftButton);
    } else {
        QVERIFY(!visible("posButton"));
        QTest::mouseClick(find<QToolButton>("posIconButton"), Qt::LeftButton);
    }
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("posPage"));
    auto* pos = qobject_cast<EmbeddedPosScreen*>(currentPage());
    QVERIFY(pos);
    QCOMPARE(pos->title(), QStringLiteral("POS · Empresa de Teste X"));
    // "solo" has neither an access level nor the POS flag.
    QTRY_COMPARE(pos->view(), EmbeddedPosScreen::View::denied);
    QCOMPARE(pos->findChild<QLabel*>(QStringLiteral("posAccessDenied"))->text(),
             QStringLiteral("Este utilizador não tem acesso ao POS."));
    auto* back = pos->findChild<QToolButton*>(QStringLiteral("pageBack"));
    QCOMPARE(back->toolTip(), QStringLiteral("Voltar ao Norvane"));

    // The point of sale (its configuration screen) switches the language.
    PosLocaleController::useConfiguredCode(QStringLiteral("es"));
    QTest::mouseClick(back, Qt::LeftButton);
    // The search text, the rows and the module compared below belong to this same workspace
    // object, which stayed alive beneath the point of sale.
    QTRY_COMPARE(qobject_cast<WorkspaceScreen*>(currentPage()), m_workspace.data());
    QTRY_COMPARE(PosLocaleController::configuredCode(), language);
    // The dialog would open as the language comes back.
    QVERIFY(!m_window->findChild<QDialog*>(QStringLiteral("sessionEndedDialog")));
    QCOMPARE(m_workspace->moduleIndex(), int(WorkspaceModules::entities));
    QCOMPARE(find<QLabel>("moduleTitle")->text(), QStringLiteral("Clientes/Fornecedores"));
    QCOMPARE(find<QLineEdit>("searchField")->text(), QStringLiteral("silva"));
    QCOMPARE(m_workspace->rows(), rows);
}

// An empty message stands for a tool that has a screen of its own; then the page's object name is
// checked and the message label is not looked for.
void TestWorkspaceScreen::toolPages_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("message");

    QTest::newRow("Agenda") << "shortcut1"
                            << "agendaScreen"
                            << "";
    QTest::newRow("IA") << "aiButton"
                        << "aiScreen"
                        << "";
}

void TestWorkspaceScreen::toolPages() {
    QFETCH(QString, button);
    QFETCH(QString, page);
    QFETCH(QString, message);

    QVERIFY(enter());
    choose(WorkspaceModules::categories);
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid for the lookup inside it.
    QTest::mouseClick(find<QPushButton>(button.toLatin1().constData()), Qt::LeftButton);
    QTRY_COMPARE(currentPage()->objectName(), page);
    // A tool without a screen yet says so; one with a screen shows it.
    if (!message.isEmpty())
        QCOMPARE(currentPage()->findChild<QLabel*>(QStringLiteral("pageMessage"))->text(), message);
    QTest::mouseClick(currentPage()->findChild<QToolButton*>(QStringLiteral("pageBack")), Qt::LeftButton);
    QTRY_COMPARE(qobject_cast<WorkspaceScreen*>(currentPage()), m_workspace.data());
    QCOMPARE(m_workspace->moduleIndex(), int(WorkspaceModules::categories));

    // "Início" among the shortcuts selects the home module.
    QTest::mouseClick(find<QPushButton>("shortcut0"), Qt::LeftButton);
    QTRY_VERIFY(settled());
    QCOMPARE(m_workspace->moduleIndex(), int(WorkspaceModules::home));
    QVERIFY(visible("dashboard"));
}

void TestWorkspaceScreen::topBarAtWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("textButtons");

    // The two sides of the limit: 600 is the narrowest width with text buttons and 599 the widest
    // with icons.
    QTest::newRow("600 px: text buttons") << 600 << true;
    QTest::newRow("599 px: icon buttons") << 599 << false;
}

void TestWorkspaceScreen::topBarAtWidth() {
    QFETCH(int, width);
    QFETCH(bool, textButtons);

    QVERIFY(enter(QSize(width, 700)));
    // Makes sure that the window really took the width asked for; a minimum size that forced it
    // wider would put the row on the wrong side of the limit.
    QCOMPARE(m_workspace->width(), width);
    QCOMPARE(visible("posButton"), textButtons);
    QCOMPARE(visible("aiButton"), textButtons);
    QCOMPARE(visible("posIconButton"), !textButtons);
    QCOMPARE(visible("aiIconButton"), !textButtons);
    // The icon buttons have no text, so their tooltips carry the names. They exist at both widths,
    // merely hidden in the wide one, so this holds for both rows.
    QCOMPARE(find<QToolButton>("posIconButton")->toolTip(), QStringLiteral("TPV"));
    QCOMPARE(find<QToolButton>("aiIconButton")->toolTip(), QStringLiteral("IA"));
}

// A tapped row opens its record in place of the list; the filter bar hides, the refresh
// still reloads the list behind it, and "VOLTAR" returns without a reload.
void TestWorkspaceScreen::recordFormStandsInForTheList() {
    QVERIFY(enter());
    // The shell's own record panel, whatever form the module makes of its records.
    m_workspace->setFormFactory(WorkspaceRecordKind::Category, workspaceGenericRecordForm);
    // Set before either module opens a record; the catalogue needs it too, for the new article
    // further down.
    m_workspace->setFormFactory(WorkspaceRecordKind::Catalog, workspaceGenericRecordForm);
    choose(WorkspaceModules::categories);
    QVERIFY(visible("categoryFilterPanel"));
    auto* table = find<QTableView>("moduleTable");
    // An item view takes mouse clicks on its viewport, and `visualRect` gives its coordinates
    // there. Row 1 is the second category, CAF, which the title below confirms.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(1, 1)).center());
    QTRY_VERIFY(visible("recordPanel"));
    QCOMPARE(find<QLabel>("recordTitle")->text(), QStringLiteral("Categoria CAF"));
    QVERIFY(!visible("filterArea"));

    const int before = requestsOf(QStringLiteral("Category.Query"));
    QTest::mouseClick(find<QToolButton>("refreshButton"), Qt::LeftButton);
    QTRY_VERIFY(settled());
    QCOMPARE(requestsOf(QStringLiteral("Category.Query")), before + 1);
    // The refresh sent its one request for the list, and the open record was neither closed nor
    // replaced by it.
    QVERIFY(visible("recordPanel"));

    QTest::mouseClick(find<QPushButton>("recordBack"), Qt::LeftButton);
    QVERIFY(visible("moduleTable"));
    QVERIFY(visible("categoryFilterPanel"));
    QCOMPARE(requestsOf(QStringLiteral("Category.Query")), before + 1);

    // "NOVO" of the catalogue opens a new article with the chosen category.
    choose(WorkspaceModules::catalog);
    QTest::mouseClick(find<QPushButton>("catalogNew"), Qt::LeftButton);
    QVERIFY(visible("recordPanel"));
    QCOMPARE(find<QLabel>("recordTitle")->text(), QStringLiteral("Novo artigo"));
    // A module change closes the record.
    choose(WorkspaceModules::categories);
    // The record opened with "NOVO" was never saved or closed by hand; choosing another module is
    // enough to drop it and bring the table back.
    QVERIFY(!m_workspace->hasOpenRecord());
    QVERIFY(visible("moduleTable"));
}

void TestWorkspaceScreen::cellsAsShown_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<Row>("row");  // the one row the list answers
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");

    // Line breaks, tabs and blanks are removed at both ends only: "\r\n Ana Silva\t" is shown as
    // "Ana Silva", with the blank between the names kept.
    const Row spaced{{"Codigo", "\n\t C000 \n"}, {"Nome", "\r\n Ana Silva\t"}, {"Contribuinte", " 501 "}};
    QTest::newRow("a customer code with line breaks around it, trimmed")
        << int(WorkspaceModules::entities) << spaced << 0 << "C000";
    QTest::newRow("a customer name with line breaks around it, trimmed")
        << int(WorkspaceModules::entities) << spaced << 1 << "Ana Silva";
    QTest::newRow("the document search's Total is the amount, not the count")
        << int(WorkspaceModules::documentSearch)
        << Row{{"Documento", "10001"}, {"Total", "13"}, {"Valor_Total", "408,99"}} << 5 << "408,99";
}

// What a list row's cell shows in the table the user sees.
void TestWorkspaceScreen::cellsAsShown() {
    QFETCH(int, module);
    QFETCH(Row, row);
    QFETCH(int, column);
    QFETCH(QString, shown);

    QVERIFY(enter());
    choose(module);
    // Scripted after `choose`, so that the reply is left for the search. The text typed next only
    // has to be a usable filter: the scripted row is the answer whether it matches or not.
    m_backOffice->script(ErpModules::action(module), rowsReply({row}));
    QVERIFY(search(QStringLiteral("ana")));
    auto* table = find<QTableView>("moduleTable");
    QVERIFY(table->isVisible());
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, column).data().toString(), shown);
}

void TestWorkspaceScreen::modulesAtWindowSizes_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");

    // Four modules at each of two sizes make eight rows, and the narrow document search below
    // makes nine. The size is part of both the row's name and the picture's, so no picture
    // overwrites another.
    for (const QSize& size : {QSize(1280, 800), QSize(900, 700)}) {
        const QString dimensions = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QTest::newRow(qPrintable(QStringLiteral("dashboard ") + dimensions))
            << size << int(WorkspaceModules::home) << ""
            << QStringLiteral("workspace-dashboard-") + dimensions;
        QTest::newRow(qPrintable(QStringLiteral("documents ") + dimensions))
            << size << int(WorkspaceModules::documents) << ""
            << QStringLiteral("workspace-documents-") + dimensions;
        QTest::newRow(qPrintable(QStringLiteral("catalogue ") + dimensions))
            << size << int(WorkspaceModules::catalog) << ""
            << QStringLiteral("workspace-catalogue-") + dimensions;
        QTest::newRow(qPrintable(QStringLiteral("customers and suppliers ") + dimensions))
            << size << int(WorkspaceModules::entities) << "silva"
            << QStringLiteral("workspace-entities-") + dimensions;
    }
    QTest::newRow("narrow window") << QSize(560, 700) << int(WorkspaceModules::documentSearch) << "1001"
                                   << QStringLiteral("workspace-search-560x700");
}

// Each module as the user meets it in a wide and in a narrow window: its title, its
// filter bar and list (or the dashboard) inside the window, nothing cut off at the right;
// the drawer over the dashboard lists every module. Where NORVANE_SCREENSHOT_DIR is set
// the pictures are kept there.
void TestWorkspaceScreen::modulesAtWindowSizes() {
    QFETCH(QSize, size);
    QFETCH(int, module);
    QFETCH(QString, typed);
    QFETCH(QString, name);

    QVERIFY(enter(size));
    // The home module is already showing after the sign-in, so choosing it again would only repeat
    // its load.
    if (module != WorkspaceModules::home)
        choose(module);
    if (!typed.isEmpty())
        QVERIFY(search(typed));
    QTRY_VERIFY(settled());
    QCOMPARE(find<QLabel>("moduleTitle")->text(), WorkspaceModules::module(module).label);
    // An empty list would meet the checks of position below without showing that the rows fit, so
    // each row of the table needs data.
    QVERIFY(!m_workspace->rows().isEmpty());
    const QRect window = m_window->rect();
    // The widget's corner is mapped to the window's coordinates and its whole rectangle must lie
    // within the window, so a single pixel beyond any edge fails. A hidden or missing widget fails
    // as well.
    const auto inside = [&](const char* name) {
        QWidget* widget = find<QWidget>(name);
        return widget && widget->isVisible() &&
               window.contains(QRect(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size()));
    };
    QVERIFY(inside("contentPanel"));
    if (module == WorkspaceModules::home) {
        QVERIFY(inside("dashboardScroll"));
        QVERIFY(!visible("filterArea"));
    } else {
        QVERIFY(inside("filterArea"));
        QVERIFY(inside("moduleTableFrame"));
        QCOMPARE(find<QTableView>("moduleTable")->model()->rowCount(), m_workspace->rows().size());
    }
    saveScreenshot(name);
    // The drawer is checked from the dashboard alone, which means twice: at 1280x800 and at
    // 900x700.
    if (module != WorkspaceModules::home)
        return;

    QTest::mouseClick(find<QToolButton>("menuButton"), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>("drawer");
    QTRY_VERIFY(drawer->isVisible());
    // The slide has ended when every entry lies within the window's width.
    for (const WorkspaceModules::MenuSection& section : WorkspaceModules::menuSections()) {
        for (int entry : section.modules) {
            QPushButton* button = drawer->entry(entry);
            QVERIFY(button);
            // True when the button's left edge is not before 0 and its right edge not past the
            // window's width. It measures the position anew on each call, so the wait below can
            // follow the drawer as it slides in.
            const auto across = [&] {
                const int left = button->mapTo(m_window.get(), QPoint(0, 0)).x();
                return left >= 0 && left + button->width() <= window.width();
            };
            QTRY_VERIFY(button->isVisible() && across());
        }
    }
    // Replaces within a copy of the name, so "workspace-dashboard-900x700" gives
    // "workspace-drawer-900x700" and both pictures are kept.
    saveScreenshot(QString(name).replace(QStringLiteral("dashboard"), QStringLiteral("drawer")));
}

// Supplies the program's `main`, with an application object for the widgets. The test class is
// declared in a source file and not in a header, so its generated meta-object code has to be
// included below it.
QTEST_MAIN(TestWorkspaceScreen)
#include "tst_workspace_screen.moc"
