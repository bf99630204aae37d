#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_temporary_service.h"
#include "pos_test_support.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

using Reply = PosTemporaryService::Reply;
using Fields = QList<std::pair<QString, QString>>;
using Request = std::function<QCoro::Task<PosTemporaryResult>(const GlobalData&)>;

// The ComId that entry() echoes by default and that the reply tests pass to parseResponse, so an
// unchanged entry matches the request.
const QString& kId = TestSupport::kPosComId;
const QString& kSoapNs = TestSupport::kSoapEnvelopeNs;

// The user-visible messages are written out here instead of being taken from the service, so a
// change of wording there fails these tests.
const QString kNoConfirmation = QStringLiteral("Sem confirmação da entrada pelo servidor.");
const QString kFault = QStringLiteral("O servidor devolveu um erro na entrada.");
const QString kTooDeep = QStringLiteral("Resposta POS.Entry demasiado aninhada.");
const QString kNotOne = QStringLiteral("O servidor não confirmou o contrato POS.Entry.");
const QString kMismatch = QStringLiteral("A confirmação POS.Entry não corresponde ao pedido.");
const QString kNoLines = QStringLiteral("Resposta POS.Entry sem lista de linhas.");
const QString kBadLine = QStringLiteral("Resposta POS.Entry contém uma linha inválida.");
const QString& kTableError = TestSupport::kPosTableError;

using TestSupport::embeddedXml;
using TestSupport::escapedXml;
using TestSupport::posErrorOf;

// Builds one ticket line. A null argument leaves its element out, while an empty but non-null
// string would still write an empty element; the rows for incomplete lines depend on that
// difference. The texts are inserted without escaping, so a caller passes valid XML text.
QString line(const QString& reference, const QString& documentLine, const QString& extra = QString()) {
    QString xml = QStringLiteral("<Line>");
    if (!reference.isNull())
        xml += QStringLiteral("<Referencia>%1</Referencia>").arg(reference);
    if (!documentLine.isNull())
        xml += QStringLiteral("<Numero_Linha_Documento>%1</Numero_Linha_Documento>").arg(documentLine);
    return xml + extra + QStringLiteral("</Line>");
}

// The default lines of entry(). There are two of them, which is why the accepted rows of replyWalk
// that use them expect a line count of 2.
const QString kLines = QStringLiteral("<Lines>") + line(QStringLiteral("CAF01"), QStringLiteral("11")) +
                       line(QStringLiteral("TOS01"), QStringLiteral("12")) + QStringLiteral("</Lines>");

// An entry element echoing kId, "Insert" and table 7; a change sets a child's text, or
// leaves the child out when it is nothing.
QString entry(const QList<std::pair<QString, std::optional<QString>>>& changes = {},
              const QString& lines = kLines, const QString& name = QStringLiteral("PosEntry")) {
    // An optional value lets a child be absent (nothing) as well as empty (an empty string), which
    // the echo checks have to tell apart.
    QList<std::pair<QString, std::optional<QString>>> children{
        {QStringLiteral("Entry_Contract"), QStringLiteral("1")},
        {QStringLiteral("Status"), QStringLiteral("OK")},
        {QStringLiteral("ComId"), kId},
        {QStringLiteral("Entry_Operation"), QStringLiteral("Insert")},
        {QStringLiteral("Table"), QStringLiteral("7")},
    };
    // A change whose key matches none of the five children is ignored silently, so a misspelt key
    // would test an unchanged entry.
    for (const auto& [key, value] : changes) {
        for (auto& child : children) {
            if (child.first == key)
                child.second = value;
        }
    }
    // The name goes into both tags, so a row can build an element that is well formed but is not
    // called PosEntry.
    QString xml = u'<' + name + u'>';
    for (const auto& [key, value] : children) {
        if (value)
            xml += QStringLiteral("<%1>%2</%1>").arg(key, *value);
    }
    return xml + lines + QStringLiteral("</") + name + u'>';
}

// The reply of the SOAP operation, its result holding `result` as it is.
QString soap(const QString& result) {
    // Both arguments are replaced in one pass, so a percent sign inside the result is left alone.
    // Markup passed in becomes child elements of MobResult, whereas text from escapedXml becomes
    // its character data.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"%1\">"
               "<soap:Body><MobResponse xmlns=\"urn:back-office\"><MobResult>%2</MobResult>"
               "</MobResponse></soap:Body></soap:Envelope>")
        .arg(kSoapNs, result);
}

// Wraps a ready answer in a task. The reply is taken by value because a coroutine keeps its own
// copy of a parameter, so the temporary at the call may go away before the task is awaited.
QCoro::Task<Reply> give(Reply reply) { co_return reply; }

// An attempt that fails when awaited. The co_return is never reached, but it makes the function a
// coroutine: without it the exception would leave the call itself instead of being stored in the
// task and thrown to whoever awaits it.
QCoro::Task<Reply> breakDown() {
    throw FormatException(QStringLiteral("broken attempt"));
    co_return std::nullopt;
}

}  // namespace

// These types are used as data columns. The macro specialises a template at global scope, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(Fields)

class TestPosTemporaryService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() once, and init() and cleanup() around each data row. A _data
    // slot is found by its name, so it has to be renamed together with its test.
    void initTestCase();
    void init();
    void cleanup();

    void escapeRule_data();
    void escapeRule();
    void compactEnvelopeOnOneLine();
    void tableRule_data();
    void tableRule();
    void invalidRequestsSendNothing_data();
    void invalidRequestsSendNothing();
    void sendsTheRequestFields_data();
    void sendsTheRequestFields();

    void replyWalk_data();
    void replyWalk();
    void linesOfTheEntry();

    void singleRetry_data();
    void singleRetry();
    void singleRetryAgainstTheStandIn_data();
    void singleRetryAgainstTheStandIn();

    void readInsertCommitRoundTrip();

private:
    // Holds the preferences file for the whole run; the directory is deleted when the test object
    // is destroyed.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // Replaced by init() for each row, so counts of received requests start at zero and no ticket
    // is carried over from one row to the next.
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // Filled by init() and therefore not yet usable in the _data functions, which Qt Test calls
    // before it.
    GlobalData m_data;
};

