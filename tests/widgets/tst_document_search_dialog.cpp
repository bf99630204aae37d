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
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "search_pause.h"
#include "services/base/norvane_config.h"
#include "services/norvane_error_text.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/document_search_dialog.h"
#include "widgets/norvane_theme.h"

namespace {

// Types one character at a time, as a keyboard would, accented letters included.
void typeText(QWidget* widget, const QString& text) {
    // The key code is unknown on purpose: the edit field takes the character from the event's
    // text, so "é" needs no key of its own. Each character changes the text separately and so
    // counts as one keystroke for the pause.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

QCoro::Task<QList<Row>> failingSearch(QString) {
    // The co_return below is not reached, but it makes this function a coroutine. The exception is
    // therefore kept in the task and comes out where the dialog awaits it, not at the call.
    throw std::runtime_error("no reply");
    co_return QList<Row>{};
}

// `count` customers named "Cliente <n>", whose codes hold no letter of the searches.
// A reply row of a back-office error with its message for the user.
ScriptedReply errorReply(const QString& text) {
    return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Erro_Texto"), text},
                                       {QStringLiteral("Codigo_Erro"), QStringLiteral("Erro_Permissao")}});
}

QList<Row> madeUpRows(int count, const QString& namePrefix = QStringLiteral("Cliente")) {
    QList<Row> rows;
    for (int i = 0; i < count; ++i) {
        // Codes count from 900 and names from 1, so index 41 gives code "941" and the name
        // "Cliente 42". Tests rely on the code being 900 plus the index.
        rows.append(Row{{QStringLiteral("Codigo"), QStringLiteral("%1").arg(900 + i)},
                        {QStringLiteral("Nome"), QStringLiteral("%1 %2").arg(namePrefix).arg(i + 1)}});
    }
    return rows;
}

QStringList codes(const QList<Row>& rows) {
    QStringList list;
    for (const Row& row : rows) {
        list.append(row.value(u"Codigo"));
    }
    return list;
}

}  // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so no row
// sees the requests, scripts or timers of the one before.
class TestDocumentSearchDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openingSearchesOnlyFromTheMinimum_data();
    void openingSearchesOnlyFromTheMinimum();
    void typingSearchesAfterThePause();
    void percentIsNeverSent_data();
    void percentIsNeverSent();
    void answerIsNarrowedToTheText_data();
    void answerIsNarrowedToTheText();
    void linesShowTheColumns();
    void clickWithoutConfirmationAnswers();
    void confirmationSelectsAndOkAnswers();
    void selectionSurvivesSearches();
    void closingAnswersNothing_data();
    void closingAnswersNothing();
    void failuresAreShown_data();
    void failuresAreShown();
    void answerForAnOldTextIsDropped();
    void closedWhileSearching();
    void viewsAsShown();

private:
    DocumentSearchSettings customers(int minimum, bool confirmation = false) const;
    DocumentSearchSettings articles() const;
    DocumentSearchDialog* open(DocumentSearchSettings settings);
    void waitForSearch(DocumentSearchDialog* dialog);
    void passThePause(DocumentSearchDialog* dialog);
    QList<ReceivedRequest> nvRequests() const;
    void clickLine(DocumentSearchDialog* dialog, int index);
    void saveScreenshot(QWidget* widget, const QString& name);

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // The search functions in the settings hold this as a raw pointer, so it has to outlive the
    // dialogs that use them.
    std::unique_ptr<NorvaneService> m_service;
    std::unique_ptr<QWidget> m_window;
    NorvaneSession m_session;
    // The debounce runs on this clock: the tests move it past the pause.
    std::unique_ptr<ManualClock> m_clock;
};

