/*
 * Drives the document form with simulated clicks and key presses, then compares what the form
 * shows with the requests the back office received. A test of the form starts with openDocument(),
 * which leaves it on the wanted tab and stores the document's number in m_number for later
 * comparison. It then fills fields through typeInto() and choose(), sets the coming reply with
 * answer() and starts the write, mostly through clickAndWait(). The reply has to be set after the
 * opening and before the click, since both cause requests. The fixture is built again for each
 * data row, so request counts start afresh there.
 */
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "hostile_texts.h"
#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace/documents/document_delivery_summary.h"
#include "screens/workspace/documents/document_form.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_session.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_erp_document_sections.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

// Goes both to the listening back office in init() and to the sign-in in openDocument(), so the
// two sides cannot drift apart.
const QString kPassword = QStringLiteral("segredo-solo");

// How a write of a tab is answered.
// ConfirmedUnread: carried out and confirmed, then the document's read fails once.
enum class Outcome { Confirmed, NotConfirmed, Error, ConfirmedUnread };

// Used twice: as the text of the scripted read failure in answer(), and inside the message the
// tests expect the form to build from it.
const QString kReadFailure = QStringLiteral("Leitura indisponível.");

}  // namespace

// Lets QVariant carry an Outcome, which is how the "outcome" columns of the data tables travel to
// QFETCH. The macro specialises a Qt template, so it stands at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Outcome)

// The complementary tabs of the document form as a user meets them against the stand-in:
// the panels of each tab, and the writes made from them (payments, files, duplicates,
// seals, the commands), each confirmed, not confirmed and failing.
class TestDocumentComplementTabs : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyTabShowsItsPanel();
    // Qt Test pairs a slot with the one of the same name ending in "_data" and runs it once for
    // each row added there, with init() and cleanup() around every run.
    void recordPayment_data();
    void recordPayment();
    void paymentAmount_data();
    void paymentAmount();
    void attachFile_data();
    void attachFile();
    void fileRefusedBeforeItIsRead();
    void generateDuplicates_data();
    void generateDuplicates();
    void saveSeal_data();
    void saveSeal();
    void transportWithNow();
    void deliveryToolTipsShowOutsideTextAsPlainText_data();
    void deliveryToolTipsShowOutsideTextAsPlainText();
    void commands_data();
    void commands();
    void discountShownWithTheDecimalComma();

private:
    // Signs in, opens the first open document and shows the tab.
    DocumentForm* openDocument(int tab);
    // Searches the whole window by type and object name and gives null when nothing matches. It
    // serves widgets outside the form, such as the drawer and the module table; widgets of the
    // form are mostly searched from the form itself.
    template <typename T>
    T* find(const QString& name) const {
        return m_window->findChild<T*>(name);
    }
    // Looked up afresh on each call and null while no document form is open, so the wait in
    // openDocument() can poll it until the form appears.
    DocumentForm* form() const { return qobject_cast<DocumentForm*>(m_workspace->recordForm()); }
    // Covers the whole test, including requests made while the document was opened. That is why
    // commands() compares Document.Read with an earlier count, while writes, which the opening
    // does not make, can be compared with 0 or 1.
    int requestsOf(const QString& action) const { return TestSupport::requestsOf(*m_backOffice, action); }
    ReceivedRequest lastRequestOf(const QString& action) const {
        return TestSupport::lastRequestOf(*m_backOffice, action);
    }
    void choose(NvValueList* list, const QString& code);
    void typeInto(const QString& key, const QString& text);
    // "ESCOLHER", then the file in the picker.
    void chooseFile(const QString& path);
    // Clicks the button and waits for the write it starts.
    bool clickAndWait(const QString& button);
    // The sections the form reads beside the document have been asked for and answered.
    bool sectionsRead();
    void answer(const QString& action, Outcome outcome);
    // A failed QVERIFY in a helper marks the test as failed but returns only from the helper, so
    // the calling test runs on. The same holds for choose(), typeInto() and chooseFile().
    void screenshot(const QString& name) {
        QVERIFY(TestSupport::saveScreenshot(m_window.get(), name + QStringLiteral(".png")));
    }

    std::shared_ptr<ErpDocumentSections> m_sections;
    // Number of the document under test as the module's list showed it. Set by openDocument(),
    // then expected in the "Query" and "Documento" fields of the writes.
    QString m_number;
};

// Qt Test calls this once, before the first init(), so what it sets up holds for every test and
// every data row.
void TestDocumentComplementTabs::initTestCase() {
    trustCertificate();
}

// Runs before each data row. The installers take the back office by reference, so it has to be
// created first, and listening comes last, when every action already has its handler. If this
// fails, Qt Test skips the row.
void TestDocumentComplementTabs::init() {
    newBackOffice();
    installErpReadActions(*m_backOffice);
    installErpDocumentActions(*m_backOffice);
    m_sections = installErpDocumentSectionActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
}

// Runs after each row, failed ones included. m_sections is released after everything is closed,
// and init() fills it again for the next row.
void TestDocumentComplementTabs::cleanup() {
    closeAll();
    m_sections.reset();
}

