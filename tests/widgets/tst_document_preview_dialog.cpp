#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "services/document_print.h"
#include "services/document_print_native.h"
#include "services/norvane_service.h"
#include "services/norvane_session.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_report_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/document_preview_native.h"
#include "widgets/norvane_theme.h"

namespace {

// Upper bound for one page load. The waits end as soon as the signal arrives, so the full 30
// seconds pass only when it does not come.
constexpr int kLoadLimitMs = 30000;

// Expected both when the system fails to open the browser and when the address is refused before
// any attempt.
const QString kBrowserFailure = QStringLiteral("Não foi possível abrir o navegador para a impressão.");

// Sends real key clicks instead of calling setText, so the field's own input handling takes part.
// Characters are narrowed to Latin-1, so the text must stay within that range.
void typeText(QWidget* field, const QString& text) {
    for (const QChar ch : text)
        QTest::keyClick(field, ch.toLatin1());
}

// The dialog shown over the window, once it is there.
DocumentPreviewDialog* shownDialog(QWidget* window) {
    // Stays null if nothing becomes visible within 5 seconds; callers have to check the result
    // before using it.
    DocumentPreviewDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // The search covers all descendants, so a dialog opened from a form inside the window
            // is found too.
            const QList<DocumentPreviewDialog*> dialogs = window->findChildren<DocumentPreviewDialog*>();
            for (DocumentPreviewDialog* candidate : dialogs) {
                if (candidate->isVisible())
                    dialog = candidate;
            }
            return dialog != nullptr;
        },
        5000);
    return dialog;
}

}  // namespace

Q_DECLARE_METATYPE(Row)

class TestDocumentPreviewDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test recognises these four by name: the first two run once around the whole suite, init
    // and cleanup around each test function and again around each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Each remaining slot is a test. One ending in _data fills the table for its namesake, which
    // then runs once per row.
    void documentReportIsShown();
    void debtStatementIsShown();
    void rowErrorsOpenNoDialog_data();
    void rowErrorsOpenNoDialog();
    void openInBrowser_data();
    void openInBrowser();
    void trustedPageLoadsWithoutComplaint();
    void otherCertificatesAreRefused_data();
    void otherCertificatesAreRefused();
    void onlyHttpsIsLoaded_data();
    void onlyHttpsIsLoaded();
    void emailCannotBeSent();
    void actionsWrapWhenNarrow_data();
    void actionsWrapWhenNarrow();
    void closeEndsThePreview();
    void recordViewPrints_data();
    void recordViewPrints();

private:
    // Runs a print action in the current session and returns its first row, or an empty row when
    // none came back.
    Row printRow(const QString& action, const QString& query, const Row& fields = {});
    // Waits for the page of the preview to finish loading; false on a failed load or time-out.
    bool waitForLoad(DocumentPreviewDialog* dialog);
    QList<ReceivedRequest> reportRequests() const;
    void saveScreenshot(QWidget* widget, const QString& name);

    // Has to last for the whole suite, because the directory is removed when this object is
    // destroyed.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    // Parent of the dialogs and forms under test; resetting it destroys those still attached to
    // it.
    std::unique_ptr<QWidget> m_window;
    NorvaneSession m_session;
    // Addresses handed to the replaced launcher, in order. No real browser is started.
    QList<QUrl> m_launched;
    // What the replaced launcher reports back; a test sets it to false to play a system that
    // cannot open the browser.
    bool m_systemOpens = true;
};

