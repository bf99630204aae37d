#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/pedidos/pos_partial_close_screen.h"
#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/till/classic_partial_close.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "services/secure_store.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_close_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

// Quantity, unit price and total are passed as the till's text, with a decimal comma.
LinhaPos line(const QString& number, const QString& documentNumber, const QString& reference,
              const QString& description, const QString& quantity, const QString& unit, const QString& total) {
    return LinhaPos{number, documentNumber, reference, description, quantity, unit, total, QStringLiteral("23"),
                    QString(), QString()};
}

// Ticket 2001 of the stand-in's close book, as the payment screen hands it over.
QList<LinhaPos> ticket2001() {
    return {line("1", "11", "CAF01", "Café expresso", "3", "0,80", "2,40"),
            line("2", "12", "TOS01", "Tosta mista", "2", "3,50", "7,00"),
            line("3", "13", "AGU01", "Água 33 cl", "1", "1,00", "1,00")};
}

}  // namespace

// The partial-close screen as the user works it, and the partial close it leads to,
// against the stand-in's close book.
class TestPosPartialCloseScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void choosesQuantitiesLineByLine();
    void linesWithoutNumbersAreToldApartByRow();
    void goingBackGivesNothing();
    void partialCloseOfTwoLinesIssuesOneDocument_data();
    void partialCloseOfTwoLinesIssuesOneDocument();

private:
    PosPartialCloseScreen* open(const QList<LinhaPos>& lines);
    void tap(int row, int step, int times = 1);
    QString shown(const char* name) const;

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::shared_ptr<StandInPosCloseBook> m_book;
    std::unique_ptr<QWidget> m_window;
    // Set anew by init() for each test and valid only while m_window lives.
    PageStack* m_stack = nullptr;
    // Clears itself when the screen is deleted, unlike a plain pointer.
    QPointer<PosPartialCloseScreen> m_screen;
    // The inner optional stays empty both before the chooser ends and after the user goes back;
    // m_done tells these two apart.
    std::shared_ptr<std::optional<QList<PosPartialCloseLine>>> m_result;
    bool m_done = false;
};

void TestPosPartialCloseScreen::initTestCase() {
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // The expected texts, such as "10,40 €", depend on this locale. It is set for the whole
    // process, so cleanupTestCase() takes it back.
    PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
}

// Runs before each test, and for a data-driven test before each of its rows, so the
// issued-document count starts from a new book each time.
void TestPosPartialCloseScreen::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    m_book = installPosCloseActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    // A new in-memory store keeps what one test saved out of the next.
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    m_stack->addWidget(new QWidget);  // the payment screen's place
    m_window->resize(700, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_done = false;
}

void TestPosPartialCloseScreen::cleanup() {
    // The window goes first and pending events are worked off while the back office still exists,
    // since a test may end with its chooser still open, as goingBackGivesNothing() does.
    m_window.reset();
    TestSupport::settleEvents();
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    m_backOffice.reset();
}

void TestPosPartialCloseScreen::cleanupTestCase() { PosLocaleController::setDeviceLocale(std::nullopt); }

// Starts the chooser without waiting for its result and returns its screen, or null if none shows
// within 3 seconds; callers wrap the call in QVERIFY for that reason.
PosPartialCloseScreen* TestPosPartialCloseScreen::open(const QList<LinhaPos>& lines) {
    m_result = std::make_shared<std::optional<QList<PosPartialCloseLine>>>();
    auto result = m_result;
    // The lambda captures nothing because the coroutine outlives it: open() returns while the
    // choice is still pending. Parameters are copied into the coroutine's own frame, and the
    // shared pointer keeps the result alive there. `done` points to a member, so the test object
    // must outlive the coroutine.
    auto run = [](QPointer<QWidget> owner, QList<LinhaPos> rows, std::shared_ptr<std::optional<QList<PosPartialCloseLine>>> out,
                  bool* done) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QList<PosPartialCloseLine>>> choosing =
            PosPartialCloseScreen::choose(owner, QStringLiteral("Mesa 07"), rows);
        *out = co_await choosing;
        *done = true;
    };
    run(QPointer<QWidget>(m_stack->widget(0)), lines, result, &m_done);
    if (!QTest::qWaitFor([this] { return qobject_cast<PosPartialCloseScreen*>(m_stack->currentWidget()); }, 3000))
        return nullptr;
    m_screen = qobject_cast<PosPartialCloseScreen*>(m_stack->currentWidget());
    return m_screen;
}