// Gives null as soon as one step fails, because QVERIFY returns without a value and cannot be used
// in a function that returns a pointer. Callers therefore start with QVERIFY(opened). Each step
// waits for the screen it needs before clicking, as the answers arrive through the event loop; a
// single wait ends after 5000 ms at the latest.
DocumentForm* TestDocumentComplementTabs::openDocument(int tab) {
    if (!signIn(QSize(1280, 900), kPassword))
        return nullptr;
    if (!m_workspace || !QTest::qWaitFor([this] { return !m_workspace->isLoading(); }, 5000))
        return nullptr;
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>(QStringLiteral("drawer"));
    if (!QTest::qWaitFor([drawer] { return drawer->isVisible(); }, 5000))
        return nullptr;
    QTest::mouseClick(drawer->entry(WorkspaceModules::documents), Qt::LeftButton);
    // The end of loading is not enough here: without rows there would be nothing to search below.
    if (!QTest::qWaitFor([this] { return !m_workspace->isLoading() && !m_workspace->rows().isEmpty(); }, 5000))
        return nullptr;
    int row = -1;
    const QList<Row> rows = m_workspace->rows();
    // Stops at the first match through the "row < 0" condition. With the states "Fechado",
    // "Aberto", "Aberto" the result is 1; with no open document it stays -1 and the opening fails.
    for (int i = 0; i < rows.size() && row < 0; ++i) {
        if (rows.at(i).value(u"Estado") == u"Aberto")
            row = i;
    }
    auto* table = find<QTableView>(QStringLiteral("moduleTable"));
    if (row < 0 || !table)
        return nullptr;
    m_number = rows.at(row).value(u"Documento");
    // An item view takes mouse events on its viewport, and visualRect() gives the cell in viewport
    // coordinates. The index found in rows() is used as the model's row, so this depends on the
    // table showing the rows in that same order.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 0)).center());
    // The form counts as ready only when its header is there, no read or write is running and the
    // payment methods have arrived. recordPayment() and paymentAmount() pick from that list, and
    // would find no entry if the wait ended earlier.
    if (!QTest::qWaitFor([this] { return form() && form()->companyHeader() && !form()->isReading() &&
                                          !form()->isBusy() && !form()->lists().paymentMethods.isEmpty(); },
                         5000))
        return nullptr;
    // Without this wait, a late answer to one of the section queries could arrive in the middle of
    // a test and change a table it is checking.
    if (!sectionsRead())
        return nullptr;
    DocumentForm* opened = form();
    // This click is expected to land on tab 2, which is why only the other tabs need a second
    // click.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    if (tab != 2)
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("complementTab%1").arg(tab)), Qt::LeftButton);
    // A click that did not switch the tab ends as null here rather than as a puzzling failure
    // later in the test.
    return opened->tab() == tab ? opened : nullptr;
}

// Finds the entry by its code, not by the label the user sees, and passes its index to the dialog
// as the row to choose. This relies on the dialog listing the entries in the order of entries().
// The loop does not stop at a match, so of two entries with the same code the later one would be
// taken. An unknown code fails with that code as the message.
void TestDocumentComplementTabs::choose(NvValueList* list, const QString& code) {
    QVERIFY(list && list->isEnabled());
    list->openList();
    ValueListDialog* dialog = list->openDialog();
    QVERIFY(dialog);
    int index = -1;
    const QList<NvValueEntry> entries = list->entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).value.toString() == code)
            index = i;
    }
    QVERIFY2(index >= 0, qPrintable(code));
    dialog->chooseRow(index);
}

// Several edits can share one object name, so only a visible one is used, and the last of them if
// there are more. A field that is missing, hidden or read-only fails with its key as the message.
void TestDocumentComplementTabs::typeInto(const QString& key, const QString& text) {
    QLineEdit* edit = nullptr;
    for (QLineEdit* candidate : form()->findChildren<QLineEdit*>(QStringLiteral("edit_") + key)) {
        if (candidate->isVisible())
            edit = candidate;
    }
    QVERIFY2(edit && !edit->isReadOnly(), qPrintable(key));
    edit->setFocus();
    edit->selectAll();
    // The old text is removed with a key press because setText() does not emit textEdited(), so
    // code listening to that signal would not see the change as a user's edit.
    QTest::keyClick(edit, Qt::Key_Backspace);
    TestSupport::typeText(edit, text);
}

// The spy is created before the click so that it is already listening when the choice ends. A
// refused file has to emit tabActionFinished as well, as fileRefusedBeforeItIsRead() waits for it
// here too.
void TestDocumentComplementTabs::chooseFile(const QString& path) {
    QSignalSpy chosen(form(), &DocumentForm::tabActionFinished);
    QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("fileChoose")), Qt::LeftButton);
    QFileDialog* picker = nullptr;
    // The picker does not block the test: the condition is tried again while events run, and it
    // assigns the pointer each time until the dialog exists and is visible.
    QTRY_VERIFY((picker = form()->findChild<QFileDialog*>(QStringLiteral("documentFilePicker"))) && picker->isVisible());
    picker->selectFile(path);
    // QFileDialog declares accept() as protected while QDialog has it public, so the call goes
    // through the base class. It is virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(picker)->accept();  // the dialog's own "Open"
    // wait() sees only signals emitted while it is waiting. This line therefore depends on the
    // form finishing the choice through the event loop, after accept() has returned.
    QVERIFY(chosen.wait(5000));
}

// A missing, hidden or disabled button gives false at once, where a click on it would only lead to
// a wait of 5000 ms. It does not suit commands that ask for confirmation, since their dialog must
// be answered before the signal can come.
bool TestDocumentComplementTabs::clickAndWait(const QString& button) {
    auto* pressed = form()->findChild<QPushButton*>(button);
    if (!pressed || !pressed->isVisible() || !pressed->isEnabled())
        return false;
    QSignalSpy finished(form(), &DocumentForm::tabActionFinished);
    QTest::mouseClick(pressed, Qt::LeftButton);
    // The spy is checked first because the signal can be emitted during the click itself, for
    // example when the form refuses the input without sending anything. wait() would miss that
    // signal and run into its limit.
    if (finished.isEmpty() && !finished.wait(5000))
        return false;
    // The lists were read again before the end; what they left for the event loop runs.
    TestSupport::settleEvents();
    return true;
}

bool TestDocumentComplementTabs::sectionsRead() {
    const QStringList sections = {"Document.Duplicate.Query", "Document.File.Query", "Document.Seal.Query",
                                  "Document.Payment.Query", "Document.Import.Query"};
    // A counted request shows only that the question reached the back office, not that the form
    // has its answer, so a second step has to follow.
    if (!QTest::qWaitFor([&] { return std::all_of(sections.begin(), sections.end(), [this](const QString& action) {
                                   return requestsOf(action) > 0;
                               }); },
                         5000))
        return false;
    // A request sent now comes back only after the answers already on their way have arrived.
    flushErpRequests(*m_backOffice, *m_service, m_workspace->session());
    TestSupport::settleEvents();
    return true;
}

