#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "escpos_decoder.h"
#include "fake_speech_engine.h"
#include "pos/models/app_config.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/documents/pos_document_paper.h"
#include "pos/screen/documents/pos_email_address_dialog.h"
#include "pos/screen/documents/pos_history_screen.h"
#include "pos/screen/documents/pos_invoice_preview_screen.h"
#include "pos/screen/documents/pos_report_screen.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/output/pos_document_text_rules.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos_test_support.h"
#include "printer_listener.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "screens/embedded_pos_screen.h"
#include "smtp_test_server.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_document_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

// Needed for the paper size to serve as a test data column.
Q_DECLARE_METATYPE(PrinterPaperSize)

namespace {

// Keeps the stack's task alive in this coroutine's frame until the page's push has completed. The
// callers drop the outer task: a QCoro coroutine starts at once, so the push is already under way
// when this returns, and the tests go on to wait for the page itself.
QCoro::Task<void> pushPage(PageStack* stack, QWidget* page) {
    QCoro::Task<void> pushed = stack->push(page);
    co_await pushed;
}

void storePrinter(const QString& address, PrinterPaperSize paper) {
    AppConfig config;
    config.printerType = PrinterType::ip;
    config.printerIp = address;
    config.printerPaperSize = paper;
    config.softwareCertificateNumber = QStringLiteral("1234/AT");
    // Blocks until the settings are saved, so a page opened next finds them.
    TestSupport::waitFor(ConfigService::save(config));
}

// The text lines a printer listener received on its first connection.
QStringList printedLines(const PrinterListener& printer) {
    // Nothing received gives an empty list, so a test fails on its own check with a message
    // instead of on first() of an empty list.
    if (printer.received().isEmpty())
        return {};
    return EscPosDecoder::decode(printer.received().first()).texts();
}

}  // namespace

class TestPosDocumentScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void historyFromThePosPageOpensASecondCopy();
    void historySearchAndItsErrors();
    void documentIssuedInTheRunComesBackAddingUp();
    void previewLayoutFollowsTheConfiguration_data();
    void previewLayoutFollowsTheConfiguration();
    void previewPrintsAndSaves();
    void previewPrintFailureKeepsItOpen();
    void qrTooLongIsANoticeAndIsNotPrinted();
    void previewEmailsTheDocument();
    void previewSaysSentWhenRememberingFails();
    void reportsShowAndPrint_data();
    void reportsShowAndPrint();
    void reportPrintTakesTheReportOnShow();
    void failedReportCannotBePrinted();

private:
    template <typename T>
    T* find(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    // Polls the top of the stack until it is a page of type T. A page of another type on top
    // counts as not there yet, and null comes back when the wait times out.
    template <typename T>
    T* waitForPage() const {
        T* page = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            page = qobject_cast<T*>(m_stack->currentWidget());
            return page != nullptr;
        });
        return shown ? page : nullptr;
    }
    PosInvoicePreviewScreen* openSecondCopy(PosHistoryScreen* history, int row);
    PosHistoryScreen* openHistory();
    void screenshot(QWidget* widget, const QString& name) const;

    // Shared by all tests and removed with the test object; it holds the certificate files, the
    // preferences and the saved PDF.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window, so it is valid only between init and cleanup.
    PageStack* m_stack = nullptr;
    // Rebuilt in init from the current back office, as each test has its own server.
    GlobalData m_data;
};

void TestPosDocumentScreens::initTestCase() {
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
}

void TestPosDocumentScreens::init() {
    // The file is named after the test function, so what one function stores is not read by
    // another.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction())));
    m_backOffice = std::make_unique<StandInBackOffice>();
    // The actions are in place before the server listens, so no request can arrive without its
    // handler.
    installPosDemoActions(*m_backOffice);
    installPosDocumentActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    TestSupport::useAsDefaultHost(*m_backOffice);
    m_data = TestSupport::demoPosData(*m_backOffice);
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 900);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new PageStack(m_window.get());
    layout->addWidget(m_stack);
    // An empty bottom page, so that a page under test lies above another one, as it does in use,
    // and can be closed back to it.
    m_stack->addWidget(new QWidget);
    m_window->show();
    // Clicks and visibility checks need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestPosDocumentScreens::cleanup() {
    // The PDF saver is static: without this reset, the throwing one from previewPrintsAndSaves
    // would stay in force for later tests.
    PosInvoicePreviewScreen::setPdfSaver({});
    // The pages go first and their pending events are run while the server still exists; the
    // server is dropped after that.
    m_window.reset();
    TestSupport::settleEvents();
    m_backOffice.reset();
    // Also takes back the unwritable path that previewSaysSentWhenRememberingFails sets.
    PreferencesStore::setFilePath({});
}

