#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "barcode_images.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_article_search_dialog.h"
#include "pos/screen/shared/pos_barcode_scanner_screen.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

// Lets the type travel in a QVariant, which is how addColumn() and QFETCH carry a row's values.
Q_DECLARE_METATYPE(PosBarcodeSymbology)
Q_DECLARE_METATYPE(std::optional<ScriptedReply>)

namespace {

// A "POS.ReadProduct" answer of `count` articles "R<n>".
ScriptedReply manyArticles(int count) {
    // The Referencia values count up from R1 without gaps, so a caller can tell from the first and
    // last article which part of a long answer was kept.
    QList<Row> rows;
    for (int n = 1; n <= count; ++n)
        rows.append(Row{{QStringLiteral("Referencia"), QStringLiteral("R%1").arg(n)},
                        {QStringLiteral("Descricao"), QStringLiteral("Artigo %1").arg(n)},
                        {QStringLiteral("Preco_Venda"), QStringLiteral("1.00")}});
    QString xml = QStringLiteral("<NewDataSet>");
    for (const Row& row : rows) {
        xml += QStringLiteral("<Table>");
        // Names and values go into the XML unescaped. That holds for the rows built above, whose
        // text is letters, digits, blanks and points; a value with & or < would break the
        // document.
        for (const auto& [name, value] : row)
            xml += u'<' + name + u'>' + value + QStringLiteral("</") + name + u'>';
        xml += QStringLiteral("</Table>");
    }
    return ScriptedReply::resultXml(xml + QStringLiteral("</NewDataSet>"));
}

}  // namespace

// The article search and the camera scanner as the user meets them, against the
// stand-in's article list: type, search, tap a hit; scan a code into the search.
class TestClassicArticleSearchDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchShowsHitsAndReturnsTheRawReference();
    void searchMessages_data();
    void searchMessages();
    void onlyTheNewestSearchIsShown();
    void scanFillsTheSearch();
    void scannerWithoutACamera();
    void scannerTakesTheFirstCodeWithText();
    void scannerReadsEverySymbology_data();
    void scannerReadsEverySymbology();

private:
    // Gives null when no dialog appears in time, so callers wrap the call in QVERIFY before
    // touching m_dialog.
    ClassicArticleSearchDialog* openDialog(const QString& entity = QString());
    void search(const QString& text);
    QStringList shownRows() const;
    QList<ReceivedRequest> searches() const;

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // Declared after the back office and therefore destroyed before it, the same order that
    // cleanup() follows.
    std::unique_ptr<QWidget> m_window;
    PageStack* m_stack = nullptr;
    QWidget* m_owner = nullptr;
    // Turns null by itself when the dialog is deleted, which lets a test wait for the deletion
    // instead of holding a dangling pointer.
    QPointer<ClassicArticleSearchDialog> m_dialog;
    std::optional<ProdutoPos> m_chosen;
    // Needed beside m_chosen, which is empty both while the dialog is open and after a cancel.
    // Only this flag tells the two apart.
    bool m_closed = false;
};

void TestClassicArticleSearchDialog::initTestCase() {
    // The quiet media backend: there is no camera here either way.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // The expected captions, and prices such as "2,20" with a decimal comma, depend on this
    // locale.
    PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
}

void TestClassicArticleSearchDialog::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    // When this check fails in init(), Qt Test skips the test function, so no test runs against a
    // server that is not listening.
    QVERIFY(m_backOffice->listen(m_certificate));
    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    m_owner = new QWidget;
    m_stack->addWidget(m_owner);
    m_window->resize(970, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The test object lives through all the test functions, so the outcome of the previous dialog
    // has to be wiped here.
    m_chosen.reset();
    m_closed = false;
}

void TestClassicArticleSearchDialog::cleanup() {
    // The window goes first and takes m_owner and a dialog still open under it along. Events left
    // over from that are worked off while the back office still exists, and only then is it
    // destroyed.
    m_window.reset();
    TestSupport::settleEvents();
    m_backOffice.reset();
}

ClassicArticleSearchDialog* TestClassicArticleSearchDialog::openDialog(const QString& entity) {
    const GlobalData data = TestSupport::demoPosData(*m_backOffice);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame while captures would die with the temporary lambda. The
    // task starts at once, runs to its first suspension and carries on after the returned Task is
    // dropped.
    [](TestClassicArticleSearchDialog* test, GlobalData data, QString entity) -> QCoro::Task<void> {
        QPointer<QWidget> owner(test->m_owner);
        QCoro::Task<std::optional<ProdutoPos>> choosing = ClassicArticleSearchDialog::choose(owner, data, entity);
        test->m_chosen = co_await choosing;
        test->m_closed = true;
    }(this, data, entity);
    (void)QTest::qWaitFor([this] { return (m_dialog = m_owner->findChild<ClassicArticleSearchDialog*>()) != nullptr; });
    // The wait above assigns m_dialog inside its condition, so after a timeout this returns the
    // null of the last attempt.
    return m_dialog;
}