void TestDocumentComplementTabs::answer(const QString& action, Outcome outcome) {
    if (outcome == Outcome::NotConfirmed)
        m_sections->setUnconfirmed(action);
    if (outcome == Outcome::Error)
        m_backOffice->script(action, ScriptedReply::errorRow(TestSupport::errorRow(
                                         QStringLiteral("Serviço indisponível."), QStringLiteral("SERVICE_DOWN"))));
    if (outcome == Outcome::ConfirmedUnread)
        m_backOffice->script(QStringLiteral("Document.Read"),
                             ScriptedReply::errorRow(TestSupport::errorRow(kReadFailure, QStringLiteral("BUSY"))));
}

// --- the panels -------------------------------------------------------------------------------

void TestDocumentComplementTabs::everyTabShowsItsPanel() {
    DocumentForm* opened = openDocument(2);
    QVERIFY(opened);
    // Pairs each tab's id with the object name of its panel. The ids are not continuous: 5, 6 and
    // 14 do not occur.
    const QList<std::pair<int, QString>> panels = {
        {2, "documentDataPanel"},    {3, "documentTransportPanel"}, {4, "documentVolumesPanel"},
        {7, "documentTaxesPanel"},   {8, "documentDuplicatesPanel"}, {9, "documentImportsPanel"},
        {10, "documentMapPanel"},    {11, "documentCommandsPanel"},  {12, "documentFilesPanel"},
        {13, "documentPaymentsPanel"}, {15, "documentSealsPanel"}};
    // Makes a tab added to the form fail here until its panel is listed too; the loop alone would
    // pass over it.
    QCOMPARE(DocumentForm::complementTabs().size(), panels.size());
    for (const auto& [id, name] : panels) {
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("complementTab%1").arg(id)), Qt::LeftButton);
        QCOMPARE(opened->tab(), id);
        // Checks every panel on every tab, 11 times 11 checks, so a panel left visible after a
        // switch is noticed as well as one that does not appear.
        for (const auto& [other, otherName] : panels)
            QCOMPARE(opened->findChild<QWidget*>(otherName)->isVisible(), other == id);
        // The delivery panel belongs to no single tab and has to stay visible through all the
        // switches.
        QVERIFY(opened->findChild<QWidget*>(QStringLiteral("documentDeliveryPanel"))->isVisible());
        TestSupport::settleEvents();  // the wrapped rows settle their heights
        screenshot(QStringLiteral("document-tab-%1").arg(id));
    }

    // The taxes: the VAT above, the withholding below, in the pt_PT format.
    auto* external = opened->findChild<DocumentRowsTable*>(QStringLiteral("externalTaxes"));
    // The loop ended on tab 15, so the tax tables are read while another tab is shown. The
    // contents of their cells do not depend on being visible.
    auto* internal = opened->findChild<DocumentRowsTable*>(QStringLiteral("internalTaxes"));
    QCOMPARE(external->rowCount(), 1);
    QCOMPARE(external->cell(0, 0), QStringLiteral("IVA 23%"));
    QCOMPARE(internal->rowCount(), 1);
    QCOMPARE(internal->cell(0, 0), QStringLiteral("Retenção na fonte"));
    QVERIFY(!opened->findChild<QLabel*>(QStringLiteral("externalTaxesEmpty"))->isVisibleTo(opened));

    // The freight modes are fixed; the loading address offers only the company's.
    auto* freight = opened->findChild<NvValueList*>(QStringLiteral("lookup_Modalidade_Frete"));
    QCOMPARE(freight->entries().size(), 4);
    QCOMPARE(freight->entries().first().label, QStringLiteral("Sem frete"));

    // The map of the document's address.
    QVERIFY(opened->mapAddresses().contains(opened->record().text(QStringLiteral("Morada"))));
    // Tab 10 is shown again first because a widget on a hidden panel always reports isVisible() as
    // false, and the check of the hint would then pass whatever its state.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("complementTab10")), Qt::LeftButton);
    QVERIFY(!opened->findChild<QLabel*>(QStringLiteral("documentMapHint"))->isVisible());
    QVERIFY(opened->findChild<QWidget*>(QStringLiteral("documentMap")));

    // "DOCUMENTOS" shows the read-only summary under the lines.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab0")), Qt::LeftButton);
    auto* summary = opened->findChild<DocumentDeliverySummary*>(QStringLiteral("documentDeliverySummary"));
    QVERIFY(summary->isVisible());
    QCOMPARE(summary->shownValue(QStringLiteral("Morada de saída")), QStringLiteral("—"));
}

void TestDocumentComplementTabs::deliveryToolTipsShowOutsideTextAsPlainText_data() {
    // The argument names the column and has to match the QFETCH in the test.
    TestSupport::addHostileTextRows("text");
}

// The addresses and dates of "Saída e entrega" come from the back office: their tooltips
// never read them as markup.
void TestDocumentComplementTabs::deliveryToolTipsShowOutsideTextAsPlainText() {
    QFETCH(QString, text);
    // The summary is built alone, without signing in or opening a document. The text reaches its
    // fields in two ways: directly as the loading date and the delivery time, and as the labels
    // that the codes M1 and E1 lead to in the two address lists.
    DocumentDeliverySummary summary;
    const DocumentFormRecord record(Row{{QStringLiteral("Codigo_Morada_Carga"), QStringLiteral("M1")},
                                        {QStringLiteral("Data_Carga"), text},
                                        {QStringLiteral("Codigo_Morada_Entrega"), QStringLiteral("E1")},
                                        {QStringLiteral("Hora_Entrega"), text}},
                                    false, QDate(2026, 3, 14));
    summary.showValues(record, {LookupValue{QStringLiteral("M1"), text}}, {LookupValue{QStringLiteral("E1"), text}});
    const QList<QLineEdit*> values = summary.findChildren<QLineEdit*>();
    // Guards the loop below, which would pass without checking anything if no field were found.
    // The four fields are two addresses, one date and one time.
    QCOMPARE(values.size(), 4);
    // The fields may cut a long text; the tooltip shows it whole.
    for (QLineEdit* value : values) {
        QString why;
        QVERIFY2(TestSupport::showsAsPlainText(value->toolTip(), text, &why), qPrintable(why));
    }
}

// --- payments --------------------------------------------------------------------------------

