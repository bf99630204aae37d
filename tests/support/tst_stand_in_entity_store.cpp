#include <QDate>
#include <QTest>
#include <memory>

#include "services/row.h"
#include "stand_in_all_actions.h"
#include "stand_in_back_office.h"
#include "stand_in_entity_store.h"
#include "stand_in_erp_entity_actions.h"
#include "stand_in_pos_entity_actions.h"

namespace {

using Call = StandInBackOffice::ActionCall;

// The answer of a handler of `backOffice` to one call, as the rows it sends.
QList<Row> answer(const StandInBackOffice& backOffice, const QString& action, const QString& query,
                  std::optional<Row> record = std::nullopt, const Row& content = {}) {
    const StandInBackOffice::ActionHandler handler = backOffice.actionHandler(action);
    // A missing handler gives the same empty list as a handler that sends no rows. The check is
    // left to the tests because a failed QVERIFY only leaves the function it stands in.
    if (!handler)
        return {};
    Call call;
    call.action = action;
    call.query = query;
    call.content = content;
    // Record and content are separate parts of a call. A caller that has only content passes
    // std::nullopt here, which is not the same as an empty row.
    call.entityRecord = std::move(record);
    return handler(call).rows;
}

// value(0) on an empty list gives a default-built Row, so a create that confirms nothing comes out
// as an empty code instead of a failed index.
QString codeIn(const QList<Row>& confirmation) {
    return confirmation.value(0).firstNonBlank({u"Entidade", u"Codigo"});
}

Row customer(const QString& name) {
    return Row{{QStringLiteral("Nome"), name},
               {QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
               {QStringLiteral("Pais"), QStringLiteral("PT")}};
}

// Creates a customer of that name; the code the confirmation gives it.
QString create(const StandInBackOffice& backOffice, const QString& name) {
    return codeIn(answer(backOffice, QStringLiteral("Entity.Create"), QString(), customer(name)));
}

}  // namespace

// The stand-in's customer stores: the workspace's and the point of sale's entity actions
// on one store read and change the same customers; without one each keeps its own.
class TestStandInEntityStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds init() by its name and calls it before every test function and every data row;
    // each _data slot feeds the test of the same name.
    void init();
    void customersGoBothWays_data();
    void customersGoBothWays();
    void contactsOfTheTillShowInTheWorkspace();
    void theTillTakesNoNumberTheWorkspaceGave();
    void storesAreSeparateUnlessShared();
    void wholeStandInKeepsWhatItWasGiven_data();
    void wholeStandInKeepsWhatItWasGiven();

private:
    // One back office for each side, as if the other side's handlers were not installed,
    // so that every action is answered by the side that the test names.
    std::shared_ptr<StandInEntityStore> m_store;
    std::unique_ptr<StandInBackOffice> m_workspace;
    std::unique_ptr<StandInBackOffice> m_till;
};

// The shared pointer to the store is the link between the two back offices. As everything is
// rebuilt each time, the second row of customersGoBothWays() finds one "Padaria Nova", not two,
// and numbering starts over.
void TestStandInEntityStore::init() {
    m_store = makeErpEntityStore();
    m_workspace = std::make_unique<StandInBackOffice>();
    m_till = std::make_unique<StandInBackOffice>();
    installErpEntityActions(*m_workspace, m_store);
    installPosEntityActions(*m_till, m_store);
}

void TestStandInEntityStore::customersGoBothWays_data() {
    QTest::addColumn<bool>("createdAtTheTill");
    QTest::newRow("created at the till, read in the workspace") << true;
    QTest::newRow("created in the workspace, read at the till") << false;
}