void TestPosDocumentScreens::screenshot(QWidget* widget, const QString& name) const {
    // Does nothing unless the variable names a folder, so ordinary runs write no pictures. A
    // failed save is ignored, as no test depends on it.
    if (const QByteArray dir = qgetenv("NORVANE_SCREENSHOT_DIR"); !dir.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + QStringLiteral(".png"));
}

// Returns the page once its first load has ended, or null after 5 seconds. The signal also comes
// after a failed load, so callers check the documents themselves.
PosHistoryScreen* TestPosDocumentScreens::openHistory() {
    auto* history = new PosHistoryScreen(m_data);
    // Created before the push so that it is listening from the moment loading can start.
    QSignalSpy loaded(history, &PosHistoryScreen::loaded);
    pushPage(m_stack, history);
    if (!loaded.wait(5000))
        return nullptr;
    return history;
}

// Clicks a history row as a user would and returns the preview that opens. Null stands for a row
// out of range, no answer within 5 seconds, or an opening that failed: the signal is emitted then
// too, but no preview page follows.
PosInvoicePreviewScreen* TestPosDocumentScreens::openSecondCopy(PosHistoryScreen* history, int row) {
    auto* list = history->findChild<QListWidget*>(QStringLiteral("historyList"));
    if (!list || row >= list->count())
        return nullptr;
    QSignalSpy opened(history, &PosHistoryScreen::documentOpened);
    QWidget* card = list->itemWidget(list->item(row));
    // An item widget is placed in viewport coordinates, so the centre of the card can be clicked
    // on the viewport directly. The row has to be in the visible part of the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, card->geometry().center());
    if (!opened.wait(5000))
        return nullptr;
    return waitForPage<PosInvoicePreviewScreen>();
}

// From the POS page's documents button a user opens the history, picks a document and
// sees its second copy, marked "2.ª via", in the preview at both widths and in English.
void TestPosDocumentScreens::historyFromThePosPageOpensASecondCopy() {
    auto* pos = new EmbeddedPosScreen(TestSupport::soloSession(*m_backOffice), m_backOffice->endpoint(),
                                      std::make_shared<FakeSpeechEngine>());
    pushPage(m_stack, pos);
    auto* documents = pos->findChild<QToolButton*>(QStringLiteral("posDocuments"));
    QVERIFY(documents);
    QAction* historyAction = documents->menu()->findChild<QAction*>(QStringLiteral("posHistory"));
    QVERIFY(historyAction);
    // Triggered directly, because an open menu would run its own popup handling around the click.
    historyAction->trigger();
    auto* history = waitForPage<PosHistoryScreen>();
    QVERIFY(history);
    // The page is on the stack before its documents have arrived, so the list view is waited for
    // separately.
    QVERIFY(QTest::qWaitFor([history] { return history->view() == PosHistoryScreen::View::list; }, 5000));
    QCOMPARE(history->documents().size(), 20);
    screenshot(history, QStringLiteral("history"));

    // The demo rows count up from ticket 900: row 5 is ticket 905, which is document FS A/305.
    PosInvoicePreviewScreen* preview = openSecondCopy(history, 5);
    QVERIFY(preview);
    QCOMPARE(preview->invoice().copyMark, QStringLiteral("2.ª via"));
    QCOMPARE(preview->invoice().uniqueId, QStringLiteral("FS A/305"));
    QCOMPARE(preview->invoice().qrData.value_or(QString()), PosDocumentDemoData::qrText(QStringLiteral("905")));
    // The fiscal data bring no date: the history row's date stands in for it.
    QCOMPARE(PosDocumentTextRules::date(preview->invoice().date), QStringLiteral("2026-12-06"));
    QVERIFY(preview->paper()->sheet().texts().contains(QStringLiteral("2.ª via")));
    // No printer has been stored in this test, so the preview starts with the narrow look.
    QVERIFY(preview->paper()->narrow());
    screenshot(preview, QStringLiteral("preview-58mm"));

    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("preview80")), Qt::LeftButton);
    QCOMPARE(preview->paperLayout(), PosInvoicePreviewScreen::Layout::mm80);
    QVERIFY(!preview->paper()->narrow());
    auto* languages = preview->findChild<QComboBox*>(QStringLiteral("previewLanguage"));
    QCOMPARE(languages->count(), 20);
    const int english = int(PosDocumentLanguage::values().indexOf(PosDocumentLanguage::enGb));
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test emits it itself.
    languages->setCurrentIndex(english);
    emit languages->activated(english);
    QCOMPARE(preview->secondLanguage(), PosDocumentLanguage(PosDocumentLanguage::enGb));
    QVERIFY2(preview->paper()->sheet().texts().contains(QStringLiteral("CLIENTE / CUSTOMER")),
             qPrintable(preview->paper()->sheet().texts().join(u'|')));
    screenshot(preview, QStringLiteral("preview-80mm-en"));

    // The first entry takes the second language away again. The list is searched for whole texts,
    // so "CLIENTE" is not matched by "CLIENTE / CUSTOMER".
    languages->setCurrentIndex(0);
    emit languages->activated(0);
    QVERIFY(preview->paper()->sheet().texts().contains(QStringLiteral("CLIENTE")));
    QVERIFY(!preview->paper()->sheet().texts().contains(QStringLiteral("CLIENTE / CUSTOMER")));
}

