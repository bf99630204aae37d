#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "clock_pump.h"
#include "escpos_decoder.h"
#include "manual_clock.h"
#include "pos/models/app_config.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/screen/classic/classic_canvas_label.h"
#include "pos/screen/classic/classic_customer_actions.h"
#include "pos/screen/classic/classic_entry_review_screen.h"
#include "pos/screen/classic/classic_payment_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/screen/documents/pos_email_address_dialog.h"
#include "pos/screen/documents/pos_invoice_preview_screen.h"
#include "pos/screen/pedidos/pos_partial_close_screen.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/till/classic_till.h"
#include "pos_test_support.h"
#include "printer_listener.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "services/secure_store.h"
#include "smtp_test_server.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_close_actions.h"
#include "stand_in_pos_document_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "till_test_case.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

using Setup = std::function<void(StandInBackOffice&)>;

}  // namespace

// The selling road's end as the user walks it: table 1, a galão ordered on its ticket, a
// customer set by tax number, paid by cheque and cash on the payment screen, closed, the
// document previewed, e-mailed to the local SMTP server and printed on the TCP printer;
// part of a ticket closed on its own; the entry of an entry-only terminal committed.
class TestClassicCloseRoad : public TillTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Each case, and each row of a case with a _data slot, runs between its own init and cleanup,
    // so tickets closed in one are open again in the next.
    void orderPayInTwoPartsCloseAndPrint();
    void partialCloseOfTwoLines_data();
    void partialCloseOfTwoLines();
    void entryOnlyCloseCommitsTheEntry_data();
    void entryOnlyCloseCommitsTheEntry();
    void typedOrderCardCloses_data();
    void typedOrderCardCloses();
    void busyTillNamesWhatItWaitsFor();
    void unsettledCloseToldWhenTheTillStartsAgain();

private:
    ClassicWorkspace* openTill(PosTerminal terminal);
    // `ticket` is the id the till must show once the table is open; an empty one means that the
    // table has no open ticket.
    bool chooseTable(ClassicWorkspace* till, const QString& table, const QString& ticket);
    // Gives the payment screen once it can be used, or null when it did not open or its series did
    // not load in time.
    ClassicPaymentScreen* pressClose(ClassicWorkspace* till);
    // "Parcial" on the payment screen: one more unit of each of `rows`, then on to the payment.
    bool choosePartial(ClassicPaymentScreen* payment, const QList<int>& rows);
    QList<ReceivedRequest> requestsOf(const QString& action) const;
    ClassicButton* button(QWidget* in, const QString& name) const { return in->findChild<ClassicButton*>(name); }
    void tap(QWidget* in, const QString& name) {
        // The lookup is checked before the click, so a wrong object name is reported by that name
        // instead of as a null pointer.
        ClassicButton* found = button(in, name);
        QVERIFY2(found, qPrintable(name));
        QTest::mouseClick(found, Qt::LeftButton);
    }
    // Runs the event loop until `done`, moving the clock on to each short timer.
    bool pumpUntil(const std::function<bool()>& done);
};

void TestClassicCloseRoad::initTestCase() {
    trustCertificate();
}

void TestClassicCloseRoad::init() {
    // A new memory store for each test keeps anything remembered about an earlier test's close
    // from turning up in this one. It is not renewed within a test, which the restart case depends
    // on.
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    // The back office has to exist before the install calls, which take it by reference, and
    // start() comes last so that the answers are in place when the till first asks.
    newBackOffice();
    installErpDocumentActions(*m_backOffice);  // the series, sellers and warehouses of the payment screen
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    installPosCloseActions(*m_backOffice);
    QVERIFY(start());
}

void TestClassicCloseRoad::cleanup() {
    closeAll();
}

bool TestClassicCloseRoad::pumpUntil(const std::function<bool()>& done) {
    // The short waits of the till (reloads, polls) pass; the limits of its steps ("Pos.Vat"
    // may take 15 s) never run out while the back office answers.
    return TestSupport::pumpClockUntil(*m_clock, *m_backOffice, done, [](std::chrono::milliseconds next) {
        // The predicate sees how far off the next timer is: one due in 700 ms may be brought
        // forward, one due in 15 s may not. Raising the limit could make step time-outs fire while
        // an answer is still on its way.
        return next <= std::chrono::milliseconds(700);
    });
}

