#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/preferences_store.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace/entities/entity_form.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_record_form.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_screen.h"
#include "services/base/norvane_config.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "workspace_test_case.h"

namespace {

// The host is started with this password in init() and enter() signs in with it, so both must use
// the same constant.
const QString kPassword = QStringLiteral("segredo-solo");

using TestSupport::errorRow;
using TestSupport::rowsReply;

using TestSupport::typeText;

// A stand-in for the forms still to come: it keeps what the workspace handed it.
struct RecordingForms {
    // One entry for each form built, in order. The tests read its size as the number of forms
    // created, so an unchanged size proves that a form was kept instead of rebuilt.
    QList<WorkspaceRecordRequest> made;
    // The returned function holds a pointer to this object, not a copy, so it must not be called
    // once the object is gone, and forms made through it are recorded in this instance. It still
    // builds the generic panel, so the workspace has a real widget to show under the requested
    // key.
    WorkspaceRecordFormFactory factory() {
        return [this](const WorkspaceRecordRequest& request) {
            made.append(request);
            return workspaceGenericRecordForm(request);
        };
    }
};

}  // namespace

// The "reply" column of readOutcomes_data() keeps a ScriptedReply in the test table, and
// QTest::addColumn and QFETCH need the type known to Qt's meta-type system. The macro has to stand
// at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(ScriptedReply)

class TestWorkspaceDetails : public WorkspaceTestCase {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once, init() and cleanup() run around
    // every test and data row, and a slot ending in _data supplies the rows for the slot without
    // that ending. Renaming one of a pair breaks the link between them.
    void initTestCase();
    void init();
    void cleanup();

    void openReadsTheRecord_data();
    void openReadsTheRecord();
    void readOutcomes_data();
    void readOutcomes();
    void rowsOpenedWithoutARead_data();
    void rowsOpenedWithoutARead();
    void formKeys();
    void readOnlyViewFields();
    void readDroppedAfterModuleChange();
    void lookupCallbacks_data();
    void lookupCallbacks();
    void documentCallbacks();
    void entitySave_data();
    void entitySave();
    void articleAndCategorySave_data();
    void articleAndCategorySave();
    void formsFillTheirPanel();

private:
    WorkspaceScreen* enter();
    void choose(int module);
    bool search(const QString& text);
    // Clicks the table's row and, with `wait`, waits until a record is open.
    void clickRow(int row, bool wait = true);
    // Lets every request the screen has started reach the stand-in and every answer sent
    // before it come back: a request of its own through the same client, answered after
    // `delayMs`, waited for.
    void flushRequests(int delayMs = 0);
    // False too when there is no workspace, so a QTRY_VERIFY on it can poll without dereferencing
    // null.
    bool settled() const { return m_workspace && !m_workspace->isLoading(); }
    int requestsOf(const QString& action) const;
    ReceivedRequest lastRequestOf(const QString& action) const;
    // Searches the whole window by object name and type. The result is null when either does not
    // match, so callers that use it directly rely on the widget being there.
    template <typename T>
    T* find(const QString& name) const {
        return m_window->findChild<T*>(name);
    }
    // isVisible() also needs every parent to be shown, so a widget on a hidden page counts as not
    // visible. A name that matches nothing gives false as well, so a negated check passes both for
    // a hidden widget and for one already destroyed.
    bool visible(const QString& name) const {
        QWidget* widget = find<QWidget>(name);
        return widget && widget->isVisible();
    }
    void saveScreenshot(const QString& name);
};

void TestWorkspaceDetails::initTestCase() {
    // Trust has to be in place before the first sign-in, and once for the whole run is enough.
    trustCertificate();
}

// Runs before each data row. The read actions are installed before the host starts to listen, so
// the first request already finds its handlers.
void TestWorkspaceDetails::init() {
    newBackOffice();
    installErpReadActions(*m_backOffice);
    QVERIFY(listenAsDefaultHost(kPassword));
}

// Qt Test calls this even when the test function failed or returned early, so a broken row does
// not leave its window open for the next one.
void TestWorkspaceDetails::cleanup() {
    closeAll();
}

// Returns null when the sign-in fails or the workspace is still loading, so callers wrap it in
// QVERIFY and can use m_workspace from then on. The fixed window size keeps the layout checks
// repeatable.
WorkspaceScreen* TestWorkspaceDetails::enter() {
    if (!signIn(QSize(1280, 800), kPassword))
        return nullptr;
    // These tests are of the hosting: a document opens in the generic record panel, which
    // reads nothing of its own (the document form has tests of its own).
    if (m_workspace)
        m_workspace->setFormFactory(WorkspaceRecordKind::Document, workspaceGenericRecordForm);
    // A missing workspace ends here as null too, because settled() is false without one.
    return settled() ? m_workspace.data() : nullptr;
}

// Changes module the way a user does, through the menu button and the drawer. It waits for the
// drawer to show before clicking an entry, since a click on a hidden entry would not count, and
// returns only after the drawer is gone and the module's load is over, so rows() can be read
// straight away.
void TestWorkspaceDetails::choose(int module) {
    QTest::mouseClick(find<QToolButton>(QStringLiteral("menuButton")), Qt::LeftButton);
    auto* drawer = find<WorkspaceDrawer>(QStringLiteral("drawer"));
    QTRY_VERIFY(drawer->isVisible());
    QTest::mouseClick(drawer->entry(module), Qt::LeftButton);
    QTRY_VERIFY(!drawer->isVisible());
    QTRY_VERIFY(settled());
}

// The spy is created before the typing so that a load that ends quickly is not missed. The result
// is false when no load finishes within 3000 ms, or when another load is still running after the
// signal.
bool TestWorkspaceDetails::search(const QString& text) {
    QSignalSpy finished(m_workspace.data(), &WorkspaceScreen::loadFinished);
    typeText(find<QLineEdit>(QStringLiteral("searchField")), text);
    return finished.wait(3000) && settled();
}

// Pass false for `wait` when the row is expected to open nothing, or when the test has to look at
// the state while the read is still under way. With true, the read has already been answered when
// this returns, so request counts can be compared at once.
void TestWorkspaceDetails::clickRow(int row, bool wait) {
    auto* table = find<QTableView>(QStringLiteral("moduleTable"));
    QVERIFY(table->isVisible());
    // visualRect() is given in viewport coordinates, so the click has to go to the viewport and
    // not to the table, whose origin differs by the headers and frame.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 0)).center());
    if (wait)
        QTRY_VERIFY(m_workspace->hasOpenRecord());
}