// The search narrows the list on what the cards show; a document without a ticket and a
// failed load say so, and the retry brings the list back.
void TestPosDocumentScreens::historySearchAndItsErrors() {
    PosHistoryScreen* history = openHistory();
    QVERIFY(history);
    auto* search = history->findChild<QLineEdit*>(QStringLiteral("historySearch"));
    auto* list = history->findChild<QListWidget*>(QStringLiteral("historyList"));
    QCOMPARE(list->count(), 20);
    // Lower case on purpose: it must find "FS A/305".
    QTest::keyClicks(search, QStringLiteral("a/305"));
    QCOMPARE(search->text(), QStringLiteral("a/305"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(history->filteredDocuments().first().ticket, QStringLiteral("905"));
    search->clear();
    QTest::keyClicks(search, QStringLiteral("14,70"));  // the total of ticket 907 is "14.70"
    QCOMPARE(list->count(), 1);
    QCOMPARE(history->filteredDocuments().first().ticket, QStringLiteral("907"));
    // Typed after the amount still in the field, so the search is "14,70zz" and matches nothing.
    QTest::keyClicks(search, QStringLiteral("zz"));
    QVERIFY(history->findChild<QLabel*>(QStringLiteral("historyNoneFound"))->isVisible());
    search->clear();
    // A search of blanks only counts as no search.
    QTest::keyClicks(search, QStringLiteral("   "));
    QCOMPARE(list->count(), 20);

    // It has a document number but no ticket, and the ticket is what the second copy is fetched
    // by.
    PosHistoryDocument without;
    without.number = QStringLiteral("12");
    const int before = TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.Get"));
    history->openDocument(without);
    QCOMPARE(history->message(), QStringLiteral("O historico nao retornou o numero do talao."));
    // The unchanged count shows that the refusal came before any request was sent.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.Get")), before);

    // Kept so that the working handler can be put back for the retry.
    StandInBackOffice::MobHandler get = m_backOffice->mobHandler(QStringLiteral("POS.Get"));
    // From here on the action answers with no bytes at all, which breaks both the list and the
    // second copy.
    m_backOffice->setMobHandler(QStringLiteral("POS.Get"), [](const StandInBackOffice::MobCall&) {
        return ScriptedReply::raw(QByteArray());
    });
    QSignalSpy loaded(history, &PosHistoryScreen::loaded);
    QTest::mouseClick(history->findChild<QToolButton*>(QStringLiteral("historyRefresh")), Qt::LeftButton);
    // A failed load ends with the same signal as a good one; the view tells them apart.
    QVERIFY(loaded.wait(5000));
    QCOMPARE(history->view(), PosHistoryScreen::View::failed);
    QCOMPARE(history->error(), QStringLiteral("Sem resposta em RezORE 0.2"));
    QCOMPARE(history->documents().size(), 20);  // kept behind the error

    // Taken by value, as the retry below replaces the list it comes from.
    PosHistoryDocument document = history->documents().at(2);
    QSignalSpy opened(history, &PosHistoryScreen::documentOpened);
    history->openDocument(document);
    // This signal, too, is emitted when the opening fails, so the message can be read right after
    // it.
    QVERIFY(opened.wait(5000));
    QCOMPARE(history->message(), QStringLiteral("Falha ao abrir segunda via: Sem resposta ao buscar o talao 902"));

    // Has to come before the click on retry, or the second load would fail like the first.
    m_backOffice->setMobHandler(QStringLiteral("POS.Get"), get);
    QTest::mouseClick(history->findChild<QPushButton*>(QStringLiteral("historyRetry")), Qt::LeftButton);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(history->view(), PosHistoryScreen::View::list);
}

// A ticket closed in this run is the first document of the history; its second copy has
// its lines, a QR code, the issuer's tax number and totals that add up, so the fiscal
// check lets it print.
void TestPosDocumentScreens::documentIssuedInTheRunComesBackAddingUp() {
    StandInBackOffice::MobCall close;
    close.action = QStringLiteral("POS.Close");
    close.version = QStringLiteral("1.0");
    close.query = QStringLiteral("1001");
    // The ticket is closed by calling the handler itself, without a screen or a request, and
    // before the history loads, so that the list holds 21 documents instead of 20.
    m_backOffice->mobHandler(QStringLiteral("POS.Close"))(close);

    PosHistoryScreen* history = openHistory();
    QVERIFY(history);
    QCOMPARE(history->documents().size(), 21);
    QCOMPARE(history->documents().first().ticket, QStringLiteral("1001"));
    QCOMPARE(history->documents().first().total, QStringLiteral("5.10"));
    PosInvoicePreviewScreen* preview = openSecondCopy(history, 0);
    QVERIFY(preview);
    const PosInvoice& invoice = preview->invoice();
    QCOMPARE(invoice.items.size(), 2);
    QCOMPARE(invoice.company.nif, QStringLiteral("509999990"));
    QVERIFY(invoice.qrData.value_or(QString()).startsWith(QStringLiteral("A:509999990*")));
    // 1,60 and 3,50 at 13 %, each line's VAT rounded: 1,42 + 0,18 and 3,10 + 0,40.
    QCOMPARE(invoice.netSubtotal, QStringLiteral("4,52"));
    QCOMPARE(invoice.taxes, QStringLiteral("0,58"));
    QCOMPARE(invoice.total, QStringLiteral("5,10"));
    // Nothing is compared here: the check reports a refusal by throwing, which would fail the
    // test.
    PosInvoicePortugalTextFormatter::validateFiscalPrint(invoice);
}

void TestPosDocumentScreens::previewLayoutFollowsTheConfiguration_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<PrinterPaperSize>("paper");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("80 mm printer: the 80 mm look") << true << PrinterPaperSize::mm80 << false;
    QTest::newRow("58 mm printer") << true << PrinterPaperSize::mm58 << true;
    // Nothing is stored for this row, so its paper value is not used.
    QTest::newRow("no configuration: 58 mm") << false << PrinterPaperSize::mm80 << true;
}

void TestPosDocumentScreens::previewLayoutFollowsTheConfiguration() {
    QFETCH(bool, stored);
    QFETCH(PrinterPaperSize, paper);
    QFETCH(bool, narrow);
    if (stored)
        storePrinter(QStringLiteral("127.0.0.1:9"), paper);
    auto* preview = new PosInvoicePreviewScreen(TestSupport::demoTicketInvoice(*m_backOffice), m_data);
    pushPage(m_stack, preview);
    // Gives the page time to apply the stored settings, so that the check is less likely to pass
    // on a look that is about to change.
    TestSupport::settleEvents();
    QVERIFY(QTest::qWaitFor([&] { return preview->paper()->narrow() == narrow; }, 2000));
}

// A print reaches the TCP printer as the document ticket of the width chosen on the
// preview (80 mm over the printer's 58) with the second-copy mark, and closes the preview
// with true; the PDF goes through the save dialog to the chosen file.
void TestPosDocumentScreens::previewPrintsAndSaves() {
    PrinterListener printer;
    storePrinter(printer.address(), PrinterPaperSize::mm58);
    PosHistoryScreen* history = openHistory();
    QVERIFY(history);
    PosInvoicePreviewScreen* preview = openSecondCopy(history, 5);
    QVERIFY(preview);
    // Turns null when the preview is destroyed, which is how the test sees the page close after
    // the print. The plain pointer must not be used after that.
    QPointer<PosInvoicePreviewScreen> alive(preview);
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("preview80")), Qt::LeftButton);

    // The PDF, through the save dialog.
    QSignalSpy finished(preview, &PosInvoicePreviewScreen::actionFinished);
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("previewPdf")), Qt::LeftButton);
    // The dialog opens after the click has returned, so it is polled for until it is visible.
    QFileDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        dialog = preview->findChild<QFileDialog*>(QStringLiteral("previewSaveDialog"));
        return dialog && dialog->isVisible();
    }));
    // The suggested name comes from the document number, with the blank and the slash of "FS
    // A/305" replaced by underscores.
    QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral("pos_FS_A_305.pdf")));
    const QString path = m_dir.filePath(QStringLiteral("saved.pdf"));
    dialog->selectFile(path);
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    QTRY_COMPARE(finished.count(), 1);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The marker every PDF file starts with; enough to show that a document was written and not an
    // empty file.
    QVERIFY(saved.readAll().startsWith("%PDF-"));
    QVERIFY(preview->message().isEmpty());

    // A file that cannot be written says so.
    PosInvoicePreviewScreen::setPdfSaver([](QWidget*, QByteArray, QString) -> QCoro::Task<void> {
        throw std::runtime_error("disco cheio");
        // Not reached, but its presence makes the lambda a coroutine: the exception is then stored
        // in the task and comes out where the page awaits it, as with a real saver.
        co_return;
    });
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("previewPdf")), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(preview->message(), QStringLiteral("Falha ao gerar PDF: disco cheio"));

    // The print.
    QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("previewPrint")), Qt::LeftButton);
    // Checked straight after the click: the button is off while the print runs, so a second tap
    // cannot start another one.
    QVERIFY2(!preview->findChild<QToolButton*>(QStringLiteral("previewPrint"))->isEnabled(),
             qPrintable(preview->message()));
    // The preview closes itself only when the print succeeds, so its end is the sign of success.
    QVERIFY(QTest::qWaitFor([&] { return !alive; }, 8000));
    // The received bytes are complete only once the connection has been closed.
    QVERIFY(printer.waitForClosed(1));
    const QStringList lines = printedLines(printer);
    // Printed lines carry leading blanks for their alignment, so the copy mark is looked for in
    // trimmed lines. The rules below are compared untrimmed, as their exact width matters.
    QStringList trimmed;
    for (const QString& line : lines)
        trimmed.append(line.trimmed());
    QVERIFY2(trimmed.contains(QStringLiteral("2.ª via")), qPrintable(lines.join(u'\n')));
    QVERIFY(lines.join(u'\n').contains(QStringLiteral("CAF01")));
    // The 80 mm ticket: its rule is as wide as 48 characters, the 58 mm text's 32.
    QVERIFY2(lines.contains(QString(48, u'-')), qPrintable(lines.join(u'\n')));
    QVERIFY(!lines.contains(QString(32, u'-')));
    // With the preview gone, the page it was opened from is on top again.
    QCOMPARE(m_stack->currentWidget(), history);
}

