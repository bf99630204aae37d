/*
 * Presses the till's function buttons and follows each through its dialog or page to the requests
 * it sends and the ticket it leaves behind. init() builds a new back office for each test and data
 * row; openTill() then shows the till, moves it to a table and clears the recorded requests, so
 * that the tests count only what their own action sent. Dialogs open without blocking the click,
 * so they are looked up among the application's top-level windows, while pages are found on
 * m_stack. Where nothing should happen, a test lets pending events run first and only then checks
 * that no window or request appeared.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "barcode_images.h"
#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/screen/classic/classic_article_search_dialog.h"
#include "pos/screen/classic/classic_pos_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/screen/classic/classic_ticket_panel_view.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/screen/classic/copy_document_dialog.h"
#include "pos/screen/documents/pos_history_screen.h"
#include "pos/screen/documents/pos_report_screen.h"
#include "pos/screen/shared/pos_barcode_scanner_screen.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/till/classic_terminal_rules.h"
#include "pos/services/till/classic_till.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "till_test_case.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

// Needed for the data columns of these types, which travel through Qt's meta type system. The
// optional lets a row say that the back office answers by itself.
Q_DECLARE_METATYPE(PosBarcodeSymbology)
Q_DECLARE_METATYPE(std::optional<ScriptedReply>)

// The till's function buttons as the user meets them, against the stand-in's restaurant:
// the article search, the barcode scanner, deleting every line, the document copy, the
// history and reports pages, unknown actions and the "Outros" menu.
class TestClassicWorkspaceActions : public TillTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void articleSearchQueuesTheRawReference();
    void barcodeLookUp_data();
    void barcodeLookUp();
    void deleteAll_data();
    void deleteAll();
    void deleteAllWaitsForQueuedChanges();
    void deleteAllOnAnEmptyTicketAsksNothing();
    void copyDocument_data();
    void copyDocument();
    void copyWithoutAnOpenTicket();
    void pagesAndUnknownActions();
    void entryOnlyKindsIgnoreTheirHiddenActions();
    void othersMenu_data();
    void othersMenu();

private:
    ClassicWorkspace* openTill(PosTerminal terminal, const QString& table = QStringLiteral("1"));
    ClassicButton* button(const QString& name) const;
    void tap(const QString& name);
    bool reloadAfterTaps();
    QStringList lines() const;
    QList<ReceivedRequest> requestsOf(const QString& action) const;
    template <typename T>
    T* waitForWindow(const QString& objectName = QString());
    // The window shown now, without waiting.
    template <typename T>
    T* shownWindow(const QString& objectName = QString()) const;
    QString closeNotice();

    // Count the calls of the exit and configure callbacks that openTill() hands to the till.
    int m_exits = 0;
    int m_configures = 0;
};

void TestClassicWorkspaceActions::initTestCase() {
    // Qt Multimedia reads this when it picks its backend, so it has to be set before the scanner
    // page first touches the camera classes.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    trustCertificate();
}

void TestClassicWorkspaceActions::init() {
    newBackOffice();
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    installPosEntryActions(*m_backOffice);
    QVERIFY(start());
    // One object serves every test of the class, so counts left by an earlier row would add up.
    m_exits = 0;
    m_configures = 0;
}

void TestClassicWorkspaceActions::cleanup() {
    closeAll();
}

void TestClassicWorkspaceActions::cleanupTestCase() {
    forgetDevice();
}

// Shows the till and, for the kinds that choose a table, waits until the ticket of that table is
// on display. An empty table name leaves the till where it opened. Null means that the till or the
// ticket did not come up in time.
ClassicWorkspace* TestClassicWorkspaceActions::openTill(PosTerminal terminal, const QString& table) {
    auto exit = [this] { ++m_exits; };
    // Has nothing to wait for, so the count has gone up by the time the call returns. The
    // co_return is what makes the lambda a coroutine with a task as its result.
    auto configure = [this]() -> QCoro::Task<void> {
        ++m_configures;
        co_return;
    };
    if (!showTill(terminal, exit, configure))
        return nullptr;
    if (ClassicTerminalRules::choosesTable(terminal) && !table.isEmpty()) {
        // Connected before the table is chosen. The task itself is not kept, as the signal says
        // when the ticket has arrived.
        QSignalSpy shown(m_till->till(), &ClassicTill::ticketShown);
        m_till->till()->choosePosition(table);
        if (!shown.wait(5000))
            return nullptr;
    }
    // Removes the reads made on opening, so that a test can expect exactly one request, or none.
    m_backOffice->clearRequests();
    return m_till;
}

ClassicButton* TestClassicWorkspaceActions::button(const QString& name) const {
    return m_till->findChild<ClassicButton*>(name);
}

// A failed QVERIFY2 returns from this helper only: the failure is recorded, but the calling test
// carries on to its next step.
void TestClassicWorkspaceActions::tap(const QString& name) {
    ClassicButton* found = button(name);
    QVERIFY2(found, qPrintable(name));
    QTest::mouseClick(found, Qt::LeftButton);
}

// Waits until the queued changes are sent and then moves the clock over the debounce delay, which
// sets off one reload. It fails when nothing was tapped, since then no ticket is shown.
bool TestClassicWorkspaceActions::reloadAfterTaps() {
    ClassicTill* till = m_till->till();
    if (!QTest::qWaitFor([till] { return till->queue()->pending() == 0; }, 5000))
        return false;
    QSignalSpy shown(till, &ClassicTill::ticketShown);
    m_clock->advance(ClassicLineChangeQueue::kRefreshDelay);
    return shown.wait(5000);
}

QStringList TestClassicWorkspaceActions::lines() const {
    return m_till->screen()->ticketPanelView()->lineTexts();
}

QList<ReceivedRequest> TestClassicWorkspaceActions::requestsOf(const QString& action) const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == action)
            found.append(request);
    }
    return found;
}

// Goes through all top-level widgets, hidden ones included, hence the test for visibility. The
// cast accepts subclasses and an empty name matches any, so asking for a QDialog also finds a
// message box.
template <typename T>
T* TestClassicWorkspaceActions::shownWindow(const QString& objectName) const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<T*>(widget);
        if (candidate && candidate->isVisible() && (objectName.isEmpty() || candidate->objectName() == objectName))
            return candidate;
    }
    return nullptr;
}

// Polls for a window that opens from the event loop after the click. Gives null after five
// seconds, so it suits windows that are expected; for one that should not appear, settleEvents()
// and shownWindow() avoid the full wait.
template <typename T>
T* TestClassicWorkspaceActions::waitForWindow(const QString& objectName) {
    T* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = shownWindow<T>(objectName)) != nullptr; }, 5000);
    return found;
}

// Reads the notice as "title|text", presses OK and waits until the box is deleted, so that the
// next lookup cannot find the old one. Without a notice it returns a marker text, which makes the
// comparison in the test fail legibly.
QString TestClassicWorkspaceActions::closeNotice() {
    auto* box = waitForWindow<QMessageBox>(QStringLiteral("tillNoticeDialog"));
    if (!box)
        return QStringLiteral("<no notice>");
    const QString text = box->windowTitle() + u'|' + box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    (void)QTest::qWaitFor([box = QPointer<QMessageBox>(box)] { return !box; });
    return text;
}

// Choosing a search result acts like tapping the article: one insert is queued and the debounced
// reload shows its line.
void TestClassicWorkspaceActions::articleSearchQueuesTheRawReference() {
    QVERIFY(openTill(PosTerminal::restaurante));
    tap(QStringLiteral("function-Artigos"));
    auto* dialog = waitForWindow<ClassicArticleSearchDialog>();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->searchField(), QStringLiteral("rei"));
    QSignalSpy found(dialog, &ClassicArticleSearchDialog::searchFinished);
    QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    QVERIFY(found.wait(5000));
    QCOMPARE(dialog->results().size(), 1);
    QListWidget* list = dialog->resultList();
    // Item views take mouse events on their viewport, and visualItemRect() is given in its
    // coordinates; a click sent to the list widget itself would not select the row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTRY_VERIFY(!shownWindow<ClassicArticleSearchDialog>());
    // Waited for before the reload helper, because the queue is also empty while the choice has
    // not reached it yet.
    QTRY_COMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 1);
    QVERIFY2(reloadAfterTaps(), qPrintable(m_till->errorText()));
    const QList<ReceivedRequest> inserts = requestsOf(QStringLiteral("POS.Insert"));
    QCOMPARE(inserts.size(), 1);
    // The reference goes out as the article data has it, underscore included, and not as the
    // caption the list displays.
    QCOMPARE(TestSupport::requestField(inserts.first(), QStringLiteral("Reference")), QStringLiteral("BOL_REI"));
    QCOMPARE(TestSupport::requestField(inserts.first(), QStringLiteral("Command")), QStringLiteral("I"));
    QCOMPARE(m_till->errorText(), QString());
    QVERIFY(lines().last().contains(QStringLiteral("Bolo")));

    // Cancelled: nothing is queued.
    m_backOffice->clearRequests();
    tap(QStringLiteral("function-Artigos"));
    dialog = waitForWindow<ClassicArticleSearchDialog>();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!shownWindow<ClassicArticleSearchDialog>());
    // Gives an insert queued by mistake the chance to be sent before the count.
    TestSupport::settleEvents();
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 0);
}

// Each row draws a code in one symbology, and expects either an inserted reference or a notice. A
// row without a reply gets the back office's own search result.
void TestClassicWorkspaceActions::barcodeLookUp_data() {
    QTest::addColumn<PosBarcodeSymbology>("symbology");
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<ScriptedReply>>("reply");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("notice");

    QTest::newRow("one article: queued") << PosBarcodeSymbology::code128 << "TOS01" << std::optional<ScriptedReply>()
                                         << "TOS01" << "";
    QTest::newRow("two articles: told, nothing queued")
        << PosBarcodeSymbology::code39 << "BOLO" << std::optional<ScriptedReply>() << ""
        << "Código de barras|Existe mais do que um artigo para este código de barras.";
    // The reader checks the last digit, so the code must be a valid one: 25 + 3 x 31 = 118, and 2
    // brings it to 120.
    QTest::newRow("no article") << PosBarcodeSymbology::ean13 << "5601234567892" << std::optional<ScriptedReply>()
                                << "" << "Código de barras|Nenhum artigo encontrado para este código de barras.";
    // A valid code again, 3 x 24 + 14 = 86, with 4 to reach 90, so it is the empty reply and not
    // the picture that leads to the notice.
    QTest::newRow("no reply counts as no article")
        << PosBarcodeSymbology::ean8 << "96385074" << std::optional(ScriptedReply::raw(QByteArray())) << ""
        << "Código de barras|Nenhum artigo encontrado para este código de barras.";
}

// Runs from the reference label through the scanner page to the product look-up. The picture is
// handed straight to the page, so no camera is needed, but the decoding is the real one.
void TestClassicWorkspaceActions::barcodeLookUp() {
    QFETCH(PosBarcodeSymbology, symbology);
    QFETCH(QString, code);
    QFETCH(std::optional<ScriptedReply>, reply);
    QFETCH(QString, inserted);
    QFETCH(QString, notice);
    QVERIFY(openTill(PosTerminal::restaurante));
    if (reply)
        m_backOffice->script(QStringLiteral("POS.ReadProduct"), *reply);
    tap(QStringLiteral("field-label-reference"));
    PosBarcodeScannerScreen* scanner = nullptr;
    QTRY_VERIFY((scanner = qobject_cast<PosBarcodeScannerScreen*>(m_stack->currentWidget())));
    // What the camera would see.
    scanner->readPicture(TestSupport::barcodePicture(symbology, code));
    // A code that was read closes the scanner by itself. The look-up is polled next because it
    // runs on after the page has gone.
    QTRY_COMPARE(m_stack->currentWidget(), m_till.data());
    QTRY_COMPARE(requestsOf(QStringLiteral("POS.ReadProduct")).size(), 1);
    QCOMPARE(TestSupport::requestField(requestsOf(QStringLiteral("POS.ReadProduct")).first(), QStringLiteral("Entity")),
             QStringLiteral("0"));
    // A found article ends in a reload, a failed look-up in a notice that has to be closed. In the
    // second case the events are run as well, so that a wrong insert would be counted below.
    if (notice.isEmpty()) {
        QVERIFY(reloadAfterTaps());
    } else {
        QCOMPARE(closeNotice(), notice);
        TestSupport::settleEvents();
    }
    const QList<ReceivedRequest> inserts = requestsOf(QStringLiteral("POS.Insert"));
    QCOMPARE(inserts.size(), inserted.isEmpty() ? 0 : 1);
    if (!inserted.isEmpty())
        QCOMPARE(TestSupport::requestField(inserts.first(), QStringLiteral("Reference")), inserted);
}

// The action column names the request that is expected and that a scripted reply is meant for. It
// is empty where nothing may be sent.
void TestClassicWorkspaceActions::deleteAll_data() {
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<std::optional<ScriptedReply>>("reply");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<QString>("error");

    QTest::newRow("confirmed") << true << std::optional<ScriptedReply>() << "POS.Insert"
                               << true << "";
    QTest::newRow("cancelled: nothing sent") << false << std::optional<ScriptedReply>()
                                             << "" << false << "";
    // A refusal and a fault leave the lines as they were; the two differ in the message alone.
    QTest::newRow("refused by the back office")
        << true << std::optional(ScriptedReply::withRows({Row{{QStringLiteral("Status"), QStringLiteral("FAIL")}}}))
        << "POS.Insert" << false << "O servidor recusou a operação.";
    QTest::newRow("fault") << true << std::optional(ScriptedReply::fault(QStringLiteral("Falhou"))) << "POS.Insert" << false
                           << "O servidor devolveu um erro.";
}

void TestClassicWorkspaceActions::deleteAll() {
    QFETCH(bool, confirm);
    QFETCH(std::optional<ScriptedReply>, reply);
    QFETCH(QString, action);
    QFETCH(bool, emptied);
    QFETCH(QString, error);
    QVERIFY(openTill(PosTerminal::restaurante));
    const QStringList before = lines();
    // The question is asked only for a ticket with lines, and an empty one could not show that
    // anything was deleted.
    QVERIFY(!before.isEmpty());
    if (reply)
        m_backOffice->script(action, *reply);

    tap(QStringLiteral("function-Elim. tudo"));
    auto* question = waitForWindow<QMessageBox>(QStringLiteral("deleteAllQuestion"));
    QVERIFY(question);
    QCOMPARE(question->text(), QStringLiteral("Eliminar todas as linhas?"));
    QTest::mouseClick(question->findChild<QPushButton*>(confirm ? QStringLiteral("deleteAllConfirm")
                                                               : QStringLiteral("deleteAllCancel")),
                      Qt::LeftButton);
    // Waits twice, with the events run in between: right after the click the work may not have
    // begun, and the first check would then pass too early.
    QTRY_VERIFY(!m_till->isLoading());
    TestSupport::settleEvents();
    QTRY_VERIFY(!m_till->isLoading());

    const QList<ReceivedRequest> sent = action.isEmpty() ? QList<ReceivedRequest>() : requestsOf(action);
    // A single request for the whole ticket, although table 1 has two lines.
    QCOMPARE(sent.size(), action.isEmpty() ? 0 : 1);
    if (!sent.isEmpty()) {
        // The command is R with quantity 0 and an empty reference, so the table is the only thing
        // the request names.
        QCOMPARE(TestSupport::requestField(sent.first(), QStringLiteral("Command")), QStringLiteral("R"));
        QCOMPARE(TestSupport::requestField(sent.first(), QStringLiteral("Quantity")), QStringLiteral("0"));
        QCOMPARE(TestSupport::requestField(sent.first(), QStringLiteral("Reference")), QString());
        QCOMPARE(TestSupport::requestField(sent.first(), QStringLiteral("Table")), QStringLiteral("1"));
    }
    QCOMPARE(lines(), emptied ? QStringList() : before);
    QCOMPARE(m_till->errorText(), error);
}

// Holds the reply to a tap and confirms the deletion meanwhile. Were the deletion sent first, the
// coffee would be added after it and stay on a ticket that the user had emptied.
void TestClassicWorkspaceActions::deleteAllWaitsForQueuedChanges() {
    QVERIFY(openTill(PosTerminal::restaurante));
    // A tap still on its way when "Elim. tudo" is confirmed goes first.
    m_backOffice->script(QStringLiteral("POS.Insert"), ScriptedReply::holdBack());
    ClassicArticleButton* coffee = nullptr;
    for (ClassicArticleButton* candidate : m_till->findChildren<ClassicArticleButton*>()) {
        if (candidate->label() == u"Café expresso" && candidate->isVisible())
            coffee = candidate;
    }
    QVERIFY(coffee);
    QTest::mouseClick(coffee, Qt::LeftButton);
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    tap(QStringLiteral("function-Elim. tudo"));
    auto* question = waitForWindow<QMessageBox>(QStringLiteral("deleteAllQuestion"));
    QVERIFY(question);
    QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("deleteAllConfirm")), Qt::LeftButton);
    // The till counts as loading from the confirmation on, while it is still waiting for the
    // queue.
    QTRY_VERIFY(m_till->isLoading());
    TestSupport::settleEvents();
    // Only the tap has been sent so far. The events were run first, so a deletion that does not
    // wait would be seen here.
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 1);

    m_backOffice->releaseHeld();
    QTRY_VERIFY(!m_till->isLoading());
    const QList<ReceivedRequest> inserts = requestsOf(QStringLiteral("POS.Insert"));
    QCOMPARE(inserts.size(), 2);
    QCOMPARE(TestSupport::requestField(inserts.at(0), QStringLiteral("Command")), QStringLiteral("I"));
    // The order is the point: the insert I, then the removal R. The ticket is empty afterwards,
    // without the coffee that was on its way.
    QCOMPARE(TestSupport::requestField(inserts.at(1), QStringLiteral("Command")), QStringLiteral("R"));
    QCOMPARE(lines(), QStringList());
}

// Table 3 has no lines, so the button neither opens the question nor sends a request.
void TestClassicWorkspaceActions::deleteAllOnAnEmptyTicketAsksNothing() {
    QVERIFY(openTill(PosTerminal::restaurante, QStringLiteral("3")));
    QCOMPARE(lines(), QStringList());
    tap(QStringLiteral("function-Elim. tudo"));
    TestSupport::settleEvents();
    QVERIFY(!shownWindow<QMessageBox>(QStringLiteral("deleteAllQuestion")));
    QCOMPARE(requestsOf(QStringLiteral("POS.Insert")).size(), 0);
}

// The added lines start at 3 because table 1 already has two. The error column also tells whether
// the copy went through: it is empty only for the confirmed one.
void TestClassicWorkspaceActions::copyDocument_data() {
    QTest::addColumn<std::optional<ScriptedReply>>("reply");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("added");  // the lines the copy put on the ticket

    QTest::newRow("confirmed: the document's lines, and no other")
        << std::optional<ScriptedReply>() << "300" << ""
        << QStringList{"3. Café expresso 2 1,60", "4. Tosta mista 1 3,50", "5. Água 50 cl 1 1,20"};
    // No scripted reply here: the back office itself refuses the number.
    QTest::newRow("a document never issued: refused")
        << std::optional<ScriptedReply>() << "17" << "Documento não encontrado." << QStringList();
    QTest::newRow("not confirmed")
        << std::optional(ScriptedReply::resultXml(
               QStringLiteral("<Table><Status>FAIL</Status><ComId>x</ComId><Talao>1001</Talao></Table>")))
        << "300" << "Não foi possível confirmar POS.Copy. Atualize o talão antes de repetir." << QStringList();
    // The text of the fault reaches the user as it came, unlike when every line is deleted, where
    // a general sentence takes its place.
    QTest::newRow("fault") << std::optional(ScriptedReply::fault(QStringLiteral("Documento inexistente.")))
                           << "300" << "Documento inexistente." << QStringList();
}

// Types a document's type, series and number into the dialog and checks that they go out
// unchanged, together with the table that receives the lines.
void TestClassicWorkspaceActions::copyDocument() {
    QFETCH(std::optional<ScriptedReply>, reply);
    QFETCH(QString, number);
    QFETCH(QString, error);
    QFETCH(QStringList, added);
    QVERIFY(openTill(PosTerminal::restaurante));
    const QStringList before = lines();
    if (reply)
        m_backOffice->script(QStringLiteral("POS.Copy"), *reply);
    tap(QStringLiteral("function-Copiar"));
    auto* dialog = waitForWindow<CopyDocumentDialog>();
    QVERIFY(dialog);
    QTest::keyClicks(dialog->documentTypeField(), QStringLiteral("FS"));
    QTest::keyClicks(dialog->seriesField(), QStringLiteral("A"));
    QTest::keyClicks(dialog->numberField(), number);
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
    // The request is waited for first. The till may not have begun loading right after the click,
    // and the next check alone would pass too early.
    QTRY_COMPARE(requestsOf(QStringLiteral("POS.Copy")).size(), 1);
    QTRY_VERIFY(!m_till->isLoading());
    const ReceivedRequest copy = requestsOf(QStringLiteral("POS.Copy")).first();
    QCOMPARE(TestSupport::requestField(copy, QStringLiteral("Doc_Type")), QStringLiteral("FS"));
    QCOMPARE(TestSupport::requestField(copy, QStringLiteral("Serie")), QStringLiteral("A"));
    QCOMPARE(TestSupport::requestField(copy, QStringLiteral("Number")), number);
    QCOMPARE(TestSupport::requestField(copy, QStringLiteral("Table")), QStringLiteral("1"));
    QCOMPARE(m_till->errorText(), error);
    // Confirmed, the ticket is read again.
    QCOMPARE(requestsOf(QStringLiteral("POS.Get")).isEmpty(), !error.isEmpty());
    if (error.isEmpty())
        QCOMPARE(lines(), before + added);
    else
        QCOMPARE(lines(), before);
}

// A copy needs a ticket to go to. Table 3 has none, so a notice comes up in place of the dialog.
void TestClassicWorkspaceActions::copyWithoutAnOpenTicket() {
    QVERIFY(openTill(PosTerminal::restaurante, QStringLiteral("3")));
    tap(QStringLiteral("function-Copiar"));
    QCOMPARE(closeNotice(), QStringLiteral("Copiar documento|Selecione primeiro um talão aberto."));
    QVERIFY(!shownWindow<CopyDocumentDialog>());
    QCOMPARE(requestsOf(QStringLiteral("POS.Copy")).size(), 0);
}

// History and reports open as pages on the stack, and closing them leads back to the same till. An
// action without a handler of its own is answered with a notice that bears its name.
void TestClassicWorkspaceActions::pagesAndUnknownActions() {
    QVERIFY(openTill(PosTerminal::restaurante));
    tap(QStringLiteral("function-Histórico"));
    QTRY_VERIFY(qobject_cast<PosHistoryScreen*>(m_stack->currentWidget()));
    PageStack::closePage(m_stack->currentWidget());
    QTRY_COMPARE(m_stack->currentWidget(), m_till.data());
    tap(QStringLiteral("function-Relatórios"));
    QTRY_VERIFY(qobject_cast<PosReportScreen*>(m_stack->currentWidget()));
    PageStack::closePage(m_stack->currentWidget());
    QTRY_COMPARE(m_stack->currentWidget(), m_till.data());

    // Called directly with the keypad and a position, so the handling of the name is tested apart
    // from the buttons.
    m_till->dispatchAction(QStringLiteral("Gaveta"), m_till->screen()->keypad(), QStringLiteral("01"));
    QCOMPARE(closeNotice(),
             QStringLiteral("Gaveta|Esta função mantém o botão original. A integração específica está pendente."));
    // A tapped ticket line is the ordering screen's own.
    m_till->dispatchAction(QStringLiteral("Selecionar:CAF01"), m_till->screen()->keypad(), QStringLiteral("01"));
    TestSupport::settleEvents();
    QVERIFY(!shownWindow<QMessageBox>(QStringLiteral("tillNoticeDialog")));
}

// These actions are hidden on this kind of till, so they are dispatched by name. They must have no
// effect even when one gets through.
void TestClassicWorkspaceActions::entryOnlyKindsIgnoreTheirHiddenActions() {
    QVERIFY(openTill(PosTerminal::restaurante2));
    for (const QString& name : {QStringLiteral("Histórico"), QStringLiteral("Relatórios"), QStringLiteral("Copiar"),
                                QStringLiteral("Quick"), QStringLiteral("Entidades")})
        m_till->dispatchAction(name, m_till->screen()->keypad(), QStringLiteral("01"));
    TestSupport::settleEvents();
    QCOMPARE(m_stack->currentWidget(), m_till.data());
    // Asks for any dialog, which covers the notice for unknown actions as well as the copy dialog.
    QVERIFY(!shownWindow<QDialog>());
    // openTill() cleared the reads made on opening, so none at all is the right count.
    QCOMPARE(m_backOffice->requests().size(), 0);
}

// Each row presses one choice of the menu, named by its object name, and lists every effect it may
// have; the zeros, the false and the empty notices matter as much as the rest.
void TestClassicWorkspaceActions::othersMenu_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exits");
    QTest::addColumn<int>("configures");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("notice");

    QTest::newRow("reload the ticket") << "othersReload" << 0 << 0 << true << "";
    QTest::newRow("renew the images") << "othersImages" << 0 << 0 << false
                                      << "Imagens locais removidas. A tela vai descarregar novamente as imagens do "
                                         "servidor.";
    QTest::newRow("configuration") << "othersConfigure" << 0 << 1 << false << "";
    QTest::newRow("exit") << "othersExit" << 1 << 0 << false << "";
    QTest::newRow("dismissed") << "othersClose" << 0 << 0 << false << "";
}

void TestClassicWorkspaceActions::othersMenu() {
    QFETCH(QString, option);
    QFETCH(int, exits);
    QFETCH(int, configures);
    QFETCH(bool, reads);
    QFETCH(QString, notice);
    QVERIFY(openTill(PosTerminal::restaurante));
    tap(QStringLiteral("function-Outros"));
    auto* menu = waitForWindow<QDialog>(QStringLiteral("tillOthersDialog"));
    QVERIFY(menu);
    QStringList captions;
    // Collected in the order of the child widgets and compared as a whole, so a choice that is
    // added, removed or moved has to be changed here too.
    for (QPushButton* choice : menu->findChildren<QPushButton*>())
        captions.append(choice->text());
    QCOMPARE(captions, QStringList({"Atualizar talão", "Renovar imagens", "Configuração", "Sair", "Fechar"}));
    if (option == u"othersReload")
        TestSupport::saveScreenshot(menu, QStringLiteral("classic_workspace_others_menu.png"));
    QTest::mouseClick(menu->findChild<QPushButton*>(option), Qt::LeftButton);
    QTRY_VERIFY(!shownWindow<QDialog>(QStringLiteral("tillOthersDialog")));
    // The menu is gone before its choice has finished, so loading is waited for separately, and
    // the events are run before the callbacks are counted.
    QTRY_VERIFY(!m_till->isLoading());
    TestSupport::settleEvents();
    QCOMPARE(m_exits, exits);
    QCOMPARE(m_configures, configures);
    // Only a row that expects a read can wait for it. The others are checked after the till has
    // settled, since waiting for something that should not come would use up the whole timeout.
    if (reads)
        QTRY_VERIFY(!requestsOf(QStringLiteral("POS.Get")).isEmpty());
    QTRY_VERIFY(!m_till->isLoading());
    // Checked in both directions: a reload must read the ticket, and the other choices must not.
    QCOMPARE(!requestsOf(QStringLiteral("POS.Get")).isEmpty(), reads);
    // The message about the images is shown on the till itself, so no box has to be closed here.
    QCOMPARE(m_till->noticeText(), notice);
}

// Supplies main() with the QApplication that the window lookups use; the moc output is included
// because the class is defined in this source file.
QTEST_MAIN(TestClassicWorkspaceActions)
#include "tst_classic_workspace_actions.moc"
