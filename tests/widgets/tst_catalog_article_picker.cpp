#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "search_pause.h"
#include "services/base/norvane_config.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/catalog_article_picker.h"
#include "widgets/norvane_theme.h"

namespace {

// Sends each character straight to the widget as its own press and release, so the picker sees one
// text change per character. The text travels in the event and the key code is left unknown, so
// letters such as "é" need no key of their own.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The co_return after the throw is not reached, but it makes this function a coroutine. The
// exception is therefore kept in the task and comes out where the picker awaits it, not at the
// call.
QCoro::Task<QList<Row>> failingSearch(QString) {
    throw std::runtime_error("broken");
    co_return QList<Row>{};
}

// A back-office failure carried as a row: the picker is expected to show the text in "Erro_Texto"
// unchanged.
ScriptedReply errorReply(const QString& text) {
    return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Erro_Texto"), text},
                                       {QStringLiteral("Codigo_Erro"), QStringLiteral("Erro_Catalogo")}});
}

// An article without "Activo", which the picker treats as active; tests add that field where it
// matters.
Row article(const QString& reference, const QString& description) {
    return Row{{QStringLiteral("Referencia"), reference}, {QStringLiteral("Descricao"), description}};
}

// Reads the lines through the view's model, in order, so a comparison also covers the sequence and
// the title chosen for each row, not just the rows the picker holds.
QStringList titles(const CatalogArticlePicker* picker) {
    QStringList list;
    const QAbstractItemModel* model = picker->listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        list.append(model->index(row, 0).data().toString());
    }
    return list;
}

}  // namespace

// The certificate, theme and language are set once for the class; the clock, back office, service
// and window are new for each test and each data row, so scripted replies and request counts do
// not carry over.
class TestCatalogArticlePicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchesFromThreeCharactersAfterThePause();
    void offersOnlyActiveArticlesWithAReference_data();
    void offersOnlyActiveArticlesWithAReference();
    void showsAtMost100Rows();
    void failureKeepsTheEarlierRows_data();
    void failureKeepsTheEarlierRows();
    void everyKeystrokeVoidsEarlierAnswers();
    void clickAnswersAndFecharDoesNot_data();
    void clickAnswersAndFecharDoesNot();
    void viewsAsShown();

private:
    CatalogArticlePicker::SearchFunction catalogSearch() const;
    CatalogArticlePicker* open(CatalogArticlePicker::SearchFunction search,
                               std::optional<QString> exclude = std::nullopt);
    void waitForSearch(CatalogArticlePicker* picker);
    int nvRequestCount() const;
    void saveScreenshot(QWidget* widget, const QString& name);

    // Handed to the certificate helper together with m_certificate and kept for the whole class,
    // since every test's back office listens with that same certificate.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    std::unique_ptr<QWidget> m_window;
    // Belongs to the back office of the current test and is renewed in init(); catalogSearch()
    // copies it into the function it returns.
    NorvaneSession m_session;
    // The debounce runs on this clock: the tests move it past the pause.
    std::unique_ptr<ManualClock> m_clock;
};

