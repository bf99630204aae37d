#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace/documents/document_company_header.h"
#include "screens/workspace/documents/document_form.h"
#include "screens/workspace/documents/document_text_field.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "services/erp/documents/document_session.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/document_search_dialog.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

// The listening host and the sign-in both take this one constant, in init() and enter(), so the
// two cannot drift apart.
const QString kPassword = QStringLiteral("segredo-solo");

using TestSupport::errorRow;
using TestSupport::rowsReply;

}  // namespace

// QFETCH and addColumn carry ScriptedReply inside a QVariant, which needs this declaration. It has
// to stand at global scope and before the first addColumn that names the type.
Q_DECLARE_METATYPE(ScriptedReply)

// The documents module as a user meets it against the stand-in: the filter bar of
// customers and types, opening, editing and saving a document, creating a new one, and a
// document whose read failed.
class TestDocumentForm : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once, init() and cleanup() run around
    // each test function and each of its data rows, and a slot ending in _data fills the table for
    // the slot it is named after. Renaming one of a pair without the other breaks the link.
    void initTestCase();
    void init();
    void cleanup();

    void barLoadsCustomersAndTypes();
    void typeAndCustomerChoices();
    void typesFailing();
    void pagesFollowTheBackOffice();
    void openEditSaveReopen();
    void saveOutcomes_data();
    void saveOutcomes();
    void dueDateRequiredOnTheMainTab();
    void datePicker();
    void newDocumentForACustomer();
    void secondNewIsIgnored();
    void saveWhoseReadFails_data();
    void saveWhoseReadFails();
    void failedReadCannotSave();
    void companyHeader();
    void finishedDocumentCannotSave();
    void clearedCustomerStaysCleared();
    void stateGatesTheControls_data();
    void stateGatesTheControls();
    void fitsASmallScreen_data();
    void fitsASmallScreen();

private:
    // False means the sign-in failed or the workspace was still loading. Callers wrap it in
    // QVERIFY, so a test stops here instead of working on a window that is not there.
    bool enter(QSize size = QSize(1280, 800));
    void chooseDocuments();
    // The null test comes first because the workspace may not exist yet. A true answer only says
    // that no load is running now. After an action that starts a load a little later, wait for the
    // request count to move as well.
    bool settled() const { return m_workspace && !m_workspace->isLoading(); }
    int requestsOf(const QString& action) const { return TestSupport::requestsOf(*m_backOffice, action); }
    ReceivedRequest lastRequestOf(const QString& action) const {
        return TestSupport::lastRequestOf(*m_backOffice, action);
    }
    // Searches the whole window by object name and type, and gives null when nothing matches. The
    // result is a plain pointer, so look a widget up again after a step that may have rebuilt it.
    template <typename T>
    T* find(const QString& name) const {
        return m_window->findChild<T*>(name);
    }
    void choose(NvValueList* list, const QString& code);
    int rowOf(const QString& key, const QString& value) const;
    DocumentForm* openRow(int row);
    // Null both when no record is open and when the open record's form is of another class, which
    // is what lets the tests poll it while a form is on its way.
    DocumentForm* form() const { return qobject_cast<DocumentForm*>(m_workspace->recordForm()); }
    bool formReady(DocumentForm* form) const;
    void typeInto(DocumentForm* form, const QString& key, const QString& text);
    void screenshot(const QString& name) {
        QVERIFY(TestSupport::saveScreenshot(m_window.get(), name + QStringLiteral(".png")));
    }
};

// Done once for the whole run, before a back office exists that the client could connect to.
void TestDocumentForm::initTestCase() {
    trustCertificate();
}

// The order matters: the handlers are installed on the new back office before it listens, so no
// request can arrive without an answer ready. A fresh back office for each data row also resets
// scripted replies and request counts, which lets a test compare with an absolute count such as 1.
void TestDocumentForm::init() {
    newBackOffice();
    installErpReadActions(*m_backOffice);
    installErpDocumentActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
}

// Qt Test calls this after a failed test too, so windows left open halfway do not reach the next
// one.
void TestDocumentForm::cleanup() {
    closeAll();
}

// settled() is asked once, without waiting, so signIn() has to come back with the workspace
// already loaded.
bool TestDocumentForm::enter(QSize size) {
    if (!signIn(size, kPassword))
        return false;
    return settled();
}

// Opens the module through the drawer and returns when its list is in. The QVERIFY family returns
// only from this function on failure, so the caller carries on and fails at its own next check.
void TestDocumentForm::chooseDocuments() {
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>(QStringLiteral("drawer"));
    QTRY_VERIFY(drawer->isVisible());
    // Counted before the click because settled() alone can be true in the moment before the new
    // load starts. The wait below asks for more than this count, not for one exact number, and
    // only then for the end of loading.
    const int lists = requestsOf(QStringLiteral("Document.Query"));
    QTest::mouseClick(drawer->entry(WorkspaceModules::documents), Qt::LeftButton);
    QTRY_VERIFY(!drawer->isVisible());
    QTRY_VERIFY(requestsOf(QStringLiteral("Document.Query")) > lists);
    QTRY_VERIFY(settled());
}

// Picks an entry by its code, not by its label. The index found in entries() goes straight to the
// dialog, so both must list the entries in the same order. If a code occurred twice, the last one
// would be taken, since the loop does not stop at a match.
void TestDocumentForm::choose(NvValueList* list, const QString& code) {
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

// Gives the first matching row, or -1 when there is none. The index is also used as the table's
// row in openRow(), so the table has to show the rows in the workspace's order.
int TestDocumentForm::rowOf(const QString& key, const QString& value) const {
    const QList<Row> rows = m_workspace->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).value(key) == value)
            return i;
    }
    return -1;
}

// Returns null for a bad row, a missing table, or a form that does not come or does not become
// ready within five seconds for each wait. It uses qWaitFor because the QTRY macros expand to a
// bare return, which a function with a result cannot hold.
DocumentForm* TestDocumentForm::openRow(int row) {
    auto* table = find<QTableView>(QStringLiteral("moduleTable"));
    if (!table || row < 0)
        return nullptr;
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates, so the click goes there and not to the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 0)).center());
    if (!QTest::qWaitFor([this] { return form() != nullptr; }, 5000))
        return nullptr;
    DocumentForm* opened = form();
    return QTest::qWaitFor([this, opened] { return formReady(opened); }, 5000) ? opened : nullptr;
}

// Ready means that the company header has been answered and that no save or read is running. An
// empty company answer counts as well: companyHeader() below opens a form with one and still gets
// it back from openRow(). It says nothing about whether the document's read succeeded;
// headerRead() does.
bool TestDocumentForm::formReady(DocumentForm* form) const {
    return form && form->companyHeader().has_value() && !form->isBusy() && !form->isReading();
}

// Replaces a field's text the way a keyboard does. Select all and Backspace empty it first, so an
// empty text leaves the field blank. Real key events make the line edit emit textEdited, which
// setText() would not. The field must be visible and unlocked, so for an existing document the
// complementary tab comes first.
void TestDocumentForm::typeInto(DocumentForm* form, const QString& key, const QString& text) {
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("edit_") + key);
    QVERIFY(edit && edit->isVisible() && !edit->isReadOnly());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TestSupport::typeText(edit, text);
}

// --- the bar ------------------------------------------------------------------------------

