#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "escpos_decoder.h"
#include "manual_clock.h"
#include "pos/models/app_config.h"
#include "pos/models/pos_locale_controller.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/screen/classic/classic_payment_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/screen/documents/pos_invoice_preview_screen.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/till/classic_till.h"
#include "pos_test_support.h"
#include "printer_listener.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "services/secure_store.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_close_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

QCoro::Task<void> nothing() { co_return; }

}  // namespace

// The selling road's end as the user walks it: table 1, a galão ordered on its ticket,
// paid by cheque and cash on the payment screen, closed, the document previewed and
// printed on the TCP printer.
class TestClassicCloseRoad : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void orderPayInTwoPartsCloseAndPrint();

private:
    ClassicButton* button(QWidget* in, const QString& name) const { return in->findChild<ClassicButton*>(name); }
    void tap(QWidget* in, const QString& name) {
        ClassicButton* found = button(in, name);
        QVERIFY2(found, qPrintable(name));
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // Runs the event loop until `done`, moving the clock on to each timer.
    bool pumpUntil(const std::function<bool()>& done);

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<QWidget> m_window;
    PageStack* m_stack = nullptr;
};

void TestClassicCloseRoad::initTestCase() {
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
}

void TestClassicCloseRoad::init() {
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("prefs.ini")));
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    installPosCloseActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 20), QTime(12, 30), Qt::LocalTime));
    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    m_window->resize(970, 600);
}

void TestClassicCloseRoad::cleanup() {
    m_window.reset();
    TestSupport::settleEvents();
    m_clock.reset();
    m_backOffice.reset();
    PosLocaleController::followDevice();
}

bool TestClassicCloseRoad::pumpUntil(const std::function<bool()>& done) {
    for (int turn = 0; turn < 2000; ++turn) {
        if (done())
            return true;
        QTest::qWait(5);
        if (m_clock->runningTimers() > 0)
            m_clock->advance(std::min(*m_clock->nextTimeout(), std::chrono::milliseconds(700)));
    }
    return done();
}

void TestClassicCloseRoad::orderPayInTwoPartsCloseAndPrint() {
    PrinterListener printer;
    AppConfig config;
    config.printerType = PrinterType::ip;
    config.printerIp = printer.address();
    config.printerPaperSize = PrinterPaperSize::mm58;
    config.softwareCertificateNumber = QStringLiteral("1234/AT");
    TestSupport::waitFor(ConfigService::save(config));

    const GlobalData data = TestSupport::demoPosData(*m_backOffice);
    auto* till = new ClassicWorkspace(PosTerminal::restaurante, data, PosTerminal::restaurante, [] {},
                                      [] { return nothing(); });
    m_stack->addWidget(till);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(QTest::qWaitFor([till] { return till->isStarted() && !till->isLoading(); }, 10000));

    // Table 1 from the selector.
    tap(till, QStringLiteral("choose-position"));
    ClassicTerminalSelectorScreen* selector = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        selector = qobject_cast<ClassicTerminalSelectorScreen*>(m_stack->currentWidget());
        return selector && !selector->isBusy();
    }));
    QTest::mouseClick(selector->tableButton(QStringLiteral("1")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] {
        return m_stack->currentWidget() == till && !till->isLoading() && till->till()->ticketId() == u"1001";
    }));

    // Its ticket (two coffees and a toast) and a galão ordered on top.
    auto article = [till](const QString& description) -> ClassicArticleButton* {
        for (ClassicArticleButton* found : till->findChildren<ClassicArticleButton*>()) {
            if (found->label() == description && found->isVisible())
                return found;
        }
        return nullptr;
    };
    QVERIFY(article(QStringLiteral("Galão")));
    QTest::mouseClick(article(QStringLiteral("Galão")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([till] { return till->till()->queue()->pending() == 0; }, 5000));
    QSignalSpy shown(till->till(), &ClassicTill::ticketShown);
    m_clock->advance(ClassicLineChangeQueue::kRefreshDelay);
    QVERIFY(shown.wait(5000));
    const bool ordered = till->till()->panel()->value().total == Money::fromUnits(650);
    QVERIFY2(ordered, qPrintable(till->till()->panel()->value().total.value_or(Money()).toText(2, u'.')));

    // "Fechar": the payment screen proposes the total.
    tap(till, QStringLiteral("key-Fechar"));
    ClassicPaymentScreen* payment = nullptr;
    QVERIFY(pumpUntil([&] { return (payment = qobject_cast<ClassicPaymentScreen*>(m_stack->currentWidget())); }));
    QCOMPARE(payment->form().displayText(), QStringLiteral("6,50"));

    // 2,00 by cheque: recorded as a part, the rest proposed; the rest in cash closes.
    tap(payment, QStringLiteral("payment-type-C"));
    tap(payment, QStringLiteral("payment-key-2"));
    tap(payment, QStringLiteral("payment-insert-close"));
    QCOMPARE(payment->form().paymentParts().size(), 1);
    QCOMPARE(payment->form().displayText(), QStringLiteral("4,50"));
    QVERIFY(button(payment, QStringLiteral("payment-part-0")));
    if (qEnvironmentVariableIsSet("NORVANE_SCREENSHOTS"))
        payment->grab().save(qEnvironmentVariable("NORVANE_SCREENSHOTS") + QStringLiteral("/payment.png"));
    tap(payment, QStringLiteral("payment-type-N"));
    tap(payment, QStringLiteral("payment-insert-close"));

    // The close runs to the preview of the issued document.
    PosInvoicePreviewScreen* preview = nullptr;
    QVERIFY2(pumpUntil([&] { return (preview = qobject_cast<PosInvoicePreviewScreen*>(m_stack->currentWidget())); }),
             qPrintable(till->errorText()));
    QVERIFY(till->isLoading());
    const PosInvoice& invoice = preview->invoice();
    QCOMPARE(invoice.items.size(), 3);
    QVERIFY(invoice.payment.has_value());
    if (qEnvironmentVariableIsSet("NORVANE_SCREENSHOTS"))
        preview->grab().save(qEnvironmentVariable("NORVANE_SCREENSHOTS") + QStringLiteral("/preview.png"));

    QList<QStringList> payments;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == u"POS.Payment.Add") {
            QStringList values;
            for (const auto& [key, value] : request.fields) {
                if (key == u"Payment_Type" || key == u"Amount")
                    values.append(value);
            }
            payments.append(values);
        }
    }
    QCOMPARE(payments, (QList<QStringList>{{"C", "2.00"}, {"N", "4.50"}}));

    // Printed on the TCP printer: the preview closes and the till is free, its ticket gone.
    QPointer<PosInvoicePreviewScreen> alive(preview);
    QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("previewPrint")), Qt::LeftButton);
    QVERIFY(pumpUntil([&] { return !alive; }));
    QVERIFY(printer.waitForClosed(1));
    QVERIFY(EscPosDecoder::decode(printer.received().first()).texts().join(u'\n').contains(QStringLiteral("Tosta mista")));
    QVERIFY(pumpUntil([till] { return !till->isLoading(); }));
    QVERIFY(till->till()->ticketId().isEmpty());
    QCOMPARE(till->errorText(), QString());
}

QTEST_MAIN(TestClassicCloseRoad)
#include "tst_classic_close_road.moc"
