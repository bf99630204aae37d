#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "screen_test_setup.h"
#include "service_test_case.h"
#include "services/erp/erp_catalog.h"
#include "services/erp/erp_documents.h"
#include "services/erp/erp_entities.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

namespace {

using TestSupport::errorRow;
using TestSupport::rowsReply;

// A read that fails with something other than the back office's own error.
QCoro::Task<QList<Row>> brokenRead() {
    throw std::runtime_error("leitura interrompida");
    // Never reached, but it makes this function a coroutine. The exception is then kept in the
    // task and comes out when the task is awaited inside overlay(); without co_return it would be
    // thrown by the call itself, before overlay() ran.
    co_return {};
}

}  // namespace

// Needed for the data columns that hold whole rows, scripted replies and record kinds.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(ErpRecordKind)

// The records of the workspace without widgets, against the stand-in: the reads of a
// tapped row with their overlay rules, the document header merge and type rule, the
// look-ups of the forms, their keys and titles, and the saves with what follows them.
class TestErpRecords : public ServiceTestCase {
    Q_OBJECT

private slots:
    // initTestCase() runs once, init() and cleanup() around each data row of each test, so the
    // rows can't see one another's requests or scripts.
    void initTestCase();
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void aFailureOutsideTheBackOfficeIsRaised();
    void rowsWithoutAKeyAreNotRead();
    void headerMerge_data();
    void headerMerge();
    void documentTypes_data();
    void documentTypes();
    void lookups_data();
    void lookups();
    void keysAndTitles_data();
    void keysAndTitles();
    void documentSave_data();
    void documentSave();
    void recordSaves_data();
    void recordSaves();
    void missingClient();

};

void TestErpRecords::initTestCase() {
    trustCertificate();
}

void TestErpRecords::init() {
    newBackOffice();
    installErpDemoActions(*m_backOffice);
    // Adds the single-record reads to the demo actions. A test that scripts nothing gets its
    // answers from these two sets.
    installErpReadActions(*m_backOffice);
    // A failed check in init() makes Qt Test skip the test function, so no test runs against a
    // back office that isn't listening.
    QVERIFY(listen());
}

void TestErpRecords::cleanup() {
    closeAll();
}