void TestDocumentForm::barLoadsCustomersAndTypes() {
    QVERIFY(enter());
    chooseDocuments();
    // The type lookup asks for the company's active customer types without receipts.
    const ReceivedRequest types = lastRequestOf(QStringLiteral("Lookup.DocumentType"));
    QCOMPARE(types.content.value(u"Empresa"), m_workspace->session().company());
    QCOMPARE(types.content.value(u"Cliente"), QStringLiteral("1"));
    QCOMPARE(types.content.value(u"Activo"), QStringLiteral("1"));
    QCOMPARE(types.content.value(u"Recibo"), QStringLiteral("0"));
    auto* typeList = find<NvValueList>(QStringLiteral("documentType"));
    QStringList offered;
    for (const NvValueEntry& entry : typeList->entries())
        offered.append(entry.value.toString());
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QCOMPARE(offered, (QStringList{"<Todos>", "FT", "FR", "NC", "GR", "ORC"}));
    QCOMPARE(typeList->shownLabel(), QStringLiteral("<Todos>"));

    // The first customer with open documents is chosen and filters the list.
    auto* customer = find<NvValueList>(QStringLiteral("documentEntity"));
    QVERIFY(!customer->entries().isEmpty());
    const QString first = customer->entries().first().value.toString();
    QCOMPARE(customer->value().toString(), first);
    const ReceivedRequest list = lastRequestOf(QStringLiteral("Document.Query"));
    QCOMPARE(list.content.value(u"Entidade"), first);
    QCOMPARE(list.content.value(u"Ver"), first);
    QVERIFY(!list.content.contains(u"Tipo_Documento"));
    QVERIFY(!m_workspace->rows().isEmpty());
    for (const Row& row : m_workspace->rows())
        QCOMPARE(row.value(u"Entidade"), first);
    QVERIFY(find<QToolButton>(QStringLiteral("documentClearEntity"))->isVisible());
    // The refresh buttons at the end of the lists read them again, without a list load.
    const int typeReads = requestsOf(QStringLiteral("Lookup.DocumentType"));
    // The three counts are taken together before both clicks: two of them must rise by one, and
    // the third must stay where it is.
    const int customerReads = requestsOf(QStringLiteral("Document.OpenEntity.Query"));
    const int lists = requestsOf(QStringLiteral("Document.Query"));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("documentTypesRefresh")), Qt::LeftButton);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("documentEntitiesRefresh")), Qt::LeftButton);
    QTRY_COMPARE(requestsOf(QStringLiteral("Lookup.DocumentType")), typeReads + 1);
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.OpenEntity.Query")), customerReads + 1);
    QTRY_VERIFY(find<QToolButton>(QStringLiteral("documentTypesRefresh")) &&
                find<QToolButton>(QStringLiteral("documentEntitiesRefresh")));
    // Checked after both lookups have been asked for, so a list load set off by them would have
    // had its chance to show. The chosen customer must also survive the reread of its list.
    QCOMPARE(requestsOf(QStringLiteral("Document.Query")), lists);
    QCOMPARE(customer->value().toString(), first);
    screenshot(QStringLiteral("document-bar-1280x800"));
    m_window->resize(900, 700);
    // The filter bar has to give way when the window shrinks. A panel that kept a wider minimum
    // would stay above 900 and run into the timeout.
    QTRY_VERIFY(find<QWidget>(QStringLiteral("documentFilterPanel"))->width() <= 900);
    screenshot(QStringLiteral("document-bar-900x700"));
}

void TestDocumentForm::typeAndCustomerChoices() {
    QVERIFY(enter());
    chooseDocuments();
    // A type: the list asks for it in both fields.
    int lists = requestsOf(QStringLiteral("Document.Query"));
    choose(find<NvValueList>(QStringLiteral("documentType")), QStringLiteral("FT"));
    // One choice is one list load, so the count is compared exactly. The content is read from the
    // last request after that, otherwise it could still be the earlier one.
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Query")), lists + 1);
    QTRY_VERIFY(settled());
    ReceivedRequest list = lastRequestOf(QStringLiteral("Document.Query"));
    QCOMPARE(list.content.value(u"Tipo_Documento"), QStringLiteral("FT"));
    QCOMPARE(list.content.value(u"Tipo"), QStringLiteral("FT"));
    for (const Row& row : m_workspace->rows())
        QCOMPARE(row.value(u"Tipo"), QStringLiteral("FT"));

    // "Limpar cliente": every customer, "Ver" <Todos>.
    lists = requestsOf(QStringLiteral("Document.Query"));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("documentClearEntity")), Qt::LeftButton);
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Query")), lists + 1);
    QTRY_VERIFY(settled());
    list = lastRequestOf(QStringLiteral("Document.Query"));
    QCOMPARE(list.content.value(u"Ver"), QStringLiteral("<Todos>"));
    // Clearing removes the field itself. Checking with contains() tells a missing field from one
    // sent empty, which value() would not.
    QVERIFY(!list.content.contains(u"Entidade"));
    QVERIFY(!find<QToolButton>(QStringLiteral("documentClearEntity"))->isVisible());

    // Another customer from the list of customers.
    auto* customer = find<NvValueList>(QStringLiteral("documentEntity"));
    QVERIFY(customer->entries().size() > 1);
    const QString second = customer->entries().at(1).value.toString();
    lists = requestsOf(QStringLiteral("Document.Query"));
    choose(customer, second);
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Query")), lists + 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Query")).content.value(u"Entidade"), second);

    // "Pesquisar outro cliente" searches the customers with open documents.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("documentPickEntity")), Qt::LeftButton);
    DocumentSearchDialog* dialog = nullptr;
    // The assignment sits inside the retried condition, so the search is repeated until the dialog
    // turns up, and the pointer is set when the wait ends.
    QTRY_VERIFY((dialog = m_window->findChild<DocumentSearchDialog*>()) != nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Escolher cliente com documentos abertos"));
    QTRY_VERIFY(!dialog->rows().isEmpty());
    // The bar's own list of customers accounts for one read and the dialog for at least one more,
    // hence a lower bound.
    QVERIFY(requestsOf(QStringLiteral("Document.OpenEntity.Query")) >= 2);
    // Kept before the click, because choosing a row closes the search and the dialog should not be
    // asked afterwards.
    const QString picked = dialog->rows().first().value(u"Codigo");
    lists = requestsOf(QStringLiteral("Document.Query"));
    dialog->clickRow(0);
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Query")), lists + 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Query")).content.value(u"Ver"), picked);
}

void TestDocumentForm::typesFailing() {
    // Both lookups are read while the module is being entered, so the failures are scripted before
    // enter(). One is an error row in a normal answer and the other a fault, which covers two ways
    // of failing.
    m_backOffice->script(QStringLiteral("Lookup.DocumentType"),
                         ScriptedReply::errorRow(errorRow(QStringLiteral("Sem tipos."), QStringLiteral("NO_TYPES"))));
    m_backOffice->script(QStringLiteral("Document.OpenEntity.Query"), ScriptedReply::fault(QStringLiteral("Erro")));
    QVERIFY(enter());
    chooseDocuments();
    auto* typeList = find<NvValueList>(QStringLiteral("documentType"));
    QCOMPARE(typeList->entries().size(), 1);
    QCOMPARE(typeList->shownLabel(), QStringLiteral("<Todos>"));
    QVERIFY(find<NvValueList>(QStringLiteral("documentEntity"))->entries().isEmpty());
    // Nothing is shown; the list still loads for every customer.
    QVERIFY(!m_workspace->errorText());
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Query")).content.value(u"Ver"), QStringLiteral("<Todos>"));
    // With no customer to choose first, the list is not narrowed to one, and more than ten rows
    // show that a real load came through.
    QVERIFY(m_workspace->rows().size() > 10);
}

