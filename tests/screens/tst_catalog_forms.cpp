#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <memory>

#include "log_capture.h"
#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_fit.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace/catalog/catalog_form_dialog.h"
#include "screens/workspace/catalog/catalog_industry_panel.h"
#include "screens/workspace/catalog/catalog_language_panel.h"
#include "screens/workspace/catalog/catalog_links_panel.h"
#include "screens/workspace/catalog/catalog_prices_panel.h"
#include "screens/workspace/catalog/category_form_dialog.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "services/erp/catalog/catalog_price_rules.h"
#include "services/erp/erp_records.h"
#include "services/norvane_service.h"
#include "services/write_outcome.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_catalog_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/catalog_article_picker.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

const QString kPassword = QStringLiteral("segredo-solo");
// These texts are compared whole with a form's or panel's error line, so a change of wording in
// the application has to be repeated here.
const QString kNotSaved = QStringLiteral("A gravação não foi confirmada pelo servidor.");
// For a write that may have been done, a WriteOutcome::warning is joined straight on to this text,
// with no separator added by the tests.
const QString kTimeout = QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.");
const QString kNotDeleted = QStringLiteral("A eliminação não foi confirmada pelo servidor.");

// Runs `execute` and counts the answers it has handed back to its caller, failures too: the
// caller has dealt with an answer once it is counted.
QCoro::Task<QList<Row>> countedExecute(CatalogExecute execute, std::shared_ptr<int> answered, QString action,
                                       QString query, Row fields) {
    // The parameters are taken by value because a coroutine keeps its own copies of them while it
    // is suspended; references could be gone by the time the answer arrives. Both ways out raise
    // the count once, so a failed load cannot leave a test waiting for a number that is not
    // reached.
    try {
        QCoro::Task<QList<Row>> running = execute(std::move(action), std::move(query), std::move(fields));
        QList<Row> rows = co_await running;
        ++*answered;
        co_return rows;
    } catch (...) {
        // The bare throw passes on the original exception with its type, so the panel handles a
        // failure as it would without the counter in between.
        ++*answered;
        throw;
    }
}

// Finds a visible widget by object name and type in the application's windows, since an editor or
// message box is a window of its own and not necessarily below the one under test. Hidden matches
// are passed over, which lets the helpers wait for a dialog's end by asking until this returns
// null. Within one window just the first match by name is looked at.
template <typename T>
T* shown(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // findChild looks at descendants alone, so the window's own name is compared first. With
        // the right name but another type the cast gives null and the search goes on to the next
        // window.
        T* found = widget->objectName() == name ? qobject_cast<T*>(widget) : widget->findChild<T*>(name);
        if (found && found->isVisible())
            return found;
    }
    return nullptr;
}

// The text a panel's table shows in a cell.
QString cellText(CatalogPanelFrame* panel, int row, int column) {
    // data() without a role reads the display role, so the tests compare the text the user sees,
    // such as "Sim", and not the stored value, such as "true".
    const QAbstractItemModel* model = panel->table()->model();
    return model->index(row, column).data().toString();
}

// The row's buttons in the last column of a panel's table.
QWidget* rowButtons(CatalogPanelFrame* panel, int row) {
    // The buttons are a widget set on the index of the last column, not data of the model. The
    // callers go straight on to look for "changeRow" or "deleteRow" in the result, so the row must
    // exist and have its buttons.
    const QAbstractItemModel* model = panel->table()->model();
    return panel->table()->indexWidget(model->index(row, model->columnCount() - 1));
}

// Chooses the entry labelled `label` in a pick list, as a click in its dialog does.
bool pick(NvValueList* list, const QString& label) {
    // A missing list counts as a failed pick, so a caller can pass the result of findChild without
    // checking it first.
    if (!list || !list->isEnabled())
        return false;
    // The dialog is asked for right after the click with no wait in between, so the list has to
    // open it while it handles the click.
    QTest::mouseClick(list, Qt::LeftButton);
    ValueListDialog* dialog = list->openDialog();
    if (!dialog)
        return false;
    // indexOf gives -1 for a label that is not on offer, and the pick then fails without choosing
    // anything. The label is matched whole: "Caixa" is found, a part of it is not.
    const int row = int(dialog->shownLabels().indexOf(label));
    if (row < 0)
        return false;
    dialog->chooseRow(row);
    return true;
}

}  // namespace

// The article and category forms and the article panels, driven as a user meets them
// against the stand-in's catalogue: saves, panel writes and deletes change what later
// reads return, and every write is confirmed by reading the list back.
class TestCatalogForms : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    // Qt Test calls these three by name: initTestCase once before the first test, init before and
    // cleanup after each test function, and again for each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void editClearSaveReopen();
    void requiredOnEveryTab();
    void failedSaveIsShown();
    // A slot ending in _data is not run as a test. It fills the table of rows for the slot of the
    // same name without the ending, which then runs once for each row.
    void saveWithoutReply_data();
    void saveWithoutReply();
    void editorsAsTyped();
    void pricesOfEachType_data();
    void pricesOfEachType();
    void translationAndComponent();
    void categoryUnderAParent();
    void categoryKeepsWhatItCannotShow();
    void categoryParentsRefused();
    void panelWrites_data();
    void panelWrites();
    void overlappingLoadsKeepBusy();
    void industryRows_data();
    void industryRows();
    void screenshots();
    void fitsASmallScreen_data();
    void fitsASmallScreen();

private:
    // The helpers stand outside the slots because Qt Test would run a private slot as a test.
    // Those that can fail return a bool or a null pointer for the test to check, since a failing
    // QVERIFY leaves just the function it is written in.
    bool enter();
    void choose(int module);
    CatalogFormDialog* openArticle(int row = 0);
    CatalogPanelFrame* openTab(CatalogFormDialog* form, int tab);
    CatalogExecute execute();
    bool addPrice(CatalogPanelFrame* panel, const QString& type);
    bool addTranslation(CatalogPanelFrame* panel, const QString& language, const QString& text);
    bool addLinked(CatalogPanelFrame* panel, const QString& typed);
    bool confirmDelete(CatalogPanelFrame* panel, int row);
    bool changeRow(CatalogPanelFrame* panel, int row, const QString& field, const QString& text);
    bool settledPanel(CatalogPanelFrame* panel);

    // The time the picker's search delay is measured by. It stands still until a test advances it,
    // so addLinked does not have to sit the delay out.
    std::unique_ptr<ManualClock> m_clock;
    // The catalogue behind the back office's actions. Tests append rows here before a read to set
    // the scene, and look here after a write to see what the server side really holds, apart from
    // what the screen claims.
    std::shared_ptr<StandInCatalogStore> m_store;
};