void TestWorkspaceDetails::flushRequests(int delayMs) {
    flushErpRequests(*m_backOffice, *m_service, m_workspace->session(), delayMs);
}

// Counts all requests for the action since the back office started, including those made by the
// list loads. It is therefore useful mainly as the difference between two calls.
int TestWorkspaceDetails::requestsOf(const QString& action) const {
    return TestSupport::requestsOf(*m_backOffice, action);
}

// Looks at the newest request for the action, so the caller must first have waited for the one it
// wants to check.
ReceivedRequest TestWorkspaceDetails::lastRequestOf(const QString& action) const {
    return TestSupport::lastRequestOf(*m_backOffice, action);
}

// Takes the whole window, not just the record panel, and adds the extension itself, so callers
// pass a bare name.
void TestWorkspaceDetails::saveScreenshot(const QString& name) {
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), name + QStringLiteral(".png")));
}

// --- opening ---------------------------------------------------------------------------

void TestWorkspaceDetails::openReadsTheRecord_data() {
    // The columns describe one round trip. The value of `keyField` in the clicked row is sent by
    // `readAction` in the content field `sentIn`, and `keyPrefix` followed by that same value must
    // be the key of the form that opens.
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("typed");       // the search that fills the list
    QTest::addColumn<QString>("listAction");  // the list's own action
    QTest::addColumn<QString>("readAction");  // "" when the module opens without a read
    QTest::addColumn<QString>("keyField");    // of the list row: the read's text and the form key
    QTest::addColumn<QString>("sentIn");      // where the read carries it: "Query" or a field
    QTest::addColumn<QString>("keyPrefix");   // "" for the read-only view
    QTest::addColumn<QString>("readField");   // a field only the read has, "" when none

    QTest::newRow("document: Document.Read of its number, the read's fields added")
        << int(WorkspaceModules::documents) << ""
        << "Document.Query"
        << "Document.Read"
        << "Documento"
        << "Query"
        << "document-form-"
        << "Observacoes";
    QTest::newRow("entity: Entity.Read of its code") << int(WorkspaceModules::entities) << "C00"
                                                     << "Entity.Query"
                                                     << "Entity.Read"
                                                     << "Codigo"
                                                     << "Query"
                                                     << "entity-form-"
                                                     << "Email";
    // List and read share one action here, so the read itself raises the list's request count by
    // one. openReadsTheRecord() allows for that wherever it compares the two actions.
    QTest::newRow("article: Catalog.Query with the reference as field")
        << int(WorkspaceModules::catalog) << "ART0"
        << "Catalog.Query"
        << "Catalog.Query"
        << "Referencia"
        << "Referencia"
        << "catalog-form-"
        << "";
    // With no read action the record is just the list row, so the test skips the request checks
    // and compares only the record, the form and the way back.
    QTest::newRow("category: opened without a read") << int(WorkspaceModules::categories) << ""
                                                     << "Category.Query"
                                                     << ""
                                                     << "Categoria"
                                                     << ""
                                                     << "category-form-"
                                                     << "";
    // The empty prefix marks the read-only view: the test then expects that view to be visible and
    // the form key to be empty.
    QTest::newRow("document search: Document.Search.Read, the read-only view")
        << int(WorkspaceModules::documentSearch) << "1000"
        << "Document.Search"
        << "Document.Search.Read"
        << "Documento"
        << "Query"
        << ""
        << "Observacoes";
}

// A tapped row is read from the back office and opens over the list; "VOLTAR" returns
// to the same list without reloading it.
void TestWorkspaceDetails::openReadsTheRecord() {
    QFETCH(int, module);
    QFETCH(QString, typed);
    QFETCH(QString, listAction);
    QFETCH(QString, readAction);
    QFETCH(QString, keyField);
    QFETCH(QString, sentIn);
    QFETCH(QString, keyPrefix);
    QFETCH(QString, readField);

    QVERIFY(enter());
    // The category form reads its parents with "Category.Query", the list's own action:
    // the shell's record panel keeps the count to the list's requests.
    m_workspace->setFormFactory(WorkspaceRecordKind::Category, workspaceGenericRecordForm);
    choose(module);
    if (!typed.isEmpty())
        QVERIFY(search(typed));
    // Row 1 is opened below, so the list needs more than the first entry.
    QVERIFY(m_workspace->rows().size() > 2);
    // A copy, because the list is compared with it after Back, by which time the documents module
    // has loaded its rows again.
    const QList<Row> listRows = m_workspace->rows();
    const Row listRow = listRows.at(1);
    const QString key = listRow.value(keyField);
    QVERIFY(!key.isEmpty());
    // Both counts are taken after the module load and the search, so only requests caused by the
    // click and by Back show up in the differences.
    const int lists = requestsOf(listAction);
    const int reads = readAction.isEmpty() ? 0 : requestsOf(readAction);

    clickRow(1);
    QVERIFY(m_workspace->hasOpenRecord());
    if (!readAction.isEmpty()) {
        // Exactly one read per click; a second request for the same row would fail here.
        QCOMPARE(requestsOf(readAction), reads + 1);
        const ReceivedRequest read = lastRequestOf(readAction);
        QCOMPARE(read.content.value(sentIn), key);
        // When the key travels in a field of its own, the free-text query must be blank. For an
        // article, "Referencia" carries the reference and "Query" is empty or absent, so the
        // request asks for that one reference instead of a text search.
        if (sentIn != u"Query")
            QCOMPARE(read.content.value(u"Query"), QString());
    }
    // Opening a record must not reload the list. The article case is left out because its read is
    // a request for the list action, already counted above.
    if (readAction != listAction)
        QCOMPARE(requestsOf(listAction), lists);

    const std::optional<Row> record = m_workspace->openRecord();
    QVERIFY(record);
    QVERIFY(!m_workspace->openRecordIsNew());
    // The list row's fields are all there, with the read's added.
    for (const Row::Field& field : listRow) {
        if (field.first != u"Total")
            QCOMPARE(record->value(field.first), field.second);
    }
    if (!readField.isEmpty())
        QVERIFY(!record->value(readField).isEmpty());
    // The record takes the place of the list and its filters instead of standing beside them.
    QVERIFY(!visible(QStringLiteral("filterArea")));
    QVERIFY(!visible(QStringLiteral("moduleTable")));
    if (keyPrefix.isEmpty()) {
        QVERIFY(visible(QStringLiteral("readOnlyView")));
        QCOMPARE(m_workspace->recordFormKey(), QString());
    } else {
        // The key doubles as the widget's object name, so one string serves both checks. An entity
        // with code C0001, for example, has the key "entity-form-C0001" and is found in the window
        // under that name.
        QCOMPARE(m_workspace->recordFormKey(), keyPrefix + key);
        QVERIFY(visible(keyPrefix + key));
    }
    QVERIFY(visible(QStringLiteral("recordBack")));

    // Back returns to the list as it was; only the document form's close reloads it.
    const bool reloads = module == WorkspaceModules::documents;
    QTest::mouseClick(find<QPushButton>(QStringLiteral("recordBack")), Qt::LeftButton);
    // There is no waiting here on purpose: the record must be closed as soon as the click has been
    // handled, before any reload has ended.
    QVERIFY(!m_workspace->hasOpenRecord());
    // For documents a reload is now running, and the rows can be compared only when it is over.
    // For the other modules this passes at once.
    QTRY_VERIFY(settled());
    QVERIFY(visible(QStringLiteral("moduleTable")));
    QVERIFY(visible(QStringLiteral("filterArea")));
    QCOMPARE(m_workspace->rows(), listRows);
    // Gives an unexpected late reload time to arrive before the requests are counted.
    flushRequests();
    // Documents expect lists + 1 from the reload on closing, articles lists + 1 from their read,
    // and entities, categories and document search expect lists unchanged.
    QCOMPARE(requestsOf(listAction), lists + (readAction == listAction ? 1 : 0) + (reloads ? 1 : 0));
    QVERIFY(!m_workspace->recordForm());
}