// With a type chosen, the total and the pages stay the back office's: a page of which
// only some rows match still offers the next one.
void TestDocumentForm::pagesFollowTheBackOffice() {
    QVERIFY(enter());
    chooseDocuments();
    QTest::mouseClick(find<QToolButton>(QStringLiteral("documentClearEntity")), Qt::LeftButton);
    QTRY_VERIFY(settled());
    choose(find<NvValueList>(QStringLiteral("documentType")), QStringLiteral("FT"));
    QTRY_VERIFY(settled());
    // A back office that ignores the type: 50 rows a page of every type, 137 in all.
    QList<Row> page;
    // Odd rows are FT and even ones NC, so 25 of the 50 match the chosen type: i = 1, 3, up to 49.
    // Each row repeats the overall total of 137.
    for (int i = 0; i < 50; ++i)
        page.append(Row{{QStringLiteral("Documento"), QString::number(20000 + i)},
                        {QStringLiteral("Tipo"), i % 2 ? QStringLiteral("FT") : QStringLiteral("NC")},
                        {QStringLiteral("Total"), QStringLiteral("137")}});
    m_backOffice->script(QStringLiteral("Document.Query"), rowsReply(page));
    QTest::mouseClick(find<QToolButton>(QStringLiteral("refreshButton")), Qt::LeftButton);
    // The rows of the other type are dropped after they arrive: 50 received, 25 kept.
    QTRY_COMPARE(m_workspace->rows().size(), 25);
    QTRY_VERIFY(settled());
    // The total is taken from the answer and not from the rows kept. Going by the 25 shown, or by
    // the 50 received being a full answer, would hide 87 documents that are still to be fetched.
    QCOMPARE(m_workspace->total(), 137);
    QVERIFY(find<QPushButton>(QStringLiteral("loadMore"))->isVisible());
}

// --- the form -----------------------------------------------------------------------------

void TestDocumentForm::openEditSaveReopen() {
    QVERIFY(enter());
    chooseDocuments();
    const int row = rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto"));
    QVERIFY(row >= 0);
    // The number is copied now, because the save and the reload of the list can change the rows,
    // and the document has to be found again by it.
    const QString number = m_workspace->rows().at(row).value(u"Documento");
    DocumentForm* opened = openRow(row);
    QVERIFY(opened);
    QCOMPARE(m_workspace->recordFormKey(), QStringLiteral("document-form-") + number);
    QVERIFY(opened->headerRead());
    // The header is locked on the main tab, and looks it: not white like a field that
    // takes text.
    auto* reference = opened->findChild<QLineEdit*>(QStringLiteral("edit_Referencia"));
    QVERIFY(reference->isReadOnly());
    // Samples one pixel at half height and six pixels from the right edge: inside the frame, and
    // clear of a short text that starts at the left. It grabs the widget anew at each call, so the
    // same lambda serves before and after the tab changes.
    const auto inside = [reference] {
        return reference->grab().toImage().pixelColor(reference->width() - 6, reference->height() / 2);
    };
    QVERIFY(inside() != QColor(Qt::white));
    QVERIFY(opened->findChild<QPushButton*>(QStringLiteral("documentSave"))->isEnabled());
    QVERIFY(!opened->findChild<QPushButton*>(QStringLiteral("documentRetry"))->isVisible());
    QCOMPARE(opened->findChild<QLabel*>(QStringLiteral("documentCustomer"))->text(),
             m_workspace->rows().at(row).value(u"Cliente"));
    QCOMPARE(opened->record().lines().size(), 1);
    // The table and the taxes may fill a little after the form is ready, so both are waited for.
    QTRY_COMPARE(opened->findChild<QTableView*>(QStringLiteral("documentLinesTable"))->model()->rowCount(), 1);
    QTRY_VERIFY(!opened->taxes().isEmpty());
    screenshot(QStringLiteral("document-form-1280x800"));

    // Edited on the complementary tab, saved.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    QCOMPARE(opened->tab(), 2);
    // The same line edit as before is now unlocked: the tab changes the state of the field and
    // does not swap the widget, so the pointer taken on the main tab stays good.
    QVERIFY(!reference->isReadOnly());
    QCOMPARE(inside(), QColor(Qt::white));
    typeInto(opened, QStringLiteral("Referencia"), QStringLiteral("Encomenda nº 42"));
    typeInto(opened, QStringLiteral("Data_Vencimento"), QStringLiteral("2025-12-31"));
    choose(opened->findChild<NvValueList*>(QStringLiteral("lookup_Vendedor")), QStringLiteral("ana.silva"));
    screenshot(QStringLiteral("document-form-complementary"));
    // The spy is created before the click. A signal sent earlier than the spy would not be
    // counted, and the wait would run out.
    QSignalSpy saved(opened, &DocumentForm::saveFinished);
    const int reads = requestsOf(QStringLiteral("Document.Read"));
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    QVERIFY(saved.wait(5000));
    QVERIFY(!opened->errorText());
    // The save says so in the workspace's snack bar.
    QCOMPARE(opened->lastMessage(), QStringLiteral("Documento gravado."));
    QTRY_COMPARE(find<QLabel>(QStringLiteral("snackBar"))->text(), QStringLiteral("Documento gravado."));
    const ReceivedRequest update = lastRequestOf(QStringLiteral("Document.Update"));
    // "Query" carries the document's number, which is how the update says what it changes.
    QCOMPARE(update.content.value(u"Query"), number);
    QCOMPARE(update.content.value(u"Referencia"), QStringLiteral("Encomenda nº 42"));
    // The one reference typed goes out under two names. Dropping either would break the pair, and
    // saveOutcomes() reads the stored value back through "Referencia_Externa".
    QCOMPARE(update.content.value(u"Referencia_Externa"), QStringLiteral("Encomenda nº 42"));
    QCOMPARE(update.content.value(u"Vendedor"), QStringLiteral("ana.silva"));
    QCOMPARE(update.content.value(u"Total_Linhas"), QStringLiteral("1"));
    QVERIFY(update.content.contains(u"Referencia_1"));
    // The host read it back, and so did the form.
    QVERIFY(requestsOf(QStringLiteral("Document.Read")) >= reads + 2);
    // An update keeps the form that is open. A create is different: there the form is replaced, as
    // newDocumentForACustomer() checks.
    QCOMPARE(form(), opened);

    // Closed and opened again: the change is the back office's.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("recordBack")), Qt::LeftButton);
    QTRY_VERIFY(!m_workspace->hasOpenRecord());
    QTRY_VERIFY(settled());
    // Looked up by number, since the row index from before the save need not hold after the list
    // was loaded again.
    DocumentForm* again = openRow(rowOf(QStringLiteral("Documento"), number));
    QVERIFY(again);
    QCOMPARE(again->record().text(QStringLiteral("Referencia")), QStringLiteral("Encomenda nº 42"));
    QCOMPARE(again->record().text(QStringLiteral("Data_Vencimento")), QStringLiteral("2025-12-31"));
    QCOMPARE(again->findChild<QLineEdit*>(QStringLiteral("edit_Referencia"))->text(),
             QStringLiteral("Encomenda nº 42"));
    QCOMPARE(again->findChild<NvValueList*>(QStringLiteral("lookup_Vendedor"))->shownLabel(),
             QStringLiteral("ana.silva"));
    m_window->resize(900, 700);
    // A window system may apply a resize later, so the size is waited for before the picture is
    // taken.
    QTRY_COMPARE(m_window->size(), QSize(900, 700));
    TestSupport::settleEvents();  // the layouts follow the new size
    screenshot(QStringLiteral("document-form-900x700"));
}

