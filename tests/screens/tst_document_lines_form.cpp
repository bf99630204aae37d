#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace/documents/document_cancel_dialog.h"
#include "screens/workspace/documents/document_form.h"
#include "screens/workspace/documents/document_line_dialog.h"
#include "screens/workspace/documents/document_text_field.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "services/erp/documents/document_session.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_report_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/document_search_dialog.h"
#include "widgets/entity_snack_bar.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

const QString kPassword = QStringLiteral("segredo-solo");

using TestSupport::errorRow;

// How a confirmed write of the back office answers in a row of a table.
// ConfirmedUnread: carried out and confirmed, then the document's read fails once.
enum class Outcome { Confirmed, NotConfirmed, Error, ConfirmedUnread };

// Shared by the scripted reply and the expected messages in the data tables, so the comparison
// stays exact if the wording changes.
const QString kReadFailure = QStringLiteral("Serviço indisponível.");

}  // namespace

// Lets Outcome travel through QTest::addColumn and QFETCH, which store values as meta types. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Outcome)

// The lines and commands of an open document as a user meets them against the stand-in:
// a line added through the product search, edited and deleted, the document closed with
// its A4 preview and cancelled with a reason; each confirmed write confirmed, not
// confirmed and failing.
class TestDocumentLinesForm : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    // Qt Test calls this once before all tests, while init() and cleanup() surround each data row
    // of each test. Nothing a row changes in the back office reaches the next one.
    void initTestCase();
    void init();
    void cleanup();

    void addLineThroughTheProductSearch();
    void lineCreation_data();
    void lineCreation();
    void editLine_data();
    void editLine();
    void deleteLine_data();
    void deleteLine();
    void closeAndPreview_data();
    void closeAndPreview();
    void cancelWithReason_data();
    void cancelWithReason();

private:
    // Returns null when any step on the way fails or times out, so every caller verifies the
    // result before using it.
    DocumentForm* openDocument();
    template <typename T>
    T* find(const QString& name) const {
        // Searches from the main window down and returns null when no child has both the type and
        // the object name.
        return m_window->findChild<T*>(name);
    }
    int requestsOf(const QString& action) const { return TestSupport::requestsOf(*m_backOffice, action); }
    ReceivedRequest lastRequestOf(const QString& action) const {
        return TestSupport::lastRequestOf(*m_backOffice, action);
    }
    // Null while the workspace shows no record form, or one of another type; openDocument() polls
    // it for that reason.
    DocumentForm* form() const { return qobject_cast<DocumentForm*>(m_workspace->recordForm()); }
    void typeInto(DocumentForm* form, const QString& key, const QString& text);
    QTableView* linesTable(DocumentForm* form) const {
        return form->findChild<QTableView*>(QStringLiteral("documentLinesTable"));
    }
    QToolButton* rowAction(DocumentForm* form, int row, const QString& name) const;
    QString cell(DocumentForm* form, int row, int column) const {
        // Reads the display text of the model, so expected values are written as the user sees
        // them, such as "2,000" for a quantity of 2.
        return linesTable(form)->model()->index(row, column).data().toString();
    }
    void script(const QString& action, Outcome outcome);
    QMessageBox* question() const;
    void screenshot(const QString& name) {
        // A failing QVERIFY marks the test as failed but returns from this helper alone; the
        // calling test goes on.
        QVERIFY(TestSupport::saveScreenshot(m_window.get(), name + QStringLiteral(".png")));
    }

    // Time for the delayed product search: it moves only when a test calls advance(), so the delay
    // can be checked to the millisecond.
    std::unique_ptr<ManualClock> m_clock;
    QString m_number;
};

void TestDocumentLinesForm::initTestCase() {
    trustCertificate();
}

// The clock exists before any window is opened, and the actions are installed before the server
// listens, so no request can meet a half-equipped back office. A failure here makes Qt Test skip
// the test function for that row.
void TestDocumentLinesForm::init() {
    m_clock = std::make_unique<ManualClock>();
    newBackOffice();
    installErpReadActions(*m_backOffice);
    installErpDocumentActions(*m_backOffice);
    installReportActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
}

