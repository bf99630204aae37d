/*
 * Drives the current account and debt receipt screens with simulated clicks and keys, then checks
 * both what the widgets show and which requests reached the back office. Before each test init()
 * builds a new back office with a finance ledger behind it. Nearly all tests then sign in through
 * enter(), open a module with choose() and load a list through a shared helper. Replies that
 * should differ from the ledger's are scripted on the back office before the click that asks for
 * them. Because loads and writes are asynchronous, the tests wait for a visible state or a request
 * count before they read results.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace/finance/current_account_grid.h"
#include "screens/workspace/finance/debt_receipt_view.h"
#include "screens/workspace/finance/finance_cancel_dialog.h"
#include "screens/workspace/finance/receipt_dialog.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "services/norvane_service.h"
#include "services/write_outcome.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_finance_actions.h"
#include "stand_in_report_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

// Given both to the back office in init() and to the sign-in in enter(), so the two sides agree.
const QString kPassword = QStringLiteral("segredo-solo");

using TestSupport::typeText;

// Opens the drop-down and clicks the entry with `label`, as a user chooses.
bool chooseInCombo(QComboBox* box, const QString& label) {
    // findText gives -1 for an unknown label, so a missing entry returns false before the popup is
    // opened.
    const int index = box->findText(label);
    if (index < 0)
        return false;
    // The popup has to be open before its view is measured: the click position below comes from
    // the laid-out item.
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QModelIndex item = view->model()->index(index, 0);
    // An entry further down the list would have its rectangle outside the viewport, and the click
    // would miss it.
    view->scrollTo(item);
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the view
    // itself.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    // True means the entry is current afterwards. It is also true when the entry was current
    // before, so the result does not prove that a change was signalled.
    return box->currentIndex() == index;
}

// Opens the pick-list and clicks the entry with `label`.
bool chooseInList(NvValueList* field, const QString& label) {
    // The dialog is read straight after the click, without a wait, so this relies on the field
    // opening it while it handles the click.
    QTest::mouseClick(field, Qt::LeftButton);
    ValueListDialog* dialog = field->openDialog();
    if (!dialog)
        return false;
    // The position among the shown labels is used as the row of the list's model, so both must
    // keep the same order.
    const int row = int(dialog->shownLabels().indexOf(label));
    if (row < 0)
        return false;
    QListView* list = dialog->listView();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    // Checks the field and not the list: the choice counts once the field itself shows the label.
    return field->shownLabel() == label;
}

// Replaces the text as a user would, so the field's edit signals fire for each step. The field is
// empty for a moment and then passes through each prefix: "150,00" is seen as "1", "15", "150" and
// so on. Tests that check reactions to half-typed amounts depend on this, which setText would not
// give.
void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeText(field, text);
}

}  // namespace

// The finance modules driven as a user meets them, against the stand-in's ledger: the
// current account of a customer with its running balance, a document cancelled with a
// reason and printed; the debts selected, an amount distributed, two payments staged and
// the receipt created and printed.
class TestFinanceWorkspace : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void accountSearchChecks_data();
    void accountSearchChecks();
    void currentAccount();
    void cancelOutcomes_data();
    void cancelOutcomes();
    void debtReceipt();
    void receiptNotConfirmed();
    void receiptClosedWhileAPaymentIsAdded();
    void distributionDifference();
    void classChange_data();
    void classChange();
    void statementAndSales();
    void amountThatIsNoMoney();
    void receiptExcess();

private:
    WorkspaceScreen* enter();
    void choose(int module);
    void chooseAccountCustomer();
    void searchDebts();
    void closePreview();
    ReceiptDialog* processReceipt();
    // Searches the whole tree below the window by type and object name, and gives null when
    // nothing matches. A base type such as QWidget also finds derived widgets, which is how date
    // fields and dialogs are reached without naming their class.
    template <typename T>
    T* find(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList subtotals() const;

    // The ledger behind the finance actions, kept so that a test can change how it behaves, as
    // receiptNotConfirmed() does with the outcome of a create.
    std::shared_ptr<StandInFinance> m_finance;
};

void TestFinanceWorkspace::initTestCase() {
    trustCertificate();
}

// Runs before each test and again before each data row. Request counts, scripted replies and
// ledger changes therefore start afresh, and a test may compare a count with 0 or 1 directly. The
// actions are installed before listening starts, so no request can arrive ahead of them.
void TestFinanceWorkspace::init() {
    newBackOffice();
    installReportActions(*m_backOffice);
    m_finance = installFinanceActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
}

// Also runs after a failed test. The handle on the ledger is dropped after everything that may
// still use it has been closed.
void TestFinanceWorkspace::cleanup() {
    closeAll();
    m_finance.reset();
}

// Gives null when the sign-in fails, so callers wrap it in QVERIFY and stop there.
WorkspaceScreen* TestFinanceWorkspace::enter() {
    return signIn(QSize(1440, 960), kPassword) ? m_workspace.data() : nullptr;
}

// Opens a module through the menu and the drawer. It returns after the drawer has gone again,
// since an open drawer could take the clicks that follow. A failed check here leaves this helper
// only; the calling test is marked as failed but continues.
void TestFinanceWorkspace::choose(int module) {
    QTest::mouseClick(find<QToolButton>("menuButton"), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>("drawer");
    QTRY_VERIFY(drawer->isVisible());
    QTest::mouseClick(drawer->entry(module), Qt::LeftButton);
    QTRY_VERIFY(!drawer->isVisible());
}

void TestFinanceWorkspace::chooseAccountCustomer() {
    auto* customer = find<NvValueList>("accountCustomer");
    QVERIFY(customer);
    // The entries arrive from the back office, and the change callback may be set later than the
    // entries. A customer chosen before the callback is there would not set off the loading of the
    // addresses.
    QTRY_VERIFY(customer->entries().size() == 3 && customer->hasChangeCallback());
    QVERIFY(chooseInList(customer, QStringLiteral("Mercearia Central, Lda.")));
    auto* address = find<QComboBox>("accountAddress");
    // Choosing the customer loads the addresses. The three entries include "Todas", which is
    // preselected and is sent as "%" in the search.
    QTRY_VERIFY(address->isEnabled() && address->count() == 3);
    QCOMPARE(address->currentText(), QStringLiteral("Todas"));
}

// Reads the display text of the pinned column, formatted as the user sees it, and not the raw
// values held in the rows.
QStringList TestFinanceWorkspace::subtotals() const {
    QStringList shown;
    QTableView* pinned = find<CurrentAccountGrid>("accountGrid")->pinnedPart();
    for (int row = 0; row < pinned->model()->rowCount(); ++row)
        shown << pinned->model()->index(row, 0).data().toString();
    return shown;
}

void TestFinanceWorkspace::closePreview() {
    DocumentPreviewDialog* preview = nullptr;
    // The preview appears after the document has come back, so the pointer is looked up again on
    // each try until the dialog exists and is visible.
    QTRY_VERIFY((preview = m_window->findChild<DocumentPreviewDialog*>()) != nullptr && preview->isVisible());
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("closePreview")), Qt::LeftButton);
    // Accepts a preview that is destroyed as well as one that is merely hidden.
    QTRY_VERIFY(!m_window->findChild<DocumentPreviewDialog*>() ||
                !m_window->findChild<DocumentPreviewDialog*>()->isVisible());
}

// An empty start leaves the date field as the screen filled it. The second row has a customer, so
// that the check of the customer passes and the date is what fails: "2026-13-01" has a month 13.
void TestFinanceWorkspace::accountSearchChecks_data() {
    QTest::addColumn<bool>("customer");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("error");
    QTest::newRow("no customer") << false << QString() << "Selecione a entidade.";
    QTest::newRow("a start that is no date") << true << "2026-13-01" << "Indique as datas inicial e final.";
}

// "Pesquisar" checks the filter before anything is sent.
void TestFinanceWorkspace::accountSearchChecks() {
    QFETCH(bool, customer);
    QFETCH(QString, start);
    QFETCH(QString, error);
    QVERIFY(enter());
    choose(WorkspaceModules::currentAccount);
    if (customer)
        chooseAccountCustomer();
    if (!start.isEmpty())
        retype(find<QWidget>("accountStart")->findChild<QLineEdit*>(), start);
    QTest::mouseClick(find<QPushButton>("accountSearch"), Qt::LeftButton);
    QTRY_COMPARE(find<QLabel>("errorText")->text(), error);
    // The error alone would not prove that the search was stopped; the count shows that no query
    // left the client.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "CurrentAccount.Query"), 0);
}

void TestFinanceWorkspace::currentAccount() {
    QVERIFY(enter());
    choose(WorkspaceModules::currentAccount);
    // Before any search the empty list says what to do, not that nothing was found.
    const QString guidance = QStringLiteral("Escolha o cliente, a morada e o período e prima «Pesquisar».");
    QTRY_COMPARE(find<QLabel>("listMessage")->text(), guidance);
    QVERIFY(find<QLabel>("listMessage")->isVisible());
    chooseAccountCustomer();
    QCOMPARE(find<QLabel>("listMessage")->text(), guidance);

    // Dates typed the wrong way round are exchanged before the request.
    auto* start = find<QWidget>("accountStart")->findChild<QLineEdit*>();
    auto* end = find<QWidget>("accountEnd")->findChild<QLineEdit*>();
    const QString from = start->text();
    const QString to = end->text();
    // The two original dates are put in each other's field, so the start is later than the end
    // unless both are the same day.
    retype(start, to);
    retype(end, from);
    // The spy must exist before the click, or a quick load could finish unseen and the wait below
    // would time out.
    QSignalSpy loaded(m_workspace.data(), &WorkspaceScreen::loadFinished);
    QTest::mouseClick(find<QPushButton>("accountSearch"), Qt::LeftButton);
    // No second search while the list loads.
    QVERIFY(m_workspace->isLoading());
    QVERIFY(!find<QPushButton>("accountSearch")->isEnabled());
    QVERIFY(loaded.wait(5000));
    QVERIFY(find<QPushButton>("accountSearch")->isEnabled());
    const ReceivedRequest request = TestSupport::lastRequestOf(*m_backOffice, "CurrentAccount.Query");
    // The request carries the dates in their original order, although they were typed the other
    // way round. The start field shows the exchanged value too, as checked below.
    QCOMPARE(request.content.value(u"Data_Inicio"), from);
    QCOMPARE(request.content.value(u"Data_Fim"), to);
    QCOMPARE(request.content.value(u"Morada"), QStringLiteral("%"));
    QCOMPARE(start->text(), from);

    // The running balance, exact, in the pinned part.
    QCOMPARE(m_workspace->rows().size(), 5);
    // The row keeps the exact text from the back office, four decimals and a point, while the grid
    // shows the same balance as "154,50".
    QCOMPARE(m_workspace->rows().at(2).value(u"Subtotal"), QStringLiteral("154.5000"));
    // Each balance is the one before it plus the movement of its row: 100,00, then +80,00, -25,50,
    // +30,00 and +40,00 give 224,50. A row out of order or a rounded amount would shift the values
    // after it.
    QCOMPARE(subtotals(), QStringList({"100,00", "180,00", "154,50", "184,50", "224,50"}));
    QCOMPARE(find<QLabel>("resultCount")->text(), QStringLiteral("5 de 5 resultados"));
    auto* grid = find<CurrentAccountGrid>("accountGrid");
    QVERIFY(grid->isVisible());
    QCOMPARE(grid->pinnedPart()->width(), CurrentAccountGrid::pinnedWidth);
    TestSupport::saveScreenshot(m_window.get(), QStringLiteral("finance_account_grid.png"));

    // Every heading shows whole within its section, wrapped where its column is narrower
    // than its label ("Data do movimento" keeps its 150 px), never elided.
    bool wrapped = false;
    // The grid is two tables side by side, each with its own header, so both are measured.
    for (QTableView* part : {grid->scrollingPart(), grid->pinnedPart()}) {
        QHeaderView* header = part->horizontalHeader();
        QCOMPARE(header->textElideMode(), Qt::ElideNone);
        // The text is measured in bold at 13 pixels, whatever size the header's own font reports.
        // If the heading style changes, this has to change with it, or the check measures
        // something other than what is drawn.
        QFont font = header->font();
        font.setPixelSize(13);
        font.setBold(true);
        const QFontMetrics metrics(font);
        // The horizontal space that is not available to the text. In the scrolling part a section
        // of 150 pixels leaves 130 for its label; in the pinned part it would leave 142.
        const int padding = part == grid->pinnedPart() ? 8 : 20;
        for (int section = 0; section < header->count(); ++section) {
            const QString label = part->model()->headerData(section, Qt::Horizontal).toString();
            const auto flags = part->model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole)
                                   .value<Qt::Alignment>();
            // Without the wrap flag the measurement below would treat the label as a single line.
            QVERIFY2(int(flags) & Qt::TextWordWrap, qPrintable(label));
            if (label == u"Data do movimento")
                QCOMPARE(header->sectionSize(section), 150);
            const QRect room(0, 0, header->sectionSize(section) - padding, CurrentAccountGrid::headerHeight);
            // With the wrap flag set, the rectangle grows downwards when the label needs more
            // lines. The width check catches a single word that is too long, the height check too
            // many lines.
            const QRect needed = metrics.boundingRect(room, int(flags), label);
            QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(), qPrintable(label));
            // Remembers whether some label is wider on one line than its room. Without such a
            // label the loop would pass without ever testing the wrapping.
            wrapped = wrapped || metrics.horizontalAdvance(label) > room.width();
        }
    }
    // The case that needs the second line is met.
    QVERIFY(wrapped);

    // The system document offers neither print nor cancel.
    auto* system = grid->actions(1)->findChild<QToolButton*>(QStringLiteral("documentButton"));
    QVERIFY(!system->isEnabled());
    QCOMPARE(system->toolTip(), QStringLiteral("Documento de sistema"));

    // Print: the row in print shows a spinner and no other print is offered meanwhile.
    QTest::mouseClick(grid->actions(3)->findChild<QToolButton*>(QStringLiteral("documentButton")), Qt::LeftButton);
    // While printing, the spinner stands in the place of the row's document button. The button is
    // looked up again after the preview closes and not kept from before.
    QTRY_VERIFY(grid->actions(3)->findChild<QWidget*>(QStringLiteral("printSpinner")));
    QVERIFY(!grid->actions(0)->findChild<QToolButton*>(QStringLiteral("documentButton"))->isEnabled());
    closePreview();
    QTRY_VERIFY(grid->actions(3)->findChild<QToolButton*>(QStringLiteral("documentButton")));
    // Ties the clicked row to the document: row 3 of the grid has to ask for 20004, not for a
    // neighbour.
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "Document.Print.Query").content.value(u"Documento"),
             QStringLiteral("20004"));

    // Cancel the first invoice: a short reason is refused, a longer one is confirmed and
    // the list is searched again.
    QTest::mouseClick(grid->actions(0)->findChild<QToolButton*>(QStringLiteral("statusButton")), Qt::LeftButton);
    FinanceCancelDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<FinanceCancelDialog*>()) != nullptr && dialog->isVisible());
    auto* reason = dialog->findChild<QLineEdit*>(QStringLiteral("reason"));
    // Five characters with the final space, so it fails the demand for more than five. The space
    // stays in the field, and the text typed later continues it to "Erro de preço".
    typeText(reason, QStringLiteral("Erro "));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // Compared without waiting: the refusal comes from the dialog itself, before any request.
    QCOMPARE(dialog->errorText(), QStringLiteral("Indique um motivo com mais de 5 caracteres."));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "Document.Cancel"), 0);
    typeText(reason, QStringLiteral("de preço"));
    // Taken before the confirming click, so that exactly one further search can be attributed to
    // the cancellation.
    const int searches = TestSupport::requestsOf(*m_backOffice, "CurrentAccount.Query");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    // The dialog must be gone from the window's children, not just hidden.
    QTRY_VERIFY(!m_window->findChild<FinanceCancelDialog*>());
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, "CurrentAccount.Query"), searches + 1);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "Document.Cancel").content.value(u"Motivo"),
             QStringLiteral("Erro de preço"));
    // The changed image comes with the reloaded list, hence the wait. The button is looked up on
    // each try because the reload may replace it.
    QTRY_COMPARE(grid->actions(0)->findChild<QToolButton*>(QStringLiteral("statusButton"))->property("image").toString(),
                 QStringLiteral("cancelled"));
}

// Each row names the kind of reply to script and the full text expected in the dialog. With no
// reply the outcome is unknown, so the warning of WriteOutcome is appended to the timeout message.
void TestFinanceWorkspace::cancelOutcomes_data() {
    QTest::addColumn<QString>("answer");  // "rows", "error", "none"
    QTest::addColumn<QString>("error");
    QTest::newRow("not confirmed: said so, the dialog stays")
        << "rows" << QStringLiteral("O servidor não confirmou a anulação.");
    QTest::newRow("error: shown, the dialog stays") << "error" << QStringLiteral("Documento bloqueado.");
    QTest::newRow("no reply: may be done, what to check before repeating")
        << "none"
        << QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.") +
               WriteOutcome::warning(QStringLiteral("Consulte o documento antes de repetir."));
}

void TestFinanceWorkspace::cancelOutcomes() {
    QFETCH(QString, answer);
    QFETCH(QString, error);
    QVERIFY(enter());
    choose(WorkspaceModules::currentAccount);
    chooseAccountCustomer();
    QSignalSpy loaded(m_workspace.data(), &WorkspaceScreen::loadFinished);
    QTest::mouseClick(find<QPushButton>("accountSearch"), Qt::LeftButton);
    QVERIFY(loaded.wait(5000));
    auto* grid = find<CurrentAccountGrid>("accountGrid");
    QTest::mouseClick(grid->actions(0)->findChild<QToolButton*>(QStringLiteral("statusButton")), Qt::LeftButton);
    FinanceCancelDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<FinanceCancelDialog*>()) != nullptr && dialog->isVisible());
    typeText(dialog->findChild<QLineEdit*>(QStringLiteral("reason")), QStringLiteral("Erro de preço"));
    // A reply without error but with no rows: the cancellation counts as done only when a row
    // confirms it.
    if (answer == u"rows") {
        m_backOffice->script("Document.Cancel", TestSupport::rowsReply({}));
    } else if (answer == u"error") {
        m_backOffice->script("Document.Cancel", ScriptedReply::errorRow(TestSupport::errorRow(
                                                    QStringLiteral("Documento bloqueado."), QStringLiteral("LOCKED"))));
    } else {
        // Shortened after the sign-in and the search are over, so those run with the usual limit
        // and the silent cancel fails quickly.
        m_service->setTimeout(std::chrono::milliseconds(300));
        m_backOffice->script("Document.Cancel", ScriptedReply::silence());
    }
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_COMPARE(dialog->errorText(), error);
    QVERIFY(dialog->isVisible());
    // Exactly one request in all three cases: a cancellation that may already have been carried
    // out is not sent again by itself.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "Document.Cancel"), 1);
}

// Loads the debts of one customer and returns when at least one row is there. It does not suit a
// search that should end with an empty list, which is why amountThatIsNoMoney() goes through the
// steps itself.
void TestFinanceWorkspace::searchDebts() {
    auto* customer = find<NvValueList>("debtCustomer");
    QTRY_VERIFY(customer->entries().size() == 3 && customer->hasChangeCallback());
    QVERIFY(chooseInList(customer, QStringLiteral("Mercearia Central, Lda.")));
    QTRY_VERIFY(find<QPushButton>("debtSearch")->isEnabled());
    QTest::mouseClick(find<QPushButton>("debtSearch"), Qt::LeftButton);
    auto* view = find<DebtReceiptView>("debtReceiptView");
    QTRY_VERIFY(!view->isBusy() && view->selection().size() > 0);
}

// Distributes 150 over the debts and opens the receipt dialog. It reports failure as null, because
// the QVERIFY macros leave with a plain return and cannot be used in a function that returns a
// value.
ReceiptDialog* TestFinanceWorkspace::processReceipt() {
    auto* view = find<DebtReceiptView>("debtReceiptView");
    retype(find<QLineEdit>("debtDistribute"), QStringLiteral("150"));
    QTest::mouseClick(find<QPushButton>("debtAllocate"), Qt::LeftButton);
    // Money counts in hundredths, so 150,00 is 15000 units. The distribution is finished when the
    // click returns.
    if (view->selection().total().units() != 15000)
        return nullptr;
    QTest::mouseClick(find<QPushButton>("debtProcess"), Qt::LeftButton);
    ReceiptDialog* dialog = nullptr;
    // Waits until the dialog has finished its own requests as well. Its fields and buttons are not
    // ready to use while it is busy.
    if (!QTest::qWaitFor([&] { return (dialog = m_window->findChild<ReceiptDialog*>()) && !dialog->isBusy(); }, 5000))
        return nullptr;
    return dialog;
}

void TestFinanceWorkspace::debtReceipt() {
    QVERIFY(enter());
    choose(WorkspaceModules::debtReceipt);
    searchDebts();
    auto* view = find<DebtReceiptView>("debtReceiptView");
    QStringList documents;
    for (const Row& row : view->selection().rows())
        documents << row.value(u"Documento");
    // The order fixes the row numbers used below: row 0 is 20001, row 1 the system document 20002,
    // row 2 is 20004 and row 3 is 20005.
    QCOMPARE(documents, QStringList({"20001", "20002", "20004", "20005"}));
    QTableWidget* grid = view->grid();
    QCOMPARE(grid->item(3, 6)->text(), QStringLiteral("250,00"));
    // The system document cannot be ticked.
    QVERIFY(!qobject_cast<QCheckBox*>(grid->cellWidget(1, 0))->isEnabled());

    // A typed amount beyond the debt is marked and blocks "Processar".
    auto* tick = qobject_cast<QCheckBox*>(grid->cellWidget(0, 0));
    // Clicks near the left edge, where the box is drawn. A check box reacts only within its own
    // click area, and the middle of a wide cell can lie outside it.
    QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(8, tick->height() / 2));
    QVERIFY(view->selection().isSelected(0));
    retype(view->amountField(0), QStringLiteral("150,00"));
    QVERIFY(view->invalidRows().contains(0));
    // "15" was taken on the way to "150,00": the selected total counts the refused row for
    // nothing, as the red field shows, never the 15,00 typed before it.
    const QList<QLabel*> cards = view->findChildren<QLabel*>(QStringLiteral("debtCardAmount"));
    QCOMPARE(cards.size(), 4);
    QCOMPARE(cards.at(3)->text(), QStringLiteral("0,00"));
    QCOMPARE(find<QLineEdit>("debtPayTotal")->text(), QStringLiteral("0,00"));
    QCOMPARE(find<QLabel>("debtError")->text(),
             QStringLiteral("O montante não pode exceder a dívida nem inverter o sinal."));
    QVERIFY(!find<QPushButton>("debtProcess")->isEnabled());
    // The corrected amount clears the error, and Return completes the edit: the field then shows
    // "100" as "100,00".
    retype(view->amountField(0), QStringLiteral("100"));
    QTest::keyClick(view->amountField(0), Qt::Key_Return);
    QCOMPARE(view->amountField(0)->text(), QStringLiteral("100,00"));
    QVERIFY(find<QPushButton>("debtProcess")->isEnabled());

    // 150 over the oldest: 100,00, the system document passed, 30,00 and 20,00.
    ReceiptDialog* dialog = processReceipt();
    QVERIFY(dialog);
    QCOMPARE(view->amountField(3)->text(), QStringLiteral("20,00"));
    const ReceivedRequest prepared = TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Prepare");
    // Amounts travel with a point, "20.00", although the field shows "20,00". Document and
    // sequence together name the debt that is being paid.
    QVERIFY(prepared.content.value(u"Selections").contains(QStringLiteral("Documento=\"20005\" Sequencia=\"1\" Valor=\"20.00\"")));
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("receiptTotal"))->text(), QStringLiteral("150,00"));
    QCOMPARE(dialog->documentType(), QStringLiteral("RC"));
    QCOMPARE(dialog->series(), QStringLiteral("2026"));

    // On a 1024x768 screen every field is inside the dialog (the payment's wrap) and
    // the payments table has room for its rows.
    dialog->resize(1000, 700);
    // The new size reaches the fields when the layout events have run; measuring earlier would
    // give the old positions.
    TestSupport::settleEvents();
    for (QWidget* field : dialog->findChild<QWidget*>(QStringLiteral("receiptPaymentRow"))->findChildren<QWidget*>()) {
        if (!field->isVisible())
            continue;
        // A field's own position is relative to its parent, so it is mapped to the dialog before
        // the comparison.
        const QRect inDialog(field->mapTo(dialog, QPoint(0, 0)), field->size());
        QVERIFY2(dialog->rect().contains(inDialog), qPrintable(field->objectName()));
    }
    auto* payments = dialog->findChild<QTableWidget*>(QStringLiteral("receiptPayments"));
    QVERIFY(payments->viewport()->height() >= 3 * payments->verticalHeader()->defaultSectionSize());

    // Two payments: 100,00 leaves 50,00 in "Valor"; 50,00 makes the create appear.
    auto* value = dialog->findChild<QLineEdit*>(QStringLiteral("Valor"));
    // Types and accounts are chosen by their labels, as shown in the drop-downs.
    QVERIFY(chooseInCombo(dialog->findChild<QComboBox*>(QStringLiteral("receiptPaymentType")), QStringLiteral("Numerário")));
    QVERIFY(chooseInCombo(dialog->findChild<QComboBox*>(QStringLiteral("receiptAccount")), QStringLiteral("Caixa")));
    retype(value, QStringLiteral("100,00"));
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("receiptAdd"));
    auto* finish = dialog->findChild<QPushButton*>(QStringLiteral("receiptFinish"));
    QTest::mouseClick(add, Qt::LeftButton);
    // First the payment has to appear in the list, then the dialog has to be idle again; otherwise
    // the next click could meet a disabled button.
    QTRY_COMPARE(dialog->payments().size(), 1);
    QTRY_VERIFY(!dialog->isBusy());
    QCOMPARE(value->text(), QStringLiteral("50,00"));
    // The account shows by its name.
    QCOMPARE(payments->item(0, 3)->text(), QStringLiteral("Caixa"));
    // The create stays hidden while part of the 150,00 is still unpaid.
    QVERIFY(!finish->isVisible());
    // No amount is typed for the second payment: the 50,00 left over already stands in "Valor".
    QVERIFY(chooseInCombo(dialog->findChild<QComboBox*>(QStringLiteral("receiptPaymentType")), QStringLiteral("Multibanco")));
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_COMPARE(dialog->payments().size(), 2);
    QTRY_VERIFY(!dialog->isBusy());
    // With 100,00 and 50,00 staged nothing remains, so the two buttons change roles: creating is
    // possible and adding is not.
    QVERIFY(finish->isVisible() && finish->isEnabled());
    QVERIFY(!add->isEnabled());
    QVERIFY(TestSupport::saveScreenshot(dialog, QStringLiteral("finance_receipt_dialog.png")));

    // Created and confirmed: the dialog closes, the receipt prints, the list reloads
    // without the settled debts.
    QTest::mouseClick(finish, Qt::LeftButton);
    QTRY_VERIFY(!m_window->findChild<ReceiptDialog*>());
    closePreview();
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "Document.Print.Query").content.value(u"Documento"),
             QStringLiteral("30001"));
    // 20001 and 20004 were paid in full with 100,00 and 30,00 and disappear. The system document
    // and 20005 stay, the latter with 40,00 less the 20,00 paid.
    QTRY_VERIFY(!view->isBusy() && view->selection().size() == 2);
    QCOMPARE(view->selection().rows().at(1).value(u"Valor_Divida"), QStringLiteral("20.00"));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Created.Query"), 2);
}

void TestFinanceWorkspace::receiptNotConfirmed() {
    // Changes the ledger of this test alone, as init() builds a new one each time. It has to be
    // set before the create is sent.
    m_finance->create = StandInFinance::Create::NotConfirmed;
    QVERIFY(enter());
    choose(WorkspaceModules::debtReceipt);
    searchDebts();
    ReceiptDialog* dialog = processReceipt();
    QVERIFY(dialog);
    // One payment is enough here: "Valor" is left as the dialog filled it and covers the whole
    // receipt.
    QVERIFY(chooseInCombo(dialog->findChild<QComboBox*>(QStringLiteral("receiptPaymentType")), QStringLiteral("Numerário")));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("receiptAdd")), Qt::LeftButton);
    QTRY_VERIFY(dialog->payments().size() == 1 && !dialog->isBusy());
    auto* finish = dialog->findChild<QPushButton*>(QStringLiteral("receiptFinish"));
    QTest::mouseClick(finish, Qt::LeftButton);
    // Both conditions are needed. The dialog is also idle before the create starts, and the create
    // is already marked as sent while its answer is still awaited.
    QTRY_VERIFY(dialog->createSent() && !dialog->isBusy());
    QCOMPARE(dialog->errorText(),
             QStringLiteral("Não foi possível confirmar a criação. Não repita sem consultar os documentos.\n"
                            "Não repita o recebimento sem consultar os documentos e confirmar se o recibo foi criado."));
    QVERIFY(!finish->isEnabled());
    // A second click must have no effect. The receipt may exist despite the missing confirmation,
    // and another create could book the same money twice.
    QTest::mouseClick(finish, Qt::LeftButton);
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Create"), 1);
    // Only "Cancelar" is left, and it closes without reloading the list.
    const int searches = TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Query");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("receiptCancel")), Qt::LeftButton);
    QTRY_VERIFY(!m_window->findChild<ReceiptDialog*>());
    // Gives a reload that was wrongly started the chance to send its request before the count is
    // compared.
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Query"), searches);
}

// The dialog goes while its payment is on its way: the answer finds nothing to read for.
void TestFinanceWorkspace::receiptClosedWhileAPaymentIsAdded() {
    QVERIFY(enter());
    choose(WorkspaceModules::debtReceipt);
    searchDebts();
    // A QPointer, because the test deletes the dialog itself while the window and the request are
    // still alive.
    QPointer<ReceiptDialog> dialog = processReceipt();
    QVERIFY(dialog);
    QVERIFY(chooseInCombo(dialog->findChild<QComboBox*>(QStringLiteral("receiptPaymentType")), QStringLiteral("Numerário")));
    // Scripted once the dialog is ready, so the reply to the next payment is kept at the back
    // office until releaseHeld().
    m_backOffice->script(QStringLiteral("DebtReceipt.Payment.Add"), ScriptedReply::holdBack());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("receiptAdd")), Qt::LeftButton);
    // The request must have arrived before the dialog goes; deleting it earlier could test a
    // request that was never sent.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    const int reads = TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Payment.Query");
    // Deleted directly and not closed, so that no dialog is left when the answer is released.
    delete dialog.data();
    m_backOffice->releaseHeld();

    // A whole search later the answer has long come back; the payments were not read again.
    const int searches = TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Query");
    QTRY_VERIFY(find<QPushButton>("debtSearch")->isEnabled());
    QTest::mouseClick(find<QPushButton>("debtSearch"), Qt::LeftButton);
    auto* view = find<DebtReceiptView>("debtReceiptView");
    // Waits for the count as well as for the idle state: straight after the click, idle alone
    // could still describe the time before the search.
    QTRY_VERIFY(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Query") == searches + 1 && !view->isBusy());
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Payment.Add"), 1);
    // Normally an added payment is followed by a fresh read of the payments. An unchanged count
    // shows that the late answer did not start one.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Payment.Query"), reads);
}

// An amount the debts cannot take whole is distributed as far as it goes, and the user
// is told what was selected instead.
void TestFinanceWorkspace::distributionDifference() {
    QVERIFY(enter());
    choose(WorkspaceModules::debtReceipt);
    searchDebts();
    retype(find<QLineEdit>("debtDistribute"), QStringLiteral("1000"));
    QTest::mouseClick(find<QPushButton>("debtAllocate"), Qt::LeftButton);
    // The debts take 100,00, 30,00 and 40,00, together 170,00. Of the 1.000,00 asked for, 830,00
    // find no debt.
    QCOMPARE(find<QLabel>("debtError")->text(),
             QStringLiteral("O total selecionado (170,00) difere do valor a distribuir (1.000,00) em 830,00."));
    QCOMPARE(find<QLineEdit>("debtPayTotal")->text(), QStringLiteral("170,00"));
    retype(find<QLineEdit>("debtDistribute"), QStringLiteral("0,00"));
    QTest::mouseClick(find<QPushButton>("debtAllocate"), Qt::LeftButton);
    QCOMPARE(find<QLabel>("debtError")->text(), QStringLiteral("Indique um valor maior que zero."));
    // A refused amount leaves the earlier distribution as it was and does not clear it.
    QCOMPARE(find<QLineEdit>("debtPayTotal")->text(), QStringLiteral("170,00"));
    TestSupport::saveScreenshot(m_window.get(), QStringLiteral("finance_debt_view.png"));
}

// The reply column chooses what is scripted. An empty error marks the case that succeeds and
// decides which half of the checks runs.
void TestFinanceWorkspace::classChange_data() {
    QTest::addColumn<QString>("reply");  // "": the ledger's; "other": another class; "error"
    QTest::addColumn<QString>("error");
    QTest::newRow("confirmed") << "" << "";
    QTest::newRow("not confirmed") << "other" << "Não foi possível confirmar a alteração.";
    QTest::newRow("an error of the back office") << "error" << "Classe bloqueada.";
}

// "Alterar classe": saved, the list reloads; otherwise the dialog stays with the error.
void TestFinanceWorkspace::classChange() {
    QFETCH(QString, reply);
    QFETCH(QString, error);
    QVERIFY(enter());
    choose(WorkspaceModules::debtReceipt);
    searchDebts();
    if (reply == u"other")
        m_backOffice->script(QStringLiteral("DebtReceipt.Class.Save"), ScriptedReply::withRows({Row{{"Classe", "C"}}}));
    // The error of the back office comes as a row with its own text, and the dialog is expected to
    // show that text unchanged.
    if (reply == u"error")
        m_backOffice->script(QStringLiteral("DebtReceipt.Class.Save"),
                             ScriptedReply::errorRow(Row{{"Erro", "1"}, {"Erro_Texto", "Classe bloqueada."}}));
    auto* view = find<DebtReceiptView>("debtReceiptView");
    // The system document's class cannot be changed.
    QVERIFY(!view->grid()->cellWidget(1, 7)->findChild<QToolButton*>(QStringLiteral("classButton"))->isEnabled());
    // Column 7 holds the class of the debt. Row 0 begins in class A, which the dialog offers as
    // "Verde"; "Azul" is class B.
    QToolButton* button = view->grid()->cellWidget(0, 7)->findChild<QToolButton*>(QStringLiteral("classButton"));
    QCOMPARE(button->toolTip(), QStringLiteral("<qt>Classe A</qt>"));
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget* dialog = nullptr;
    QTRY_VERIFY((dialog = find<QWidget>("debtClassDialog")) != nullptr && dialog->isVisible());
    auto* box = dialog->findChild<QComboBox*>(QStringLiteral("debtClass"));
    QCOMPARE(box->currentText(), QStringLiteral("Verde"));
    QVERIFY(chooseInCombo(box, QStringLiteral("Azul")));
    const int searches = TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Query");
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    if (error.isEmpty()) {
        QTRY_VERIFY(!find<QWidget>("debtClassDialog"));
        QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Query"), searches + 1);
        // The row is read after the reload, so class B comes from the ledger and not from the
        // choice made in the dialog.
        QTRY_VERIFY(!view->isBusy() && view->selection().size() == 4);
        QCOMPARE(view->selection().rows().at(0).value(u"Classe"), QStringLiteral("B"));
    } else {
        // Looked up below the dialog and not through find(), because the window has a label of the
        // same name elsewhere.
        QTRY_COMPARE(dialog->findChild<QLabel*>(QStringLiteral("errorText"))->text(), error);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->isEnabled());
        QCOMPARE(TestSupport::requestsOf(*m_backOffice, "DebtReceipt.Query"), searches);
    }
    // Checked in all three cases: the same request goes out whatever the answer. A reply with
    // class C is therefore not taken as confirmation of the requested B.
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Class.Save").content.value(u"Classe"),
             QStringLiteral("B"));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Class.Save").content.value(u"Sequencia"),
             QStringLiteral("0"));
}

// The statement prints only in the mode "documentos"; in "vendas" nothing can be ticked,
// distributed or processed.
void TestFinanceWorkspace::statementAndSales() {
    QVERIFY(enter());
    choose(WorkspaceModules::debtReceipt);
    searchDebts();
    auto* print = find<QPushButton>("debtPrint");
    QVERIFY(print->isEnabled());
    QTest::mouseClick(print, Qt::LeftButton);
    closePreview();
    const ReceivedRequest statement = TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Print.Query");
    // The customer was chosen by name, but the request carries the code. As in the account search,
    // "%" stands for all addresses.
    QCOMPARE(statement.content.value(u"Entidade"), QStringLiteral("C0001"));
    QCOMPARE(statement.content.value(u"Morada"), QStringLiteral("%"));

    auto* view = find<DebtReceiptView>("debtReceiptView");
    QTRY_VERIFY(!view->isBusy());
    QVERIFY(chooseInCombo(find<QComboBox>("debtViewMode"), QStringLiteral("Vendas")));
    // Changing the mode empties the list at once, so rows of one mode cannot be used in the other.
    // A new search is needed to fill it.
    QCOMPARE(view->selection().size(), 0);
    QTest::mouseClick(find<QPushButton>("debtSearch"), Qt::LeftButton);
    QTRY_VERIFY(!view->isBusy() && view->selection().size() == 4);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "DebtReceipt.Query").content.value(u"Ver"), QStringLiteral("vendas"));
    QVERIFY(!qobject_cast<QCheckBox*>(view->grid()->cellWidget(0, 0))->isEnabled());
    QVERIFY(view->amountField(0)->isReadOnly());
    QVERIFY(!find<QPushButton>("debtAllocate")->isEnabled());
    QVERIFY(!find<QPushButton>("debtProcess")->isEnabled());
    QVERIFY(!print->isEnabled());
    // In this mode column 7 contains the payment of the sale in the place where the debts have
    // their class button.
    QVERIFY(view->grid()->cellWidget(0, 7)->findChild<QToolButton*>(QStringLiteral("salesPayment")));
}

// A debt list with an amount that is no money is a failed load, never a row counted as 0.
void TestFinanceWorkspace::amountThatIsNoMoney() {
    QVERIFY(enter());
    choose(WorkspaceModules::debtReceipt);
    // The first row is valid and the second has "dez" as its total. With a good row present, the
    // empty selection at the end shows that the whole list is refused and not just the faulty row.
    m_backOffice->script(QStringLiteral("DebtReceipt.Query"),
                         ScriptedReply::withRows({Row{{"Documento", "1"}, {"Valor_Divida", "10.00"}},
                                                  Row{{"Documento", "2"}, {"Valor_Total", "dez"}, {"Valor_Divida", "1"}}}));
    auto* customer = find<NvValueList>("debtCustomer");
    QTRY_VERIFY(customer->entries().size() == 3 && customer->hasChangeCallback());
    // Which customer is chosen does not matter for the rows, since the scripted reply replaces the
    // ledger's.
    QVERIFY(chooseInList(customer, QStringLiteral("Padaria Estrela")));
    QTRY_VERIFY(find<QPushButton>("debtSearch")->isEnabled());
    QTest::mouseClick(find<QPushButton>("debtSearch"), Qt::LeftButton);
    auto* view = find<DebtReceiptView>("debtReceiptView");
    QTRY_COMPARE(find<QLabel>("debtError")->text(), QStringLiteral("Indique um valor numérico válido."));
    QVERIFY(!view->isBusy());
    QCOMPARE(view->selection().size(), 0);
}

// Payments staged beyond the receipt's total leave nothing to add or create: the
// dialog says so instead of leaving both buttons dead without a word.
void TestFinanceWorkspace::receiptExcess() {
    // Scripted before the dialog exists, so its first read of the payments already finds the
    // 200,00.
    m_backOffice->script(QStringLiteral("DebtReceipt.Payment.Query"),
                         ScriptedReply::withRows({Row{{"Valor", "200.00"}, {"Descricao", "Numerário"}}}));
    auto service = std::make_unique<NorvaneService>();
    service->endpoint = m_backOffice->endpoint();
    // Owns the dialog and is declared after the service, so at the end of the test the dialog is
    // destroyed while its service still exists.
    QWidget parent;
    auto* dialog = new ReceiptDialog(service.get(), TestSupport::soloSession(*m_backOffice), QStringLiteral("C0001"),
                                     QStringLiteral("EUR"), QStringLiteral("documentos"), Money::fromUnits(15000), &parent);
    dialog->show();
    QTRY_VERIFY(dialog->isLoaded() && !dialog->isBusy());
    // 150,00 less 200,00 gives -50,00, or -5000 units. The remainder keeps its sign, and the
    // message shows the excess as a positive amount.
    QCOMPARE(dialog->remaining().units(), qint64(-5000));
    auto* excess = dialog->findChild<QLabel*>(QStringLiteral("receiptExcess"));
    QVERIFY(excess->isVisible());
    QCOMPARE(excess->text(), QStringLiteral("Os pagamentos registados excedem o total do recibo em 50,00. Feche e "
                                            "consulte os pagamentos antes de repetir."));
    QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("receiptAdd"))->isEnabled());
    QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("receiptFinish"))->isVisible());
    // Cancelling has to stay possible, as it is the one way out that the dialog still offers.
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("receiptCancel"))->isEnabled());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestFinanceWorkspace)
#include "tst_finance_workspace.moc"