void TestDocumentForm::saveOutcomes_data() {
    QTest::addColumn<ScriptedReply>("update");
    QTest::addColumn<QString>("error");  // "" when saved
    QTest::addColumn<bool>("stored");   // the change reached the store

    QTest::newRow("confirmed: read back") << ScriptedReply() << "" << true;
    QTest::newRow("an answer without rows: the number sent is read back")
        << rowsReply({}) << "" << false;
    QTest::newRow("a back-office error: shown, the fields kept")
        << ScriptedReply::errorRow(errorRow(QStringLiteral("Documento bloqueado por outro utilizador."),
                                            QStringLiteral("LOCKED")))
        << "Documento bloqueado por outro utilizador." << false;
}

void TestDocumentForm::saveOutcomes() {
    QFETCH(ScriptedReply, update);
    QFETCH(QString, error);
    QFETCH(bool, stored);
    QVERIFY(enter());
    chooseDocuments();
    const int row = rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto"));
    const QString number = m_workspace->rows().at(row).value(u"Documento");
    DocumentForm* opened = openRow(row);
    QVERIFY(opened);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    typeInto(opened, QStringLiteral("Referencia"), QStringLiteral("REF-9"));
    // Scripted after the form has opened and the text is typed, and only for the rows that replace
    // the answer.
    if (update.replacesAnswer())
        m_backOffice->script(QStringLiteral("Document.Update"), update);
    auto* header = opened->findChild<QWidget*>(QStringLiteral("documentHeader"));
    // Measured relative to the form, so a move of the window or of the scroll area does not count.
    // The later checks compare with this value to show that the error line takes no space from
    // what lies below it.
    const int headerTop = header->mapTo(opened, QPoint(0, 0)).y();
    QSignalSpy saved(opened, &DocumentForm::saveFinished);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    QVERIFY(saved.wait(5000));
    // No error and an empty error are made the same here, so the data table can use "" for a save
    // that went through.
    QCOMPARE(opened->errorText().value_or(QString()), error);
    QCOMPARE(opened->findChild<QLabel*>(QStringLiteral("documentError"))->isVisible(), !error.isEmpty());
    // Showing the message moved nothing; the user's next step takes it away, and that
    // moves nothing either.
    TestSupport::settleEvents();
    QCOMPARE(header->mapTo(opened, QPoint(0, 0)).y(), headerTop);
    if (!error.isEmpty()) {
        // Changing the tab is the next step that clears the message. The same press would leave
        // the complementary tab, so the test goes back to it at the end of this block.
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab0")), Qt::LeftButton);
        QVERIFY(!opened->errorText());
        QVERIFY(!opened->findChild<QLabel*>(QStringLiteral("documentError"))->isVisible());
        TestSupport::settleEvents();
        QCOMPARE(header->mapTo(opened, QPoint(0, 0)).y(), headerTop);
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    }
    // The typed text stays (a read without a reference changes nothing); the back office
    // has the change only when it took the update.
    QCOMPARE(opened->record().text(QStringLiteral("Referencia")), QStringLiteral("REF-9"));
    QVERIFY(!opened->isBusy());
    QVERIFY(opened->findChild<QPushButton*>(QStringLiteral("documentSave"))->isEnabled());
    // Reads the document through the service, past the form, because the form keeps the typed text
    // whether or not the update was taken.
    const QList<Row> read =
        TestSupport::waitFor(m_service->query(m_workspace->session(), QStringLiteral("Document.Read"), number));
    // value(0) gives an empty row when nothing came back, so a missing document compares as not
    // stored instead of going out of range.
    QCOMPARE(read.value(0).value(u"Referencia_Externa") == u"REF-9", stored);
}

// The due date is edited on the complementary tab but checked while the main tab is shown, where
// it is locked. The message therefore has to appear on a field that cannot be typed in at that
// moment.
void TestDocumentForm::dueDateRequiredOnTheMainTab() {
    QVERIFY(enter());
    chooseDocuments();
    DocumentForm* opened = openRow(rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto")));
    QVERIFY(opened);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    // The text has the right shape, but February 2025 ends on the 28th. Checking the pattern alone
    // would let it pass.
    typeInto(opened, QStringLiteral("Data_Vencimento"), QStringLiteral("2025-02-30"));
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab0")), Qt::LeftButton);
    auto* due = opened->findChild<DocumentTextField*>(QStringLiteral("field_Data_Vencimento"));
    const int updates = requestsOf(QStringLiteral("Document.Update"));
    QSignalSpy saved(opened, &DocumentForm::saveFinished);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    // A save stopped by its checks may finish during the click itself, before wait() starts to
    // listen. The signal already caught is therefore looked at first; wait() alone would miss it
    // and time out.
    QVERIFY(!saved.isEmpty() || saved.wait(2000));
    QCOMPARE(due->errorText(), QStringLiteral("Use uma data válida (aaaa-mm-dd)"));
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    typeInto(opened, QStringLiteral("Data_Vencimento"), QString());
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab0")), Qt::LeftButton);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    // Read straight after the click, so this check relies on the field being judged at once,
    // without a request in between.
    QCOMPARE(due->errorText(), QStringLiteral("Obrigatório"));
    // Both saves ended at their checks, before anything could be sent.
    QCOMPARE(saved.size(), 2);
    TestSupport::settleEvents();
    QCOMPARE(requestsOf(QStringLiteral("Document.Update")), updates);
}

void TestDocumentForm::datePicker() {
    QVERIFY(enter());
    chooseDocuments();
    DocumentForm* opened = openRow(rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto")));
    QVERIFY(opened);
    auto* pick = opened->findChild<QToolButton*>(QStringLiteral("pick_Data_Vencimento"));
    // The picker button follows the lock of its field, so a locked date cannot be changed through
    // the calendar.
    QVERIFY(!pick->isEnabled());  // locked on the main tab
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    QVERIFY(pick->isEnabled());
    // Typed with slashes and the day first. The calendar must open on 5 March 2024; taking the
    // month first would give 3 May.
    typeInto(opened, QStringLiteral("Data_Vencimento"), QStringLiteral("05/03/2024"));
    QTest::mouseClick(pick, Qt::LeftButton);
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = opened->findChild<QDialog*>(QStringLiteral("datePicker"))) != nullptr);
    auto* calendar = dialog->findChild<QCalendarWidget*>();
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 5));
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    calendar->setSelectedDate(QDate(2024, 3, 9));
    dialog->accept();
    // Accepting writes the date into the record and into the field as year, month and day, so the
    // slashes typed before are gone: 9 March 2024 becomes 2024-03-09.
    QTRY_COMPARE(opened->record().text(QStringLiteral("Data_Vencimento")), QStringLiteral("2024-03-09"));
    QCOMPARE(opened->findChild<QLineEdit*>(QStringLiteral("edit_Data_Vencimento"))->text(),
             QStringLiteral("2024-03-09"));
    // Cancelling changes nothing.
    QTest::mouseClick(pick, Qt::LeftButton);
    // The first dialog can still exist, closed and waiting to be deleted, so being found is not
    // enough; the one used now must also be visible.
    QTRY_VERIFY((dialog = opened->findChild<QDialog*>(QStringLiteral("datePicker"))) != nullptr &&
                dialog->isVisible());
    dialog->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2024, 4, 1));
    dialog->reject();
    QTRY_VERIFY(!opened->findChild<QDialog*>(QStringLiteral("datePicker")) ||
                !opened->findChild<QDialog*>(QStringLiteral("datePicker"))->isVisible());
    // Gives a late write from the closed dialog time to arrive before the date is compared with
    // the one from before the cancel.
    TestSupport::settleEvents();
    QCOMPARE(opened->record().text(QStringLiteral("Data_Vencimento")), QStringLiteral("2024-03-09"));
}