ClassicWorkspace* TestClassicCloseRoad::openTill(PosTerminal terminal) {
    return showTill(terminal);
}

bool TestClassicCloseRoad::chooseTable(ClassicWorkspace* till, const QString& table, const QString& ticket) {
    QTest::mouseClick(button(till, QStringLiteral("choose-position")), Qt::LeftButton);
    ClassicTerminalSelectorScreen* selector = nullptr;
    // The selector becomes the current page before its tables have loaded, so the wait also covers
    // isBusy(); only then is the table's button looked up.
    if (!QTest::qWaitFor([&] {
            selector = qobject_cast<ClassicTerminalSelectorScreen*>(m_stack->currentWidget());
            return selector && !selector->isBusy();
        }))
        return false;
    QTest::mouseClick(selector->tableButton(table), Qt::LeftButton);
    // Three things have to hold together: the till is back on top, it has finished loading, and it
    // shows the expected ticket. The page change alone would let a caller act on the previous
    // ticket.
    return QTest::qWaitFor([&] {
        return m_stack->currentWidget() == till && !till->isLoading() && till->till()->ticketId() == ticket;
    });
}

ClassicPaymentScreen* TestClassicCloseRoad::pressClose(ClassicWorkspace* till) {
    QTest::mouseClick(button(till, QStringLiteral("key-Fechar")), Qt::LeftButton);
    ClassicPaymentScreen* payment = nullptr;
    // The lambda assigns and tests in one go: the cast gives null for any other page, so the wait
    // ends with `payment` already set.
    if (!pumpUntil([&] { return (payment = qobject_cast<ClassicPaymentScreen*>(m_stack->currentWidget())); }))
        return nullptr;
    // The series of the document have come.
    return pumpUntil([payment] { return !payment->form().seriesLoading(); }) ? payment : nullptr;
}

bool TestClassicCloseRoad::choosePartial(ClassicPaymentScreen* payment, const QList<int>& rows) {
    // The way leads from the payment screen to the partial screen and back, and `payment` stays
    // the same object throughout, as the last wait compares the current page with it.
    QTest::mouseClick(button(payment, QStringLiteral("payment-partial")), Qt::LeftButton);
    PosPartialCloseScreen* partial = nullptr;
    if (!QTest::qWaitFor([&] { return (partial = qobject_cast<PosPartialCloseScreen*>(m_stack->currentWidget())); }))
        return false;
    // The rows are positions in the ticket, counted from 0. With {0, 1} on table 1, one of the two
    // coffees and the toast are taken.
    for (int row : rows)
        QTest::mouseClick(partial->stepButton(row, +1), Qt::LeftButton);
    QTest::mouseClick(partial->continueButton(), Qt::LeftButton);
    // Being back on the payment screen is not enough: the chosen lines must have reached its form,
    // since they set the amount it proposes.
    return QTest::qWaitFor([&] { return m_stack->currentWidget() == payment && !payment->form().partialLines().isEmpty(); });
}

// Keeps the order in which the requests came in, so first() is the earliest and last() the latest
// of that action. Callers use this to compare a repeated request with the one before it.
QList<ReceivedRequest> TestClassicCloseRoad::requestsOf(const QString& action) const {
    QList<ReceivedRequest> found;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == action)
            found.append(request);
    }
    return found;
}

