#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <memory>

#include "log_capture.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_canvas_label.h"
#include "pos/screen/classic/classic_payment_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/pedidos/pos_partial_close_screen.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/till/classic_payment_tax_id_check.h"
#include "pos/services/till/classic_ticket_customer.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entity_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

// The number fills the first two fields alike. Quantities, prices and totals are texts with a
// decimal point, whatever the language shown.
LinhaPos line(const QString& number, const QString& reference, const QString& description, const QString& quantity,
              const QString& unit, const QString& total) {
    return LinhaPos{number, number, reference, description, quantity, unit, total, QStringLiteral("13"), QString(),
                    QString()};
}

// Gives one row per code; an empty list makes a valid reply with no rows. With hold set, the reply
// waits until releaseHeld() is called.
ScriptedReply seriesRows(const QStringList& series, bool hold) {
    QList<Row> rows;
    for (const QString& code : series)
        rows.append(Row{{QStringLiteral("Serie"), code}});
    ScriptedReply reply = ScriptedReply::withRows(rows, QStringLiteral("Table"));
    reply.hold = hold;
    return reply;
}

// The close's discount as the payment screen meets it: "POS.Discount" for the first
// demo ticket (table 1, ticket 1001), then the ticket's new total.
QCoro::Task<ClassicDiscountResult> discountTicket(GlobalData data, QList<LinhaPos> lines, Percent percent,
                                                  Money amount) {
    PosService::EditValues values;
    values.percent = percent;
    values.discountAmount = amount;
    QCoro::Task<PosFieldMap> editing = PosService::editTicket(
        QStringLiteral("POS.Discount"), PosService::newComId(data), data, QStringLiteral("1"), QStringLiteral("1001"), values);
    // The fields of the answer are not used, only its arrival: while the back office holds the
    // reply, this coroutine stays suspended and the screen stays busy.
    co_await editing;
    // 4,59 is the demo total of 5,10 less ten percent (0,51). It is fixed, so a test that types
    // another percentage still gets this total.
    co_return ClassicDiscountResult{Money::fromUnits(459), lines};
}

}  // namespace

// The payment screen as the user meets it against the stand-in: the choices it reads from
// the back office, the check of the tax number typed, and "Parcial".
class TestClassicPaymentScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void offersTheBackOfficesChoices();
    void lookUpsWithoutAnswer();
    void onlyTheNewestSeriesLookUpCounts();
    void checksTheTaxNumberTyped_data();
    void checksTheTaxNumberTyped();
    void partialChoosesTheLinesToPay();
    void documentCaptionsAreNeverCut_data();
    void documentCaptionsAreNeverCut();
    void busyUntilTheDiscountAnswers();

private:
    ClassicPaymentScreen* open(ClassicPaymentSetup setup);
    ClassicPaymentSetup setup() const;
    void tap(const QString& name);
    bool waitForLookUps();

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<QWidget> m_window;
    PageStack* m_stack = nullptr;
    GlobalData m_data;
    // Turns null by itself when the screen is destroyed, so a test cannot be left with a dangling
    // pointer after the screen closes.
    QPointer<ClassicPaymentScreen> m_screen;
    // Shared with the coroutine started in open(), which writes to both after open() has returned.
    // Each open() makes new ones, so a coroutine left over from an earlier screen cannot change
    // the result of a later one.
    std::shared_ptr<std::optional<ClassicPaymentRequest>> m_result;
    std::shared_ptr<bool> m_done;
};

void TestClassicPaymentScreen::initTestCase() {
    NorvaneTheme::apply(*qApp);
    // The same certificate is handed to each back office in init(), so it has to be trusted before
    // the first of them is contacted.
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // The tests compare Portuguese messages and amounts with a decimal comma, so the locale is
    // fixed here instead of being taken from the machine.
    PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
}

