/*
 * Exercises an entity's sub-records from plain functions up to requests sent to a local back
 * office. Field maps, cells, checks and file rules are compared row by row. Writes and look-ups
 * run twice: once through the callbacks made by execute() and query(), once through the overloads
 * that take the client and the session. Such a test scripts the answer for an action or relies on
 * the installed ones, waits for the coroutine with waitFor(), then compares the result or the
 * exception, and often the request received. The certificate is installed once, before init()
 * gives a test its own back office, service and session.
 */
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <tuple>

#include "screen_test_setup.h"
#include "services/base/norvane_config.h"
#include "services/erp/entities/entity_dialog_rules.h"
#include "services/erp/entities/entity_record.h"
#include "services/erp/entities/entity_sub_records.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_entity_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

// Both types are used as column types in the tables below, so both need a meta-type.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(ScriptedReply)

// The sub-records of an entity without widgets: the record each dialog edits, the table
// cells, the dialog's checks, and the writes with their confirmation against the stand-in.
class TestEntitySubRecords : public QObject {
    Q_OBJECT

private slots:
    // initTestCase() runs once before the tests. init() and cleanup() run around each test and,
    // where there is a table, around each of its rows, so an answer scripted for one row is gone
    // in the next.
    void initTestCase();
    void init();
    void cleanup();
    void fieldMaps_data();
    void fieldMaps();
    void cells_data();
    void cells();
    void dialogChecks_data();
    void dialogChecks();
    void files_data();
    void files();
    void writes_data();
    void writes();
    void storeChangesLaterReads();
    void lookupsBeforeTheDialog();
    void clientWrites_data();
    void clientWrites();
    void clientReads();
    void recordLookupsThroughTheClient();

private:
    // Both build the callbacks that the sub-record steps use to reach the back office. The
    // callbacks hold this object and read the service when called, so they are of use only between
    // init() and cleanup().
    EntitySubRecords::Execute execute();
    EntitySubRecords::Query query();

    // The certificate is created in this directory, which is deleted with the test object, after
    // the last test.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // Declared before the service, so that members left over at the end are destroyed in the order
    // cleanup() uses: service first, then back office.
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    // Belongs to the back office of the current test; init() replaces it together with that.
    NorvaneSession m_session;
};

// A failure here stops Qt Test from running the tests, so none of them meets a missing
// certificate.
void TestEntitySubRecords::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    // One certificate is handed over, so the result has to be exactly 1.
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

// Gives the test its own back office, so contacts created by one test are not seen by the next.
void TestEntitySubRecords::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    // The actions are installed before listen(), so no request can arrive while they are missing.
    installErpDemoActions(*m_backOffice);
    installErpReadActions(*m_backOffice);
    installErpEntityActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    // The endpoint is read only after listen() has succeeded, and the session is taken from the
    // same back office.
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
}

// The service goes first, so the client doesn't outlive the server it talks to.
void TestEntitySubRecords::cleanup() {
    m_service.reset();
    m_backOffice.reset();
}

// Binds ErpRecords::execute to the test's service and session, leaving only the action, the query
// and the fields to the caller.
EntitySubRecords::Execute TestEntitySubRecords::execute() {
    // The arguments come by value and are moved on into the call, so the returned task doesn't
    // depend on the caller's variables.
    return [this](QString action, QString query, Row fields) {
        return ErpRecords::execute(m_service.get(), m_session, std::move(action), std::move(query), std::move(fields));
    };
}

// The counterpart for reads: it goes to ErpRecords::lookup and takes no fields.
EntitySubRecords::Query TestEntitySubRecords::query() {
    return [this](QString action, QString text) {
        return ErpRecords::lookup(m_service.get(), m_session, std::move(action), std::move(text));
    };
}