void TestWorkspaceDetails::readOutcomes_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("readAction");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("opens");
    // A value starting with "*" names a list-row field whose value is wanted. "*Cliente" means
    // that the record must hold whatever the clicked row has under "Cliente"; any other value is
    // compared literally.
    QTest::addColumn<Row>("expected");  // fields the record must have; empty: the list row as it is

    const QString read = QStringLiteral("Document.Read");
    // The reply's "Nome" is two spaces, so this also pins that a blank name counts as missing.
    // "Estado" becomes "Pago" from the read, while "Nome" is filled from the list row's "Cliente".
    QTest::newRow("read without a name: the list row's customer goes to Nome, the read wins")
        << int(WorkspaceModules::documents) << "" << read
        << rowsReply({Row{{QStringLiteral("Documento"), QStringLiteral("10002")},
                          {QStringLiteral("Estado"), QStringLiteral("Pago")},
                          {QStringLiteral("Nome"), QStringLiteral("  ")}}})
        << true
        << Row{{QStringLiteral("Estado"), QStringLiteral("Pago")},
               {QStringLiteral("Nome"), QStringLiteral("*Cliente")}};
    QTest::newRow("read with Nome: the read's name stays")
        << int(WorkspaceModules::documents) << "" << read
        << rowsReply({Row{{QStringLiteral("Documento"), QStringLiteral("10002")},
                          {QStringLiteral("Nome"), QStringLiteral("Outra Empresa, S.A.")}}})
        << true << Row{{QStringLiteral("Nome"), QStringLiteral("Outra Empresa, S.A.")}};
    // "Nome_Cliente" already names the customer, so "Nome" must stay absent, which value() reports
    // as an empty string. The reply has no "Documento" either, so the form key can be right only
    // if the number comes from the list row.
    QTest::newRow("read with Nome_Cliente: no Nome is added")
        << int(WorkspaceModules::documents) << "" << read
        << rowsReply({Row{{QStringLiteral("Nome_Cliente"), QStringLiteral("Outra")}}}) << true
        << Row{{QStringLiteral("Nome_Cliente"), QStringLiteral("Outra")},
               {QStringLiteral("Nome"), QString()}};
    // With `expected` empty the whole record must equal the list row, so nothing may be added to
    // it, not even a name.
    QTest::newRow("empty read: the list row")
        << int(WorkspaceModules::documents) << "" << read << rowsReply({}) << true << Row();
    QTest::newRow("back-office error: the list row, not a new document")
        << int(WorkspaceModules::documents) << "" << read
        << ScriptedReply::errorRow(errorRow(QStringLiteral("Documento bloqueado."), QStringLiteral("LOCKED")))
        << true << Row();
    QTest::newRow("SOAP fault: the list row")
        << int(WorkspaceModules::documents) << "" << read
        << ScriptedReply::fault(QStringLiteral("Falha interna")) << true << Row();
    // A body that is not a SOAP envelope at all, such as an HTML page, must be handled like any
    // other failed read.
    QTest::newRow("unreadable reply: the list row")
        << int(WorkspaceModules::documents) << "" << read << ScriptedReply::raw("<html>proxy</html>") << true
        << Row();
    QTest::newRow("entity read error: the list row, not a new entity")
        << int(WorkspaceModules::entities) << "C00"
        << "Entity.Read"
        << ScriptedReply::errorRow(errorRow(QStringLiteral("Sem acesso."), QStringLiteral("DENIED"))) << true
        << Row();
    QTest::newRow("entity read: the read's fields win")
        << int(WorkspaceModules::entities) << "C00"
        << "Entity.Read" << rowsReply({Row{{QStringLiteral("Nome"), QStringLiteral("Nome Lido")}}}) << true
        << Row{{QStringLiteral("Nome"), QStringLiteral("Nome Lido")}};
    // The failed read uses the list's own action, so this row depends on the reply being scripted
    // after the search has filled the list.
    QTest::newRow("article read error: the list row, not a new article")
        << int(WorkspaceModules::catalog) << "ART0"
        << "Catalog.Query"
        << ScriptedReply::errorRow(errorRow(QStringLiteral("Sem acesso."), QStringLiteral("DENIED"))) << true
        << Row();
    QTest::newRow("document search read error: the view on the list row")
        << int(WorkspaceModules::documentSearch) << "1000"
        << "Document.Search.Read"
        << ScriptedReply::errorRow(errorRow(QStringLiteral("Sem acesso."), QStringLiteral("DENIED"))) << true
        << Row();
    QTest::newRow("document search read: the read's fields win")
        << int(WorkspaceModules::documentSearch) << "1000"
        << "Document.Search.Read" << rowsReply({Row{{QStringLiteral("Estado"), QStringLiteral("Liquidado")}}})
        << true << Row{{QStringLiteral("Estado"), QStringLiteral("Liquidado")}};
}