void TestDocumentSearchDialog::initTestCase() {
    NorvaneTheme::apply(*qApp);
    // The expected texts are in Portuguese and prices use a decimal comma, so the language is
    // fixed here and does not depend on the machine. cleanupTestCase() gives the choice back to
    // the device.
    PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestDocumentSearchDialog::cleanupTestCase() { PosLocaleController::followDevice(); }

void TestDocumentSearchDialog::init() {
    m_clock = std::make_unique<ManualClock>();
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    // The endpoint and the session below are taken from the back office, so it has to be listening
    // by then.
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
}

void TestDocumentSearchDialog::cleanup() {
    // The window goes first and takes its dialogs with it, while the service they search through
    // still exists. The service goes before the back office it talks to, and the clock last, after
    // the dialogs whose pauses run on it.
    m_window.reset();
    m_service.reset();
    m_backOffice.reset();
    m_clock.reset();
}

// The customer searches of the document list, over "Entity.Query" with room for 100 rows.
DocumentSearchSettings TestDocumentSearchDialog::customers(int minimum, bool confirmation) const {
    // The number only picks a preset and is not written into the settings: 0 gives the one that
    // searches with empty text, any other value the one the tests use with a minimum of 3
    // characters.
    DocumentSearchSettings settings = minimum == 0
                                          ? DocumentSearchPresets::customerWithOpenDocuments(confirmation)
                                          : DocumentSearchPresets::newDocumentEntity(confirmation);
    NorvaneService* service = m_service.get();
    const NorvaneSession session = m_session;
    // Captures the pointer and a copy of the session, not the test object. The text goes out as
    // the dialog hands it over, so a test that compares "Query" sees the dialog's own trimming.
    settings.search = [service, session](QString text) {
        NorvaneService::ExecuteOptions options;
        options.query = text;
        // Asks for more than the 50 lines the dialog is expected to show, so that the cut to 50
        // can be seen as the dialog's work.
        options.fields = Row{{QStringLiteral("Limite"), QStringLiteral("100")}};
        return service->execute(session, QStringLiteral("Entity.Query"), options);
    };
    return settings;
}

DocumentSearchSettings TestDocumentSearchDialog::articles() const {
    DocumentSearchSettings settings = DocumentSearchPresets::documentLineArticle();
    NorvaneService* service = m_service.get();
    const NorvaneSession session = m_session;
    // Unlike the customer search, this sends the text without a row limit or other fields.
    settings.search = [service, session](QString text) {
        return service->query(session, QStringLiteral("Catalog.Query"), text);
    };
    return settings;
}

DocumentSearchDialog* TestDocumentSearchDialog::open(DocumentSearchSettings settings) {
    auto* dialog = new DocumentSearchDialog(std::move(settings), m_window.get());
    // Watches the model for as long as the dialog lives, as it is the dialog's child. A wrong row
    // signal or index during a test is then reported as a failure of that test.
    new QAbstractItemModelTester(dialog->listView()->model(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest, dialog);
    // Returns at once, unlike exec(), so the test can go on acting on the dialog.
    dialog->open();
    if (!QTest::qWaitForWindowExposed(dialog)) {
        // A warning and not QVERIFY, because that macro returns without a value and this function
        // has to return the dialog.
        qWarning("dialog not exposed");
    }
    return dialog;
}

// Lets a pending pause after the last keystroke pass and waits for the search under way.
void TestDocumentSearchDialog::waitForSearch(DocumentSearchDialog* dialog) {
    // The spy comes before the clock moves, so a search that ends during advance() is still
    // counted. A search must be pending or under way when this is called: one that ended earlier
    // is not seen, and the wait fails after 5 seconds.
    QSignalSpy finished(dialog, &DocumentSearchDialog::searchFinished);
    // A search started by opening or by Enter has no pause to pass, so the clock then stays where
    // it is.
    if (m_clock->runningTimers() > 0)
        m_clock->advance(std::chrono::milliseconds(DocumentSearchDialog::debounceMs));
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
}

// Moves the clock well past the pause and checks that nothing was waiting to search.
void TestDocumentSearchDialog::passThePause(DocumentSearchDialog* dialog) {
    // A pause still running fails here, before the clock could turn it into a search. Call this
    // only when no search is expected any more; pass null once the dialog may be gone.
    QCOMPARE(m_clock->runningTimers(), 0);
    m_clock->advance(std::chrono::milliseconds(DocumentSearchDialog::debounceMs + 100));
    if (dialog)
        QVERIFY(!dialog->isSearching());
}

QList<ReceivedRequest> TestDocumentSearchDialog::nvRequests() const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        // Only the data calls count, so requests of other operations do not disturb the numbers
        // the tests compare.
        if (request.operation == u"NV") {
            found.append(request);
        }
    }
    return found;
}

void TestDocumentSearchDialog::clickLine(DocumentSearchDialog* dialog, int index) {
    QListView* list = dialog->listView();
    const QModelIndex modelIndex = list->model()->index(index, 0);
    // Lines below the visible part have a rectangle outside the viewport, and a click there would
    // miss. Scrolling has to come before visualRect() is read, and the click goes to the viewport
    // because the rectangle is in its coordinates.
    list->scrollTo(modelIndex);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(modelIndex).center());
}

void TestDocumentSearchDialog::saveScreenshot(QWidget* widget, const QString& name) {
    // A failure here marks the test as failed but returns only from this helper, so the calling
    // test goes on.
    QVERIFY(TestSupport::saveScreenshot(widget, name));
}