void TestClassicArticleSearchDialog::search(const QString& text) {
    // keyClicks() adds to what the field holds, so a second search without this would send both
    // texts joined.
    m_dialog->searchField()->clear();
    QTest::keyClicks(m_dialog->searchField(), text);
    QSignalSpy finished(m_dialog.data(), &ClassicArticleSearchDialog::searchFinished);
    QTest::keyClick(m_dialog->searchField(), Qt::Key_Return);
    // wait() counts only signals that arrive while it runs, so this helper suits searches answered
    // through the event loop. A timeout marks the test as failed but returns only from this
    // helper; the caller goes on.
    QVERIFY(finished.wait(5000));
}

QStringList TestClassicArticleSearchDialog::shownRows() const {
    QStringList rows;
    for (int i = 0; i < m_dialog->resultList()->count(); ++i) {
        // The texts live in a widget set on the list item, not in the item itself. That widget
        // must hold the three labels under these object names, as they are used without a null
        // check.
        QWidget* row = m_dialog->resultList()->itemWidget(m_dialog->resultList()->item(i));
        rows.append(row->findChild<QLabel*>(QStringLiteral("resultDescription"))->text() + u'|' +
                    row->findChild<QLabel*>(QStringLiteral("resultReference"))->text() + u'|' +
                    row->findChild<QLabel*>(QStringLiteral("resultPrice"))->text());
    }
    return rows;
}

// Counts from the start of the test or from the last clearRequests(), whichever came later.
QList<ReceivedRequest> TestClassicArticleSearchDialog::searches() const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == u"POS.ReadProduct")
            found.append(request);
    }
    return found;
}

void TestClassicArticleSearchDialog::searchShowsHitsAndReturnsTheRawReference() {
    QVERIFY(openDialog(QStringLiteral("C0007")));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Pesquisar produto por nome ou referência…"));
    QCOMPARE(m_dialog->searchField()->placeholderText(), QStringLiteral("Referência, EAN ou descrição"));
    // Focus arrives with the window's activation, which may still be under way, hence the retrying
    // compare.
    QTRY_COMPARE(QApplication::focusWidget(), m_dialog->searchField());

    search(QStringLiteral("bolo"));
    // Two forms of the same reference are in play: the row shows "BOL REI" with a blank, while the
    // chosen article further down must carry "BOL_REI". The first row shows that & and < reach the
    // label as plain characters.
    QCOMPARE(shownRows(), QStringList({"Bolo & <Chá>|BOL01|2,20", "Bolo rei|BOL REI|12,00"}));
    QCOMPARE(m_dialog->message(), QString());
    const QList<ReceivedRequest> sent = searches();
    // Four letters were typed and one request went out, so typing alone does not send a search.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(TestSupport::requestField(sent.first(), QStringLiteral("Entity")), QStringLiteral("C0007"));
    TestSupport::saveScreenshot(m_dialog, QStringLiteral("classic_article_search_dialog.png"));

    // The hit tapped closes the dialog with the reference as the back office wrote it.
    QListWidget* list = m_dialog->resultList();
    // visualItemRect() gives viewport coordinates, so the click has to go to the viewport and not
    // to the list. Item 1 is the second hit, "Bolo rei".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTRY_VERIFY(m_closed);
    QVERIFY(m_chosen);
    QCOMPARE(m_chosen->reference, QStringLiteral("BOL_REI"));
    QCOMPARE(m_chosen->description, QStringLiteral("Bolo rei"));
    QTRY_VERIFY(!m_dialog);
}

// A row without a reply leaves the demo actions to answer. "sent" and "rows" are counted after the
// second search, the one under test.
void TestClassicArticleSearchDialog::searchMessages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<ScriptedReply>>("reply");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");

    QTest::newRow("blank text: asked for, nothing sent")
        << "  " << std::optional<ScriptedReply>() << 0 << 0
        << "Indique o código, a descrição ou leia o código de barras.";
    QTest::newRow("nothing found") << "xyz" << std::optional<ScriptedReply>() << 1 << 0
                                   << "Nenhum artigo encontrado.";
    QTest::newRow("blank reply") << "CAF01" << std::optional(ScriptedReply::raw(QByteArray(" "))) << 1 << 0
                                 << "Erro ao procurar artigo: Sem resposta do servidor.";
    QTest::newRow("fault") << "CAF01" << std::optional(ScriptedReply::fault(QStringLiteral("Falhou"))) << 1 << 0
                           << "Erro ao procurar artigo: O servidor devolveu um erro SOAP.";
    // The answer holds 250 articles, of which the dialog keeps the first 100 and shows no message
    // about the rest.
    QTest::newRow("250 hits: the first 100") << "artigo" << std::optional(manyArticles(250)) << 1 << 100 << "";
}