void TestWorkspaceDetails::readOutcomes() {
    QFETCH(int, module);
    QFETCH(QString, typed);
    QFETCH(QString, readAction);
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, opens);
    QFETCH(Row, expected);

    QVERIFY(enter());
    choose(module);
    if (!typed.isEmpty())
        QVERIFY(search(typed));
    const Row listRow = m_workspace->rows().at(1);
    // Scripted only once the list is loaded. For articles the list and the read are both
    // Catalog.Query, and an earlier script would answer the search and leave the read with a
    // normal reply.
    m_backOffice->script(readAction, reply);
    const int reads = requestsOf(readAction);
    // The waiting is done in two steps below, first for the request and then for the record, so a
    // failure shows which of the two did not happen.
    clickRow(1, false);
    QTRY_COMPARE(requestsOf(readAction), reads + 1);
    if (opens)
        QTRY_VERIFY(m_workspace->hasOpenRecord());
    else
        flushRequests(100);
    QCOMPARE(m_workspace->hasOpenRecord(), opens);
    if (!opens) {
        QVERIFY(visible(QStringLiteral("moduleTable")));
        return;
    }
    const Row record = *m_workspace->openRecord();
    // A failed read must not turn an existing record into a new one, because saving it could then
    // create a duplicate instead of changing it.
    QVERIFY(!m_workspace->openRecordIsNew());
    if (expected.isEmpty()) {
        // Compares all fields, so an extra or changed field fails as well as a missing one.
        QCOMPARE(record, listRow);
    } else {
        // Only the named fields are compared; the rest of the merged record is left unchecked in
        // these rows.
        for (const Row::Field& field : expected) {
            const QString want =
                field.second.startsWith(u'*') ? listRow.value(field.second.mid(1)) : field.second;
            QCOMPARE(record.value(field.first), want);
        }
    }
    // The key comes from the list row's number in every outcome, even when the read fails or its
    // reply carries no number.
    if (module == WorkspaceModules::documents)
        QCOMPARE(m_workspace->recordFormKey(),
                 QStringLiteral("document-form-") + listRow.value(u"Documento"));
}

void TestWorkspaceDetails::rowsOpenedWithoutARead_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("listAction");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("readAction");
    QTest::addColumn<QString>("key");  // "" when nothing opens

    // Has no "Documento" field at all, while the variant below has the field but leaves it blank.
    // Both must be treated as having no number.
    const Row named{{QStringLiteral("Cliente"), QStringLiteral("Ana Silva")},
                    {QStringLiteral("Tipo"), QStringLiteral("FT")}};
    Row emptyNumber = named;
    emptyNumber.insert(QStringLiteral("Documento"), QString());
    // A tempting substitute: the document must stay closed although "Numero" holds 77, so that
    // field is not used as a fallback key.
    emptyNumber.insert(QStringLiteral("Numero"), QStringLiteral("77"));
    QTest::newRow("document without a number opens nothing")
        << int(WorkspaceModules::documents) << "Document.Query" << named << "Document.Read"
        << "";
    QTest::newRow("document with an empty Documento opens nothing")
        << int(WorkspaceModules::documents) << "Document.Query" << emptyNumber << "Document.Read"
        << "";
    // "Entidade" holds C0009, yet the entity opens as new. A blank "Codigo" therefore decides the
    // case, and the other field does not stand in for it.
    QTest::newRow("customer with an empty Codigo opens as a new entity")
        << int(WorkspaceModules::entities) << "Entity.Query"
        << Row{{QStringLiteral("Codigo"), QString()},
               {QStringLiteral("Entidade"), QStringLiteral("C0009")},
               {QStringLiteral("Nome"), QStringLiteral("Sem Código")}}
        << "Entity.Read"
        << "entity-form-new";
    QTest::newRow("article without a reference opens as a new article")
        << int(WorkspaceModules::catalog) << "Catalog.Query"
        << Row{{QStringLiteral("Descricao"), QStringLiteral("Sem referência")}} << "Catalog.Query"
        << "catalog-form-new";
}

void TestWorkspaceDetails::rowsOpenedWithoutARead() {
    QFETCH(int, module);
    QFETCH(QString, listAction);
    QFETCH(Row, row);
    QFETCH(QString, readAction);
    QFETCH(QString, key);

    QVERIFY(enter());
    // Set before the module is chosen, because the documents list is loaded by the choice itself
    // and must already receive this single row.
    m_backOffice->script(listAction, rowsReply({row}), 3);
    choose(module);
    // The entity and article lists are filled by a search, whereas documents are listed as soon as
    // the module opens. The typed text does not matter, as the reply is scripted.
    if (module != WorkspaceModules::documents)
        QVERIFY(search(QStringLiteral("x")));
    QCOMPARE(m_workspace->rows().size(), 1);
    const int reads = requestsOf(readAction);
    clickRow(0, false);
    flushRequests();
    QCOMPARE(requestsOf(readAction), reads);
    QCOMPARE(m_workspace->hasOpenRecord(), !key.isEmpty());
    if (key.isEmpty())
        return;
    QVERIFY(m_workspace->openRecordIsNew());
    // Without a read the row is passed on unchanged, including its blank fields.
    QCOMPARE(*m_workspace->openRecord(), row);
    QCOMPARE(m_workspace->recordFormKey(), key);
    QVERIFY(visible(key));
}