void TestDocumentSearchDialog::openingSearchesOnlyFromTheMinimum_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("initialText");
    QTest::addColumn<bool>("searches");
    QTest::addColumn<int>("shown");
    QTest::newRow("minimum 0, empty text: searches at once, 50 of 86 shown") << 0 << QString() << true << 50;
    const QList<Row> entities = ErpDemoData::entities();
    // The expected number is counted in the demo data with its own matcher, so the row stays right
    // when entities named Silva are added or removed there.
    const int silvas = int(std::count_if(entities.begin(), entities.end(), [](const Row& row) {
        return ErpDemoData::matches(row.value(u"Nome"), QStringLiteral("sil"));
    }));
    // "  Sil " is six characters long but three once trimmed, which just meets the minimum. The
    // field keeps the blanks while the request carries "Sil".
    QTest::newRow("minimum 3, initial text long enough: searches at once")
        << 3 << QStringLiteral("  Sil ") << true << silvas;
    QTest::newRow("minimum 3, initial text too short: the initial rows stay")
        << 3 << QStringLiteral("Si") << false << 2;
    // With a minimum of 0 the length would allow this search, so only the rule for "%" can hold it
    // back.
    QTest::newRow("initial text %: no search, the initial rows stay")
        << 0 << QStringLiteral("%") << false << 2;
}

void TestDocumentSearchDialog::openingSearchesOnlyFromTheMinimum() {
    QFETCH(int, minimum);
    QFETCH(QString, initialText);
    QFETCH(bool, searches);
    QFETCH(int, shown);
    DocumentSearchSettings settings = customers(minimum);
    settings.initialText = initialText;
    // Two rows with codes 900 and 901 tell the cases apart: they are still there when nothing was
    // searched, and replaced by the answer when something was.
    settings.initialRows = madeUpRows(2);
    DocumentSearchDialog* dialog = open(settings);
    QCOMPARE(dialog->searchEdit()->text(), initialText);
    QCOMPARE(dialog->searchEdit()->placeholderText(), QStringLiteral("Nome, código ou contribuinte"));
    if (searches) {
        QVERIFY(dialog->isSearching());
        QVERIFY(dialog->findChild<QProgressBar*>()->isVisible());
        QVERIFY(!dialog->searchButton()->isEnabled());
        // While the search runs, the progress bar stands alone: no "Sem resultados." before the
        // answer is known.
        QVERIFY(dialog->messageText().isEmpty());
        waitForSearch(dialog);
        QCOMPARE(nvRequests().size(), 1);
        QCOMPARE(nvRequests().first().action, QStringLiteral("Entity.Query"));
        QCOMPARE(nvRequests().first().content.value(u"Query"), initialText.trimmed());
    } else {
        passThePause(dialog);
        QCOMPARE(nvRequests().size(), 0);
        QCOMPARE(codes(dialog->rows()), codes(madeUpRows(2)));
    }
    QVERIFY(!dialog->isSearching());
    QVERIFY(dialog->searchButton()->isEnabled());
    QCOMPARE(dialog->rows().size(), shown);
    QCOMPARE(dialog->listView()->model()->rowCount(), shown);
    // Opening with "Si" is below the minimum too, yet it shows the initial rows and not the
    // request for more letters. That request comes when the user types, as the next test checks.
    QVERIFY(!dialog->messageText().startsWith(QStringLiteral("Digite")));
}