void TestErpRecords::reads_data() {
    // Selects the read function in reads(); text other than the first three falls through to the
    // article read.
    QTest::addColumn<QString>("kind");    // document, search, entity, article
    QTest::addColumn<Row>("row");         // the list row
    QTest::addColumn<QString>("action");  // the read
    QTest::addColumn<QString>("sentIn");  // where the key goes: "Query" or a field
    QTest::addColumn<QString>("key");
    QTest::addColumn<ScriptedReply>("reply");  // none scripted when it answers nothing
    // An empty Row stands for "exactly the list row", which is a stricter check than a list of
    // fields.
    QTest::addColumn<Row>("expected");         // fields the record has; empty: the row as it is

    const Row document{{"Documento", "10002"}, {"Cliente", "Ana Silva"}};
    const Row entity{{"Codigo", "C0002"}, {"Lista", "sim"}};
    const Row article{{"Referencia", "ART01"}, {"Descricao", "Lista"}};
    const Row found{{"Documento", "10003"}, {"Estado", "Aberto"}};
    const ScriptedReply normal;
    const ScriptedReply refused = ScriptedReply::errorRow(errorRow("Sem acesso.", "DENIED"));

    // The read brings Estado only. Cliente survives from the row and is also copied to Nome,
    // because the read names no customer: the record ends with "Ana Silva" under both keys.
    QTest::newRow("document: the read merged over the row")
        << "document" << document << "Document.Read" << "Query" << "10002"
        << rowsReply({Row{{"Estado", "Pago"}}}) << Row{{"Estado", "Pago"}, {"Nome", "Ana Silva"}, {"Cliente", "Ana Silva"}};
    QTest::newRow("document: an empty read opens on the row")
        << "document" << document << "Document.Read" << "Query" << "10002" << rowsReply({}) << Row();
    QTest::newRow("document: a back-office error opens on the row")
        << "document" << document << "Document.Read" << "Query" << "10002" << refused << Row();
    QTest::newRow("document: a SOAP fault opens on the row")
        << "document" << document << "Document.Read" << "Query" << "10002" << ScriptedReply::fault("Falha")
        << Row();
    // An HTML page can't be read as a SOAP reply. It is treated like an error row or a fault: the
    // record opens with what the list already knew.
    QTest::newRow("document: an unreadable reply opens on the row")
        << "document" << document << "Document.Read" << "Query" << "10002"
        << ScriptedReply::raw("<html>proxy</html>") << Row();
    QTest::newRow("search: the read's fields win")
        << "search" << found << "Document.Search.Read" << "Query" << "10003"
        << rowsReply({Row{{"Estado", "Liquidado"}}}) << Row{{"Estado", "Liquidado"}};
    QTest::newRow("search: a back-office error opens on the row")
        << "search" << found << "Document.Search.Read" << "Query" << "10003" << refused << Row();
    // Uses the demo answer. Besides the expected Codigo, the loop in reads() checks that "Lista",
    // a field of the list row, is still there.
    QTest::newRow("entity: the demo read adds the contacts")
        << "entity" << entity << "Entity.Read" << "Query" << "C0002" << normal << Row{{"Codigo", "C0002"}};
    QTest::newRow("entity: the read's fields win")
        << "entity" << entity << "Entity.Read" << "Query" << "C0002" << rowsReply({Row{{"Nome", "Nome Lido"}}})
        << Row{{"Nome", "Nome Lido"}};
    QTest::newRow("entity: a back-office error opens on the row")
        << "entity" << entity << "Entity.Read" << "Query" << "C0002" << refused << Row();
    // Articles have no read action of their own in this table: the catalogue's list query is sent,
    // with the key in Referencia where the other kinds use Query.
    QTest::newRow("article: the reference goes as a field")
        << "article" << article << "Catalog.Query" << "Referencia" << "ART01"
        << rowsReply({Row{{"Preco_Venda", "2.50"}}}) << Row{{"Preco_Venda", "2.50"}, {"Descricao", "Lista"}};
    QTest::newRow("article: a back-office error opens on the row")
        << "article" << article << "Catalog.Query" << "Referencia" << "ART01" << refused << Row();
}

void TestErpRecords::reads() {
    QFETCH(QString, kind);
    QFETCH(Row, row);
    QFETCH(QString, action);
    QFETCH(QString, sentIn);
    QFETCH(QString, key);
    QFETCH(ScriptedReply, reply);
    QFETCH(Row, expected);

    if (reply.replacesAnswer())
        m_backOffice->script(action, reply);
    Row record;
    if (kind == u"document") {
        // Only the document read returns an optional, since a row without a number opens nothing.
        // The other reads return a record in any case.
        const std::optional<Row> read = TestSupport::waitFor(ErpDocuments::read(m_service.get(), m_session, row));
        QVERIFY(read);
        record = *read;
    } else if (kind == u"search") {
        record = TestSupport::waitFor(ErpDocuments::readSearchRow(m_service.get(), m_session, row));
    } else if (kind == u"entity") {
        record = TestSupport::waitFor(ErpEntities::read(m_service.get(), m_session, row));
    } else {
        record = TestSupport::waitFor(ErpCatalog::readArticle(m_service.get(), m_session, row));
    }

    // Exactly one request, in the refused and faulted cases too: a failed read is not tried again.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, action), 1);
    const ReceivedRequest request = TestSupport::lastRequestOf(*m_backOffice, action);
    QCOMPARE(request.content.value(sentIn), key);
    // Compares the whole row, so a failed or empty read may not leave extra fields behind, such as
    // a Nome copied from Cliente.
    if (expected.isEmpty()) {
        QCOMPARE(record, row);
        return;
    }
    // Fields that the read did not replace must keep the row's value. Further fields in the record
    // are not looked at, which leaves the demo data free to hold more.
    for (const Row::Field& field : row) {
        if (!expected.contains(field.first))
            QCOMPARE(record.value(field.first), field.second);
    }
    for (const Row::Field& field : expected)
        QCOMPARE(record.value(field.first), field.second);
}