// The clock is released last, so it outlives whatever closeAll() takes down.
void TestDocumentLinesForm::cleanup() {
    closeAll();
    m_clock.reset();
}

// Goes the way a user does: sign in, menu, documents module, click on a row. Each step waits for
// the state the next one needs, since a click on a widget not yet shown would be lost.
DocumentForm* TestDocumentLinesForm::openDocument() {
    if (!signIn(QSize(1280, 860), kPassword))
        return nullptr;
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>(QStringLiteral("drawer"));
    if (!QTest::qWaitFor([drawer] { return drawer->isVisible(); }, 5000))
        return nullptr;
    QTest::mouseClick(drawer->entry(WorkspaceModules::documents), Qt::LeftButton);
    // Both conditions are needed: a list that has stopped loading may still be empty, and then
    // there is no row to choose.
    if (!QTest::qWaitFor([this] { return !m_workspace->isLoading() && !m_workspace->rows().isEmpty(); }, 5000))
        return nullptr;
    const QList<Row> rows = m_workspace->rows();
    // -1 means not found and also keeps the loop running. With states "Fechado", "Aberto",
    // "Aberto" it becomes 1 at the second row and the loop stops there, leaving the third unread.
    int row = -1;
    for (int i = 0; i < rows.size() && row < 0; ++i) {
        if (rows.at(i).value(u"Estado") == u"Aberto")
            row = i;
    }
    if (row < 0)
        return nullptr;
    // Kept before the click, while the list row is still at hand.
    m_number = rows.at(row).value(u"Documento");
    auto* table = find<QTableView>(QStringLiteral("moduleTable"));
    // An item view takes mouse events on its viewport, and visualRect() gives viewport
    // coordinates, so the two belong together. The position found in rows() is used as the model
    // row, which relies on both having the same order.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 0)).center());
    if (!QTest::qWaitFor([this] { return form() != nullptr; }, 5000))
        return nullptr;
    DocumentForm* opened = form();
    // The form exists before its data has arrived. Tests start only when the company header and
    // VAT rates are there and no work or read is under way; otherwise buttons could be disabled or
    // the VAT list empty.
    const bool ready = QTest::qWaitFor(
        [opened] {
            return opened->companyHeader().has_value() && !opened->isBusy() && !opened->isReading() &&
                   !opened->lists().vatRates.isEmpty();
        },
        5000);
    return ready ? opened : nullptr;
}

// Replaces the whole content of a field through key events, so the form reacts as it does to
// typing. To append to existing text, call TestSupport::typeText directly. The check on the field
// returns from this helper only.
void TestDocumentLinesForm::typeInto(DocumentForm* form, const QString& key, const QString& text) {
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("edit_") + key);
    QVERIFY(edit && edit->isVisible() && !edit->isReadOnly());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    TestSupport::typeText(edit, text);
}

// The row's buttons live in a widget placed on the last column, not in the model, so they are
// reached through indexWidget(). Null when that cell has no widget or the widget has no button of
// that name.
QToolButton* TestDocumentLinesForm::rowAction(DocumentForm* form, int row, const QString& name) const {
    QTableView* table = linesTable(form);
    QWidget* cellWidget = table->indexWidget(table->model()->index(row, table->model()->columnCount() - 1));
    return cellWidget ? cellWidget->findChild<QToolButton*>(name) : nullptr;
}

void TestDocumentLinesForm::script(const QString& action, Outcome outcome) {
    if (outcome == Outcome::NotConfirmed)
        ErpDocumentStore::setUnconfirmed(*m_backOffice, action);
    if (outcome == Outcome::Error)
        m_backOffice->script(action, ScriptedReply::errorRow(errorRow(QStringLiteral("Documento bloqueado."),
                                                                      QStringLiteral("LOCKED"))));
    if (outcome == Outcome::ConfirmedUnread)
        m_backOffice->script(QStringLiteral("Document.Read"),
                             ScriptedReply::errorRow(errorRow(kReadFailure, QStringLiteral("BUSY"))));
}