void TestStandInEntityStore::customersGoBothWays() {
    QFETCH(bool, createdAtTheTill);
    // With true the till creates and the workspace reads; with false the roles swap, so one set of
    // steps covers both directions.
    StandInBackOffice& writer = createdAtTheTill ? *m_till : *m_workspace;
    StandInBackOffice& reader = createdAtTheTill ? *m_workspace : *m_till;
    const QString code = create(writer, QStringLiteral("Padaria Nova"));
    QVERIFY(!code.isEmpty());

    const QList<Row> read = answer(reader, QStringLiteral("Entity.Read"), code);
    // The size is compared before first(), which must not be called on an empty list; a failed
    // QCOMPARE leaves the test.
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().value(u"Nome"), QStringLiteral("Padaria Nova"));
    const QList<Row> found = answer(reader, QStringLiteral("Entity.Query"), QStringLiteral("Padaria Nova"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(StandInEntityStore::codeOf(found.first()), code);

    // A change from the reading side is what the writing side reads next.
    QVERIFY(!answer(reader, QStringLiteral("Entity.Update"), code,
                    Row{{QStringLiteral("Nome"), QStringLiteral("Padaria Velha")}})
                 .isEmpty());
    QCOMPARE(answer(writer, QStringLiteral("Entity.Read"), code).value(0).value(u"Nome"),
             QStringLiteral("Padaria Velha"));
}

void TestStandInEntityStore::contactsOfTheTillShowInTheWorkspace() {
    const QString code = create(*m_workspace, QStringLiteral("Oficina Sul"));
    QVERIFY(!code.isEmpty());
    const QList<Row> made = answer(*m_till, QStringLiteral("Criar_Contacto"), code,
                                   Row{{QStringLiteral("Nome"), QStringLiteral("Rui Costa")}});
    QCOMPARE(made.value(0).value(u"Confirmado"), QStringLiteral("1"));
    const QList<Row> contacts = answer(*m_workspace, QStringLiteral("Entity.Contact.Query"), code);
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first().value(u"Nome"), QStringLiteral("Rui Costa"));
    // The workspace's first contact of C0001 is the till's too.
    QCOMPARE(answer(*m_till, QStringLiteral("Entity.Contact.Query"), QStringLiteral("C0001"))
                 .value(0)
                 .value(u"Nome"),
             QStringLiteral("Rita Lopes"));
}

// Alternates the sides so that each must take account of the other: from a fresh store the till
// gives C9001, the workspace C9002 and the till C9003. A till counting only its own customers
// would reach C9002 a second time. The final read shows that C9002 still leads to "Dois".
void TestStandInEntityStore::theTillTakesNoNumberTheWorkspaceGave() {
    const QString first = create(*m_till, QStringLiteral("Um"));
    // The workspace numbers after the highest code it finds, the till's included.
    const QString second = create(*m_workspace, QStringLiteral("Dois"));
    const QString third = create(*m_till, QStringLiteral("Três"));
    QCOMPARE(QStringList({first, second, third}), QStringList({"C9001", "C9002", "C9003"}));
    QCOMPARE(answer(*m_workspace, QStringLiteral("Entity.Read"), second).value(0).value(u"Nome"),
             QStringLiteral("Dois"));
}

void TestStandInEntityStore::storesAreSeparateUnlessShared() {
    StandInBackOffice workspace;
    StandInBackOffice till;
    installErpEntityActions(workspace);
    installPosEntityActions(till);
    const QString code = create(till, QStringLiteral("Só na caixa"));
    QVERIFY(!code.isEmpty());
    // The till must find its own customer first; otherwise the empty answer from the workspace
    // could just mean that nothing was stored.
    QCOMPARE(answer(till, QStringLiteral("Entity.Read"), code).size(), 1);
    QVERIFY(answer(workspace, QStringLiteral("Entity.Read"), code).isEmpty());
}

// norvane-standin as a whole, every action installed: each action has one answer, and what a
// write stored is what the reads give back.
void TestStandInEntityStore::wholeStandInKeepsWhatItWasGiven_data() {
    // The tag picks the branch in the test: those starting with "address" share one, those ending
    // in "print" another, "company addresses" is matched whole, and whatever is left goes to the
    // contact method branch. A new tag has to fit this scheme.
    QTest::addColumn<QString>("what");
    QTest::newRow("an address saved in the workspace is listed") << "address";
    QTest::newRow("the till lists the same addresses") << "address at the till";
    QTest::newRow("the company's own addresses stay") << "company addresses";
    QTest::newRow("a document created in the run prints in A4") << "print";
    QTest::newRow("no print for a document that is not there") << "no print";
    QTest::newRow("a mobile contact method stays a mobile") << "contact method";
    QTest::newRow("a new row is dated today") << "date";
}