// A new key gives a fresh form, the old one goes; "NOVO" opens the form keyed "new".
void TestWorkspaceDetails::formKeys() {
    QVERIFY(enter());
    // The factory is installed before a row is opened because the form is built at that moment.
    RecordingForms forms;
    m_workspace->setFormFactory(WorkspaceRecordKind::Category, forms.factory());
    choose(WorkspaceModules::categories);
    const QList<Row> rows = m_workspace->rows();
    clickRow(1);
    QTRY_COMPARE(forms.made.size(), 1);
    QCOMPARE(forms.made.last().key, QStringLiteral("category-form-") + rows.at(1).value(u"Categoria"));
    // Categories open without a read, so the form receives exactly the list row.
    QCOMPARE(forms.made.last().record, rows.at(1));
    // QPointer turns null when the widget is destroyed, which lets the test see that the old form
    // is really deleted and not merely hidden. The check after Back polls, since the deletion may
    // wait for the event loop.
    const QPointer<QWidget> first = m_workspace->recordForm();
    QVERIFY(first);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("recordBack")), Qt::LeftButton);
    QTRY_VERIFY(!first);

    clickRow(2);
    // A second entry proves that another key led to a newly built form and that the first one was
    // not refilled.
    QTRY_COMPARE(forms.made.size(), 2);
    QCOMPARE(forms.made.last().key, QStringLiteral("category-form-") + rows.at(2).value(u"Categoria"));
    QVERIFY(visible(forms.made.last().key));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("recordBack")), Qt::LeftButton);

    QTest::mouseClick(find<QPushButton>(QStringLiteral("categoryNew")), Qt::LeftButton);
    QTRY_COMPARE(forms.made.size(), 3);
    QCOMPARE(forms.made.last().key, QStringLiteral("category-form-new"));
    // The key alone does not tell a form that it is creating a record; the request says so
    // separately, and both must agree.
    QVERIFY(forms.made.last().isNew);
    QVERIFY(visible(QStringLiteral("category-form-new")));
}

// The view leaves out "Total" and blank fields, labels the rest and gives the notes
// four lines and the addresses the wide width.
void TestWorkspaceDetails::readOnlyViewFields() {
    QVERIFY(enter());
    choose(WorkspaceModules::documentSearch);
    QVERIFY(search(QStringLiteral("10003")));
    // Each field tests one rule: blank "Estado" is dropped, the markup in "Observacoes" must stay
    // plain text, "Morada" gets the wide box, "Situacao" gets an accented label, and "Campo_Livre"
    // has no label of its own and falls back to its key. The script follows the search so that the
    // list loads normally.
    m_backOffice->script(
        QStringLiteral("Document.Search.Read"),
        rowsReply({Row{{QStringLiteral("Estado"), QStringLiteral("  ")},
                       {QStringLiteral("Observacoes"), QStringLiteral("Entregar <b>após</b> as 9h.")},
                       {QStringLiteral("Morada"), QStringLiteral("Rua Direita, 5")},
                       {QStringLiteral("Situacao"), QStringLiteral("Emitido")},
                       {QStringLiteral("Campo_Livre"), QStringLiteral("x")}}}));
    clickRow(0);
    QTRY_VERIFY(visible(QStringLiteral("readOnlyView")));
    auto* view = find<WorkspaceRecordView>(QStringLiteral("readOnlyView"));
    QCOMPARE(view->findChild<QLabel*>(QStringLiteral("recordTitle"))->text(),
             WorkspaceModules::module(WorkspaceModules::documentSearch).label);
    const Row& record = view->record();
    // "Total" is present in the record, so its absence from the view proves that the view leaves
    // it out and not that the data lacked it.
    QVERIFY(record.contains(u"Total"));
    QVERIFY(!view->findChild<QWidget*>(QStringLiteral("recordField_Total")));
    QVERIFY(!view->findChild<QWidget*>(QStringLiteral("recordField_Estado")));

    // One field expected in the view: the key forms the box's object name, the label is its
    // visible text and the width is in pixels.
    struct Expected {
        const char* key;
        const char* label;
        int width;
    };
    // "Documento" is not in the scripted read, so its presence shows that the view works on the
    // list row merged with the read. The two widths are 220 for ordinary fields and 680 for the
    // notes and the address.
    const Expected shown[] = {{"Documento", "Documento", 220},
                              {"Observacoes", "Observações", 680},
                              {"Morada", "Morada", 680},
                              {"Situacao", "Situação", 220},
                              {"Campo_Livre", "Campo_Livre", 220}};
    for (const Expected& field : shown) {
        auto* box =
            view->findChild<QWidget*>(QStringLiteral("recordField_") + QString::fromLatin1(field.key));
        QVERIFY2(box, field.key);
        // The labels contain accents and are decoded as UTF-8, while the keys are plain ASCII, for
        // which Latin-1 gives the same text.
        QCOMPARE(box->findChild<QLabel*>(QStringLiteral("label"))->text(), QString::fromUtf8(field.label));
        QCOMPARE(box->width(), field.width);
    }
    auto* notes = view->findChild<QWidget*>(QStringLiteral("recordField_Observacoes"))
                      ->findChild<QPlainTextEdit*>(QStringLiteral("value"));
    // Read-only instead of disabled widgets are expected, and the notes use a multi-line editor
    // where the address uses a single line.
    QVERIFY(notes && notes->isReadOnly());
    // The tags must come back as typed; if the text were treated as HTML, the <b> would be missing
    // here.
    QCOMPARE(notes->toPlainText(), QStringLiteral("Entregar <b>após</b> as 9h."));
    auto* line = view->findChild<QWidget*>(QStringLiteral("recordField_Morada"))
                     ->findChild<QLineEdit*>(QStringLiteral("value"));
    QVERIFY(line && line->isReadOnly());
    // The minimum is taken from the font in use instead of a fixed pixel count. With a line
    // spacing of 16 pixels, for example, the notes must be at least 64 pixels high.
    QVERIFY(notes->height() >= 4 * notes->fontMetrics().lineSpacing());
    QVERIFY(notes->height() > 2 * line->height());
    saveScreenshot(QStringLiteral("workspace-details-read-only"));
}

// A row read while the user moved to another module does not open there.
void TestWorkspaceDetails::readDroppedAfterModuleChange() {
    QVERIFY(enter());
    choose(WorkspaceModules::documents);
    m_backOffice->script(QStringLiteral("Document.Read"), ScriptedReply::holdBack());
    const int reads = requestsOf(QStringLiteral("Document.Read"));
    clickRow(1, false);
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Read")), reads + 1);
    // The answer has to be held before the module changes, otherwise releaseHeld() could run with
    // nothing to release and the test would prove nothing.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(!m_workspace->hasOpenRecord());
    choose(WorkspaceModules::categories);
    // The answer comes only now, after the move, and a request behind it is answered too.
    m_backOffice->releaseHeld();
    flushRequests();
    // Checked after the flush, when the late answer has been delivered. Before that, a closed
    // record would say nothing about whether the answer was dropped.
    QVERIFY(!m_workspace->hasOpenRecord());
    QVERIFY(visible(QStringLiteral("categoryFilterPanel")));
    QVERIFY(visible(QStringLiteral("moduleTable")));
}

// --- the callbacks ---------------------------------------------------------------------