// Waits up to five seconds for the confirmation box, which may appear only after events have run.
// The result of the wait is dropped because callers check the returned pointer.
QMessageBox* TestDocumentLinesForm::question() const {
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor(
        [this, &box] {
            box = m_window->findChild<QMessageBox*>(QStringLiteral("documentConfirm"));
            return box && box->isVisible();
        },
        5000);
    return box;
}

// --- lines -----------------------------------------------------------------------------------

void TestDocumentLinesForm::addLineThroughTheProductSearch() {
    DocumentForm* opened = openDocument();
    QVERIFY(opened);
    // The base for the later count: one line now, two after the creation.
    QCOMPARE(linesTable(opened)->model()->rowCount(), 1);
    screenshot(QStringLiteral("document-lines-one"));

    // Two characters start no search; the third opens it 300 ms after the last key.
    typeInto(opened, QStringLiteral("LinhaProduto"), QStringLiteral("ca"));
    // Passes the full delay, so the missing dialog is due to the short text and not to time still
    // left.
    m_clock->advance(std::chrono::milliseconds(DocumentForm::inlineSearchDelayMs));
    QVERIFY(!m_window->findChild<DocumentSearchDialog*>());
    // Asked for at once with two characters: a short message, no search.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("pickInlineProduct")), Qt::LeftButton);
    // The message belongs to the lines part of the form, so it is looked up under the form by
    // name.
    auto* snack = opened->findChild<EntitySnackBar*>(QStringLiteral("documentLinesSnack"));
    QVERIFY(snack);
    QCOMPARE(snack->shownText(), QStringLiteral("Digite pelo menos 3 caracteres."));
    QVERIFY(!m_window->findChild<DocumentSearchDialog*>());
    // Appends to the "ca" already there, giving "caf"; typeInto() would have cleared the field and
    // left a single character.
    TestSupport::typeText(opened->findChild<QLineEdit*>(QStringLiteral("edit_LinhaProduto")), QStringLiteral("f"));
    // Stops one millisecond short of the delay: at 300 ms, 299 must show nothing and the 1 ms
    // added below must open the search.
    m_clock->advance(std::chrono::milliseconds(DocumentForm::inlineSearchDelayMs - 1));
    QVERIFY(!m_window->findChild<DocumentSearchDialog*>());
    // Counted before the last millisecond, so the check for exactly one more query catches both a
    // missing and a doubled search.
    const int searches = requestsOf(QStringLiteral("Catalog.Query"));
    m_clock->advance(std::chrono::milliseconds(1));
    DocumentSearchDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<DocumentSearchDialog*>()) != nullptr && dialog->isVisible());
    // The form reports picking from the opening of the dialog until a choice or a rejection, which
    // the tests use to know that the result has been taken over.
    QVERIFY(opened->pickingProduct());
    QTRY_VERIFY(!dialog->isSearching() && !dialog->rows().isEmpty());
    QCOMPARE(requestsOf(QStringLiteral("Catalog.Query")), searches + 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Catalog.Query")).content.value(u"Query"), QStringLiteral("caf"));
    // Copied before the click, because the values are compared long after the dialog has done its
    // work.
    const Row article = dialog->rows().first();
    dialog->clickRow(0);
    QTRY_VERIFY(!opened->pickingProduct());
    // The chosen article replaces the typed "caf" with its full reference and also brings its
    // price and description.
    QCOMPARE(opened->record().text(QStringLiteral("LinhaProduto")), article.value(u"Referencia"));
    QCOMPARE(opened->record().text(QStringLiteral("LinhaPreco")), article.value(u"Preco_Venda"));
    QCOMPARE(opened->findChild<QLineEdit*>(QStringLiteral("edit_LinhaDescricao"))->text(), article.value(u"Descricao"));

    typeInto(opened, QStringLiteral("LinhaQuantidade"), QStringLiteral("2"));
    // The rate is found by its value "NOR" and then chosen by position, so the test does not
    // depend on the order of the list.
    NvValueList* vat = opened->findChild<NvValueList*>(QStringLiteral("lookup_LinhaIVA"));
    vat->openList();
    QVERIFY(vat->openDialog());
    int normal = -1;
    for (int i = 0; i < vat->entries().size(); ++i) {
        if (vat->entries().at(i).value.toString() == u"NOR")
            normal = i;
    }
    QVERIFY(normal >= 0);
    vat->openDialog()->chooseRow(normal);  // 23 %
    QCOMPARE(opened->record().text(QStringLiteral("LinhaIVA")), QStringLiteral("NOR"));

    // Attached before the click so no emission is missed. wait() needs an emission that comes
    // after it starts, so it also shows that the action ends later and not within the click.
    QSignalSpy done(opened, &DocumentForm::lineActionFinished);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("createLine")), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    QVERIFY(!opened->errorText());
    // The document is addressed by its number in "Query". A new line has no line number yet, so
    // that field has to be absent, not empty.
    const ReceivedRequest sent = lastRequestOf(QStringLiteral("Document.Line.Create"));
    QCOMPARE(sent.content.value(u"Query"), m_number);
    QCOMPARE(sent.content.value(u"Referencia"), article.value(u"Referencia"));
    QCOMPARE(sent.content.value(u"Quantidade"), QStringLiteral("2"));
    QCOMPARE(sent.content.value(u"IVA"), QStringLiteral("NOR"));
    QVERIFY(!sent.content.contains(u"Numero_Linha_Documento"));
    // Read back: two lines, the new one taxed at 23 %; the inputs are cleared.
    QTRY_COMPARE(linesTable(opened)->model()->rowCount(), 2);
    // Row and column count from 0: row 1 is the new line, and columns 2, 4 and 7 hold the
    // reference, quantity and VAT rate. The choice "NOR" comes back as the rate "23,00".
    QCOMPARE(cell(opened, 1, 2), article.value(u"Referencia"));
    QCOMPARE(cell(opened, 1, 4), QStringLiteral("2,000"));
    QCOMPARE(cell(opened, 1, 7), QStringLiteral("23,00"));
    QCOMPARE(opened->record().text(QStringLiteral("LinhaProduto")), QString());
    // Clearing restores the default quantity of 1, while the product becomes empty.
    QCOMPARE(opened->record().text(QStringLiteral("LinhaQuantidade")), QStringLiteral("1"));
    QCOMPARE(ErpDocumentStore::lines(*m_backOffice, m_number).size(), 2);
    screenshot(QStringLiteral("document-lines-two"));
}