// Two letters of a minimum-3 search send nothing and ask for more; the third letter
// searches once, 300 ms after it was typed.
void TestDocumentSearchDialog::typingSearchesAfterThePause() {
    DocumentSearchSettings settings = articles();
    settings.initialRows = madeUpRows(3);
    DocumentSearchDialog* dialog = open(settings);
    QCOMPARE(dialog->rows().size(), 3);

    typeText(dialog->searchEdit(), QStringLiteral("ca"));
    // The initial rows go with the typing itself; the clock has not moved yet. They do not belong
    // to the new text, so they may not stay under it.
    QCOMPARE(dialog->rows().size(), 0);
    QCOMPARE(dialog->messageText(), QStringLiteral("Digite pelo menos 3 caracteres."));
    QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->isVisible());

    typeText(dialog->searchEdit(), QStringLiteral("f"));
    QVERIFY(TestSupport::searchesAfterThePause(*m_clock, dialog, &DocumentSearchDialog::searchFinished,
                                               std::chrono::milliseconds(DocumentSearchDialog::debounceMs)));
    QCOMPARE(nvRequests().size(), 1);
    QCOMPARE(nvRequests().first().content.value(u"Query"), QStringLiteral("caf"));
    QVERIFY(!dialog->rows().isEmpty());
    for (const Row& row : dialog->rows()) {
        QVERIFY(ErpDemoData::matches(row.value(u"Descricao"), QStringLiteral("caf")));
    }

    // Quick typing searches once, for the whole text.
    m_backOffice->clearRequests();
    // Added to "caf" this gives "café s" in three keystrokes. Each one starts the pause again, so
    // one request leaves with the last text, and the check after it shows that no second search
    // was waiting.
    typeText(dialog->searchEdit(), QStringLiteral("é s"));
    waitForSearch(dialog);
    passThePause(dialog);
    QCOMPARE(nvRequests().size(), 1);
    QCOMPARE(nvRequests().first().content.value(u"Query"), QStringLiteral("café s"));

    // Enter searches at once.
    m_backOffice->clearRequests();
    // The text has not changed since the last search, and Enter still repeats it without a pause.
    // The dialog has to stay open, as Return in a dialog can also press its default button.
    QTest::keyClick(dialog->searchEdit(), Qt::Key_Return);
    QVERIFY(dialog->isSearching());
    QVERIFY(dialog->isVisible());
    waitForSearch(dialog);
    QCOMPARE(nvRequests().size(), 1);
}

void TestDocumentSearchDialog::percentIsNeverSent_data() {
    QTest::addColumn<QString>("text");
    // Says what follows the typing: "enter" and "button" start a search by hand, while "type"
    // matches neither branch below and leaves it at the keystrokes.
    QTest::addColumn<QString>("how");
    QTest::newRow("typed %") << QStringLiteral("%") << QStringLiteral("type");
    QTest::newRow("typed % between blanks") << QStringLiteral(" % ") << QStringLiteral("type");
    QTest::newRow("% and Enter") << QStringLiteral("%") << QStringLiteral("enter");
    QTest::newRow("% and Pesquisar") << QStringLiteral("%") << QStringLiteral("button");
}

// A "%" alone would make the back office list everything: the dialog empties its list,
// clears an error and sends nothing.
void TestDocumentSearchDialog::percentIsNeverSent() {
    QFETCH(QString, text);
    QFETCH(QString, how);
    // Gives the dialog an error to clear. With a minimum of 0 it searches on opening and receives
    // this reply; the request is then wiped from the record so that the final count starts at
    // zero.
    m_backOffice->script(QStringLiteral("Entity.Query"), errorReply(QStringLiteral("Falha anterior.")));
    DocumentSearchDialog* dialog = open(customers(0));
    waitForSearch(dialog);
    QCOMPARE(dialog->errorText(), QStringLiteral("Falha anterior."));
    m_backOffice->clearRequests();

    typeText(dialog->searchEdit(), text);
    if (how == u"enter") {
        QTest::keyClick(dialog->searchEdit(), Qt::Key_Return);
    } else if (how == u"button") {
        QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    }
    // The clock has not been moved, so the list, the error and the message must change with the
    // keystroke and not after the pause.
    QVERIFY(!dialog->isSearching());
    QCOMPARE(dialog->rows().size(), 0);
    QVERIFY(dialog->errorText().isEmpty());
    QCOMPARE(dialog->messageText(), QStringLiteral("Sem resultados."));
    passThePause(dialog);
    QCOMPARE(nvRequests().size(), 0);
}

void TestDocumentSearchDialog::answerIsNarrowedToTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Row>>("answer");
    QTest::addColumn<QStringList>("shown");
    const QList<Row> eighty = madeUpRows(80);
    QList<Row> threeMatch = eighty;
    // These indexes carry the codes 907, 941 and 966, which are the ones the rows below expect.
    // The plain list of 80 stays unchanged for the first case.
    for (int i : {7, 41, 66}) {
        threeMatch[i].insert(QStringLiteral("Nome"), QStringLiteral("Conceição Lda %1").arg(i));
    }
    // Narrowing would leave nothing here, so the answer is shown as it came, cut to its first 50
    // rows: codes 900 to 949.
    QTest::newRow("80 rows, none holds the text: the first 50, unfiltered")
        << QStringLiteral("zzz") << eighty << codes(eighty.mid(0, 50));
    QTest::newRow("80 rows, 3 hold the text: those 3")
        << QStringLiteral("conceição") << threeMatch << QStringList{"907", "941", "966"};
    QTest::newRow("accents and case ignored")
        << QStringLiteral("CONCEICAO") << threeMatch << QStringList{"907", "941", "966"};
    // Only the code holds "941"; the name of that row is "Conceição Lda 41". The search has to
    // look beyond the name to find it.
    QTest::newRow("any field counts, the code included")
        << QStringLiteral("941") << threeMatch << QStringList{"941"};
}