void TestDocumentComplementTabs::recordPayment_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("confirmed") << Outcome::Confirmed;
    QTest::newRow("not confirmed") << Outcome::NotConfirmed;
    QTest::newRow("error") << Outcome::Error;
    QTest::newRow("confirmed, then the read fails") << Outcome::ConfirmedUnread;
}

void TestDocumentComplementTabs::recordPayment() {
    QFETCH(Outcome, outcome);
    DocumentForm* opened = openDocument(13);
    QVERIFY(opened);
    // Refused before anything is sent.
    QVERIFY(clickAndWait(QStringLiteral("paymentSave")));
    // errorText() holds no value when there is no error. value_or() turns that case into an empty
    // text, so a missing message fails as an ordinary comparison and nothing absent is
    // dereferenced.
    QCOMPARE(opened->errorText().value_or(QString()),
             QStringLiteral("Preencha a data, a forma e um valor de pagamento válido."));
    QCOMPARE(requestsOf(QStringLiteral("Document.Payment.Save")), 0);

    choose(opened->findChild<NvValueList*>(QStringLiteral("lookup_Pagamento_Forma")), QStringLiteral("MB"));
    choose(opened->findChild<NvValueList*>(QStringLiteral("lookup_Pagamento_Conta")), QStringLiteral("BCP"));
    typeInto(QStringLiteral("Pagamento_Valor"), QStringLiteral("1234,50"));
    typeInto(QStringLiteral("Pagamento_Numero_Deposito"), QStringLiteral("REF-77"));
    // Set only after the refused click above, which sent nothing, so the reply is still waiting
    // for the real payment.
    answer(QStringLiteral("Document.Payment.Save"), outcome);
    QVERIFY(clickAndWait(QStringLiteral("paymentSave")));
    const ReceivedRequest sent = lastRequestOf(QStringLiteral("Document.Payment.Save"));
    QCOMPARE(sent.content.value(u"Query"), m_number);
    QCOMPARE(sent.content.value(u"Documento"), m_number);
    QCOMPARE(sent.content.value(u"Pagamento_Valor"), QStringLiteral("1234,50"));
    QCOMPARE(sent.content.value(u"Pagamento_Forma"), QStringLiteral("MB"));
    QCOMPARE(sent.content.value(u"Pagamento_Conta"), QStringLiteral("BCP"));
    auto* save = opened->findChild<QPushButton*>(QStringLiteral("paymentSave"));
    auto* table = opened->findChild<DocumentRowsTable*>(QStringLiteral("paymentsTable"));
    // The row's tag becomes part of the file name, which keeps the outcomes' pictures apart.
    screenshot(QStringLiteral("document-payment-") + QTest::currentDataTag());

    // A confirmed payment is done, also when the document cannot be read again: it says
    // so, offers the reload and does not warn against a payment already made.
    auto* retry = opened->findChild<QPushButton*>(QStringLiteral("documentRetry"));
    // The reload is offered in one of the four outcomes only. When the payment itself failed or
    // was not confirmed, the button stays hidden.
    QCOMPARE(retry->isVisible(), outcome == Outcome::ConfirmedUnread);
    if (outcome == Outcome::ConfirmedUnread)
        QCOMPARE(opened->errorText().value_or(QString()),
                 DocumentSession::doneButUnreadText(DocumentSession::paidText(), kReadFailure));
    if (outcome == Outcome::Confirmed || outcome == Outcome::ConfirmedUnread) {
        if (outcome == Outcome::Confirmed)
            QVERIFY(!opened->errorText());
        QVERIFY(!opened->paymentPending());
        QVERIFY(save->isEnabled());
        // The row is there even when Document.Read failed, because the payments are read by an
        // action of their own, Document.Payment.Query.
        QCOMPARE(table->rowCount(), 1);
        // The request carried the code "MB", while the table shows the method's name.
        QCOMPARE(table->cell(0, 0), QStringLiteral("Multibanco"));
        QCOMPARE(table->cell(0, 4), QStringLiteral("REF-77"));
        // The amount and reference are cleared; the method and account stay.
        QCOMPARE(opened->record().text(QStringLiteral("Pagamento_Valor")), QString());
        QCOMPARE(opened->record().text(QStringLiteral("Pagamento_Numero_Deposito")), QString());
        QCOMPARE(opened->record().text(QStringLiteral("Pagamento_Forma")), QStringLiteral("MB"));
        QCOMPARE(opened->record().text(QStringLiteral("Pagamento_Conta")), QStringLiteral("BCP"));
        return;
    }
    const QString warning = QStringLiteral(" Não repita o pagamento sem consultar os movimentos gravados.");
    // Both remaining outcomes share this ending and differ in their beginning. The leading space
    // belongs to the expected text: an error reads "Serviço indisponível. Não repita o pagamento"
    // and so on.
    QVERIFY(opened->errorText().value_or(QString()).endsWith(warning));
    if (outcome == Outcome::NotConfirmed) {
        QVERIFY(opened->errorText()->startsWith(QStringLiteral("A gravação do pagamento não foi confirmada.")));
        QCOMPARE(table->rowCount(), 1);  // reloaded: what the back office holds
    } else {
        QVERIFY(opened->errorText()->startsWith(QStringLiteral("Serviço indisponível.")));
    }
    // No second payment until the form is opened again.
    QVERIFY(opened->paymentPending());
    QVERIFY(!save->isEnabled());
    QCOMPARE(opened->record().text(QStringLiteral("Pagamento_Valor")), QStringLiteral("1234,50"));
    // A plain click is used because clickAndWait() returns false for a disabled button. The
    // request count after it must still be 1, the payment sent before.
    QTest::mouseClick(save, Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(requestsOf(QStringLiteral("Document.Payment.Save")), 1);
}

// A typed amount is digits with one decimal mark and optional grouping; what is sent is
// the amount written with two decimals and a decimal comma. Anything else sends nothing.
void TestDocumentComplementTabs::paymentAmount_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");  // empty: refused
    // With both marks present the point groups and the comma divides: "1.234,56" loses its point
    // and is sent as "1234,56".
    QTest::newRow("grouped with a decimal comma") << "1.234,56" << "1234,56";
    QTest::newRow("grouped with blanks") << "1 000" << "1000,00";
    // A single point followed by one digit is read as the decimal mark, and the missing second
    // decimal is added: "1.5" becomes "1,50".
    QTest::newRow("a decimal point") << "1.5" << "1,50";
    QTest::newRow("a decimal comma") << "1,5" << "1,50";
    // The sign alone is no reason to refuse: a negative amount is sent, while zero, in the last
    // row, is not.
    QTest::newRow("a negative amount") << "-5" << "-5,00";
    QTest::newRow("an exponent") << "1e5" << "";
    QTest::newRow("an exponent after a comma") << "1,5e2" << "";
    QTest::newRow("a plus sign") << "+3" << "";
    QTest::newRow("no units") << ".5" << "";
    QTest::newRow("no decimals") << "5." << "";
    // Read as grouping, the point would have to be followed by three digits before the comma; here
    // there is only one.
    QTest::newRow("a broken group") << "1.5,2" << "";
    // The comma always divides here and never groups, so "1,005" has three decimals and is neither
    // rounded to two nor taken for 1005.
    QTest::newRow("three decimals") << "1,005" << "";
    QTest::newRow("twenty digits") << "12345678901234567890" << "";
    QTest::newRow("zero") << "0,00" << "";
}