void TestCatalogArticlePicker::initTestCase() {
    NorvaneTheme::apply(*qApp);
    // The tests compare Portuguese texts such as "Escolher artigo" and "Fechar", so the language
    // is fixed here instead of following the machine's. cleanupTestCase() undoes it.
    PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestCatalogArticlePicker::cleanupTestCase() { PosLocaleController::followDevice(); }

// The order matters: the clock exists before any picker can start its pause, and the back office
// listens before its endpoint is read. A failed QVERIFY here makes QTest skip the test function.
void TestCatalogArticlePicker::init() {
    m_clock = std::make_unique<ManualClock>();
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
}

void TestCatalogArticlePicker::cleanup() {
    // The window goes first because it is the parent of the pickers, whose search functions hold a
    // plain pointer to the service. The clock goes last, after everything that may have a timer on
    // it.
    m_window.reset();
    m_service.reset();
    m_backOffice.reset();
    m_clock.reset();
}

// "Catalog.Query" with room for the picker's 100 rows.
CatalogArticlePicker::SearchFunction TestCatalogArticlePicker::catalogSearch() const {
    // The function holds the service by plain pointer, so it may be called only while this test's
    // service lives. The lambda is no coroutine: it hands back the task of execute(), so nothing
    // reads its captures after the call returns.
    NorvaneService* service = m_service.get();
    const NorvaneSession session = m_session;
    return [service, session](QString text) {
        NorvaneService::ExecuteOptions options;
        options.query = text;
        options.fields = Row{{QStringLiteral("Limite"), QStringLiteral("100")}};
        return service->execute(session, QStringLiteral("Catalog.Query"), options);
    };
}

CatalogArticlePicker* TestCatalogArticlePicker::open(CatalogArticlePicker::SearchFunction search,
                                                     std::optional<QString> exclude) {
    auto* picker = new CatalogArticlePicker(std::move(search), std::move(exclude), m_window.get());
    // Watches the model for as long as the picker lives and reports a broken model rule, such as a
    // wrong row insertion, as a failure of the running test.
    new QAbstractItemModelTester(picker->listView()->model(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest, picker);
    picker->open();
    // A picker that is not exposed only gives a warning, as this function must return a pointer;
    // the checks that follow in the test decide.
    if (!QTest::qWaitForWindowExposed(picker)) {
        qWarning("picker not exposed");
    }
    return picker;
}

// Lets the pause after the last keystroke pass and waits for the search it starts.
void TestCatalogArticlePicker::waitForSearch(CatalogArticlePicker* picker) {
    // The spy must exist before the clock moves, since the signal could come during advance()
    // itself; that is also why the count is checked before waiting. The signal follows failed
    // searches too. A failed QVERIFY leaves only this helper, and the test goes on, marked as
    // failed.
    QSignalSpy finished(picker, &CatalogArticlePicker::searchFinished);
    m_clock->advance(std::chrono::milliseconds(CatalogArticlePicker::debounceMs));
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
}

// Counts only the requests whose operation is "NV", so other traffic of the client does not
// disturb the number.
int TestCatalogArticlePicker::nvRequestCount() const {
    int count = 0;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        count += request.operation == u"NV" ? 1 : 0;
    }
    return count;
}

void TestCatalogArticlePicker::saveScreenshot(QWidget* widget, const QString& name) {
    QVERIFY(TestSupport::saveScreenshot(widget, name));
}

// Two characters send nothing; the third searches 300 ms after it was typed, over the
// stand-in's catalogue, whose inactive articles are left out.
void TestCatalogArticlePicker::searchesFromThreeCharactersAfterThePause() {
    CatalogArticlePicker* picker = open(catalogSearch());
    QCOMPARE(picker->windowTitle(), QStringLiteral("Escolher artigo"));
    QVERIFY(picker->searchEdit()->hasFocus());
    QCOMPARE(picker->searchEdit()->placeholderText(), QStringLiteral("Referência ou descrição"));

    // Three characters with the blank but two without it: no timer may start, which shows that
    // surrounding blanks do not count towards the minimum.
    typeText(picker->searchEdit(), QStringLiteral(" ca"));
    QCOMPARE(m_clock->runningTimers(), 0);
    m_clock->advance(std::chrono::milliseconds(CatalogArticlePicker::debounceMs + 100));
    QVERIFY(!picker->isSearching());
    QVERIFY(picker->rows().isEmpty());

    typeText(picker->searchEdit(), QStringLiteral("f"));
    QVERIFY(TestSupport::searchesAfterThePause(*m_clock, picker, &CatalogArticlePicker::searchFinished,
                                               std::chrono::milliseconds(CatalogArticlePicker::debounceMs)));
    // One request in total proves that the two-character text sent none, and the query arrives as
    // "caf", without the leading blank.
    QCOMPARE(nvRequestCount(), 1);
    QCOMPARE(m_backOffice->requests().last().content.value(u"Query"), QStringLiteral("caf"));

    // The expected titles come from the demo data itself, so the test still holds when articles
    // are added there.
    QStringList expected;
    for (const Row& row : ErpDemoData::articles()) {
        if (ErpDemoData::matches(row.value(u"Descricao"), QStringLiteral("caf")) &&
            row.value(u"Activo") == u"1") {
            expected.append(row.value(u"Descricao"));
        }
    }
    // Guards the comparison below, which would prove little with an empty or single-line list.
    QVERIFY(expected.size() > 1);
    QCOMPARE(titles(picker), expected);
    QVERIFY(!picker->isSearching());

    // Back to two characters: the list empties at once.
    QTest::keyClick(picker->searchEdit(), Qt::Key_Backspace);
    // The clock has not moved since the key press, so the clearing cannot depend on the pause.
    QVERIFY(picker->rows().isEmpty());
    QCOMPARE(picker->listView()->model()->rowCount(), 0);
}

void TestCatalogArticlePicker::offersOnlyActiveArticlesWithAReference_data() {
    QTest::addColumn<QList<Row>>("answer");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<QStringList>("shown");
    // Takes the row by value and returns the changed copy, so calls can be nested inside the lists
    // below.
    auto with = [](Row row, const QString& field, const QString& value) {
        row.insert(field, value);
        return row;
    };
    const Row plain = article(QStringLiteral("A1"), QStringLiteral("Café"));
    QTest::newRow("Activo 0 and não are left out, no Activo is shown")
        << QList<Row>{with(article("A1", "Zero"), "Activo", "0"), with(article("A2", "Não"), "Activo", "não"),
                      article("A3", "Sem flag"), with(article("A4", "Sim"), "Activo", "Sim")}
        << QString() << QStringList{"Sem flag", "Sim"};
    // Blanks and case are ignored, so "  YES " counts as yes; "2" is not a yes, although it is a
    // number other than zero, and its row is left out.
    QTest::newRow("Activo yes in capitals between blanks counts")
        << QList<Row>{with(article("A1", "Yes"), "Activo", "  YES "),
                      with(article("A2", "True"), "Activo", "true"),
                      with(article("A3", "Dois"), "Activo", "2")}
        << QString() << QStringList{"Yes", "True"};
    // "Codigo" stands in only when "Referencia" is absent. C1 and C2 have the field, empty or
    // blank, and stay hidden; C3 lacks it and is shown; the last row has neither and is hidden.
    QTest::newRow("an empty Referencia hides the row, even with a Codigo")
        << QList<Row>{with(article("", "Vazia"), "Codigo", "C1"),
                      with(article("  ", "Branca"), "Codigo", "C2"),
                      Row{{"Codigo", "C3"}, {"Descricao", "Só código"}}, Row{{"Descricao", "Nenhum"}}}
        << QString() << QStringList{"Só código"};
    // Neither a prefix nor another case matches: with ART001 excluded, ART0010 and art001 both
    // stay.
    QTest::newRow("the excluded reference, exactly")
        << QList<Row>{article("ART001", "Próprio"), article("ART0010", "Outro"),
                      article("art001", "Minúsculas")}
        << QStringLiteral("ART001") << QStringList{"Outro", "Minúsculas"};
    QTest::newRow("the excluded reference read from Codigo")
        << QList<Row>{Row{{"Codigo", "X9"}, {"Descricao", "Próprio"}}, plain} << QStringLiteral("X9")
        << QStringList{"Café"};
    // "Nome" is used only when "Descricao" is absent: N2 has an empty one, so its "Nome" is passed
    // over for the fallback title. Markup in a description stays in the title as plain characters.
    QTest::newRow("titles: Nome without Descricao, else Artigo sem descrição")
        << QList<Row>{Row{{"Referencia", "N1"}, {"Nome", "Pelo nome"}},
                      Row{{"Referencia", "N2"}, {"Descricao", ""}, {"Nome", "Ignorado"}},
                      Row{{"Referencia", "N3"}}, article("N4", "<b>Negrito</b>")}
        << QString()
        << QStringList{"Pelo nome", "Artigo sem descrição", "Artigo sem descrição", "<b>Negrito</b>"};
}

void TestCatalogArticlePicker::offersOnlyActiveArticlesWithAReference() {
    QFETCH(QList<Row>, answer);
    QFETCH(QString, exclude);
    QFETCH(QStringList, shown);
    m_backOffice->script(QStringLiteral("Catalog.Query"), ScriptedReply::withRows(answer));
    // An empty column means that nothing is excluded, so it becomes nullopt.
    CatalogArticlePicker* picker =
        open(catalogSearch(), exclude.isEmpty() ? std::nullopt : std::optional<QString>(exclude));
    // The text only has to be long enough to search: expected titles such as "Sim" do not contain
    // "art", so the picker does not filter the answer by what was typed.
    typeText(picker->searchEdit(), QStringLiteral("art"));
    waitForSearch(picker);
    QCOMPARE(titles(picker), shown);
}

void TestCatalogArticlePicker::showsAtMost100Rows() {
    QList<Row> answer;
    // The reply holds 150 rows although the request asks for 100, so the picker has to cut the
    // list itself. It must keep the first ones, R0 to R99, in their order.
    for (int i = 0; i < 150; ++i) {
        answer.append(article(QStringLiteral("R%1").arg(i), QStringLiteral("Artigo %1").arg(i)));
    }
    m_backOffice->script(QStringLiteral("Catalog.Query"), ScriptedReply::withRows(answer));
    CatalogArticlePicker* picker = open(catalogSearch());
    typeText(picker->searchEdit(), QStringLiteral("artigo"));
    waitForSearch(picker);
    QCOMPARE(picker->rows().size(), 100);
    QCOMPARE(picker->rows().first(), answer.first());
    QCOMPARE(picker->rows().last(), answer.at(99));
}

void TestCatalogArticlePicker::failureKeepsTheEarlierRows_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a back-office message, as it came")
        << QStringLiteral("row") << QStringLiteral("Catálogo indisponível de momento.");
    QTest::newRow("any other error") << QStringLiteral("other")
                                     << QStringLiteral("Não foi possível pesquisar artigos.");
}