// The locale is fixed to Portuguese because the tests compare literal Portuguese texts, which
// would otherwise depend on the machine. The certificate is trusted here, before the first preview
// exists.
void TestDocumentPreviewDialog::initTestCase() {
    NorvaneTheme::apply(*qApp);
    PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestDocumentPreviewDialog::cleanupTestCase() { PosLocaleController::followDevice(); }

void TestDocumentPreviewDialog::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    installReportActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
    m_launched.clear();
    m_systemOpens = true;
    // The lambda reads m_systemOpens at the time of the call, so a test can change the outcome
    // between two clicks.
    DocumentPrintNative::setLauncher([this](const QUrl& address) {
        m_launched.append(address);
        return m_systemOpens;
    });
    m_window = std::make_unique<QWidget>();
    m_window->resize(1100, 760);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestDocumentPreviewDialog::cleanup() {
    m_window.reset();
    // Deleted dialogs take their web views with them before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops the lambda that refers to this test object.
    DocumentPrintNative::setLauncher({});
    m_service.reset();
    m_backOffice.reset();
}

Row TestDocumentPreviewDialog::printRow(const QString& action, const QString& query, const Row& fields) {
    NorvaneService::ExecuteOptions options;
    options.query = query;
    options.fields = fields;
    const QList<Row> rows = TestSupport::waitFor(m_service->execute(m_session, action, options));
    // An action without rows yields an empty Row instead of a failure, so callers check isEmpty()
    // before going on.
    return rows.isEmpty() ? Row{} : rows.first();
}

// The spy is attached on entry, so only a load that finishes after the call is seen. Call it soon
// after the dialog appears, without running the event loop for long in between.
bool TestDocumentPreviewDialog::waitForLoad(DocumentPreviewDialog* dialog) {
    QSignalSpy finished(dialog->preview(), SIGNAL(loadFinished(bool)));
    if (finished.isEmpty() && !finished.wait(kLoadLimitMs))
        return false;
    // The signal's single argument tells whether the load succeeded.
    return finished.first().first().toBool();
}

QList<ReceivedRequest> TestDocumentPreviewDialog::reportRequests() const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.method == "GET" && request.path.startsWith("/reports"))
            found.append(request);
    }
    return found;
}

// A failing QVERIFY returns only from this helper: the test is marked as failed, but the caller
// carries on with its remaining steps.
void TestDocumentPreviewDialog::saveScreenshot(QWidget* widget, const QString& name) {
    QVERIFY(TestSupport::saveScreenshot(widget, name));
}

// The document's report, from "Document.Print.Query" to the PDF in the web view.
void TestDocumentPreviewDialog::documentReportIsShown() {
    const Row row = printRow(QStringLiteral("Document.Print.Query"), QStringLiteral("10001"));
    QVERIFY(!row.isEmpty());
    // The task starts running at once and stays suspended while the dialog is open. It is kept in
    // a variable so that it can be awaited after closing.
    QCoro::Task<void> preview = openDocumentPrint(m_window.get(), row);
    DocumentPreviewDialog* dialog = shownDialog(m_window.get());
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->address(), DocumentPrint::documentPrintUri(row));
    // With the window at 1100 pixels the dialog must be wider than 880.
    QVERIFY(dialog->width() > m_window->width() * 8 / 10);
    QVERIFY(waitForLoad(dialog));

    // One plain GET of the report address reached the report server.
    const QList<ReceivedRequest> requests = reportRequests();
    QCOMPARE(requests.size(), 1);
    // Keeps what follows the question mark: "/reports?s=1&r=A4" becomes "s=1&r=A4".
    const QUrlQuery query(
        QString::fromUtf8(requests.first().path.mid(requests.first().path.indexOf('?') + 1)));
    // The report address carries the session of the query that produced the row, not a new one.
    QCOMPARE(query.queryItemValue(QStringLiteral("s")), m_session.sessionId());
    QCOMPARE(query.queryItemValue(QStringLiteral("d")), QStringLiteral("10001"));
    QCOMPARE(query.queryItemValue(QStringLiteral("r")), QStringLiteral("A4"));
    QVERIFY(requests.first().body.isEmpty());

    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("previewTitle"))->text(),
             QStringLiteral("Impressão / visualização"));
    // The PDF viewer draws after the load (until then the view is blank).
    if (!qEnvironmentVariableIsEmpty("NORVANE_SCREENSHOT_DIR"))
        (void)QTest::qWaitFor([dialog] { return TestSupport::showsMoreThanOneColour(dialog->preview()); },
                              kLoadLimitMs);
    saveScreenshot(dialog, QStringLiteral("document_preview.png"));

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closePreview")), Qt::LeftButton);
    // Waiting for the task after closing proves that the preview ends, and lets an exception
    // thrown inside it surface here.
    TestSupport::waitFor(std::move(preview));
}