// Only the method and the amount are entered. The accepted rows show that the date is already
// filled in and that no account is required, so a refusal in the other rows can come only from the
// amount.
void TestDocumentComplementTabs::paymentAmount() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    DocumentForm* opened = openDocument(13);
    QVERIFY(opened);
    choose(opened->findChild<NvValueList*>(QStringLiteral("lookup_Pagamento_Forma")), QStringLiteral("MB"));
    typeInto(QStringLiteral("Pagamento_Valor"), typed);
    answer(QStringLiteral("Document.Payment.Save"), Outcome::Confirmed);
    QVERIFY(clickAndWait(QStringLiteral("paymentSave")));
    if (sent.isEmpty()) {
        QCOMPARE(opened->errorText().value_or(QString()),
                 QStringLiteral("Preencha a data, a forma e um valor de pagamento válido."));
        QCOMPARE(requestsOf(QStringLiteral("Document.Payment.Save")), 0);
        // A refused amount leaves no payment in doubt, so the form must not lock itself and the
        // user can correct the value.
        QVERIFY(!opened->paymentPending());
        return;
    }
    QVERIFY(!opened->errorText());
    QCOMPARE(requestsOf(QStringLiteral("Document.Payment.Save")), 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Payment.Save")).content.value(u"Pagamento_Valor"), sent);
}

// --- files -----------------------------------------------------------------------------------

void TestDocumentComplementTabs::attachFile_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("confirmed") << Outcome::Confirmed;
    QTest::newRow("not confirmed") << Outcome::NotConfirmed;
    QTest::newRow("error") << Outcome::Error;
}