void TestPosTemporaryService::initTestCase() {
    // Has to come before the first init(), because each back office listens with this same
    // m_certificate and the client must already trust it.
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // No configured address: only the record's address is used.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

// The order matters: the entry actions are installed before the server accepts requests, and the
// session record is made from a server that is already listening. If listening fails, QVERIFY
// leaves init() at once and m_data is not renewed.
void TestPosTemporaryService::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosEntryActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = TestSupport::demoPosData(*m_backOffice);
    m_data.languageCode = QStringLiteral("PT");
}

// Runs after a failed row too, so the server never outlives its row.
void TestPosTemporaryService::cleanup() { m_backOffice.reset(); }

void TestPosTemporaryService::escapeRule_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attribute");

    // Makes a one-character string from a code, which keeps control characters out of the source
    // text.
    const auto c = [](char16_t code) { return QString(QChar(code)); };
    QTest::newRow("plain text stays")
        << QStringLiteral("Café 1") << QStringLiteral("Café 1") << QStringLiteral("Café 1");
    // Text that looks like a reference is still plain data. The & becomes &amp; and the rest
    // follows unchanged, so a reader decodes it back to a&lt;b and not to a<b.
    QTest::newRow("ampersand first, so references are not doubled")
        << QStringLiteral("a&lt;b") << QStringLiteral("a&amp;lt;b") << QStringLiteral("a&amp;lt;b");
    // Guards the order of the replacements: escaping < before & would turn <x> into &amp;lt;x>.
    QTest::newRow("less-than") << QStringLiteral("<x>") << QStringLiteral("&lt;x>")
                               << QStringLiteral("&lt;x>");
    QTest::newRow("a lone greater-than stays")
        << QStringLiteral("a>b]>") << QStringLiteral("a>b]>") << QStringLiteral("a>b]>");
    // XML forbids the sequence ]]> in character data, so the > that completes it is escaped and
    // any other > is left alone. The attribute form follows the same rule.
    QTest::newRow("]]> ends no character data")
        << QStringLiteral("x]]>y") << QStringLiteral("x]]&gt;y") << QStringLiteral("x]]&gt;y");
    // In ]]]> the last two brackets and the > form the sequence, so a surplus bracket in front
    // must not hide it. The second ]]> shows that the search goes on after the first hit.
    QTest::newRow("]]]> and ]]>]]>") << QStringLiteral("]]]>]]>") << QStringLiteral("]]]&gt;]]&gt;")
                                     << QStringLiteral("]]]&gt;]]&gt;");
    // The attribute value is delimited by double quotes, so an apostrophe inside it can stay.
    QTest::newRow("quotes stay in text, the double one goes in the attribute")
        << QStringLiteral("\"a'b\"") << QStringLiteral("\"a'b\"") << QStringLiteral("&quot;a'b&quot;");
    // XML 1.0 carries these in no form, not even as references: they are dropped.
    QTest::newRow("U+0001 and U+0008 dropped")
        << u'a' + c(0x01) + c(0x08) + u'b' << QStringLiteral("ab") << QStringLiteral("ab");
    QTest::newRow("tab, line feed and carriage return stay")
        << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd");
    // Both characters vanish and nothing is left. QString compares null and empty as equal, so
    // QString() serves as the expected value.
    QTest::newRow("U+000B and U+000C dropped")
        << c(0x0B) + c(0x0C) << QString() << QString();
    QTest::newRow("U+000E to U+001F dropped")
        << c(0x0E) + c(0x1F) << QString() << QString();
    // Control characters of this range are kept as hexadecimal references with upper-case digits.
    // The row takes both ends of the range, and U+0085 just after it is written as it is.
    QTest::newRow("U+007F to U+0084")
        << c(0x7F) + c(0x84) << QStringLiteral("&#x7F;&#x84;") << QStringLiteral("&#x7F;&#x84;");
    QTest::newRow("U+0085 stays") << c(0x85) << c(0x85) << c(0x85);
    // The second range of references starts right after U+0085 and ends right before U+00A0; the
    // next row checks that upper border.
    QTest::newRow("U+0086 to U+009F")
        << c(0x86) + c(0x9F) << QStringLiteral("&#x86;&#x9F;") << QStringLiteral("&#x86;&#x9F;");
    QTest::newRow("U+00A0 and beyond stay")
        << c(0xA0) + c(0x20AC) << c(0xA0) + c(0x20AC) << c(0xA0) + c(0x20AC);
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestPosTemporaryService::escapeRule() {
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(QString, attribute);
    // The two functions get the same value, and their expected results differ in the double quote
    // alone.
    QCOMPARE(PosTemporaryService::escapeText(value), text);
    QCOMPARE(PosTemporaryService::escapeAttribute(value), attribute);
}

void TestPosTemporaryService::compactEnvelopeOnOneLine() {
    // The session id is element text and the ComId is an attribute, so the same double quote stays
    // in s&<"1 but becomes &quot; in id"<&. An empty field is still written, as an open and a
    // close tag, and no line break or XML declaration appears anywhere.
    const QString envelope =
        PosTemporaryService::compactEnvelope(QStringLiteral("s&<\"1"), QStringLiteral("id\"<&"),
                                             {{QStringLiteral("Action"), QStringLiteral("POS.Entry")},
                                              {QStringLiteral("Empty"), QString()},
                                              {QStringLiteral("Text"), QStringLiteral("a]]>b \"c\"")}});
    QCOMPARE(envelope, QStringLiteral("<soap:Envelope xmlns:soap=\"%1\"><soap:Body><Mob xmlns=\"%2\">"
                                      "<Session>s&amp;&lt;\"1</Session><job><xml ComId=\"id&quot;&lt;&amp;\">"
                                      "<Action>POS.Entry</Action><Empty></Empty><Text>a]]&gt;b \"c\"</Text>"
                                      "</xml></job></Mob></soap:Body></soap:Envelope>")
                           .arg(kSoapNs, NorvaneConfig::serviceNamespace()));
}