void TestPosDocumentScreens::previewPrintFailureKeepsItOpen() {
    // A port that refuses connections makes the print fail without a printer.
    storePrinter(QStringLiteral("127.0.0.1:%1").arg(PrinterListener::refusingPort()), PrinterPaperSize::mm58);
    auto* preview = new PosInvoicePreviewScreen(TestSupport::demoTicketInvoice(*m_backOffice), m_data);
    pushPage(m_stack, preview);
    QSignalSpy finished(preview, &PosInvoicePreviewScreen::actionFinished);
    auto* print = preview->findChild<QToolButton*>(QStringLiteral("previewPrint"));
    QTest::mouseClick(print, Qt::LeftButton);
    QVERIFY(finished.wait(8000));
    // Only the start is compared, because the rest is the reason for the failure.
    QVERIFY2(preview->message().startsWith(QStringLiteral("Falha ao imprimir: ")), qPrintable(preview->message()));
    // The user can try again: the button is back on, the page is still on top and it has not been
    // given a result.
    QVERIFY(print->isEnabled());
    QCOMPARE(m_stack->currentWidget(), preview);
    QCOMPARE(preview->result(), std::nullopt);
}

// The e-mail control asks for the recipient (checked only on "Enviar"), then sends the
// PDF of the layout on show and the XML to the local SMTP server; a document without an
// internal id opens no dialog.
// A QR text one byte too long for a symbol: the paper paints a notice in the QR's place
// (painting never throws), and the print is refused before anything reaches the printer.
void TestPosDocumentScreens::qrTooLongIsANoticeAndIsNotPrinted() {
    // A listener that works, so that the absence of a connection below comes from the refusal and
    // not from a printer out of reach.
    PrinterListener printer;
    storePrinter(printer.address(), PrinterPaperSize::mm58);
    PosInvoice invoice;
    invoice.company = {QStringLiteral("Restaurante Demo, Lda."), QStringLiteral("Rua do Mercado, 5"),
                       QStringLiteral("509999990"), QString()};
    invoice.customer = {QStringLiteral("Consumidor final"), QString()};
    // The amounts agree, 1,42 + 0,18 = 1,60, which leaves the QR text as the reason for the
    // refusal.
    invoice.items = {{"CAF01", "Café expresso", "2", "0,80", "13", "1,60", "", ""}};
    invoice.title = QStringLiteral("FATURA SIMPLIFICADA");
    invoice.documentType = QStringLiteral("FS");
    invoice.uniqueId = QStringLiteral("FS A/1");
    invoice.netSubtotal = QStringLiteral("1,42");
    invoice.taxes = QStringLiteral("0,18");
    invoice.total = QStringLiteral("1,60");
    // The prefix has 12 characters and the filler 2320, all of one byte each in UTF-8.
    invoice.qrData = QStringLiteral("A:509999990*") + QString(2320, u'9');  // 2332 bytes
    auto* preview = new PosInvoicePreviewScreen(invoice, m_data);
    pushPage(m_stack, preview);
    QVERIFY(QTest::qWaitFor([&] { return m_stack->currentWidget() == preview && preview->paper(); }));
    QVERIFY(preview->paper()->sheet().texts().contains(PosDocumentSheet::qrNotice()));
    // Grabbing renders the widget, so its painting really runs here with the text that does not
    // fit.
    QVERIFY(!preview->paper()->grab().isNull());
    screenshot(preview, QStringLiteral("pos_preview_qr_notice"));

    QSignalSpy finished(preview, &PosInvoicePreviewScreen::actionFinished);
    QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("previewPrint")), Qt::LeftButton);
    // A refused print also ends with the signal, and the message gives the length of the text in
    // bytes.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(preview->message().startsWith(QStringLiteral("Falha ao imprimir: Impressao fiscal bloqueada: o texto do "
                                                          "codigo QR (2332 bytes)")),
             qPrintable(preview->message()));
    // The refusal came before any data were sent, and the preview stays open for the user to read
    // it.
    QCOMPARE(printer.closedConnections(), 0);
    QCOMPARE(m_stack->currentWidget(), preview);
}