// Only the back office's own errors open on the list row: anything else reaches the
// caller, which shows it.
void TestErpRecords::aFailureOutsideTheBackOfficeIsRaised() {
    const Row row{{"Codigo", "C0001"}};
    // overlay() turns back-office errors into the plain row. A std::runtime_error must pass
    // through it, otherwise a programming or system failure would look like an ordinary list row.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TestSupport::waitFor(ErpRecords::overlay(row, brokenRead())));
}

// Documento decides as soon as it is present: in the second row it is empty and Numero "77" is not
// used in its place. Numero counts only when Documento is missing, as in the first case of
// keysAndTitles_data().
void TestErpRecords::rowsWithoutAKeyAreNotRead() {
    // A document row without a number opens nothing; with an empty "Documento" neither.
    for (const Row& row : {Row{{"Cliente", "Ana"}}, Row{{"Documento", ""}, {"Numero", "77"}}})
        QCOMPARE(TestSupport::waitFor(ErpDocuments::read(m_service.get(), m_session, row)), std::nullopt);
    // A search row without an identifier is the record as it is.
    const Row blank{{"Documento", "  "}, {"Estado", "Aberto"}};
    // The search read differs from the document read: an identifier of blanks gives the row back,
    // including its two blanks, instead of no record.
    QCOMPARE(TestSupport::waitFor(ErpDocuments::readSearchRow(m_service.get(), m_session, blank)), blank);
    // init() made this back office for the present test, so zero means that none of the three rows
    // above led to a request.
    QCOMPARE(m_backOffice->requests().size(), 0);
    // An empty "Codigo" or reference is a new record, whatever else the row has.
    QCOMPARE(ErpEntities::code(Row{{"Codigo", ""}, {"Entidade", "C0009"}}), QString());
    QCOMPARE(ErpCatalog::reference(Row{{"Descricao", "Sem referência"}}), QString());
}

void TestErpRecords::headerMerge_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<Row>("read");
    QTest::addColumn<Row>("merged");

    // A Nome made of blanks counts as missing and is replaced. The row's Cliente is copied, not
    // moved, so both fields are in the result.
    QTest::newRow("a read without a name keeps the row's customer in Nome")
        << Row{{"Documento", "1"}, {"Cliente", "Ana Silva"}} << Row{{"Estado", "Pago"}, {"Nome", "  "}}
        << Row{{"Documento", "1"}, {"Cliente", "Ana Silva"}, {"Estado", "Pago"}, {"Nome", "Ana Silva"}};
    QTest::newRow("the read's Nome stays")
        << Row{{"Nome", "Ana"}} << Row{{"Nome", "Outra Empresa, S.A."}} << Row{{"Nome", "Outra Empresa, S.A."}};
    // Nome_Cliente already names the customer, so Nome stays absent.
    QTest::newRow("a read naming the customer otherwise adds no Nome")
        << Row{{"Entidade", "C1"}} << Row{{"Nome_Cliente", "Outra"}}
        << Row{{"Entidade", "C1"}, {"Nome_Cliente", "Outra"}};
    QTest::newRow("a row without a customer gets no Nome")
        << Row{{"Documento", "1"}} << Row{{"Estado", "Pago"}} << Row{{"Documento", "1"}, {"Estado", "Pago"}};
}

void TestErpRecords::headerMerge() {
    QFETCH(Row, row);
    QFETCH(Row, read);
    QFETCH(Row, merged);
    QCOMPARE(ErpDocuments::mergeHeader(row, read), merged);
}

void TestErpRecords::documentTypes_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("matches");

    // An empty code means no restriction: the row of type NC matches although no type was chosen.
    QTest::newRow("<Todos> sends no type and keeps every row") << "<Todos>" << "" << Row{{"Tipo", "NC"}} << true;
    QTest::newRow("a blank choice sends no type") << "  " << "" << Row{{"Tipo", "NC"}} << true;
    QTest::newRow("Factura is Fac") << "Factura" << "Fac" << Row{{"Tipo_Documento", "fac"}} << true;
    // The choice and the row's own type go through the same mapping, whatever their case: "FATURA"
    // and "Fatura" both become "Fac" and so match.
    QTest::newRow("FATURA is Fac and matches a row of Fatura")
        << "FATURA" << "Fac" << Row{{"Tipo", "Fatura"}} << true;
    QTest::newRow("another type is its trimmed text") << " NC " << "NC" << Row{{"Tipo", "FT"}} << false;
    // Tipo_Documento is tried before Tipo. Going by Tipo, the row would be an "FT" and the choice
    // "NC" would reject it.
    QTest::newRow("the row's own type code comes first")
        << "NC" << "NC" << Row{{"Tipo_Documento", "NC"}, {"Tipo", "FT"}} << true;
}