void TestPosTemporaryService::tableRule_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");  // empty: refused

    QTest::newRow("one digit") << QStringLiteral("7") << QStringLiteral("7");
    QTest::newRow("leading zeros go") << QStringLiteral("007") << QStringLiteral("7");
    // Stripping zeros must leave one digit, or table 000 would become an empty string.
    QTest::newRow("zeros only give 0") << QStringLiteral("000") << QStringLiteral("0");
    QTest::newRow("six digits") << QStringLiteral("999999") << QStringLiteral("999999");
    QTest::newRow("six digits with zeros") << QStringLiteral("000123") << QStringLiteral("123");
    // Surrounding blanks, tabs included, are removed before the digits are checked; a blank
    // between digits is refused further down.
    QTest::newRow("blanks around") << QStringLiteral(" \t12 ") << QStringLiteral("12");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("blank") << QStringLiteral("   ") << QString();
    // The length is judged before the zeros are stripped: 0000001 would come down to 1, yet its
    // seven digits are one too many.
    QTest::newRow("seven digits") << QStringLiteral("0000001") << QString();
    QTest::newRow("a sign") << QStringLiteral("-1") << QString();
    QTest::newRow("a plus sign") << QStringLiteral("+1") << QString();
    QTest::newRow("a decimal") << QStringLiteral("1.0") << QString();
    QTest::newRow("a letter") << QStringLiteral("12a") << QString();
    QTest::newRow("a blank inside") << QStringLiteral("1 2") << QString();
    // These characters are digits in Unicode, so a check built on the Unicode digit class would
    // let them through. The rule takes ASCII digits.
    QTest::newRow("digits of another script") << QStringLiteral("١٢") << QString();
}

void TestPosTemporaryService::tableRule() {
    QFETCH(QString, table);
    QFETCH(QString, expected);
    QString normalized;
    // When the call throws, the assignment does not happen and normalized stays empty, so the last
    // comparison holds for refused rows as well.
    const QString error = posErrorOf([&] { normalized = PosTemporaryService::normalizeTable(table); });
    QCOMPARE(error, expected.isEmpty() ? kTableError : QString());
    QCOMPARE(normalized, expected);
}

void TestPosTemporaryService::invalidRequestsSendNothing_data() {
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("error");

    // Gives a function to be called later, because the record it needs does not exist while the
    // rows are being built. Copying the char pointers is enough, since they point to string
    // literals, which live as long as the program.
    const auto insert = [](const char* command, int quantity, const char* table = "1") {
        return Request([=](const GlobalData& d) {
            return PosTemporaryService::insertTemporary(QString::fromLatin1(command), d,
                                                        QString::fromLatin1(table), QStringLiteral("00"),
                                                        quantity, QStringLiteral("CAF01"));
        });
    };
    QTest::newRow("command outside I, E, R") << insert("X", 1) << QStringLiteral("argument command");
    QTest::newRow("command in lower case") << insert("i", 1) << QStringLiteral("argument command");
    QTest::newRow("empty command") << insert("", 1) << QStringLiteral("argument command");
    // Zero is refused for an insert but not for every command: the clear command R is sent with
    // quantity 0 in sendsTheRequestFields.
    QTest::newRow("insert with quantity 0") << insert("I", 0) << QStringLiteral("argument quantity");
    QTest::newRow("insert with quantity 1000000")
        << insert("I", 1000000) << QStringLiteral("argument quantity");
    QTest::newRow("remove with quantity 0") << insert("E", 0) << QStringLiteral("argument quantity");
    QTest::newRow("remove with a negative quantity")
        << insert("E", -1) << QStringLiteral("argument quantity");
    QTest::newRow("table of seven digits") << insert("I", 1, "1234567") << kTableError;
    // Read and commit take no command or quantity from the caller, so the table is the argument
    // that can be refused here.
    QTest::newRow("read of a table that is no number") << Request([](const GlobalData& d) {
        return PosTemporaryService::readTemporary(d, QStringLiteral("A1"), QStringLiteral("00"));
    }) << kTableError;
    QTest::newRow("commit of a blank table") << Request([](const GlobalData& d) {
        return PosTemporaryService::commitTemporary(d, QStringLiteral(" "), QStringLiteral("00"));
    }) << kTableError;
}

void TestPosTemporaryService::invalidRequestsSendNothing() {
    QFETCH(Request, request);
    QFETCH(QString, error);
    // The call and the wait stand in the same lambda, so the error is caught whether it is thrown
    // at the call or when the task is awaited.
    QCOMPARE(posErrorOf([&] { TestSupport::waitFor(request(m_data)); }), error);
    // The checks must come before the post: a refused request leaves no trace at the back office.
    QCOMPARE(m_backOffice->requests().size(), 0);
}