void TestPosDocumentScreens::previewEmailsTheDocument() {
    SmtpTestServer smtp;
    QVERIFY(smtp.start(&m_certificate, QStringLiteral("pos"), QStringLiteral("segredo")));
    StandInSmtpAccount account;
    account.port = smtp.port();
    // Installed a second time over the handlers from init, now with an account that points at the
    // local mail server; its port is known only once that server has started.
    installPosDocumentActions(*m_backOffice, account);
    PosHistoryScreen* history = openHistory();
    QVERIFY(history);
    PosInvoicePreviewScreen* preview = openSecondCopy(history, 5);
    QVERIFY(preview);
    QSignalSpy finished(preview, &PosInvoicePreviewScreen::actionFinished);
    auto* email = preview->findChild<QPushButton*>(QStringLiteral("previewEmail"));

    // Used twice, for sending and for cancelling. It searches for the dialog on each poll and
    // returns null when none becomes visible in time.
    auto openDialog = [&]() -> PosEmailAddressDialog* {
        QTest::mouseClick(email, Qt::LeftButton);
        PosEmailAddressDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            dialog = preview->findChild<PosEmailAddressDialog*>();
            return dialog && dialog->isVisible();
        });
        return shown ? dialog : nullptr;
    };
    PosEmailAddressDialog* dialog = openDialog();
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("emailAddress"));
    auto* send = dialog->findChild<QPushButton*>(QStringLiteral("emailSend"));
    QVERIFY(field->text().isEmpty());  // no address is known for this document
    screenshot(dialog, QStringLiteral("email-dialog"));
    // The first send, with an empty field, is what brings up the error.
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("emailError"))->text(), QStringLiteral("Indique o email."));
    // No dot follows the at sign's domain name, so the address is refused; adding ".example" below
    // makes it valid without typing it anew.
    QTest::keyClicks(field, QStringLiteral("cliente@destino"));
    // Return in the field has the same effect as the send button.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("emailError"))->text(), QStringLiteral("Indique um email válido."));
    QVERIFY(dialog->isVisible());
    QTest::keyClicks(field, QStringLiteral(".example"));
    QTest::mouseClick(send, Qt::LeftButton);
    // The sending state lasts only until the server has answered, so the disabled button and its
    // text are checked in between, before waiting for the end.
    QVERIFY(QTest::qWaitFor([&] { return preview->sending(); }, 5000));
    QVERIFY(!email->isEnabled());
    QCOMPARE(email->text(), QStringLiteral("A enviar…"));
    QVERIFY(finished.wait(15000));
    QCOMPARE(preview->message(), QStringLiteral("Documento enviado para cliente@destino.example."));
    QVERIFY(email->isEnabled());
    const QList<QByteArray> messages = smtp.messages();
    QCOMPARE(messages.size(), 1);
    // The attachment is named after the document, FS A/305, while the subject carries its ticket
    // number, 905.
    QVERIFY(messages.first().contains("filename=\"pos_FS_A_305.pdf\""));
    QVERIFY(messages.first().contains("Subject: FS A/905 - Restaurante Demo, Lda."));

    // Cancelling sends nothing and says nothing.
    dialog = openDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("emailCancel")), Qt::LeftButton);
    // A cancelled dialog ends the action as well, so the counter moves on although no second
    // message went out.
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(smtp.messages().size(), 1);
    QVERIFY(!preview->sending());

    // Without an internal id there is nothing to ask the back office for.
    PosInvoice withoutId = preview->invoice();
    // An id that is not a plain number is treated like a missing one.
    withoutId.documentId = QStringLiteral("12a");
    auto* other = new PosInvoicePreviewScreen(withoutId, m_data);
    pushPage(m_stack, other);
    QTest::mouseClick(other->findChild<QPushButton*>(QStringLiteral("previewEmail")), Qt::LeftButton);
    // Read without waiting: the refusal is made during the click, before a dialog could open.
    QCOMPARE(other->message(), QStringLiteral("Não foi possível enviar: falta o ID interno do talão."));
    QVERIFY(!other->findChild<PosEmailAddressDialog*>());
}