// The tabs are given by number: 1 contact, 2 address, 3 brand and model, 4 related party, 6 file,
// 7 access, 8 price. The expected record is complete, so a key too many fails like a wrong value.
// An empty row stands for a new sub-record.
void TestEntitySubRecords::fieldMaps_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<Row>("row");
    QTest::addColumn<Row>("fields");

    QTest::newRow("new contact: no Contacto key")
        << 1 << Row{} << Row{{"Entidade", "C1"}, {"Nome", ""}, {"Observacoes", ""}, {"Sistema", ""}, {"Data", ""}};
    // Nome holds only a blank and is passed over for Nome_Contacto, whose own blanks are kept.
    // Numero_Contacto becomes Contacto and Nota becomes Observacoes.
    QTest::newRow("contact: blank Nome gives Nome_Contacto with its blanks")
        << 1 << Row{{"Numero_Contacto", "7"}, {"Nome", " "}, {"Nome_Contacto", " Rita "}, {"Nota", "n"}}
        << Row{{"Entidade", "C1"}, {"Contacto", "7"}, {"Nome", " Rita "}, {"Observacoes", "n"}, {"Sistema", ""}, {"Data", ""}};
    QTest::newRow("new address: no Codigo_Morada, no Data")
        << 2 << Row{}
        << Row{{"Entidade", "C1"}, {"Morada", ""}, {"Numero", ""}, {"Morada2", ""}, {"Localidade", ""}, {"Pais", ""},
               {"Estado", ""}, {"Municipio", ""}, {"Codigo_Postal", ""}, {"Descricao_Postal", ""}, {"Vendedor", ""},
               {"Sistema", ""}};
    // "TOY : Yaris" is cut at the separator and leaves TOY. The code YAR is stored twice, so the
    // record still holds the code as read after the dialog changes Codigo_MM.
    QTest::newRow("brand and model: brand before ' : '")
        << 3 << Row{{"Marca", "TOY : Yaris"}, {"Codigo", "YAR"}}
        << Row{{"Entidade", "C1"}, {"Marca", "TOY"}, {"Codigo_MM", "YAR"}, {"Original_Codigo_MM", "YAR"},
               {"Observacoes", ""}, {"Data", ""}};
    // The same pairing as for brand and model: Original_Relacionado keeps the code as read beside
    // the one that can be edited.
    QTest::newRow("related party")
        << 4 << Row{{"Entidade_Relacionada", "C9"}, {"Nome", "Nove"}}
        << Row{{"Entidade", "C1"}, {"Relacionado", "C9"}, {"Original_Relacionado", "C9"}, {"Descricao", "Nove"},
               {"Observacoes", ""}, {"Data", ""}};
    // The row's AAAA is dropped and Conteudo comes out empty. The dialog's check refuses an empty
    // Conteudo, so a file has to be chosen before the record passes.
    QTest::newRow("file: content never read back")
        << 6 << Row{{"Ficheiro", "5"}, {"NOME", "Contrato"}, {"Conteudo", "AAAA"}}
        << Row{{"Entidade", "C1"}, {"Ficheiro", "5"}, {"Nome_Ficheiro", ""}, {"Descricao", "Contrato"},
               {"Tipo_Ficheiro", ""}, {"Tamanho_Ficheiro", ""}, {"Conteudo", ""}, {"Data", ""}};
    // With an empty row both password keys exist, ready to be filled in, and there is no Activo
    // key.
    QTest::newRow("new access: level 8 and empty passwords")
        << 7 << Row{}
        << Row{{"Entidade", "C1"}, {"User", ""}, {"Nivel", "8"}, {"Password", ""}, {"ConfirmPassword", ""}, {"Data", ""}};
    // A row that names a user gets no password keys at all, so the password it contains goes no
    // further. Activo is compared untrimmed: " 1" isn't "1" and turns into Não.
    QTest::newRow("existing access: no passwords, Activo as Sim/Não")
        << 7 << Row{{"Utilizador", "ana"}, {"Nivel", "7"}, {"Activo", " 1"}, {"Password", "segredo"}}
        << Row{{"Entidade", "C1"}, {"User", "ana"}, {"Nivel", "7"}, {"Activo", "Não"}, {"Data", ""}};
    // The range 1 to 99 and the discount 0 are defaults for a new price only; the value itself
    // stays empty.
    QTest::newRow("new price: 1, 99, 0")
        << 8 << Row{}
        << Row{{"Entidade", "C1"}, {"Referencia", ""}, {"Descricao", ""}, {"Inicio", "1"}, {"Fim", "99"}, {"Valor", ""},
               {"Desconto", "0"}, {"Data", ""}};
    // The row has no Desconto, and the result is empty, not 0: filling in the default would change
    // a stored price merely by opening it. Preco supplies Valor.
    QTest::newRow("existing price keeps an empty discount")
        << 8 << Row{{"Referencia", "A1"}, {"Preco", "2.5"}, {"Inicio", "1"}, {"Fim", "5"}, {"Data", "2026-01-01"}}
        << Row{{"Entidade", "C1"}, {"Referencia", "A1"}, {"Descricao", ""}, {"Inicio", "1"}, {"Fim", "5"},
               {"Valor", "2.5"}, {"Desconto", ""}, {"Data", "2026-01-01"}};
}