void TestPosTemporaryService::sendsTheRequestFields_data() {
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Fields>("fields");  // after Action, Version and Query

    // The expected fields in the order they are sent. The lists are compared element by element,
    // so a change of order fails just as a changed value does.
    const auto fields = [](const char* table, const char* command, const char* reference,
                           const char* quantity, const char* price, const char* discount,
                           const char* position) {
        return Fields{{QStringLiteral("Empresa"), PosDemoData::companyCode()},
                      {QStringLiteral("User"), QStringLiteral("demo")},
                      {QStringLiteral("Table"), QString::fromUtf8(table)},
                      {QStringLiteral("Command"), QString::fromUtf8(command)},
                      {QStringLiteral("Reference"), QString::fromUtf8(reference)},
                      {QStringLiteral("Quantity"), QString::fromUtf8(quantity)},
                      {QStringLiteral("Price"), QString::fromUtf8(price)},
                      {QStringLiteral("Discount"), QString::fromUtf8(discount)},
                      {QStringLiteral("Position"), QString::fromUtf8(position)}};
    };
    // A read has no line to describe but still fills every field: command I, an empty reference
    // and quantity 1.000. Table 007 goes out as 7.
    QTest::newRow("read sends the defaults, table 007 as 7") << Request([](const GlobalData& d) {
        return PosTemporaryService::readTemporary(d, QStringLiteral("007"), QStringLiteral("00"));
    }) << QStringLiteral("Read") << fields("7", "I", "", "1.000", "0", "0", "00");
    // A whole quantity is written with three decimals, so 3 becomes 3.000. Table and reference
    // lose their outer blanks, while position, price and discount pass through unchanged.
    QTest::newRow("insert of 3, reference trimmed, price and discount as given")
        << Request([](const GlobalData& d) {
               return PosTemporaryService::insertTemporary(
                   QStringLiteral("I"), d, QStringLiteral(" 12 "), QStringLiteral("-1"), 3,
                   QStringLiteral("  CAF01 "), QStringLiteral("1.25"), QStringLiteral("10"));
           })
        << QStringLiteral("Insert") << fields("12", "I", "CAF01", "3.000", "1.25", "10", "-1");
    // A null reference is sent as an empty field and is not left out, so the field list keeps its
    // length.
    QTest::newRow("clear with quantity 0 and no reference") << Request([](const GlobalData& d) {
        return PosTemporaryService::insertTemporary(QStringLiteral("R"), d, QStringLiteral("0"),
                                                    QStringLiteral("00"), 0, QString());
    }) << QStringLiteral("Insert") << fields("0", "R", "", "0.000", "0", "0", "00");
    QTest::newRow("commit sends the defaults") << Request([](const GlobalData& d) {
        return PosTemporaryService::commitTemporary(d, QStringLiteral("000"), QStringLiteral("00"));
    }) << QStringLiteral("Commit") << fields("0", "I", "", "1.000", "0", "0", "00");
}

void TestPosTemporaryService::sendsTheRequestFields() {
    QFETCH(Request, request);
    QFETCH(QString, operation);
    QFETCH(Fields, fields);

    // An empty error also means that the reply was accepted, so each row covers the whole exchange
    // and not just the sending.
    QCOMPARE(posErrorOf([&] { TestSupport::waitFor(request(m_data)); }), QString());
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& received = requests.first();
    const QString body = QString::fromUtf8(received.body);
    // The raw text is checked up to Query, because the received field list starts after it. The
    // session id is inserted as it is, so this holds while the demo session contains nothing that
    // needs escaping.
    QVERIFY2(body.startsWith(QStringLiteral("<soap:Envelope xmlns:soap=\"%1\"><soap:Body><Mob xmlns=\"%2\">"
                                            "<Session>%3</Session><job><xml ComId=\"%4\"><Action>POS.Entry"
                                            "</Action><Version>1.0</Version><Query>%5</Query>")
                                 .arg(kSoapNs, NorvaneConfig::serviceNamespace(), m_data.sessionId,
                                      received.comId, operation)),
             qPrintable(body));
    QCOMPARE(received.header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8());
    // The id is made during the request, so the row data cannot know it. It has to be the last
    // field and equal to the ComId attribute of the same envelope.
    fields.append({QStringLiteral("RequestId"), received.comId});
    QCOMPARE(received.fields, fields);
}