void TestClassicCloseRoad::orderPayInTwoPartsCloseAndPrint() {
    PrinterListener printer;
    AppConfig config;
    config.printerType = PrinterType::ip;
    config.printerIp = printer.address();
    config.printerPaperSize = PrinterPaperSize::mm58;
    config.softwareCertificateNumber = QStringLiteral("1234/AT");
    // The printer settings are saved, and the save waited for, before the till opens, so that the
    // print at the end finds them.
    TestSupport::waitFor(ConfigService::save(config));

    SmtpTestServer smtp;
    QVERIFY(smtp.start(&m_certificate, QStringLiteral("pos"), QStringLiteral("segredo")));
    StandInSmtpAccount account;
    // The account handed out by the back office carries the port on which the local server is
    // listening, so the mail goes there.
    account.port = smtp.port();
    installPosDocumentActions(*m_backOffice, account);

    ClassicWorkspace* till = openTill(PosTerminal::restaurante);
    QVERIFY(till);
    // Table 1 from the selector.
    QVERIFY(chooseTable(till, QStringLiteral("1"), QStringLiteral("1001")));

    // Its ticket (two coffees and a toast) and a galão ordered on top.
    auto article = [till](const QString& description) -> ClassicArticleButton* {
        // findChildren also returns hidden buttons, so the caption alone is not enough; a click
        // has to land on one that can be seen.
        for (ClassicArticleButton* found : till->findChildren<ClassicArticleButton*>()) {
            if (found->label() == description && found->isVisible())
                return found;
        }
        return nullptr;
    };
    QVERIFY(article(QStringLiteral("Galão")));
    QTest::mouseClick(article(QStringLiteral("Galão")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([till] { return till->till()->queue()->pending() == 0; }, 5000));
    // The line goes out first, and the ticket is read again only after the refresh delay. The spy
    // is set up before the clock moves, or a quick refresh could pass unseen.
    QSignalSpy shown(till->till(), &ClassicTill::ticketShown);
    m_clock->advance(ClassicLineChangeQueue::kRefreshDelay);
    QVERIFY(shown.wait(5000));
    // Two coffees at 0,80 and a toast at 3,50 make 5,10; the galão adds 1,40, so the total is 650
    // cents.
    const bool ordered = till->till()->panel()->value().total == Money::fromUnits(650);
    QVERIFY2(ordered, qPrintable(till->till()->panel()->value().total.value_or(Money()).toText(2, u'.')));

    // The customer by tax number: found among the parties, written to the ticket.
    const Row party = ErpDemoData::entities().first();
    QTest::mouseClick(button(till, QStringLiteral("customer-box")), Qt::LeftButton);
    ClassicCustomerActions* actions = till->customerActions();
    QVERIFY(QTest::qWaitFor([actions] { return actions->vatDialog() && actions->vatDialog()->isVisible(); }, 3000));
    TestSupport::typeText(actions->vatDialog()->findChild<QLineEdit*>(QStringLiteral("tillVatInput")),
                          party.value(u"Contribuinte"));
    QTest::mouseClick(actions->vatDialog()->findChild<QPushButton*>(QStringLiteral("tillVatSave")), Qt::LeftButton);
    // The customer counts as set only when the ticket itself carries the party's code; the dialog
    // closing would not show that it was written.
    QVERIFY(pumpUntil([till, &party] {
        return !till->isLoading() && till->till()->ticketCustomer().ticketEntity == party.value(u"Codigo");
    }));

    // "Fechar": the payment screen proposes the total, for the customer of the ticket.
    ClassicPaymentScreen* payment = pressClose(till);
    QVERIFY(payment);
    QCOMPARE(payment->form().displayText(), QStringLiteral("6,50"));
    QVERIFY(payment->form().customer());
    QCOMPARE(payment->findChild<ClassicCanvasLabel*>(QStringLiteral("payment-name-text"))->text(),
             party.value(u"Nome"));

    // 2,00 by cheque: recorded as a part, the rest proposed; the rest in cash closes.
    // Each payment type reads the document's series again.
    auto seriesRead = [payment] { return !payment->form().seriesLoading(); };
    tap(payment, QStringLiteral("payment-type-C"));
    // The series are being read again after the choice of type, so the amount is typed only when
    // that has ended.
    QVERIFY(pumpUntil(seriesRead));
    tap(payment, QStringLiteral("payment-key-2"));
    // The same button does two things: with 2,00 of 6,50 it records a part and leaves 4,50
    // proposed, and with the whole rest it closes the ticket.
    tap(payment, QStringLiteral("payment-insert-close"));
    QCOMPARE(payment->form().paymentParts().size(), 1);
    QCOMPARE(payment->form().displayText(), QStringLiteral("4,50"));
    QVERIFY(button(payment, QStringLiteral("payment-part-0")));
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_payment_parts.png")));
    tap(payment, QStringLiteral("payment-type-N"));
    QVERIFY(pumpUntil(seriesRead));
    tap(payment, QStringLiteral("payment-insert-close"));

    // The close runs to the preview of the issued document.
    PosInvoicePreviewScreen* preview = nullptr;
    QVERIFY2(pumpUntil([&] { return (preview = qobject_cast<PosInvoicePreviewScreen*>(m_stack->currentWidget())); }),
             qPrintable(till->errorText()));
    // The close is not over while the preview is open: the till stays busy until the preview goes,
    // which is waited for at the end.
    QVERIFY(till->isLoading());
    const PosInvoice& invoice = preview->invoice();
    // Three lines, not four units: the two coffees share one line, followed by the toast and the
    // galão.
    QCOMPARE(invoice.items.size(), 3);
    QVERIFY(invoice.payment.has_value());
    QCOMPARE(invoice.customer.vat, party.value(u"Contribuinte"));
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_close_preview.png")));
    const QList<ReceivedRequest> vat = requestsOf(QStringLiteral("Pos.Vat"));
    QVERIFY(!vat.isEmpty());
    // The last request is taken because the action may have been sent more than once. It has to
    // name the customer by code, not by tax number.
    QCOMPARE(TestSupport::requestField(vat.last(), QStringLiteral("Entity")), party.value(u"Codigo"));

    // Values are gathered in the order of the request's fields, so the comparison also fixes the
    // type before the amount, and the cheque before the cash. The amounts travel with a point,
    // although the screen shows a comma.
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

    // E-mailed to the customer: the local SMTP server takes the document.
    QSignalSpy finished(preview, &PosInvoicePreviewScreen::actionFinished);
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("previewEmail")), Qt::LeftButton);
    PosEmailAddressDialog* dialog = nullptr;
    QVERIFY(pumpUntil([&] {
        dialog = preview->findChild<PosEmailAddressDialog*>();
        return dialog && dialog->isVisible();
    }));
    auto* address = dialog->findChild<QLineEdit*>(QStringLiteral("emailAddress"));
    // Emptied first, so that an address already proposed there cannot run together with the typed
    // one.
    address->clear();
    TestSupport::typeText(address, QStringLiteral("cliente@destino.example"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("emailSend")), Qt::LeftButton);
    QVERIFY(pumpUntil([&] { return finished.count() > 0; }));
    QCOMPARE(preview->message(), QStringLiteral("Documento enviado para cliente@destino.example."));
    const QList<QByteArray> mails = smtp.messages();
    QCOMPARE(mails.size(), 1);
    QVERIFY2(mails.first().startsWith("MAIL FROM: pos@restaurante.example\nRCPT TO: cliente@destino.example\n"),
             mails.first().left(200).constData());
    // The attachment is named after the document, with underscores where FS A/1001 has a space and
    // a slash.
    QVERIFY(mails.first().contains("filename=\"pos_FS_A_1001.pdf\""));

    // Printed on the TCP printer: the preview closes and the till is free, its ticket gone.
    QPointer<PosInvoicePreviewScreen> alive(preview);
    QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("previewPrint")), Qt::LeftButton);
    // The preview deletes itself after printing and the QPointer turns null; `preview` must not be
    // used from here on.
    QVERIFY(pumpUntil([&] { return !alive; }));
    // The job is decoded only after the printer's connection has closed, when no more bytes can
    // follow.
    QVERIFY(printer.waitForClosed(1));
    QVERIFY(EscPosDecoder::decode(printer.received().first()).texts().join(u'\n').contains(QStringLiteral("Tosta mista")));
    QVERIFY(pumpUntil([till] { return !till->isLoading(); }));
    QVERIFY(till->till()->ticketId().isEmpty());
    QCOMPARE(till->errorText(), QString());
}