// Unlike the document report, the entity travels as the field "Entidade" and the query text is
// left empty.
void TestDocumentPreviewDialog::debtStatementIsShown() {
    const Row row = printRow(QStringLiteral("DebtReceipt.Print.Query"), QString(),
                             Row{{QStringLiteral("Entidade"), QStringLiteral("C0003")}});
    QVERIFY(!row.isEmpty());
    QCoro::Task<void> preview = openDebtPrint(m_window.get(), row);
    DocumentPreviewDialog* dialog = shownDialog(m_window.get());
    QVERIFY(dialog);
    QVERIFY(waitForLoad(dialog));
    const QList<ReceivedRequest> requests = reportRequests();
    QCOMPARE(requests.size(), 1);
    // Compared as raw bytes, not as parsed items, so that the order and the encoding of the
    // parameters are checked as well.
    const QByteArray target = requests.first().path;
    QVERIFY2(target.contains("?m=debt&c=PT&s="), target.constData());
    QVERIFY2(target.contains("&ent=C0003&"), target.constData());
    // "%25" is the encoded form of a single percent sign, the value expected for morada.
    QVERIFY2(target.endsWith("&moeda=EUR&morada=%25"), target.constData());
    dialog->reject();
    TestSupport::waitFor(std::move(preview));
}

// Each case spoils one thing in a valid row: a non-empty server replaces "Servidor", a non-empty
// removed names the field to take out. An empty string leaves the row as it was.
void TestDocumentPreviewDialog::rowErrorsOpenNoDialog_data() {
    QTest::addColumn<bool>("debt");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("message");

    const QString invalid = QStringLiteral("Servidor de impressão HTTPS inválido.");
    QTest::newRow("document: plain HTTP server") << false << "http://127.0.0.1/reports"
                                                 << "" << invalid;
    QTest::newRow("document: missing Sessao") << false << ""
                                              << "Sessao"
                                              << "Resposta de impressão incompleta: Sessao.";
    QTest::newRow("statement: server with a fragment") << true << "https://127.0.0.1/reports#x"
                                                       << "" << invalid;
    QTest::newRow("statement: missing Moeda") << true << ""
                                              << "Moeda"
                                              << "Resposta de impressão incompleta: Moeda.";
}

void TestDocumentPreviewDialog::rowErrorsOpenNoDialog() {
    QFETCH(bool, debt);
    QFETCH(QString, server);
    QFETCH(QString, removed);
    QFETCH(QString, message);

    Row row = debt ? printRow(QStringLiteral("DebtReceipt.Print.Query"), QStringLiteral("C0001"))
                   : printRow(QStringLiteral("Document.Print.Query"), QStringLiteral("10002"));
    QVERIFY(!row.isEmpty());
    if (!server.isEmpty())
        row.insert(QStringLiteral("Servidor"), server);
    if (!removed.isEmpty())
        row.remove(removed);
    // Stays empty if nothing is thrown, and the comparison with the expected message then fails.
    QString failure;
    try {
        // The error comes out of the awaited task, so waitFor has to be inside the try block.
        TestSupport::waitFor(debt ? openDebtPrint(m_window.get(), row)
                                  : openDocumentPrint(m_window.get(), row));
    } catch (const FormatException& error) {
        failure = error.message();
    }
    QCOMPARE(failure, message);
    // Looks for hidden dialogs too: the row must be rejected before a dialog is even created or a
    // report is requested.
    QVERIFY(m_window->findChildren<DocumentPreviewDialog*>().isEmpty());
    QVERIFY(reportRequests().isEmpty());
}

// The launched column tells whether the launcher is reached at all, which differs from whether it
// succeeds.
void TestDocumentPreviewDialog::openInBrowser_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("systemOpens");
    QTest::addColumn<bool>("launched");
    QTest::addColumn<QString>("message");

    QTest::newRow("opened: no message") << "https://127.0.0.1/reports?s=1&r=A4" << true << true << "";
    QTest::newRow("the browser cannot be opened")
        << "https://127.0.0.1/reports?s=1&r=A4" << false << true << kBrowserFailure;
    // The system would open the browser here, yet the launcher must not be called: the address is
    // refused first.
    QTest::newRow("plain HTTP is refused")
        << "http://127.0.0.1/reports?s=1" << true << false << kBrowserFailure;
    QTest::newRow("a local file is refused") << "file:///etc/hostname" << true << false << kBrowserFailure;
}

