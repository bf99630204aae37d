#include <QList>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <exception>
#include <functional>
#include <memory>
#include <new>

#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/errors/pos_write_unknown_error.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/till/classic_article_search.h"
#include "pos/services/till/classic_table_selection.h"
#include "pos/services/till/classic_ticket_customer.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"
#include "services/erp/documents/new_document.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "services/norvane_session.h"
#include "services/secure_store.h"
#include "services/transport/transport_failure.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_pos_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

// A customer as the back office may name one in a refusal: none of it may reach the log.
const QString kCustomerName = QStringLiteral("João Carvalho");
// These values are joined in kRefusal and also searched for one by one, so a leak of a single part
// is found even when the full sentence was cut or reworded.
const QString kTaxNumber = QStringLiteral("501234567");
const QString kStreet = QStringLiteral("Rua das Flores 12");
const QString kCustomerMail = QStringLiteral("joao.carvalho@example.pt");
const QString kRefusal = QStringLiteral("Cliente %1 (NIF %2, %3, %4) sem acesso")
                             .arg(kCustomerName, kTaxNumber, kStreet, kCustomerMail);

// One captured message. Category and text are held as QStrings of their own, because the context a
// handler receives holds plain pointers that need not outlive the call.
struct Line {
    QtMsgType type;
    QString category;
    QString text;
};

// Global because a Qt message handler is a plain function without a user pointer. It gathers
// across rows, so it is cleared before each step.
QList<Line> g_lines;
// The handler that keepLine replaced. keepLine calls it without a null test, so keepLine may be
// installed only together with this assignment.
QtMessageHandler g_previous = nullptr;

// Records the message and then passes it on, so that QTest still sees and prints it. A context
// without a category is stored with an empty one.
void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    g_lines.append(Line{type, QString::fromUtf8(context.category ? context.category : ""), text});
    g_previous(type, context, text);
}

// The stand-in and what a step may use of it.
struct Peer {
    // A reference, like the bare service pointer below: Peer owns neither, so both have to outlive
    // it in the test function.
    StandInBackOffice& backOffice;
    GlobalData data;                    // the till's, with a session open
    NorvaneService* service = nullptr;  // the workspace's, on the stand-in
    NorvaneSession session;
};

// Scripts the failure and runs the step to its end.
using Step = std::function<void(Peer&)>;

}  // namespace

// QTest keeps column values as meta-types, so both column types are declared to Qt. The macro
// specialises a Qt template and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(std::exception_ptr)

// A failure the user is not shown still leaves a warning in its area's category, naming
// the step, and nothing of the customer, the tax number, the session or the reply.
class TestNorvaneLog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void categoriesWarnOnly();
    void silentFailureIsLogged_data();
    void silentFailureIsLogged();
    void failureOfEachKind_data();
    void failureOfEachKind();
    void masked_data();
    void masked();

private:
    // Holds the certificate files and store.ini. As a member it lives as long as the test object,
    // and the directory is removed with it.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
};

void TestNorvaneLog::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // Points the preferences at the temporary directory, so the tests neither read nor change the
    // settings of whoever runs them.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

// Checks the settings the categories start with. Logging rules from the environment, such as
// QT_LOGGING_RULES, can change them and so the result.
void TestNorvaneLog::categoriesWarnOnly() {
    for (const QLoggingCategory* category :
         {&lcTransport(), &lcErp(), &lcPos(), &lcOutput(), &lcConfig(), &lcSpeech(), &lcApp()}) {
        QVERIFY2(QByteArray(category->categoryName()).startsWith("norvane."), category->categoryName());
        QVERIFY2(category->isWarningEnabled(), category->categoryName());
        QVERIFY2(!category->isInfoEnabled(), category->categoryName());
        QVERIFY2(!category->isDebugEnabled(), category->categoryName());
    }
}

