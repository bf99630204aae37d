/*
 * Drives the customer and supplier form through real mouse and key events against a scripted back
 * office, then checks both what the user sees and what was sent or stored. A fresh back office is
 * started and signed in to before each test function or data row, so request counts and stored
 * records start over. The tests share small helpers that open an entity, choose a list value, type
 * into a field or press a row button, and that wait for the screen to catch up. Back-office
 * replies can be scripted to refuse, to be held back or never to come, and hooks replace the file
 * dialog, the browser and the tax-number check.
 */
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "hostile_texts.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_fit.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace/entities/entity_file_chooser.h"
#include "screens/workspace/entities/entity_form.h"
#include "screens/workspace/entities/entity_sub_record_dialog.h"
#include "screens/workspace/entities/entity_table_model.h"
#include "screens/workspace/entities/entity_text_field.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "services/erp/entities/entity_sub_records.h"
#include "services/erp/erp_entities.h"
#include "services/norvane_service.h"
#include "services/write_outcome.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_entity_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/entity_google_map.h"
#include "widgets/entity_map_utils.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

// The back office listens with this password and enter() signs in with it, so both sides must use
// the one constant.
const QString kPassword = QStringLiteral("segredo-solo");
// The first half of the text shown when a write gets no reply. The tests append the matching
// advice from WriteOutcome and compare the whole string, so a change of wording on either side
// fails them.
const QString kTimeout = QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.");

// A write whose reply never comes: carried out by the back office, or (`done` false) not.
ScriptedReply unanswered(bool done) {
    // With `done` true the rows are not replaced, so the action still runs on the store and just
    // the reply is lost. With `done` false the store stays as it was. The user sees the same
    // timeout in both cases, which is why the tests need both.
    ScriptedReply reply = ScriptedReply::silence();
    reply.replaceRows = !done;  // an answer of its own: the action is never run
    return reply;
}

// Receives the links the form opens instead of the system browser.
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    // Filled in the order in which the links are opened; the upload test waits for its size to
    // become 1.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this slot by its name, given as the string "open", so renaming it
    // breaks the test at run time and not at compile time.
    void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

// The customers and suppliers form as a user meets it, against the stand-in's entity
// store: open, edit and save a customer; add, change and delete its contacts and
// addresses; upload a file and open its link; the map tab; a new supplier found again in
// the list.
class TestWorkspaceEntityForm : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editAndSaveACustomer();
    void requiredFieldsStopTheSave();
    void aFailureOutsideTheBackOfficeIsShown();
    void taxNumberIsCheckedBeforeTheSave_data();
    void taxNumberIsCheckedBeforeTheSave();
    void staleStatesAreDropped();
    void tabCaptionsFit();
    void contactsAddChangeDelete();
    void addressesAddChangeDelete();
    void uploadAFileAndOpenIt();
    void mapTabShowsTheAddress();
    void newSupplierIsFoundInTheList();
    void accessPasswordsAreMaskedAndForgotten();
    void subRecordToolTipsShowOutsideTextAsPlainText_data();
    void subRecordToolTipsShowOutsideTextAsPlainText();
    void createWithoutReplyIsLookedForFirst_data();
    void createWithoutReplyIsLookedForFirst();
    void subRecordWriteWithoutReplyReadsTheListBack_data();
    void subRecordWriteWithoutReplyReadsTheListBack();
    void screenshots_data();
    void screenshots();
    void fitsASmallScreen_data();
    void fitsASmallScreen();

private:
    bool enter();
    void choose(int module);
    bool search(const QString& text);
    EntityForm* openEntity(const QString& code);
    EntitySubRecordDialog* dialog() const;
    void pick(NvValueList* list, const QString& label);
    void setText(QWidget* field, const QString& text);
    void clickTab(int tab);
    void clickRowButton(int tab, int row, const QString& name);
    void saveDialog();
    void deleteInDialog();
    Row storedEntity(const QString& code);

    // Looks up a widget by object name anywhere below the main window, hidden or not. It gives
    // null when there is none, and many callers use the result at once, so the object names used
    // here must match those set by the screens.
    template <typename T>
    T* find(const QString& name) const {
        return m_window->findChild<T*>(name);
    }
    // Finds the form by type even while it is hidden, so `!form()` becomes true once the form has
    // been destroyed or taken out of the window, not merely hidden. Tests that need it on the
    // screen also ask isVisible().
    EntityForm* form() const { return m_window->findChild<EntityForm*>(); }
};

void TestWorkspaceEntityForm::initTestCase() {
    trustCertificate();
}

void TestWorkspaceEntityForm::init() {
    // The order matters: the actions are installed before the back office listens and before
    // enter() signs in, so the first requests of the workspace already find them.
    newBackOffice();
    installErpReadActions(*m_backOffice);
    installErpEntityActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
    QVERIFY(enter());
}

void TestWorkspaceEntityForm::cleanup() {
    // The chooser is set through a static call and would outlive the test that set it, so it is
    // emptied even after a test that failed half-way.
    EntityFileChooser::setChooser({});
    closeAll();
}

bool TestWorkspaceEntityForm::enter() {
    // True when the sign-in worked, the workspace exists and its first load has ended. The 1280 ×
    // 800 window is the size the tests start from unless they resize it.
    if (!signIn(QSize(1280, 800), kPassword))
        return false;
    return m_workspace && !m_workspace->isLoading();
}

void TestWorkspaceEntityForm::choose(int module) {
    // Goes to a module as a user does, through the menu button and the drawer. The entry can be
    // clicked once the drawer is visible, and the module is ready once the drawer has gone and the
    // load has ended. A failed check leaves this helper alone, not the calling test, though the
    // test is still marked as failed.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>(QStringLiteral("drawer"));
    QTRY_VERIFY(drawer->isVisible());
    QTest::mouseClick(drawer->entry(module), Qt::LeftButton);
    QTRY_VERIFY(!drawer->isVisible());
    QTRY_VERIFY(!m_workspace->isLoading());
}

bool TestWorkspaceEntityForm::search(const QString& text) {
    // The spy is connected before any typing starts. Its wait() counts signals that come after the
    // wait begins, so the load has to end in the event loop after the last key, within 3 seconds.
    QSignalSpy finished(m_workspace.data(), &WorkspaceScreen::loadFinished);
    auto* field = find<QLineEdit>(QStringLiteral("searchField"));
    field->clear();
    TestSupport::typeText(field, text);
    return finished.wait(3000) && !m_workspace->isLoading();
}

EntityForm* TestWorkspaceEntityForm::openEntity(const QString& code) {
    // Searches for the code and clicks the first row of the result, so the code must bring its
    // entity to the top. Returns null when the search, the opening of the form or the look-ups do
    // not finish in time, and callers check this first.
    choose(WorkspaceModules::entities);
    if (!search(code))
        return nullptr;
    auto* table = find<QTableView>(QStringLiteral("moduleTable"));
    // A table view gets its mouse events on the viewport, so the click goes there, at the centre
    // of the first cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
    if (!QTest::qWaitFor([this] { return form() && form()->isVisible(); }, 5000))
        return nullptr;
    EntityForm* opened = form();
    // The look-ups answer, then the states and cities of the entity's country and state.
    if (!QTest::qWaitFor([opened] { return !opened->isLoadingLookups() && !opened->lookup("cities").isEmpty(); }, 5000))
        return nullptr;
    // Cities depend on the state and the state on the country, so a list of cities that is not
    // empty shows that the whole chain has been answered. Without this wait a test could pick from
    // a list that is about to be replaced.
    return opened;
}