// An empty error means that no error is expected, and the test also derives from it whether the
// error label is visible. The literals are turned into QString by the test data stream.
void TestDocumentLinesForm::lineCreation_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("confirmed: read back, inputs cleared") << Outcome::Confirmed << "";
    QTest::newRow("not confirmed: said so, inputs kept, no reload")
        << Outcome::NotConfirmed << "A criação da linha não foi confirmada. Consulte as linhas antes de repetir.";
    QTest::newRow("error: shown, inputs kept") << Outcome::Error << "Documento bloqueado.";
}

// Sends the same hand-typed line under each outcome and checks that the inputs survive unless the
// creation was confirmed, so the user can correct or repeat without typing again.
void TestDocumentLinesForm::lineCreation() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);
    DocumentForm* opened = openDocument();
    QVERIFY(opened);
    typeInto(opened, QStringLiteral("LinhaProduto"), QStringLiteral("ART002"));
    // A complete reference starts the search too. Rejecting the dialog keeps the typed text, which
    // the unconfirmed and failing rows check further down.
    m_clock->advance(std::chrono::milliseconds(DocumentForm::inlineSearchDelayMs));
    DocumentSearchDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<DocumentSearchDialog*>()) != nullptr && dialog->isVisible());
    dialog->reject();  // typed by hand instead
    QTRY_VERIFY(!opened->pickingProduct());
    // Typed with a decimal comma, sent with a point: "3,5" has to reach the back office as "3.5".
    typeInto(opened, QStringLiteral("LinhaPreco"), QStringLiteral("3,5"));
    script(QStringLiteral("Document.Line.Create"), outcome);
    // Opening may already have read the document, so only reads beyond this count are taken as a
    // reload.
    const int reads = requestsOf(QStringLiteral("Document.Read"));
    QSignalSpy done(opened, &DocumentForm::lineActionFinished);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("createLine")), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    // errorText() is optional; value_or turns "no error" into an empty string, which matches the
    // empty column of the data row.
    QCOMPARE(opened->errorText().value_or(QString()), error);
    QCOMPARE(find<QLabel>(QStringLiteral("documentError"))->isVisible(), !error.isEmpty());
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Line.Create")).content.value(u"Preco"), QStringLiteral("3.5"));
    const bool confirmed = outcome == Outcome::Confirmed;
    // Compares with "greater than" because only the fact of a reload matters, not the number of
    // reads. An unconfirmed or failed creation must not trigger one.
    QCOMPARE(requestsOf(QStringLiteral("Document.Read")) > reads, confirmed);
    QCOMPARE(opened->record().text(QStringLiteral("LinhaProduto")), confirmed ? QString() : QStringLiteral("ART002"));
    QCOMPARE(linesTable(opened)->model()->rowCount(), confirmed ? 2 : 1);
    // Whatever the outcome, the form has to be released, or the user could not try again.
    QVERIFY(!opened->isBusy());
    QVERIFY(opened->findChild<QPushButton*>(QStringLiteral("createLine"))->isEnabled());
}