void TestNorvaneLog::silentFailureIsLogged_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("warnings");  // "category: step", each the start of a warning

    // A fault carries HTTP status 500 unless told otherwise, as the ticket customer row below
    // shows in its warning. The reader is called with 12, and its default list has 13 entries.
    QTest::newRow("the till's table list refused with a fault: default tables") << Step([](Peer& peer) {
        peer.backOffice.script(QStringLiteral("POS.Tables"), ScriptedReply::fault(kRefusal));
        const ClassicTableSelection selection =
            TestSupport::waitFor(ClassicTableSelectionReader::load(peer.data, QStringLiteral("FT"), 12));
        QVERIFY(!selection.tablesRead);
        QCOMPARE(selection.tables.size(), 13);
    }) << QStringList{"norvane.pos: table list not read"};
    // The same fault under status 200 passes for a successful exchange until its content is read.
    // The warning therefore ends with the kind of error, not with an HTTP status.
    QTest::newRow("the till's table list a fault in a 200 answer: default tables") << Step([](Peer& peer) {
        peer.backOffice.script(QStringLiteral("POS.Tables"), ScriptedReply::fault(kRefusal, 200));
        const ClassicTableSelection selection =
            TestSupport::waitFor(ClassicTableSelectionReader::load(peer.data, QStringLiteral("FT"), 12));
        QVERIFY(!selection.tablesRead);
    }) << QStringList{"norvane.pos: table list not read, default tables shown: refused or unanswered step"};
    // Tables and ticket states are read separately, each with its own flag, so this row fails
    // POS.Get and looks at statusesRead alone.
    QTest::newRow("the till's open tickets refused with a fault: states unknown") << Step([](Peer& peer) {
        peer.backOffice.script(QStringLiteral("POS.Get"), ScriptedReply::fault(kRefusal));
        const ClassicTableSelection selection =
            TestSupport::waitFor(ClassicTableSelectionReader::load(peer.data, QStringLiteral("FT"), 12));
        QVERIFY(!selection.statusesRead);
    }) << QStringList{"norvane.pos: open tickets not read"};
    QTest::newRow("the till's tables with the connection dropped")
        << Step([](Peer& peer) {
               // The 2 makes the drop serve two exchanges, so the table list and the open tickets
               // both fail. That is why two till warnings are expected besides the one from the
               // transport.
               peer.backOffice.script(QStringLiteral("Mob"), ScriptedReply::drop(), 2);
               const ClassicTableSelection selection = TestSupport::waitFor(
                   ClassicTableSelectionReader::load(peer.data, QStringLiteral("FT"), 12));
               QVERIFY(!selection.complete());
           })
        << QStringList{QStringLiteral("norvane.transport: POS exchange failed"),
                       QStringLiteral("norvane.pos: table list not read"),
                       QStringLiteral("norvane.pos: open tickets not read")};
    QTest::newRow("a ticket's customer read refused with a fault: the code alone") << Step([](Peer& peer) {
        peer.backOffice.script(QStringLiteral("ReadEntity"), ScriptedReply::fault(kRefusal));
        QVERIFY(!TestSupport::waitFor(ClassicTicketCustomer::readEntity(peer.data, QStringLiteral("C1"))));
    }) << QStringList{"norvane.pos: ticket customer not read: HTTP status 500"};
    QTest::newRow("a barcode look-up with the connection dropped: nothing found") << Step([](Peer& peer) {
        peer.backOffice.script(QStringLiteral("POS.ReadProduct"), ScriptedReply::drop());
        QVERIFY(TestSupport::waitFor(
                    ClassicArticleSearch::lookUpBarcode(peer.data, QString(), QStringLiteral("5601234567890")))
                    .isEmpty());
    }) << QStringList{"norvane.pos: barcode look-up not answered, no article found: no reply"};
    // The refusal does not reach the caller: the look-up falls back to series B, and the warning
    // is the only trace of it.
    QTest::newRow("a new document's series look-up refused: the usual series") << Step([](Peer& peer) {
        peer.backOffice.script(QStringLiteral("Lookup.DocumentSeries"), ScriptedReply::fault(kRefusal));
        QCOMPARE(TestSupport::waitFor(
                     NewDocument::defaultSeries(peer.service, peer.session, QStringLiteral("FT"))),
                 QStringLiteral("B"));
    }) << QStringList{"norvane.erp: new document: default series not read"};
    // Here the refusal arrives as a data row with its error flag set, not as a fault. The
    // customer's details sit in Erro_Texto, and the caller gets an empty Row.
    QTest::newRow("a new document's customer answered with an error row") << Step([](Peer& peer) {
        peer.backOffice.script(
            QStringLiteral("Entity.Read"),
            ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                        {QStringLiteral("Erro_Texto"), kRefusal},
                                        {QStringLiteral("Codigo_Erro"), QStringLiteral("DENIED")}}));
        QCOMPARE(TestSupport::waitFor(
                     NewDocument::entityDetails(peer.service, peer.session, QStringLiteral("C1"))),
                 Row());
    }) << QStringList{"norvane.erp: new document: customer record not read"};
}