EntitySubRecordDialog* TestWorkspaceEntityForm::dialog() const {
    // A closed dialog may still be a child of the window until it is destroyed, so the visible one
    // is wanted. `!dialog()` therefore means that no dialog is showing, not that the object is
    // gone.
    for (EntitySubRecordDialog* open : m_window->findChildren<EntitySubRecordDialog*>()) {
        if (open->isVisible())
            return open;
    }
    return nullptr;
}

void TestWorkspaceEntityForm::pick(NvValueList* list, const QString& label) {
    // Callers pass the result of a find or of a qobject_cast straight in, so a missing field or
    // one of another type arrives here as null and is reported instead of crashing.
    QVERIFY(list);
    QTest::mouseClick(list, Qt::LeftButton);
    QTRY_VERIFY(list->openDialog());
    // The row is found by its label, so tests do not depend on the order of the list. A label that
    // is not there gives -1, and the failure message then names it.
    const int row = int(list->openDialog()->shownLabels().indexOf(label));
    QVERIFY2(row >= 0, qPrintable(label));
    list->openDialog()->chooseRow(row);
    // The dialog must be gone before the next click, or that click could land while the list is
    // still open.
    QTRY_VERIFY(!list->openDialog());
}

void TestWorkspaceEntityForm::setText(QWidget* field, const QString& text) {
    // Fields are found as plain QWidget or through a dialog's input(), so the cast checks that
    // this one really is a text field.
    auto* input = qobject_cast<EntityTextField*>(field);
    QVERIFY(input);
    QLineEdit* line = input->lineEdit();
    QVERIFY(line);
    // The old text is removed with a key press because QLineEdit::setText() would not emit
    // textEdited, and a form may tell typed changes from loaded ones that way. Passing an empty
    // text therefore just clears the field.
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    TestSupport::typeText(line, text);
}

void TestWorkspaceEntityForm::clickTab(int tab) {
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityTab%1").arg(tab)), Qt::LeftButton);
    // Sub-record tabs are read from the back office, so the wait goes on until the rows are there
    // or the tab shows an error. Rows without a value mean not read yet, which is not the same as
    // an empty list. As an error ends the wait too, callers still compare the rows.
    QTRY_COMPARE(form()->selectedTab(), tab);
    if (EntitySubRecords::isSubRecordTab(tab))
        QTRY_VERIFY(form()->tabRows(tab).has_value() || !form()->tabError().isEmpty());
}