void TestClassicArticleSearchDialog::searchMessages() {
    QFETCH(QString, text);
    QFETCH(std::optional<ScriptedReply>, reply);
    QFETCH(int, sent);
    QFETCH(int, rows);
    QFETCH(QString, message);
    QVERIFY(openDialog());
    // A first search fills the list, so that a failure is seen to clear it.
    search(QStringLiteral("CAF01"));
    QCOMPARE(m_dialog->results().size(), 1);
    // Drops the request of the first search, so that "sent" counts the second one alone.
    m_backOffice->clearRequests();
    if (reply)
        m_backOffice->script(QStringLiteral("POS.ReadProduct"), *reply);

    // Blank text sends no request, so this path does not wait for searchFinished as search()
    // would. The message has to be there straight after the click.
    if (sent == 0) {
        m_dialog->searchField()->setText(text);
        QTest::mouseClick(m_dialog->searchButton(), Qt::LeftButton);
    } else {
        search(text);
    }
    QCOMPARE(searches().size(), sent);
    QCOMPARE(m_dialog->resultList()->count(), rows);
    QCOMPARE(m_dialog->message(), message);
    if (rows == 100) {
        QCOMPARE(m_dialog->results().first().reference, QStringLiteral("R1"));
        QCOMPARE(m_dialog->results().last().reference, QStringLiteral("R100"));
    }
    // Failures must leave the dialog as ready for another search as a success does. isHidden()
    // asks whether the bar itself was hidden, whatever its parents' state.
    QVERIFY(m_dialog->searchButton()->isEnabled());
    QVERIFY(m_dialog->findChild<QProgressBar*>()->isHidden());
}

void TestClassicArticleSearchDialog::onlyTheNewestSearchIsShown() {
    QVERIFY(openDialog());
    // "sumo" waits at the back office; "gua 50" is answered first.
    m_backOffice->script(QStringLiteral("POS.ReadProduct"), ScriptedReply::holdBack());
    QTest::keyClicks(m_dialog->searchField(), QStringLiteral("sumo"));
    QTest::keyClick(m_dialog->searchField(), Qt::Key_Return);
    // The first request must have reached the back office before the second is typed; otherwise
    // the second could be the one held back.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(m_dialog->isBusy());
    QVERIFY(!m_dialog->searchButton()->isEnabled());
    QVERIFY(!m_dialog->scanButton()->isEnabled());
    QVERIFY(m_dialog->findChild<QProgressBar*>()->isVisible());
    // The search button is disabled while busy, but Return in the field still starts a search, and
    // this replaces the one under way. The text is a part of "Água 50 cl".
    search(QStringLiteral("gua 50"));
    QCOMPARE(shownRows(), QStringList({"Água 50 cl|AGU01|1,00"}));

    QSignalSpy finished(m_dialog.data(), &ClassicArticleSearchDialog::searchFinished);
    m_backOffice->releaseHeld();
    QTRY_COMPARE(searches().size(), 2);
    TestSupport::settleEvents();
    // The overtaken answer must end silently, without a further searchFinished. In the passing
    // case this uses up its full 300 ms.
    QVERIFY(!finished.wait(300));
    QCOMPARE(shownRows(), QStringList({"Água 50 cl|AGU01|1,00"}));
}

void TestClassicArticleSearchDialog::scanFillsTheSearch() {
    QVERIFY(openDialog());
    QTest::mouseClick(m_dialog->scanButton(), Qt::LeftButton);
    PosBarcodeScannerScreen* scanner = nullptr;
    QTRY_VERIFY((scanner = qobject_cast<PosBarcodeScannerScreen*>(m_stack->currentWidget())));
    // The dialog only hides while the scanner page is on the stack. It keeps its text and hits and
    // is shown again afterwards.
    QVERIFY(m_dialog->isHidden());

    QSignalSpy finished(m_dialog.data(), &ClassicArticleSearchDialog::searchFinished);
    scanner->readPicture(TestSupport::barcodePicture(PosBarcodeSymbology::code128, QStringLiteral("TOS01")));
    // No key is pressed here: the code that was read starts the search by itself.
    QVERIFY(finished.wait(5000));
    QCOMPARE(m_stack->currentWidget(), m_owner);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->searchField()->text(), QStringLiteral("TOS01"));
    QCOMPARE(shownRows(), QStringList({"Tosta mista|TOS01|3,50"}));

    // Back from the scanner: the search stays as it was, nothing is sent.
    m_backOffice->clearRequests();
    QTest::mouseClick(m_dialog->scanButton(), Qt::LeftButton);
    QTRY_VERIFY((scanner = qobject_cast<PosBarcodeScannerScreen*>(m_stack->currentWidget())));
    QTest::mouseClick(scanner->backButton(), Qt::LeftButton);
    QTRY_VERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->searchField()->text(), QStringLiteral("TOS01"));
    QCOMPARE(searches().size(), 0);

    QTest::mouseClick(m_dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(m_closed);
    // Cancelling ends the coroutine with an empty optional, although hits were listed.
    QVERIFY(!m_chosen);
}