void TestPosTemporaryService::replyWalk_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::addColumn<int>("lineCount");

    const QString seven = QStringLiteral("7");
    const QString plain = entry();
    // Each of these two helpers changes a single child of an otherwise matching entry, so a
    // refusal can be traced to that child.
    const auto with = [](const char* child, const char* value) {
        return entry({{QString::fromLatin1(child), QString::fromUtf8(value)}});
    };
    const auto without = [](const char* child) {
        return entry({{QString::fromLatin1(child), std::nullopt}});
    };

    // Where the entry is found.
    QTest::newRow("the entry as markup of the reply") << soap(plain) << seven << QString() << 2;
    // The SOAP envelope is not required: the walk looks for the entry wherever it stands, the root
    // included.
    QTest::newRow("the entry as the reply itself") << plain << seven << QString() << 2;
    QTest::newRow("the entry escaped as the text of the result is found one level down")
        << soap(escapedXml(plain)) << seven << QString() << 2;
    // Parsing the reply removes one level of escaping, and the text then begins with &lt;PosEntry
    // instead of <PosEntry. That beginning has to be recognised and unwrapped once more before the
    // text can be parsed.
    QTest::newRow("the entry escaped twice is found through the &lt; unwrapping")
        << soap(escapedXml(escapedXml(plain))) << seven << QString() << 2;
    QTest::newRow("a reply that is escaped markup itself") << escapedXml(plain) << seven << QString() << 2;
    // The cut after 40 characters falls inside the closing tag, after </Entry_Contr. Neither half
    // is well formed alone, so the leaves have to be joined in order before anything is parsed.
    QTest::newRow("the entry split over XML_ leaves is read from the joined text")
        << soap(QStringLiteral("<XML_1>%1</XML_1><XML_2>%2</XML_2>")
                    .arg(escapedXml(plain.left(40)), escapedXml(plain.mid(40))))
        << seven << QString() << 2;
    // Parsing the blank leaf as a document would fail and would take the valid entry beside it
    // down too.
    QTest::newRow("a blank XML_ leaf beside the entry is skipped, not read as a document")
        << soap(QStringLiteral("<w><XML_Extra> \n </XML_Extra>%1</w>").arg(plain)) << seven << QString() << 2;
    QTest::newRow("blanks around escaped text")
        << soap(QStringLiteral(" \n ") + escapedXml(plain) + u' ') << seven << QString() << 2;
    // Six is the deepest level accepted; this row and the next one hold both sides of the limit.
    QTest::newRow("six levels down is found") << embeddedXml(plain, 6) << seven << QString() << 2;
    QTest::newRow("seven levels down is too deep") << embeddedXml(plain, 7) << seven << kTooDeep << 0;
    // Five levels of embedding, one for the text of w and one for the unwrapping make seven, one
    // past the limit. If the unwrapping were not counted, the entry would be at level six and
    // pass.
    QTest::newRow("the &lt; unwrapping counts as a level")
        << embeddedXml(QStringLiteral("<w>") + escapedXml(escapedXml(plain)) + QStringLiteral("</w>"), 5)
        << seven << kTooDeep << 0;
    // Another namespace and a prefix on every element make no difference, down to the fields of a
    // line.
    QTest::newRow("prefixed entry and children are read by local name")
        << QStringLiteral(
               "<p:PosEntry xmlns:p=\"urn:p\"><p:Entry_Contract>1</p:Entry_Contract>"
               "<p:Status>OK</p:Status><p:ComId>%1</p:ComId><p:Entry_Operation>Insert"
               "</p:Entry_Operation><p:Table>7</p:Table><p:Lines><p:Line><p:Referencia>A"
               "</p:Referencia><p:Numero_Linha_Documento>1</p:Numero_Linha_Documento></p:Line>"
               "</p:Lines></p:PosEntry>")
               .arg(kId)
        << seven << QString() << 1;

    // Faults and documents that are not replies.
    QTest::newRow("blank reply") << QStringLiteral(" \n ") << seven << kNoConfirmation << 0;
    QTest::newRow("empty reply") << QString() << seven << kNoConfirmation << 0;
    // A fault has a message of its own, so it is not reported as a reply with no entry in it.
    QTest::newRow("a SOAP fault")
        << QStringLiteral(
               "<soap:Envelope xmlns:soap=\"%1\"><soap:Body><soap:Fault><faultstring>x"
               "</faultstring></soap:Fault></soap:Body></soap:Envelope>")
               .arg(kSoapNs)
        << seven << kFault << 0;
    // A fault anywhere outweighs an entry that would match by itself. It is known by its local
    // name, as its namespace here is not the SOAP one.
    QTest::newRow("a fault beside a matching entry")
        << QStringLiteral("<r>") + plain + QStringLiteral("<s:Fault xmlns:s=\"urn:s\"/></r>") << seven
        << kFault << 0;
    // The search for faults also goes into escaped text, not just into the elements of the outer
    // reply.
    QTest::newRow("a fault escaped inside the result")
        << soap(escapedXml(QStringLiteral("<e:Fault xmlns:e=\"urn:e\"><m>no</m></e:Fault>"))) << seven
        << kFault << 0;
    QTest::newRow("malformed reply") << QStringLiteral("<r><PosEntry></r>") << seven << QStringLiteral("xml")
                                     << 0;
    QTest::newRow("malformed escaped text")
        << soap(escapedXml(QStringLiteral("<PosEntry>"))) << seven << QStringLiteral("xml") << 0;
    // Any leaf whose text begins with < is read as a document. The text <3 cafés does not parse,
    // and the matching entry beside it does not save the reply.
    QTest::newRow("a leaf text beginning with < that is no markup fails")
        << QStringLiteral("<r>") + plain + QStringLiteral("<Nota>&lt;3 cafés</Nota></r>") << seven
        << QStringLiteral("xml") << 0;
    // The entry after the DOCTYPE would match, so the error shows that the whole document is
    // refused and the declaration is not merely skipped. The same goes for embedded documents, as
    // the third of these rows shows.
    QTest::newRow("a DOCTYPE is refused")
        << QStringLiteral("<!DOCTYPE r [<!ENTITY e \"1\">]>") + plain << seven << QStringLiteral("xml") << 0;
    QTest::newRow("a DOCTYPE naming an external file is refused")
        << QStringLiteral("<!DOCTYPE PosEntry SYSTEM \"file:///etc/hostname\">") + plain << seven
        << QStringLiteral("xml") << 0;
    QTest::newRow("a DOCTYPE in escaped text is refused")
        << soap(escapedXml(QStringLiteral("<!DOCTYPE PosEntry [<!ENTITY a \"aaaa\">]>") + plain)) << seven
        << QStringLiteral("xml") << 0;

    // How many entries.
    QTest::newRow("no entry") << soap(QStringLiteral("<Status>OK</Status>")) << seven << kNotOne << 0;
    QTest::newRow("two matching entries")
        << QStringLiteral("<r>") + plain + plain + QStringLiteral("</r>") << seven << kNotOne << 0;
    // Entries are counted across all levels before any of them is compared. The escaped one names
    // table 8 and could not match, yet the error is about the count and not about a mismatch.
    QTest::newRow("a matching entry and another one escaped")
        << QStringLiteral("<r>") + plain + QStringLiteral("<w>") + escapedXml(with("Table", "8")) +
               QStringLiteral("</w></r>")
        << seven << kNotOne << 0;
    QTest::newRow("an entry element of another name is no entry")
        << entry({}, kLines, QStringLiteral("PosEntryX")) << seven << kNotOne << 0;

    // The echo.
    QTest::newRow("contract 0") << with("Entry_Contract", "0") << seven << kMismatch << 0;
    // The contract is compared as text and not as a number, so 01 is not 1.
    QTest::newRow("contract 01") << with("Entry_Contract", "01") << seven << kMismatch << 0;
    QTest::newRow("no contract") << without("Entry_Contract") << seven << kMismatch << 0;
    QTest::newRow("status ok in lower case") << with("Status", "ok") << seven << kMismatch << 0;
    QTest::newRow("status ERROR") << with("Status", "ERROR") << seven << kMismatch << 0;
    QTest::newRow("no status") << without("Status") << seven << kMismatch << 0;
    // The id ties a reply to its request, so a confirmation meant for another request is refused
    // even if everything else agrees.
    QTest::newRow("ComId of another request")
        << with("ComId", "A1B2C3D4E5F620261220101500123456002") << seven << kMismatch << 0;
    QTest::newRow("no ComId") << without("ComId") << seven << kMismatch << 0;
    QTest::newRow("another operation") << with("Entry_Operation", "Read") << seven << kMismatch << 0;
    QTest::newRow("the operation in lower case")
        << with("Entry_Operation", "insert") << seven << kMismatch << 0;
    QTest::newRow("no operation") << without("Entry_Operation") << seven << kMismatch << 0;
    QTest::newRow("another table") << with("Table", "8") << seven << kMismatch << 0;
    // The requested table is normalised but the echoed one is merely trimmed. Asking for 007 and
    // getting 7 is accepted, as in the next row, while an echo of 007 is refused.
    QTest::newRow("table echoed as 007 is refused") << with("Table", "007") << seven << kMismatch << 0;
    QTest::newRow("table 007 asked, 7 echoed") << plain << QStringLiteral("007") << QString() << 2;
    QTest::newRow("no table") << without("Table") << seven << kMismatch << 0;
    QTest::newRow("echoed values are trimmed")
        << entry({{QStringLiteral("Status"), QStringLiteral(" OK\n")},
                  {QStringLiteral("ComId"), QStringLiteral(" ") + kId + u' '},
                  {QStringLiteral("Table"), QStringLiteral("\t7 ")}})
        << seven << QString() << 2;

    // The lines.
    QTest::newRow("no lines element") << entry({}, QString()) << seven << kNoLines << 0;
    // An empty list is a valid answer for a ticket with no lines. A missing list, as in the row
    // before, is an error, so the two are never confused.
    QTest::newRow("an empty lines element")
        << entry({}, QStringLiteral("<Lines/>")) << seven << QString() << 0;
    // One incomplete line refuses the whole reply; the good line before it is not returned alone.
    QTest::newRow("a line without document line number")
        << entry({}, QStringLiteral("<Lines>") + line(QStringLiteral("CAF01"), QStringLiteral("11")) +
                         line(QStringLiteral("TOS01"), QString()) + QStringLiteral("</Lines>"))
        << seven << kBadLine << 0;
    QTest::newRow("a line without reference")
        << entry({}, QStringLiteral("<Lines>") + line(QString(), QStringLiteral("11")) +
                         QStringLiteral("</Lines>"))
        << seven << kBadLine << 0;
    // The value is trimmed before it is checked, so a reference made of blanks counts as missing.
    QTest::newRow("a line with a blank reference")
        << entry({}, QStringLiteral("<Lines>") + line(QStringLiteral(" \n "), QStringLiteral("11")) +
                         QStringLiteral("</Lines>"))
        << seven << kBadLine << 0;
    QTest::newRow("other children of the lines are no lines")
        << entry({}, QStringLiteral("<Lines><Total>3.00</Total>") +
                         line(QStringLiteral("A"), QStringLiteral("1")) + QStringLiteral("</Lines>"))
        << seven << QString() << 1;
}