void TestNorvaneLog::silentFailureIsLogged() {
    QFETCH(Step, step);
    QFETCH(QStringList, warnings);

    StandInBackOffice backOffice;
    installPosDemoActions(backOffice);
    installErpDemoActions(backOffice);
    QVERIFY(backOffice.listen(m_certificate));
    auto service = std::make_unique<NorvaneService>();
    service->endpoint = backOffice.endpoint();
    Peer peer{backOffice, TestSupport::demoPosData(backOffice), service.get(),
              TestSupport::soloSession(backOffice)};

    // Cleared before the handler goes in, so lines from an earlier row do not count. The set-up
    // above is not captured either, as the handler is not yet installed.
    g_lines.clear();
    g_previous = qInstallMessageHandler(keepLine);
    step(peer);
    // Put back before the first check that can return, so a failing row does not leave keepLine
    // installed for the rows after it.
    qInstallMessageHandler(g_previous);
    // A QVERIFY inside a step only leaves the lambda. Without this test the function would go on
    // to judge the log of a step that had already failed.
    if (QTest::currentTestFailed())
        return;

    for (const QString& warning : warnings) {
        // Matches only the start, so a row may name just the step: "norvane.pos: table list not
        // read" also accepts a line that goes on with ", default tables shown". Other warnings may
        // stand beside it.
        const bool named = std::any_of(g_lines.cbegin(), g_lines.cend(), [&](const Line& line) {
            return line.type == QtWarningMsg &&
                   (line.category + QStringLiteral(": ") + line.text).startsWith(warning);
        });
        QVERIFY2(named, qPrintable(warning));
    }
    // Adds what only this run knows, the two session ids, and traces of a raw reply or of the
    // local address. Both ids must be filled, because every text contains an empty string and the
    // check would then fail on the first line.
    const QStringList secrets{kCustomerName,
                              QStringLiteral("Carvalho"),
                              kTaxNumber,
                              kStreet,
                              kCustomerMail,
                              peer.data.sessionId,
                              peer.session.sessionId(),
                              QStringLiteral("<soap"),
                              QStringLiteral("127.0.0.1")};
    // Goes through all captured lines, not just warnings, so Qt's own messages during the step are
    // held to the same rule.
    for (const Line& line : std::as_const(g_lines)) {
        for (const QString& secret : secrets)
            QVERIFY2(!line.text.contains(secret, Qt::CaseInsensitive), qPrintable(line.text));
    }
}