void TestCatalogArticlePicker::failureKeepsTheEarlierRows() {
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    // The first search goes to the stand-in, the next one fails.
    auto calls = std::make_shared<int>(0);
    CatalogArticlePicker::SearchFunction normal = catalogSearch();
    CatalogArticlePicker::SearchFunction search = [calls, normal, failure](QString text) {
        // The count is 0 at the first call, which goes through, and 1 at the second, which fails
        // for "other". It sits behind a shared pointer so that copies of the function share it.
        if ((*calls)++ > 0 && failure == u"other") {
            return failingSearch(text);
        }
        return normal(text);
    };
    if (failure == u"row") {
        // Scripted replies are used up in order. This one takes the first search's turn and still
        // gives catalogue rows, so the error scripted next falls on the second search.
        m_backOffice->script(QStringLiteral("Catalog.Query"), ScriptedReply::delayed(0));
        m_backOffice->script(QStringLiteral("Catalog.Query"), errorReply(shown));
    }
    CatalogArticlePicker* picker = open(search);
    typeText(picker->searchEdit(), QStringLiteral("caf"));
    waitForSearch(picker);
    const QList<Row> earlier = picker->rows();
    QVERIFY(!earlier.isEmpty());
    QVERIFY(picker->errorText().isEmpty());
    QVERIFY(!picker->errorLabel()->isVisible());

    typeText(picker->searchEdit(), QStringLiteral("é"));
    waitForSearch(picker);
    QCOMPARE(picker->errorText(), shown);
    QVERIFY(picker->errorLabel()->isVisible());
    QCOMPARE(picker->errorLabel()->text(), shown);
    // The message comes from the back office, so the label must not read it as rich text.
    QCOMPARE(picker->errorLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(picker->rows(), earlier);
    QCOMPARE(picker->listView()->model()->rowCount(), earlier.size());
    QVERIFY(!picker->isSearching());

    // A too short text clears the error and the rows.
    picker->searchEdit()->setText(QStringLiteral("ca"));
    QVERIFY(picker->errorText().isEmpty());
    QVERIFY(picker->rows().isEmpty());
}

// An answer that arrives after a newer keystroke is dropped, even when it comes last.
void TestCatalogArticlePicker::everyKeystrokeVoidsEarlierAnswers() {
    ScriptedReply late =
        ScriptedReply::withRows({article(QStringLiteral("OLD1"), QStringLiteral("Resposta antiga"))});
    late.hold = true;
    m_backOffice->script(QStringLiteral("Catalog.Query"), late);
    CatalogArticlePicker* picker = open(catalogSearch());
    typeText(picker->searchEdit(), QStringLiteral("caf"));
    // Not waitForSearch(), which would wait for an end that the held reply prevents. Waiting for
    // heldCount() makes sure the first request has arrived before the next keystroke.
    m_clock->advance(std::chrono::milliseconds(CatalogArticlePicker::debounceMs));
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(picker->isSearching());
    typeText(picker->searchEdit(), QStringLiteral("é"));
    waitForSearch(picker);
    const QList<Row> current = picker->rows();
    QVERIFY(!current.isEmpty());
    // Made after the second search has ended, so any signal it catches would come from the dropped
    // answer.
    QSignalSpy finished(picker, &CatalogArticlePicker::searchFinished);
    m_backOffice->releaseHeld();
    // A whole search of the same client after the release: the late answer is in by then.
    TestSupport::waitFor(catalogSearch()(QStringLiteral("caf")));
    QCOMPARE(finished.size(), 0);
    QCOMPARE(picker->rows(), current);
    QVERIFY(!titles(picker).contains(QStringLiteral("Resposta antiga")));
}

void TestCatalogArticlePicker::clickAnswersAndFecharDoesNot_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("a click on a line answers with its row") << QStringLiteral("click");
    QTest::newRow("Fechar answers nothing") << QStringLiteral("close");
    QTest::newRow("Escape answers nothing") << QStringLiteral("escape");
}

