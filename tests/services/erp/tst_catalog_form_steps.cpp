#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "screen_test_setup.h"
#include "services/base/norvane_config.h"
#include "services/erp/catalog/catalog_article_record.h"
#include "services/erp/catalog/catalog_price_rules.h"
#include "services/erp/catalog_form_steps.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_catalog_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

// The steps of the article and category forms against the stand-in's catalogue: what
// each sends and what it gives back.
class TestCatalogFormSteps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void articleLookups();
    void searchAndCategories();
    void panelChannel();
    void panelWrites_data();
    void panelWrites();

private:
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::shared_ptr<StandInCatalogStore> m_store;
    std::unique_ptr<NorvaneService> m_service;
    NorvaneSession m_session;
};

// A failure here stops the run before the first test function. The count of 1 shows that the one
// certificate in the file was taken up.
void TestCatalogFormSteps::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

void TestCatalogFormSteps::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    m_store = installErpCatalogActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
}

// The service goes first, so it does not outlive the back office its endpoint names.
void TestCatalogFormSteps::cleanup() {
    m_service.reset();
    m_backOffice.reset();
    m_store.reset();
}

void TestCatalogFormSteps::articleLookups() {
    // Every look-up is asked in its order, each with its own query; a failed one gives no
    // choices and the others still come.
    m_backOffice->script(QStringLiteral("Category.Query"),
                         ScriptedReply::errorRow(TestSupport::errorRow("Falhou.", "FAIL")));
    const QHash<QString, QList<LookupValue>> lists =
        TestSupport::waitFor(CatalogFormSteps::articleLookups(m_service.get(), m_session));
    // The failed category look-up must still have its key, with an empty list, so the presence of
    // the field says nothing about success.
    for (const CatalogLookupSpec& spec : CatalogArticleRecord::lookups())
        QVERIFY2(lists.contains(spec.field), qPrintable(spec.field));
    QVERIFY(lists.value(QStringLiteral("Categoria")).isEmpty());
    QVERIFY(!lists.value(QStringLiteral("Unidade")).isEmpty());
    QStringList asked;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.operation == u"NV")
            asked.append(request.action + u' ' + request.content.value(u"Query"));
    }
    QStringList expected;
    for (const CatalogLookupSpec& spec : CatalogArticleRecord::lookups())
        expected.append(spec.action + u' ' + spec.query);
    // Compares whole lists, so a missing, repeated or reordered look-up fails, not just a wrong
    // query.
    QCOMPARE(asked, expected);
}

void TestCatalogFormSteps::searchAndCategories() {
    // The search sends the text as the query of "Catalog.Query"; the categories go out
    // with an empty query and no fields; a failure reaches the caller.
    const QList<Row> found = TestSupport::waitFor(CatalogFormSteps::searchArticles(m_service.get(), m_session, "caf"));
    QVERIFY(!found.isEmpty());
    // A hit may match in either the reference or the description, in any case: "Café" counts for
    // "caf".
    for (const Row& row : found)
        QVERIFY((row.value(u"Referencia") + row.value(u"Descricao")).contains(u"caf", Qt::CaseInsensitive));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Query")).content.value(u"Query"),
             QStringLiteral("caf"));
    // articleSearch gives back a function that takes only the text, with service and session
    // already bound; it must find as many rows as the direct call.
    const QList<Row> viaSearch = TestSupport::waitFor(CatalogFormSteps::articleSearch(m_service.get(), m_session)("caf"));
    QCOMPARE(viaSearch.size(), found.size());

    const QList<Row> categories = TestSupport::waitFor(CatalogFormSteps::categoryRows(m_service.get(), m_session));
    QCOMPARE(categories.size(), m_store->categories.size());
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Category.Query"));
    QVERIFY(sent.content.value(u"Query").isEmpty());
    QVERIFY(!sent.content.contains(u"Limite"));
    m_backOffice->script(QStringLiteral("Category.Query"),
                         ScriptedReply::errorRow(TestSupport::errorRow("Sem acesso.", "DENIED")));
    QVERIFY_THROWS_EXCEPTION(NorvaneException,
                             TestSupport::waitFor(CatalogFormSteps::categoryRows(m_service.get(), m_session)));
}