void TestDocumentPreviewDialog::openInBrowser() {
    QFETCH(QString, address);
    QFETCH(bool, systemOpens);
    QFETCH(bool, launched);
    QFETCH(QString, message);

    m_systemOpens = systemOpens;
    // The outcome of the page load does not matter in this test; only the button and its message
    // are checked.
    QCoro::Task<void> preview = showDocumentPreview(m_window.get(), QUrl(address));
    DocumentPreviewDialog* dialog = shownDialog(m_window.get());
    QVERIFY(dialog);
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("previewMessage"));
    QVERIFY(label->isHidden());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("openInBrowser")), Qt::LeftButton);
    TestSupport::settleEvents();
    // A failed launch still counts as one call, since the launcher records the address before it
    // answers.
    QCOMPARE(m_launched.size(), launched ? 1 : 0);
    if (launched)
        QCOMPARE(m_launched.first(), QUrl(address));
    QCOMPARE(label->isVisible(), !message.isEmpty());
    QCOMPARE(label->text(), message);
    if (!message.isEmpty()) {
        // The message stays while the dialog is shown, even after a later success.
        m_systemOpens = true;
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("openInBrowser")), Qt::LeftButton);
        // The launcher now succeeds, so the failed case reaches two calls, while a refused address
        // stays at none.
        QTRY_COMPARE(m_launched.size(), launched ? 2 : 0);
        TestSupport::settleEvents();
        QVERIFY(label->isVisible());
        // The other failing rows show the same message, so a single row provides the screenshot.
        if (QTest::currentDataTag() == QByteArray("the browser cannot be opened"))
            saveScreenshot(dialog, QStringLiteral("document_preview_browser_error.png"));
    }
    dialog->reject();
    TestSupport::waitFor(std::move(preview));
}

// The engine itself trusts the authorities the program was given: the stand-in's page loads
// without a certificate complaint to be overridden first.
void TestDocumentPreviewDialog::trustedPageLoadsWithoutComplaint() {
    // Built directly instead of through showDocumentPreview, so that the spy can be attached to
    // the page before the dialog is shown.
    DocumentPreviewDialog dialog{m_backOffice->url(QStringLiteral("/reports?s=1&r=A4")), m_window.get()};
    QObject* page = nullptr;
    // The page is recognised by class name and spied on through a string signature, so no web
    // engine type is needed here.
    for (QObject* child : dialog.preview()->children()) {
        if (child->inherits("QWebEnginePage"))
            page = child;
    }
    QVERIFY(page);
    QSignalSpy complaints(page, SIGNAL(certificateError(QWebEngineCertificateError)));
    // Without this check a misspelt signal would also give a count of zero, and the test would
    // pass without proving anything.
    QVERIFY(complaints.isValid());
    dialog.show();
    QVERIFY(waitForLoad(&dialog));
    QCOMPARE(complaints.count(), 0);
    QCOMPARE(reportRequests().size(), 1);
}

// Only certificates the program trusts are let through, and only for the host they name.
void TestDocumentPreviewDialog::otherCertificatesAreRefused_data() {
    QTest::addColumn<QString>("commonName");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("trustIt");

    QTest::newRow("another self-signed certificate of the same host")
        << "127.0.0.1" << QStringList{"IP:127.0.0.1"} << false;
    QTest::newRow("the trusted certificate, for another host")
        << "other.example" << QStringList{"DNS:other.example"} << true;
}

void TestDocumentPreviewDialog::otherCertificatesAreRefused() {
    QFETCH(QString, commonName);
    QFETCH(QStringList, names);
    QFETCH(bool, trustIt);

    // A directory of its own keeps these files apart from the suite's shared certificate.
    QTemporaryDir directory;
    const TestCertificate other = TestCertificate::create(directory.path(), commonName, names);
    QVERIFY(other.isValid());
    // A certificate the program does not trust, and one it trusts as an authority but
    // made out to another host: the web view refuses both, as the rest of the program does.
    if (trustIt)
        QCOMPARE(NorvaneConfig::installCaCertificates(other.certificatePath), 1);
    // A second server, because the one from init already presents the trusted certificate. Its own
    // request list is checked below, not reportRequests().
    StandInBackOffice server;
    installReportActions(server);
    QVERIFY(server.listen(other));
    const QUrl address = server.url(QStringLiteral("/reports?s=1&r=A4"));
    QCoro::Task<void> preview = showDocumentPreview(m_window.get(), address);
    DocumentPreviewDialog* dialog = shownDialog(m_window.get());
    QVERIFY(dialog);
    const bool loaded = waitForLoad(dialog);
    QVERIFY(!loaded);
    // Refused in the handshake: the report server never saw the request.
    QVERIFY(server.requests().isEmpty());
    dialog->reject();
    TestSupport::waitFor(std::move(preview));
}