void TestDocumentForm::newDocumentForACustomer() {
    QVERIFY(enter());
    chooseDocuments();
    const QString customer = find<NvValueList>(QStringLiteral("documentEntity"))->value().toString();
    // The answer uses the code of the customer chosen in the bar, and its other values are ones
    // the test can recognise, so the checks further down show that the form took them from this
    // read.
    m_backOffice->script(QStringLiteral("Entity.Read"),
                         rowsReply({Row{{QStringLiteral("Codigo"), customer},
                                        {QStringLiteral("Nome"), QStringLiteral("Cliente lido")},
                                        {QStringLiteral("Contribuinte"), QStringLiteral("509999990")},
                                        {QStringLiteral("Prazo_Dias"), QStringLiteral("30")}}}));
    // Picking a customer must only fill in a form. This count is compared once before the save,
    // where it has to be unchanged, and once after it.
    const int creates = requestsOf(QStringLiteral("Document.Create"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("documentNew")), Qt::LeftButton);
    DocumentSearchDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<DocumentSearchDialog*>()) != nullptr);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Escolher entidade do novo documento"));
    // The current customer is offered and selected; OK confirms it.
    QCOMPARE(dialog->rows().size(), 1);
    QVERIFY(dialog->okButton());
    // The selection can come after the row, and OK has nothing to confirm without it.
    QTRY_VERIFY(dialog->selectedRow().has_value());
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);

    QTRY_VERIFY(form() != nullptr);
    DocumentForm* created = form();
    QCOMPARE(m_workspace->recordFormKey(), QStringLiteral("document-form-new"));
    QVERIFY(created->record().isNew());
    QCOMPARE(created->record().text(QStringLiteral("Entidade")), customer);
    QCOMPARE(created->record().text(QStringLiteral("Tipo")), QStringLiteral("FT"));
    QCOMPARE(created->record().text(QStringLiteral("Serie")), QStringLiteral("2025"));
    QCOMPARE(created->record().text(QStringLiteral("Contribuinte")), QStringLiteral("509999990"));
    QCOMPARE(created->record().text(QStringLiteral("Morada")), QStringLiteral("1"));
    // The payment term in the scripted customer is 30 days, so the due date is today plus 30. From
    // 15 January, for example, it would be 14 February.
    const QDate today = QDate::currentDate();
    QCOMPARE(created->record().text(QStringLiteral("Data_Vencimento")),
             today.addDays(30).toString(QStringLiteral("yyyy-MM-dd")));
    // The list shows the label and not the code: "Fatura" for FT.
    QCOMPARE(find<NvValueList>(QStringLiteral("documentType"))->shownLabel(), QStringLiteral("Fatura"));
    // Nothing was written yet.
    QCOMPARE(requestsOf(QStringLiteral("Document.Create")), creates);
    QTRY_VERIFY(created->companyHeader().has_value());
    screenshot(QStringLiteral("document-new-1280x800"));

    // A type with its own series.
    choose(created->findChild<NvValueList*>(QStringLiteral("lookup_Tipo")), QStringLiteral("ORC"));
    // The series depend on the type and are fetched after it changes, so the first one is waited
    // for before the chosen series is looked at.
    QTRY_COMPARE(created->lists().series.value(0).code, QStringLiteral("O"));
    // The series chosen is one of the quotes' too: it stays.
    QCOMPARE(created->record().text(QStringLiteral("Serie")), QStringLiteral("2025"));
    // This choice sets up the next step: "O" belongs to the quotes, so going back to FT leaves a
    // series that is no longer offered and has to be replaced.
    choose(created->findChild<NvValueList*>(QStringLiteral("lookup_Serie")), QStringLiteral("O"));
    // Back to an invoice: "O" is not one of its series, the first one is taken.
    choose(created->findChild<NvValueList*>(QStringLiteral("lookup_Tipo")), QStringLiteral("FT"));
    QTRY_COMPARE(created->record().text(QStringLiteral("Serie")), QStringLiteral("2025"));
    typeInto(created, QStringLiteral("Referencia"), QStringLiteral("Novo pedido"));
    // The form is replaced after the create and may be deleted. A QPointer turns null then, so the
    // comparison below does not use a dangling address.
    const QPointer<DocumentForm> old(created);
    QTest::mouseClick(created->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Create")), creates + 1);
    const ReceivedRequest create = lastRequestOf(QStringLiteral("Document.Create"));
    QCOMPARE(create.content.value(u"Tipo_Documento"), QStringLiteral("FT"));
    QCOMPARE(create.content.value(u"Serie"), QStringLiteral("2025"));
    QCOMPARE(create.content.value(u"Entidade"), customer);
    // The discount was not touched and still goes out, as "0.00", unlike a blank text, which is
    // left out.
    QCOMPARE(create.content.value(u"Desconto_Geral1"), QStringLiteral("0.00"));
    QVERIFY(!create.content.contains(u"Observacoes"));  // blanks are left out of a create
    // The created document gets its own key and a fresh form.
    QTRY_VERIFY(m_workspace->recordFormKey() != QStringLiteral("document-form-new"));
    // The key is "document-form-" followed by the number, so cutting off the prefix gives the
    // number the back office assigned.
    const QString number = m_workspace->recordFormKey().mid(QStringLiteral("document-form-").size());
    QVERIFY(!number.isEmpty());
    // A new key alone does not prove a new form, so the pointer is compared as well. form() can be
    // null for a moment during the exchange and is tested first.
    QTRY_VERIFY(form() && form() != old.data());
    QTRY_VERIFY(form()->headerRead() && !form()->isBusy());
    QCOMPARE(form()->record().text(QStringLiteral("Referencia")), QStringLiteral("Novo pedido"));
    QVERIFY(!form()->record().isNew());

    // Back in the list, the new document is there.
    QTest::mouseClick(form()->findChild<QPushButton*>(QStringLiteral("recordBack")), Qt::LeftButton);
    QTRY_VERIFY(!m_workspace->hasOpenRecord());
    QTRY_VERIFY(settled());
    QTRY_VERIFY(rowOf(QStringLiteral("Documento"), number) >= 0);
}