void TestClassicArticleSearchDialog::scannerWithoutACamera() {
    PosBarcodeScannerScreen scanner;
    scanner.resize(970, 600);
    scanner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scanner));
    // Needs a machine without a camera; the message and the hidden buttons below are checked for
    // that state.
    QVERIFY(!scanner.hasCamera());
    QCOMPARE(scanner.message(),
             QStringLiteral("Não há nenhuma câmara neste dispositivo. Escreva o código no campo de pesquisa."));
    QVERIFY(scanner.torchButton()->isHidden());
    QVERIFY(scanner.switchButton()->isHidden());
    QCOMPARE(scanner.findChild<QLabel*>(QStringLiteral("scannerTitle"))->text(),
             QStringLiteral("Ler código de barras"));
    TestSupport::saveScreenshot(&scanner, QStringLiteral("pos_barcode_scanner_no_camera.png"));
}

void TestClassicArticleSearchDialog::scannerTakesTheFirstCodeWithText() {
    PosBarcodeScannerScreen scanner;
    QSignalSpy finished(&scanner, &PosBarcodeScannerScreen::finished);
    // Null and blank texts are skipped, " 560 " is trimmed to "560" and wins, and "777" is never
    // looked at. The signal is counted right after the call, so it has to be emitted
    // synchronously.
    scanner.detect({QString(), QStringLiteral("  "), QStringLiteral(" 560 "), QStringLiteral("777")});
    QCOMPARE(finished.size(), 1);
    QCOMPARE(scanner.result(), std::optional<QString>(QStringLiteral("560")));
    // Detections that arrive before the page has gone change nothing.
    scanner.detect({QStringLiteral("999")});
    // The same must hold for a picture with a readable code, not just for texts handed in
    // directly.
    scanner.readPicture(TestSupport::barcodePicture(PosBarcodeSymbology::ean8, QStringLiteral("96385074")));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(scanner.result(), std::optional<QString>(QStringLiteral("560")));
}

void TestClassicArticleSearchDialog::scannerReadsEverySymbology_data() {
    QTest::addColumn<PosBarcodeSymbology>("symbology");
    QTest::addColumn<QString>("text");
    // The numbers carry valid check digits, without which a decoder rejects them. For "96385074"
    // the weights 3 and 1 in turn give 27+6+9+8+15+0+21 = 86, and 4 more reach 90.
    QTest::newRow("EAN-13") << PosBarcodeSymbology::ean13 << "5601234567892";
    QTest::newRow("EAN-8") << PosBarcodeSymbology::ean8 << "96385074";
    QTest::newRow("Code 39") << PosBarcodeSymbology::code39 << "CAF01";
    QTest::newRow("Code 128") << PosBarcodeSymbology::code128 << "BOL_REI";
    // Leading zeros belong to the code and must survive. The result is expected with these 12
    // digits, not as the equivalent EAN-13 with one more zero in front.
    QTest::newRow("UPC-A") << PosBarcodeSymbology::upcA << "036000291452";
    QTest::newRow("UPC-E") << PosBarcodeSymbology::upcE << "01234565";
}

void TestClassicArticleSearchDialog::scannerReadsEverySymbology() {
    QFETCH(PosBarcodeSymbology, symbology);
    QFETCH(QString, text);
    PosBarcodeScannerScreen scanner;
    QImage empty(640, 360, QImage::Format_RGB32);
    empty.fill(Qt::gray);
    // A picture without a code must not end the scan: the same scanner reads the next picture
    // successfully.
    scanner.readPicture(empty);
    QVERIFY(!scanner.result());
    scanner.readPicture(TestSupport::barcodePicture(symbology, text));
    QCOMPARE(scanner.result(), std::optional<QString>(text));
}

// The tests need widgets, so this creates a QApplication, which is also the qApp styled in
// initTestCase(). The .moc include that follows is required because a Q_OBJECT class is defined in
// a .cpp.
QTEST_MAIN(TestClassicArticleSearchDialog)
#include "tst_classic_article_search_dialog.moc"