void TestClassicCloseRoad::partialCloseOfTwoLines_data() {
    QTest::addColumn<Setup>("setup");       // before the first close
    QTest::addColumn<QString>("firstError");  // of the first close; empty: it went through
    QTest::addColumn<bool>("sameRequestId");  // the repetition went under the first request id

    QTest::newRow("confirmed") << Setup([](StandInBackOffice&) {}) << QString() << false;
    // A 502 leaves it open whether the close was carried out, so the till reports it as uncertain.
    // The repetition keeps the request id, by which both attempts can be known as one close.
    QTest::newRow("not confirmed: the reply never came, repeated")
        << Setup([](StandInBackOffice& backOffice) {
               backOffice.script(QStringLiteral("POS.PartialClose"), ScriptedReply::httpStatus(502));
           })
        << PosCloseUncertainException::text() << true;
    // Here the back office did answer and refused, so nothing is in doubt and the next attempt is
    // a new close with an id of its own.
    QTest::newRow("error: refused, nothing issued, a new close goes")
        << Setup([](StandInBackOffice& backOffice) {
               backOffice.script(QStringLiteral("POS.PartialClose"),
                                 ScriptedReply::resultXml(QStringLiteral(
                                     "<PosCommand><Status>ERROR</Status><Error>Sem caixa aberta.</Error></PosCommand>")));
           })
        << QStringLiteral("POS.PartialClose retornou ERROR.") << false;
}