void TestDocumentPreviewDialog::onlyHttpsIsLoaded_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("plain HTTP") << "http://127.0.0.1:1/reports?s=1&r=A4";
    QTest::newRow("a local file") << "file:///etc/hostname";
    QTest::newRow("a data address") << "data:text/html,<b>x</b>";
}

void TestDocumentPreviewDialog::onlyHttpsIsLoaded() {
    QFETCH(QString, address);
    DocumentPreviewDialog dialog{QUrl(address), m_window.get()};
    // Attached before the dialog is shown, so that a load begun on showing would be counted.
    QSignalSpy started(dialog.preview(), SIGNAL(loadStarted()));
    dialog.show();
    // The stand-in's report, asked for after it in another preview, loads to the end: by
    // then the engine has begun whatever this preview would have asked it to load.
    DocumentPreviewDialog later{m_backOffice->url(QStringLiteral("/reports?s=1&r=A4")), m_window.get()};
    later.show();
    QVERIFY(waitForLoad(&later));
    TestSupport::settleEvents();
    QCOMPARE(started.count(), 0);
    // An empty address and about:blank both mean that the view holds no document.
    const QUrl shown = dialog.preview()->property("url").toUrl();
    QVERIFY(shown.isEmpty() || shown == QUrl(QStringLiteral("about:blank")));
}

// The button is checked before and after typing, to show that a filled-in address does not enable
// it. The click on the disabled button must change nothing and leave the dialog open.
void TestDocumentPreviewDialog::emailCannotBeSent() {
    DocumentPreviewDialog dialog{QUrl(QStringLiteral("https://127.0.0.1:1/reports")), m_window.get()};
    dialog.show();
    auto* email = dialog.findChild<QLineEdit*>(QStringLiteral("previewEmail"));
    auto* send = dialog.findChild<QPushButton*>(QStringLiteral("sendEmail"));
    QVERIFY(email && send);
    QVERIFY(email->text().isEmpty());
    QVERIFY(!send->isEnabled());
    typeText(email, QStringLiteral("cliente@exemplo.pt"));
    QCOMPARE(email->text(), QStringLiteral("cliente@exemplo.pt"));
    QVERIFY(!send->isEnabled());
    QTest::mouseClick(send, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("emailNote"))->text(),
             QStringLiteral("Envio de e-mail ainda não disponível nesta ligação."));
}

void TestDocumentPreviewDialog::actionsWrapWhenNarrow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("oneLine");
    QTest::newRow("wide: side by side") << 1000 << true;
    QTest::newRow("narrow: one under the other") << 420 << false;
}

void TestDocumentPreviewDialog::actionsWrapWhenNarrow() {
    QFETCH(int, width);
    QFETCH(bool, oneLine);
    DocumentPreviewDialog dialog{QUrl(QStringLiteral("https://127.0.0.1:1/reports")), m_window.get()};
    // Clears any minimum size set on the dialog, which could otherwise keep it from shrinking to
    // 420 pixels.
    dialog.setMinimumSize(0, 0);
    dialog.resize(width, 600);
    dialog.show();
    QTRY_COMPARE(dialog.width(), width);
    const QWidget* email = dialog.findChild<QLineEdit*>(QStringLiteral("previewEmail"));
    const QWidget* send = dialog.findChild<QPushButton*>(QStringLiteral("sendEmail"));
    const QWidget* close = dialog.findChild<QPushButton*>(QStringLiteral("closePreview"));
    // Equal vertical centres mean the same line; centres are used because a field and a button may
    // differ in height. The first comparison retries until the layout has settled, after which the
    // next can be made once. The geometries are comparable only while these widgets share a
    // parent.
    QTRY_COMPARE(email->geometry().center().y() == close->geometry().center().y(), oneLine);
    QCOMPARE(send->geometry().center().y() == close->geometry().center().y(), oneLine);
    // Nothing is pushed out of the dialog.
    QVERIFY(close->geometry().right() <= dialog.width());
    QVERIFY(email->width() > 0);
}