void TestDocumentSearchDialog::answerIsNarrowedToTheText() {
    QFETCH(QString, text);
    QFETCH(QList<Row>, answer);
    QFETCH(QStringList, shown);
    // The scripted answer is the same whatever text is sent, so any difference between it and the
    // list comes from the dialog.
    m_backOffice->script(QStringLiteral("Entity.Query"), ScriptedReply::withRows(answer));
    DocumentSearchSettings settings = customers(3);
    settings.initialText = text;
    DocumentSearchDialog* dialog = open(settings);
    waitForSearch(dialog);
    QCOMPARE(codes(dialog->rows()), shown);
    QCOMPARE(dialog->listView()->model()->rowCount(), shown.size());
}

void TestDocumentSearchDialog::linesShowTheColumns() {
    // The first row tests trimming, markup and the price form. The second has a reference of
    // blanks only, which must count as missing so that the title falls back to the code. Both hold
    // "café", so the narrowing keeps them both.
    const QList<Row> answer{Row{{QStringLiteral("Referencia"), QStringLiteral(" ART001 ")},
                                {QStringLiteral("Descricao"), QStringLiteral("Café <b>simples</b>")},
                                {QStringLiteral("Preco_Venda"), QStringLiteral("0.60")},
                                {QStringLiteral("Stock"), QStringLiteral("12")}},
                            Row{{QStringLiteral("Referencia"), QStringLiteral("  ")},
                                {QStringLiteral("Codigo"), QStringLiteral("C9")},
                                {QStringLiteral("Nome"), QStringLiteral("Café avulso")}}};
    m_backOffice->script(QStringLiteral("Catalog.Query"), ScriptedReply::withRows(answer));
    DocumentSearchSettings settings = articles();
    settings.initialText = QStringLiteral("café");
    DocumentSearchDialog* dialog = open(settings);
    waitForSearch(dialog);
    QCOMPARE(dialog->rows().size(), 2);
    QCOMPARE(dialog->lineTitle(0), QStringLiteral("ART001"));
    // The price in the comma form of the screen, as the catalogue's own typed prices are.
    QCOMPARE(dialog->lineSubtitle(0), QStringLiteral("Café <b>simples</b> · 0,60 · 12"));
    QCOMPARE(dialog->lineTitle(1), QStringLiteral("C9"));
    // The fields this row lacks leave no empty parts or stray " · " behind.
    QCOMPARE(dialog->lineSubtitle(1), QStringLiteral("Café avulso"));
    QCOMPARE(dialog->listView()->model()->index(0, 0).data().toString(), QStringLiteral("ART001"));
}

void TestDocumentSearchDialog::clickWithoutConfirmationAnswers() {
    DocumentSearchSettings settings = customers(3);
    QPointer<QWidget> parent = m_window.get();
    std::optional<Row> answer;
    bool done = false;
    // Takes everything as parameters, which the coroutine keeps for itself while it waits. The two
    // pointers are written after the dialog closes, so their targets must still exist then.
    auto run = [](QWidget* parent, DocumentSearchSettings settings, std::optional<Row>* answer,
                  bool* done) -> QCoro::Task<void> {
        QCoro::Task<std::optional<Row>> shown = showDocumentSearchDialog(parent, std::move(settings));
        *answer = co_await shown;
        *done = true;
    };
    // Runs as far as the co_await and comes back with the dialog already made, which is why it can
    // be looked up in the window right away.
    run(parent, settings, &answer, &done);
    auto* dialog = m_window->findChild<DocumentSearchDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->okButton() == nullptr);
    QTRY_VERIFY(dialog->isVisible());
    typeText(dialog->searchEdit(), QStringLiteral("Conceição"));
    waitForSearch(dialog);
    QVERIFY(dialog->rows().size() >= 2);
    // Copied before the click, because the click closes the dialog and its rows go with it.
    const Row second = dialog->rows().at(1);
    clickLine(dialog, 1);
    QTRY_VERIFY(done);
    QVERIFY(answer.has_value());
    QCOMPARE(*answer, second);
    // The dialog is deleted after it has answered, possibly a little later through the event loop,
    // so this check keeps trying.
    QTRY_VERIFY(m_window->findChild<DocumentSearchDialog*>() == nullptr);
}