// The message went out although the device could not remember the address: the user is
// told that it was sent.
void TestPosDocumentScreens::previewSaysSentWhenRememberingFails() {
    SmtpTestServer smtp;
    QVERIFY(smtp.start(&m_certificate, QStringLiteral("pos"), QStringLiteral("segredo")));
    StandInSmtpAccount account;
    account.port = smtp.port();
    installPosDocumentActions(*m_backOffice, account);
    PosInvoice invoice = TestSupport::demoTicketInvoice(*m_backOffice);
    invoice.customer.vat = QStringLiteral("123456789");  // a real number without a customer record
    // Built from the changed invoice, since the customer number has to be in place before the
    // address is asked for.
    auto* preview = new PosInvoicePreviewScreen(invoice, m_data);
    pushPage(m_stack, preview);
    QSignalSpy finished(preview, &PosInvoicePreviewScreen::actionFinished);
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("previewEmail")), Qt::LeftButton);
    PosEmailAddressDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        dialog = preview->findChild<PosEmailAddressDialog*>();
        return dialog && dialog->isVisible();
    }));
    // Typed while the preferences can still be written; the path is switched only between the open
    // dialog and the send, so that just the storing of the address fails.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("emailAddress")), QStringLiteral("ana@cliente.example"));
    // From here on the preferences cannot be written.
    PreferencesStore::setFilePath(QStringLiteral("/proc/norvane/prefs.ini"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("emailSend")), Qt::LeftButton);
    QVERIFY(finished.wait(15000));
    // Both facts are in one message, the delivery first; the text after the colon is the reason
    // for the failure and is not compared.
    QVERIFY2(preview->message().startsWith(QStringLiteral("Documento enviado para ana@cliente.example. "
                                                          "O endereço não ficou guardado: ")),
             qPrintable(preview->message()));
    // The failed storing must not lead to a second delivery.
    QCOMPARE(smtp.messages().size(), 1);
}