void TestCatalogForms::initTestCase() {
    NorvaneTheme::apply(*qApp);
    // The labels and messages the tests compare are Portuguese, so the language is fixed here and
    // does not depend on the machine the tests run on.
    PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

// The order matters: the back office must exist before actions are installed on it, and it starts
// to listen last, so that no request can arrive before its action is in place. A new store each
// time keeps one test's writes out of the next test's lists.
void TestCatalogForms::init() {
    m_clock = std::make_unique<ManualClock>();
    newBackOffice();
    installErpReadActions(*m_backOffice);
    m_store = installErpCatalogActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
}

// Takes things down from the user's side to the server's. The window goes first, with the widgets
// that use the service; m_stack is a plain pointer, so it is cleared and not deleted. The events
// left over are then worked off while the store and the back office still exist, and these two go
// after that. The clock, made first, goes last.
void TestCatalogForms::cleanup() {
    m_window.reset();
    m_stack = nullptr;
    m_service.reset();
    TestSupport::settleEvents();
    m_store.reset();
    m_backOffice.reset();
    m_clock.reset();
}

// Signs in and waits up to five seconds for the workspace's first load, so that a test starts from
// a settled list. Tests that need another window size call signIn themselves.
bool TestCatalogForms::enter() {
    if (!signIn(QSize(1280, 860), kPassword))
        return false;
    return m_workspace && QTest::qWaitFor([this] { return !m_workspace->isLoading(); }, 5000);
}

// Goes to a module the way a user does: menu button, entry in the drawer, then a wait until the
// drawer has closed and the module's list is there.
void TestCatalogForms::choose(int module) {
    QTest::mouseClick(m_window->findChild<QToolButton*>(QStringLiteral("menuButton")), Qt::LeftButton);
    auto* drawer = m_window->findChild<WorkspaceDrawer*>(QStringLiteral("drawer"));
    QTRY_VERIFY(drawer->isVisible());
    QTest::mouseClick(drawer->entry(module), Qt::LeftButton);
    QTRY_VERIFY(!drawer->isVisible());
    QTRY_VERIFY(!m_workspace->isLoading() && !m_workspace->rows().isEmpty());
}

// Opens the article in the given row of the catalogue and returns its form, or null when the
// table, the form or the form's lookups do not appear. The module is changed only if another one
// is open, so a test may call this again after a save to reopen the same article.
CatalogFormDialog* TestCatalogForms::openArticle(int row) {
    if (m_workspace->moduleIndex() != WorkspaceModules::catalog)
        choose(WorkspaceModules::catalog);
    auto* table = m_window->findChild<QTableView*>(QStringLiteral("moduleTable"));
    if (!table || !table->isVisible())
        return nullptr;
    // The click goes to the viewport because that is the child widget of a table view which
    // receives the mouse; the position is the middle of the row's first cell, in viewport
    // coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 0)).center());
    if (!QTest::qWaitFor([this] { return m_window->findChild<CatalogFormDialog*>() != nullptr; }, 5000))
        return nullptr;
    auto* form = m_window->findChild<CatalogFormDialog*>();
    // The form exists before its lookups have arrived. Waiting for them here means that a test can
    // pick from the form's lists at once.
    return QTest::qWaitFor([form] { return form->lookupsLoaded(); }, 5000) ? form : nullptr;
}

// Clicks a tab by its number, which is part of the button's name: 6 gives "catalogTab6". Returns
// the panel once it is visible and its load has ended, or null if the form has no panel then or a
// wait runs out. For a tab without a panel, click the button directly instead.
CatalogPanelFrame* TestCatalogForms::openTab(CatalogFormDialog* form, int tab) {
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogTab%1").arg(tab)), Qt::LeftButton);
    // Tabs may share a panel: "Compatíveis" keeps the one "Componentes" made. The search for an
    // existing tester therefore stops a second one from being attached, and the panel as parent
    // ends the tester with it.
    CatalogPanelFrame* panel = form->panel();
    // The table's model is checked through every change for as long as the panel lives.
    if (panel && !panel->findChild<QAbstractItemModelTester*>())
        new QAbstractItemModelTester(panel->table()->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, panel);
    return panel && QTest::qWaitFor([panel] { return panel->isVisible(); }, 2000) && settledPanel(panel) ? panel
                                                                                                        : nullptr;
}

// True says just that no load or write is running any longer, not that it went well. Tests that
// care look at errorText or the rows afterwards.
bool TestCatalogForms::settledPanel(CatalogPanelFrame* panel) {
    return QTest::qWaitFor([panel] { return !panel->isBusy(); }, 5000);
}

// Makes the function a panel uses to reach the server, for tests that build a panel without a form
// or a sign-in. The service is held by a QPointer, which turns null when the service is deleted,
// so a copy of this function left in a panel does not keep a dangling pointer.
CatalogExecute TestCatalogForms::execute() {
    return [service = QPointer<NorvaneService>(m_service.get()),
            session = TestSupport::soloSession(*m_backOffice)](QString action, QString query, Row fields) {
        return ErpRecords::execute(service, session, std::move(action), std::move(query), std::move(fields));
    };
}

// Adds a price through the panel's editor and fills in what the type needs. True means that the
// editor closed and the panel reported the end of the write, which is also the case for a refused
// or unconfirmed one; the tests read the result from errorText.
bool TestCatalogForms::addPrice(CatalogPanelFrame* panel, const QString& type) {
    // The spy is set up before the first click, so that a write which ends quickly is still
    // recorded.
    QSignalSpy ended(panel, &CatalogPanelFrame::writeFinished);
    QTest::mouseClick(panel->newButton(), Qt::LeftButton);
    auto* editor = shown<QDialog>(QStringLiteral("priceEditor"));
    if (!editor)
        return false;
    auto* types = editor->findChild<QComboBox*>(QStringLiteral("Tipo"));
    // Looks the entry up by its stored code, such as "Q", and not by the label shown in the box.
    const int index = types->findData(type);
    types->setCurrentIndex(index);
    // QComboBox sends activated only when a user chooses an entry, not for setCurrentIndex. It is
    // sent by hand here so that an editor listening to it behaves as after a real choice.
    emit types->activated(index);
    // Clears the field before typing, because the editor may have filled in a value of its own and
    // typed text would be added to it.
    const auto fill = [editor](const char* name, const QString& text) {
        auto* edit = editor->findChild<QLineEdit*>(QString::fromLatin1(name));
        edit->clear();
        TestSupport::typeText(edit, text);
    };
    // Types C, H, P and S get a period, Q, B and H a price, and H a weekday too. So "Q" fills in
    // the price alone, "P" the two dates alone, and "H" goes through all three steps. A new type
    // needs its fields added here before pricesOfEachType can save it.
    if (type == u"C" || type == u"H" || type == u"P" || type == u"S") {
        fill("Data_Inicio", QStringLiteral("2025-01-01"));
        fill("Data_Fim", QStringLiteral("2025-12-31"));
    }
    if (type == u"Q" || type == u"B" || type == u"H")
        fill("Preco_Venda", QStringLiteral("1,25"));
    if (type == u"H")
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("day3")), Qt::LeftButton);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("editorSave")), Qt::LeftButton);
    // The spy's count is looked at before waiting, because wait() notices only signals sent after
    // it is called; a write that had already ended would otherwise cost five seconds and count as
    // a failure.
    return QTest::qWaitFor([&] { return !shown<QDialog>(QStringLiteral("priceEditor")); }, 2000) &&
           (!ended.isEmpty() || ended.wait(5000));
}

// Adds a translation; the language is given by its label, as shown in the pick list. A refusal by
// the panel itself, before anything is sent, also returns true, since the panel reports that
// attempt as ended as well.
bool TestCatalogForms::addTranslation(CatalogPanelFrame* panel, const QString& language, const QString& text) {
    QSignalSpy ended(panel, &CatalogPanelFrame::writeFinished);
    QTest::mouseClick(panel->newButton(), Qt::LeftButton);
    auto* editor = shown<QDialog>(QStringLiteral("languageEditor"));
    if (!editor || !pick(editor->findChild<NvValueList*>(QStringLiteral("editorLanguage")), language))
        return false;
    TestSupport::typeText(editor->findChild<QLineEdit*>(QStringLiteral("Descricao")), text);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("editorSave")), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !shown<QDialog>(QStringLiteral("languageEditor")); }, 2000) &&
           (!ended.isEmpty() || ended.wait(5000));
}