void TestCatalogArticlePicker::clickAnswersAndFecharDoesNot() {
    QFETCH(QString, how);
    std::optional<Row> answer;
    bool done = false;
    // Captures nothing: a coroutine's parameters are kept in its frame, while captures would stay
    // in the lambda object. The two pointers lead to the test's locals, so the test waits for
    // `done` before it ends.
    auto run = [](QWidget* parent, CatalogArticlePicker::SearchFunction search, std::optional<Row>* answer,
                  bool* done) -> QCoro::Task<void> {
        QCoro::Task<std::optional<Row>> shown =
            showCatalogArticlePicker(parent, std::move(search), QStringLiteral("ART001"));
        *answer = co_await shown;
        *done = true;
    };
    // The coroutine runs at once up to its first wait and goes on without the returned task being
    // kept, so the picker can be looked up on the next line.
    run(m_window.get(), catalogSearch(), &answer, &done);
    auto* picker = m_window->findChild<CatalogArticlePicker*>();
    QVERIFY(picker);
    QTRY_VERIFY(picker->isVisible());
    typeText(picker->searchEdit(), QStringLiteral("café"));
    waitForSearch(picker);
    // The second line is the one clicked, so an answer that was simply the first row would be
    // noticed.
    QVERIFY(picker->rows().size() >= 2);
    for (const Row& row : picker->rows()) {
        QVERIFY(row.value(u"Referencia") != u"ART001");
    }
    const Row second = picker->rows().at(1);
    if (how == u"click") {
        QListView* list = picker->listView();
        // An item view receives its mouse events on the viewport, and visualRect() gives viewport
        // coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 0)).center());
    } else if (how == u"close") {
        auto* close = picker->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QCOMPARE(close->text(), QStringLiteral("Fechar"));
        QTest::mouseClick(close, Qt::LeftButton);
    } else {
        QTest::keyClick(picker->searchEdit(), Qt::Key_Escape);
    }
    QTRY_VERIFY(done);
    QCOMPARE(answer.has_value(), how == u"click");
    if (answer) {
        QCOMPARE(*answer, second);
    }
}