void TestDocumentComplementTabs::attachFile() {
    QFETCH(Outcome, outcome);
    DocumentForm* opened = openDocument(12);
    QVERIFY(opened);
    // Nothing chosen: the snack bar, no request.
    QVERIFY(clickAndWait(QStringLiteral("fileAttach")));
    // A click with nothing chosen still has to end in tabActionFinished, or clickAndWait() would
    // have failed. The notice goes to the snack bar and not to errorText().
    QCOMPARE(opened->snackText(), QStringLiteral("Escolha primeiro o ficheiro a anexar."));
    QCOMPARE(requestsOf(QStringLiteral("Document.File.Save")), 0);

    QTemporaryDir files;
    // The upper-case ending is deliberate input: the name must keep its spelling while the type is
    // still found as "application/pdf".
    const QString path = files.filePath(QStringLiteral("Guia.PDF"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 guia de transporte");
    // Closing writes out the buffered bytes, so the form finds the complete content when it opens
    // the file by its path.
    file.close();
    chooseFile(path);
    QCOMPARE(opened->record().text(QStringLiteral("Ficheiro_Nome")), QStringLiteral("Guia.PDF"));
    QCOMPARE(opened->record().text(QStringLiteral("Ficheiro_Tipo")), QStringLiteral("application/pdf"));
    // The bytes are held by the form from the moment of choosing, before anything is sent.
    QCOMPARE(opened->chosenFile().value_or(QByteArray()), QByteArray("%PDF-1.4 guia de transporte"));
    typeInto(QStringLiteral("Ficheiro_Descricao"), QStringLiteral("Guia assinada"));

    answer(QStringLiteral("Document.File.Save"), outcome);
    QVERIFY(clickAndWait(QStringLiteral("fileAttach")));
    const ReceivedRequest sent = lastRequestOf(QStringLiteral("Document.File.Save"));
    // The size is counted in bytes of the file itself: the text written above has 27, while its
    // base64 form in the request has 36 characters.
    QCOMPARE(sent.content.value(u"Ficheiro_Tamanho"), QStringLiteral("27"));
    QCOMPARE(QByteArray::fromBase64(sent.content.value(u"Ficheiro_Conteudo").toLatin1()),
             QByteArray("%PDF-1.4 guia de transporte"));
    QCOMPARE(sent.content.value(u"Ficheiro_Descricao"), QStringLiteral("Guia assinada"));
    auto* table = opened->findChild<DocumentRowsTable*>(QStringLiteral("filesTable"));
    screenshot(QStringLiteral("document-file-") + QTest::currentDataTag());
    if (outcome == Outcome::Confirmed) {
        QVERIFY(!opened->errorText());
        // After a confirmed write both the held content and the name are cleared, so another click
        // cannot attach the same file again unless it is chosen anew.
        QVERIFY(!opened->chosenFile());
        QCOMPARE(opened->record().text(QStringLiteral("Ficheiro_Nome")), QString());
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->cell(0, 0), QStringLiteral("Guia.PDF"));
        QCOMPARE(table->cell(0, 3), QStringLiteral("27"));
        return;
    }
    // Both failures share this prefix, followed by the reason: the missing confirmation or the
    // service's own message.
    QVERIFY(opened->errorText().value_or(QString()).startsWith(QStringLiteral("Erro ao anexar ficheiro: ")));
    if (outcome == Outcome::NotConfirmed)
        QVERIFY(opened->errorText()->contains(QStringLiteral("O servidor não confirmou o ficheiro.")));
    else
        QVERIFY(opened->errorText()->contains(QStringLiteral("Serviço indisponível.")));
    // The file stays chosen for another try.
    QVERIFY(opened->chosenFile());
    QCOMPARE(opened->record().text(QStringLiteral("Ficheiro_Nome")), QStringLiteral("Guia.PDF"));
    QCOMPARE(opened->record().text(QStringLiteral("Ficheiro_Descricao")), QStringLiteral("Guia assinada"));
}

void TestDocumentComplementTabs::fileRefusedBeforeItIsRead() {
    DocumentForm* opened = openDocument(12);
    QVERIFY(opened);
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("enorme.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte above the limit: 20 * 1024 * 1024 is 20971520, and the file has 20971521. The limit
    // itself is not tried here.
    QVERIFY(file.resize(20 * 1024 * 1024 + 1));  // sparse: nothing written
    file.close();
    chooseFile(path);
    QCOMPARE(opened->errorText().value_or(QString()),
             QStringLiteral("Erro ao selecionar ficheiro: O ficheiro tem mais de 20 MB e não pode ser anexado."));
    // A refused file leaves no trace of a choice, neither content nor name, so a later attach
    // would not find a half-chosen one.
    QVERIFY(!opened->chosenFile());
    QCOMPARE(opened->record().text(QStringLiteral("Ficheiro_Nome")), QString());
}

// --- duplicates ------------------------------------------------------------------------------

void TestDocumentComplementTabs::generateDuplicates_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("confirmed") << Outcome::Confirmed;
    QTest::newRow("not confirmed") << Outcome::NotConfirmed;
    QTest::newRow("error") << Outcome::Error;
}

void TestDocumentComplementTabs::generateDuplicates() {
    QFETCH(Outcome, outcome);
    DocumentForm* opened = openDocument(8);
    QVERIFY(opened);
    auto* table = opened->findChild<DocumentRowsTable*>(QStringLiteral("duplicatesTable"));
    // The empty list is recognised by the placeholder text in its first cell. The same cell is
    // compared again after an error to show that nothing was added.
    QCOMPARE(table->cell(0, 0), QStringLiteral("Sem duplicatas"));
    // The value follows the total.
    QCOMPARE(opened->record().text(QStringLiteral("Duplicata_Valor")),
             opened->record().text(QStringLiteral("Total")).replace(u'.', u','));

    // A quantity with a fraction is refused as a whole and not cut to 2, and no request leaves the
    // form.
    typeInto(QStringLiteral("Duplicata_Quantidade"), QStringLiteral("2.5"));
    QVERIFY(clickAndWait(QStringLiteral("duplicatesGenerate")));
    QCOMPARE(opened->errorText().value_or(QString()), QStringLiteral("Indique uma quantidade inteira entre 0 e 32767."));
    QCOMPARE(requestsOf(QStringLiteral("Document.Duplicate.Create")), 0);

    typeInto(QStringLiteral("Duplicata_Quantidade"), QStringLiteral("3"));
    typeInto(QStringLiteral("Duplicata_Inicio"), QStringLiteral("2025-04-01"));
    typeInto(QStringLiteral("Duplicata_Espacamento"), QStringLiteral("30"));
    answer(QStringLiteral("Document.Duplicate.Create"), outcome);
    QVERIFY(clickAndWait(QStringLiteral("duplicatesGenerate")));
    const ReceivedRequest sent = lastRequestOf(QStringLiteral("Document.Duplicate.Create"));
    QCOMPARE(sent.content.value(u"Documento"), m_number);
    QCOMPARE(sent.content.value(u"Duplicata_Quantidade"), QStringLiteral("3"));
    screenshot(QStringLiteral("document-duplicates-") + QTest::currentDataTag());
    if (outcome == Outcome::Confirmed) {
        QVERIFY(!opened->errorText());
        QCOMPARE(table->rowCount(), 3);
        // Second of the three duplicates: it starts one interval after the first, and 1 April plus
        // 30 days is 1 May, as April has 30 days.
        QCOMPARE(table->cell(1, 2), QStringLiteral("2025-05-01"));
        return;
    }
    if (outcome == Outcome::NotConfirmed) {
        // The message asks the user to look at the list before repeating, and the three rows show
        // why: the duplicates exist although the confirmation did not come.
        QCOMPARE(opened->errorText().value_or(QString()),
                 QStringLiteral("O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir."));
        QCOMPARE(table->rowCount(), 3);  // the list was read again first
    } else {
        QCOMPARE(opened->errorText().value_or(QString()), QStringLiteral("Serviço indisponível."));
        QCOMPARE(table->cell(0, 0), QStringLiteral("Sem duplicatas"));
    }
    // A failed write must release the form, or its buttons would stay blocked for another try.
    QVERIFY(!opened->isBusy());
}

// --- seals -----------------------------------------------------------------------------------

void TestDocumentComplementTabs::saveSeal_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("saved") << false;
    QTest::newRow("error") << true;
}

void TestDocumentComplementTabs::saveSeal() {
    QFETCH(bool, fails);
    DocumentForm* opened = openDocument(15);
    QVERIFY(opened);
    // Blanks alone count as no number. The button is clicked directly and the events are settled,
    // so this step does not rely on a tabActionFinished that may not come for an input that starts
    // no write.
    typeInto(QStringLiteral("Lacre_Numero"), QStringLiteral("  "));
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("sealCreate")), Qt::LeftButton);
    TestSupport::settleEvents();
    QVERIFY(!opened->isBusy());
    QCOMPARE(requestsOf(QStringLiteral("Document.Seal.Save")), 0);  // blanks send nothing

    // The blanks around the number are removed only in what is sent, "L-0091". After a failure the
    // field still holds the text exactly as typed, which the last checks of this test compare.
    typeInto(QStringLiteral("Lacre_Numero"), QStringLiteral(" L-0091 "));
    if (fails)
        answer(QStringLiteral("Document.Seal.Save"), Outcome::Error);
    QVERIFY(clickAndWait(QStringLiteral("sealCreate")));
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Seal.Save")).content.value(u"Lacres"), QStringLiteral("L-0091"));
    auto* table = opened->findChild<DocumentRowsTable*>(QStringLiteral("sealsTable"));
    screenshot(QStringLiteral("document-seal-") + QTest::currentDataTag());
    if (!fails) {
        QVERIFY(!opened->errorText());
        QCOMPARE(opened->record().text(QStringLiteral("Lacre_Numero")), QString());
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->cell(0, 0), QStringLiteral("L-0091"));
        return;
    }
    // A failed save is shown; the number stays for another try.
    QCOMPARE(opened->errorText().value_or(QString()),
             QStringLiteral("Não foi possível gravar o lacre: Serviço indisponível."));
    QCOMPARE(opened->record().text(QStringLiteral("Lacre_Numero")), QStringLiteral(" L-0091 "));
    QCOMPARE(table->rowCount(), 0);
}