void TestWorkspaceDetails::lookupCallbacks_data() {
    // `action` is passed to the form's query callback, and `limit` is what the workspace must add
    // to the request on its own, since the form itself gives just an action and a text.
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("limit");  // the "Limite" sent, "" when none

    QTest::newRow("document: Entity.Query as execute with Limite 100")
        << int(WorkspaceModules::documents) << ""
        << "Entity.Query"
        << "100";
    QTest::newRow("document: Category.Query as execute with Limite 100")
        << int(WorkspaceModules::documents) << ""
        << "Category.Query"
        << "100";
    QTest::newRow("document: any other action as query") << int(WorkspaceModules::documents) << ""
                                                         << "Document.Types"
                                                         << "";
    QTest::newRow("entity: Entity.Query with Limite 100") << int(WorkspaceModules::entities) << "C00"
                                                          << "Entity.Query"
                                                          << "100";
    // The same Category.Query carries Limite 100 when asked from a document, so the limit depends
    // on the module the form belongs to as well as on the action.
    QTest::newRow("article: every action as query") << int(WorkspaceModules::catalog) << "ART0"
                                                    << "Category.Query"
                                                    << "";
    QTest::newRow("category: execute without fields") << int(WorkspaceModules::categories) << ""
                                                      << "Category.Query"
                                                      << "";
}