void TestErpRecords::documentTypes() {
    QFETCH(QString, choice);
    QFETCH(QString, code);
    QFETCH(Row, row);
    QFETCH(bool, matches);

    QCOMPARE(ErpDocuments::typeCode(choice), code);
    QCOMPARE(ErpDocuments::rowMatchesType(row, choice), matches);
    const Row fields = ErpDocuments::listFields(QStringLiteral("C1"), QStringLiteral("<Todos>"), choice);
    QCOMPARE(fields.value(u"Tipo_Documento"), code);
    QCOMPARE(fields.value(u"Tipo"), code);
    // The list shows the type's description, from the row or from the type options.
    const QList<Row> page =
        ErpDocuments::listPage({row}, QString(), {LookupValue{row.firstNonBlank({u"Tipo", u"Tipo_Documento"}), "Descrita"}});
    // The single option takes its code from the row, Tipo first, so the last case looks up "FT".
    // None of the test rows has a description, so "Descrita" can only come from that option.
    QCOMPARE(page.size(), 1);
    QCOMPARE(page.first().value(u"Descricao_Tipo_Documento"), QStringLiteral("Descrita"));
}

void TestErpRecords::lookups_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("limit");  // "" when the action goes out as a query

    // Entity and category look-ups carry a Limite of 100; the catalogue, standing for other
    // actions, sends none. The typed text goes in Query in the three cases alike.
    QTest::newRow("customers with a limit of 100") << "Entity.Query" << "100";
    QTest::newRow("categories with a limit of 100") << "Category.Query" << "100";
    QTest::newRow("any other action as a query") << "Catalog.Query" << "";
}

void TestErpRecords::lookups() {
    QFETCH(QString, action);
    QFETCH(QString, limit);

    TestSupport::waitFor(ErpRecords::lookup(m_service.get(), m_session, action, QStringLiteral("ana")));
    const ReceivedRequest request = TestSupport::lastRequestOf(*m_backOffice, action);
    QCOMPARE(request.content.value(u"Query"), QStringLiteral("ana"));
    QCOMPARE(request.content.value(u"Limite"), limit);
}

void TestErpRecords::keysAndTitles_data() {
    QTest::addColumn<ErpRecordKind>("kind");
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");

    // There is no Documento, so Numero gives the number in both key and title. Codigo "X" is not a
    // document's identifier and is ignored.
    QTest::newRow("document by its number") << ErpRecordKind::Document << Row{{"Numero", "77"}, {"Codigo", "X"}}
                                            << false << "document-form-77" << "Documento 77";
    // isNew outweighs the number in the row: with Documento "5" present the key still ends in
    // "new".
    QTest::newRow("new document") << ErpRecordKind::Document << Row{{"Documento", "5"}} << true
                                  << "document-form-new" << "Novo documento";
    // Key and title prefer different fields: the key takes Entidade, "E1", and the title takes
    // Codigo, "C1". Giving both one order would change either the key or the text shown.
    QTest::newRow("entity keyed by Entidade, titled by Codigo")
        << ErpRecordKind::Entity << Row{{"Codigo", "C1"}, {"Entidade", "E1"}} << false << "entity-form-E1"
        << "Entidade C1";
    QTest::newRow("article keyed by reference") << ErpRecordKind::Catalog << Row{{"Artigo", "A9"}} << false
                                                << "catalog-form-" << "Artigo A9";
    QTest::newRow("new category") << ErpRecordKind::Category << Row{} << true << "category-form-new"
                                  << "Nova categoria";
}