// --- transport and "AGORA" ------------------------------------------------------------------

void TestDocumentComplementTabs::transportWithNow() {
    DocumentForm* opened = openDocument(3);
    QVERIFY(opened);
    typeInto(QStringLiteral("Chave"), QStringLiteral("12-AB-34"));
    typeInto(QStringLiteral("Nome_Expeditor"), QStringLiteral("Transportes Lusos"));
    choose(opened->findChild<NvValueList*>(QStringLiteral("lookup_Modalidade_Frete")), QStringLiteral("0"));
    {
        // Two minutes to midnight: the date and the time of one instant.
        ManualClock clock(QDateTime(QDate(2025, 3, 14), QTime(23, 58)).toUTC());
        // The clock is set from a local time turned into UTC, so the expected values hold in
        // whatever time zone the test runs. The braces end its life right after the click, before
        // the save below has to wait.
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("deliveryNow")), Qt::LeftButton);
    }
    // The button writes a moment five minutes ahead: 23:58 becomes 00:03, and the date has to move
    // with it to 15 March. Taking today's date beside the later time would give 14 March, almost a
    // day too early.
    QCOMPARE(opened->record().text(QStringLiteral("Data_Carga")), QStringLiteral("2025-03-15"));
    QCOMPARE(opened->record().text(QStringLiteral("Hora_Carga")), QStringLiteral("00:03"));
    QCOMPARE(opened->record().text(QStringLiteral("Data_Entrega")), QStringLiteral("2025-03-15"));
    QCOMPARE(opened->record().text(QStringLiteral("Hora_Entrega")), QStringLiteral("00:03"));
    // The other checks read the record; this one makes sure that the visible field was refreshed
    // as well.
    QCOMPARE(opened->findChild<QLineEdit*>(QStringLiteral("edit_Hora_Entrega"))->text(), QStringLiteral("00:03"));
    screenshot(QStringLiteral("document-transport-now"));

    // Saved with the document.
    QSignalSpy saved(opened, &DocumentForm::saveFinished);
    // Saving the document ends in saveFinished and not in tabActionFinished, so clickAndWait()
    // does not fit here.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    QVERIFY(saved.wait(5000));
    QVERIFY(!opened->errorText());
    const ReceivedRequest update = lastRequestOf(QStringLiteral("Document.Update"));
    QCOMPARE(update.content.value(u"Data_Carga"), QStringLiteral("2025-03-15"));
    QCOMPARE(update.content.value(u"Hora_Carga"), QStringLiteral("00:03"));
    QCOMPARE(update.content.value(u"Chave"), QStringLiteral("12-AB-34"));
    // "0" is a code like the others and has to be sent, not treated as an empty choice.
    QCOMPARE(update.content.value(u"Modalidade_Frete"), QStringLiteral("0"));
    QCOMPARE(opened->record().text(QStringLiteral("Hora_Entrega")), QStringLiteral("00:03"));
}

// --- the commands tab -----------------------------------------------------------------------

void TestDocumentComplementTabs::commands_data() {
    // The button names an object on the form, and dialogAnswer one inside the confirmation dialog.
    // Each row describes one path: at once, refused, confirmed, cancelled, failing, or done with a
    // failing read.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("dialogAnswer");  // "" when no dialog may open
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("sentAction");    // "" when nothing may be sent
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("readFails");  // the read after the command fails once
    QTest::newRow("copy lines at once") << "commandCopyLines" << "" << "" << false << "Document.Line.Copy" << ""
                                        << false;
    // The missing destination is noticed before the question is asked, so this row expects no
    // dialog as well as no request.
    QTest::newRow("move without destination")
        << "commandMove" << "" << "" << false << "" << "Selecione a entidade de destino." << false;
    QTest::newRow("move confirmed") << "commandMove" << "C0002" << "commandConfirmYes" << false << "Document.Move" << ""
                                    << false;
    // Cancelling is no error, yet it has to end in tabActionFinished like the other paths, because
    // the test waits for that signal in every row.
    QTest::newRow("duplicate cancelled") << "commandDuplicate" << "" << "commandConfirmCancel" << false << "" << ""
                                         << false;
    QTest::newRow("duplicate confirmed: names the new document")
        << "commandDuplicate" << "" << "commandConfirmYes" << false << "Document.Duplicate" << "" << false;
    QTest::newRow("delete lines confirmed")
        << "commandDeleteLines" << "" << "commandConfirmYes" << false << "Document.Lines.Delete" << "" << false;
    QTest::newRow("discount failing") << "commandDiscount" << "" << "commandConfirmYes" << true
                                      << "Document.Discount.Save" << "Serviço indisponível." << false;
    // Built once from the session's own texts, so the two rows that expect it follow any change of
    // wording.
    const QString done = DocumentSession::doneButUnreadText(DocumentSession::commandDoneText(), kReadFailure);
    QTest::newRow("duplicate done, then the read fails: said done, the reload offered")
        << "commandDuplicate" << "" << "commandConfirmYes" << false << "Document.Duplicate" << done << true;
    QTest::newRow("move done, then the read fails")
        << "commandMove" << "C0002" << "commandConfirmYes" << false << "Document.Move" << done << true;
}