void TestWorkspaceDetails::lookupCallbacks() {
    QFETCH(int, module);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(QString, limit);

    QVERIFY(enter());
    RecordingForms forms;
    // All the kinds that open in a form are replaced, so the same test body serves every module in
    // the table.
    for (WorkspaceRecordKind kind : {WorkspaceRecordKind::Document, WorkspaceRecordKind::Entity,
                                     WorkspaceRecordKind::Catalog, WorkspaceRecordKind::Category})
        m_workspace->setFormFactory(kind, forms.factory());
    choose(module);
    if (!typed.isEmpty())
        QVERIFY(search(typed));
    clickRow(1);
    QTRY_COMPARE(forms.made.size(), 1);
    // A copy, so the callbacks stay usable without going back to the recorded request.
    const WorkspaceRecordCallbacks callbacks = forms.made.first().callbacks;
    QVERIFY(callbacks.query && callbacks.execute && callbacks.save && callbacks.close);
    // The assistant callback is set for articles alone; a form of another module finds it empty
    // and must check before calling it.
    QCOMPARE(bool(callbacks.assistant), module == WorkspaceModules::catalog);

    // Scripted after the record has opened. For categories the look-up uses the list's own action,
    // and an earlier script would have been used up by the list load.
    m_backOffice->script(action, rowsReply({Row{{QStringLiteral("Codigo"), QStringLiteral("X1")}}}));
    const QList<Row> rows = TestSupport::waitFor(callbacks.query(action, QStringLiteral("caf")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(u"Codigo"), QStringLiteral("X1"));
    const ReceivedRequest sent = lastRequestOf(action);
    QCOMPARE(sent.content.value(u"Query"), QStringLiteral("caf"));
    QCOMPARE(sent.content.value(u"Limite"), limit);
    // value() returns an empty string both for a missing field and for a blank one, so a separate
    // check is needed to show that no "Limite" is sent at all.
    QCOMPARE(sent.content.contains(u"Limite"), !limit.isEmpty());

    // A look-up's error reaches the form; the record stays open.
    m_backOffice->script(action,
                         ScriptedReply::errorRow(errorRow(QStringLiteral("Falhou."), QStringLiteral("X"))));
    // The back-office error has to travel through the future to the caller as an exception. An
    // empty result would look to the form like a search without matches.
    QVERIFY_THROWS_EXCEPTION(NorvaneException,
                             TestSupport::waitFor(callbacks.query(action, QStringLiteral("c"))));
    QVERIFY(m_workspace->hasOpenRecord());

    // A reload behind the form keeps the same form.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("refreshButton")), Qt::LeftButton);
    QTRY_VERIFY(settled());
    // A rebuilt form would have added a second entry, and whatever the user had typed into the
    // first would be lost on every refresh.
    QCOMPARE(forms.made.size(), 1);
    if (module == WorkspaceModules::catalog) {
        callbacks.assistant();
        QTRY_VERIFY(visible(QStringLiteral("aiScreen")));
    }
}

// The document form's execute sends blank fields only for close and update; its save
// updates, reads the document back, keeps the form (same key) and reloads the list; its
// close reloads the list.
void TestWorkspaceDetails::documentCallbacks() {
    QVERIFY(enter());
    RecordingForms forms;
    m_workspace->setFormFactory(WorkspaceRecordKind::Document, forms.factory());
    choose(WorkspaceModules::documents);
    const QString number = m_workspace->rows().at(1).value(u"Documento");
    clickRow(1);
    QTRY_COMPARE(forms.made.size(), 1);
    QCOMPARE(forms.made.first().key, QStringLiteral("document-form-") + number);
    QCOMPARE(forms.made.first().kind, WorkspaceRecordKind::Document);
    QVERIFY(!forms.made.first().isNew);
    const WorkspaceRecordCallbacks callbacks = forms.made.first().callbacks;
    // "Observacoes" is the blank probe and "Estado" the filled control. If both were missing from
    // a request, the cause would be lost fields in general and not the rule about blanks.
    const Row fields{{QStringLiteral("Documento"), number},
                     {QStringLiteral("Observacoes"), QString()},
                     {QStringLiteral("Estado"), QStringLiteral("Fechado")}};

    // Close and Update must carry the blank "Observacoes"; Document.Lines stands for the remaining
    // actions, where it is left out. The filled "Estado" and the number in "Query" are sent in all
    // three.
    for (const QString& action : {QStringLiteral("Document.Close"), QStringLiteral("Document.Update"),
                                  QStringLiteral("Document.Lines")}) {
        m_backOffice->script(action, rowsReply({}));
        TestSupport::waitFor(callbacks.execute(action, number, fields));
        const ReceivedRequest sent = lastRequestOf(action);
        QCOMPARE(sent.content.value(u"Query"), number);
        QCOMPARE(sent.content.value(u"Estado"), QStringLiteral("Fechado"));
        QCOMPARE(sent.content.contains(u"Observacoes"), action != u"Document.Lines");
    }

    // Save: update with blanks, the number of the reply read back, the list reloaded.
    const int lists = requestsOf(QStringLiteral("Document.Query"));
    // Both counts are taken after the execute calls above, so only the save and the close are
    // measured from here on.
    const int reads = requestsOf(QStringLiteral("Document.Read"));
    m_backOffice->script(QStringLiteral("Document.Update"),
                         rowsReply({Row{{QStringLiteral("Documento"), number}}}));
    // "Valor_Total" appears in this reply alone, neither in the saved fields nor in the update's
    // answer. Finding 99.00 later therefore proves that the document was read back after the
    // update.
    m_backOffice->script(QStringLiteral("Document.Read"),
                         rowsReply({Row{{QStringLiteral("Documento"), number},
                                        {QStringLiteral("Estado"), QStringLiteral("Fechado")},
                                        {QStringLiteral("Valor_Total"), QStringLiteral("99.00")}}}));
    // waitFor() returns the row that the form receives, which is the one read back and not the row
    // handed to save().
    const Row saved = TestSupport::waitFor(callbacks.save(fields));
    QVERIFY(lastRequestOf(QStringLiteral("Document.Update")).content.contains(u"Observacoes"));
    QCOMPARE(requestsOf(QStringLiteral("Document.Read")), reads + 1);
    QCOMPARE(lastRequestOf(QStringLiteral("Document.Read")).content.value(u"Query"), number);
    QCOMPARE(saved.value(u"Valor_Total"), QStringLiteral("99.00"));
    // The workspace's own record is refreshed as well, so the form and the workspace agree after a
    // save.
    QCOMPARE(m_workspace->openRecord()->value(u"Valor_Total"), QStringLiteral("99.00"));
    // Compared without polling: the reload must already have been requested by the time the save
    // is reported as finished.
    QCOMPARE(requestsOf(QStringLiteral("Document.Query")), lists + 1);
    QVERIFY(m_workspace->hasOpenRecord());
    QCOMPARE(forms.made.size(), 1);  // the same key keeps the form

    // A save error reaches the form; the form stays and nothing reloads.
    m_backOffice->script(
        QStringLiteral("Document.Update"),
        ScriptedReply::errorRow(errorRow(QStringLiteral("Fechado."), QStringLiteral("CLOSED"))));
    QVERIFY_THROWS_EXCEPTION(NorvaneException, TestSupport::waitFor(callbacks.save(fields)));
    QVERIFY(m_workspace->hasOpenRecord());
    // Still the single reload of the successful save, so the refused one added none.
    QCOMPARE(requestsOf(QStringLiteral("Document.Query")), lists + 1);

    // Closing the document form reloads the documents list.
    callbacks.close();
    QVERIFY(!m_workspace->hasOpenRecord());
    // Two reloads in all since the count was taken, one from the save and one from the close. It
    // polls because the close starts the request without waiting for it.
    QTRY_COMPARE(requestsOf(QStringLiteral("Document.Query")), lists + 2);
    QTRY_VERIFY(settled());
    QVERIFY(visible(QStringLiteral("moduleTable")));
}

void TestWorkspaceDetails::entitySave_data() {
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("name");  // "" makes the stand-in refuse the save
    QTest::addColumn<QString>("saveAction");
    QTest::addColumn<QString>("snack");  // "" when the save fails

    QTest::newRow("new entity: created, closed, list reloaded") << true << "Nova Cliente"
                                                                << "Entity.Create"
                                                                << "Entidade criada.";
    QTest::newRow("existing entity: changed, closed, list reloaded") << false << "Nome Alterado"
                                                                     << "Entity.Update"
                                                                     << "Entidade alterada.";
    QTest::newRow("save error keeps the form open") << true << ""
                                                    << "Entity.Create"
                                                    << "";
}

void TestWorkspaceDetails::entitySave() {
    QFETCH(bool, isNew);
    QFETCH(QString, name);
    QFETCH(QString, saveAction);
    QFETCH(QString, snack);

    QVERIFY(enter());
    RecordingForms forms;
    m_workspace->setFormFactory(WorkspaceRecordKind::Entity, forms.factory());
    choose(WorkspaceModules::entities);
    // Entities are listed after a search. Their first match is C0001, the code expected in the
    // form key for the existing entity.
    QVERIFY(search(QStringLiteral("C00")));
    if (isNew)
        QTest::mouseClick(find<QPushButton>(QStringLiteral("entityNew")), Qt::LeftButton);
    else
        clickRow(0);
    QTRY_COMPARE(forms.made.size(), 1);
    const WorkspaceRecordRequest request = forms.made.first();
    QCOMPARE(request.isNew, isNew);
    QCOMPARE(request.key, isNew ? QStringLiteral("entity-form-new") : QStringLiteral("entity-form-C0001"));
    if (isNew) {
        // A new entity does not start blank: the workspace fills in the type "C" and the country
        // "PT" before the form sees the record.
        QCOMPARE(request.record.value(u"Tipo_Entidade"), QStringLiteral("C"));
        QCOMPARE(request.record.value(u"Pais"), QStringLiteral("PT"));
    }
    Row values = request.record;
    values.insert(QStringLiteral("Nome"), name);
    const int lists = requestsOf(QStringLiteral("Entity.Query"));
    if (snack.isEmpty()) {
        // A refused save must leave four things as they were: the error reaches the form, the form
        // stays open, no message is shown and the list is not reloaded.
        QVERIFY_THROWS_EXCEPTION(NorvaneException, TestSupport::waitFor(request.callbacks.save(values)));
        QVERIFY(m_workspace->hasOpenRecord());
        QVERIFY(!visible(QStringLiteral("snackBar")));
        QCOMPARE(requestsOf(QStringLiteral("Entity.Query")), lists);
        // Back returns to the list without a reload.
        request.callbacks.close();
        QVERIFY(!m_workspace->hasOpenRecord());
        // A reload started by closing might still be on its way, so the requests are flushed
        // before the count is compared.
        flushRequests();
        QCOMPARE(requestsOf(QStringLiteral("Entity.Query")), lists);
        return;
    }
    // Unlike a document, an entity closes its form after a successful save. The checks below do
    // not poll, so the closing, the message and the reload request must all have happened when the
    // future finishes.
    TestSupport::waitFor(request.callbacks.save(values));
    QCOMPARE(lastRequestOf(saveAction).action, saveAction);
    QVERIFY(!m_workspace->hasOpenRecord());
    QVERIFY(visible(QStringLiteral("snackBar")));
    QCOMPARE(find<QLabel>(QStringLiteral("snackBar"))->text(), snack);
    QCOMPARE(requestsOf(QStringLiteral("Entity.Query")), lists + 1);
    QVERIFY(visible(QStringLiteral("moduleTable")));
}

void TestWorkspaceDetails::articleAndCategorySave_data() {
    // `keyField` names the field that identifies the record: its value must be sent both as the
    // query and under its own name.
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("listAction");
    QTest::addColumn<QString>("saveAction");
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<bool>("fails");

    QTest::newRow("article: Catalog.Save by reference, closed, reloaded")
        << int(WorkspaceModules::catalog) << "ART0"
        << "Catalog.Query"
        << "Catalog.Save"
        << "Referencia" << false;
    QTest::newRow("article: save error keeps the form") << int(WorkspaceModules::catalog) << "ART0"
                                                        << "Catalog.Query"
                                                        << "Catalog.Save"
                                                        << "Referencia" << true;
    QTest::newRow("category: Category.Save by code, closed, reloaded")
        << int(WorkspaceModules::categories) << ""
        << "Category.Query"
        << "Category.Save"
        << "Categoria" << false;
}

void TestWorkspaceDetails::articleAndCategorySave() {
    QFETCH(int, module);
    QFETCH(QString, typed);
    QFETCH(QString, listAction);
    QFETCH(QString, saveAction);
    QFETCH(QString, keyField);
    QFETCH(bool, fails);

    QVERIFY(enter());
    RecordingForms forms;
    m_workspace->setFormFactory(WorkspaceRecordKind::Catalog, forms.factory());
    m_workspace->setFormFactory(WorkspaceRecordKind::Category, forms.factory());
    choose(module);
    if (!typed.isEmpty())
        QVERIFY(search(typed));
    clickRow(1);
    QTRY_COMPARE(forms.made.size(), 1);
    const WorkspaceRecordRequest request = forms.made.first();
    Row record = request.record;
    // A blank field added on purpose, to show below that the save leaves it out. A document
    // update, in contrast, sends its blanks.
    record.insert(QStringLiteral("Notas"), QString());
    // The successful reply has no rows, so the save must count as done without any record in the
    // answer.
    m_backOffice->script(saveAction, fails ? ScriptedReply::errorRow(
                                                 errorRow(QStringLiteral("Não."), QStringLiteral("DENIED")))
                                           : rowsReply({}));
    // Taken after the article has opened, because its read is a Catalog.Query too and would
    // otherwise be counted as a reload.
    const int lists = requestsOf(listAction);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(NorvaneException, TestSupport::waitFor(request.callbacks.save(record)));
        QVERIFY(m_workspace->hasOpenRecord());
        QCOMPARE(requestsOf(listAction), lists);
        return;
    }
    TestSupport::waitFor(request.callbacks.save(record));
    const ReceivedRequest sent = lastRequestOf(saveAction);
    // The code or reference travels twice, once as the query that selects the record and once
    // among the saved fields.
    QCOMPARE(sent.content.value(u"Query"), record.value(keyField));
    QCOMPARE(sent.content.value(keyField), record.value(keyField));
    QVERIFY(!sent.content.contains(u"Notas"));  // blank fields are left out
    QVERIFY(!m_workspace->hasOpenRecord());
    // Exactly one list request: the reload. For an article this also shows that the record is not
    // read back, since that would be a second Catalog.Query.
    QCOMPARE(requestsOf(listAction), lists + 1);
}