void TestErpRecords::keysAndTitles() {
    QFETCH(ErpRecordKind, kind);
    QFETCH(Row, row);
    QFETCH(bool, isNew);
    QFETCH(QString, key);
    QFETCH(QString, title);

    QCOMPARE(ErpRecords::formKey(kind, ErpRecord{row, isNew}), key);
    QCOMPARE(ErpRecords::title(kind, ErpRecord{row, isNew}), title);
}

void TestErpRecords::documentSave_data() {
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<ScriptedReply>("reply");  // of the create or update
    QTest::addColumn<QString>("number");       // read after it, "" when none is
    QTest::addColumn<QString>("error");        // the save's failure, "" when none

    const Row fields{{"Documento", "10002"}, {"Observacoes", ""}};
    // The fields of a create have no number, so the only source for "123" is the back office's
    // reply.
    QTest::newRow("confirmed create: the number of the reply is read")
        << true << rowsReply({Row{{"Documento", "123"}}}) << "123" << "";
    // The reply holds just a message, so the number comes from the fields that were sent, "10002".
    QTest::newRow("confirmed update: the number of the fields is read")
        << false << rowsReply({Row{{"Mensagem", "OK"}}}) << "10002" << "";
    // No row and no error: the save succeeds, but without a number there is no header to read.
    QTest::newRow("create not confirmed with rows: nothing to read")
        << true << rowsReply({}) << "" << "";
    QTest::newRow("error: raised, nothing read")
        << false << ScriptedReply::errorRow(errorRow("Documento fechado.", "CLOSED")) << "" << "Documento fechado.";
}

// The document form's save: create or update, then the read of the saved header.
void TestErpRecords::documentSave() {
    QFETCH(bool, isNew);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, number);
    QFETCH(QString, error);

    // A create has no Documento yet. Observacoes is empty in both sets, so the same field shows
    // how each action treats an emptied value.
    const Row fields = isNew ? Row{{"Cliente", "C0001"}, {"Observacoes", ""}}
                             : Row{{"Documento", "10002"}, {"Observacoes", ""}};
    const QString action = isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update");
    m_backOffice->script(action, reply);
    ErpDocuments::SaveReply saved;
    try {
        saved = TestSupport::waitFor(ErpDocuments::save(m_service.get(), m_session, fields, isNew));
    } catch (const NorvaneException& e) {
        // Returning here also covers "nothing read". A failure in a case that expects none stops
        // at this comparison, because its `error` is empty.
        QCOMPARE(e.rawMessage(), error);
        return;
    }
    // Reached only when nothing was raised, so a case that expects an error fails here.
    QVERIFY(error.isEmpty());
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, action);
    // An update also sends the fields it emptied; a create leaves them out.
    QCOMPARE(sent.content.contains(u"Observacoes"), !isNew);
    QCOMPARE(saved.number, number);
    if (number.isEmpty()) {
        // Without a number the reply hands back the very fields that were sent, and these serve as
        // the saved record.
        QCOMPARE(saved.saved, fields);
        return;
    }
    // Saving and reading back are two separate calls: the caller passes on the number from the
    // first, and a missing header in the second doesn't undo the save.
    const std::optional<Row> header =
        TestSupport::waitFor(ErpDocuments::readSaved(m_service.get(), m_session, fields, saved.number));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Document.Read")).content.value(u"Query"),
             number);
    if (number == u"123") {
        QCOMPARE(header, std::nullopt);  // the demo data has no document 123
    } else {
        // For "10002" the demo data answers. The fields sent had no customer, so the Nome checked
        // below can't come from them.
        QVERIFY(header);
        QCOMPARE(header->value(u"Documento"), number);
        QVERIFY(!header->value(u"Nome").isEmpty());
    }
}