void TestPosDocumentScreens::reportsShowAndPrint_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<PrinterPaperSize>("paper");
    // Characters per printed line: 42 on 58 mm paper and 48 on 80 mm. Reports thus use a wider
    // line on 58 mm than the document text, whose rule there is 32 characters.
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("1 on 58 mm") << QStringLiteral("reportChip1") << PrinterPaperSize::mm58 << 42
                                << QStringList{QStringLiteral("Fatura S."), QStringLiteral("Fac/Rec"),
                                               QStringLiteral("Nota de Crédito")}
                                << QStringList{QStringLiteral("Fatura S.                          1234,50")};
    // The columns and the blanks between them fill the line: 21 + 1 + 15 + 1 + 10 = 48. "Cartão de
    // crédito" has 17 characters, so it is cut to "Cartão de crédi" on paper, while the sheet on
    // screen shows it in full.
    QTest::newRow("2 on 80 mm: 21, 15 and 10 characters")
        << QStringLiteral("reportChip2") << PrinterPaperSize::mm80 << 48
        << QStringList{QStringLiteral("Dinheiro"), QStringLiteral("Cartão de débito"), QStringLiteral("Cartão de crédito")}
        << QStringList{QStringLiteral("Tipo de documento     Pagamento            Total"),
                       QStringLiteral("Fatura S.             Dinheiro            640,00"),
                       QStringLiteral("Fac/Rec               Cartão de crédi 1234567,89")};
    // Here 4 + 1 + 26 + 1 + 10 = 42. The name and "A12" are two cells on screen but share the
    // 26-character column in print.
    QTest::newRow("4 on 58 mm: 4, 26 and 10 characters")
        << QStringLiteral("reportChip4") << PrinterPaperSize::mm58 << 42
        << QStringList{QStringLiteral("Água Mineral"), QStringLiteral("A12")}
        << QStringList{QStringLiteral("42   Água Mineral A12                50,40"),
                       QStringLiteral("17   Tosta mista                     59,50")};
}