void TestDocumentForm::secondNewIsIgnored() {
    QVERIFY(enter());
    chooseDocuments();
    auto* add = find<QPushButton>(QStringLiteral("documentNew"));
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<DocumentSearchDialog*>() != nullptr);
    // The second press comes while the first dialog is still waiting for a choice, and events are
    // then processed so that a second dialog would have time to appear before the count.
    QTest::mouseClick(add, Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(m_window->findChildren<DocumentSearchDialog*>().size(), 1);
    // Closing the dialog without a choice changes nothing, and NOVO works again.
    auto* dialog = m_window->findChild<DocumentSearchDialog*>();
    QTest::mouseClick(dialog->backButton(), Qt::LeftButton);
    // Closed can mean hidden or already deleted, so either one ends this wait. The wait further
    // down asks for the deletion itself, because a new pick can start only once the old one has
    // ended.
    QTRY_VERIFY(m_window->findChildren<DocumentSearchDialog*>().isEmpty() ||
                !m_window->findChild<DocumentSearchDialog*>()->isVisible());
    QVERIFY(!m_workspace->hasOpenRecord());
    // The closed dialog is deleted and its pick has ended.
    QTRY_VERIFY(m_window->findChildren<DocumentSearchDialog*>().isEmpty());
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<DocumentSearchDialog*>() && m_window->findChild<DocumentSearchDialog*>()->isVisible());
}

// The three rows separate a write that failed from a write that was done but could not be read
// back. Taking the second for the first would lead the user to send the same document twice.
void TestDocumentForm::saveWhoseReadFails_data() {
    QTest::addColumn<QString>("write");  // "create", "create without number", "update"
    QTest::newRow("create answered with its number, the read fails: the form takes it, no second create")
        << "create";
    QTest::newRow("create answered without a number: not confirmed, the form stays new") << "create without number";
    QTest::newRow("update saved, the read fails: said saved, the reload offered") << "update";
}

void TestDocumentForm::saveWhoseReadFails() {
    QFETCH(QString, write);
    QVERIFY(enter());
    chooseDocuments();
    // This reply is used twice when it is scripted, because two reads follow a write: the host's
    // own and then the form's. With a count of one, the second read would succeed and clear the
    // error.
    const ScriptedReply failing =
        ScriptedReply::errorRow(errorRow(QStringLiteral("Serviço indisponível."), QStringLiteral("BUSY")));
    const QString readError = QStringLiteral("Serviço indisponível.");
    if (write == u"update") {
        const int row = rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto"));
        DocumentForm* opened = openRow(row);
        QVERIFY(opened);
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
        typeInto(opened, QStringLiteral("Referencia"), QStringLiteral("REF-10"));
        // The host's read after the save and the form's own reload fail.
        m_backOffice->script(QStringLiteral("Document.Read"), failing, 2);
        QSignalSpy saved(opened, &DocumentForm::saveFinished);
        QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
        QVERIFY(saved.wait(5000));
        // The message joins two facts, that the change was saved and why it could not be read. The
        // exact text comes from DocumentSession, so a change of wording there does not break the
        // test.
        QCOMPARE(opened->errorText().value_or(QString()),
                 DocumentSession::doneButUnreadText(DocumentSession::savedText(), readError));
        QVERIFY(opened->findChild<QPushButton*>(QStringLiteral("documentRetry"))->isVisible());
        QCOMPARE(opened->record().text(QStringLiteral("Referencia")), QStringLiteral("REF-10"));
        // Compared with a plain 1, since the back office is new for this row and there was one
        // save. A retry that wrote again would make it 2.
        QCOMPARE(requestsOf(QStringLiteral("Document.Update")), 1);
        return;
    }

    QTest::mouseClick(find<QPushButton>(QStringLiteral("documentNew")), Qt::LeftButton);
    DocumentSearchDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<DocumentSearchDialog*>()) != nullptr);
    QTRY_VERIFY(dialog->selectedRow().has_value());
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QTRY_VERIFY(form() != nullptr && form()->record().isNew());
    // Held as a QPointer because the form goes away when the create is answered with a number.
    QPointer<DocumentForm> created = form();
    QTRY_VERIFY(!created->isBusy());
    const int creates = requestsOf(QStringLiteral("Document.Create"));
    if (write == u"create")
        m_backOffice->script(QStringLiteral("Document.Read"), failing, 2);
    else
        m_backOffice->script(QStringLiteral("Document.Create"),
                             rowsReply({Row{{QStringLiteral("Gravado"), QStringLiteral("1")}}}));
    QTest::mouseClick(created->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Create")), creates + 1);
    if (write != u"create") {
        QSignalSpy saved(created.data(), &DocumentForm::saveFinished);
        QTRY_VERIFY(created->errorText().has_value());
        // Without a number there is nothing to read back or to give the form as its key, so the
        // form stays new under the key "document-form-new".
        QCOMPARE(*created->errorText(), DocumentSession::createNotConfirmedText());
        QVERIFY(created->record().isNew());
        QCOMPARE(m_workspace->recordFormKey(), QStringLiteral("document-form-new"));
        return;
    }
    // The document exists: a fresh form of its number, not new, the read offered again.
    QTRY_VERIFY(m_workspace->recordFormKey() != QStringLiteral("document-form-new"));
    const QString number = m_workspace->recordFormKey().mid(QStringLiteral("document-form-").size());
    QVERIFY(!number.isEmpty());
    QTRY_VERIFY(form() && form() != created.data());
    DocumentForm* shown = form();
    // The error can be there while a read is still running, so both are waited for. Otherwise the
    // retry button might not yet be ready for the press below.
    QTRY_VERIFY(shown->errorText().has_value() && !shown->isReading());
    QCOMPARE(*shown->errorText(), readError);
    QVERIFY(!shown->record().isNew());
    QCOMPARE(shown->record().number(), number);
    // The news that the document was created is in the snack bar, while the form itself shows the
    // read error, so neither message hides the other.
    QTRY_COMPARE(find<QLabel>(QStringLiteral("snackBar"))->text(), DocumentSession::createdUnreadText(number));
    auto* retry = shown->findChild<QPushButton*>(QStringLiteral("documentRetry"));
    QVERIFY(retry->isVisible());
    // A second press creates nothing.
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("documentSave")), Qt::LeftButton);
    TestSupport::settleEvents();
    // The count is still one above the start: the form now stands for an existing document, and a
    // press on save does not send it as a new one.
    QCOMPARE(requestsOf(QStringLiteral("Document.Create")), creates + 1);
    QSignalSpy reloaded(shown, &DocumentForm::reloadFinished);
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(reloaded.wait(5000));
    QVERIFY(shown->headerRead());
    QVERIFY(!shown->errorText());
    QCOMPARE(shown->record().number(), number);
}