void TestErpRecords::recordSaves_data() {
    QTest::addColumn<ErpRecordKind>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("error");  // "" when the save succeeds

    const ScriptedReply confirmed = rowsReply({Row{{"Mensagem", "Gravado"}}});
    // An answer with no rows and no error. Unlike a document create, nothing is derived from it,
    // and it counts as a finished save.
    const ScriptedReply unconfirmed = rowsReply({});
    const ScriptedReply refused = ScriptedReply::errorRow(errorRow("Referência em uso.", "DUPLICATE"));
    QTest::newRow("article confirmed") << ErpRecordKind::Catalog << "Catalog.Save" << confirmed << "";
    QTest::newRow("article not confirmed: an answer without error is a save")
        << ErpRecordKind::Catalog << "Catalog.Save" << unconfirmed << "";
    QTest::newRow("article refused") << ErpRecordKind::Catalog << "Catalog.Save" << refused << "Referência em uso.";
    QTest::newRow("category confirmed") << ErpRecordKind::Category << "Category.Save" << confirmed << "";
    QTest::newRow("category not confirmed") << ErpRecordKind::Category << "Category.Save" << unconfirmed << "";
    QTest::newRow("category refused") << ErpRecordKind::Category << "Category.Save" << refused
                                      << "Referência em uso.";
}

void TestErpRecords::recordSaves() {
    QFETCH(ErpRecordKind, kind);
    QFETCH(QString, action);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, error);

    // Both kinds share this test; the action and the field names are what differ between them.
    m_backOffice->script(action, reply);
    // The form opened on `record`; the user changed the description, cleared one field
    // that had a value and left another blank.
    const bool article = kind == ErpRecordKind::Catalog;
    const QString cleared = article ? QStringLiteral("EAN") : QStringLiteral("Pai");
    const QString blank = article ? QStringLiteral("Fabricante") : QString();  // a category has none
    Row record = article ? Row{{"Referencia", "ART9"}, {"Descricao", "Velho"}, {"EAN", "5601234567890"}}
                         : Row{{"Categoria", "CAT9"}, {"Descricao", "Velha"}, {"Pai", "CAT1"}};
    // The form starts from the values loaded from the record, so the identifier and the untouched
    // fields are carried into the save.
    Row values = ErpCatalog::loadedValues(kind, record);
    values.insert(QStringLiteral("Descricao"), QStringLiteral("Novo"));
    values.insert(cleared, QString());
    if (!blank.isEmpty())
        values.insert(blank, QString());
    try {
        // Takes the original record next to the edited values, which is how the two empty fields
        // can be told apart. EAN held "5601234567890" and is now empty: it was cleared and is
        // sent. Fabricante was not in the record and is still empty: it is left out.
        TestSupport::waitFor(ErpCatalog::save(m_service.get(), m_session, kind, record, values));
        QVERIFY(error.isEmpty());
    } catch (const NorvaneException& e) {
        QCOMPARE(e.rawMessage(), error);
    }
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, action);
    // The identifier is worked out from the edited values, not from the record the form opened
    // with.
    QCOMPARE(sent.content.value(u"Query"), ErpRecords::identifier(kind, values));
    QCOMPARE(sent.content.value(u"Descricao"), QStringLiteral("Novo"));
    // A cleared field goes as an empty element, so that the clear reaches the back
    // office; a field blank before and after is left out.
    QVERIFY(sent.content.contains(cleared));
    // Reading the value alone wouldn't prove that the element was sent; together with the check
    // for its presence it does.
    QCOMPARE(sent.content.value(cleared), QString());
    if (!blank.isEmpty())
        QVERIFY(!sent.content.contains(blank));
}

// Without a client every step fails as a refused connection, and a read opens on the row.
void TestErpRecords::missingClient() {
    // A default QPointer is null, the same state it takes when the service it watches has been
    // deleted.
    const QPointer<NorvaneService> gone;
    const Row row{{"Codigo", "C0001"}};
    // The missing client counts as a back-office error here, so overlay's rule holds and the row
    // comes back unchanged.
    QCOMPARE(TestSupport::waitFor(ErpEntities::read(gone, m_session, row)), row);
    try {
        // A save can't fall back on anything and has to raise, or the form would take unsaved data
        // as saved.
        TestSupport::waitFor(ErpCatalog::save(gone, m_session, ErpRecordKind::Catalog, row, row));
        QFAIL("saved without a client");
    } catch (const NorvaneException& e) {
        QCOMPARE(e.code(), QStringLiteral("CONNECTION"));
    }
    QCOMPARE(m_backOffice->requests().size(), 0);
}

// Runs on a QCoreApplication, whose event loop drives the connections and the awaited tasks; no
// display is needed.
QTEST_GUILESS_MAIN(TestErpRecords)
#include "tst_erp_records.moc"