void TestDocumentPreviewDialog::closeEndsThePreview() {
    bool ended = false;
    // Window and flag are passed as parameters because a coroutine copies those into its frame,
    // whereas captures stay in the lambda object and would be lost with it.
    auto run = [](QWidget* window, bool* done) -> QCoro::Task<void> {
        QCoro::Task<void> preview =
            showDocumentPreview(window, QUrl(QStringLiteral("https://127.0.0.1:1/reports?s=1&r=A4")));
        // The flag is set only once the preview task has completed, so it shows whether the
        // preview has ended.
        co_await preview;
        *done = true;
    };
    QCoro::Task<void> task = run(m_window.get(), &ended);
    DocumentPreviewDialog* dialog = shownDialog(m_window.get());
    QVERIFY(dialog);
    // The page of a port where nothing listens fails to load; the preview stays.
    QSignalSpy loaded(dialog->preview(), SIGNAL(loadFinished(bool)));
    QVERIFY(loaded.wait(kLoadLimitMs));
    QCOMPARE(loaded.first().first().toBool(), false);
    TestSupport::settleEvents();
    // A failed load alone must not end the task; only the click below may.
    QVERIFY(!ended);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closePreview")), Qt::LeftButton);
    QTRY_VERIFY(ended);
    TestSupport::waitFor(std::move(task));
}

// The workspace's read-only view of a document prints it.
void TestDocumentPreviewDialog::recordViewPrints_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("error");

    QTest::newRow("a known document opens its report") << "10004"
                                                       << "";
    QTest::newRow("no report row: the view says so")
        << "99999"
        << "Não foi possível abrir a impressão A4: O servidor não devolveu o relatório A4.";
}

void TestDocumentPreviewDialog::recordViewPrints() {
    QFETCH(QString, number);
    QFETCH(QString, error);

    WorkspaceRecordRequest request;
    request.kind = WorkspaceRecordKind::Document;
    request.key = QStringLiteral("document-form-") + number;
    request.title = QStringLiteral("Documento ") + number;
    request.record =
        Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Tipo"), QStringLiteral("FT")}};
    NorvaneService* service = m_service.get();
    const NorvaneSession session = m_session;
    // Holds a plain pointer to the service and its own copy of the session. This is sound because
    // cleanup destroys the window, and the form with it, before the service.
    request.callbacks.query = [service, session](QString action, QString text) {
        return service->query(session, action, text);
    };
    QWidget* form = workspaceGenericRecordForm(request);
    // Hands ownership to the window and brings the dialogs of the form within reach of
    // shownDialog. Changing the parent hides a widget, so show() has to come afterwards.
    form->setParent(m_window.get());
    form->resize(m_window->size());
    form->show();
    auto* print = form->findChild<QPushButton*>(QStringLiteral("recordPrint"));
    QVERIFY(print);
    QCOMPARE(print->text(), QStringLiteral("Imprimir"));
    QTest::mouseClick(print, Qt::LeftButton);

    auto* label = form->findChild<QLabel*>(QStringLiteral("recordPrintError"));
    if (error.isEmpty()) {
        DocumentPreviewDialog* dialog = shownDialog(m_window.get());
        QVERIFY(dialog);
        QVERIFY(!print->isEnabled());  // one print at a time
        // The ampersands on both sides make the whole value match: "&d=10004&" would not accept
        // 100045.
        QVERIFY(
            dialog->address().toString(QUrl::FullyEncoded).contains(QStringLiteral("&d=") + number + u'&'));
        QVERIFY(waitForLoad(dialog));
        dialog->reject();
        // The button comes back only after the preview has ended, so the check retries.
        QTRY_VERIFY(print->isEnabled());
        QVERIFY(label->isHidden());
    } else {
        QTRY_VERIFY(label->isVisible());
        QCOMPARE(label->text(), error);
        saveScreenshot(form, QStringLiteral("workspace_document_print_error.png"));
        QVERIFY(print->isEnabled());
        QVERIFY(m_window->findChildren<DocumentPreviewDialog*>().isEmpty());
    }
    // The print row was asked for with the document number.
    bool asked = false;
    // Other requests are recorded as well, so one match on both action and number is enough. This
    // is checked for the failing case too, which shows that its error followed a real query.
    for (const ReceivedRequest& received : m_backOffice->requests())
        asked = asked ||
                (received.action == u"Document.Print.Query" && received.content.value(u"Query") == number);
    QVERIFY(asked);
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_MAIN(TestDocumentPreviewDialog)
#include "tst_document_preview_dialog.moc"