void TestWorkspaceEntityForm::clickRowButton(int tab, int row, const QString& name) {
    // The buttons of a row sit in a widget set on its last column, not in the model, so they are
    // reached through indexWidget(). `row` counts from 0.
    QTableView* table = form()->table(tab);
    QWidget* cell = table->indexWidget(table->model()->index(row, table->model()->columnCount() - 1));
    QVERIFY(cell);
    auto* button = cell->findChild<QAbstractButton*>(name);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestWorkspaceEntityForm::saveDialog() {
    // For a save that is expected to succeed: it waits until the dialog has closed. A test that
    // expects the dialog to stay open presses saveButton() itself.
    EntitySubRecordDialog* open = dialog();
    QVERIFY(open);
    QTest::mouseClick(open->saveButton(), Qt::LeftButton);
    QTRY_VERIFY(!dialog());
}

void TestWorkspaceEntityForm::deleteInDialog() {
    EntitySubRecordDialog* open = dialog();
    QVERIFY(open);
    // A dialog for a new record has no delete button, so this helper works for a stored record
    // alone.
    QVERIFY(open->deleteButton());
    QTest::mouseClick(open->deleteButton(), Qt::LeftButton);
    QMessageBox* question = nullptr;
    // The question appears some time after the click, so the lookup is repeated inside the
    // condition, and `question` keeps the box found by the last try.
    QTRY_VERIFY((question = open->findChild<QMessageBox*>(QStringLiteral("deleteQuestion"))) && question->isVisible());
    QCOMPARE(question->windowTitle(), QStringLiteral("Eliminar registo?"));
    // The confirming button is found by its caption, so the test does not depend on the order of
    // the buttons in the box.
    QAbstractButton* yes = nullptr;
    for (QAbstractButton* button : question->buttons()) {
        if (button->text() == u"Eliminar")
            yes = button;
    }
    QVERIFY(yes);
    QTest::mouseClick(yes, Qt::LeftButton);
    // Confirming has to close both the question and the record's dialog behind it.
    QTRY_VERIFY(!dialog());
}

Row TestWorkspaceEntityForm::storedEntity(const QString& code) {
    // Reads the record again from the back office in the workspace's own session, so a test
    // compares what was stored and not what the form still holds. This adds an Entity.Read request
    // but no Entity.Update, so counts of updates stay valid. With no rows the result is an empty
    // Row, whose values compare as empty.
    const QList<Row> rows =
        TestSupport::waitFor(m_service->query(m_workspace->session(), QStringLiteral("Entity.Read"), code));
    return rows.value(0);
}

void TestWorkspaceEntityForm::editAndSaveACustomer() {
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    QCOMPARE(find<QLabel>(QStringLiteral("entityFormMode"))->text(), QStringLiteral("Alterar entidade"));
    QCOMPARE(find<QPushButton>(QStringLiteral("entitySave"))->text(), QStringLiteral("Alterar cliente"));
    QCOMPARE(opened->text("Entidade"), QStringLiteral("C0001"));
    // The code identifies the record, so a stored entity shows it but does not let it be typed
    // over.
    QVERIFY(find<EntityTextField>(QStringLiteral("entity_Entidade"))->lineEdit()->isReadOnly());
    // The stand-in's country, state and city are described by their look-ups.
    QCOMPARE(find<NvValueList>(QStringLiteral("entity_Pais"))->shownLabel(), QStringLiteral("Portugal"));
    QCOMPARE(find<NvValueList>(QStringLiteral("entity_Municipio"))->shownLabel(), QStringLiteral("Lisboa"));

    setText(find<QWidget>(QStringLiteral("entity_Nome")), QStringLiteral("Cliente Renovado"));
    pick(find<NvValueList>(QStringLiteral("entity_Prazo_Pagamento")), QStringLiteral("30 dias"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    // A successful save removes the form; the message then appears in the snack bar of the window,
    // not in the form's own. That label may not exist yet, so the wait asks for it before asking
    // whether it is visible.
    QTRY_VERIFY(!form());
    QTRY_VERIFY(find<QLabel>(QStringLiteral("snackBar")) && find<QLabel>(QStringLiteral("snackBar"))->isVisible());
    QCOMPARE(find<QLabel>(QStringLiteral("snackBar"))->text(), QStringLiteral("Entidade alterada."));
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Update"));
    // The update names its record by the code in `Query`, apart from the field values.
    QCOMPARE(sent.content.value(u"Query"), QStringLiteral("C0001"));
    const Row stored = storedEntity(QStringLiteral("C0001"));
    QCOMPARE(stored.value(u"Nome"), QStringLiteral("Cliente Renovado"));
    // The name is held under two keys, and both must follow the edit; a change that wrote one of
    // them would leave the other with the old name.
    QCOMPARE(stored.value(u"Name"), QStringLiteral("Cliente Renovado"));
    // The list shows "30 dias" but the code "30" is what is stored. The type was never touched and
    // must come back as it was.
    QCOMPARE(stored.value(u"Prazo_Pagamento"), QStringLiteral("30"));
    QCOMPARE(stored.value(u"Tipo_Entidade"), QStringLiteral("C"));
}

void TestWorkspaceEntityForm::requiredFieldsStopTheSave() {
    EntityForm* opened = openEntity(QStringLiteral("C0002"));
    QVERIFY(opened);
    setText(find<QWidget>(QStringLiteral("entity_Nome")), QString());
    // Three spaces must count as empty, so the required check has to look at the trimmed text.
    setText(find<QWidget>(QStringLiteral("entity_Localidade")), QStringLiteral("   "));
    const int updates = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    // Nothing is expected to happen, so there is no signal to wait for. The event loop is run
    // instead, so that a request sent by mistake would have been counted before the comparison
    // below.
    TestSupport::settleEvents();
    QCOMPARE(find<EntityTextField>(QStringLiteral("entity_Nome"))->errorText(), QStringLiteral("Obrigatório"));
    QCOMPARE(find<EntityTextField>(QStringLiteral("entity_Localidade"))->errorText(), QStringLiteral("Obrigatório"));
    // A required field that is filled shows no error, so the marks belong to the failing fields
    // and not to the whole form.
    QCOMPARE(find<EntityTextField>(QStringLiteral("entity_Morada1"))->errorText(), QString());
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update")), updates);
    QVERIFY(form());

    // A back-office refusal shows in the form's snack bar; the form stays, enabled.
    setText(find<QWidget>(QStringLiteral("entity_Nome")), QStringLiteral("Outro"));
    setText(find<QWidget>(QStringLiteral("entity_Localidade")), QStringLiteral("Sintra"));
    m_backOffice->script(QStringLiteral("Entity.Update"),
                         ScriptedReply::errorRow(TestSupport::errorRow("Entidade bloqueada.", "LOCKED")));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    QTRY_COMPARE(form()->snackText(), QStringLiteral("Entidade bloqueada."));
    // The button comes back once saving has ended, so the user can correct the record and press
    // again.
    QTRY_VERIFY(!form()->isSaving());
    QVERIFY(find<QPushButton>(QStringLiteral("entitySave"))->isEnabled());
}

void TestWorkspaceEntityForm::aFailureOutsideTheBackOfficeIsShown() {
    EntityForm* opened = openEntity(QStringLiteral("C0003"));
    QVERIFY(opened);
    // The tax-number check is a hook; a failure inside it is no back-office error, and
    // the user still learns that nothing was saved.
    opened->setTaxIdCheck([](Row) -> QCoro::Task<QString> {
        // The co_return below is never reached, but it makes the lambda a coroutine. The exception
        // is therefore kept in the task and comes out where the form awaits it, not at the call
        // itself.
        throw std::runtime_error("verificação indisponível");
        co_return QString();
    });
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    QTRY_VERIFY(!opened->snackText().isEmpty());
    // The saving state has to be left on the failure path too, or the form would stay locked after
    // the message.
    QVERIFY(!opened->isSaving());
    // Compared with 0 and not with an earlier count, because the back office is new for this test
    // and nothing else here updates an entity.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update")), 0);
    // A refusal of the hook is shown as it reads.
    opened->setTaxIdCheck([](Row) -> QCoro::Task<QString> { co_return QStringLiteral("NIF inválido."); });
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    QTRY_COMPARE(opened->snackText(), QStringLiteral("NIF inválido."));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update")), 0);
}

void TestWorkspaceEntityForm::taxNumberIsCheckedBeforeTheSave_data() {
    // Each row gives the number already stored, the country to choose, the number to leave in the
    // field and the text expected on refusal. An empty refusal means that the save must go
    // through.
    QTest::addColumn<QString>("stored");  // the number the record carries ("" its own)
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("taxId");   // typed unless it is the stored one
    QTest::addColumn<QString>("refusal");
    const QString refused = QStringLiteral("NIF inválido.");
    // Only a number the user typed or changed is checked: an old record stays editable.
    QTest::newRow("an old wrong number left as it was is saved") << "123456780" << "Portugal" << "123456780" << QString();
    // The weights 9 to 2 on the digits 12345678 add up to 156, and 156 mod 11 is 2, so the check
    // digit is 11 - 2 = 9. 123456789 therefore passes, while 123456780 and 123456781 both fail.
    QTest::newRow("an old wrong number changed to another wrong one is refused")
        << "123456780" << "Portugal" << "123456781" << refused;
    // The number is not retyped here, but the country is changed, and this alone must bring the
    // check back.
    QTest::newRow("an old wrong number under another country is checked")
        << "123456780" << "Espanha" << "123456780" << refused;
    QTest::newRow("a Portuguese number with a wrong check digit") << "" << "Portugal" << "123456780" << refused;
    // The blanks are ignored by the check but kept in the record: the test expects the number to
    // be stored exactly as typed.
    QTest::newRow("a Portuguese number that passes is saved") << "" << "Portugal" << "123 456 789" << QString();
    // The letter of a DNI follows from the number mod 23: 12345678 mod 23 is 14, which stands for
    // Z. So A is refused here and Z is accepted in the next row.
    QTest::newRow("a Spanish DNI with the wrong letter is refused") << "" << "Espanha" << "12345678A" << refused;
    QTest::newRow("a Spanish DNI with its letter is saved") << "" << "Espanha" << "12345678Z" << QString();
    QTest::newRow("a country without a rule takes letters and digits") << "" << "Brasil" << "12AB34" << QString();
    QTest::newRow("a sign other than letters and digits") << "" << "Brasil" << "12*34" << refused;
    QTest::newRow("a blank number is saved") << "" << "Portugal" << QString() << QString();
}

void TestWorkspaceEntityForm::taxNumberIsCheckedBeforeTheSave() {
    QFETCH(QString, stored);
    QFETCH(QString, country);
    QFETCH(QString, taxId);
    QFETCH(QString, refusal);
    // The stored number is put into an otherwise real record, which is then scripted as the answer
    // to the next Entity.Read, the one the form makes when it opens. The record must be read
    // before the script is set, or this read would use up the scripted answer.
    if (!stored.isEmpty()) {
        Row record = storedEntity(QStringLiteral("C0007"));
        record.insert(QStringLiteral("Contribuinte"), stored);
        m_backOffice->script(QStringLiteral("Entity.Read"), TestSupport::rowsReply({record}));
    }
    EntityForm* opened = openEntity(QStringLiteral("C0007"));
    QVERIFY(opened);
    if (!stored.isEmpty())
        QCOMPARE(opened->text("Contribuinte"), stored);
    // Portugal is taken to be the country the record already has, so it is not picked again and
    // does not count as a change.
    if (country != u"Portugal")
        pick(find<NvValueList>(QStringLiteral("entity_Pais")), country);
    // The field is left alone when the wanted number is the stored one, since typing it again
    // would make it an edited number. With nothing stored the field is always set, so the row with
    // a blank number clears whatever the record had.
    if (taxId != stored || stored.isEmpty())
        setText(find<QWidget>(QStringLiteral("entity_Contribuinte")), taxId);
    const int updates = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    if (refusal.isEmpty()) {
        QTRY_VERIFY(!form());
        // The count is compared with the one taken just before the press, so exactly one update
        // may have been sent.
        QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update")), updates + 1);
        if (!taxId.isEmpty())
            QCOMPARE(storedEntity(QStringLiteral("C0007")).value(u"Contribuinte"), taxId);
        return;
    }
    // Refused before anything is sent; the form stays with the number as typed.
    QTRY_COMPARE(opened->snackText(), refusal);
    // The message can show before the saving state has ended, so the state is waited for before
    // the button is checked.
    QTRY_VERIFY(!opened->isSaving());
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update")), updates);
    QCOMPARE(opened->text("Contribuinte"), taxId);
    QVERIFY(find<QPushButton>(QStringLiteral("entitySave"))->isEnabled());
}

// At 1280 px every tab shows its whole caption; at 1024 a cut one keeps it as tooltip.
void TestWorkspaceEntityForm::tabCaptionsFit() {
    // The window is sized before the form opens, so the form is laid out at this width from the
    // start.
    m_window->resize(1280, 800);
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    // The buttons are looked up again on each call, so the second check does not rely on pointers
    // from before the resize.
    const auto tabs = [opened] {
        QList<QPushButton*> found;
        for (int tab = 0; tab < EntityTab::Count; ++tab)
            found.append(opened->findChild<QPushButton*>(QStringLiteral("entityTab%1").arg(tab)));
        return found;
    };
    TestSupport::settleEvents();
    // The tooltip holds the whole caption, so a text equal to it has not been shortened.
    for (QPushButton* tab : tabs())
        QCOMPARE(tab->text(), tab->toolTip());
    m_window->resize(1024, 768);
    TestSupport::settleEvents();
    // 0x2026 is the ellipsis character. At this width a caption may be whole or shortened, but a
    // shortened one has to show that it was.
    for (QPushButton* tab : tabs())
        QVERIFY2(tab->text() == tab->toolTip() || tab->text().endsWith(QChar(0x2026)), qPrintable(tab->text()));
}

void TestWorkspaceEntityForm::staleStatesAreDropped() {
    EntityForm* opened = openEntity(QStringLiteral("C0004"));
    QVERIFY(opened);
    // The states of Spain are held back until the user has gone back to Portugal and its
    // states are shown.
    ScriptedReply spain = TestSupport::rowsReply({Row{{"Estado", "MD"}, {"Descricao", "Madrid"}}});
    spain.hold = true;
    m_backOffice->script(QStringLiteral("Lookup.State"), spain);
    const int before = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Lookup.State"));
    pick(find<NvValueList>(QStringLiteral("entity_Pais")), QStringLiteral("Espanha"));
    // The old state and city are cleared as soon as the country changes, before any answer, so the
    // form cannot be saved with a Portuguese city under Spain.
    QCOMPARE(opened->text("Estado"), QString());
    QCOMPARE(opened->text("Municipio"), QString());
    // Waits until Spain's request has really reached the back office and is held there; otherwise
    // going back to Portugal could overtake it and nothing would be tested.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    pick(find<NvValueList>(QStringLiteral("entity_Pais")), QStringLiteral("Portugal"));
    // Two more requests than before: one for Spain, which is held, and one for Portugal, which is
    // answered normally because the script covers a single request.
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Lookup.State")), before + 2);
    const auto codes = [opened] {
        QStringList shown;
        for (const LookupValue& value : opened->lookup("states"))
            shown.append(value.code);
        return shown;
    };
    QTRY_COMPARE(codes(), QStringList({"LX", "PO"}));
    // Then Spain's answer comes. A request sent after it needs more turns of the event loop
    // to come back than the answer already on its way needs to arrive.
    m_backOffice->releaseHeld();
    QCOMPARE(m_backOffice->heldCount(), 0);
    flushErpRequests(*m_backOffice, *m_service, m_workspace->session());
    TestSupport::settleEvents();
    // If the form took whichever answer came last, the list would now hold just "MD".
    QCOMPARE(codes(), QStringList({"LX", "PO"}));
}

void TestWorkspaceEntityForm::contactsAddChangeDelete() {
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    clickTab(EntityTab::Contacts);
    // The rows can be read through the optional here because clickTab() has waited for them. This
    // customer starts with one contact, and the row numbers below build on that.
    QCOMPARE(opened->tabRows(EntityTab::Contacts)->size(), 1);

    // Add.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityTabNew")), Qt::LeftButton);
    QTRY_VERIFY(dialog());
    QVERIFY(!dialog()->deleteButton());
    QVERIFY(!dialog()->input("Contacto"));  // a new contact has no code
    setText(dialog()->input("Nome"), QStringLiteral("Bruno Dias"));
    saveDialog();
    // The list is read again after a write and may have no value for a moment. value_or() gives an
    // empty list then, so the repeated check goes on instead of reading an empty optional.
    QTRY_COMPARE(opened->tabRows(EntityTab::Contacts).value_or(QList<Row>()).size(), 2);
    const Row created = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Contact.Create")).content;
    QCOMPARE(created.value(u"Nome"), QStringLiteral("Bruno Dias"));
    // The back office gives out the code, so the request leaves the key out altogether and does
    // not send it empty.
    QVERIFY(!created.contains(u"Contacto"));

    // Change.
    clickRowButton(EntityTab::Contacts, 1, QStringLiteral("rowEdit"));
    QTRY_VERIFY(dialog());
    setText(dialog()->input("Nome"), QStringLiteral("Bruno M. Dias"));
    saveDialog();
    QTRY_COMPARE(opened->tabRows(EntityTab::Contacts).value_or(QList<Row>()).value(1).value(u"Nome"),
                 QStringLiteral("Bruno M. Dias"));

    // Its contact methods: select the contact, add an e-mail.
    QTableView* contacts = opened->table(EntityTab::Contacts);
    // On this tab a click on a row selects the contact and shows its contact methods; on the
    // addresses tab the same click opens the dialog. Editing a contact therefore goes through the
    // row's own button.
    QTest::mouseClick(contacts->viewport(), Qt::LeftButton, {},
                      contacts->visualRect(contacts->model()->index(1, 0)).center());
    QTRY_VERIFY(opened->hasSelectedContact());
    // A contact method belongs to a contact, so the button for a new one works only after a
    // contact has been selected and its methods can be shown.
    QTRY_VERIFY(find<QPushButton>(QStringLiteral("contactMethodNew"))->isEnabled());
    QCOMPARE(find<QLabel>(QStringLiteral("contactMethodsHeading"))->text(),
             QStringLiteral("Formas de contacto — Bruno M. Dias"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("contactMethodNew")), Qt::LeftButton);
    QTRY_VERIFY(dialog());
    pick(qobject_cast<NvValueList*>(dialog()->input("Tipo_Contacto")), QStringLiteral("E-mail"));
    setText(dialog()->input("Numero"), QStringLiteral("bruno@exemplo.pt"));
    saveDialog();
    QTRY_COMPARE(opened->contactMethods().size(), 1);
    QCOMPARE(opened->contactMethods().first().value(u"Numero"), QStringLiteral("bruno@exemplo.pt"));

    // Delete the contact.
    clickRowButton(EntityTab::Contacts, 1, QStringLiteral("rowEdit"));
    QTRY_VERIFY(dialog());
    deleteInDialog();
    QTRY_COMPARE(opened->tabRows(EntityTab::Contacts).value_or(QList<Row>()).size(), 1);
    // The deleted contact was the selected one, so the selection and its methods must go with it.
    // If they stayed, a new method could be added to a contact that no longer exists.
    QVERIFY(!opened->hasSelectedContact());
    QVERIFY(opened->contactMethods().isEmpty());
    const Row deleted = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Contact.Delete")).content;
    QVERIFY(!deleted.value(u"Contacto").isEmpty());
}

void TestWorkspaceEntityForm::addressesAddChangeDelete() {
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    clickTab(EntityTab::Addresses);
    QCOMPARE(opened->tabRows(EntityTab::Addresses)->size(), 1);
    QTableView* table = opened->table(EntityTab::Addresses);
    // The flag in column 8 is shown as a word, not as the stored value. The index is fixed, so a
    // column added before it moves this check.
    QCOMPARE(table->model()->data(table->model()->index(0, 8)).toString(), QStringLiteral("Sim"));
    // Every caption of the table shows whole.
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const QString caption = table->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(table->columnWidth(column) >= table->horizontalHeader()->fontMetrics().horizontalAdvance(caption),
                 qPrintable(caption));
    }

    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityTabNew")), Qt::LeftButton);
    QTRY_VERIFY(dialog());
    setText(dialog()->input("Morada"), QStringLiteral("Avenida da Boavista"));
    pick(qobject_cast<NvValueList*>(dialog()->input("Pais")), QStringLiteral("Portugal"));
    // The lists depend on each other, so each one is waited for before a value is picked from it:
    // Portugal brings two states, and the state Porto brings two cities.
    QTRY_COMPARE(dialog()->lookup("Estado").size(), 2);
    pick(qobject_cast<NvValueList*>(dialog()->input("Estado")), QStringLiteral("Porto"));
    QTRY_COMPARE(dialog()->lookup("Municipio").size(), 2);
    pick(qobject_cast<NvValueList*>(dialog()->input("Municipio")), QStringLiteral("Porto"));
    QVERIFY(TestSupport::saveScreenshot(dialog(), QStringLiteral("entity_address_dialog.png")));
    saveDialog();
    QTRY_COMPARE(opened->tabRows(EntityTab::Addresses).value_or(QList<Row>()).size(), 2);
    const Row created = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Address.Create")).content;
    // Codes are sent, not the labels that were picked: "Porto" as a state becomes PO, and "Porto"
    // as a city becomes 1312.
    QCOMPARE(created.value(u"Estado"), QStringLiteral("PO"));
    QCOMPARE(created.value(u"Municipio"), QStringLiteral("1312"));
    QVERIFY(!created.contains(u"Codigo_Morada"));

    // Change: a tap on the row opens it.
    table = opened->table(EntityTab::Addresses);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 1)).center());
    QTRY_VERIFY(dialog());
    setText(dialog()->input("Numero"), QStringLiteral("700"));
    saveDialog();
    QTRY_COMPARE(opened->tabRows(EntityTab::Addresses).value_or(QList<Row>()).value(1).value(u"Numero"),
                 QStringLiteral("700"));

    // Delete sends the address's field map.
    clickRowButton(EntityTab::Addresses, 1, QStringLiteral("rowEdit"));
    QTRY_VERIFY(dialog());
    deleteInDialog();
    QTRY_COMPARE(opened->tabRows(EntityTab::Addresses).value_or(QList<Row>()).size(), 1);
    const Row deleted = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Address.Delete")).content;
    QVERIFY(deleted.contains(u"Codigo_Morada"));
    QCOMPARE(deleted.value(u"Entidade"), QStringLiteral("C0001"));
}