// Table 1 (two coffees and a toast): one coffee and the toast paid and closed on their
// own; the stand-in issues one document of exactly those, and the other coffee stays open.
void TestClassicCloseRoad::partialCloseOfTwoLines() {
    QFETCH(Setup, setup);
    QFETCH(QString, firstError);
    QFETCH(bool, sameRequestId);
    ClassicWorkspace* till = openTill(PosTerminal::restaurante);
    QVERIFY(till);
    QVERIFY(chooseTable(till, QStringLiteral("1"), QStringLiteral("1001")));
    // Applied after the table is open, so the scripted answer waits for the close.
    setup(*m_backOffice);

    // The whole way from the close key to the payment, kept as one step because the failing rows
    // walk it twice. It stops before paying unless the proposal is 4,30, that is 0,80 + 3,50.
    auto payPart = [&]() -> bool {
        ClassicPaymentScreen* payment = pressClose(till);
        if (!payment || !choosePartial(payment, {0, 1}) || payment->form().displayText() != u"4,30")
            return false;
        QTest::mouseClick(button(payment, QStringLiteral("payment-insert-close")), Qt::LeftButton);
        return true;
    };
    PosInvoicePreviewScreen* preview = nullptr;
    auto previewShown = [&] { return (preview = qobject_cast<PosInvoicePreviewScreen*>(m_stack->currentWidget())); };
    QVERIFY(payPart());
    if (!firstError.isEmpty()) {
        QVERIFY(pumpUntil([till] { return !till->isLoading() && !till->errorText().isEmpty(); }));
        QCOMPARE(till->errorText(), firstError);
        QCOMPARE(m_stack->currentWidget(), till);
        // Both lines are still there after the failed close, so the second attempt can choose the
        // same rows 0 and 1 again.
        QCOMPARE(till->till()->panel()->value().lines.size(), 2);  // nothing left the ticket
        m_backOffice->clearMobAnswers();  // the gateway's answer was never the back office's
        QVERIFY(payPart());
    }
    QVERIFY2(pumpUntil(previewShown), qPrintable(till->errorText()));
    const PosInvoice& invoice = preview->invoice();
    QStringList items;
    for (const PosInvoiceItem& item : invoice.items)
        items.append(item.reference + u' ' + item.quantity);
    // The quantities are those paid, not those ordered: one coffee of the two.
    QCOMPARE(items, (QStringList{"CAF01 1", "TOS01 1"}));
    QVERIFY(invoice.documentId != u"1001");  // the issued ticket, not the one left open
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_partial_close_preview.png")));

    const QList<ReceivedRequest> sent = requestsOf(QStringLiteral("POS.PartialClose"));
    QCOMPARE(sent.size(), firstError.isEmpty() ? 1 : 2);
    // Compares equality with the expected flag, so one line covers both outcomes: the same id
    // after the lost reply, a different one after the refusal.
    if (sent.size() == 2)
        QCOMPARE(sent[1].comId == sent[0].comId, sameRequestId);
    QCOMPARE(TestSupport::requestField(sent.last(), QStringLiteral("Amount")), QStringLiteral("4.30"));

    // The preview closed: the table shows what stays open, the one coffee.
    QPointer<PosInvoicePreviewScreen> alive(preview);
    QTest::mouseClick(preview->findChild<QToolButton*>(QStringLiteral("previewBack")), Qt::LeftButton);
    // The preview has to be gone and the till idle again, as only then does the panel show what
    // was left of the ticket.
    QVERIFY(pumpUntil([&] { return !alive && !till->isLoading(); }));
    QCOMPARE(till->errorText(), QString());
    QCOMPARE(till->till()->ticketId(), QStringLiteral("1001"));
    const QList<ClassicTicketLine> open = till->till()->panel()->value().lines;
    QCOMPARE(open.size(), 1);
    // 5,10 less the 4,30 paid leaves 0,80, the price of the second coffee.
    QCOMPARE(till->till()->panel()->value().total, Money::fromUnits(80));
}