void TestDocumentLinesForm::editLine_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");
    // A change has no confirmation of its own: an answer without an error is success.
    QTest::newRow("changed and read back") << Outcome::Confirmed << "";
    QTest::newRow("error: shown, the line unchanged") << Outcome::Error << "Documento bloqueado.";
}

// Edits the only line in its dialog: a refused quantity first, then a valid one, sent under the
// scripted outcome.
void TestDocumentLinesForm::editLine() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);
    DocumentForm* opened = openDocument();
    QVERIFY(opened);
    QTest::mouseClick(rowAction(opened, 0, QStringLiteral("editLine")), Qt::LeftButton);
    DocumentLineDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<DocumentLineDialog*>()) != nullptr && dialog->isVisible());
    // The dialog looks up the line's article before it is shown; the article data decides whether
    // the description may be edited.
    QCOMPARE(lastRequestOf(QStringLiteral("Catalog.Read")).content.value(u"Query"), QStringLiteral("ART001"));
    // A stock article that is not a service: its description is locked.
    QVERIFY(dialog->field(QStringLiteral("Descricao"))->isReadOnly());
    QVERIFY(dialog->field(QStringLiteral("Referencia"))->isReadOnly());
    // Saves the dialog itself, while screenshot() always takes the main window.
    QVERIFY(TestSupport::saveScreenshot(dialog, QStringLiteral("document-line-dialog.png")));

    // A quantity of 0 is refused by the dialog.
    QLineEdit* quantity = dialog->field(QStringLiteral("Quantidade"))->lineEdit();
    quantity->selectAll();
    QTest::keyClick(quantity, Qt::Key_Backspace);
    TestSupport::typeText(quantity, QStringLiteral("0"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("lineSave")), Qt::LeftButton);
    // The refusal leaves the dialog open with the message at the field, so the same dialog can be
    // corrected and saved below.
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->field(QStringLiteral("Quantidade"))->errorText(), QStringLiteral("O valor deve ser diferente de zero"));
    quantity->selectAll();
    QTest::keyClick(quantity, Qt::Key_Backspace);
    TestSupport::typeText(quantity, QStringLiteral("3,5"));

    script(QStringLiteral("Document.Line.Update"), outcome);
    // Created after the refused save, so it watches the accepted one alone.
    QSignalSpy done(opened, &DocumentForm::lineActionFinished);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("lineSave")), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    QCOMPARE(opened->errorText().value_or(QString()), error);
    const ReceivedRequest sent = lastRequestOf(QStringLiteral("Document.Line.Update"));
    // Unlike a creation, an update names its line. The quantity "3,5" goes out as "3.5", and the
    // line total is left out of the request.
    QCOMPARE(sent.content.value(u"Numero_Linha_Documento"), QStringLiteral("1"));
    QCOMPARE(sent.content.value(u"Quantidade"), QStringLiteral("3.5"));
    QVERIFY(!sent.content.contains(u"Total_Linha"));
    // On success the cell shows the changed 3.5 with three decimals, "3,500"; on error it still
    // shows the initial "1,000".
    QCOMPARE(cell(opened, 0, 4), outcome == Outcome::Confirmed ? QStringLiteral("3,500") : QStringLiteral("1,000"));
}