// The entity code comes from the argument, not from the row, so the expected records all carry C1.
void TestEntitySubRecords::fieldMaps() {
    QFETCH(int, tab);
    QFETCH(Row, row);
    QFETCH(Row, fields);
    QCOMPARE(EntitySubRecords::dialogFields(tab, row, QStringLiteral("C1")), fields);
}

// Columns are counted from zero within the columns of the tab.
void TestEntitySubRecords::cells_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("column");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("text");

    // Eight bullets whatever the password is, so its length can't be read off the table. The next
    // row shows the same for a missing password, so the cell doesn't reveal whether one is set.
    QTest::newRow("a password is never shown") << 7 << 1 << Row{{"Password", "x"}} << QString(8, QChar(0x2022));
    QTest::newRow("no password still shows bullets") << 7 << 1 << Row{} << QString(8, QChar(0x2022));
    QTest::newRow("active sim") << 7 << 3 << Row{{"Activo", "SIM"}} << "Sim";
    // A missing flag is shown as Não, not as an empty cell.
    QTest::newRow("correspondence empty") << 2 << 8 << Row{} << "Não";
    // Cells are trimmed, " 4 " giving 4, while dialogFields() keeps the blanks of the same kind of
    // text.
    QTest::newRow("address number from N") << 2 << 2 << Row{{"N", " 4 "}} << "4";
    // The text comes back unescaped, so whatever displays the cell has to treat it as plain text.
    QTest::newRow("markup is plain text") << 1 << 0 << Row{{"Nome", "<b>Ana</b>"}} << "<b>Ana</b>";
}

void TestEntitySubRecords::cells() {
    QFETCH(int, tab);
    QFETCH(int, column);
    QFETCH(Row, row);
    QFETCH(QString, text);
    QCOMPARE(EntitySubRecords::cellText(EntitySubRecords::columns(tab).at(column), row), text);
}

// The after column holds the record once the check has run, because a check that passes may
// rewrite it. A refused record has to come back unchanged, so the user finds the text as typed.
void TestEntitySubRecords::dialogChecks_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<Row>("record");
    QTest::addColumn<QString>("message");  // "" when it passes
    QTest::addColumn<Row>("after");

    const QString fill = QStringLiteral("Preencha os campos e escolha um valor válido das listas.");
    // A price that passes, and the base for the rows that change one field. Its " 1,5 " is trimmed
    // and its comma turned into a point, giving 1.5.
    const Row price{{"Referencia", "A1"}, {"Inicio", "1"}, {"Fim", "99"}, {"Valor", " 1,5 "}, {"Desconto", "0"}};
    QTest::newRow("contact without a name") << "Contacto" << Row{{"Nome", " "}} << fill << Row{{"Nome", " "}};
    QTest::newRow("an address needs nothing") << "Morada" << Row{} << "" << Row{};
    QTest::newRow("related without a code") << "Relacionado" << Row{{"Descricao", "X"}} << fill
                                            << Row{{"Descricao", "X"}};
    QTest::newRow("price with a decimal comma") << "Preço" << price << ""
                                               << Row{{"Referencia", "A1"}, {"Inicio", "1"}, {"Fim", "99"},
                                                      {"Valor", "1.5"}, {"Desconto", "0"}};
    // Changes a copy, so the base stays valid for the rows that follow. Only Fim is wrong here,
    // and the message has to name that key.
    Row letters = price;
    letters.insert(QStringLiteral("Fim"), QStringLiteral("9x"));
    QTest::newRow("price with letters names the key as spelt")
        << "Preço" << letters << "Indique um número válido em Fim." << letters;
    Row infinite = price;
    infinite.insert(QStringLiteral("Inicio"), QStringLiteral("inf"));
    QTest::newRow("an infinite number is refused") << "Preço" << infinite << "Indique um número válido em Inicio."
                                                   << infinite;
    // A typed number: one decimal mark, optional grouping, nothing double alone would take.
    const auto priceWith = [&price](const char* value) {
        Row row = price;
        row.insert(QStringLiteral("Valor"), QString::fromUtf8(value));
        return row;
    };
    // With both marks present, the point groups thousands and the comma is the decimal mark:
    // 1.234,56 becomes 1234.56. A lone point, as in 1.5, is read as the decimal mark.
    QTest::newRow("a grouped price") << "Preço" << priceWith("1.234,56") << "" << priceWith("1234.56");
    QTest::newRow("a price with a point") << "Preço" << priceWith("1.5") << "" << priceWith("1.5");
    // The last zero survives, -2,50 becoming -2.50: the text is rewritten rather than printed
    // again from a number.
    QTest::newRow("a negative price") << "Preço" << priceWith("-2,50") << "" << priceWith("-2.50");
    // Exponents, a plus sign, a mark without digits on one side and twenty digits are refused. So
    // is 1.5,2, where the point can't be grouping because only one digit follows it.
    for (const char* refused : {"1e5", "1,5e2", "+3", ".5", "5.", "1e-300", "1.5,2", "12345678901234567890", ""}) {
        const QByteArray tag = QByteArrayLiteral("a price refused: ") + (*refused ? refused : "empty");
        // An empty value is a field not filled in, so it gets the general message instead of the
        // one about numbers.
        QTest::newRow(tag.constData()) << "Preço" << priceWith(refused)
                                       << (*refused ? QStringLiteral("Indique um número válido em Valor.") : fill)
                                       << priceWith(refused);
    }
    // The two passwords are compared exactly. Trimming them first would let "abc" and "abc " pass
    // as equal.
    const Row access{{"User", "ana"}, {"Nivel", "8"}, {"Password", "abc"}, {"ConfirmPassword", "abc "}};
    QTest::newRow("passwords differing by a blank") << "Acesso" << access << "As palavras-passe não coincidem."
                                                    << access;
    QTest::newRow("file without content") << "Ficheiro" << Row{{"Nome_Ficheiro", "a.pdf"}, {"Conteudo", ""}} << fill
                                          << Row{{"Nome_Ficheiro", "a.pdf"}, {"Conteudo", ""}};
}