void TestCatalogFormSteps::panelChannel() {
    // The panels' channel sends what their rules build, the blank fields left out.
    const QString reference = m_store->articles.first().value(u"Referencia");
    const CatalogExecute execute = CatalogFormSteps::panelChannel(m_service.get(), m_session);
    // "Blank" is there only to be dropped: a field with empty text must not reach the request,
    // while "Limite" goes out as it is.
    TestSupport::waitFor(execute(QStringLiteral("Catalog.Price.Query"), reference, Row{{"Limite", "10"}, {"Blank", ""}}));
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Price.Query"));
    QCOMPARE(sent.content.value(u"Query"), reference);
    QCOMPARE(sent.content.value(u"Limite"), QStringLiteral("10"));
    QVERIFY(!sent.content.contains(u"Blank"));
}

void TestCatalogFormSteps::panelWrites_data() {
    QTest::addColumn<QString>("outcome");  // "confirmed", "not confirmed", "error"
    QTest::newRow("confirmed: the reload holds the price") << "confirmed";
    QTest::newRow("not confirmed: the reload lacks it") << "not confirmed";
    QTest::newRow("error: the back office refuses it") << "error";
}

// The three outcomes share one path up to the reload; only "confirmed" goes on to the delete.
void TestCatalogFormSteps::panelWrites() {
    // A price written and deleted through the panel's steps, each judged by the reload
    // that follows it.
    QFETCH(QString, outcome);
    const QString reference = m_store->articles.first().value(u"Referencia");
    const CatalogExecute channel = CatalogFormSteps::panelChannel(m_service.get(), m_session);
    CatalogPriceRules rules;
    const Row price{{"Tipo", "Q"}, {"Inicio", "10"}, {"Fim", "99"}, {"Preco_Venda", "1.25"}, {"Desconto", "0"}};
    // Here the write raises no error, yet the reload lacks the price, so only confirmWrite can
    // tell that it failed.
    if (outcome == u"not confirmed")
        m_store->setUnconfirmed(QStringLiteral("Catalog.Price.Create"));
    if (outcome == u"error")
        m_backOffice->script(QStringLiteral("Catalog.Price.Create"),
                             ScriptedReply::errorRow(TestSupport::errorRow("Preço repetido.", "DUPLICATE")));
    QString raised;
    try {
        TestSupport::waitFor(rules.write(channel, reference, price, true));
    } catch (const NorvaneException& error) {
        raised = error.rawMessage();
    }
    // An empty text stands for no exception, so the unconfirmed write must pass this line just as
    // the confirmed one does.
    QCOMPARE(raised, outcome == u"error" ? QStringLiteral("Preço repetido.") : QString());
    // Checked for the refused write as well, since the request reaches the back office before the
    // refusal comes back.
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Price.Create"));
    QCOMPARE(sent.content.value(u"Query"), reference);
    QCOMPARE(sent.content.value(u"Referencia"), reference);
    QCOMPARE(sent.content.value(u"Preco_Venda"), QStringLiteral("1.25"));
    const QList<Row> rows = TestSupport::waitFor(rules.load(channel, reference));
    // confirmWrite returns a message for the user, and an empty one means the price was found.
    QCOMPARE(rules.confirmWrite(rows, price, true).isEmpty(), outcome == u"confirmed");
    if (outcome != u"confirmed")
        return;
    // The new price is expected as the last row of the reload; the "Inicio" of "10" in the delete
    // request proves that this row was the one removed.
    TestSupport::waitFor(rules.remove(channel, reference, rows.last()));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Catalog.Price.Delete")).content.value(u"Inicio"),
             QStringLiteral("10"));
    QVERIFY(rules.confirmDelete(TestSupport::waitFor(rules.load(channel, reference)), rows.last()).isEmpty());
}

// Runs without a GUI application. The class is declared in a .cpp file, so its moc output has to
// be included below it.
QTEST_GUILESS_MAIN(TestCatalogFormSteps)
#include "tst_catalog_form_steps.moc"