void TestClassicCloseRoad::entryOnlyCloseCommitsTheEntry_data() {
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("committed");
    QTest::newRow("confirmed: the review, then the next table") << Setup([](StandInBackOffice&) {}) << true;
    QTest::newRow("error: refused, the entry stays")
        << Setup([](StandInBackOffice& backOffice) {
               backOffice.script(QStringLiteral("POS.Entry"), ScriptedReply::httpStatus(500, "erro"), 2);
           })
        << false;
}

// On an entry-only terminal "Fechar" commits the table's temporary entry, shows what was
// registered and asks for the next table.
void TestClassicCloseRoad::entryOnlyCloseCommitsTheEntry() {
    QFETCH(Setup, setup);
    QFETCH(bool, committed);
    // Installed here rather than in init, as this is the only case on an entry-only terminal; it
    // comes before the till opens.
    installPosEntryActions(*m_backOffice);
    ClassicWorkspace* till = openTill(PosTerminal::restaurante2);
    QVERIFY(till);
    ClassicArticleButton* coffee = nullptr;
    for (ClassicArticleButton* found : till->findChildren<ClassicArticleButton*>()) {
        if (found->label() == u"Café expresso" && found->isVisible())
            coffee = found;
    }
    QVERIFY(coffee);
    QSignalSpy shown(till->till(), &ClassicTill::ticketShown);
    QTest::mouseClick(coffee, Qt::LeftButton);
    QVERIFY(shown.wait(5000));
    // The coffee must have left the queue before the close key is pressed, so that the commit has
    // a complete entry to work on.
    QVERIFY(pumpUntil([till] { return till->till()->queue()->pending() == 0 && !till->isLoading(); }));
    // Scripted only now, so that the failure meets the commit and not the ordering of the coffee.
    setup(*m_backOffice);

    tap(till, QStringLiteral("key-Fechar"));
    // A refused commit changes nothing: no review opens, and the coffee stays on table 0, ready
    // for another try.
    if (!committed) {
        QVERIFY(pumpUntil([till] { return !till->isLoading() && !till->errorText().isEmpty(); }));
        QCOMPARE(m_stack->currentWidget(), till);
        QCOMPARE(till->till()->panel()->value().lines.size(), 1);
        QCOMPARE(till->till()->activeMesa(), QStringLiteral("0"));
        return;
    }
    ClassicEntryReviewScreen* review = nullptr;
    QVERIFY2(pumpUntil([&] { return (review = qobject_cast<ClassicEntryReviewScreen*>(m_stack->currentWidget())); }),
             qPrintable(till->errorText()));
    QCOMPARE(review->rows().size(), 1);
    QVERIFY(review->title().contains(QStringLiteral("0")));
    // As with the preview of a document, the till stays busy while the review is open.
    QVERIFY(till->isLoading());
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("classic_entry_review.png")));
    const QList<ReceivedRequest> entries = requestsOf(QStringLiteral("POS.Entry"));
    // Only the last request is looked at, since the commit is the final step for the entry.
    QCOMPARE(entries.last().content.value(u"Query"), QStringLiteral("Commit"));

    QTest::mouseClick(review->newEntryButton(), Qt::LeftButton);
    // The next table: the selector opens over the till, whose entry is gone.
    ClassicTerminalSelectorScreen* selector = nullptr;
    QVERIFY(pumpUntil([&] { return (selector = qobject_cast<ClassicTerminalSelectorScreen*>(m_stack->currentWidget())); }));
    // Cleared while the selector is open: no lines and no active table, so the next order cannot
    // join the committed entry.
    QVERIFY(till->till()->panel()->value().lines.isEmpty());
    QCOMPARE(till->till()->activeMesa(), QString());
    // The committed entry holds its table: it is not offered as free.
    QVERIFY(pumpUntil([selector] { return !selector->isBusy(); }));
    QVERIFY(selector->statuses().contains(QStringLiteral("0")));
    // The amount on the table is the one coffee of the entry.
    QCOMPARE(selector->tableCaption(QStringLiteral("0")), QStringLiteral("0,80 €"));
}