// check() gets the record by reference and returns no value when it passes, which value_or() turns
// into the empty message of the table.
void TestEntitySubRecords::dialogChecks() {
    QFETCH(QString, title);
    QFETCH(Row, record);
    QFETCH(QString, message);
    QFETCH(Row, after);
    const std::optional<QString> refused = EntityDialogRules::check(title, record);
    QCOMPARE(refused.value_or(QString()), message);
    QCOMPARE(record, after);
}

// The type follows from the text after the last point, in any case. foto.jpeg.bak is therefore
// judged by bak, which like a name without a point gives the general binary type.
void TestEntitySubRecords::files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("PDF in capitals") << "Relatorio.PDF" << "application/pdf";
    QTest::newRow("no point") << "notas" << "application/octet-stream";
    QTest::newRow("last extension counts") << "foto.jpeg.bak" << "application/octet-stream";
    QTest::newRow("JPG") << "x.JPG" << "image/jpeg";
    QTest::newRow("csv") << "lista.csv" << "text/csv";
}

void TestEntitySubRecords::files() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QCOMPARE(EntitySubRecords::mediaType(name), type);
    // The limit is 25 × 1024 × 1024 = 26214400 bytes and is itself allowed; one byte more is
    // refused, and so is an empty file.
    QVERIFY(EntitySubRecords::acceptsFileSize(26214400));
    QVERIFY(!EntitySubRecords::acceptsFileSize(26214401));
    QVERIFY(!EntitySubRecords::acceptsFileSize(0));
    // Puts one address into a row under HL, the key fileLink() reads. The result tests as false
    // when the address is refused.
    const auto link = [](const char* hl) { return EntitySubRecords::fileLink(Row{{"HL", QString::fromUtf8(hl)}}); };
    // An address without a scheme is completed with https.
    QCOMPARE(link("ficheiros.exemplo.pt/a.pdf")->toString(), QStringLiteral("https://ficheiros.exemplo.pt/a.pdf"));
    // Plain http is refused, not upgraded. The lines after it refuse another scheme, a user name
    // in the address, a missing host and a blank text.
    QVERIFY(!link("http://ficheiros.exemplo.pt/a.pdf"));
    QVERIFY(!link("ftp://ficheiros.exemplo.pt/a.pdf"));
    QVERIFY(!link("https://ana@ficheiros.exemplo.pt/a.pdf"));
    QVERIFY(!link("https:///a.pdf"));
    QVERIFY(!link("  "));
}