// The picker empty, with rows, and with an error over the rows it keeps, as the user
// sees it. (With NORVANE_SCREENSHOT_DIR set, each view is also saved as a picture.)
void TestCatalogArticlePicker::viewsAsShown() {
    CatalogArticlePicker* picker = open(catalogSearch());
    QVERIFY(picker->searchEdit()->isVisible());
    QVERIFY(picker->listView()->isVisible());
    QVERIFY(!picker->errorLabel()->isVisible());
    QCOMPARE(picker->listView()->model()->rowCount(), 0);
    saveScreenshot(picker, QStringLiteral("article_picker_empty.png"));
    typeText(picker->searchEdit(), QStringLiteral("café"));
    waitForSearch(picker);
    QVERIFY(picker->listView()->model()->rowCount() > 0);
    // The first line must lie wholly inside the visible area, not merely exist in the model.
    const QRect first = picker->listView()->visualRect(picker->listView()->model()->index(0, 0));
    QVERIFY(picker->listView()->viewport()->rect().contains(first));
    QVERIFY(!picker->findChild<QProgressBar*>() || !picker->findChild<QProgressBar*>()->isVisible());
    saveScreenshot(picker, QStringLiteral("article_picker_rows.png"));
    // Scripted only after the first search has ended, so that search got the demo catalogue and
    // the error meets rows already shown.
    m_backOffice->script(QStringLiteral("Catalog.Query"),
                         errorReply(QStringLiteral("Catálogo indisponível de momento.")));
    typeText(picker->searchEdit(), QStringLiteral(" s"));
    waitForSearch(picker);
    QVERIFY(picker->errorLabel()->isVisible());
    QCOMPARE(picker->errorLabel()->text(), QStringLiteral("Catálogo indisponível de momento."));
    QVERIFY(picker->listView()->model()->rowCount() > 0);
    // The message must lie wholly above or wholly below the list, so that it covers none of the
    // rows kept.
    QVERIFY(picker->errorLabel()->geometry().bottom() <= picker->listView()->geometry().top() ||
            picker->errorLabel()->geometry().top() >= picker->listView()->geometry().bottom());
    saveScreenshot(picker, QStringLiteral("article_picker_error.png"));
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestCatalogArticlePicker)
#include "tst_catalog_article_picker.moc"
