/*
 * Checks the kanban service and its models in two ways: static helpers and model classes are fed
 * literals directly, while reads and writes travel through a real client to a simulated back
 * office inside the test. Before each test, and before each row of a data table, init() builds a
 * new server, client and service, so scripted replies and changed cards do not leak from one to
 * the next. A test that needs a certain answer scripts it for an action first, then awaits the
 * call with waitFor, then inspects the request the server received. m_boards gives direct access
 * to the server's cards, so a write can be checked without the service.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "screen_test_setup.h"
#include "services/base/format_exception.h"
#include "services/kanban/kanban_board_view.h"
#include "services/kanban/kanban_color.h"
#include "services/kanban/kanban_literal.h"
#include "services/kanban/kanban_service.h"
#include "services/kanban/kanban_text.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_kanban_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

// Builds a model's source object with the lenient reader, which is why the literals in these tests
// can use bare keys and single quotes.
KanbanObject objectOf(const QString& literal) { return KanbanObject(KanbanLiteral::parse(literal).toObject()); }

KanbanField fieldOf(const QString& literal, const QString& stamp = {}) { return KanbanField(objectOf(literal), stamp); }

Row payload(const QString& text) { return Row{{QStringLiteral("Payload"), text}}; }

QStringList ids(const QList<KanbanCard>& cards) {
    QStringList list;
    for (const KanbanCard& card : cards)
        list.append(card.id());
    return list;
}

}  // namespace

class TestKanbanService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void changedFields_data();
    void changedFields();
    void boardsOfPayloadRows_data();
    void boardsOfPayloadRows();
    void boardModel();
    void cardProgressAndFlags_data();
    void cardProgressAndFlags();
    void fieldFlagsAndOptions();
    void fieldsOfReadRows_data();
    void fieldsOfReadRows();
    void writeNeedsAConfirmingRow_data();
    void writeNeedsAConfirmingRow();
    void callSendsEveryFieldWithTheCardId();
    void cardWrites_data();
    void cardWrites();
    void cardReads();
    void writesChangeLaterReads();
    void refusedByPermissions();
    void newIdIsARandomUuid();
    void displayText_data();
    void displayText();
    void colour_data();
    void colour();
    void columnOrder_data();
    void columnOrder();
    void queryFieldsCheckTheDates_data();
    void queryFieldsCheckTheDates();
    void fileTypes_data();
    void fileTypes();
    void openableAddresses_data();
    void openableAddresses();
    void fieldEditors_data();
    void fieldEditors();

private:
    // The directory and certificate are shared by the whole run, whereas the server, client and
    // service below are replaced for each test.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_client;
    std::unique_ptr<KanbanService> m_service;
    StandInKanbanBoards m_boards;
};

// Runs once before the first init(), which needs the certificate to start the server.
void TestKanbanService::initTestCase() { TestSupport::trustTestCertificate(m_dir, m_certificate); }

void TestKanbanService::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    // The actions are installed before the server listens, and the returned handle is kept so that
    // tests can look at the cards behind them.
    m_boards = installKanbanActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_client = std::make_unique<NorvaneService>();
    m_client->endpoint = m_backOffice->endpoint();
    // The service receives a plain pointer to the client, so m_client keeps ownership and must
    // outlive the service.
    m_service = std::make_unique<KanbanService>(m_client.get(), TestSupport::soloSession(*m_backOffice));
}

// Tears down in the reverse order of init(): the service goes before the client it points to, and
// the client before the server it talks to.
void TestKanbanService::cleanup() {
    m_service.reset();
    m_client.reset();
    m_backOffice.reset();
}

void TestKanbanService::changedFields_data() {
    QTest::addColumn<QString>("fields");  // one literal object per line
    QTest::addColumn<QStringList>("values");  // bind=text
    QTest::addColumn<QString>("changes");

    // The ampersand in the bind name makes the rows show that an id is matched in its plain form
    // but escaped in the XML.
    const QString field = QStringLiteral("{bind: 'a&b', value: 'old'}");
    QTest::newRow("a changed field, its id, stamp and value escaped")
        << field << QStringList{QStringLiteral("a&b=<1>")}
        << "<fields><field id=\"a&amp;b\" stamp=\"x&quot;y\">&lt;1&gt;</field></fields>";
    QTest::newRow("an unchanged value adds nothing") << field << QStringList{QStringLiteral("a&b=old")}
                                                     << "<fields></fields>";
    // "Old " differs from "old" by a capital and a trailing blank; either is enough for a change,
    // and both are sent as typed.
    QTest::newRow("the comparison keeps blanks and case")
        << field << QStringList{QStringLiteral("a&b=Old ")}
        << "<fields><field id=\"a&amp;b\" stamp=\"x&quot;y\">Old </field></fields>";
    QTest::newRow("a field without an editor value adds nothing") << field << QStringList{} << "<fields></fields>";
    // The editor value 2 differs from the stored 1, so only the read-only flag keeps the field out
    // of the change set.
    QTest::newRow("read-only fields add nothing") << "{bind: 'r', value: '1', ReadOnly: 'True'}"
                                                  << QStringList{QStringLiteral("r=2")} << "<fields></fields>";
    QTest::newRow("object entries add nothing") << "{bind: 'o', object: 'TRUE'}" << QStringList{QStringLiteral("o=2")}
                                                << "<fields></fields>";
    // A field without a value reads as empty text, so an empty editor is no change.
    QTest::newRow("an absent value counts as empty") << "{bind: 'n'}" << QStringList{QStringLiteral("n=")}
                                                     << "<fields></fields>";
    // The stored real reads as "1.0" and the editor holds "1". They are equal as numbers but not
    // as text, so the field is written.
    QTest::newRow("a number value compares by its text (1.0)")
        << "{bind: 'p', value: 1.0}" << QStringList{QStringLiteral("p=1")}
        << "<fields><field id=\"p\" stamp=\"x&quot;y\">1</field></fields>";
    QTest::newRow("an apostrophe in a value")
        << "{bind: 'q', value: ''}" << QStringList{QStringLiteral("q=it's")}
        << "<fields><field id=\"q\" stamp=\"x&quot;y\">it&apos;s</field></fields>";
}

void TestKanbanService::changedFields() {
    QFETCH(QString, fields);
    QFETCH(QStringList, values);
    QFETCH(QString, changes);
    QList<KanbanField> list;
    // Each field gets the stamp x"y, whose quote has to appear as &quot; inside the stamp
    // attribute.
    for (const QString& line : fields.split(u'\n'))
        list.append(fieldOf(line, QStringLiteral("x\"y")));
    QMap<QString, QString> editorValues;
    for (const QString& entry : values) {
        // Splits at the first equals sign: "a&b=<1>" gives the id a&b and the value <1>. A value
        // may contain further equals signs, an id may not.
        const qsizetype equals = entry.indexOf(u'=');
        editorValues.insert(entry.left(equals), entry.mid(equals + 1));
    }
    QCOMPARE(KanbanService::changedFields(list, editorValues), changes);
}

void TestKanbanService::boardsOfPayloadRows_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("boards");

    // Covers a payload of blanks, a row without the Payload key and a null payload; all three are
    // passed over rather than parsed, since parsing a blank text would throw.
    QTest::newRow("only blank payloads: no boards, no reader")
        << QList<Row>{payload(QStringLiteral("  ")), Row{}, payload(QString())} << QStringList{};
    // Each row holds one object, and the blank row between them must not leave a gap that breaks
    // the joined list. The order b, a is that of the rows, not of the ids.
    QTest::newRow("two rows of one board each, joined in row order")
        << QList<Row>{payload(QStringLiteral("{id: 'b', title: 'B'}")), payload(QStringLiteral(" ")),
                      payload(QStringLiteral("{id: 'a'}"))}
        << QStringList{QStringLiteral("b"), QStringLiteral("a")};
    // The blanks ahead of the bracket must not stop the text from being read as a complete list.
    // The 5 is no object and makes no board, and the ids 1 and 2.5 become text.
    QTest::newRow("one row holding the whole list, after blanks")
        << QList<Row>{payload(QStringLiteral("  [{id: 1}, 5, {id: 2.5}]"))}
        << QStringList{QStringLiteral("1"), QStringLiteral("2.5")};
    QTest::newRow("one row with one object") << QList<Row>{payload(QStringLiteral("{id: 7}"))}
                                             << QStringList{QStringLiteral("7")};
}

void TestKanbanService::boardsOfPayloadRows() {
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, boards);
    QStringList read;
    for (const KanbanBoard& board : KanbanService::boardsOf(rows))
        read.append(board.id());
    QCOMPARE(read, boards);
}

void TestKanbanService::boardModel() {
    // The literal mixes kinds on purpose: a numeric id, a title with tags and an entity, a 3 among
    // the cards, and a number beside a text in dragTo.
    const QList<KanbanBoard> boards = KanbanService::boardsOf(
        {payload(QStringLiteral("{id: 7, title: '<b>Ideias</b> &amp; mais', item: [3, {id: 'c1'}, {id: 'c2'}], "
                                "dragTo: [7, '8'], max: 10}"))});
    QCOMPARE(boards.size(), 1);
    const KanbanBoard& board = boards.first();
    QCOMPARE(board.id(), QStringLiteral("7"));
    QCOMPARE(board.title(), QStringLiteral("Ideias & mais"));
    // The 3 is dropped because it is no object; the two cards keep their order.
    QCOMPARE(ids(board.cards()), (QStringList{QStringLiteral("c1"), QStringLiteral("c2")}));
    // A card takes the id of the board that holds it, already turned from the number 7 into text.
    for (const KanbanCard& card : board.cards())
        QCOMPARE(card.boardId(), QStringLiteral("7"));
    QCOMPARE(board.destinations(), (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
    QCOMPARE(board.capacity(), QStringLiteral("10"));
    // The literal names no colour, so this is the default.
    QCOMPARE(board.color(), QStringLiteral("Navy"));

    // A list that is not a list of boards, and a text the reader rejects.
    QVERIFY_THROWS_EXCEPTION(FormatException, KanbanService::boardsOf({payload(QStringLiteral("['a'] x"))}));
    try {
        // The first list is complete, so the second is text after the value, which the reader
        // refuses.
        KanbanService::boardsOf({payload(QStringLiteral("[1] [2]"))});
        QFAIL("read");
    } catch (const FormatException& error) {
        QCOMPARE(error.message(), QStringLiteral("Dados Kanban inválidos"));
    }
}

void TestKanbanService::cardProgressAndFlags_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("canceled");

    QTest::newRow("abc is 0") << "{progress: 'abc'}" << 0.0 << false << false;
    // Progress is held within 0 to 100: 150 comes down to 100, and -5 in the next row goes up to
    // 0.
    QTest::newRow("150 is 100") << "{progress: 150}" << 100.0 << false << false;
    QTest::newRow("-5 is 0") << "{progress: -5}" << 0.0 << false << false;
    QTest::newRow("42.6 as a text") << "{progress: '42.6'}" << 42.6 << false << false;
    // The comma is no decimal mark here, and the text is not read up to it either: the result is
    // 0, not 42.
    QTest::newRow("42,6 is 0") << "{progress: '42,6'}" << 0.0 << false << false;
    QTest::newRow("an exponent reads") << "{progress: '4e1'}" << 40.0 << false << false;
    // Waiting and cancelling both lock a card, but only cancelling sets canceled. The word yes
    // counts in any case.
    QTest::newRow("Wait YES locks, not cancelled") << "{Wait: 'YES'}" << 0.0 << true << false;
    QTest::newRow("Canceled yes locks and cancels") << "{Canceled: 'yes'}" << 0.0 << true << true;
    QTest::newRow("Wait no") << "{Wait: 'no', Canceled: 'nope'}" << 0.0 << false << false;
}

void TestKanbanService::cardProgressAndFlags() {
    QFETCH(QString, card);
    QFETCH(double, progress);
    QFETCH(bool, locked);
    QFETCH(bool, canceled);
    // The second argument is the board's id, which plays no part in progress or flags and is left
    // empty.
    const KanbanCard model(objectOf(card), QString());
    QCOMPARE(model.progress(), progress);
    QCOMPARE(model.locked(), locked);
    QCOMPARE(model.canceled(), canceled);
}

void TestKanbanService::fieldFlagsAndOptions() {
    QVERIFY(fieldOf(QStringLiteral("{ReadOnly: 'True'}")).readOnly());
    QVERIFY(fieldOf(QStringLiteral("{readonly: 1}")).readOnly());
    // When both spellings are present, ReadOnly decides: its '0' wins over the '1' in readonly. A
    // null does not count as present, so the next line falls through to readonly.
    QVERIFY(!fieldOf(QStringLiteral("{ReadOnly: '0', readonly: '1'}")).readOnly());
    QVERIFY(fieldOf(QStringLiteral("{ReadOnly: null, readonly: 'true'}")).readOnly());
    QVERIFY(fieldOf(QStringLiteral("{required: 'TRUE'}")).required());
    // The two flags follow different rules: the number 1 makes a field read-only, as checked
    // above, but does not make it required.
    QVERIFY(!fieldOf(QStringLiteral("{required: 1}")).required());
    // A missing type reads as "text", and a given one is lowered, so callers can compare types
    // without caring about case.
    QCOMPARE(fieldOf(QStringLiteral("{}")).type(), QStringLiteral("text"));
    QCOMPARE(fieldOf(QStringLiteral("{type: 'LOV'}")).type(), QStringLiteral("lov"));

    // Each entry covers one rule: no value gives an empty code, Name wins over label, label serves
    // when Name is missing, an entry that is no object is skipped, and an entry with neither name
    // gets the placeholder.
    const QList<Row> options =
        fieldOf(QStringLiteral("{options: [{Name: 'Alta'}, {value: 'M', Name: 'Média', label: 'x'}, "
                               "{value: 2, label: 'Baixa'}, 'skipped', {value: 'N'}]}"))
            .options();
    QCOMPARE(options,
             (QList<Row>{Row{{QStringLiteral("Code"), QString()}, {QStringLiteral("Label"), QStringLiteral("Alta")}},
                         Row{{QStringLiteral("Code"), QStringLiteral("M")}, {QStringLiteral("Label"), QStringLiteral("Média")}},
                         Row{{QStringLiteral("Code"), QStringLiteral("2")}, {QStringLiteral("Label"), QStringLiteral("Baixa")}},
                         Row{{QStringLiteral("Code"), QStringLiteral("N")},
                             {QStringLiteral("Label"), QStringLiteral("Sem descrição")}}}));
}

void TestKanbanService::fieldsOfReadRows_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("fields");  // bind:label:stamp:value per field, ";" between; "fail"

    // Builds one row as a field read returns it: the field as JSON in Payload, with its stamp and
    // description in columns of their own.
    const auto row = [](const QString& json, const QString& stamp, const QString& description) {
        return Row{{QStringLiteral("Payload"), json}, {QStringLiteral("Stamp"), stamp},
                   {QStringLiteral("Descricao"), description}};
    };
    // " Nome " replaces the label with its blanks kept, while the description of blanks in the
    // second row leaves the label B in place. The value 1.0 stays "1.0".
    QTest::newRow("the row's description replaces the label, stamps kept")
        << QList<Row>{row(QStringLiteral("{\"bind\":\"a\",\"label\":\"A\",\"value\":1.0}"), QStringLiteral("s1"),
                          QStringLiteral(" Nome ")),
                      row(QStringLiteral("{\"bind\":\"b\",\"label\":\"B\",\"value\":2}"), QStringLiteral("s2"),
                          QStringLiteral("  "))}
        << "a: Nome :s1:1.0;b:B:s2:2";
    // The first row has no Payload key at all and is skipped. The second has only a bind, so
    // label, stamp and value are empty and the result is "c:::".
    QTest::newRow("rows without a payload are skipped")
        << QList<Row>{Row{{QStringLiteral("Stamp"), QStringLiteral("x")}},
                      row(QStringLiteral("{\"bind\":\"c\"}"), QString(), QString())}
        << "c:::";
    // A payload that is present but blank is an error here, unlike in boardsOf, which passes over
    // such rows.
    QTest::newRow("a payload of blanks fails the read") << QList<Row>{row(QStringLiteral("  "), {}, {})} << "fail";
    // Fields are read as strict JSON, so the bare keys and single quotes that boardsOf accepts
    // make this read fail.
    QTest::newRow("bare keys are not JSON") << QList<Row>{row(QStringLiteral("{bind: 'a'}"), {}, {})} << "fail";
    QTest::newRow("a list is not an object") << QList<Row>{row(QStringLiteral("[1]"), {}, {})} << "fail";
}

void TestKanbanService::fieldsOfReadRows() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, fields);
    if (fields == u"fail") {
        QVERIFY_THROWS_EXCEPTION(FormatException, KanbanService::fieldsOf(rows));
        // The failing rows have no field list to compare, so the test ends here.
        return;
    }
    QStringList read;
    for (const KanbanField& field : KanbanService::fieldsOf(rows))
        read.append(QStringList{field.id(), field.label(), field.stamp(), field.value()}.join(u':'));
    QCOMPARE(read.join(u';'), fields);
}

void TestKanbanService::writeNeedsAConfirmingRow_data() {
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("error");  // empty: confirmed

    // Makes a reply with one row per flag; an empty list gives a reply without rows.
    const auto rows = [](const QStringList& flags) {
        QList<Row> list;
        for (const QString& flag : flags)
            list.append(Row{{QStringLiteral("Confirmado"), flag}});
        ScriptedReply reply = ScriptedReply::withRows(list);
        reply.replaceRows = true;
        return reply;
    };
    // One confirming row is enough, wherever it stands among rows that do not confirm.
    QTest::newRow("confirmed: one row true among rows 0")
        << rows({QStringLiteral("0"), QStringLiteral("true"), QStringLiteral("0")}) << QString();
    QTest::newRow("confirmed: 1") << rows({QStringLiteral("1")}) << QString();
    // The reply is a complete envelope given as text. The blank before the 1 belongs to the
    // element's content, and " 1" is not accepted as "1".
    QTest::newRow("not confirmed: 1 with a leading blank")
        << ScriptedReply::raw(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><NVResponse><NVResult>"
               "<Empresa><Confirmado> 1</Confirmado></Empresa></NVResult></NVResponse></soap:Body></soap:Envelope>")
        << KanbanService::unconfirmedText();
    // The confirmation is compared in its exact case, unlike the flags of cards and fields.
    QTest::newRow("not confirmed: TRUE in capitals") << rows({QStringLiteral("TRUE")}) << KanbanService::unconfirmedText();
    QTest::newRow("not confirmed: no rows") << rows({}) << KanbanService::unconfirmedText();
    // An error row carries its own text, which reaches the caller in place of the general message
    // about a missing confirmation.
    QTest::newRow("error row") << ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                                              {QStringLiteral("Erro_Texto"), QStringLiteral("Recusado.")}})
                               << "Recusado.";
}

void TestKanbanService::writeNeedsAConfirmingRow() {
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, error);
    m_backOffice->script(QStringLiteral("Kanban.Move"), reply);
    try {
        const QList<Row> rows = TestSupport::waitFor(
            m_service->write(QStringLiteral("Move"), QStringLiteral("c1"), Row{{QStringLiteral("State"), QStringLiteral("2")}}));
        // Reached only when the write returned, so a row that expects an error fails here. A row
        // that expects success but throws fails in the handler, where its message is compared with
        // an empty text.
        QVERIFY2(error.isEmpty(), "confirmed");
        QVERIFY(!rows.isEmpty());
    } catch (const NorvaneException& e) {
        QCOMPARE(e.message(), error);
        // A missing confirmation is found by the client itself: the server answered without an
        // error, so the exception must not claim to come from it.
        if (error == KanbanService::unconfirmedText()) {
            QCOMPARE(e.code(), QStringLiteral("SERVICE_ERROR"));
            QVERIFY(!e.fromServer());
        }
    }
}

void TestKanbanService::callSendsEveryFieldWithTheCardId() {
    TestSupport::waitFor(m_service->call(QStringLiteral("Note.Add"),
                                         Row{{QStringLiteral("To"), QString()}, {QStringLiteral("Message"), QStringLiteral("olá")}},
                                         QStringLiteral("c1")));
    // The service puts "Kanban." in front of the action it is given, so Note.Add arrives as
    // Kanban.Note.Add.
    const ReceivedRequest request = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Note.Add"));
    // The card's id travels as the query and not among the fields, whose last two must be the
    // caller's own, in the caller's order.
    QCOMPARE(request.content.value(u"Query"), QStringLiteral("c1"));
    QCOMPARE(request.content.value(u"Page"), QStringLiteral("0"));
    // The blank "To" is sent too.
    QCOMPARE(request.fields.mid(request.fields.size() - 2),
             (QList<std::pair<QString, QString>>{{QStringLiteral("To"), QString()},
                                                 {QStringLiteral("Message"), QStringLiteral("olá")}}));
}

namespace {

using Fields = QList<std::pair<QString, QString>>;

// One write step of the service, the action it sends and the fields it sends last.
struct CardWrite {
    const char* name;
    QString action;
    // The step takes the service as an argument because the list is also built while the data
    // table is filled, before init() has made the service for the row.
    std::function<QCoro::Task<void>(const KanbanService&)> step;
    Fields fields;
};

// Builds the list anew on each call. The data table stores only positions in it, so its content
// and order must be the same every time.
QList<CardWrite> cardWriteSteps() {
    const QString card = QStringLiteral("c1");
    return {
        {"move", QStringLiteral("Move"), [card](const KanbanService& s) { return s.moveCard(card, QStringLiteral("2")); },
         {{"State", "2"}}},
        {"create", QStringLiteral("Create"),
         [](const KanbanService& s) { return s.createCard(QStringLiteral("n1"), QStringLiteral("PROJ")); },
         {{"Cards", "PROJ"}}},
        {"save fields", QStringLiteral("Save"),
         [card](const KanbanService& s) { return s.saveFields(card, QStringLiteral("<fields></fields>")); },
         {{"Values", "<fields></fields>"}}},
        {"wait", QStringLiteral("Wait"), [card](const KanbanService& s) { return s.setWait(card, true); }, {{"Wait", "1"}}},
        {"add a co-owner", QStringLiteral("User.Add"),
         [card](const KanbanService& s) { return s.addUser(card, QStringLiteral("ana"), true); },
         {{"User", "ana"}, {"CoOwner", "1"}}},
        {"remove a user", QStringLiteral("User.Delete"),
         [card](const KanbanService& s) { return s.removeUser(card, QStringLiteral("ana")); }, {{"User", "ana"}}},
        {"note to nobody", QStringLiteral("Note.Add"),
         [card](const KanbanService& s) { return s.addNote(card, QString(), QStringLiteral("olá")); },
         {{"To", ""}, {"Message", "olá"}}},
        {"dislike", QStringLiteral("Note.React"),
         [card](const KanbanService& s) { return s.reactToNote(card, QStringLiteral("7"), false, QString()); },
         {{"IDMessage", "7"}, {"Like", "0"}, {"Dislike", "1"}, {"Data", ""}}},
        {"file in Base64", QStringLiteral("File.Add"),
         [card](const KanbanService& s) {
             // The four bytes of %PDF become the eight characters JVBERg==, two of them padding.
             // The file type sent is the one fileType() derives from the name.
             return s.addFile(card, QStringLiteral("a.pdf"), QStringLiteral("Contrato"), QByteArray("%PDF"));
         },
         {{"Nome_Ficheiro", "a.pdf"}, {"Descricao", "Contrato"}, {"Tipo", KanbanService::fileType("a.pdf")},
          {"Conteudo", "JVBERg=="}}},
        {"remove a file", QStringLiteral("File.Delete"),
         [card](const KanbanService& s) { return s.removeFile(card, QStringLiteral("3"), QStringLiteral("2026-01-02")); },
         {{"Ficheiro", "3"}, {"Data", "2026-01-02"}}},
        {"map as typed", QStringLiteral("Maps.Save"),
         [card](const KanbanService& s) {
             // Neither coordinate is checked or converted: the decimal comma in "38,7" and the
             // letter x are sent as they are.
             return s.saveMap(card, QStringLiteral("Rua 1"), QStringLiteral("38,7"), QStringLiteral("x"));
         },
         {{"Morada", "Rua 1"}, {"X", "38,7"}, {"Y", "x"}}},
        {"link", QStringLiteral("Link.Add"),
         [card](const KanbanService& s) { return s.addLink(card, QString(), QStringLiteral("nota")); },
         {{"URL", ""}, {"Observacao", "nota"}}},
        {"remove a link", QStringLiteral("Link.Delete"),
         [card](const KanbanService& s) { return s.removeLink(card, QStringLiteral("9")); }, {{"Link", "9"}}},
    };
}

}  // namespace

void TestKanbanService::cardWrites_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("error");  // empty: confirmed

    // The three replies cover the outcomes of a write: a confirming row, a row that does not
    // confirm, and an error row with its own text.
    ScriptedReply confirmed = ScriptedReply::withRows({Row{{QStringLiteral("Confirmado"), QStringLiteral("1")}}});
    confirmed.replaceRows = true;
    ScriptedReply unconfirmed = ScriptedReply::withRows({Row{{QStringLiteral("Confirmado"), QStringLiteral("0")}}});
    unconfirmed.replaceRows = true;
    const ScriptedReply refused = ScriptedReply::errorRow(
        Row{{QStringLiteral("Erro"), QStringLiteral("1")}, {QStringLiteral("Erro_Texto"), QStringLiteral("Recusado.")}});
    const QList<CardWrite> steps = cardWriteSteps();
    // Each step is paired with each reply. For i = 0 this gives "move: confirmed", "move: not
    // confirmed" and "move: error". The position is stored rather than the step, so the struct
    // needs no meta-type.
    for (int i = 0; i < steps.size(); ++i) {
        QTest::addRow("%s: confirmed", steps.at(i).name) << i << confirmed << QString();
        QTest::addRow("%s: not confirmed", steps.at(i).name) << i << unconfirmed << KanbanService::unconfirmedText();
        QTest::addRow("%s: error", steps.at(i).name) << i << refused << QStringLiteral("Recusado.");
    }
}

void TestKanbanService::cardWrites() {
    QFETCH(int, step);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, error);
    const CardWrite write = cardWriteSteps().at(step);
    const QString action = QStringLiteral("Kanban.") + write.action;
    m_backOffice->script(action, reply);
    // Stays empty when the step succeeds, so one comparison with the expected error covers both
    // success and failure.
    QString raised;
    try {
        TestSupport::waitFor(write.step(*m_service));
    } catch (const NorvaneException& e) {
        raised = e.message();
    }
    QCOMPARE(raised, error);
    const ReceivedRequest request = TestSupport::lastRequestOf(*m_backOffice, action);
    // Creating a card sends the new card's id, n1, as the query; the other steps send the id of
    // the card they act on.
    QCOMPARE(request.content.value(u"Query"), write.action == u"Create" ? QStringLiteral("n1") : QStringLiteral("c1"));
    // Compares only the end of the field list, as many entries as the step names, so fields placed
    // ahead of them do not matter. This holds for refused writes too, since the request has gone
    // out by then.
    QCOMPARE(request.fields.mid(request.fields.size() - write.fields.size()), write.fields);
}

void TestKanbanService::cardReads() {
    // The lists of a card go out under their own actions with the card's id.
    const QList<std::pair<KanbanCardList, QString>> lists{
        {KanbanCardList::Users, "Kanban.Users"},     {KanbanCardList::Notes, "Kanban.Notes"},
        {KanbanCardList::Files, "Kanban.Files"},     {KanbanCardList::History, "Kanban.History"},
        {KanbanCardList::Maps, "Kanban.Maps"},       {KanbanCardList::Links, "Kanban.Links"}};
    for (const auto& [list, action] : lists) {
        // Counting before and after shows that the read sent exactly one request, under the action
        // that belongs to this list.
        const int before = TestSupport::requestsOf(*m_backOffice, action);
        TestSupport::waitFor(m_service->cardRows(QStringLiteral("c1"), list));
        QCOMPARE(TestSupport::requestsOf(*m_backOffice, action), before + 1);
        QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, action).content.value(u"Query"), QStringLiteral("c1"));
    }
    QVERIFY(!TestSupport::waitFor(m_service->lookups()).isEmpty());
    // The permissions of one user: the first row, none for an empty answer.
    m_backOffice->script(QStringLiteral("Kanban.Permissions"),
                         ScriptedReply::withRows({Row{{QStringLiteral("File.View"), QStringLiteral("1")}},
                                                  Row{{QStringLiteral("File.View"), QStringLiteral("0")}}}));
    // Two rows come back with opposite values, so the "1" below can only be from the first.
    const Row permissions = TestSupport::waitFor(m_service->permissions(QStringLiteral("c1"), QStringLiteral("ana")));
    QCOMPARE(permissions.value(u"File.View"), QStringLiteral("1"));
    const ReceivedRequest request = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Kanban.Permissions"));
    QCOMPARE(request.fields.last(), (std::pair<QString, QString>{QStringLiteral("User"), QStringLiteral("ana")}));
    ScriptedReply none = ScriptedReply::withRows({});
    none.replaceRows = true;
    // Scripting the same action again puts an empty answer in place of the two rows; the result is
    // then an empty Row and no exception.
    m_backOffice->script(QStringLiteral("Kanban.Permissions"), none);
    QVERIFY(TestSupport::waitFor(m_service->permissions(QStringLiteral("c1"), QStringLiteral("ana"))).isEmpty());
}

void TestKanbanService::writesChangeLaterReads() {
    QList<KanbanField> fields = TestSupport::waitFor(m_service->fields(QStringLiteral("c1")));
    QMap<QString, QString> values;
    // Starts from the current value of every field, as an untouched form would, so that only the
    // edits below can enter the change set.
    for (const KanbanField& field : fields)
        values.insert(field.id(), field.value());
    // The quotes, the ampersand and the accented letters have to survive escaping, transport and
    // reading back.
    values[QStringLiteral("label")] = QStringLiteral("Rever \"catálogo\" & preços");
    // This field is read-only, so the new text is left out of the change set, and the card keeps
    // K-001 as checked below.
    values[QStringLiteral("code")] = QStringLiteral("read-only");
    const QString changes = KanbanService::changedFields(fields, values);
    TestSupport::waitFor(m_service->write(QStringLiteral("Save"), QStringLiteral("c1"),
                                          Row{{QStringLiteral("Values"), changes}}));
    // Looks at the server's own data first; the board read at the end then shows the same label by
    // way of the service.
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("label")), QStringLiteral("Rever \"catálogo\" & preços"));
    QCOMPARE(m_boards.fieldValue(QStringLiteral("c1"), QStringLiteral("code")), QStringLiteral("K-001"));

    // The old stamps are stale now: the same change set is refused.
    QVERIFY_THROWS_EXCEPTION(NorvaneException, TestSupport::waitFor(m_service->write(
                                                   QStringLiteral("Save"), QStringLiteral("c1"),
                                                   Row{{QStringLiteral("Values"), changes}})));

    // Reads the boards anew, so the changed label has to come from the server and not from the
    // fields held above.
    const QList<KanbanBoard> boards = TestSupport::waitFor(m_service->boards(
        KanbanBoardView::queryFields(QStringLiteral("PROJ"), QStringLiteral("solo"), QStringLiteral("2026-01-01"),
                                     QStringLiteral("2026-12-31"), false)));
    QCOMPARE(boards.size(), 3);
    QCOMPARE(boards.first().cards().first().label(), QStringLiteral("Rever \"catálogo\" & preços"));
}

void TestKanbanService::refusedByPermissions() {
    try {
        TestSupport::waitFor(m_service->write(QStringLiteral("Move"), QStringLiteral("c3"),
                                              Row{{QStringLiteral("State"), QStringLiteral("3")}}));
        QFAIL("moved");
    } catch (const NorvaneException& e) {
        QCOMPARE(e.message(), QStringLiteral("Sem permissão para esta operação no cartão."));
    }
    // The refusal must also leave the card where it was: still on board 2, not on the requested 3.
    QCOMPARE(m_boards.boardOf(QStringLiteral("c3")), QStringLiteral("2"));
}

void TestKanbanService::newIdIsARandomUuid() {
    // Lower-case digits without braces; the 4 that opens the third group is the version of a
    // random UUID, and 8, 9, a or b at the start of the fourth is its variant.
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = KanbanService::newId();
        // 32 hexadecimal digits and 4 hyphens.
        QCOMPARE(id.size(), 36);
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        // A set drops duplicates, so its final size equals the number of rounds only if no id came
        // twice.
        seen.insert(id);
    }
    QCOMPARE(seen.size(), 200);
}

void TestKanbanService::displayText_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("text");

    // Trimming has to come after decoding: &nbsp; first turns into a blank, which then goes
    // together with the one behind it.
    QTest::newRow("tags removed, &amp; and &nbsp; decoded, trimmed") << "'<b>A</b>&amp;B&nbsp; '" << "A&B";
    // Decoding &amp; first turns &amp;lt; into &lt;, which then becomes <. Tags must be removed
    // before that, or the resulting <x> would vanish as a tag.
    QTest::newRow("&amp;lt; ends as <") << "'&amp;lt;x&amp;gt;'" << "<x>";
    QTest::newRow("other entities stay") << "'&quot;'" << "&quot;";
    // A tag needs its closing mark; without one the rest of the text would be lost.
    QTest::newRow("a < without > stays") << "'1 < 2'" << "1 < 2";
    QTest::newRow("null is empty") << "null" << "";
    // A real keeps its decimal part even when it is whole, the same text that changedFields
    // compares with.
    QTest::newRow("real one") << "1.0" << "1.0";
    QTest::newRow("real 2.5") << "2.5" << "2.5";
    QTest::newRow("whole number") << "3" << "3";
    QTest::newRow("truth value") << "false" << "false";
}

void TestKanbanService::displayText() {
    QFETCH(QString, literal);
    QFETCH(QString, text);
    QCOMPARE(kanbanText(KanbanLiteral::parse(literal)), text);
}

void TestKanbanService::colour_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("rgba");

    // Expected values are written as alpha, red, green and blue, with the alpha always FF because
    // the texts carry no transparency.
    QTest::newRow("#1b7485") << "#1b7485" << 0xFF1B7485u;
    QTest::newRow("1B7485") << "1B7485" << 0xFF1B7485u;
    QTest::newRow("Navy") << "Navy" << 0xFF000080u;
    QTest::newRow("navy") << "navy" << 0xFF000080u;
    QTest::newRow("grey") << "grey" << 0xFF9E9E9Eu;
    // Names match in any case but are not trimmed, so the blank turns a known name into an unknown
    // one, and the default colour results.
    QTest::newRow("navy with a leading blank: default") << " navy" << 0xFF1B7485u;
    // A # does not go with a name: the text is neither a known name nor six hexadecimal digits.
    QTest::newRow("#navy: default") << "#navy" << 0xFF1B7485u;
    // The # is removed wherever it stands, which leaves 123456.
    QTest::newRow("12#3456: the first # removed") << "12#3456" << 0xFF123456u;
    // Only six digits make a colour, so a form with leading alpha gives the default and is not cut
    // short.
    QTest::newRow("eight digits: default") << "FF123456" << 0xFF1B7485u;
    QTest::newRow("empty: default") << "" << 0xFF1B7485u;
    QTest::newRow("purple") << "purple" << 0xFF9C27B0u;
}

void TestKanbanService::colour() {
    QFETCH(QString, text);
    QFETCH(uint, rgba);
    QCOMPARE(kanbanColor(text).rgba(), QRgb(rgba));
}

void TestKanbanService::columnOrder_data() {
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<QStringList>("order");

    const QStringList abc = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("offset 1") << false << 1 << "" << true << QStringList{"b", "c", "a"};
    // Counts back from the start: -1 in a column of three is the same as 2, so the order begins at
    // c. Offset 4 in the next row is the same as 1.
    QTest::newRow("offset -1") << false << -1 << "" << true << QStringList{"c", "a", "b"};
    QTest::newRow("offset 4 wraps") << false << 4 << "" << true << QStringList{"b", "c", "a"};
    // The column is reversed first, to c, b, a, and then rotated by one to b, a, c. The other
    // order of steps would give a, c, b.
    QTest::newRow("reversed, offset 1") << true << 1 << "" << true << QStringList{"b", "a", "c"};
    // Only card b matches, through its description "em Lisboa", and the case of the filter does
    // not matter.
    QTest::newRow("filter hides") << false << 0 << "LISBOA" << true << QStringList{"b"};
    // The same filter without hiding leaves all three cards in the column, in their order.
    QTest::newRow("filter dims only") << false << 0 << "lisboa" << false << abc;
    // The two blanks in the filter are kept, and the description has only one, so nothing matches.
    QTest::newRow("filter text is not trimmed") << false << 0 << "em  lisboa" << true << QStringList{};
}

void TestKanbanService::columnOrder() {
    QFETCH(bool, reversed);
    QFETCH(int, rotation);
    QFETCH(QString, filter);
    QFETCH(bool, hide);
    QFETCH(QStringList, order);
    const KanbanBoard board(objectOf(QStringLiteral(
        "{id: 1, item: [{id: 'a', label: 'A'}, {id: 'b', label: 'B', description: 'em Lisboa'}, {id: 'c'}]}")));
    QCOMPARE(ids(KanbanBoardView::columnCards(board, {QString(), 0, filter}, hide, reversed, rotation)), order);
}

void TestKanbanService::queryFieldsCheckTheDates_data() {
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("valid");

    QTest::newRow("abc") << "abc" << "2026-03-14" << false;
    QTest::newRow("empty") << "" << "2026-03-14" << false;
    // The range may not run backwards, but the next row shows that a single day is a valid range.
    QTest::newRow("begin after end") << "2026-03-15" << "2026-03-14" << false;
    QTest::newRow("begin equal to end") << "2026-03-14" << "2026-03-14" << true;
    // A date with a time is accepted and sent on as it was given, not cut to the day.
    QTest::newRow("with a time") << "2026-03-01T10:00:00" << "2026-03-14" << true;
}

void TestKanbanService::queryFieldsCheckTheDates() {
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, valid);
    try {
        const Row fields = KanbanBoardView::queryFields(QStringLiteral("T"), QStringLiteral("solo"), begin, end, true);
        // Reached only when no exception was thrown, so an invalid range that slips through fails
        // here; the handler makes the opposite check.
        QVERIFY(valid);
        // Checks the order of the keys as well as their names, since Row keeps its entries in
        // order.
        QCOMPARE(fields.keys(), (QStringList{"Cards", "User", "Begin", "End", "Open", "Agenda"}));
        QCOMPARE(fields.value(u"Open"), QStringLiteral("1"));
        QCOMPARE(fields.value(u"Begin"), begin);
    } catch (const NorvaneException& e) {
        QVERIFY(!valid);
        QCOMPARE(e.message(), QStringLiteral("Verifique o intervalo de datas."));
    }
}

void TestKanbanService::fileTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // The ending is looked up in any case.
    QTest::newRow("report.PDF") << "report.PDF" << "application/pdf";
    QTest::newRow("photo.jpeg") << "photo.jpeg" << "image/jpeg";
    QTest::newRow("list.csv") << "list.csv" << "text/csv";
    // Only the part after the last dot counts. gz has no type of its own here, so the general one
    // is used, as for a name without a dot.
    QTest::newRow("archive.tar.gz") << "archive.tar.gz" << "application/octet-stream";
    QTest::newRow("no dot") << "README" << "application/octet-stream";
}

void TestKanbanService::fileTypes() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QCOMPARE(KanbanService::fileType(name), type);
}

void TestKanbanService::openableAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");  // empty: refused
    // The blanks at both ends are removed before the scheme is added, so they do not end up in the
    // address.
    QTest::newRow("without :// gets https") << " example.org/a " << "https://example.org/a";
    QTest::newRow("http stays") << "http://example.org" << "http://example.org";
    // An address that names its own scheme is kept only for http and https; for others the result
    // is empty and no scheme is replaced.
    QTest::newRow("ftp refused") << "ftp://example.org/f" << "";
    QTest::newRow("empty refused") << "" << "";
    QTest::newRow("file refused") << "file:///etc/passwd" << "";
    QTest::newRow("javascript refused") << "javascript://alert(1)" << "";
    // The scheme is accepted here, so it is the name and password before the host that cause the
    // refusal.
    QTest::newRow("user info refused") << "https://me:pw@example.org" << "";
}

void TestKanbanService::openableAddresses() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    const std::optional<QUrl> url = KanbanService::openableAddress(text);
    // An empty optional is turned into an empty text, which is how the table writes a refusal.
    QCOMPARE(url ? url->toString() : QString(), address);
}

// The card's data form picks each field's editor by its type, in any case; an unknown or
// missing type is edited as a line of text.
void TestKanbanService::fieldEditors_data() {
    QTest::addColumn<QString>("literal");
    QTest::addColumn<int>("editor");
    using E = KanbanField::Editor;
    // The editors are stored as int, so the enumeration needs no meta-type to be a column; the
    // test converts its result the same way.
    QTest::newRow("pick-list") << R"({"bind":"a","type":"lov"})" << int(E::List);
    QTest::newRow("pick-list in capitals") << R"({"bind":"a","type":"LOV"})" << int(E::List);
    QTest::newRow("colour") << R"({"bind":"a","type":"color"})" << int(E::Colour);
    QTest::newRow("date") << R"({"bind":"a","type":"Date"})" << int(E::Date);
    QTest::newRow("progress") << R"({"bind":"a","type":"progress"})" << int(E::Progress);
    QTest::newRow("text area") << R"({"bind":"a","type":"textarea"})" << int(E::TextArea);
    QTest::newRow("password") << R"({"bind":"a","type":"password"})" << int(E::Password);
    // money has no editor of its own and falls back to the line, just like the unknown type in the
    // next row.
    QTest::newRow("number") << R"({"bind":"a","type":"money"})" << int(E::Line);
    QTest::newRow("unknown") << R"({"bind":"a","type":"signature"})" << int(E::Line);
    QTest::newRow("no type") << R"({"bind":"a"})" << int(E::Line);
}

void TestKanbanService::fieldEditors() {
    QFETCH(QString, literal);
    QFETCH(int, editor);
    QCOMPARE(int(fieldOf(literal).editor()), editor);
}

// Runs the tests with a core application only, so no display is needed. The .moc file is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestKanbanService)
#include "tst_kanban_service.moc"