// Each row pairs a write with a scripted answer and the error text expected from it. The action is
// the one the write has to send: the answer is scripted under that name and the request is looked
// up by it.
void TestEntitySubRecords::writes_data() {
    QTest::addColumn<int>("tab");  // 10: a contact method, 11: a file upload
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("action");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("failure");  // "" when the write counts

    // The only answer here that confirms a write. A blank before the 1, the word true or an answer
    // without rows counts as unconfirmed where confirmation is needed.
    const ScriptedReply yes = TestSupport::rowsReply({Row{{"Confirmado", "1"}}});
    const ScriptedReply spaced = TestSupport::rowsReply({Row{{"Confirmado", " 1"}}});
    const ScriptedReply truthy = TestSupport::rowsReply({Row{{"Confirmado", "true"}}});
    const ScriptedReply none = TestSupport::rowsReply({});
    // An error row is reported with its own text, Sem acesso., in place of the text for an
    // unconfirmed write.
    const ScriptedReply refused = ScriptedReply::errorRow(TestSupport::errorRow("Sem acesso.", "DENIED"));
    const QString unconfirmed = EntitySubRecords::notConfirmedText();

    QTest::newRow("brand and model create: confirmed") << 3 << "Criar" << "Entity.BrandModel.Create" << yes << "";
    QTest::newRow("brand and model create: ' 1' is not confirmed")
        << 3 << "Criar" << "Entity.BrandModel.Create" << spaced << unconfirmed;
    QTest::newRow("related update: 'true' is not confirmed") << 4 << "Alterar" << "Entity.Related.Update" << truthy
                                                             << unconfirmed;
    QTest::newRow("variable delete: no rows") << 5 << "Eliminar" << "Entity.Variable.Delete" << none << unconfirmed;
    QTest::newRow("price update: error") << 8 << "Alterar" << "Entity.Price.Update" << refused << "Sem acesso.";
    QTest::newRow("access create: confirmed") << 7 << "Criar" << "Entity.Access.Create" << yes << "";
    QTest::newRow("file delete: not confirmed") << 6 << "Eliminar" << "Entity.File.Delete" << truthy << unconfirmed;
    // Contacts and addresses don't ask for Confirmado: an answer without rows counts here, and "
    // 1" counts in the next row. An error still fails them.
    QTest::newRow("contact create: no confirmation needed") << 1 << "Criar" << "Entity.Contact.Create" << none << "";
    QTest::newRow("address update: ' 1' is fine") << 2 << "Alterar" << "Entity.Address.Update" << spaced << "";
    QTest::newRow("address delete: error") << 2 << "Eliminar" << "Entity.Address.Delete" << refused << "Sem acesso.";
    // Contact methods take the operation in English and, like uploads, have their own text for a
    // missing confirmation.
    QTest::newRow("contact method: confirmed") << 10 << "Create" << "Entity.ContactMethod.Create" << yes << "";
    QTest::newRow("contact method: not confirmed") << 10 << "Update" << "Entity.ContactMethod.Update" << truthy
                                                   << EntitySubRecords::contactMethodNotConfirmedText();
    QTest::newRow("contact method: error") << 10 << "Delete" << "Entity.ContactMethod.Delete" << refused
                                           << "Sem acesso.";
    QTest::newRow("upload: confirmed") << 11 << "" << "Entity.File.Upload" << yes << "";
    QTest::newRow("upload: not confirmed") << 11 << "" << "Entity.File.Upload" << none
                                           << EntitySubRecords::uploadNotConfirmedText();
    QTest::newRow("upload: error") << 11 << "" << "Entity.File.Upload" << refused << "Sem acesso.";
}

// Runs one write and checks two things: how its answer was judged, and what was sent.
void TestEntitySubRecords::writes() {
    QFETCH(int, tab);
    QFETCH(QString, operation);
    QFETCH(QString, action);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, failure);

    // Scripted before the task is made, because a QCoro::Task starts running as soon as it is
    // created.
    m_backOffice->script(action, reply);
    const Row fields{{"Entidade", "C0001"}, {"Nome", "X"}, {"Blank", " "}};
    // 10 and 11 are this table's own marks for the two steps that aren't tab writes; any other
    // number goes to write() as a tab.
    QCoro::Task<void> writing = tab == 10   ? EntitySubRecords::writeContactMethod(execute(), operation, "C0001", fields)
                                : tab == 11 ? EntitySubRecords::uploadFile(execute(), "C0001", fields)
                                            : EntitySubRecords::write(execute(), tab, operation, "C0001", fields);
    // Stays empty when nothing is thrown, so one comparison covers success and failure. An
    // exception of another type isn't caught here and fails the test.
    QString raised;
    try {
        TestSupport::waitFor(std::move(writing));
    } catch (const NorvaneException& error) {
        raised = error.rawMessage();
    }
    QCOMPARE(raised, failure);
    // The request is checked after a failed write too: the verdict comes from the answer, so the
    // fields were sent in either case.
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, action);
    QCOMPARE(sent.action, action);
    QCOMPARE(sent.content.value(u"Query"), QStringLiteral("C0001"));
    QCOMPARE(sent.content.value(u"Nome"), QStringLiteral("X"));
    QVERIFY(!sent.content.contains(u"Blank"));  // blanks are not sent
}