// An exception_ptr column lets one table hold exceptions of unrelated types without slicing them.
void TestNorvaneLog::failureOfEachKind_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("line");
    const QString link = QStringLiteral("https://erp.example/service.asmx?nif=501234567");
    // The detail is kept but masked: the link becomes <address> as a whole, and the tax number in
    // its query goes with it.
    QTest::newRow("transport time-out, its detail masked")
        << std::make_exception_ptr(TransportFailure(TransportFailure::Kind::timedOut, "no reply from " + link))
        << "transport timed out: no reply from <address>";
    // Without a detail the line ends after the kind, with no colon left hanging.
    QTest::newRow("transport reply too large")
        << std::make_exception_ptr(TransportFailure(TransportFailure::Kind::tooLarge, QString()))
        << "transport reply too large";
    QTest::newRow("transport connection failed")
        << std::make_exception_ptr(TransportFailure(TransportFailure::Kind::connection, "refused"))
        << "transport connection failed: refused";
    QTest::newRow("unreadable XML: the position and the reader's words")
        << std::make_exception_ptr(PosXmlParseException("unexpected end of file", 3, 14))
        << "unreadable XML at line 3, column 14: unexpected end of file";
    QTest::newRow("secure store") << std::make_exception_ptr(SecureStoreError("no keyring"))
                                  << "secure store error: no keyring";
    // The third argument marks the error as sent by the server and yields "from the server". The
    // code is logged, while kRefusal, passed as the message, must not appear.
    QTest::newRow("back-office error: the code, never the message")
        << std::make_exception_ptr(NorvaneException(kRefusal, "ENTITY_DENIED", true))
        << "back-office error ENTITY_DENIED from the server";
    QTest::newRow("refused step: the kind alone") << std::make_exception_ptr(PosStateError(kRefusal))
                                                  << "refused or unanswered step";
    QTest::newRow("unknown write: a refused step too") << std::make_exception_ptr(PosWriteUnknownError(kRefusal))
                                                       << "refused or unanswered step";
    QTest::newRow("session expired") << std::make_exception_ptr(PosSessionExpiredException())
                                     << "session expired";
    QTest::newRow("close uncertain") << std::make_exception_ptr(PosCloseUncertainException())
                                     << "close outcome uncertain";
    QTest::newRow("format error: the kind alone") << std::make_exception_ptr(FormatException(kRefusal))
                                                  << "format error";
    QTest::newRow("out of memory") << std::make_exception_ptr(std::bad_alloc()) << "out of memory";
    // For a type the log does not know, its what() text may hold anything, so only a fixed phrase
    // is expected.
    QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error(kRefusal.toStdString()))
                                   << "unexpected error";
}

// Each kind of error says what of it reaches the log, derived kinds included.
void TestNorvaneLog::failureOfEachKind() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, line);
    try {
        // currentFailure takes no argument and looks at the exception being handled, so it must be
        // called inside a catch block. Rethrowing the stored pointer creates that state; a type
        // not derived from std::exception would leave the test uncaught.
        std::rethrow_exception(error);
    } catch (const std::exception&) {
        QCOMPARE(NorvaneLog::currentFailure(), line);
    }
}

void TestNorvaneLog::masked_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // The address is replaced up to its end, query included, so the digits in it do not turn into
    // a separate #.
    QTest::newRow("an address with a tax number in it")
        << "not an https address: http://vies.example/check?nif=501234567"
        << "not an https address: <address>";
    QTest::newRow("an e-mail address") << "rejected joao@example.pt here"
                                       << "rejected <e-mail> here";
    // Nine digits become a single # while 12 stays readable. Where between two and nine digits the
    // limit lies is not fixed by this row.
    QTest::newRow("runs of digits, short numbers kept") << "line 12 of 501234567"
                                                        << "line 12 of #";
    QTest::newRow("the first line only") << "first\nsecond"
                                         << "first";
    // 200 letters are cut to 119 plus the ellipsis, so the result is 120 characters long with the
    // ellipsis counted.
    QTest::newRow("a long line is cut") << QString(200, u'a') << QString(119, u'a') + QChar(u'…');
}

void TestNorvaneLog::masked() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(NorvaneLog::masked(text), line);
}

// Runs the tests under a QCoreApplication, which gives the network code its event loop without a
// display. The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestNorvaneLog)
#include "tst_norvane_log.moc"