// With confirmation a click only selects; the preferred code's row is selected at once and
// "OK" answers with the selected row.
void TestDocumentSearchDialog::confirmationSelectsAndOkAnswers() {
    DocumentSearchSettings settings = customers(3, true);
    settings.initialRows = madeUpRows(4);
    // The blanks have to be ignored: " 901 " stands for code "901", which is index 1 of the four
    // rows 900 to 903.
    settings.preferredCode = QStringLiteral(" 901 ");
    DocumentSearchDialog* dialog = open(settings);
    QVERIFY(dialog->okButton());
    QCOMPARE(dialog->selectedIndex(), 1);
    QVERIFY(dialog->okButton()->isEnabled());
    const QModelIndex second = dialog->listView()->model()->index(1, 0);
    // The role through which the model tells the view that a line is the selected one.
    QVERIFY(second.data(Qt::UserRole + 1).toBool());

    clickLine(dialog, 3);
    QVERIFY(dialog->isVisible());
    // Selecting is not answering: the answer stays empty until OK is pressed.
    QVERIFY(!dialog->answer());
    QCOMPARE(dialog->selectedIndex(), 3);
    QCOMPARE(dialog->selectedRow()->value(u"Codigo"), QStringLiteral("903"));

    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->answer()->value(u"Codigo"), QStringLiteral("903"));
}

void TestDocumentSearchDialog::selectionSurvivesSearches() {
    // Without a preferred code and without rows nothing is selected, and OK is off.
    DocumentSearchDialog* empty = open(customers(3, true));
    QVERIFY(!empty->selectedRow());
    QVERIFY(!empty->okButton()->isEnabled());
    empty->reject();

    DocumentSearchSettings settings = customers(3, true);
    // The preferred code only matters once a search brings its row; there are no initial rows to
    // hold it here.
    settings.preferredCode = QStringLiteral("C0013");
    settings.initialText = QStringLiteral("ana");
    DocumentSearchDialog* dialog = open(settings);
    waitForSearch(dialog);
    // The stand-in's customers named Ana: C0001, C0013, ...; the preferred one is chosen.
    QCOMPARE(dialog->selectedRow()->value(u"Codigo"), QStringLiteral("C0013"));
    const int last = int(dialog->rows().size()) - 1;
    // With C0001 and C0013 first in the list, the preferred row is at index 1. The last one must
    // lie beyond it, or the click would select what was already selected and prove nothing.
    QVERIFY(last > 1);
    const QString chosen = dialog->rows().at(last).value(u"Codigo");
    clickLine(dialog, last);
    QCOMPARE(dialog->selectedRow()->value(u"Codigo"), chosen);

    // A search that finds it again keeps it, at its new place.
    dialog->searchEdit()->setText(QStringLiteral("ana "));
    waitForSearch(dialog);
    QCOMPARE(dialog->selectedRow()->value(u"Codigo"), chosen);
    QCOMPARE(dialog->rows().at(dialog->selectedIndex()).value(u"Codigo"), chosen);

    // A too short text empties the list but keeps the selection for OK.
    dialog->searchEdit()->setText(QStringLiteral("an"));
    QCOMPARE(dialog->rows().size(), 0);
    // The index is a place in the list, and the list is empty, so it is -1. OK depends on the kept
    // row and not on the index, and stays on.
    QCOMPARE(dialog->selectedIndex(), -1);
    QVERIFY(dialog->okButton()->isEnabled());

    // A search whose answer lacks it selects the preferred code's row.
    dialog->searchEdit()->setText(QStringLiteral("C0013"));
    waitForSearch(dialog);
    QCOMPARE(dialog->selectedRow()->value(u"Codigo"), QStringLiteral("C0013"));

    // Empties the list again and presses OK at once: the answer is the kept row, although no line
    // is on the screen.
    dialog->searchEdit()->setText(QStringLiteral("an"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(dialog->answer()->value(u"Codigo"), QStringLiteral("C0013"));

    // A search that finds nothing leaves nothing selected: OK is off under "Sem resultados.".
    DocumentSearchDialog* second = open(settings);
    waitForSearch(second);
    QVERIFY(second->selectedRow());
    // Long enough to be searched, unlike "an" above. That is the difference: a text too short to
    // search keeps the selection, while a search that returns nothing drops it, the preferred row
    // included.
    second->searchEdit()->setText(QStringLiteral("zzzzzz"));
    waitForSearch(second);
    QCOMPARE(second->rows().size(), 0);
    QCOMPARE(second->findChild<QLabel*>(QStringLiteral("messageLabel"))->text(), QStringLiteral("Sem resultados."));
    QVERIFY(!second->selectedRow());
    QVERIFY(!second->okButton()->isEnabled());
    saveScreenshot(second, QStringLiteral("document_search_no_results.png"));
    second->reject();
}

void TestDocumentSearchDialog::closingAnswersNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("VOLTAR") << QStringLiteral("back");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("the parent goes away") << QStringLiteral("parent");
}

void TestDocumentSearchDialog::closingAnswersNothing() {
    QFETCH(QString, how);
    DocumentSearchSettings settings = customers(3, true);
    settings.initialRows = madeUpRows(3);
    // Starts out holding an empty row, so the check for no value at the end can only pass if the
    // dialog's own empty answer was written over it.
    std::optional<Row> answer = Row{};
    bool done = false;
    auto run = [](QWidget* parent, DocumentSearchSettings settings, std::optional<Row>* answer,
                  bool* done) -> QCoro::Task<void> {
        QCoro::Task<std::optional<Row>> shown = showDocumentSearchDialog(parent, std::move(settings));
        *answer = co_await shown;
        *done = true;
    };
    run(m_window.get(), settings, &answer, &done);
    auto* dialog = m_window->findChild<DocumentSearchDialog*>();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // A row is already selected and OK could answer with it, so an empty result comes from the way
    // of closing and not from a lack of choice.
    QVERIFY(dialog->okButton()->isEnabled());
    // Three letters reach the minimum and start the pause. The clock is not moved, so the search
    // is still pending when the dialog closes.
    typeText(dialog->searchEdit(), QStringLiteral("sil"));
    if (how == u"back") {
        QCOMPARE(dialog->backButton()->text(), QStringLiteral("VOLTAR"));
        QTest::mouseClick(dialog->backButton(), Qt::LeftButton);
    } else if (how == u"escape") {
        QTest::keyClick(dialog->searchEdit(), Qt::Key_Escape);
    } else {
        // Deletes the dialog as a child of the window, without a button or key. The waiting
        // coroutine must still go on and receive no answer.
        m_window.reset();
    }
    QTRY_VERIFY(done);
    QVERIFY(!answer.has_value());
    // The pending search was cancelled with the dialog.
    passThePause(nullptr);
    QCOMPARE(nvRequests().size(), 0);
}

void TestDocumentSearchDialog::failuresAreShown_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a back-office message, as it came")
        << QStringLiteral("fault") << QStringLiteral("Não tem permissão para consultar entidades.");
    QTest::newRow("the connection drops: the connection text")
        << QStringLiteral("drop")
        << QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet.");
    QTest::newRow("any other error: the no-reply text")
        << QStringLiteral("other")
        << NorvaneErrorText::localize(QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                                      QStringLiteral("CONNECTION"));
}