// A report chosen by its chip shows its rows on the sheet and prints as text lines of
// the printer's width.
void TestPosDocumentScreens::reportsShowAndPrint() {
    QFETCH(QString, chip);
    QFETCH(PrinterPaperSize, paper);
    QFETCH(int, width);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, printed);
    PrinterListener printer;
    storePrinter(printer.address(), paper);
    auto* reports = new PosReportScreen(m_data);
    QSignalSpy loaded(reports, &PosReportScreen::loaded);
    pushPage(m_stack, reports);
    // The page loads a report by itself when it opens. That load has to end first, or the next
    // wait could take its signal for that of the tapped chip.
    QVERIFY(loaded.wait(5000));
    QTest::mouseClick(reports->findChild<QPushButton*>(chip), Qt::LeftButton);
    QVERIFY(loaded.wait(5000));  // also the report on show: a tap loads it again
    QCOMPARE(reports->view(), PosReportScreen::View::sheet);
    // All cells share one object name, so the whole sheet is gathered and each expected text is
    // looked for in it, whatever its position.
    QStringList shown;
    for (const QLabel* cell : reports->findChildren<QLabel*>(QStringLiteral("reportCell")))
        shown.append(cell->text());
    for (const QString& cell : cells)
        QVERIFY2(shown.contains(cell), qPrintable(shown.join(u'|')));
    if (chip == u"reportChip2")
        screenshot(reports, QStringLiteral("report-2"));

    // Listening before the click, so that a quick end of the print is not missed.
    QSignalSpy printedSpy(reports, &PosReportScreen::printFinished);
    QTest::mouseClick(reports->findChild<QToolButton*>(QStringLiteral("reportPrint")), Qt::LeftButton);
    QVERIFY(printedSpy.wait(8000));
    QCOMPARE(reports->message(), QStringLiteral("Relatório enviado para impressão."));
    QVERIFY(printer.waitForClosed(1));
    const QStringList lines = printedLines(printer);
    QVERIFY2(lines.contains(QString(width, u'-')), qPrintable(lines.join(u'\n')));
    // The company code "PT509999990" is headed as its tax number.
    const QString nif = QStringLiteral("NIF : 509999990");
    // A centred line has blanks on its left only. The text has 15 characters, so 42 columns give
    // (42 - 15) / 2 = 13 blanks and 48 give 16, rounded down.
    QVERIFY2(lines.contains(nif.rightJustified(nif.size() + (width - nif.size()) / 2)), qPrintable(lines.join(u'\n')));
    for (const QString& line : printed) {
        // Checks the expected text itself, so that a miscounted row in the test data shows up as
        // such and not as a wrong print.
        QCOMPARE(line.size(), width);
        QVERIFY2(lines.contains(line), qPrintable(lines.join(u'\n')));
    }
}

// A chip tapped while a print runs changes nothing of what is printed.
void TestPosDocumentScreens::reportPrintTakesTheReportOnShow() {
    PrinterListener printer;
    storePrinter(printer.address(), PrinterPaperSize::mm80);
    auto* reports = new PosReportScreen(m_data);
    QSignalSpy loaded(reports, &PosReportScreen::loaded);
    pushPage(m_stack, reports);
    QVERIFY(loaded.wait(5000));
    QSignalSpy printedSpy(reports, &PosReportScreen::printFinished);
    QTest::mouseClick(reports->findChild<QToolButton*>(QStringLiteral("reportPrint")), Qt::LeftButton);
    // Clicked with no wait after the print button, so the change of report meets a print that has
    // only just begun.
    QTest::mouseClick(reports->findChild<QPushButton*>(QStringLiteral("reportChip3")), Qt::LeftButton);
    QVERIFY(printedSpy.wait(8000));
    QVERIFY(printer.waitForClosed(1));
    const QString text = printedLines(printer).join(u'\n');
    // The heading of the first report is there, and the words of the category report are not.
    QVERIFY2(text.contains(QStringLiteral("Resumo por documento")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Categoria")));
    QVERIFY(!text.contains(QStringLiteral("Bebidas")));
}

// While the last load failed there is nothing to print; the chip of the failed report
// stays highlighted and retry loads it again.
void TestPosDocumentScreens::failedReportCannotBePrinted() {
    // Set before the page is built, because the page asks for its first report as soon as it
    // opens.
    m_backOffice->setMobHandler(QStringLiteral("Pos.Report"), [](const StandInBackOffice::MobCall&) {
        return ScriptedReply::raw(QByteArray());
    });
    auto* reports = new PosReportScreen(m_data);
    QSignalSpy loaded(reports, &PosReportScreen::loaded);
    pushPage(m_stack, reports);
    QVERIFY(loaded.wait(5000));
    // The signal alone does not mean success, so the view is checked after it.
    QCOMPARE(reports->view(), PosReportScreen::View::failed);
    QCOMPARE(reports->error(), QStringLiteral("Sem resposta em Pos.Report 1."));
    QVERIFY(!reports->findChild<QToolButton*>(QStringLiteral("reportPrint"))->isEnabled());
    // The highlight is a dynamic property of the button, so it is read by name.
    QVERIFY(reports->findChild<QPushButton*>(QStringLiteral("reportChip1"))->property("selected").toBool());

    // Puts the working report handler back over the failing one, so that the retry can succeed.
    installPosDocumentActions(*m_backOffice);
    QTest::mouseClick(reports->findChild<QPushButton*>(QStringLiteral("reportRetry")), Qt::LeftButton);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(reports->view(), PosReportScreen::View::sheet);
    // The print button follows the last load: off after the failure and on again once a sheet is
    // shown.
    QVERIFY(reports->findChild<QToolButton*>(QStringLiteral("reportPrint"))->isEnabled());
}

// The widgets under test need the application object that this creates; the include below brings
// in the moc code for the class above.
QTEST_MAIN(TestPosDocumentScreens)
#include "tst_pos_document_screens.moc"