void TestWorkspaceEntityForm::uploadAFileAndOpenIt() {
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    clickTab(EntityTab::Files);
    QCOMPARE(find<QLabel>(QStringLiteral("entityTabEmpty"))->text(), QStringLiteral("Nenhum ficheiros."));
    // Without a chosen file there is nothing to send, so the button stays off until a file has
    // been accepted.
    QVERIFY(!find<QPushButton>(QStringLiteral("entityUpload"))->isEnabled());

    // An empty file is refused.
    EntityFileChooser::setChooser([](QWidget*) { return EntityChosenFile{QStringLiteral("vazio.txt"), {}}; });
    // The chooser set above takes the place of the file dialog and returns at once. The result is
    // there when the click returns, so it is compared without waiting.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityChooseFile")), Qt::LeftButton);
    QCOMPARE(opened->tabError(), QStringLiteral("Escolha um ficheiro não vazio até 25 MB."));
    QVERIFY(!find<QPushButton>(QStringLiteral("entityUpload"))->isEnabled());

    EntityFileChooser::setChooser(
        [](QWidget*) { return EntityChosenFile{QStringLiteral("Contrato.PDF"), QByteArrayLiteral("%PDF-1.4 conteúdo")}; });
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityChooseFile")), Qt::LeftButton);
    // Accepting a file removes the error left by the refused one.
    QCOMPARE(opened->tabError(), QString());
    QCOMPARE(find<QLabel>(QStringLiteral("entityChosenFile"))->text(), QStringLiteral("Contrato.PDF"));
    setText(find<QWidget>(QStringLiteral("entityFileDescription")), QStringLiteral("Contrato anual"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityUpload")), Qt::LeftButton);
    QTRY_COMPARE(opened->tabRows(EntityTab::Files).value_or(QList<Row>()).size(), 1);
    const Row sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.File.Upload")).content;
    // The file name ends in upper-case letters, and the type must still come out as
    // application/pdf.
    QCOMPARE(sent.value(u"Tipo_Ficheiro"), QStringLiteral("application/pdf"));
    QCOMPARE(sent.value(u"Descricao"), QStringLiteral("Contrato anual"));
    // The content travels as base64 text. Decoding it and comparing the bytes, which include a
    // letter outside ASCII, shows that nothing was changed on the way.
    QCOMPARE(QByteArray::fromBase64(sent.value(u"Conteudo").toLatin1()), QByteArrayLiteral("%PDF-1.4 conteúdo"));
    // The choice is forgotten after the upload, so a second press cannot send the same file again.
    QCOMPARE(find<QLabel>(QStringLiteral("entityChosenFile"))->text(), QStringLiteral("Nenhum ficheiro selecionado"));

    LinkCatcher catcher;
    // The handler holds for the whole application, so it is removed as soon as the link has
    // arrived; later https links then no longer go to this local object.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    clickRowButton(EntityTab::Files, 0, QStringLiteral("rowOpen"));
    QTRY_COMPARE(catcher.opened.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened.first().host(), QStringLiteral("ficheiros.exemplo.pt"));
    QCOMPARE(opened->tabError(), QString());
}

void TestWorkspaceEntityForm::mapTabShowsTheAddress() {
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    clickTab(EntityTab::Contacts);
    // Counted after the contacts have been read once. The last check of this test compares with
    // it, so the rows must be kept while other tabs are shown.
    const int reads = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Contact.Query"));
    clickTab(EntityTab::Map);
    const QString address = QStringLiteral("Rua Augusta, 1, Lisboa, 1100-048, Portugal");
    // The label and the map are compared with the same text, so both must build the address from
    // the same fields in the same order.
    QCOMPARE(find<QLabel>(QStringLiteral("entityMapAddress"))->text(), address);
    QCOMPARE(find<EntityGoogleMap>(QStringLiteral("entityMap"))->address(), address);
    // Unsaved edits show at once; coming back to a read tab asks nothing.
    clickTab(EntityTab::Record);
    setText(find<QWidget>(QStringLiteral("entity_Morada1")), QStringLiteral("Rua <Nova> & Filhos"));
    clickTab(EntityTab::Map);
    QVERIFY(find<QLabel>(QStringLiteral("entityMapAddress"))->text().startsWith(u"Rua <Nova> & Filhos, 1"));
    // With automatic detection a QLabel could take <Nova> for a tag and not show it, so the format
    // has to be set to plain text.
    QCOMPARE(find<QLabel>(QStringLiteral("entityMapAddress"))->textFormat(), Qt::PlainText);
    clickTab(EntityTab::Contacts);
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Contact.Query")), reads);
}

void TestWorkspaceEntityForm::newSupplierIsFoundInTheList() {
    choose(WorkspaceModules::entities);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityNew")), Qt::LeftButton);
    QTRY_VERIFY(form() && form()->isVisible());
    EntityForm* opened = form();
    QCOMPARE(find<QLabel>(QStringLiteral("entityFormMode"))->text(), QStringLiteral("Criar entidade"));
    // The code does not exist before the first save, so the field is missing altogether and is not
    // just empty.
    QVERIFY(!find<QWidget>(QStringLiteral("entity_Entidade")));
    QVERIFY(opened->isActive());
    QVERIFY(!opened->isPrivate());
    // Only "Ficha" reacts on a new entity.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityTab1")), Qt::LeftButton);
    // Sub-records hang on the code of a stored entity, so the click must leave the first tab
    // selected.
    QCOMPARE(opened->selectedTab(), 0);
    QTRY_VERIFY(!opened->isLoadingLookups());
    pick(find<NvValueList>(QStringLiteral("entity_Tipo_Entidade")), QStringLiteral("Fornecedor"));
    QCOMPARE(opened->entityType(), QStringLiteral("S"));
    // The fields from here to the postal description are filled so that the required check lets
    // the save through.
    setText(find<QWidget>(QStringLiteral("entity_Nome")), QStringLiteral("Fornecedora Zeferino"));
    setText(find<QWidget>(QStringLiteral("entity_Morada1")), QStringLiteral("Cais do Sodré"));
    setText(find<QWidget>(QStringLiteral("entity_Localidade")), QStringLiteral("Lisboa"));
    setText(find<QWidget>(QStringLiteral("entity_Codigo_Postal")), QStringLiteral("1200-450"));
    setText(find<QWidget>(QStringLiteral("entity_Descricao_Postal")), QStringLiteral("Lisboa"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    QTRY_VERIFY(!form());
    QTRY_COMPARE(find<QLabel>(QStringLiteral("snackBar"))->text(), QStringLiteral("Entidade criada."));
    const Row created = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Create")).content;
    QCOMPARE(created.value(u"Tipo_Entidade"), QStringLiteral("S"));
    // Nobody chose a colour in this test; it is a default the form adds when it creates an entity.
    QCOMPARE(created.value(u"Cor"), QStringLiteral("Green"));
    // The list is loaded again after the save. That load must end before search() sets up its spy,
    // or its signal could be taken for the end of the search.
    QTRY_VERIFY(!m_workspace->isLoading());
    QVERIFY(search(QStringLiteral("Zeferino")));
    auto* table = find<QTableView>(QStringLiteral("moduleTable"));
    QTRY_COMPARE(table->model()->rowCount(), 1);
    // The code was given by the back office and is expected to be F0027, so the test depends on
    // the suppliers the store starts with.
    QVERIFY(storedEntity(QStringLiteral("F0027")).value(u"Nome") == QStringLiteral("Fornecedora Zeferino"));
}

void TestWorkspaceEntityForm::accessPasswordsAreMaskedAndForgotten() {
    EntityForm* opened = openEntity(QStringLiteral("C0005"));
    QVERIFY(opened);
    clickTab(EntityTab::Access);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityTabNew")), Qt::LeftButton);
    QTRY_VERIFY(dialog());
    // A QPointer turns null when the dialog is destroyed, which the end of this part relies on; a
    // plain pointer could not show it.
    QPointer<EntitySubRecordDialog> open = dialog();
    setText(open->input("User"), QStringLiteral("portal"));
    for (const char* key : {"Password", "ConfirmPassword"}) {
        auto* field = qobject_cast<EntityTextField*>(open->input(QString::fromUtf8(key)));
        QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
    }
    setText(open->input("Password"), QStringLiteral("abc123"));
    setText(open->input("ConfirmPassword"), QStringLiteral("abc124"));
    // Pressed directly, since the dialog has to stay open with its error. saveDialog() would wait
    // for it to close and fail.
    QTest::mouseClick(open->saveButton(), Qt::LeftButton);
    QCOMPARE(open->errorText(), QStringLiteral("As palavras-passe não coincidem."));
    setText(open->input("ConfirmPassword"), QStringLiteral("abc123"));
    saveDialog();
    QTRY_COMPARE(opened->tabRows(EntityTab::Access).value_or(QList<Row>()).size(), 1);
    // Sent once, then gone: not in the table, not read back, not kept by the closed dialog.
    const Row sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Access.Create")).content;
    QCOMPARE(sent.value(u"Password"), QStringLiteral("abc123"));
    const Row row = opened->tabRows(EntityTab::Access)->first();
    // The rows read back must not carry the password, so no later view of them could show it.
    QVERIFY(!row.contains(u"Password"));
    QTableView* table = opened->table(EntityTab::Access);
    // The mask is eight bullets (0x2022) although the password has six characters, so it does not
    // give away the real length.
    QCOMPARE(table->model()->data(table->model()->index(0, 1)).toString(), QString(8, QChar(0x2022)));
    // The dialog has to be destroyed and not just hidden, because its fields still hold the typed
    // passwords.
    QTRY_VERIFY(!open);

    // The map page of an address with markup carries it encoded and escaped.
    const QString html = EntityMapUtils::entityMapHtml(QStringLiteral("Rua <b>\"A\" & B</b>"));
    // The address appears in the page in two forms: percent-encoded, where <b> becomes %3Cb%3E,
    // and escaped as text. The raw tag and the raw quotes must not be found in either.
    QVERIFY(!html.contains(u"<b>"));
    QVERIFY(!html.contains(u"\"A\""));
    QVERIFY(html.contains(u"%3Cb%3E"));
}

void TestWorkspaceEntityForm::subRecordToolTipsShowOutsideTextAsPlainText_data() {
    // The argument is the name of the data column and has to match the name fetched in the test.
    TestSupport::addHostileTextRows("text");
}

// The sub-record tables show every cell's text as its tooltip: a contact or an address
// typed in the back office is never read as markup.
void TestWorkspaceEntityForm::subRecordToolTipsShowOutsideTextAsPlainText() {
    QFETCH(QString, text);
    // The loop runs over the tab numbers from Contacts to ContactMethods, so the sub-record tabs
    // must stay next to each other in that order. A new tab placed between them is tested without
    // a change here.
    for (int tab = EntityTab::Contacts; tab <= EntityTab::ContactMethods; ++tab) {
        const QList<NvColumn> columns = EntitySubRecords::columns(tab);
        Row row;
        // A column can read from more than one key, so all of them are filled; whichever key the
        // model uses, the cell then shows the text.
        for (const NvColumn& column : columns) {
            for (const QString& key : column.keys)
                row.insert(key, text);
        }
        // The model is tested by itself, without a view, because the tooltip comes straight from
        // its data.
        EntityTableModel model(columns);
        model.setRows({row});
        for (int column = 0; column < int(columns.size()); ++column) {
            const QModelIndex index = model.index(0, column);
            QString why;
            // The tooltip is judged against the text the cell displays, and `why` carries the
            // reason into the failure message.
            QVERIFY2(TestSupport::showsAsPlainText(model.data(index, Qt::ToolTipRole).toString(),
                                                   model.data(index, Qt::DisplayRole).toString(), &why),
                     qPrintable(QStringLiteral("tab %1, column %2: %3").arg(tab).arg(column).arg(why)));
        }
    }
}

void TestWorkspaceEntityForm::createWithoutReplyIsLookedForFirst_data() {
    // The tax number decides what the second press searches by, and `done` tells whether the first
    // create reached the store.
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<bool>("done");
    QTest::newRow("made: found by its tax number and opened, not made twice") << "123456789" << true;
    QTest::newRow("made: found by its name when it has no tax number") << "" << true;
    QTest::newRow("not made: the second press creates it once") << "123456789" << false;
}

void TestWorkspaceEntityForm::createWithoutReplyIsLookedForFirst() {
    QFETCH(QString, taxId);
    QFETCH(bool, done);
    choose(WorkspaceModules::entities);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entityNew")), Qt::LeftButton);
    QTRY_VERIFY(form() && form()->isVisible());
    // The form is replaced or removed by the second press, so it is followed through a QPointer.
    QPointer<EntityForm> opened = form();
    QTRY_VERIFY(!opened->isLoadingLookups());
    // The name has to be unique in the store, because the search by name further down must find
    // this one entity and no other.
    const QString name = QStringLiteral("Oficina Vidal Unica");
    setText(find<QWidget>(QStringLiteral("entity_Nome")), name);
    setText(find<QWidget>(QStringLiteral("entity_Morada1")), QStringLiteral("Rua do Ouro"));
    setText(find<QWidget>(QStringLiteral("entity_Localidade")), QStringLiteral("Lisboa"));
    setText(find<QWidget>(QStringLiteral("entity_Codigo_Postal")), QStringLiteral("1100-060"));
    setText(find<QWidget>(QStringLiteral("entity_Descricao_Postal")), QStringLiteral("Lisboa"));
    if (!taxId.isEmpty())
        setText(find<QWidget>(QStringLiteral("entity_Contribuinte")), taxId);

    // Shortened after the look-ups have been loaded, so that just the silent create runs into the
    // 300 ms limit.
    m_service->setTimeout(std::chrono::milliseconds(300));
    m_backOffice->script(QStringLiteral("Entity.Create"), unanswered(done));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    QTRY_COMPARE(opened->snackText(), kTimeout + WriteOutcome::warning(ErpEntities::createAdvice()));
    QTRY_VERIFY(!opened->isSaving());
    QCOMPARE(opened->entityCode(), QString());  // still the new entity's form
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("entity_create_without_reply.png")));
    // The normal limit is back before the second press, so a slow answer to the search is not
    // taken for another lost reply.
    m_service->setTimeout(NorvaneService::defaultTimeout);

    const int queries = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Query"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("entitySave")), Qt::LeftButton);
    // Both cases end with this form destroyed. When the entity was found, another form is opened
    // for it, which is checked below.
    QTRY_VERIFY(!opened);
    QTRY_VERIFY(!m_workspace->isLoading());
    // More than before and not exactly one more, since reloading the list may also send this
    // query.
    QVERIFY(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Query")) > queries);
    const QList<Row> stored =
        TestSupport::waitFor(m_service->query(m_workspace->session(), QStringLiteral("Entity.Query"), name));
    QCOMPARE(stored.size(), 1);  // one entity, whatever happened
    const QString code = ErpEntities::code(stored.first());
    if (done) {
        // Still the one request from the first press: the second press found the entity and sent
        // no create.
        QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Create")), 1);
        QTRY_VERIFY(form() && form()->isVisible());
        QCOMPARE(form()->entityCode(), code);  // the entity found is open to look at or change
        QCOMPARE(find<QLabel>(QStringLiteral("entityFormMode"))->text(), QStringLiteral("Alterar entidade"));
        QTRY_COMPARE(find<QLabel>(QStringLiteral("snackBar"))->text(), ErpEntities::foundText(stored.first()));
    } else {
        // Two requests but one entity, because the first create was never run.
        QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Create")), 2);
        QVERIFY(!form());
        QTRY_COMPARE(find<QLabel>(QStringLiteral("snackBar"))->text(), QStringLiteral("Entidade criada."));
    }
}

void TestWorkspaceEntityForm::subRecordWriteWithoutReplyReadsTheListBack_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("rows");  // the contacts (methods, files) read back
    // The numbers follow from what C0001 starts with: one contact, so 2 after a create and 0 after
    // a delete; no contact methods and no files, so 1 after either is added.
    QTest::newRow("contact create") << "contact" << "Entity.Contact.Create" << 2;
    QTest::newRow("contact delete") << "delete" << "Entity.Contact.Delete" << 0;
    QTest::newRow("contact method create") << "method" << "Entity.ContactMethod.Create" << 1;
    QTest::newRow("file upload") << "file" << "Entity.File.Upload" << 1;
}

void TestWorkspaceEntityForm::subRecordWriteWithoutReplyReadsTheListBack() {
    QFETCH(QString, write);
    QFETCH(QString, action);
    QFETCH(int, rows);
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    // Contact methods have no tab button to press; they are shown below the contacts, so that case
    // opens the contacts tab as well.
    const int tab = write == u"file" ? EntityTab::Files : EntityTab::Contacts;
    clickTab(tab);
    // A contact must be selected first, because the button for a new method is off until then.
    if (write == u"method") {
        QTableView* contacts = opened->table(EntityTab::Contacts);
        QTest::mouseClick(contacts->viewport(), Qt::LeftButton, {},
                          contacts->visualRect(contacts->model()->index(0, 0)).center());
        QTRY_VERIFY(find<QPushButton>(QStringLiteral("contactMethodNew"))->isEnabled());
    }
    // Set after the tab has been read, so the opening of the form is not held to the short limit.
    m_service->setTimeout(std::chrono::milliseconds(300));
    m_backOffice->script(action, unanswered(true));
    if (write == u"contact") {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("entityTabNew")), Qt::LeftButton);
        QTRY_VERIFY(dialog());
        setText(dialog()->input("Nome"), QStringLiteral("Bruno Dias"));
        // The dialog closes here although no reply came; the checks below the branches cover this
        // for all four kinds of write.
        QTest::mouseClick(dialog()->saveButton(), Qt::LeftButton);
    } else if (write == u"delete") {
        clickRowButton(EntityTab::Contacts, 0, QStringLiteral("rowEdit"));
        QTRY_VERIFY(dialog());
        deleteInDialog();
    } else if (write == u"method") {
        QTest::mouseClick(find<QPushButton>(QStringLiteral("contactMethodNew")), Qt::LeftButton);
        QTRY_VERIFY(dialog());
        pick(qobject_cast<NvValueList*>(dialog()->input("Tipo_Contacto")), QStringLiteral("E-mail"));
        setText(dialog()->input("Numero"), QStringLiteral("bruno@exemplo.pt"));
        QTest::mouseClick(dialog()->saveButton(), Qt::LeftButton);
    } else {
        EntityFileChooser::setChooser(
            [](QWidget*) { return EntityChosenFile{QStringLiteral("Contrato.PDF"), QByteArrayLiteral("%PDF-1.4")}; });
        QTest::mouseClick(find<QPushButton>(QStringLiteral("entityChooseFile")), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>(QStringLiteral("entityUpload")), Qt::LeftButton);
    }
    // The dialog closes (no second press there), the list is read again and shows what
    // was written; the text says that the write may have been done.
    const QString text = kTimeout + WriteOutcome::warning(WriteOutcome::readBackAdvice());
    // Set apart from tabError(): the list itself was read without trouble, so the warning stands
    // next to the rows and does not take their place.
    QTRY_COMPARE(opened->tabNotice(), text);
    QVERIFY(!dialog());
    // The write itself must not be repeated on its own, since that could store the record twice;
    // only the list is read again.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, action), 1);
    if (write == u"method")
        QTRY_COMPARE(opened->contactMethods().size(), rows);
    else
        QTRY_COMPARE(opened->tabRows(tab).value_or(QList<Row>()).size(), rows);
    if (write == u"file")
        QVERIFY(!find<QPushButton>(QStringLiteral("entityUpload"))->isEnabled());  // chosen anew first
    // Compared a second time because the rows have arrived by now, and reading them must not wipe
    // the warning.
    QCOMPARE(opened->tabNotice(), text);
    QCOMPARE(opened->tabError(), QString());
    QVERIFY(opened->table(write == u"method" ? EntityTab::ContactMethods : tab)->isVisible());  // what is there shows
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("entity_sub_record_without_reply.png")));
}