void TestEntitySubRecords::storeChangesLaterReads() {
    // A contact created, changed and deleted through the stand-in shows in its reads.
    const auto contacts = [this] {
        return TestSupport::waitFor(query()(QStringLiteral("Entity.Contact.Query"), QStringLiteral("C0002")));
    };
    // The entity has to start without contacts for the sizes below to mean anything; init()
    // provides that with a new back office.
    QCOMPARE(contacts().size(), 0);
    // Made from an empty row, so there is no Contacto key, which is how a new contact looks.
    Row fields = EntitySubRecords::dialogFields(EntityTab::Contacts, Row(), QStringLiteral("C0002"));
    fields.insert(QStringLiteral("Nome"), QStringLiteral("Bruno"));
    TestSupport::waitFor(EntitySubRecords::write(execute(), EntityTab::Contacts, "Criar", "C0002", fields));
    QList<Row> read = contacts();
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().value(u"Nome"), QStringLiteral("Bruno"));
    // Built from the row read back, not from the fields sent before, so that the contact's own
    // number can come along and the change applies to it. The deletion uses the same fields.
    Row changed = EntitySubRecords::dialogFields(EntityTab::Contacts, read.first(), QStringLiteral("C0002"));
    changed.insert(QStringLiteral("Nome"), QStringLiteral("Bruno Dias"));
    TestSupport::waitFor(EntitySubRecords::write(execute(), EntityTab::Contacts, "Alterar", "C0002", changed));
    QCOMPARE(contacts().first().value(u"Nome"), QStringLiteral("Bruno Dias"));
    TestSupport::waitFor(EntitySubRecords::write(execute(), EntityTab::Contacts, "Eliminar", "C0002", changed));
    QCOMPARE(contacts().size(), 0);
}

void TestEntitySubRecords::lookupsBeforeTheDialog() {
    // A brand and model row names its model after " : ": the model list shows it so.
    const Row row{{"Marca", "TOY : O meu Yaris"}, {"Codigo_MM", "YAR"}};
    // Marca is now just TOY, with the model's name cut off. That is why dialogLookups() below gets
    // the row as well: the text after the separator is found only there.
    const Row fields = EntitySubRecords::dialogFields(EntityTab::BrandModels, row, QStringLiteral("C0001"));
    EntityLookups lookups = TestSupport::waitFor(
        EntitySubRecords::dialogLookups(query(), EntityTab::BrandModels, fields, row, "C0001", {}));
    // The lists are stored under the name of the field they serve. The current model comes first,
    // with the name taken from the row.
    QCOMPARE(lookups.value("Codigo_MM").first().code, QStringLiteral("YAR"));
    QCOMPARE(lookups.value("Codigo_MM").first().description, QStringLiteral("O meu Yaris"));
    // The levels need neither fields nor a row. The first of the two is 8, the level
    // dialogFields() gives a new access.
    lookups = TestSupport::waitFor(EntitySubRecords::dialogLookups(query(), EntityTab::Access, {}, {}, "C0001", {}));
    QCOMPARE(lookups.value("Nivel").size(), 2);
    QCOMPARE(lookups.value("Nivel").first().code, QStringLiteral("8"));
    // One failed request fails them all.
    m_backOffice->script(QStringLiteral("Lookup.Seller"),
                         ScriptedReply::errorRow(TestSupport::errorRow("Falhou.", "FAIL")));
    // The address dialog asks for the sellers among other lists. Their failure comes out of
    // waitFor() as an exception, so the caller doesn't get a partial set.
    QVERIFY_THROWS_EXCEPTION(NorvaneException,
                             TestSupport::waitFor(EntitySubRecords::dialogLookups(query(), EntityTab::Addresses, {}, {},
                                                                                  "C0001", {})));
}