void TestDocumentLinesForm::deleteLine_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("deleted and read back") << Outcome::Confirmed << "";
    QTest::newRow("error: shown, the line stays") << Outcome::Error << "Documento bloqueado.";
}

// Goes through the question twice: first declined, then accepted under the scripted outcome.
void TestDocumentLinesForm::deleteLine() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);
    DocumentForm* opened = openDocument();
    QVERIFY(opened);
    // Asked first; "Cancelar" sends nothing.
    QTest::mouseClick(rowAction(opened, 0, QStringLiteral("deleteLine")), Qt::LeftButton);
    QMessageBox* box = question();
    QVERIFY(box);
    // The form counts as busy while the question is open, which is what disables the row's button.
    QVERIFY(opened->isBusy());
    // A second click while asked does nothing.
    QVERIFY(!rowAction(opened, 0, QStringLiteral("deleteLine"))->isEnabled());
    // Serves both rounds. Declining also emits lineActionFinished, so the first wait() ends on
    // that and the second needs a further emission.
    QSignalSpy done(opened, &DocumentForm::lineActionFinished);
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("confirmNo")), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    QCOMPARE(requestsOf(QStringLiteral("Document.Line.Delete")), 0);
    QVERIFY(!opened->isBusy());

    script(QStringLiteral("Document.Line.Delete"), outcome);
    QTest::mouseClick(rowAction(opened, 0, QStringLiteral("deleteLine")), Qt::LeftButton);
    box = question();
    QVERIFY(box);
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("confirmYes")), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    // Exactly one request over both rounds: the declined one added nothing and the accepted one
    // was not sent twice.
    QCOMPARE(requestsOf(QStringLiteral("Document.Line.Delete")), 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Line.Delete")).content.value(u"Numero_Linha_Documento"),
             QStringLiteral("1"));
    QCOMPARE(opened->errorText().value_or(QString()), error);
    const bool deleted = outcome == Outcome::Confirmed;
    // The document had a single line, so deleting it empties the table and brings up the notice
    // for a document without lines.
    QCOMPARE(linesTable(opened)->model()->rowCount(), deleted ? 0 : 1);
    QCOMPARE(opened->findChild<QLabel*>(QStringLiteral("documentNoLines"))->isVisible(), deleted);
    QVERIFY(!opened->isBusy());
    if (deleted)
        screenshot(QStringLiteral("document-lines-none"));
}

// --- commands --------------------------------------------------------------------------------

void TestDocumentLinesForm::closeAndPreview_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("confirmed: closed, the A4 preview opens") << Outcome::Confirmed << "";
    QTest::newRow("not confirmed: said so, no print")
        << Outcome::NotConfirmed << "O servidor não confirmou o fecho do documento.";
    QTest::newRow("error: shown") << Outcome::Error << "Documento bloqueado.";
    // The expected text is built with DocumentSession's own functions from the closing message and
    // the read failure, so both the success and the failed read must be told.
    QTest::newRow("confirmed, then the read fails: closed, printed, the reload offered")
        << Outcome::ConfirmedUnread << DocumentSession::doneButUnreadText(DocumentSession::closedText(), kReadFailure);
}