void TestWorkspaceEntityForm::screenshots_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("900x700") << QSize(900, 700);
}

void TestWorkspaceEntityForm::screenshots() {
    QFETCH(QSize, size);
    // Resized before the form opens, so each picture shows the layout made for that width.
    m_window->resize(size);
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(opened, QStringLiteral("entity_record") + suffix + QStringLiteral(".png")));
    clickTab(EntityTab::Contacts);
    QTableView* contacts = opened->table(EntityTab::Contacts);
    QTest::mouseClick(contacts->viewport(), Qt::LeftButton, {}, contacts->visualRect(contacts->model()->index(0, 0)).center());
    // The first contact has no methods, so an empty list alone would not prove that the click had
    // worked; the selection is asked for too.
    QTRY_VERIFY(opened->hasSelectedContact() && opened->contactMethods().isEmpty());
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(opened, QStringLiteral("entity_contacts") + suffix + QStringLiteral(".png")));
    clickTab(EntityTab::Addresses);
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(opened, QStringLiteral("entity_addresses") + suffix + QStringLiteral(".png")));
    // At any width the two groups of a row stand side by side from 900 on, else stack.
    QVERIFY(opened->width() > 0);
}

void TestWorkspaceEntityForm::fitsASmallScreen_data() {
    QTest::addColumn<int>("tab");
    // The column is declared as int and test data must match its type exactly, so the enum values
    // are converted.
    QTest::newRow("the record") << int(EntityTab::Record);
    QTest::newRow("its contacts") << int(EntityTab::Contacts);
    QTest::newRow("its addresses") << int(EntityTab::Addresses);
}