// Clicks the +1 or -1 button of a row `times` times. The row counts from 0 on the screen, and
// open() must have succeeded before.
void TestPosPartialCloseScreen::tap(int row, int step, int times) {
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(m_screen->stepButton(row, step), Qt::LeftButton);
}

// The name must be that of a label on the open screen, as the lookup is not checked for null.
QString TestPosPartialCloseScreen::shown(const char* name) const {
    return m_screen->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

void TestPosPartialCloseScreen::choosesQuantitiesLineByLine() {
    QList<LinhaPos> lines = ticket2001();
    lines.append(line("4", "14", "OFR01", "Oferta", "1", "0", "0"));  // counts for nothing
    QVERIFY(open(lines));
    // Four lines went in, but the one with a zero total is left out.
    QCOMPARE(m_screen->selection().lines().size(), 3);
    QVERIFY(!m_screen->continueButton()->isEnabled());
    QCOMPARE(shown("partialLeftOpen"), QStringLiteral("10,40 €"));

    tap(0, -1);  // nothing chosen: nothing changes
    QCOMPARE(m_screen->selection().chosen(0), Quantity::fromUnits(0));
    tap(0, +1);
    tap(1, +1);
    // One coffee at 0,80 and one toast at 3,50 make 4,30, which leaves 6,10 of the 10,40.
    QCOMPARE(shown("partialChosenAmount"), QStringLiteral("4,30 €"));
    QCOMPARE(shown("partialLeftOpen"), QStringLiteral("6,10 €"));
    QCOMPARE(shown("partialChosenLines"), QStringLiteral("2"));
    QVERIFY(m_screen->continueButton()->isEnabled());
    TestSupport::saveScreenshot(m_window.get(), QStringLiteral("pos_partial_close_screen.png"));

    // Everything chosen is a full close, not a partial one.
    tap(0, +1, 5);
    // More taps than the line holds: one is already chosen and five follow, yet the choice stops
    // at the ticket's 2. The rows before and after are capped likewise at 3 and 1.
    tap(1, +1, 5);
    tap(2, +1, 5);
    // Quantities count in thousandths, so 3000 units are 3 pieces.
    QCOMPARE(m_screen->selection().chosen(0), Quantity::fromUnits(3000));
    QVERIFY(!m_screen->continueButton()->isEnabled());
    // Giving back the single water leaves something open on the ticket, so the close is partial
    // again.
    tap(2, -1);
    QVERIFY(m_screen->continueButton()->isEnabled());
}

void TestPosPartialCloseScreen::linesWithoutNumbersAreToldApartByRow() {
    // Two coffees rung up as separate lines without numbers.
    QVERIFY(open({line("", "", "CAF01", "Café expresso", "1", "0,80", "0,80"),
                  line("", "", "CAF01", "Café expresso", "2", "0,80", "1,60")}));
    // Both rows share reference and description and have no numbers, so only the row index can
    // keep this tap from counting for the first coffee line.
    tap(1, +1);
    QCOMPARE(m_screen->selection().chosen(0), Quantity::fromUnits(0));
    QCOMPARE(m_screen->selection().chosen(1), Quantity::fromUnits(1000));
    QCOMPARE(shown("partialChosenLines"), QStringLiteral("1"));
    QTest::mouseClick(m_screen->continueButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return m_done; }, 3000));
    QVERIFY(m_result->has_value());
    QCOMPARE((*m_result)->size(), 1);
    QCOMPARE((*m_result)->first().selectedQuantity, std::optional(Quantity::fromUnits(1000)));
    // The ticket quantity of 2 shows that the result came from the second row, as the first holds
    // only 1.
    QCOMPARE((*m_result)->first().ticketQuantity, std::optional(Quantity::fromUnits(2000)));
}