void TestDocumentSearchDialog::failuresAreShown() {
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    DocumentSearchSettings settings = customers(0);
    if (failure == u"fault") {
        m_backOffice->script(QStringLiteral("Entity.Query"), errorReply(shown));
    } else if (failure == u"drop") {
        m_backOffice->script(QStringLiteral("Entity.Query"), ScriptedReply::drop());
    } else {
        // Throws a plain runtime error and not one of the service's. Its own text, "no reply", may
        // not reach the user.
        settings.search = failingSearch;
    }
    // Rows to lose: after a failure the list must be empty, not still showing what it was opened
    // with.
    settings.initialRows = madeUpRows(3);
    DocumentSearchDialog* dialog = open(settings);
    // A failure can be over before open() returns, above all the search that throws at once.
    // Waiting then would look for a signal already sent and fail after the timeout.
    if (dialog->isSearching()) {
        waitForSearch(dialog);
    }
    QVERIFY(!dialog->isSearching());
    QCOMPARE(dialog->rows().size(), 0);
    QVERIFY(!dialog->errorText().isEmpty());
    QCOMPARE(dialog->errorText(), shown);
    QCOMPARE(dialog->messageText(), shown);
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), shown);
    // A back-office message is shown as it came, so markup in it must appear as characters and not
    // be interpreted.
    QCOMPARE(label->textFormat(), Qt::PlainText);

    // Typing again clears it.
    typeText(dialog->searchEdit(), QStringLiteral("%"));
    QVERIFY(dialog->errorText().isEmpty());
    QCOMPARE(dialog->messageText(), QStringLiteral("Sem resultados."));
}