void TestClassicPaymentScreen::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    // The actions are installed before the back office starts to listen, so no request can arrive
    // ahead of them.
    installPosDemoActions(*m_backOffice);
    installPosEntityActions(*m_backOffice);
    installErpDocumentActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = TestSupport::demoPosData(*m_backOffice);
    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    // open() passes the page at index 0 as the owner of the payment screen, so this one has to be
    // added first.
    m_stack->addWidget(new QWidget);  // the till's place
    m_window->resize(970, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestClassicPaymentScreen::cleanup() {
    // The window goes first, then pending events are worked off while the back office still
    // exists, and the back office goes last. In another order, a late event could meet a back
    // office already destroyed.
    m_window.reset();
    TestSupport::settleEvents();
    m_backOffice.reset();
}

ClassicPaymentSetup TestClassicPaymentScreen::setup() const {
    ClassicPaymentSetup setup;
    const GlobalData data = m_data;
    // The session data is captured by value, because the look-up runs long after setup() has
    // returned.
    setup.findEntityByVat = [data](QString vat) { return ClassicTicketCustomer::findEntityByVat(data, std::move(vat)); };
    setup.data = m_data;
    // Equals the two lines below: 1.60 for two coffees and 3.50 for the toast. The partial payment
    // test depends on this sum.
    setup.total = Money::fromUnits(510);
    setup.lines = {line("1", "CAF01", "Café expresso", "2", "0.80", "1.60"),
                   line("2", "TOS01", "Tosta mista", "1", "3.50", "3.50")};
    setup.position = QStringLiteral("01");
    setup.positionLabel = QStringLiteral("Posição");
    // One of the three sellers the back office offers, so it stays chosen once the list arrives.
    setup.sellerCode = QStringLiteral("solo");
    // Not among the back office's warehouses, so the screen ends up with none chosen.
    setup.warehouseCode = QStringLiteral("A9");
    setup.documentType = QStringLiteral("FS");
    setup.userCode = QStringLiteral("demo");
    setup.companyCountry = QStringLiteral("PT");
    return setup;
}

ClassicPaymentScreen* TestClassicPaymentScreen::open(ClassicPaymentSetup setup) {
    m_result = std::make_shared<std::optional<ClassicPaymentRequest>>();
    m_done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes all it needs as parameters by value. Those are kept in
    // the coroutine's frame, whereas captures would disappear with the lambda when open() returns.
    auto run = [](QPointer<QWidget> owner, ClassicPaymentSetup values,
                  std::shared_ptr<std::optional<ClassicPaymentRequest>> out,
                  std::shared_ptr<bool> done) -> QCoro::Task<void> {
        QCoro::Task<std::optional<ClassicPaymentRequest>> choosing = ClassicPaymentScreen::choose(owner, values);
        *out = co_await choosing;
        *done = true;
    };
    // A QCoro task starts at once and runs to its first suspension, so the screen is already on
    // the stack when the next line looks for it. The returned task is dropped; the coroutine goes
    // on regardless and reports through the two shared values.
    run(QPointer<QWidget>(m_stack->widget(0)), std::move(setup), m_result, m_done);
    // Gives null when the page on top is not a payment screen, which is why callers wrap open() in
    // QVERIFY.
    m_screen = qobject_cast<ClassicPaymentScreen*>(m_stack->currentWidget());
    return m_screen;
}

void TestClassicPaymentScreen::tap(const QString& name) {
    // Buttons are found by object name, not caption, so this works in any language. A missing
    // button fails the test but returns only from this helper.
    auto* button = m_screen->findChild<ClassicButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

bool TestClassicPaymentScreen::waitForLookUps() {
    // Waits up to five seconds and returns false on a timeout. Empty lists count as unanswered, so
    // a test in which the sellers or warehouses fail has to wait for something else.
    return QTest::qWaitFor([this] {
        return !m_screen->form().seriesLoading() && !m_screen->sellers().isEmpty() && !m_screen->warehouses().isEmpty();
    }, 5000);
}

void TestClassicPaymentScreen::offersTheBackOfficesChoices() {
    QVERIFY(open(setup()));
    // Until the series come, nothing can be confirmed.
    QVERIFY(m_screen->form().seriesLoading());
    // Tapped on purpose while the series are still loading: the screen has to answer with a
    // message and stay open.
    tap(QStringLiteral("payment-insert-close"));
    QVERIFY(QTest::qWaitFor([this] { return !m_screen->message().isEmpty(); }, 3000));
    QCOMPARE(m_screen->message(), QStringLiteral("Série/numeração deste documento não configurada no servidor."));
    QVERIFY(!*m_done);

    QVERIFY(waitForLookUps());
    // "A" is second in the list yet is the one chosen, and with two series the choice box replaces
    // the plain field.
    QCOMPARE(m_screen->form().seriesOptions(), (QStringList{"2025", "A"}));
    auto* series = m_screen->findChild<QComboBox*>(QStringLiteral("payment-series-choice"));
    QVERIFY(series->isVisible());
    QCOMPARE(series->currentText(), QStringLiteral("A"));
    QVERIFY(!m_screen->findChild<QLineEdit*>(QStringLiteral("payment-series"))->isVisible());
    // Sellers sorted by their codes; the session's seller stays chosen.
    QCOMPARE(m_screen->sellers(), (QStringList{"ana.silva", "rui.gomes", "solo"}));
    auto* seller = m_screen->findChild<QComboBox*>(QStringLiteral("payment-seller"));
    QVERIFY(seller->isVisible());
    QCOMPARE(seller->currentText(), QStringLiteral("solo"));
    // A warehouse the back office does not know is dropped; the list shows descriptions.
    auto* warehouse = m_screen->findChild<QComboBox*>(QStringLiteral("payment-warehouse"));
    QVERIFY(warehouse->isEnabled());
    QCOMPARE(warehouse->count(), 2);
    QCOMPARE(warehouse->itemText(0), QStringLiteral("Armazém principal"));
    // The "A9" from setup() matches neither entry, so no entry is chosen and the code is emptied,
    // not replaced by the first warehouse.
    QCOMPARE(warehouse->currentIndex(), -1);
    QCOMPARE(m_screen->warehouseCode(), QString());
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_payment_lookups.png")));

    // Another document reads its series again; the user picks one and confirms with it.
    m_backOffice->clearRequests();
    tap(QStringLiteral("payment-document-3"));  // "G. Transp."
    QVERIFY(QTest::qWaitFor([this] { return !m_screen->form().seriesLoading(); }, 5000));
    QCOMPARE(m_backOffice->requests().size(), 1);
    QCOMPARE(m_backOffice->requests().first().action, QStringLiteral("Lookup.DocumentSeries"));
    QCOMPARE(m_backOffice->requests().first().content.value(u"Query"), QStringLiteral("GT"));
    series->setFocus();
    // One step up the list, from "A" at index 1 to "2025" at index 0.
    QTest::keyClick(series, Qt::Key_Up);
    QCOMPARE(m_screen->form().series, QStringLiteral("2025"));
    tap(QStringLiteral("payment-insert-close"));
    QVERIFY(QTest::qWaitFor([this] { return *m_done; }, 3000));
    QVERIFY(m_result->has_value());
    QCOMPARE((*m_result)->documentType, QStringLiteral("GT"));
    QCOMPARE((*m_result)->series, QStringLiteral("2025"));
}


// Sellers refused and warehouses unanswered: the screen offers neither to choose, without
// a message; the log names each look-up in the till's category, and
// nothing of the refusal, the session or the reply.
void TestClassicPaymentScreen::lookUpsWithoutAnswer() {
    const QString customer = QStringLiteral("Rui Barbosa");
    const QString taxNumber = QStringLiteral("245678901");
    // Two different failures: the sellers get an error reply whose text holds personal data, while
    // the warehouses get no reply at all.
    m_backOffice->script(QStringLiteral("Lookup.Seller"),
                         ScriptedReply::fault(QStringLiteral("Cliente %1 (NIF %2) bloqueado").arg(customer, taxNumber)));
    m_backOffice->script(QStringLiteral("Lookup.Warehouse"), ScriptedReply::drop());
    // Has to exist before the screen opens, since the look-ups start with it and their warnings
    // would otherwise be missed.
    LogCapture log;
    QVERIFY(open(setup()));
    QTRY_VERIFY_WITH_TIMEOUT(log.warned(QStringLiteral("norvane.pos: payment sellers not read, no choices offered: "
                                                       "HTTP status 500")) &&
                                 log.warned(QStringLiteral("norvane.pos: payment warehouses not read, no choices "
                                                           "offered: no reply")),
                             5000);
    // The series are not scripted here and arrive as usual: a failure of the other two look-ups
    // must not keep them loading.
    QTRY_VERIFY(!m_screen->form().seriesLoading());
    QVERIFY(m_screen->sellers().isEmpty());
    QVERIFY(m_screen->warehouses().isEmpty());
    QCOMPARE(m_screen->message(), QString());
    // An empty text means that no logged line holds any of these pieces: the customer, the tax
    // number, the session, the raw reply or the server's address.
    QCOMPARE(
        log.lineHolding({customer, QStringLiteral("Barbosa"), taxNumber, m_data.sessionId,
                         QStringLiteral("<soap"), QStringLiteral("bloqueado"), QStringLiteral("127.0.0.1")}),
        QString());
}
void TestClassicPaymentScreen::onlyTheNewestSeriesLookUpCounts() {
    // The opening's series come late, after the user chose "T. Entrega".
    m_backOffice->script(QStringLiteral("Lookup.DocumentSeries"), seriesRows({"B"}, true));
    m_backOffice->script(QStringLiteral("Lookup.DocumentSeries"), seriesRows({}, false));
    QVERIFY(open(setup()));
    tap(QStringLiteral("payment-document-2"));
    // Loading ends with the second answer although the first is still held, so the older look-up
    // no longer counts.
    QVERIFY(QTest::qWaitFor([this] { return !m_screen->form().seriesLoading(); }, 5000));
    // No series for a delivery note: "A" alone.
    QCOMPARE(m_screen->form().seriesOptions(), QStringList{"A"});
    QVERIFY(m_screen->findChild<QLineEdit*>(QStringLiteral("payment-series"))->isHidden());
    // The late answer ("B") arrives and changes nothing.
    m_backOffice->releaseHeld();
    // Succeeds only if the wait runs out: for 300 ms the options must stay as they are. It
    // therefore takes the full 300 ms whenever the test passes.
    QVERIFY(!QTest::qWaitFor([this] { return m_screen->form().seriesOptions() != QStringList{"A"}; }, 300));
    QCOMPARE(m_screen->form().series, QStringLiteral("A"));
    QVERIFY(!m_screen->form().seriesLoading());
}

void TestClassicPaymentScreen::checksTheTaxNumberTyped_data() {
    // Number and code come from the demo data itself, so this row follows if the first entity
    // changes.
    const Row party = ErpDemoData::entities().first();
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("message");  // after leaving the field
    QTest::addColumn<QString>("customer");  // the identified customer's code, empty: none
    QTest::addColumn<int>("lookUps");
    QTest::addColumn<bool>("closes");
    QTest::newRow("a party's number: its name and e-mail come") << party.value(u"Contribuinte") << QString()
                                                                << party.value(u"Codigo") << 1 << true;
    // The weights 9 down to 2 over 12345678 give 156, and 156 mod 11 is 2, so the check digit must
    // be 11 - 2 = 9. The 0 is refused without asking the back office, while 123456789 in the next
    // row passes.
    QTest::newRow("a wrong check digit: refused while it stands")
        << QStringLiteral("123456780") << QStringLiteral("NIF inválido.") << QString() << 0 << false;
    QTest::newRow("a number nobody has: closed without a customer")
        << QStringLiteral("123456789") << QStringLiteral("NIF não validado ou cliente não encontrado.") << QString()
        << 1 << true;
    // Its check digit is right (396 mod 11 is 0), but it stands for no particular customer, so the
    // payment closes without a look-up.
    QTest::newRow("a generic number: no look-up, no message")
        << QStringLiteral("999999990") << QString() << QString() << 0 << true;
    // For 1234567 the even places add up to 12 and the doubled odd places to 2 + 6 + 1 + 5 = 14.
    // The total of 26 needs 4 to reach the next ten, which is the last digit here.
    QTest::newRow("a Spanish company number: checked by the Spanish rule")
        << QStringLiteral("ESB12345674") << QStringLiteral("NIF não validado ou cliente não encontrado.") << QString()
        << 1 << true;
    // 12345678 mod 23 = 14: the letter is Z.
    QTest::newRow("a Spanish DNI with a wrong letter: refused by the Spanish rule")
        << QStringLiteral("ES12345678A") << QStringLiteral("NIF inválido.") << QString() << 0 << false;
}

void TestClassicPaymentScreen::checksTheTaxNumberTyped() {
    QFETCH(QString, vat);
    QFETCH(QString, message);
    QFETCH(QString, customer);
    QFETCH(int, lookUps);
    QFETCH(bool, closes);
    QVERIFY(open(setup()));
    QVERIFY(waitForLookUps());
    // Drops what the opening asked for, so the requests counted below come from the typed number.
    m_backOffice->clearRequests();
    auto* field = m_screen->findChild<QLineEdit*>(QStringLiteral("payment-tax-id-input"));
    field->setFocus();
    TestSupport::typeText(field, vat);
    // Return ends the entry and starts the check. For numbers settled without a look-up, the wait
    // below may be over at once.
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(QTest::qWaitFor([this] { return !m_screen->taxIdCheck()->isChecking(); }, 5000));
    QCOMPARE(m_screen->message(), message);
    int sent = 0;
    // Only entity look-ups count; other requests sent in the meantime do not disturb the number.
    for (const ReceivedRequest& request : m_backOffice->requests())
        sent += request.action == u"ReadEntity" ? 1 : 0;
    QCOMPARE(sent, lookUps);
    // No customer is turned into an empty text, matching the empty "customer" column.
    QCOMPARE(m_screen->form().customer() ? m_screen->form().customer()->code : QString(), customer);
    if (!customer.isEmpty()) {
        // Once identified, the number and the name show as plain text.
        QVERIFY(!field->isVisible());
        const Row party = ErpDemoData::entities().first();
        QCOMPARE(m_screen->findChild<ClassicCanvasLabel*>(QStringLiteral("payment-name-text"))->text(),
                 party.value(u"Nome"));
        QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_payment_customer.png")));
    }

    tap(QStringLiteral("payment-insert-close"));
    if (!closes) {
        // Pending events get their turn first; otherwise the screen might still be about to close
        // when m_done is read.
        TestSupport::settleEvents();
        QVERIFY(!*m_done);
        QCOMPARE(m_screen->message(), QStringLiteral("NIF inválido."));
        // The number stays in the field to be corrected.
        QCOMPARE(field->text(), vat);
        return;
    }
    QVERIFY(QTest::qWaitFor([this] { return *m_done; }, 5000));
    QVERIFY(m_result->has_value());
    QCOMPARE((*m_result)->taxId, vat);
    // Empty when the number is valid but belongs to nobody: the tax number is still passed on,
    // without a customer.
    QCOMPARE((*m_result)->entityCode, customer);
}

void TestClassicPaymentScreen::partialChoosesTheLinesToPay() {
    QVERIFY(open(setup()));
    QVERIFY(waitForLookUps());
    // Gone back from without a choice: nothing changes.
    tap(QStringLiteral("payment-partial"));
    PosPartialCloseScreen* partial = nullptr;
    // The condition also stores the page it finds, so partial is set as soon as the wait succeeds.
    // Until then the cast gives null and the wait goes on.
    QVERIFY(QTest::qWaitFor([&] { return (partial = qobject_cast<PosPartialCloseScreen*>(m_stack->currentWidget())); }));
    QTest::mouseClick(partial->findChild<QToolButton*>(QStringLiteral("partialBack")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return m_stack->currentWidget() == m_screen; }));
    QVERIFY(m_screen->form().partialLines().isEmpty());
    QCOMPARE(m_screen->form().displayText(), QStringLiteral("5,10"));

    // One coffee of two and the toast: the screen proposes their 4,30.
    tap(QStringLiteral("payment-partial"));
    QVERIFY(QTest::qWaitFor([&] { return (partial = qobject_cast<PosPartialCloseScreen*>(m_stack->currentWidget())); }));
    // The earlier visit was left without a choice, so nothing is selected and the whole 5,10 is
    // still open.
    QCOMPARE(partial->findChild<QLabel*>(QStringLiteral("partialLeftOpen"))->text(), QStringLiteral("5,10 €"));
    // One step on each row selects one coffee at 0,80 and one toast at 3,50, together 4,30.
    QTest::mouseClick(partial->stepButton(0, +1), Qt::LeftButton);
    QTest::mouseClick(partial->stepButton(1, +1), Qt::LeftButton);
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_payment_partial.png")));
    QTest::mouseClick(partial->continueButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([this] { return !m_screen->form().partialLines().isEmpty(); }));
    QCOMPARE(m_stack->currentWidget(), m_screen.data());
    QCOMPARE(m_screen->form().partialLines().size(), 2);
    QCOMPARE(m_screen->form().displayText(), QStringLiteral("4,30"));
    QVERIFY(m_screen->findChild<ClassicButton*>(QStringLiteral("payment-partial"))->isSelected());
    tap(QStringLiteral("payment-insert-close"));
    QVERIFY(QTest::qWaitFor([this] { return *m_done; }, 3000));
    QVERIFY(m_result->has_value());
    // The request carries the amount with a decimal point, although the screen shows 4,30 with a
    // comma.
    QCOMPARE((*m_result)->amount, QStringLiteral("4.30"));
    QCOMPARE((*m_result)->paymentParts.size(), 0);
    QCOMPARE((*m_result)->partialLines.size(), 2);
    // Quantities count in thousandths, so 1000 units are the one coffee selected out of two.
    QCOMPARE((*m_result)->partialLines.at(0).selectedQuantity, std::optional(Quantity::fromUnits(1000)));
}

void TestClassicPaymentScreen::busyUntilTheDiscountAnswers() {
    ClassicPaymentSetup values = setup();
    // Data and lines are captured by value because the screen calls this later, from its own
    // coroutine.
    values.onDiscount = [data = m_data, lines = values.lines](Percent percent, Money amount) {
        return discountTicket(data, lines, percent, amount);
    };
    QVERIFY(open(values));
    QVERIFY(waitForLookUps());
    // Scripted before the button is tapped, so the discount request is certain to be the one held.
    m_backOffice->script(QStringLiteral("POS.Discount"), ScriptedReply::holdBack());
    m_screen->findChild<QLineEdit*>(QStringLiteral("discount-percent"))->setText(QStringLiteral("10"));
    tap(QStringLiteral("discount-execute"));
    // Waits until the request has really reached the back office; before that, releaseHeld() would
    // find nothing to release.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);

    // Until the discount answers, neither the document nor the payment can change.
    QVERIFY(m_screen->discountBusy());
    const QList<ClassicButton*> buttons = m_screen->findChildren<ClassicButton*>();
    int choices = 0;
    for (ClassicButton* button : buttons) {
        const QString name = button->objectName();
        if (name.startsWith(u"payment-document-") || name.startsWith(u"payment-type-")) {
            ++choices;
            QVERIFY2(!button->isEnabled(), qPrintable(name));
        }
    }
    // Guards the loop above: if the object names changed, no button would match and its checks
    // would pass without testing anything.
    QVERIFY(choices > 5);
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_payment_discount_busy.png")));
    tap(QStringLiteral("payment-document-3"));  // "G. Transp."
    tap(QStringLiteral("payment-type-C"));
    QCOMPARE(m_screen->form().documentType(), QStringLiteral("FS"));
    // Read after the taps on the disabled buttons and compared again once the discount has
    // answered, to show that the answer leaves the payment type alone.
    const QString payment = m_screen->form().paymentCode();

    m_backOffice->releaseHeld();
    QTRY_VERIFY(!m_screen->discountBusy());
    QCOMPARE(m_screen->form().documentType(), QStringLiteral("FS"));
    QCOMPARE(m_screen->form().paymentCode(), payment);
    // The new total returned by discountTicket() has replaced the 5,10.
    QCOMPARE(m_screen->findChild<ClassicCanvasLabel*>(QStringLiteral("payment-amount-display"))->text(), QStringLiteral("4,59"));
    auto* guide = m_screen->findChild<ClassicButton*>(QStringLiteral("payment-document-3"));
    QVERIFY(guide->isEnabled());
    tap(QStringLiteral("payment-document-3"));
    QCOMPARE(m_screen->form().documentType(), QStringLiteral("GT"));
    // The change to "GT" started another series look-up; it has to finish before the screen is
    // left.
    QVERIFY(waitForLookUps());
    // Going back also completes the coroutine, so m_done turns true here without a confirmed
    // payment.
    tap(QStringLiteral("payment-back"));
    QVERIFY(QTest::qWaitFor([this] { return *m_done; }, 3000));
}

// The captions of the document rows show whole in every language of the till ("Magatz…"
// was cut in Catalan, "Magazz…" in Italian): they get smaller, never unreadably so.
void TestClassicPaymentScreen::documentCaptionsAreNeverCut_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    // Catalan, Galician and Basque are paired with Spain, so the language changes there while the
    // country does not.
    const QList<std::pair<const char*, const char*>> languages{
        {"pt", "PT"}, {"es", "ES"}, {"ca", "ES"}, {"gl", "ES"}, {"eu", "ES"}, {"fr", "FR"},
        {"it", "IT"}, {"en", "GB"}, {"de", "DE"}, {"ga", "IE"}, {"nl", "NL"}};
    for (const auto& [language, country] : languages)
        QTest::newRow(language) << QString::fromLatin1(language) << QString::fromLatin1(country);
}