// Adds a line that points to another article, for the industry, component and compatible panels
// alike, which share the "lineEditor" dialog. The article is found by typing into the picker and
// taking the first hit, so the text must bring the wanted article to the top.
bool TestCatalogForms::addLinked(CatalogPanelFrame* panel, const QString& typed) {
    QSignalSpy ended(panel, &CatalogPanelFrame::writeFinished);
    QTest::mouseClick(panel->newButton(), Qt::LeftButton);
    auto* editor = shown<QDialog>(QStringLiteral("lineEditor"));
    if (!editor)
        return false;
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("editorArticle")), Qt::LeftButton);
    CatalogArticlePicker* picker = nullptr;
    // The pointer is assigned inside the condition, so picker is set when the wait succeeds. The
    // picker must be visible too, as an existing but hidden one could not be typed into.
    if (!QTest::qWaitFor([&] { return (picker = editor->findChild<CatalogArticlePicker*>()) && picker->isVisible(); },
                         2000)) {
        qWarning() << "no picker";
        return false;
    }
    QSignalSpy searched(picker, &CatalogArticlePicker::searchFinished);
    TestSupport::typeText(picker->searchEdit(), typed);
    // The search starts after a pause in typing. The manual clock is moved on by exactly that
    // pause; without this step the wait below would run out.
    m_clock->advance(std::chrono::milliseconds(CatalogArticlePicker::debounceMs));
    // An empty result is a failure here, as there would be no row to click. The counts and the
    // error text are printed because a bare false would not tell a search that never ended from
    // one that found nothing.
    if (!searched.wait(5000) || picker->rows().isEmpty()) {
        qWarning() << "picker" << searched.size() << picker->rows().size() << picker->errorText();
        return false;
    }
    // The title is noted before the click, while the picker still has its rows. Comparing the
    // button's caption with it afterwards shows that the chosen article has reached the editor, so
    // saving does not run ahead of the choice.
    const QString chosen = CatalogArticlePicker::title(picker->rows().first());
    picker->clickRow(0);
    auto* article = editor->findChild<QPushButton*>(QStringLiteral("editorArticle"));
    if (!QTest::qWaitFor([&] { return article->text() == chosen; }, 2000))
        return false;
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("editorSave")), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !shown<QDialog>(QStringLiteral("lineEditor")); }, 2000) &&
           (!ended.isEmpty() || ended.wait(5000));
}

// Changes one field of an existing row through its editor. The field is named by the object name
// of its line edit, for instance "Preco_Venda" for a price or "Quantidade" for a linked line.
bool TestCatalogForms::changeRow(CatalogPanelFrame* panel, int row, const QString& field, const QString& text) {
    QSignalSpy ended(panel, &CatalogPanelFrame::writeFinished);
    QWidget* cell = rowButtons(panel, row);
    QTest::mouseClick(cell->findChild<QToolButton*>(QStringLiteral("changeRow")), Qt::LeftButton);
    QDialog* editor = nullptr;
    // Prices open "priceEditor" and the other panels "lineEditor". Trying both in turn lets one
    // helper serve them all, and editor ends up pointing to the one found.
    if (!QTest::qWaitFor([&] {
            return (editor = shown<QDialog>(QStringLiteral("priceEditor"))) ||
                   (editor = shown<QDialog>(QStringLiteral("lineEditor")));
        }, 2000))
        return false;
    auto* edit = editor->findChild<QLineEdit*>(field);
    edit->clear();
    TestSupport::typeText(edit, text);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("editorSave")), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !editor->isVisible(); }, 2000) &&
           (!ended.isEmpty() || ended.wait(5000));
}

// Clicks a row's delete button and then the confirming button in the message box; without the
// second click nothing would be deleted. As with the other helpers, true means that the write has
// ended, not that the row is gone.
bool TestCatalogForms::confirmDelete(CatalogPanelFrame* panel, int row) {
    QSignalSpy ended(panel, &CatalogPanelFrame::writeFinished);
    QWidget* cell = rowButtons(panel, row);
    QTest::mouseClick(cell->findChild<QToolButton*>(QStringLiteral("deleteRow")), Qt::LeftButton);
    QMessageBox* box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = shown<QMessageBox>(QStringLiteral("panelDeleteDialog"))); }, 2000))
        return false;
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("confirmDelete")), Qt::LeftButton);
    return !ended.isEmpty() || ended.wait(5000);
}

// --- the article form ------------------------------------------------------------------

// Open an article, change one field and clear another, save, open it again: the change
// and the clear both came through (the cleared field went out as an empty element).
void TestCatalogForms::editClearSaveReopen() {
    QVERIFY(enter());
    CatalogFormDialog* form = openArticle();
    QVERIFY(form);
    const QString reference = form->reference();
    QVERIFY(!reference.isEmpty());
    // The article must start with a price, or clearing the field would change nothing and the
    // checks below would prove nothing.
    QVERIFY(!form->text(QStringLiteral("Preco_Venda")).isEmpty());
    auto* code = form->findChild<QLineEdit*>(QStringLiteral("Referencia"));
    QVERIFY(code->isReadOnly());

    // Emptied by keyboard, as a user would do it, so that the form sees an ordinary edit and has
    // to tell "cleared" from "not touched".
    auto* price = form->findChild<QLineEdit*>(QStringLiteral("Preco_Venda"));
    price->selectAll();
    QTest::keyClick(price, Qt::Key_Delete);
    TestSupport::typeText(form->findChild<QLineEdit*>(QStringLiteral("EAN")), QStringLiteral("5601234"));
    QVERIFY(pick(form->findChild<NvValueList*>(QStringLiteral("Unidade")), QStringLiteral("Caixa")));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogSave")), Qt::LeftButton);
    // A successful save closes the record, and the list is then read again. Both are waited for,
    // so that the article opened further down comes from the new list.
    QTRY_VERIFY(!m_workspace->hasOpenRecord());
    QTRY_VERIFY(!m_workspace->isLoading());
    // The save says so.
    auto* snack = m_window->findChild<QLabel*>(QStringLiteral("snackBar"));
    QVERIFY(snack->isVisible());
    QCOMPARE(snack->text(), QStringLiteral("Artigo gravado."));

    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Save"));
    QCOMPARE(sent.content.value(u"Query"), reference);
    // The presence of the field is checked on its own, because an empty value alone would not show
    // whether the field was sent or left out. A field left out could not tell the server to clear
    // the price.
    QVERIFY(sent.content.contains(u"Preco_Venda"));
    QCOMPARE(sent.content.value(u"Preco_Venda"), QString());
    QVERIFY(!sent.content.contains(u"CEST"));  // blank before and after: left out
    // The list shows "Caixa" but the code "CX" is what is sent; on reopening, the code is turned
    // back into the label.
    QCOMPARE(sent.content.value(u"Unidade"), QStringLiteral("CX"));

    // The same row is opened again and its reference compared, so the values read here are known
    // to belong to the article just saved.
    form = openArticle();
    QVERIFY(form);
    QCOMPARE(form->reference(), reference);
    QCOMPARE(form->text(QStringLiteral("Preco_Venda")), QString());
    QCOMPARE(form->text(QStringLiteral("EAN")), QStringLiteral("5601234"));
    QCOMPARE(form->findChild<NvValueList*>(QStringLiteral("Unidade"))->shownLabel(), QStringLiteral("Caixa"));
}