// A form whose document was not read holds only what the list knew. Saving it could write blanks
// over stored values, so save and the commands stay off until a read succeeds.
void TestDocumentForm::failedReadCannotSave() {
    QVERIFY(enter());
    chooseDocuments();
    const int row = rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto"));
    const QString number = m_workspace->rows().at(row).value(u"Documento");
    // The host's read and the form's own fail.
    const ScriptedReply failing =
        ScriptedReply::errorRow(errorRow(QStringLiteral("Serviço indisponível."), QStringLiteral("BUSY")));
    m_backOffice->script(QStringLiteral("Document.Read"), failing, 2);
    auto* table = find<QTableView>(QStringLiteral("moduleTable"));
    // Clicked here and not through openRow(), because the form is wanted as soon as it exists,
    // without the wait for it to be ready.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 0)).center());
    QTRY_VERIFY(form() != nullptr);
    DocumentForm* opened = form();
    auto* retry = opened->findChild<QPushButton*>(QStringLiteral("documentRetry"));
    auto* save = opened->findChild<QPushButton*>(QStringLiteral("documentSave"));
    QTRY_VERIFY(opened->errorText().has_value());
    // The button becoming usable marks the end of the form's own read. The states below are
    // checked after that, not in the middle of it.
    QTRY_VERIFY(retry->isVisible() && retry->isEnabled());
    QVERIFY(!opened->headerRead());
    QVERIFY(!save->isEnabled());
    QVERIFY(!opened->commandsEnabled());
    QCOMPARE(opened->errorText().value_or(QString()), QStringLiteral("Serviço indisponível."));
    screenshot(QStringLiteral("document-form-unread"));

    // Still unread when the retry fails too.
    m_backOffice->script(QStringLiteral("Document.Read"), failing);
    // One spy serves both retries, since wait() looks for a new signal each time and the one
    // caught earlier does not satisfy it.
    QSignalSpy reloaded(opened, &DocumentForm::reloadFinished);
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(reloaded.wait(5000));
    QVERIFY(!save->isEnabled());
    QVERIFY(retry->isVisible());

    // A read that succeeds lets it be saved.
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(reloaded.wait(5000));
    QVERIFY(opened->headerRead());
    QVERIFY(!opened->errorText());
    QVERIFY(!retry->isVisible());
    QVERIFY(save->isEnabled());
    QVERIFY(opened->commandsEnabled());
    // Notes that are filled in show that the document's full header arrived, and not just a
    // cleared error.
    QVERIFY(!opened->record().text(QStringLiteral("Observacoes")).isEmpty());
    QCOMPARE(opened->record().number(), number);
}

void TestDocumentForm::companyHeader() {
    QVERIFY(enter());
    chooseDocuments();
    DocumentForm* opened = openRow(rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto")));
    QVERIFY(opened);
    auto* header = opened->findChild<DocumentCompanyHeader*>(QStringLiteral("companyHeader"));
    QCOMPARE(header->nameText(), QStringLiteral("Norvane Demonstração, Lda."));
    // The address holds an ampersand on purpose: it must come out as written, not escaped and not
    // taken for a shortcut mark. The tax number is shown in groups of three digits.
    QCOMPARE(header->detailText(), QStringLiteral("Rua Augusta, 100 & 102\n1100-053 Lisboa\nNIF 509 999 990"));
    QCOMPARE(header->missingText(), QString());
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("recordBack")), Qt::LeftButton);
    QTRY_VERIFY(settled());

    // Scripted between the two forms. That the second one receives it shows that the company
    // header is asked for again when a form opens.
    m_backOffice->script(QStringLiteral("Company.Header"), rowsReply({}));
    DocumentForm* again = openRow(rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto")));
    QVERIFY(again);
    header = again->findChild<DocumentCompanyHeader*>(QStringLiteral("companyHeader"));
    QCOMPARE(header->missingText(), QStringLiteral("Cabeçalho da empresa não recebido."));
    // An empty answer ends the waiting. Without that, the form would look as if the header were
    // still on its way, next to a message that it did not come.
    QVERIFY(!header->isWaiting());
}

void TestDocumentForm::finishedDocumentCannotSave() {
    QVERIFY(enter());
    chooseDocuments();
    const int row = rowOf(QStringLiteral("Estado"), QStringLiteral("Anulado"));
    QVERIFY(row >= 0);
    DocumentForm* opened = openRow(row);
    QVERIFY(opened);
    QVERIFY(opened->headerRead());
    QCOMPARE(opened->record().text(QStringLiteral("Estado")), QStringLiteral("Anulado"));
    QVERIFY(!opened->findChild<QPushButton*>(QStringLiteral("documentSave"))->isEnabled());
    // A document that can no longer be saved must still let the user go back to the list.
    QVERIFY(opened->findChild<QPushButton*>(QStringLiteral("recordBack"))->isEnabled());
}

// A customer the user cleared stays cleared through a search and a document opened and
// closed: the list shows every customer's documents that match, and the bar shows no
// customer.
void TestDocumentForm::clearedCustomerStaysCleared() {
    QVERIFY(enter());
    chooseDocuments();
    auto* customer = find<NvValueList>(QStringLiteral("documentEntity"));
    QVERIFY(customer->value().isValid());  // the first customer, chosen on entering
    // Created before the click, so the load that the click starts cannot end unseen.
    QSignalSpy loaded(m_workspace.data(), &WorkspaceScreen::loadFinished);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("documentClearEntity")), Qt::LeftButton);
    QVERIFY(loaded.wait(5000));
    QTRY_VERIFY(settled());
    QVERIFY(!customer->value().isValid());
    // value() gives an empty text for a missing field, so this holds when the request leaves the
    // customer out.
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Query")).content.value(u"Entidade"), QString());
    // A document of another customer, found by its number.
    QVERIFY(!m_workspace->rows().isEmpty());
    // The last row is taken because the cleared list covers several customers and the first rows
    // may belong to the one that was chosen before.
    const QString number = m_workspace->rows().last().value(u"Documento");
    TestSupport::typeText(find<QLineEdit>(QStringLiteral("searchField")), number);
    // The number is typed key by key and a search may go out for part of it, so the wait is for a
    // request with the whole number.
    QTRY_VERIFY(lastRequestOf(QStringLiteral("Document.Query")).content.value(u"Query") == number);
    QTRY_VERIFY(settled());
    const int row = rowOf(QStringLiteral("Documento"), number);
    QVERIFY(row >= 0);
    DocumentForm* opened = openRow(row);
    QVERIFY(opened);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("recordBack")), Qt::LeftButton);
    QTRY_VERIFY(!m_workspace->hasOpenRecord());
    QTRY_VERIFY(settled());
    QTRY_VERIFY(rowOf(QStringLiteral("Documento"), number) >= 0);
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Query")).content.value(u"Entidade"), QString());
    // Looked up again after the form has been open, in case the bar was built anew in the
    // meantime.
    customer = find<NvValueList>(QStringLiteral("documentEntity"));
    QVERIFY(!customer->value().isValid());
    QVERIFY(!find<QToolButton>(QStringLiteral("documentClearEntity"))->isVisible());
}

// The header names the document and its state; what the state refuses is disabled and
// says why.
void TestDocumentForm::stateGatesTheControls_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("changeRefusal");  // tooltip of GRAVAR, FINALIZAR and the lines
    QTest::addColumn<QString>("cancelRefusal");  // tooltip of ANULAR
    QTest::newRow("open: everything") << "Aberto" << "" << "";
    QTest::newRow("closed: no save, no close, no line changes; cancel stays")
        << "Fechado" << "Documento fechado: já não pode ser alterado." << "";
    QTest::newRow("cancelled: not even a second cancel")
        << "Anulado" << "Documento anulado: já não pode ser alterado." << "Documento já anulado.";
}