// Three kinds of write with three answers each make nine rows. Here the unconfirmed answer has a
// row with Confirmado "0", where writes_data() uses blanks, words or no rows.
void TestEntitySubRecords::clientWrites_data() {
    QTest::addColumn<int>("tab");  // 10: a contact method, 11: a file upload
    QTest::addColumn<QString>("action");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("failure");  // "" when the write counts

    const ScriptedReply yes = TestSupport::rowsReply({Row{{"Confirmado", "1"}}});
    const ScriptedReply no = TestSupport::rowsReply({Row{{"Confirmado", "0"}}});
    const ScriptedReply refused = ScriptedReply::errorRow(TestSupport::errorRow("Sem acesso.", "DENIED"));
    // Each kind of write comes with its own text for a missing confirmation.
    const QList<std::tuple<const char*, int, QString, QString>> writes{
        {"price", EntityTab::Prices, "Entity.Price.Update", EntitySubRecords::notConfirmedText()},
        {"contact method", 10, "Entity.ContactMethod.Update", EntitySubRecords::contactMethodNotConfirmedText()},
        {"upload", 11, "Entity.File.Upload", EntitySubRecords::uploadNotConfirmedText()}};
    for (const auto& [name, tab, action, unconfirmed] : writes) {
        // addRow() formats the name, giving for example "contact method: confirmed", which keeps
        // the nine names distinct.
        QTest::addRow("%s: confirmed", name) << tab << action << yes << "";
        QTest::addRow("%s: not confirmed", name) << tab << action << no << unconfirmed;
        QTest::addRow("%s: error", name) << tab << action << refused << "Sem acesso.";
    }
}

// The same expectations as writes(), but through the overloads that take an EntityWrite value
// instead of a word and build their own calls from the service and session.
void TestEntitySubRecords::clientWrites() {
    // The steps the form calls, through the client and the session.
    QFETCH(int, tab);
    QFETCH(QString, action);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, failure);

    // The answer has to be in place before the next statement, which already starts the write.
    m_backOffice->script(action, reply);
    const Row fields{{"Entidade", "C0001"}, {"Valor", "2.50"}, {"Blank", ""}};
    QCoro::Task<void> writing =
        tab == 10 ? EntitySubRecords::writeContactMethod(m_service.get(), m_session, EntityWrite::Update, "C0001", fields)
        : tab == 11 ? EntitySubRecords::uploadFile(m_service.get(), m_session, "C0001", fields)
                    : EntitySubRecords::write(m_service.get(), m_session, tab, EntityWrite::Update, "C0001", fields);
    QString raised;
    try {
        TestSupport::waitFor(std::move(writing));
    } catch (const NorvaneException& error) {
        raised = error.rawMessage();
    }
    QCOMPARE(raised, failure);
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, action);
    QCOMPARE(sent.content.value(u"Query"), QStringLiteral("C0001"));
    QCOMPARE(sent.content.value(u"Valor"), QStringLiteral("2.50"));
    // The empty text is left out of the request, just as the blank one is in writes().
    QVERIFY(!sent.content.contains(u"Blank"));
}