void TestDocumentLinesForm::closeAndPreview() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);
    DocumentForm* opened = openDocument();
    QVERIFY(opened);
    // Printing is offered only for a closed document, so the button starts hidden.
    QVERIFY(!opened->findChild<QPushButton*>(QStringLiteral("documentPrint"))->isVisible());
    script(QStringLiteral("Document.Close"), outcome);
    QSignalSpy done(opened, &DocumentForm::commandFinished);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentClose")), Qt::LeftButton);
    // A failed read-back does not undo the closing: ConfirmedUnread counts as confirmed here, with
    // preview, print request and closed state.
    const bool confirmed = outcome == Outcome::Confirmed || outcome == Outcome::ConfirmedUnread;
    // The preview has to be dismissed before the wait below, because commandFinished is expected
    // only after that; a wait placed first would run out with the preview still open.
    if (confirmed) {
        DocumentPreviewDialog* preview = nullptr;
        QTRY_VERIFY((preview = m_window->findChild<DocumentPreviewDialog*>()) != nullptr && preview->isVisible());
        QVERIFY(preview->address().toString().contains(m_number));
        // Holds for ConfirmedUnread too, where the fresh document could not be read: the form
        // shows the closed state without it.
        QCOMPARE(opened->record().text(QStringLiteral("Estado")), QStringLiteral("Fechado"));
        screenshot(QStringLiteral("document-closed-preview"));
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("closePreview")), Qt::LeftButton);
    }
    QVERIFY(done.wait(5000));
    QCOMPARE(opened->errorText().value_or(QString()), error);
    QCOMPARE(requestsOf(QStringLiteral("Document.Print.Query")), confirmed ? 1 : 0);
    // Closing shows the print button and disables closing and saving; cancelling stays possible
    // for open and closed documents alike.
    QCOMPARE(opened->findChild<QPushButton*>(QStringLiteral("documentPrint"))->isVisible(), confirmed);
    QCOMPARE(opened->findChild<QPushButton*>(QStringLiteral("documentClose"))->isEnabled(), !confirmed);
    QCOMPARE(opened->findChild<QPushButton*>(QStringLiteral("documentSave"))->isEnabled(), !confirmed);
    QVERIFY(opened->findChild<QPushButton*>(QStringLiteral("documentCancel"))->isEnabled());
    QCOMPARE(ErpDocumentStore::document(*m_backOffice, m_number).value(u"Estado"),
             confirmed ? QStringLiteral("Fechado") : QStringLiteral("Aberto"));
    auto* retry = opened->findChild<QPushButton*>(QStringLiteral("documentRetry"));
    QCOMPARE(retry->isVisible(), outcome == Outcome::ConfirmedUnread);
    if (outcome == Outcome::ConfirmedUnread) {
        screenshot(QStringLiteral("document-closed-unread"));
        // The scripted failure has been used up, so this reload succeeds, clears the error and
        // hides the retry button.
        QSignalSpy reloaded(opened, &DocumentForm::reloadFinished);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(reloaded.wait(5000));
        QVERIFY(!opened->errorText());
        QVERIFY(!retry->isVisible());
        QCOMPARE(opened->record().text(QStringLiteral("Estado")), QStringLiteral("Fechado"));
        QVERIFY(!opened->findChild<QPushButton*>(QStringLiteral("documentClose"))->isEnabled());
    }
}

// Cancelling is judged by the document read back afterwards. A failed read therefore leaves it
// unconfirmed, unlike closing, where the confirmation comes with the answer to the command.
void TestDocumentLinesForm::cancelWithReason_data() {
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");
    QTest::newRow("confirmed by the document read back") << Outcome::Confirmed << "";
    QTest::newRow("not cancelled when read back: said so")
        << Outcome::NotConfirmed
        << "A anulação do documento não foi confirmada. Consulte o documento antes de repetir.";
    QTest::newRow("error: shown") << Outcome::Error << "Documento bloqueado.";
    QTest::newRow("sent, then the read back fails: not confirmed, the reload offered")
        << Outcome::ConfirmedUnread
        << DocumentSession::doneButUnreadText(
               QStringLiteral("A anulação do documento não foi confirmada. Consulte o documento antes de repetir."),
               kReadFailure);
}