void TestPosTemporaryService::replyWalk() {
    QFETCH(QString, reply);
    QFETCH(QString, table);
    QFETCH(QString, error);
    QFETCH(int, lineCount);

    PosTemporaryResult result;
    QCOMPARE(posErrorOf([&] {
                 // The operation asked for is Insert in every row, which is also what entry()
                 // echoes by default.
                 result = PosTemporaryService::parseResponse(reply, kId, table, QStringLiteral("Insert"));
             }),
             error);
    // After an expected error the result was never assigned, so there is nothing more to compare.
    if (error.isEmpty()) {
        QCOMPARE(result.operation(), QStringLiteral("Insert"));
        QCOMPARE(result.lineRows().size(), lineCount);
        QCOMPARE(result.lines().size(), lineCount);
    }
}

void TestPosTemporaryService::linesOfTheEntry() {
    // The first line carries two Valor elements, 0.80 and then 0.90, and outer blanks around its
    // reference and document line number. The second line has just the two required fields, so the
    // defaults show.
    const QString lines =
        QStringLiteral("<Lines>") +
        line(QStringLiteral(" CAF01 "), QStringLiteral(" 11 "),
             QStringLiteral("<Numero_Linha>1</Numero_Linha><Descricao>Bolo &amp; &lt;Chá&gt;</Descricao>"
                            "<Quantidade>2,5</Quantidade><Valor>0.80</Valor><Valor_Linha_Total>2.00"
                            "</Valor_Linha_Total><Percentagem_Imposto>13</Percentagem_Imposto><Flavours>"
                            "sem açúcar</Flavours><Lei>M07</Lei><Valor>0.90</Valor>")) +
        line(QStringLiteral("TOS01"), QStringLiteral("12")) + QStringLiteral("</Lines>");
    // The entry is escaped once more inside the SOAP result. Its description therefore passes
    // through two parsers, and its text starts with a letter, so it is not mistaken for embedded
    // markup.
    const PosTemporaryResult result = PosTemporaryService::parseResponse(
        soap(escapedXml(entry({}, lines))), kId, QStringLiteral("7"), QStringLiteral("Insert"));

    const QList<Row> rows = result.lineRows();
    QCOMPARE(rows.size(), 2);
    // Keys keep the order of the document. The repeated Valor changes the value but adds no key
    // and does not move the existing one, so it stays between Quantidade and Valor_Linha_Total.
    QCOMPARE(rows.at(0).keys(),
             (QStringList{QStringLiteral("Referencia"), QStringLiteral("Numero_Linha_Documento"),
                          QStringLiteral("Numero_Linha"), QStringLiteral("Descricao"),
                          QStringLiteral("Quantidade"), QStringLiteral("Valor"),
                          QStringLiteral("Valor_Linha_Total"), QStringLiteral("Percentagem_Imposto"),
                          QStringLiteral("Flavours"), QStringLiteral("Lei")}));

    const QList<LinhaPos> linhas = result.lines();
    QCOMPARE(linhas.size(), 2);
    // Trimmed, entities decoded, and a later child of the same name replaces the earlier.
    QCOMPARE(linhas.at(0), (LinhaPos{QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("CAF01"),
                                     QStringLiteral("Bolo & <Chá>"), QStringLiteral("2,5"),
                                     QStringLiteral("0.90"), QStringLiteral("2.00"), QStringLiteral("13"),
                                     QStringLiteral("sem açúcar"), QStringLiteral("M07")}));
    // Missing amounts are "0", other missing fields empty.
    QCOMPARE(linhas.at(1), (LinhaPos{QString(), QStringLiteral("12"), QStringLiteral("TOS01"), QString(),
                                     QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QString(),
                                     QString(), QString()}));
}