// The code and the description are checked whatever the tab: the form goes back to
// "Ficha" to show them and sends nothing.
void TestCatalogForms::requiredOnEveryTab() {
    QVERIFY(enter());
    choose(WorkspaceModules::catalog);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("catalogNew")), Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<CatalogFormDialog*>());
    auto* form = m_window->findChild<CatalogFormDialog*>();
    QVERIFY(!form->findChild<QLineEdit*>(QStringLiteral("Referencia"))->isReadOnly());
    QCOMPARE(form->text(QStringLiteral("Ordem")), QStringLiteral("0"));
    // The save is pressed from a tab that shows neither of the required fields; this is what makes
    // the return to "Ficha" visible.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogTab6")), Qt::LeftButton);
    QCOMPARE(form->selectedTab(), int(CatalogFormDialog::Comissoes));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogSave")), Qt::LeftButton);
    // Checked right after the click without a wait: the form validates while handling it and needs
    // no answer from the server.
    QCOMPARE(form->selectedTab(), int(CatalogFormDialog::Ficha));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("ReferenciaError"))->text(), QStringLiteral("Obrigatório"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("DescricaoError"))->text(), QStringLiteral("Obrigatório"));
    // Gives a request sent by mistake the time to reach the back office; a count of 0 taken
    // straight after the click would prove little.
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Catalog.Save")), 0);

    // Without a code the panel asks for the article to be saved and sends nothing.
    CatalogPanelFrame* blank = openTab(form, CatalogFormDialog::Precos);
    // openTab succeeds for the panel of an article without a code as well, as that panel is
    // visible and not busy. The following checks tell this state from an empty list.
    QVERIFY(blank);
    QVERIFY(blank->findChild<QLabel*>(QStringLiteral("panelBlank"))->isVisible());
    QCOMPARE(blank->findChild<QLabel*>(QStringLiteral("panelBlank"))->text(),
             QStringLiteral("Grave primeiro a ficha do artigo para definir os preços."));
    // The table is hidden, not merely empty, so that the user does not take the article to be one
    // without prices.
    QVERIFY(!blank->table()->isVisible());
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Catalog.Price.Query")), 0);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogTab0")), Qt::LeftButton);

    // On a panel tab only "VOLTAR" is shown; a typed, unsaved code reaches the panel.
    TestSupport::typeText(form->findChild<QLineEdit*>(QStringLiteral("Referencia")), QStringLiteral("NOVO1"));
    CatalogPanelFrame* panel = openTab(form, CatalogFormDialog::Precos);
    QVERIFY(panel);
    QCOMPARE(panel->reference(), QStringLiteral("NOVO1"));
    QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("catalogSave"))->isVisible());
    QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("catalogAssistant"))->isVisible());
    QVERIFY(form->findChild<QPushButton*>(QStringLiteral("recordBack"))->isVisible());
}

// A save the back office refuses is shown in the form, which stays open and usable.
void TestCatalogForms::failedSaveIsShown() {
    QVERIFY(enter());
    CatalogFormDialog* form = openArticle();
    QVERIFY(form);
    // Replaces the normal answer to the save by an error row, so the request does arrive and it is
    // the back office that says no.
    m_backOffice->script(QStringLiteral("Catalog.Save"),
                         ScriptedReply::errorRow(TestSupport::errorRow(QStringLiteral("Artigo bloqueado."),
                                                                       QStringLiteral("LOCKED"))));
    QSignalSpy finished(form, &CatalogFormDialog::saveFinished);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogSave")), Qt::LeftButton);
    QVERIFY(finished.wait(5000));
    QCOMPARE(form->errorText(), QStringLiteral("Artigo bloqueado."));
    QVERIFY(form->findChild<QLabel*>(QStringLiteral("formError"))->isVisible());
    // The record stays open with its save button enabled, so the user can correct the entry and
    // try again without typing everything anew.
    QVERIFY(m_workspace->hasOpenRecord());
    QVERIFY(!form->isBusy());
    QVERIFY(form->findChild<QPushButton*>(QStringLiteral("catalogSave"))->isEnabled());
}

// A save whose answer never came may have been done: the form says so and stays open.
void TestCatalogForms::saveWithoutReply_data() {
    QTest::addColumn<bool>("article");
    QTest::newRow("article") << true;
    QTest::newRow("category") << false;
}

// Runs the same case for both forms, since each has its own save and its own advice on where to
// look. In both, the record must remain open afterwards.
void TestCatalogForms::saveWithoutReply() {
    QFETCH(bool, article);
    QVERIFY(enter());
    QString text;
    if (article) {
        CatalogFormDialog* form = openArticle();
        QVERIFY(form);
        // The time limit is shortened only once the form has loaded, so the loads before it keep
        // the normal one. With 300 ms the save gives up well within the five seconds waited for
        // below.
        m_service->setTimeout(std::chrono::milliseconds(300));
        m_backOffice->script(QStringLiteral("Catalog.Save"), ScriptedReply::silence());
        QSignalSpy finished(form, &CatalogFormDialog::saveFinished);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogSave")), Qt::LeftButton);
        QVERIFY(finished.wait(5000));
        // The advice is part of the text compared: it sends the user to the list before a repeat,
        // because the server may have stored the record already.
        QCOMPARE(form->errorText(),
                 kTimeout + WriteOutcome::warning(QStringLiteral("Consulte o artigo na lista antes de repetir.")));
        QVERIFY(!form->isBusy());
    } else {
        choose(WorkspaceModules::categories);
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("categoryNew")), Qt::LeftButton);
        QTRY_VERIFY(m_window->findChild<CategoryFormDialog*>());
        auto* form = m_window->findChild<CategoryFormDialog*>();
        TestSupport::typeText(form->findChild<QLineEdit*>(QStringLiteral("Categoria")), QStringLiteral("CHA"));
        TestSupport::typeText(form->findChild<QLineEdit*>(QStringLiteral("Descricao")), QStringLiteral("Chás"));
        m_service->setTimeout(std::chrono::milliseconds(300));
        m_backOffice->script(QStringLiteral("Category.Save"), ScriptedReply::silence());
        QSignalSpy finished(form, &CategoryFormDialog::saveFinished);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("categorySave")), Qt::LeftButton);
        QVERIFY(finished.wait(5000));
        QCOMPARE(form->errorText(),
                 kTimeout + WriteOutcome::warning(QStringLiteral("Consulte a categoria na lista antes de repetir.")));
        // It was carried out: the store holds it once.
        QCOMPARE(std::count_if(m_store->categories.begin(), m_store->categories.end(),
                               [](const Row& row) { return row.value(u"Categoria") == u"CHA"; }),
                 1);
    }
    QVERIFY(m_workspace->hasOpenRecord());
}

// Number fields refuse a keystroke that breaks their rule; the palette writes the colour.
void TestCatalogForms::editorsAsTyped() {
    QVERIFY(enter());
    CatalogFormDialog* form = openArticle();
    QVERIFY(form);
    auto* points = form->findChild<QLineEdit*>(QStringLiteral("Pontos"));
    // Each key is judged by itself: "1" and "2" go in, the comma is refused, "5" goes in, "a" is
    // refused. The result is "125", a whole number.
    TestSupport::typeText(points, QStringLiteral("12,5a"));
    QCOMPARE(points->text(), QStringLiteral("125"));
    auto* price = form->findChild<QLineEdit*>(QStringLiteral("Preco_Venda"));
    price->clear();
    // The sign and the comma are accepted here, but no more than four decimals: after "-3,1234"
    // the final "5" is refused.
    TestSupport::typeText(price, QStringLiteral("-3,12345"));
    QCOMPARE(price->text(), QStringLiteral("-3,1234"));

    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogTab1")), Qt::LeftButton);
    auto* colour = form->findChild<QToolButton*>(QStringLiteral("colorButton"));
    QTRY_VERIFY(colour->isVisible());
    QCOMPARE(form->text(QStringLiteral("Cor")), QStringLiteral("rgb(255, 255, 255)"));
    QTest::mouseClick(colour, Qt::LeftButton);
    QDialog* palette = nullptr;
    // The dialog is assigned inside the polled condition, so palette points to it as soon as the
    // wait ends.
    QTRY_VERIFY((palette = shown<QDialog>(QStringLiteral("paletteDialog"))));
    QCOMPARE(palette->windowTitle(), QStringLiteral("Paleta de cores"));
    QTest::mouseClick(palette->findChild<QToolButton*>(QStringLiteral("tile3")), Qt::LeftButton);
    // The field's text and the values the form collects are compared separately, to show that the
    // chosen colour is in the data and not just on the screen.
    QTRY_COMPARE(form->text(QStringLiteral("Cor")), QStringLiteral("rgb(244, 67, 54)"));
    QCOMPARE(form->values().value(u"Cor"), QStringLiteral("rgb(244, 67, 54)"));
}