// The document and entity forms open in place of the list, titled by their record, and
// fit the width of the panel (it has no sideways scrolling). Where NORVANE_SCREENSHOT_DIR
// is set their pictures are kept there.
void TestWorkspaceDetails::formsFillTheirPanel() {
    QVERIFY(enter());
    // Holds the checks for a record shown in the generic panel, whose title label is
    // "recordTitle". It waits for the form first, because widths and visibility mean little before
    // the panel has been laid out.
    const auto checkForm = [this](const QString& title, const QString& picture) {
        QTRY_VERIFY(m_workspace->recordForm() && m_workspace->recordForm()->isVisible());
        QCOMPARE(find<QLabel>(QStringLiteral("recordTitle"))->text(), title);
        auto* scroll = find<QWidget>(QStringLiteral("recordScroll"));
        QVERIFY(visible(QStringLiteral("recordScroll")));
        // The scroll area does not scroll sideways, so any part of a form wider than it would be
        // out of reach.
        QVERIFY(m_workspace->recordForm()->width() <= scroll->width());
        QVERIFY(visible(QStringLiteral("recordBack")));
        QVERIFY(!visible(QStringLiteral("filterArea")));
        saveScreenshot(picture);
    };

    choose(WorkspaceModules::documents);
    const QString number = m_workspace->rows().at(1).value(u"Documento");
    clickRow(1);
    // The title joins the word and the number, so a document numbered 10002 would be titled
    // "Documento 10002".
    checkForm(QStringLiteral("Documento ") + number, QStringLiteral("workspace-details-document"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("recordBack")), Qt::LeftButton);

    // enter() replaces the form factory for documents alone, so entities still open in the form
    // the workspace uses by default.
    choose(WorkspaceModules::entities);
    QVERIFY(search(QStringLiteral("F00")));
    const QString code = m_workspace->rows().at(2).value(u"Codigo");
    clickRow(2);
    // An entity opens in its own form, which fills the same panel.
    QTRY_VERIFY(m_workspace->recordForm() && m_workspace->recordForm()->isVisible());
    // Makes sure that the entity form itself is measured here and not the generic panel, which
    // would pass the same width check.
    QVERIFY(qobject_cast<EntityForm*>(m_workspace->recordForm()));
    // This form has its own title label with a fixed text that does not depend on the record,
    // which is why checkForm() cannot be used for it.
    QCOMPARE(find<QLabel>(QStringLiteral("entityFormTitle"))->text(), QStringLiteral("Clientes/Fornecedores"));
    QVERIFY(visible(QStringLiteral("recordScroll")));
    QVERIFY(m_workspace->recordForm()->width() <= find<QWidget>(QStringLiteral("recordScroll"))->width());
    QVERIFY(visible(QStringLiteral("recordBack")));
    QVERIFY(!visible(QStringLiteral("filterArea")));
    QVERIFY(m_workspace->rows().size() > 2 && code.startsWith(u'F'));
    saveScreenshot(QStringLiteral("workspace-details-entity"));
}

// Supplies main() with a QApplication, which widgets need, and runs the slots of the class. The
// moc include after it is required because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestWorkspaceDetails)
#include "tst_workspace_details.moc"