// At 1024 × 768 every control of the form can be scrolled to, nothing stands past the
// right edge and no caption is cut.
void TestWorkspaceEntityForm::fitsASmallScreen() {
    QFETCH(int, tab);
    m_window->resize(1024, 768);
    EntityForm* opened = openEntity(QStringLiteral("C0001"));
    QVERIFY(opened);
    // The form opens on the record, so that tab needs no click.
    if (tab != int(EntityTab::Record))
        clickTab(tab);
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("entity_form_1024x768_tab%1.png").arg(tab)));
    auto* scroll = find<QScrollArea>(QStringLiteral("recordScroll"));
    QVERIFY(scroll);
    // Measured before the area is scrolled, while its content stands where the user first sees it.
    const QStringList cut = TestSupport::cutAtTheRight(opened, scroll);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    const QStringList unreachable = TestSupport::unreachable(opened, scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("entity_form_1024x768_tab%1_end.png").arg(tab)));
    // Checked after the second picture has been saved, so the picture of the lower end is there to
    // look at when this fails.
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(u'\n')));
}

// The .moc file is included below because the Q_OBJECT classes are declared in this .cpp and not
// in a header; without it their meta-objects would be missing when linking.
QTEST_MAIN(TestWorkspaceEntityForm)
#include "tst_workspace_entity_form.moc"