// An answer for a text that is no longer in the field does not replace the newer one.
void TestDocumentSearchDialog::answerForAnOldTextIsDropped() {
    // The late rows are named "Silva antigo 1" to "Silva antigo 5" and so hold both "silva" and
    // "silv". Narrowing to the text would keep them, so only dropping the whole answer keeps them
    // off the list.
    ScriptedReply late = ScriptedReply::withRows(madeUpRows(5, QStringLiteral("Silva antigo")));
    late.hold = true;
    m_backOffice->script(QStringLiteral("Entity.Query"), late);
    DocumentSearchSettings settings = customers(3);
    settings.initialText = QStringLiteral("silva");
    DocumentSearchDialog* dialog = open(settings);
    QSignalSpy finished(dialog, &DocumentSearchDialog::searchFinished);
    // The first request must have reached the back office before the text changes, so that it
    // takes the held script and the second one gets the normal reply.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    dialog->searchEdit()->setText(QStringLiteral("silv"));
    m_clock->advance(std::chrono::milliseconds(DocumentSearchDialog::debounceMs));
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(nvRequests().size(), 2);
    // The older answer comes last.
    m_backOffice->releaseHeld();
    // The signal is sent for the dropped answer too. That gives the test a moment to wait for
    // before it looks at the list.
    QTRY_COMPARE(finished.size(), 2);
    for (const Row& row : dialog->rows()) {
        QVERIFY(row.value(u"Codigo").startsWith(u'C'));
    }
    QVERIFY(!dialog->rows().isEmpty());
}

void TestDocumentSearchDialog::closedWhileSearching() {
    m_backOffice->script(QStringLiteral("Entity.Query"), ScriptedReply::holdBack());
    QPointer<DocumentSearchDialog> dialog = open(customers(0));
    QVERIFY(dialog->isSearching());
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    // Deletes the dialog while its search is still waiting for the held reply. The answer released
    // next arrives with no dialog left, and must do no harm.
    delete dialog.data();
    m_backOffice->releaseHeld();
    // A whole search of the same client after the release: the answer is in by then, and
    // nothing searched again.
    TestSupport::waitFor(m_service->query(m_session, QStringLiteral("Entity.Query"), QStringLiteral("x")));
    // One is the search made on opening, the other the "x" query just above.
    QCOMPARE(nvRequests().size(), 2);
}

// The dialog with confirmation and a preferred row, asking for more letters, with
// articles, and with an error, as the user sees it. (With NORVANE_SCREENSHOT_DIR set,
// each view is also saved as a picture.)
void TestDocumentSearchDialog::viewsAsShown() {
    DocumentSearchSettings settings = customers(3, true);
    settings.initialText = QStringLiteral("ana");
    settings.preferredCode = QStringLiteral("C0013");
    DocumentSearchDialog* dialog = open(settings);
    waitForSearch(dialog);
    QVERIFY(dialog->okButton()->isVisible() && dialog->okButton()->isEnabled());
    const QModelIndex chosen = dialog->listView()->model()->index(dialog->selectedIndex(), 0);
    // Being selected is not enough: the preferred row must also be at least partly in the visible
    // part of the list, or the user would press OK without seeing the choice.
    QVERIFY(dialog->listView()->viewport()->rect().intersects(dialog->listView()->visualRect(chosen)));
    saveScreenshot(dialog, QStringLiteral("document_search_confirmation.png"));
    dialog->reject();

    DocumentSearchDialog* articlesDialog = open(articles());
    typeText(articlesDialog->searchEdit(), QStringLiteral("ca"));
    auto* message = articlesDialog->findChild<QLabel*>(QStringLiteral("messageLabel"));
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("Digite pelo menos 3 caracteres."));
    saveScreenshot(articlesDialog, QStringLiteral("document_search_minimum.png"));
    typeText(articlesDialog->searchEdit(), QStringLiteral("f"));
    waitForSearch(articlesDialog);
    // The same label that asked for more letters has to give way once there are articles to show.
    QVERIFY(!message->isVisible());
    QVERIFY(articlesDialog->listView()->model()->rowCount() > 0);
    QVERIFY(!articlesDialog->lineTitle(0).isEmpty());
    saveScreenshot(articlesDialog, QStringLiteral("document_search_articles.png"));
    articlesDialog->reject();

    // Scripted only now, because the first dialog of this test uses the same action and would have
    // received the error instead.
    m_backOffice->script(QStringLiteral("Entity.Query"),
                         errorReply(QStringLiteral("Não tem permissão para consultar entidades.")));
    DocumentSearchDialog* failed = open(customers(0));
    waitForSearch(failed);
    auto* error = failed->findChild<QLabel*>(QStringLiteral("messageLabel"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Não tem permissão para consultar entidades."));
    QCOMPARE(failed->listView()->model()->rowCount(), 0);
    saveScreenshot(failed, QStringLiteral("document_search_error.png"));
}

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestDocumentSearchDialog)
#include "tst_document_search_dialog.moc"