void TestCatalogForms::pricesOfEachType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");
    // The rows come from the application's own list of types, so a type added there is tested
    // without a change here, as long as addPrice knows which fields it needs.
    for (const CatalogPriceType& type : CatalogPriceRules::types())
        QTest::newRow(qPrintable(type.label)) << type.code << type.label;
}

// A price of each type is added through its editor and shows in the table.
void TestCatalogForms::pricesOfEachType() {
    QFETCH(QString, type);
    QFETCH(QString, label);
    QVERIFY(enter());
    CatalogFormDialog* form = openArticle();
    QVERIFY(form);
    CatalogPanelFrame* panel = openTab(form, CatalogFormDialog::Precos);
    QVERIFY(panel);
    // The list must be empty at the start; the single row found after the save is then certain to
    // be the new one.
    QCOMPARE(panel->rows().size(), 0);
    QVERIFY(panel->findChild<QLabel*>(QStringLiteral("panelEmpty"))->isVisible());
    QVERIFY(addPrice(panel, type));
    QCOMPARE(panel->errorText(), QString());
    QCOMPARE(panel->rows().size(), 1);
    QCOMPARE(cellText(panel, 0, 0), label);
    // Looks in the store too, so a row the panel had merely drawn for itself would not pass.
    QCOMPARE(m_store->rowsOf(QStringLiteral("Price"), form->reference()).size(), 1);
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Price.Create"));
    QCOMPARE(sent.content.value(u"Referencia"), form->reference());
    QCOMPARE(sent.content.value(u"Tipo"), type);
}

// A translation and a component through the form's tabs; a direct move to "Compatíveis"
// keeps the links panel and shows the other kind.
void TestCatalogForms::translationAndComponent() {
    QVERIFY(enter());
    CatalogFormDialog* form = openArticle();
    QVERIFY(form);
    const QString reference = form->reference();
    CatalogPanelFrame* panel = openTab(form, CatalogFormDialog::Lingua);
    QVERIFY(panel);
    QVERIFY(panel->newButton()->isEnabled());
    QVERIFY(addTranslation(panel, QStringLiteral("Inglês"), QStringLiteral("Coffee")));
    QCOMPARE(panel->errorText(), QString());
    QCOMPARE(panel->rows().size(), 1);
    QCOMPARE(cellText(panel, 0, 1), QStringLiteral("Inglês"));
    // A second one in the same language is refused before anything is sent.
    const int creates = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Catalog.Language.Create"));
    // The helper returns true although the panel refuses the line, as writeFinished comes in that
    // case as well. The error text and the unchanged number of requests are what show the refusal.
    QVERIFY(addTranslation(panel, QStringLiteral("Inglês"), QStringLiteral("Coffee again")));
    QCOMPARE(panel->errorText(), QStringLiteral("Já existe uma tradução nesta língua."));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Catalog.Language.Create")), creates);

    panel = openTab(form, CatalogFormDialog::Componentes);
    QVERIFY(panel);
    QVERIFY(addLinked(panel, QStringLiteral("Galão")));
    QCOMPARE(panel->errorText(), QString());
    QCOMPARE(panel->rows().size(), 1);
    QCOMPARE(m_store->rowsOf(QStringLiteral("Component"), reference).size(), 1);
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Component.Create"));
    // The helper leaves these two alone, so the values are the editor's defaults for a new line:
    // shown, and a quantity of 1.
    QCOMPARE(sent.content.value(u"Apresenta"), QStringLiteral("true"));
    QCOMPARE(sent.content.value(u"Quantidade"), QStringLiteral("1"));
    // The last check goes from the request back to the screen: what was sent as "true" is read
    // back and shown as "Sim".
    QCOMPARE(cellText(panel, 0, 9), QStringLiteral("Sim"));

    // The tab is clicked directly so that the panel held before can be compared with the form's
    // panel now. It must be the same object, with its rows replaced: the one component is gone and
    // the compatible list is empty.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogTab5")), Qt::LeftButton);
    QCOMPARE(form->panel(), panel);
    QVERIFY(settledPanel(panel));
    QCOMPARE(panel->rows().size(), 0);
    QCOMPARE(panel->findChild<QLabel*>(QStringLiteral("panelEmpty"))->text(),
             QStringLiteral("Nenhum compatível encontrado"));
}

// A category created under a parent; its parent list leaves out inactive categories.
void TestCatalogForms::categoryUnderAParent() {
    QVERIFY(enter());
    choose(WorkspaceModules::categories);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("categoryNew")), Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<CategoryFormDialog*>());
    auto* form = m_window->findChild<CategoryFormDialog*>();
    // The form opens before its parents have been read, so the list has to be waited for before
    // anything is picked from it.
    QTRY_VERIFY(!form->parents().isEmpty());
    auto* parent = form->findChild<NvValueList*>(QStringLiteral("Pai"));
    QCOMPARE(parent->shownLabel(), QStringLiteral("Sem pai"));
    for (const LookupValue& choice : form->parents())
        QVERIFY(choice.code != u"OLD" && choice.code != u"TMP");
    TestSupport::typeText(form->findChild<QLineEdit*>(QStringLiteral("Categoria")), QStringLiteral("CHA"));
    TestSupport::typeText(form->findChild<QLineEdit*>(QStringLiteral("Descricao")), QStringLiteral("Chás"));
    // Picks go by label while the store is checked by code: "Bebidas" arrives as "BEB" and "Sim"
    // as "1". "Activo" is not touched here, so its "1" is the value a new category starts with.
    QVERIFY(pick(parent, QStringLiteral("Bebidas")));
    QVERIFY(pick(form->findChild<NvValueList*>(QStringLiteral("Ordem")), QStringLiteral("12")));
    QVERIFY(pick(form->findChild<NvValueList*>(QStringLiteral("POS")), QStringLiteral("Sim")));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("categorySave")), Qt::LeftButton);
    QTRY_VERIFY(!m_workspace->hasOpenRecord());
    QTRY_VERIFY(!m_workspace->isLoading());

    const auto saved = std::find_if(m_store->categories.begin(), m_store->categories.end(),
                                    [](const Row& row) { return row.value(u"Categoria") == u"CHA"; });
    QVERIFY(saved != m_store->categories.end());
    QCOMPARE(saved->value(u"Pai"), QStringLiteral("BEB"));
    QCOMPARE(saved->value(u"Ordem"), QStringLiteral("12"));
    QCOMPARE(saved->value(u"POS"), QStringLiteral("1"));
    QCOMPARE(saved->value(u"Activo"), QStringLiteral("1"));
    // The workspace's own rows are searched too, which shows that the list was read again after
    // the save.
    QVERIFY(std::any_of(m_workspace->rows().begin(), m_workspace->rows().end(),
                        [](const Row& row) { return row.value(u"Categoria") == u"CHA"; }));
}