// Follows one contact through the steps in the order they depend on each other: the contact is
// written and read back, then a method is written for that row, because both the method's fields
// and its query are made from it.
void TestEntitySubRecords::clientReads() {
    // A contact written through the steps is read back by the tab's read; its methods are
    // read for the entity and the contact; the record and map tabs read nothing.
    Row fields = EntitySubRecords::dialogFields(EntityTab::Contacts, Row(), QStringLiteral("C0002"));
    fields.insert(QStringLiteral("Nome"), QStringLiteral("Bruno"));
    TestSupport::waitFor(
        EntitySubRecords::write(m_service.get(), m_session, EntityTab::Contacts, EntityWrite::Create, "C0002", fields));
    const QList<Row> contacts =
        TestSupport::waitFor(EntitySubRecords::readTab(m_service.get(), m_session, EntityTab::Contacts, "C0002"));
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first().value(u"Nome"), QStringLiteral("Bruno"));
    // The content shows what the list was asked for: the entity's code.
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "Entity.Contact.Query").content.value(u"Query"),
             QStringLiteral("C0002"));

    const Row contact = contacts.first();
    // The empty Row stands for a method that doesn't exist yet; the contact it belongs to comes
    // from the row read back.
    Row method = EntitySubRecords::contactMethodFields("C0002", contact, Row());
    method.insert(QStringLiteral("Tipo_Contacto"), QStringLiteral("EML"));
    method.insert(QStringLiteral("Valor"), QStringLiteral("bruno@exemplo.pt"));
    TestSupport::waitFor(
        EntitySubRecords::writeContactMethod(m_service.get(), m_session, EntityWrite::Create, "C0002", method));
    const QList<Row> methods =
        TestSupport::waitFor(EntitySubRecords::readContactMethods(m_service.get(), m_session, "C0002", contact));
    QCOMPARE(methods.size(), 1);
    // Compared with contactMethodsQuery() rather than a fixed text, so the format of the query can
    // change without touching this test.
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "Entity.ContactMethod.Query").content.value(u"Query"),
             EntitySubRecords::contactMethodsQuery("C0002", contact));

    // Empty lists alone could also be an answer without rows. The unchanged number of requests
    // proves that nothing was asked for the record and map tabs.
    const int sent = m_backOffice->requests().size();
    QVERIFY(TestSupport::waitFor(EntitySubRecords::readTab(m_service.get(), m_session, EntityTab::Record, "C0002")).isEmpty());
    QVERIFY(TestSupport::waitFor(EntitySubRecords::readTab(m_service.get(), m_session, EntityTab::Map, "C0002")).isEmpty());
    QCOMPARE(m_backOffice->requests().size(), sent);

    // A failed read fails the step.
    m_backOffice->script(QStringLiteral("Entity.Address.Query"),
                         ScriptedReply::errorRow(TestSupport::errorRow("Falhou.", "FAIL")));
    // A tab passes the failure on, so that a failed read can't be taken for an entity without
    // addresses.
    QVERIFY_THROWS_EXCEPTION(NorvaneException, TestSupport::waitFor(EntitySubRecords::readTab(
                                                   m_service.get(), m_session, EntityTab::Addresses, "C0002")));
}

void TestEntitySubRecords::recordLookupsThroughTheClient() {
    // The record tab's lists: one answer per look-up in its order, a failed one without
    // rows; the states of a country and the cities of its state by their queries.
    m_backOffice->script(QStringLiteral("Lookup.Activity"), ScriptedReply::errorRow(TestSupport::errorRow("Falhou.", "FAIL")));
    // One look-up has been set to fail, yet the whole call still succeeds, unlike dialogLookups(),
    // where a single failure fails them all.
    const QList<QList<Row>> answers = TestSupport::waitFor(EntityRecord::readRecordLookups(m_service.get(), m_session));
    // Equal sizes let an answer be matched to its look-up by position, which the loop below relies
    // on.
    QCOMPARE(answers.size(), EntityRecord::recordLookups().size());
    // Checks both directions at once: the failed activities leave an empty list in their place,
    // and the other look-ups have rows.
    for (qsizetype i = 0; i < answers.size(); ++i)
        QCOMPARE(answers.at(i).isEmpty(), EntityRecord::recordLookups().at(i).action == u"Lookup.Activity");
    // The country is trimmed before it is sent: " PT " arrives as PT.
    const QList<Row> states = TestSupport::waitFor(EntityRecord::readStates(m_service.get(), m_session, " PT "));
    QCOMPARE(states.size(), 2);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "Lookup.State").content.value(u"Query"), QStringLiteral("PT"));
    // Cities need both the country and the state, joined into one query by citiesQuery().
    const QList<Row> cities = TestSupport::waitFor(EntityRecord::readCities(m_service.get(), m_session, "PT", "LX"));
    QCOMPARE(cities.size(), 2);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, "Lookup.City").content.value(u"Query"),
             EntityRecord::citiesQuery("PT", "LX"));
    m_backOffice->script(QStringLiteral("Lookup.State"), ScriptedReply::errorRow(TestSupport::errorRow("Falhou.", "FAIL")));
    // A failed read of the states gives an empty list and no exception, the same treatment as in
    // the record's other look-ups.
    QVERIFY(TestSupport::waitFor(EntityRecord::readStates(m_service.get(), m_session, "PT")).isEmpty());
}

// No window is needed, so the program starts with a QCoreApplication, whose event loop is enough
// for the network calls.
QTEST_GUILESS_MAIN(TestEntitySubRecords)
#include "tst_entity_sub_records.moc"