void TestPosTemporaryService::singleRetry_data() {
    // Attempt answers: "none" no reply, "text" a reply, "empty" an empty 200 body, "500"
    // a reply of status 500, "throw" a failure of the attempt.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QString>("outcome");  // "none", the reply's "<status> <body>", or the error

    QTest::newRow("a reply is not repeated")
        << QStringList{QStringLiteral("text")} << 1 << QStringLiteral("200 text");
    QTest::newRow("no reply is posted once more")
        << QStringList{QStringLiteral("none"), QStringLiteral("text")} << 2 << QStringLiteral("200 text");
    // The third answer is there so that an unexpected third attempt would be counted and reported,
    // instead of reading past the end of the list.
    QTest::newRow("no reply twice gives no reply, without a third attempt")
        << QStringList{QStringLiteral("none"), QStringLiteral("none"), QStringLiteral("text")} << 2
        << QStringLiteral("none");
    // An absent reply and an empty one are different things: an empty optional leads to the second
    // attempt, while a status with an empty body ends the exchange. The expected text therefore
    // ends in a blank after 200.
    QTest::newRow("an empty body is a reply and is not repeated")
        << QStringList{QStringLiteral("empty"), QStringLiteral("text")} << 1 << QStringLiteral("200 ");
    QTest::newRow("a reply of status 500 is not repeated")
        << QStringList{QStringLiteral("500"), QStringLiteral("text")} << 1 << QStringLiteral("500 fault");
    QTest::newRow("a failure is passed on without a second attempt")
        << QStringList{QStringLiteral("throw"), QStringLiteral("text")} << 1
        << QStringLiteral("broken attempt");
    // A second attempt has no fallback, so its exception reaches the caller and is not turned into
    // an absent reply.
    QTest::newRow("the second attempt's failure is passed on")
        << QStringList{QStringLiteral("none"), QStringLiteral("throw")} << 2
        << QStringLiteral("broken attempt");
}

void TestPosTemporaryService::singleRetry() {
    QFETCH(QStringList, answers);
    QFETCH(int, attempts);
    QFETCH(QString, outcome);

    QStringList envelopes;
    // Plays the answers in order and records each envelope. The references it captures stay valid
    // because waitFor finishes the task before this function returns.
    PosTemporaryService::Post post = [&](QString envelope) {
        // The number of envelopes recorded so far is the index of this attempt, so it has to be
        // read before the envelope is appended.
        const QString answer = answers.at(envelopes.size());
        envelopes.append(envelope);
        if (answer == u"throw")
            return breakDown();
        if (answer == u"none")
            return give(std::nullopt);
        if (answer == u"empty")
            return give(PosReply{200, QString()});
        if (answer == u"500")
            return give(PosReply{500, QStringLiteral("fault")});
        return give(PosReply{200, QStringLiteral("text")});
    };
    Reply reply;
    QString error = posErrorOf([&] {
        reply = TestSupport::waitFor(PosTemporaryService::postWithSingleRetry(QStringLiteral("E"), post));
    });
    // A finished call is put into the same text form as an error, so a single column describes
    // every outcome.
    if (error.isEmpty())
        error = reply ? QString::number(reply->status) + u' ' + reply->body : QStringLiteral("none");
    QCOMPARE(error, outcome);
    // Checks the number of attempts and the content at once: a repeat must carry the same
    // envelope, with nothing rebuilt in between.
    QCOMPARE(envelopes, QStringList(attempts, QStringLiteral("E")));
}

void TestPosTemporaryService::singleRetryAgainstTheStandIn_data() {
    QTest::addColumn<ScriptedReply>("script");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("error");

    // The delay of 1500 ms is well over the 400 ms that each post waits below, so the first
    // attempt ends without a reply.
    QTest::newRow("a first answer past the time-out is posted once more")
        << ScriptedReply::delayed(1500) << false << 2 << QString();
    QTest::newRow("a dropped connection is posted once more")
        << ScriptedReply::drop() << false << 2 << QString();
    // The stand-in keeps the empty answer of the ComId and gives it to the second attempt too.
    QTest::newRow("status 503 without a body is no reply, twice")
        << ScriptedReply::httpStatus(503) << false << 2 << kNoConfirmation;
    // The server has answered, even if with an error, so repeating the request could not settle
    // anything that is still open.
    QTest::newRow("a fault is not repeated")
        << ScriptedReply::fault(QStringLiteral("Mesa bloqueada.")) << false << 1 << kFault;
    QTest::newRow("an empty body is not repeated")
        << ScriptedReply::raw(QByteArray()) << false << 1 << kNoConfirmation;
    // The body would confirm the entry, but the status alone makes it a fault. The lambda is
    // called on the spot because the row needs a reply with just its status changed.
    QTest::newRow("a matching echo with status 500 confirms nothing") << [] {
        ScriptedReply reply;
        reply.status = 500;
        return reply;
    }() << false << 1 << kFault;
    // Expiry is a state of the back office and not a scripted reply, which is why it has a column
    // of its own.
    QTest::newRow("an expired session is not repeated")
        << ScriptedReply() << true << 1 << QStringLiteral("expired");
}