// A parent that is not offered (inactive) and an order outside 0..99 show as "Sem pai"
// and 99, but go back unchanged; emptying the parent sends it empty; a refused save is
// shown in the form.
void TestCatalogForms::categoryKeepsWhatItCannotShow() {
    // Added before signing in, so that the category is there when the module's list is read. Its
    // parent "OLD" is not offered and its order 150 is above 99, the two values the form cannot
    // show.
    m_store->categories.append(Row{{"Categoria", "ESP"}, {"Descricao", "Especiais"}, {"Pai", "OLD"},
                                   {"Ordem", "150"}, {"Activo", "1"}, {"POS", "1"}});
    QVERIFY(enter());
    choose(WorkspaceModules::categories);
    auto* table = m_window->findChild<QTableView*>(QStringLiteral("moduleTable"));
    // The category was appended last, so it is expected in the last row; the next line checks this
    // before the row is clicked.
    const int row = int(m_workspace->rows().size()) - 1;
    QCOMPARE(m_workspace->rows().at(row).value(u"Categoria"), QStringLiteral("ESP"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 0)).center());
    QTRY_VERIFY(m_window->findChild<CategoryFormDialog*>());
    auto* form = m_window->findChild<CategoryFormDialog*>();
    QSignalSpy parents(form, &CategoryFormDialog::parentsFinished);
    // Which label "Pai" shows depends on the parents on offer, so it is read only after they have
    // arrived.
    QVERIFY(parents.wait(5000));
    QVERIFY(form->findChild<QLineEdit*>(QStringLiteral("Categoria"))->isReadOnly());
    QCOMPARE(form->findChild<NvValueList*>(QStringLiteral("Pai"))->shownLabel(), QStringLiteral("Sem pai"));
    QCOMPARE(form->findChild<NvValueList*>(QStringLiteral("Ordem"))->shownLabel(), QStringLiteral("99"));

    // The refusal is used up by the first save. The second one further down gets the normal
    // answer, without anything being reset.
    m_backOffice->script(QStringLiteral("Category.Save"),
                         ScriptedReply::errorRow(TestSupport::errorRow(QStringLiteral("Sem permissão."),
                                                                       QStringLiteral("DENIED"))));
    QSignalSpy saved(form, &CategoryFormDialog::saveFinished);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("categorySave")), Qt::LeftButton);
    QVERIFY(saved.wait(5000));
    QCOMPARE(form->errorText(), QStringLiteral("Sem permissão."));
    QVERIFY(form->findChild<QLabel*>(QStringLiteral("formError"))->isVisible());
    ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Category.Save"));
    // Nothing was picked, so the stored values go back: "OLD" although "Sem pai" is shown, and 150
    // although 99 is shown. Sending what is shown would change the record when it is saved without
    // an edit.
    QCOMPARE(sent.content.value(u"Pai"), QStringLiteral("OLD"));
    QCOMPARE(sent.content.value(u"Ordem"), QStringLiteral("150"));

    // "Sem pai" is already the label shown, but picking it makes it the user's choice. From here
    // on the parent is to be emptied and no longer kept as it was.
    QVERIFY(pick(form->findChild<NvValueList*>(QStringLiteral("Pai")), QStringLiteral("Sem pai")));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("categorySave")), Qt::LeftButton);
    QTRY_VERIFY(!m_workspace->hasOpenRecord());
    sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Category.Save"));
    // An omitted field would leave the old parent in place, so the field must be present and
    // empty.
    QVERIFY(sent.content.contains(u"Pai"));
    QCOMPARE(sent.content.value(u"Pai"), QString());
    QCOMPARE(m_store->categories.last().value(u"Pai"), QString());
}

// A refused parent list leaves "Sem pai" alone without a message; the log names the step in
// the workspace's category and holds nothing of the refusal's words.
void TestCatalogForms::categoryParentsRefused() {
    // Invented personal details that are put into the fault's text, to be searched for in the log
    // afterwards.
    const QString customer = QStringLiteral("Maria Fontes");
    const QString taxNumber = QStringLiteral("509876543");
    QVERIFY(enter());
    choose(WorkspaceModules::categories);
    // Scripted after the module's list has loaded, so that the fault meets the form's own query
    // for parents.
    m_backOffice->script(
        QStringLiteral("Category.Query"),
        ScriptedReply::fault(QStringLiteral("Cliente %1, NIF %2, sem acesso").arg(customer, taxNumber)));
    // Capturing starts before the click that opens the form, so nothing logged while it opens is
    // missed.
    LogCapture log;
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("categoryNew")), Qt::LeftButton);
    QTRY_VERIFY(m_window->findChild<CategoryFormDialog*>());
    auto* form = m_window->findChild<CategoryFormDialog*>();
    QSignalSpy parents(form, &CategoryFormDialog::parentsFinished);
    // The query may have ended before wait() is called, so signals already recorded count as well.
    QVERIFY(!parents.isEmpty() || parents.wait(5000));
    QCOMPARE(form->findChild<NvValueList*>(QStringLiteral("Pai"))->shownLabel(), QStringLiteral("Sem pai"));
    QVERIFY(form->errorText().isEmpty());
    QVERIFY(
        log.warned(QStringLiteral("norvane.erp: category parents not read, only the top level offered: "
                                  "back-office error")));
    // An empty result means that no logged line held one of these words: the customer's details,
    // the password, the session's id, the start of a raw message or the host's address.
    QCOMPARE(log.lineHolding({customer, QStringLiteral("Fontes"), taxNumber, kPassword,
                              m_workspace->session().sessionId(), QStringLiteral("<soap"),
                              QStringLiteral("127.0.0.1")}),
             QString());
}

void TestCatalogForms::panelWrites_data() {
    QTest::addColumn<QString>("panel");      // Price, Industry, Component, Compatible, Language
    QTest::addColumn<QString>("operation");  // create, update, delete
    QTest::addColumn<QString>("outcome");    // confirmed, not confirmed, error
    QTest::addColumn<QString>("message");    // the panel's error line afterwards

    // One entry for each write a panel can do; "Compatible" and "Language" have no update. The
    // panel and operation names also serve to build the action's name and the row's name, so their
    // spelling counts.
    const struct {
        const char* panel;
        const char* operation;
        const char* action;
        // The error line expected when the list read back does not bear the write out. It is empty
        // for the industry and component updates, which then show no error.
        QString notConfirmed;
    } writes[] = {
        {"Price", "create", "Catalog.Price.Create", kNotSaved},
        {"Price", "update", "Catalog.Price.Update", QStringLiteral("A alteração não foi confirmada pelo servidor.")},
        {"Price", "delete", "Catalog.Price.Delete", kNotDeleted},
        {"Industry", "create", "Catalog.Industry.Create", QStringLiteral("A operação não foi confirmada pelo servidor.")},
        {"Industry", "update", "Catalog.Industry.Update", QString()},
        {"Industry", "delete", "Catalog.Industry.Delete", kNotDeleted},
        {"Component", "create", "Catalog.Component.Create", kNotSaved},
        {"Component", "update", "Catalog.Component.Update", QString()},
        {"Component", "delete", "Catalog.Component.Delete", kNotDeleted},
        {"Compatible", "create", "Catalog.Compatible.Create", kNotSaved},
        {"Compatible", "delete", "Catalog.Compatible.Delete", kNotDeleted},
        {"Language", "create", "Catalog.Language.Create", kNotSaved},
        {"Language", "delete", "Catalog.Language.Delete", kNotDeleted},
    };
    // Each of the 13 writes gives three rows, and the ten that are not updates a fourth for the
    // missing reply, 49 in all.
    for (const auto& write : writes) {
        const QString name = QStringLiteral("%1 %2").arg(QString::fromLatin1(write.panel), QString::fromLatin1(write.operation));
        QTest::newRow(qPrintable(name + QStringLiteral(": confirmed")))
            << write.panel << write.operation << "confirmed" << "";
        // An update whose row is still found (its key cannot change) counts as confirmed
        // where only the key is read back.
        QTest::newRow(qPrintable(name + QStringLiteral(": not confirmed")))
            << write.panel << write.operation << "not confirmed" << write.notConfirmed;
        QTest::newRow(qPrintable(name + QStringLiteral(": error")))
            << write.panel << write.operation << "error" << "Recusado pelo servidor.";
        // Carried out, the answer never came: the list read back shows it, and the text
        // says that the write may have been done.
        if (QByteArray(write.operation) != "update")
            QTest::newRow(qPrintable(name + QStringLiteral(": no reply")))
                << write.panel << write.operation << "no reply" << kTimeout + WriteOutcome::warning(WriteOutcome::readBackAdvice());
    }
}