void TestPosPartialCloseScreen::goingBackGivesNothing() {
    QVERIFY(open(ticket2001()));
    tap(0, +1);
    QTest::mouseClick(m_screen->findChild<QToolButton*>(QStringLiteral("partialBack")), Qt::LeftButton);
    // Waiting for m_done matters here: the result is also empty while the screen is still open, so
    // checking it alone would prove nothing.
    QVERIFY(QTest::qWaitFor([this] { return m_done; }, 3000));
    QVERIFY(!m_result->has_value());
    // A new opening starts with nothing chosen.
    m_done = false;
    QVERIFY(open(ticket2001()));
    QCOMPARE(m_screen->selection().chosenQuantity(), Quantity());
}

void TestPosPartialCloseScreen::partialCloseOfTwoLinesIssuesOneDocument_data() {
    QTest::addColumn<bool>("replyLost");
    QTest::newRow("reply arrives") << false;
    QTest::newRow("reply lost, close repeated") << true;
}

void TestPosPartialCloseScreen::partialCloseOfTwoLinesIssuesOneDocument() {
    QFETCH(bool, replyLost);
    QVERIFY(open(ticket2001()));
    tap(0, +1);
    tap(1, +1);
    QTest::mouseClick(m_screen->continueButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return m_done; }, 3000));
    QVERIFY(m_result->has_value());

    ClassicPartialCloseChoice choice;
    choice.documentType = QStringLiteral("FS");
    choice.series = QStringLiteral("A");
    choice.paymentType = QStringLiteral("N");
    choice.payments = {PosInvoicePaymentPart{QStringLiteral("N"), QStringLiteral("Numerário"), QStringLiteral("4.30")}};
    // Unwraps the shared pointer, then the optional, which is allowed only because has_value() was
    // checked above.
    choice.lines = **m_result;
    const PosPartialCloseValues values = ClassicPartialClose::values(QStringLiteral("2001"), QStringLiteral("7"), choice);
    QCOMPARE(values.amount, QStringLiteral("4.30"));
    // The same choice made again is the same close.
    QCOMPARE(ClassicPartialClose::values(QStringLiteral("2001"), QStringLiteral("7"), choice).tag, values.tag);
    const GlobalData data = TestSupport::demoPosData(*m_backOffice);

    if (replyLost) {
        // The close reaches the book but its answer is dropped, so the sender can't know the
        // outcome and reports it as uncertain, although one document already exists.
        m_backOffice->script(QStringLiteral("POS.PartialClose"), ScriptedReply::drop());
        bool uncertain = false;
        try {
            TestSupport::waitFor(ClassicPartialClose::send(data, values));
        } catch (const PosCloseUncertainException&) {
            uncertain = true;
        }
        QVERIFY(uncertain);
        QCOMPARE(m_book->issuedDocuments(), 1);
    }
    // In the lost-reply row this is the second send of the very same values, tag included, and the
    // count must stay at 1. In the other row it is the first send.
    const PosPartialCloseAck ack = TestSupport::waitFor(ClassicPartialClose::send(data, values));
    Q_UNUSED(ack);
    QCOMPARE(m_book->issuedDocuments(), 1);
    QCOMPARE(m_book->documents.first().action, QStringLiteral("POS.PartialClose"));
    // The total is in cents: 80 + 350 = 430.
    QCOMPARE(m_book->documents.first().totalCents, 430);
    TestSupport::waitFor(PosCloseAttemptStore::confirm(data, QStringLiteral("2001")));
}

QTEST_MAIN(TestPosPartialCloseScreen)
#include "tst_pos_partial_close_screen.moc"