void TestClassicCloseRoad::typedOrderCardCloses_data() {
    QTest::addColumn<QString>("action");

    QTest::newRow("Quick") << QStringLiteral("Quick");
    QTest::newRow("Fechar, then the payment screen") << QStringLiteral("Fechar");
}

// On a counter terminal with no card in hand, card 42 typed on the keys and the close
// pressed: that card is taken and its ticket closes, the customer chosen for it kept.
void TestClassicCloseRoad::typedOrderCardCloses() {
    QFETCH(QString, action);

    ClassicWorkspace* till = openTill(PosTerminal::balcao);
    QVERIFY(till);
    QVERIFY(till->till()->activeMesa().isEmpty());
    const Row party = ErpDemoData::entities().first();
    // The customer is set while no card is active, so the check after the close shows that taking
    // card 42 does not discard it.
    till->till()->setTicketCustomer(
        PosEntitySearchResult{party.value(u"Codigo"), party.value(u"Nome"), party.value(u"Contribuinte"), QString()},
        party.value(u"Contribuinte"));
    for (const char* key : {"4", "2"})
        tap(till, QStringLiteral("key-") + QLatin1String(key));
    // The typed digits are only text so far; the card is taken when the close key is pressed.
    QCOMPARE(till->findChild<QLineEdit*>(QStringLiteral("command-position-input"))->text(), QStringLiteral("42"));

    tap(till, QStringLiteral("key-") + action);
    // "Quick" goes straight to the preview, whereas "Fechar" stops at the payment screen, where
    // the proposed 6,40 is accepted as it stands.
    if (action == u"Fechar") {
        ClassicPaymentScreen* payment = nullptr;
        QVERIFY(pumpUntil([&] { return (payment = qobject_cast<ClassicPaymentScreen*>(m_stack->currentWidget())); }));
        QVERIFY(pumpUntil([payment] { return !payment->form().seriesLoading(); }));
        QCOMPARE(payment->form().displayText(), QStringLiteral("6,40"));
        tap(payment, QStringLiteral("payment-insert-close"));
    }
    PosInvoicePreviewScreen* preview = nullptr;
    QVERIFY2(pumpUntil([&] { return (preview = qobject_cast<PosInvoicePreviewScreen*>(m_stack->currentWidget())); }),
             qPrintable(till->errorText()));
    QCOMPARE(till->till()->activeMesa(), QStringLiteral("42"));
    QCOMPARE(preview->invoice().items.size(), 2);
    QCOMPARE(preview->invoice().customer.vat, party.value(u"Contribuinte"));
    const QList<ReceivedRequest> closes = requestsOf(QStringLiteral("POS.Close"));
    QCOMPARE(closes.size(), 1);
    // The close names the ticket, 1042, and not the card number 42 that was typed.
    QCOMPARE(closes.first().content.value(u"Query"), QStringLiteral("1042"));
    QCOMPARE(TestSupport::requestField(requestsOf(QStringLiteral("Pos.Vat")).last(), QStringLiteral("Entity")),
             party.value(u"Codigo"));
}