void TestPosTemporaryService::singleRetryAgainstTheStandIn() {
    QFETCH(ScriptedReply, script);
    QFETCH(bool, expired);
    QFETCH(int, requests);
    QFETCH(QString, error);

    m_backOffice->script(QStringLiteral("POS.Entry"), script);
    if (expired)
        m_backOffice->expireSessions();
    const QString id = PosService::newComId(m_data);
    const QString envelope = PosTemporaryService::buildEnvelope(
        m_data, id, QStringLiteral("Insert"), QStringLiteral("7"), QStringLiteral("00"), QStringLiteral("I"),
        2, QStringLiteral("CAF01"));
    const std::optional<QUrl> address = SharedFunctions::normalizeApiUri(m_data.apiUrl);
    // The retry takes the post as a function, so the test can use the real transport with a
    // time-out of its own; 400 ms keeps the rows with a lost answer short.
    PosTemporaryService::Post post = [address](QString body) {
        return SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), std::move(body), address,
                                         std::chrono::milliseconds(400));
    };
    PosTemporaryResult result;
    QCOMPARE(posErrorOf([&] {
                 const Reply reply =
                     TestSupport::waitFor(PosTemporaryService::postWithSingleRetry(envelope, post));
                 // Takes the reply even when there is none: an absent reply becomes the error that
                 // the entry was not confirmed, as the 503 row expects.
                 result = PosTemporaryService::checkReply(reply, id, QStringLiteral("7"),
                                                          QStringLiteral("Insert"));
             }),
             error);

    const QList<ReceivedRequest> received = m_backOffice->requests();
    // Counts what reached the server, including requests whose answer was late or dropped.
    QCOMPARE(received.size(), requests);
    for (const ReceivedRequest& request : received) {
        QCOMPARE(request.comId, id);
        // The repeat has to be identical byte for byte, not just have the same ComId.
        QCOMPARE(request.body, received.first().body);
    }
    if (!error.isEmpty())
        return;
    // The line went in once, however often it was posted.
    QCOMPARE(result.lines().size(), 1);
    // Two attempts with quantity 2 must leave 2 and not 4, which would show that the repeat had
    // been booked as a new insert.
    QCOMPARE(result.lines().first().quantity, QStringLiteral("2"));
    // The script would otherwise also apply to the read that follows, which is meant to show the
    // ticket as it really is.
    m_backOffice->clearScripts();
    const PosTemporaryResult read = TestSupport::waitFor(
        PosTemporaryService::readTemporary(m_data, QStringLiteral("7"), QStringLiteral("00")));
    // The confirmation handed to the caller and the ticket stored at the back office have to agree
    // line by line.
    QCOMPARE(read.lines(), result.lines());
}

void TestPosTemporaryService::readInsertCommitRoundTrip() {
    // Leading zeros on purpose: every step has to reach the same ticket as table 7, which the loop
    // over the requests confirms near the end.
    const QString table = QStringLiteral("007");
    const QString position = QStringLiteral("00");
    const auto insert = [&](const char* command, int quantity, const char* reference,
                            const QString& price = QStringLiteral("0")) {
        return TestSupport::waitFor(
            PosTemporaryService::insertTemporary(QString::fromLatin1(command), m_data, table, position,
                                                 quantity, QString::fromUtf8(reference), price));
    };
    // One line as reference, quantity, unit value and line total, so a failed comparison can be
    // read directly.
    const auto summary = [](const PosTemporaryResult& result) {
        QStringList lines;
        for (const LinhaPos& line : result.lines())
            lines.append(line.reference + u' ' + line.quantity + u' ' + line.unitValue + u' ' +
                         line.lineTotal);
        return lines;
    };

    PosTemporaryResult result =
        TestSupport::waitFor(PosTemporaryService::readTemporary(m_data, table, position));
    QCOMPARE(result.operation(), QStringLiteral("Read"));
    QCOMPARE(result.lines().size(), 0);

    result = insert("I", 3, " CAF01 ");
    QCOMPARE(result.operation(), QStringLiteral("Insert"));
    QCOMPARE(summary(result), QStringList{QStringLiteral("CAF01 3 0.80 2.40")});
    // A price that is given is used as it stands, and the reply lists the whole ticket, not just
    // the line that was added.
    result = insert("I", 1, "BOL01", QStringLiteral("2.50"));
    QCOMPARE(summary(result),
             (QStringList{QStringLiteral("CAF01 3 0.80 2.40"), QStringLiteral("BOL01 1 2.50 2.50")}));
    // Markup in a description comes through the two levels of escaping unchanged.
    QCOMPARE(result.lines().at(1).description, QStringLiteral("Bolo & <Chá>"));
    // Removing lowers the quantity and recomputes the total: 3 less 1 leaves 2, at 0.80 gives
    // 1.60. The other line is untouched.
    result = insert("E", 1, "CAF01");
    QCOMPARE(summary(result),
             (QStringList{QStringLiteral("CAF01 2 0.80 1.60"), QStringLiteral("BOL01 1 2.50 2.50")}));

    // A change that the back office refuses is not confirmed.
    QCOMPARE(posErrorOf([&] { insert("E", 1, "NAT01"); }), kMismatch);
    // The reply to a refused change does not echo a matching confirmation, so the caller sees a
    // mismatch and not a server fault.
    QCOMPARE(posErrorOf([&] { insert("I", 1, "NOPE"); }), kMismatch);

    // Reads the ticket again instead of using the last result, since the refused changes returned
    // none. Both lines have to be there still.
    result = TestSupport::waitFor(PosTemporaryService::readTemporary(m_data, table, position));
    const QStringList before = summary(result);
    QCOMPARE(before.size(), 2);
    result = TestSupport::waitFor(PosTemporaryService::commitTemporary(m_data, table, position));
    QCOMPARE(result.operation(), QStringLiteral("Commit"));
    // The commit answers with the lines it has just closed, so they must equal what was read
    // before it; the read after it finds the ticket empty.
    QCOMPARE(summary(result), before);
    result = TestSupport::waitFor(PosTemporaryService::readTemporary(m_data, table, position));
    QCOMPARE(result.lines().size(), 0);

    // A new ticket can be opened on the table right after the commit. The clear then empties it
    // with quantity 0 and no reference.
    insert("I", 2, "AGU01");
    result = insert("R", 0, "");
    QCOMPARE(result.lines().size(), 0);

    // Table is the third field, after Empresa and User. The loop has to run before the read of
    // table 8 below, which would break the comparison.
    for (const ReceivedRequest& request : m_backOffice->requests())
        QCOMPARE(request.fields.at(2), (std::pair{QStringLiteral("Table"), QStringLiteral("7")}));

    // Another table has a temporary ticket of its own.
    result = TestSupport::waitFor(PosTemporaryService::readTemporary(m_data, QStringLiteral("8"), position));
    QCOMPARE(result.lines().size(), 0);
}

// Supplies main() and the application object. The include after it brings in the moc code, which
// is needed here because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestPosTemporaryService)
#include "tst_pos_temporary_service.moc"