void TestStandInEntityStore::wholeStandInKeepsWhatItWasGiven() {
    QFETCH(QString, what);
    StandInBackOffice backOffice;
    installStandInActions(backOffice);
    const auto byEntity = [](const QString& code) { return Row{{QStringLiteral("Entidade"), code}}; };
    if (what.startsWith(u"address")) {
        const QString code = create(backOffice, QStringLiteral("Quinta do Vale"));
        QVERIFY(!code.isEmpty());
        const QList<Row> made = answer(backOffice, QStringLiteral("Entity.Address.Create"), code, std::nullopt,
                                       Row{{QStringLiteral("Morada"), QStringLiteral("Rua Nova")},
                                           {QStringLiteral("Localidade"), QStringLiteral("Faro")}});
        QCOMPARE(made.value(0).value(u"Confirmado"), QStringLiteral("1"));
        // The workspace's tab asks by query, the documents and the till also by "Entidade".
        const QList<Row> listed = answer(backOffice, QStringLiteral("Entity.Address.Query"), code, std::nullopt,
                                         what == u"address" ? Row() : byEntity(code));
        // The customer was created in this run, so the address just saved is the only one that may
        // be listed.
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().value(u"Morada"), QStringLiteral("Rua Nova"));
    } else if (what == u"company addresses") {
        const QList<Row> listed =
            answer(backOffice, QStringLiteral("Entity.Address.Query"), QStringLiteral("0"), std::nullopt, byEntity("0"));
        // The test creates no address for entity 0, so these two have to be there from the
        // installation.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.first().value(u"Descricao"), QStringLiteral("Sede"));
    } else if (what.endsWith(u"print")) {
        // "no print" keeps this number, for which the run creates no document; "print" replaces it
        // with the number that the create returns.
        QString number = QStringLiteral("999999");
        if (what == u"print") {
            number = answer(backOffice, QStringLiteral("Document.Create"), QString(), std::nullopt,
                            Row{{QStringLiteral("Tipo_Documento"), QStringLiteral("FT")},
                                {QStringLiteral("Entidade"), QStringLiteral("C0001")}})
                         .value(0)
                         .value(u"Documento");
            QVERIFY(!number.isEmpty());
        }
        const QList<Row> print = answer(backOffice, QStringLiteral("Document.Print.Query"), number, std::nullopt,
                                        Row{{QStringLiteral("Documento"), number}});
        if (what == u"no print") {
            QVERIFY(print.isEmpty());
            return;
        }
        QCOMPARE(print.size(), 1);
        QCOMPARE(print.first().value(u"Relatorio"), QStringLiteral("A4"));
        QCOMPARE(print.first().value(u"Documento"), number);
        QCOMPARE(print.first().value(u"Tipo_Documento"), QStringLiteral("FT"));
    } else {
        const QList<Row> made =
            answer(backOffice, QStringLiteral("Entity.ContactMethod.Create"), QStringLiteral("C0001"), std::nullopt,
                   Row{{QStringLiteral("Contacto"), QStringLiteral("1")},
                       {QStringLiteral("Tipo_Contacto"), QStringLiteral("TLM")},
                       {QStringLiteral("Valor"), QStringLiteral("912345678")}});
        QCOMPARE(made.value(0).value(u"Confirmado"), QStringLiteral("1"));
        // The query joins customer and contact with a bar: C0001|1 is the contact "1" that the
        // create above named in its content.
        const QList<Row> listed =
            answer(backOffice, QStringLiteral("Entity.ContactMethod.Query"), QStringLiteral("C0001|1"));
        QCOMPARE(listed.size(), 1);
        // Neither the date nor the description was sent with the create, so the back office has to
        // supply both, here "Telemóvel" for the type TLM.
        if (what == u"date")
            QCOMPARE(listed.first().value(u"Data"), QDate::currentDate().toString(Qt::ISODate));
        else
            QCOMPARE(listed.first().value(u"Descricao"), QStringLiteral("Telemóvel"));
    }
}

// This main sets up a QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestStandInEntityStore)
#include "tst_stand_in_entity_store.moc"