// The close waits for the back office: the till says for what, under its animation.
void TestClassicCloseRoad::busyTillNamesWhatItWaitsFor() {
    ClassicWorkspace* till = openTill(PosTerminal::restaurante);
    QVERIFY(till);
    QVERIFY(chooseTable(till, QStringLiteral("1"), QStringLiteral("1001")));
    auto* step = till->findChild<QLabel*>(QStringLiteral("tillBusyStep"));
    QVERIFY(step);
    QVERIFY(!step->isVisible());
    // Holding the answer back keeps the till in the middle of the close for as long as the checks
    // need, without depending on timing.
    m_backOffice->script(QStringLiteral("POS.Close"), ScriptedReply::holdBack());
    QSignalSpy held(m_backOffice.get(), &StandInBackOffice::replyHeld);
    tap(till, QStringLiteral("key-Quick"));
    // Once the reply is held, the request has arrived, so the till must be showing this step and
    // not an earlier one.
    QVERIFY(pumpUntil([&held] { return held.count() > 0; }));
    QVERIFY(till->isLoading());
    QVERIFY(step->isVisible());
    QCOMPARE(step->text(), QStringLiteral("A fechar o documento…"));
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("till_busy_step.png")));
    // Lets the close run to its end, which also shows that the wait did no harm to it.
    m_backOffice->releaseHeld();
    QVERIFY(pumpUntil([this] { return qobject_cast<PosInvoicePreviewScreen*>(m_stack->currentWidget()); }));
}

// The program stops once the back office has carried the close out, before its answer
// comes; started again, the table opened: the cashier is told the document was issued and
// can see and print it.
void TestClassicCloseRoad::unsettledCloseToldWhenTheTillStartsAgain() {
    ClassicWorkspace* till = openTill(PosTerminal::restaurante);
    QVERIFY(till);
    QVERIFY(chooseTable(till, QStringLiteral("1"), QStringLiteral("1001")));
    // The handler keeps this guarded pointer, as it could be called again when the till no longer
    // exists.
    QPointer<ClassicWorkspace> first(till);
    // The earlier handler is fetched before it is replaced, and still does the close. deleteLater
    // only marks the till for deletion, which happens once control is back in the event loop.
    m_backOffice->setMobHandler(QStringLiteral("POS.Close"),
                                [first, previous = m_backOffice->mobHandler(QStringLiteral("POS.Close"))](
                                    const StandInBackOffice::MobCall& call) {
                                    if (first)
                                        first->deleteLater();
                                    return previous(call);
                                });
    // Goes together with the handler: that one carries the close out, this one loses the answer,
    // so the till never learns the outcome.
    m_backOffice->script(QStringLiteral("POS.Close"), ScriptedReply::drop());
    tap(till, QStringLiteral("key-Quick"));
    QVERIFY(pumpUntil([&first] { return !first; }));
    // Counted before the restart, to compare with the count at the end.
    QCOMPARE(requestsOf(QStringLiteral("POS.Close")).size(), 1);

    // A second till on the same store and back office, since init does not run in between; that is
    // how it can know of the unfinished close.
    till = openTill(PosTerminal::restaurante);
    QVERIFY(till);
    // The back office did close ticket 1001, so the table opens without one.
    QVERIFY(chooseTable(till, QStringLiteral("1"), QString()));
    QMessageBox* told = nullptr;
    QVERIFY(pumpUntil([&] {
        // Looked up again on each turn, because the message appears only after the till has asked
        // about the close.
        told = till->findChild<QMessageBox*>(QStringLiteral("tillCloseOutcome"));
        return told && told->isVisible();
    }));
    QCOMPARE(told->text(), QStringLiteral("O documento FS A/1001 foi emitido."));
    QVERIFY(TestSupport::saveScreenshot(told, QStringLiteral("till_close_outcome.png")));
    auto* show = told->findChild<QPushButton*>(QStringLiteral("tillCloseOutcomeShow"));
    QVERIFY(show);
    QCOMPARE(show->text(), QStringLiteral("Ver e imprimir"));
    QTest::mouseClick(show, Qt::LeftButton);
    PosInvoicePreviewScreen* preview = nullptr;
    QVERIFY(pumpUntil([&] { return (preview = qobject_cast<PosInvoicePreviewScreen*>(m_stack->currentWidget())); }));
    QCOMPARE(preview->invoice().items.size(), 2);
    // The cashier has not seen this document yet, so it comes without a copy mark.
    QVERIFY(preview->invoice().copyMark.isEmpty());
    // Still one: the outcome was found by asking, not by sending the close again, which could have
    // issued a second document.
    QCOMPARE(requestsOf(QStringLiteral("POS.Close")).size(), 1);
}

QTEST_MAIN(TestClassicCloseRoad)
#include "tst_classic_close_road.moc"