// Every write of every panel is read back: confirmed, not confirmed (the back office
// answered but the list does not show it), or refused with an error.
void TestCatalogForms::panelWrites() {
    // Runs in five steps: store a row if the operation needs one, prepare the back office for the
    // outcome, build the panel alone in a window, do the write by clicks, then compare the
    // request, the error line and the rows.
    QFETCH(QString, panel);
    QFETCH(QString, operation);
    QFETCH(QString, outcome);
    QFETCH(QString, message);

    const QString reference = QStringLiteral("ART001");
    const QString today = QStringLiteral("2025-03-01");
    // An update or delete needs a row to act on; a create starts from an empty list. Each panel
    // names its key differently, for instance "Referencia_Industria" or "Codigo_Lingua".
    if (operation != u"create") {
        Row stored;
        if (panel == u"Price")
            stored = Row{{"Tipo", "Q"}, {"Inicio", "1"}, {"Fim", "50"}, {"Preco_Venda", "2.00"}, {"Desconto", "0"}};
        else if (panel == u"Industry")
            stored = Row{{"Referencia_Industria", "ART002"}, {"Descricao", "Galão"}, {"Quantidade", "1"},
                         {"Factor", "1"}, {"Largura", "0"}, {"Altura", "0"}, {"Preco_Custo", "0"}, {"Resto", "0"}};
        else if (panel == u"Component")
            stored = Row{{"Referencia_Componente", "ART002"}, {"Descricao", "Galão"}, {"Quantidade", "1"},
                         {"Factor", "1"}, {"Largura", "0"}, {"Altura", "0"}, {"Preco_Venda", "0"}, {"Resto", "0"}};
        else if (panel == u"Compatible")
            stored = Row{{"Referencia_Compativeis", "ART002"}, {"Descricao", "Galão"}};
        else
            stored = Row{{"Codigo_Lingua", "EN"}, {"Descricao", "Coffee"}, {"Entidade", "%"}, {"Activo", "1"}};
        // The date is stored with the row because updates and deletes have to send it back, which
        // is checked after the write.
        stored.insert(QStringLiteral("Data"), today);
        m_store->rowsOf(panel, reference).append(stored);
    }
    const QString prefix = panel == u"Language" ? QStringLiteral("Catalog.Language") : QStringLiteral("Catalog.") + panel;
    // Builds the action from the row's values: "Price" and "create" become "Catalog.Price.Create".
    const QString action = prefix + u'.' + operation.left(1).toUpper() + operation.mid(1);
    if (outcome == u"not confirmed")
        m_store->setUnconfirmed(action);
    else if (outcome == u"error")
        m_backOffice->script(action, ScriptedReply::errorRow(TestSupport::errorRow(
                                         QStringLiteral("Recusado pelo servidor."), QStringLiteral("DENIED"))));
    else if (outcome == u"no reply") {
        m_service->setTimeout(std::chrono::milliseconds(300));
        m_backOffice->script(action, ScriptedReply::silence());
    }

    // A plain window stands in for the workspace, so no sign-in is needed. It becomes the panel's
    // parent, and cleanup deletes both together.
    m_window = std::make_unique<QWidget>();
    m_window->resize(1100, 700);
    m_window->show();
    // The picker's search, reduced to a catalogue query with the typed text. The captured copy has
    // the same name as the method that made it; inside the lambda the name means the copy.
    const CatalogSearch search = [execute = execute()](QString text) {
        return execute(QStringLiteral("Catalog.Query"), std::move(text), Row());
    };
    CatalogPanelFrame* frame = nullptr;
    if (panel == u"Price")
        frame = new CatalogPricesPanel(reference, execute(), m_window.get());
    else if (panel == u"Industry")
        frame = new CatalogIndustryPanel(reference, search, execute(), m_window.get());
    else if (panel == u"Component")
        frame = new CatalogLinksPanel(CatalogLinkKind::component, reference, search, execute(), m_window.get());
    else if (panel == u"Compatible")
        frame = new CatalogLinksPanel(CatalogLinkKind::compatible, reference, search, execute(), m_window.get());
    else
        frame = new CatalogLanguagePanel(reference, execute(), m_window.get());
    frame->resize(1000, 600);
    frame->show();
    // The first load must be over before the rows and requests are counted, as both numbers are
    // the base for the comparisons below.
    QVERIFY(settledPanel(frame));
    const int before = int(frame->rows().size());
    const int writes = TestSupport::requestsOf(*m_backOffice, action);

    if (operation == u"create") {
        if (panel == u"Price")
            QVERIFY(addPrice(frame, QStringLiteral("Q")));
        else if (panel == u"Language")
            QVERIFY(addTranslation(frame, QStringLiteral("Espanhol"), QStringLiteral("Café")));
        else
            QVERIFY(addLinked(frame, QStringLiteral("Galão")));
    } else if (operation == u"update") {
        // Typed with a decimal comma; the check at the end expects "3.5" in the store, so the
        // change of notation is covered as well.
        QVERIFY(changeRow(frame, 0, panel == u"Price" ? QStringLiteral("Preco_Venda") : QStringLiteral("Quantidade"),
                          QStringLiteral("3,5")));
    } else {
        QVERIFY(confirmDelete(frame, 0));
    }
    // One request whatever the outcome. After an error or a missing reply the panel must not send
    // the write again by itself, since that could store it twice.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, action), writes + 1);
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, action);
    QCOMPARE(sent.content.value(u"Query"), reference);
    QCOMPARE(sent.content.value(u"Referencia"), reference);
    if (operation != u"create")
        QCOMPARE(sent.content.value(u"Data"), today);

    QCOMPARE(frame->errorText(), message);
    const int change = operation == u"create" ? 1 : operation == u"delete" ? -1 : 0;
    // The row count moves when the write took effect, with or without an answer. Deleting the one
    // stored row gives 1 - 1 = 0; the same delete refused or not confirmed leaves 1. An update
    // leaves the count alone.
    QCOMPARE(frame->rows().size(), before + (outcome == u"confirmed" || outcome == u"no reply" ? change : 0));
    if (operation == u"update" && outcome == u"confirmed")
        QCOMPARE(m_store->rowsOf(panel, reference).first().value(panel == u"Price" ? u"Preco_Venda" : u"Quantidade"),
                 QStringLiteral("3.5"));
    // After each outcome, errors included, the panel must accept the next entry.
    QVERIFY(frame->newButton()->isEnabled());
}

// The industrialisation panel's editor: a line without "Fixo" opens with the box ticked
// (a missing value counts as "1"), one with "0" clear; the picker offers the article itself.
void TestCatalogForms::industryRows_data() {
    QTest::addColumn<QString>("fixed");  // the stored line's "Fixo"; "-" none stored, "new" a new line
    QTest::addColumn<bool>("ticked");
    QTest::newRow("a line without Fixo opens ticked") << "-" << true;
    QTest::newRow("a line with Fixo 0 opens clear") << "0" << false;
    QTest::newRow("a line with Fixo 1 opens ticked") << "1" << true;
    // The flag is not read for this row: the test returns before it opens a stored line.
    QTest::newRow("a new line may take the article itself") << "new" << true;
}