void TestDocumentForm::stateGatesTheControls() {
    QFETCH(QString, state);
    QFETCH(QString, changeRefusal);
    QFETCH(QString, cancelRefusal);
    QVERIFY(enter());
    chooseDocuments();
    // An open document of the list, read back in the state of the row.
    const int row = rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto"));
    QVERIFY(row >= 0);
    const QString number = m_workspace->rows().at(row).value(u"Documento");
    // A copy of the stored document with another state, used only for the scripted reads. The list
    // goes on saying "Aberto", so the form can follow the state only from its own read.
    Row stored = ErpDocumentStore::document(*m_backOffice, number);
    stored.insert(QStringLiteral("Estado"), state);
    // The count is far above the reads this test makes, so the host's read and the form's own read
    // both see the changed state.
    m_backOffice->script(QStringLiteral("Document.Read"), rowsReply({stored}), 100);
    DocumentForm* opened = openRow(row);
    QVERIFY(opened);
    QTRY_COMPARE(opened->findChild<QTableView*>(QStringLiteral("documentLinesTable"))->model()->rowCount(), 1);
    auto* title = opened->findChild<QLabel*>(QStringLiteral("documentTitle"));
    QVERIFY(title->isVisible());
    QCOMPARE(title->text(), QStringLiteral("Documento ") + number + QStringLiteral(" · ") + state);
    screenshot(QStringLiteral("document-form-") + state);

    // The table gives one text for both purposes: no refusal means the control is enabled, and a
    // refusal is the tooltip expected on the disabled one.
    const bool changes = changeRefusal.isEmpty();
    for (const char* name : {"documentSave", "documentClose", "createLine", "pickInlineProduct"}) {
        auto* button = opened->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QCOMPARE(button->isEnabled(), changes);
        // In the open state these four may carry a tooltip of their own, so the text is compared
        // only when there is a refusal.
        if (!changes)
            QCOMPARE(button->toolTip(), changeRefusal);
    }
    // These two do have a fixed tooltip while enabled. The refusal takes its place when the state
    // forbids changes, and it must come back when the state allows them.
    for (const char* name : {"editLine", "deleteLine"}) {
        auto* button = opened->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QCOMPARE(button->isEnabled(), changes);
        // Wrapped in QByteArray so that the names are compared by content; two plain character
        // pointers would be compared by address.
        QCOMPARE(button->toolTip(), changes ? QString(name == QByteArray("editLine") ? "Editar linha" : "Eliminar linha")
                                            : changeRefusal);
    }
    QCOMPARE(opened->findChild<QLineEdit*>(QStringLiteral("edit_LinhaProduto"))->isReadOnly(), !changes);
    auto* cancel = opened->findChild<QPushButton*>(QStringLiteral("documentCancel"));
    // Cancelling has its own rule: a closed document refuses changes but can still be cancelled,
    // so this button does not follow the "changes" flag.
    QCOMPARE(cancel->isEnabled(), cancelRefusal.isEmpty());
    QCOMPARE(cancel->toolTip(), cancelRefusal);
    if (changes)
        return;
    // A click on a disabled line action asks nothing and sends nothing.
    const int updates = requestsOf(QStringLiteral("Document.Update"));
    // Deleting a line would normally lead to a question or an update, so both are looked for after
    // the events have been processed.
    QTest::mouseClick(opened->findChild<QToolButton*>(QStringLiteral("deleteLine")), Qt::LeftButton);
    TestSupport::settleEvents();
    QVERIFY(!m_window->findChild<QMessageBox*>());
    QCOMPARE(requestsOf(QStringLiteral("Document.Update")), updates);
}

// At 1024x768 every control of the form lies inside the window and every caption shows
// whole: the form wraps (what is below is reached by scrolling down).
void TestDocumentForm::fitsASmallScreen_data() {
    // The same checks run on three layouts, since the tabs and the new form show different
    // controls and each could be the one that is too wide.
    QTest::addColumn<QString>("what");
    QTest::newRow("an open document's lines") << "main";
    QTest::newRow("its complementary data") << "complementary";
    QTest::newRow("a new document") << "new";
}

void TestDocumentForm::fitsASmallScreen() {
    QFETCH(QString, what);
    QVERIFY(enter(QSize(1024, 768)));
    chooseDocuments();
    DocumentForm* opened = nullptr;
    if (what == u"new") {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("documentNew")), Qt::LeftButton);
        DocumentSearchDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<DocumentSearchDialog*>()) != nullptr);
        QTRY_VERIFY(dialog->selectedRow().has_value());
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QTRY_VERIFY((opened = form()) != nullptr);
        QTRY_VERIFY(opened->companyHeader().has_value());
    } else {
        opened = openRow(rowOf(QStringLiteral("Estado"), QStringLiteral("Aberto")));
        QVERIFY(opened);
        QTRY_COMPARE(opened->findChild<QTableView*>(QStringLiteral("documentLinesTable"))->model()->rowCount(), 1);
        if (what == u"complementary")
            QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentTab2")), Qt::LeftButton);
    }
    // Positions and widths are correct only after the layouts have run for the tab just shown.
    TestSupport::settleEvents();
    screenshot(QStringLiteral("document-form-1024x768-") + what);
    // What the record's scroll area shows of the form.
    auto* scroll = find<QScrollArea>(QStringLiteral("recordScroll"));
    QVERIFY(scroll);
    // Both edges are in window coordinates, as are the widgets below. Despite its name, "width"
    // holds the right limit: a viewport starting at 24 and 976 wide gives 1000.
    const int left = scroll->viewport()->mapTo(m_window.get(), QPoint(0, 0)).x();
    const int width = left + scroll->viewport()->width();
    for (QWidget* widget : opened->findChildren<QWidget*>()) {
        // Skips what sits on a hidden tab. What is merely scrolled out of view still counts as
        // visible, so controls further down are checked too.
        if (!widget->isVisibleTo(m_window.get()) ||
            !(qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
              qobject_cast<NvValueList*>(widget) || qobject_cast<QLabel*>(widget)))
            continue;
        // Inside a table's cell, the cell is what must be inside.
        const QRect shown(widget->mapTo(m_window.get(), QPoint(0, 0)), widget->size());
        const QByteArray name = widget->objectName().toUtf8() + ' ' + widget->metaObject()->className();
        // Only the sides are checked, because scrolling down is allowed. QRect::right() is the
        // last pixel inside, one less than left plus width, so the comparison with the limit is
        // strict: with a limit of 1000 the last allowed pixel is 999.
        QVERIFY2(shown.left() >= left && shown.right() < width, name.constData());
        // A label that wraps may be narrower than its text, and one with a tooltip can show the
        // whole text there, so both are left out. The others must be at least as wide as their
        // text in their own font.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap() && !label->text().isEmpty() &&
                                                        label->toolTip().isEmpty())
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), name.constData());
        if (auto* button = qobject_cast<QPushButton*>(widget); button && !button->text().isEmpty())
            QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text()), name.constData());
    }
    // The table is visible on the main tab only. There, the right edge of each column has to stay
    // within the viewport, so that no column needs scrolling sideways.
    if (auto* lines = opened->findChild<QTableView*>(QStringLiteral("documentLinesTable")); lines && lines->isVisible()) {
        for (int column = 0; column < lines->model()->columnCount(); ++column)
            QVERIFY(lines->columnViewportPosition(column) + lines->columnWidth(column) <= lines->viewport()->width());
    }
}

// Creates the application object and runs the slots. The generated .moc file is included below
// because a class with Q_OBJECT is declared in this .cpp, and without it the class would not link.
QTEST_MAIN(TestDocumentForm)
#include "tst_document_form.moc"