void TestDocumentComplementTabs::commands() {
    QFETCH(QString, button);
    QFETCH(QString, destination);
    QFETCH(QString, dialogAnswer);
    QFETCH(bool, fails);
    QFETCH(QString, sentAction);
    QFETCH(QString, error);
    QFETCH(bool, readFails);
    DocumentForm* opened = openDocument(11);
    QVERIFY(opened);
    if (!destination.isEmpty())
        choose(opened->findChild<NvValueList*>(QStringLiteral("lookup_ComandoEntidadeDestino")), destination);
    typeInto(QStringLiteral("ComandoNumeroCopiar"), m_number);
    // All these actions are counted together, so a button that sends the wrong command, or a
    // second one beside the right one, breaks the expected count of 0 or 1.
    const QStringList actions = {"Document.Line.Copy", "Document.Move", "Document.Copy", "Document.Duplicate",
                                 "Document.Lines.Delete", "Document.Discount.Save"};
    const auto sentCount = [&] {
        int count = 0;
        for (const QString& action : actions)
            count += requestsOf(action);
        return count;
    };
    if (fails)
        answer(sentAction, Outcome::Error);
    // The action is not used for this outcome: what gets scripted is the next Document.Read, the
    // one that follows the command.
    if (readFails)
        answer(sentAction, Outcome::ConfirmedUnread);
    // Opening the document may already have caused reads, so only an increase over this number
    // shows that the command was followed by a new one.
    const int reads = requestsOf(QStringLiteral("Document.Read"));
    // Has to listen before the click, since a refusal or a command without a question can finish
    // before the code below starts to wait.
    QSignalSpy finished(opened, &DocumentForm::tabActionFinished);
    QTest::mouseClick(opened->findChild<QPushButton*>(button), Qt::LeftButton);
    if (!dialogAnswer.isEmpty()) {
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = opened->findChild<QDialog*>(QStringLiteral("commandConfirm"))) && dialog->isVisible());
        // The question names the operation above it.
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY(texts.contains(QStringLiteral("Confirma a operação neste documento?")));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("commandConfirmTitle"))->text(), dialog->windowTitle());
        QVERIFY(!dialog->windowTitle().isEmpty());
        screenshot(QStringLiteral("document-command-confirm"));
        // The answer is the object name of the button to press, either the confirming or the
        // cancelling one.
        QTest::mouseClick(dialog->findChild<QPushButton*>(dialogAnswer), Qt::LeftButton);
    } else {
        TestSupport::settleEvents();
        // The events were settled first, so a dialog that was about to open would be there by now.
        // Without that step its absence would prove little.
        QVERIFY(!opened->findChild<QDialog*>(QStringLiteral("commandConfirm")));
    }
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
    TestSupport::settleEvents();
    QCOMPARE(opened->errorText().value_or(QString()), error);
    if (sentAction.isEmpty()) {
        QCOMPARE(sentCount(), 0);
        return;
    }
    QCOMPARE(sentCount(), 1);
    const ReceivedRequest sent = lastRequestOf(sentAction);
    QCOMPARE(sent.content.value(u"Query"), m_number);
    QCOMPARE(sent.content.value(u"Documento"), m_number);
    // Nothing is demanded of the reads after a failed command, as the document has not changed.
    if (!fails)
        QVERIFY(requestsOf(QStringLiteral("Document.Read")) > reads);  // the document read again
    if (sentAction == u"Document.Lines.Delete")
        QVERIFY(opened->record().lines().isEmpty());
    QCOMPARE(opened->findChild<QPushButton*>(QStringLiteral("documentRetry"))->isVisible(), readFails);
    // The remaining checks look at what the new read brought, and in these rows that read failed.
    if (readFails)
        return;
    // The form must show the new customer taken from the document read again after the move.
    if (sentAction == u"Document.Move")
        QCOMPARE(opened->record().text(QStringLiteral("Entidade")), destination);
    QCOMPARE(opened->record().text(QStringLiteral("ComandoEntidadeDestino")), destination);  // kept
    if (sentAction == u"Document.Duplicate") {
        // The new document is named in the workspace's snack bar.
        QVERIFY(opened->lastMessage().startsWith(QStringLiteral("Documento duplicado: novo documento ")));
        // The message must name the new document and not the copied one. The full stop closes the
        // number: if the old one were "12", a new "123." would contain "12" but not "12.".
        QVERIFY(!opened->lastMessage().contains(m_number + u'.'));
        // The snack bar is searched in the window because it belongs to the workspace and not to
        // the form. Its text may follow a moment later, so the comparison is repeated for a while.
        QTRY_COMPARE(m_window->findChild<QLabel*>(QStringLiteral("snackBar"))->text(), opened->lastMessage());
    }
}

// The general discounts under the customer show as the form shows amounts, whatever
// form the back office keeps them in ("12.5" is "12,50").
void TestDocumentComplementTabs::discountShownWithTheDecimalComma() {
    DocumentForm* opened = openDocument(11);
    QVERIFY(opened);
    typeInto(QStringLiteral("ComandoDesconto"), QStringLiteral("12.5"));
    QSignalSpy finished(opened, &DocumentForm::tabActionFinished);
    // A direct click, because the confirmation has to be answered before tabActionFinished can
    // come.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("commandDiscount")), Qt::LeftButton);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = opened->findChild<QDialog*>(QStringLiteral("commandConfirm"))) && dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("commandConfirmYes")), Qt::LeftButton);
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
    // The record keeps the value with its point, so the comma and the second decimal below come
    // from the display alone.
    QCOMPARE(opened->record().text(QStringLiteral("DescontoGeral1")), QStringLiteral("12.5"));
    // The second discount was not entered here and is expected as "0,00%", not as an empty place.
    // The label may be refreshed after the signal, hence the repeated comparison.
    QTRY_COMPARE(opened->findChild<QLabel*>(QStringLiteral("documentDiscounts"))->text(),
                 QStringLiteral("Desc. 1 12,50%   Desc. 2 0,00%"));
    screenshot(QStringLiteral("document-discounts"));
}

// Creates the application object and runs the private slots in the order of their declaration. The
// generated moc file is included after it because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(TestDocumentComplementTabs)
#include "tst_document_complement_tabs.moc"