void TestDocumentLinesForm::cancelWithReason() {
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);
    DocumentForm* opened = openDocument();
    QVERIFY(opened);
    // Covers both rounds: leaving the dialog with "Voltar" emits commandFinished as well.
    QSignalSpy done(opened, &DocumentForm::commandFinished);

    // "Voltar" sends nothing.
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentCancel")), Qt::LeftButton);
    DocumentCancelDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = m_window->findChild<DocumentCancelDialog*>()) != nullptr && dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelBack")), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    QCOMPARE(requestsOf(QStringLiteral("Document.Cancel")), 0);

    // Set after the abandoned round, so the scripted answer is still unused when the real request
    // goes out.
    script(QStringLiteral("Document.Cancel"), outcome);
    QTest::mouseClick(opened->findChild<QPushButton*>(QStringLiteral("documentCancel")), Qt::LeftButton);
    QTRY_VERIFY((dialog = m_window->findChild<DocumentCancelDialog*>()) != nullptr && dialog->isVisible());
    // Four characters after trimming: the dialog stays.
    TestSupport::typeText(dialog->reasonField(), QStringLiteral("  Erro  "));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelConfirm")), Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    // Added to the text already there, giving "  Erro  de preço". Trimming removes only the outer
    // blanks, so "Erro  de preço" is sent with both inner spaces, 14 characters where 4 were
    // refused.
    TestSupport::typeText(dialog->reasonField(), QStringLiteral("de preço"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelConfirm")), Qt::LeftButton);
    QVERIFY(done.wait(5000));
    // Confirm was pressed twice, but the press with the short reason sent nothing.
    QCOMPARE(requestsOf(QStringLiteral("Document.Cancel")), 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Cancel")).content.value(u"Motivo"),
             QStringLiteral("Erro  de preço"));
    QCOMPARE(opened->errorText().value_or(QString()), error);
    // Only Confirmed counts here. After ConfirmedUnread the form still shows "Aberto", although
    // the back office has cancelled the document.
    const bool confirmed = outcome == Outcome::Confirmed;
    QCOMPARE(opened->record().text(QStringLiteral("Estado")), confirmed ? QStringLiteral("Anulado") : QStringLiteral("Aberto"));
    QCOMPARE(opened->findChild<QPushButton*>(QStringLiteral("documentSave"))->isEnabled(), !confirmed);
    // A cancelled document cannot be cancelled again; one still open can.
    auto* cancelButton = opened->findChild<QPushButton*>(QStringLiteral("documentCancel"));
    QCOMPARE(cancelButton->isEnabled(), outcome != Outcome::Confirmed);
    auto* retry = opened->findChild<QPushButton*>(QStringLiteral("documentRetry"));
    // A reload is offered only when the read failed; for a plain error or an unconfirmed answer
    // the button stays hidden.
    QCOMPARE(retry->isVisible(), outcome == Outcome::ConfirmedUnread);
    if (outcome == Outcome::ConfirmedUnread) {
        // The reload shows what the back office did.
        QSignalSpy reloaded(opened, &DocumentForm::reloadFinished);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(reloaded.wait(5000));
        QVERIFY(!opened->errorText());
        // The state moves from "Aberto" to "Anulado" only through this read, and the cancel button
        // is disabled with it.
        QCOMPARE(opened->record().text(QStringLiteral("Estado")), QStringLiteral("Anulado"));
        QVERIFY(!cancelButton->isEnabled());
    }
}

// Supplies main() with the application object the widgets need. The .moc include below is required
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestDocumentLinesForm)
#include "tst_document_lines_form.moc"