void TestClassicPaymentScreen::documentCaptionsAreNeverCut() {
    QFETCH(QString, language);
    QFETCH(QString, country);

    // Set before the screen opens, so that its captions are made in this language.
    PosLocaleController::setDeviceLocale(LocaleId(language, {}, country));
    // Runs on each way out, including a failed check that returns early, so the tests that follow
    // find the Portuguese locale again.
    const auto restore = qScopeGuard([] {
        PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
    });
    QVERIFY(open(setup()));
    auto* heading = m_screen->findChild<ClassicCanvasLabel*>(QStringLiteral("payment-parts-heading"));
    QVERIFY(heading);
    // The text drawn equals the full text only when nothing was cut off.
    QCOMPARE(heading->shownText(), heading->text());
    for (const char* key : {"missing", "seller", "warehouse", "series"}) {
        auto* caption = m_screen->findChild<ClassicCanvasLabel*>(QStringLiteral("payment-caption-") + QString::fromLatin1(key));
        QVERIFY2(caption, key);
        QCOMPARE(caption->shownText(), caption->text());
        // Captions may shrink to fit, but not below 9; without this limit, a caption could pass
        // the check above by becoming tiny.
        QVERIFY2(caption->shownSize() >= 9.0, qPrintable(caption->text()));
    }
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_payment_%1.png").arg(language)));
    // Back, once the screen's look-ups have answered: nothing is left waiting.
    QVERIFY(waitForLookUps());
    tap(QStringLiteral("payment-back"));
    QVERIFY(QTest::qWaitFor([this] { return *m_done; }, 3000));
}

// Generates main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestClassicPaymentScreen)
#include "tst_classic_payment_screen.moc"