void TestCatalogForms::industryRows() {
    QFETCH(QString, fixed);
    QFETCH(bool, ticked);
    const QString reference = QStringLiteral("ART001");
    // Here the stored lines are written straight to the store, because the editor would not leave
    // "Fixo" out.
    if (fixed != u"new") {
        Row stored{{"Referencia_Industria", "ART002"}, {"Descricao", "Galão"}, {"Quantidade", "1"}, {"Factor", "1"},
                   {"Largura", "0"}, {"Altura", "0"}, {"Preco_Custo", "0"}, {"Resto", "0"}, {"Data", "2025-03-01"}};
        if (fixed != u"-")
            stored.insert(QStringLiteral("Fixo"), fixed);
        m_store->rowsOf(QStringLiteral("Industry"), reference).append(stored);
    }
    m_window = std::make_unique<QWidget>();
    m_window->resize(1100, 700);
    m_window->show();
    const CatalogSearch search = [execute = execute()](QString text) {
        return execute(QStringLiteral("Catalog.Query"), std::move(text), Row());
    };
    auto* frame = new CatalogIndustryPanel(reference, search, execute(), m_window.get());
    frame->resize(1000, 600);
    frame->show();
    QVERIFY(settledPanel(frame));
    if (fixed == u"new") {
        // The article's own reference is typed into the picker and the first hit taken; the
        // request then has to name the article as part of itself. Its "Fixo" shows that the box
        // starts ticked on a new line.
        QVERIFY(addLinked(frame, reference));
        QCOMPARE(frame->errorText(), QString());
        const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Industry.Create"));
        QCOMPARE(sent.content.value(u"Referencia_Industria"), reference);
        QCOMPARE(sent.content.value(u"Fixo"), QStringLiteral("true"));
        QCOMPARE(frame->rows().size(), 1);
        return;
    }
    QTest::mouseClick(rowButtons(frame, 0)->findChild<QToolButton*>(QStringLiteral("changeRow")), Qt::LeftButton);
    QDialog* editor = nullptr;
    QTRY_VERIFY((editor = shown<QDialog>(QStringLiteral("lineEditor"))) != nullptr);
    QCOMPARE(editor->findChild<QCheckBox*>(QStringLiteral("Fixo"))->isChecked(), ticked);
    // Closes the editor without saving, as this case is about how the box opens.
    editor->reject();
}

// Of two loads in flight, the first to end leaves "NOVO" disabled while the other runs,
// and a reply for the reference left behind changes nothing.
void TestCatalogForms::overlappingLoadsKeepBusy() {
    // Just the reference left behind has a price; ART002 has none. If the late answer were used,
    // its row would appear and the checks for 0 rows would fail.
    m_store->rowsOf(QStringLiteral("Price"), QStringLiteral("ART001"))
        .append(Row{{"Tipo", "Q"}, {"Inicio", "1"}, {"Fim", "5"}});
    m_window = std::make_unique<QWidget>();
    m_window->show();
    // Both answers are held back; the panel's loads are counted as they end.
    m_backOffice->script(QStringLiteral("Catalog.Price.Query"), ScriptedReply::holdBack(), 2);
    // Shared, so that a load which ends after the test function has returned still has a counter
    // to write to.
    const auto answered = std::make_shared<int>(0);
    const CatalogExecute counted = [inner = execute(), answered](QString action, QString query, Row fields) {
        return countedExecute(inner, answered, std::move(action), std::move(query), std::move(fields));
    };
    // The panel starts its first load on being built, which is why a request is expected without a
    // further call.
    auto* panel = new CatalogPricesPanel(QStringLiteral("ART001"), counted, m_window.get());
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Catalog.Price.Query")), 1);
    // Waits until the answer is really held, so the first load is certainly in flight when the
    // reference changes.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    // Starts the second load without ending the first; both are now open, and their answers can be
    // let go in a chosen order.
    panel->setReference(QStringLiteral("ART002"));
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Catalog.Price.Query")), 2);
    QTRY_COMPARE(m_backOffice->heldCount(), 2);
    // The first answer (for ART001) arrives while the second runs.
    m_backOffice->releaseOldestHeld();
    // The counter is what tells that the first answer has come in. The panel itself must look
    // unchanged, so there would be nothing on it to wait for.
    QTRY_COMPARE(*answered, 1);
    QVERIFY(panel->isBusy());
    QVERIFY(!panel->newButton()->isEnabled());
    QCOMPARE(panel->rows().size(), 0);
    m_backOffice->releaseHeld();
    QTRY_COMPARE(*answered, 2);
    // Both loads have ended, so the panel may be used again. The rows stay at 0, now because this
    // is the true list for ART002.
    QVERIFY(!panel->isBusy());
    QVERIFY(panel->newButton()->isEnabled());
    QCOMPARE(panel->rows().size(), 0);
}

// Pictures of the form and of two panels, where NORVANE_SCREENSHOT_DIR is set.
void TestCatalogForms::screenshots() {
    QVERIFY(enter());
    CatalogFormDialog* form = openArticle();
    QVERIFY(form);
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("catalog-form-ficha.png")));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogTab1")), Qt::LeftButton);
    // Lets the new tab be laid out and painted before the picture is taken.
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("catalog-form-complemento.png")));
    CatalogPanelFrame* panel = openTab(form, CatalogFormDialog::Precos);
    QVERIFY(panel);
    // A row is added first, so that the picture shows a filled table with its buttons.
    QVERIFY(addPrice(panel, QStringLiteral("Q")));
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("catalog-prices.png")));
    panel = openTab(form, CatalogFormDialog::Componentes);
    QVERIFY(panel);
    QVERIFY(addLinked(panel, QStringLiteral("Galão")));
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("catalog-components.png")));
}

void TestCatalogForms::fitsASmallScreen_data() {
    // The tab's number, as used in the button's name; 0 is the one the form opens on.
    QTest::addColumn<int>("tab");
    QTest::newRow("the article's record") << 0;
    QTest::newRow("its complement") << 1;
    QTest::newRow("its prices") << int(CatalogFormDialog::Precos);
}

// At 1024 × 768 every control of the article form can be scrolled to, nothing stands past
// the right edge and no caption is cut.
void TestCatalogForms::fitsASmallScreen() {
    QFETCH(int, tab);
    // Signs in here and not through enter(), which fixes a larger window.
    QVERIFY(signIn(QSize(1024, 768), kPassword));
    QVERIFY(QTest::qWaitFor([this] { return !m_workspace->isLoading(); }, 5000));
    CatalogFormDialog* form = openArticle();
    QVERIFY(form);
    // The prices tab goes through openTab, which waits for the panel's load to end; the complement
    // tab has just its button clicked, and tab 0 is already open.
    if (tab == int(CatalogFormDialog::Precos)) {
        QVERIFY(openTab(form, tab));
    } else if (tab != 0) {
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("catalogTab%1").arg(tab)), Qt::LeftButton);
    }
    // Positions are measured below, so pending layout work must be finished first.
    TestSupport::settleEvents();
    // Taken before the checks, so that there is a picture to look at when one of them fails.
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("catalog-form-1024x768-tab%1.png").arg(tab)));
    auto* scroll = m_window->findChild<QScrollArea*>(QStringLiteral("recordScroll"));
    QVERIFY(scroll);
    const QStringList cut = TestSupport::cutAtTheRight(form, scroll);
    // The controls found are printed one to a line, so a failure names all of them at once and not
    // just the first.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    const QStringList unreachable = TestSupport::unreachable(form, scroll);
    QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(u'\n')));
}

// Creates the QApplication that the widgets need and runs the slots. The include after it brings
// in the generated code for Q_OBJECT, which is needed here because the class is declared in a
// source file and not in a header.
QTEST_MAIN(TestCatalogForms)
#include "tst_catalog_forms.moc"
