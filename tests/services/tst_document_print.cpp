/*
 * Checks how the print addresses for documents and debts are built from a row, how query text is
 * encoded, and how an address is handed to the browser. The address tests take a complete row,
 * change a few fields and compare one string, either the encoded address or "error: " plus the
 * message, so accepted and refused input can share a table. The opening test installs a recording
 * launcher, which cleanup() takes out again. QTest feeds a test slot from the slot of the same
 * name ending in _data.
 */
#include <QTest>
#include <optional>
#include <stdexcept>
#include <utility>

#include "services/base/format_exception.h"
#include "services/document_print.h"
#include "services/document_print_native.h"
#include "wait_for.h"

namespace {

// Compared character for character with the thrown message. Each refused server in the tables
// expects this same text, whatever the reason for the refusal.
const QString kInvalidServer = QStringLiteral("Servidor de impressão HTTPS inválido.");

// The message carries the row's own key, so missing("Pais") gives "Resposta de impressão
// incompleta: Pais."
QString missing(const char* field) {
    return QStringLiteral("Resposta de impressão incompleta: %1.").arg(QString::fromLatin1(field));
}

using Changes = QList<std::pair<QString, std::optional<QString>>>;

// `row` with `changes` applied: each replaces a field, an empty optional removes one.
Row changed(Row row, const Changes& changes) {
    // Changes are applied in list order, so a name listed twice would end up with its last value.
    for (const auto& [name, value] : changes) {
        // This tests whether a value is present, not what it holds: an optional with an empty or
        // blank string still replaces the field. The blank field cases depend on that.
        if (value)
            row.insert(name, *value);
        else
            row.remove(name);
    }
    return row;
}

// A complete document print row; `changes` replace fields (an empty optional removes one).
Row documentRow(const Changes& changes = {}) {
    // Pais and Codigo_Lingua are both "PT", so the default query alone cannot show p and c
    // swapped; the rows that expect c=EN or c=pt can.
    Row row{{QStringLiteral("Servidor"), QStringLiteral("https://relatorios.exemplo.pt/nv")},
            {QStringLiteral("Relatorio"), QStringLiteral("A4")},
            {QStringLiteral("Empresa"), QStringLiteral("x")},
            {QStringLiteral("Documento"), QStringLiteral("10001")},
            {QStringLiteral("Tipo_Documento"), QStringLiteral("FT")},
            {QStringLiteral("Pais"), QStringLiteral("PT")},
            {QStringLiteral("Sessao"), QStringLiteral("S-1")},
            {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")}};
    return changed(std::move(row), changes);
}

// The debt counterpart of documentRow(). It has no Relatorio, Documento or Tipo_Documento, and
// kDebtQuery spells out the query that these values give.
Row debtRow(const Changes& changes = {}) {
    Row row{{QStringLiteral("Servidor"), QStringLiteral("https://relatorios.exemplo.pt/nv")},
            {QStringLiteral("Empresa"), QStringLiteral("x")},
            {QStringLiteral("Pais"), QStringLiteral("PT")},
            {QStringLiteral("Sessao"), QStringLiteral("S-1")},
            {QStringLiteral("Utilizador"), QStringLiteral("solo")},
            {QStringLiteral("Entidade"), QStringLiteral("C0001")},
            {QStringLiteral("Data_Inicio"), QStringLiteral("2026-01-01")},
            {QStringLiteral("Data_Fim"), QStringLiteral("2026-12-31")},
            {QStringLiteral("Moeda"), QStringLiteral("EUR")},
            {QStringLiteral("Morada"), QStringLiteral("1")},
            {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")}};
    return changed(std::move(row), changes);
}

// The queries of the unchanged rows, starting at the "?" so that they can be appended to any
// expected server. A default value changed in documentRow() or debtRow() has to be changed here
// too.
const QString kDocumentQuery = QStringLiteral("?s=S-1&e=x&t=FT&d=10001&p=PT&c=PT&r=A4");
const QString kDebtQuery = QStringLiteral(
    "?m=debt&c=PT&s=S-1&e=x&p=PT&u=solo&ent=C0001&i=2026-01-01&f=2026-12-31&moeda=EUR&morada=1");

// The address as it goes out, or the text of the error it fails with.
QString outcome(const std::function<QUrl()>& build) {
    // The address is built inside the try block, so a FormatException from the builder becomes
    // text to compare. Other exception types are not turned into text and leave this function.
    try {
        // The fully encoded form keeps escapes visible. A decoded form could hide the difference
        // between a blank sent as an escape and one sent as it is.
        return build().toString(QUrl::FullyEncoded);
    } catch (const FormatException& error) {
        return QStringLiteral("error: ") + error.message();
    }
}

// The prefix has to stay the same as in outcome(), and reportServer() also looks for it to
// recognise a refused server.
QString error(const QString& text) { return QStringLiteral("error: ") + text; }

}  // namespace

// Lets QTest store a Row in a data column and fetch it back. The macro specialises a Qt template,
// so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)

class TestDocumentPrint : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void reportServer_data();
    void reportServer();
    void documentAddress_data();
    void documentAddress();
    void documentParametersInOrder();
    void debtAddress_data();
    void debtAddress();
    void queryComponents_data();
    void queryComponents();
    void openPrintUri_data();
    void openPrintUri();
};

// QTest calls this after each data row, also when the row failed. The launcher set in
// openPrintUri() refers to that function's local variables, so it must not stay installed after
// the function returns.
void TestDocumentPrint::cleanup() { DocumentPrintNative::setLauncher({}); }

// The server is checked the same way for both addresses.
void TestDocumentPrint::reportServer_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("base");  // the address before the query, or the error

    QTest::newRow("host and path without a scheme: HTTPS on that host and path")
        << "relatorios.exemplo.pt/nv/print"
        << "https://relatorios.exemplo.pt/nv/print";
    QTest::newRow("blanks around the server are trimmed") << "  https://relatorios.exemplo.pt  "
                                                          << "https://relatorios.exemplo.pt";
    QTest::newRow("an explicit port and a path are kept") << "https://127.0.0.1:8443/reports"
                                                          << "https://127.0.0.1:8443/reports";
    // QUrl stores the scheme in lower case, hence "https" in the expected address.
    QTest::newRow("the scheme in capitals is still HTTPS") << "HTTPS://relatorios.exemplo.pt/nv"
                                                           << "https://relatorios.exemplo.pt/nv";
    QTest::newRow("plain HTTP is refused") << "http://relatorios.exemplo.pt/nv" << error(kInvalidServer);
    QTest::newRow("another scheme is refused") << "ftp://relatorios.exemplo.pt/nv" << error(kInvalidServer);
    QTest::newRow("a local file is refused") << "file:///etc/passwd" << error(kInvalidServer);
    // An empty server gives the invalid server message, not the one for a missing field.
    QTest::newRow("an empty server is refused") << "" << error(kInvalidServer);
    QTest::newRow("a server of blanks is refused") << "   " << error(kInvalidServer);
    QTest::newRow("no host is refused") << "https:///nv" << error(kInvalidServer);
    QTest::newRow("user information is refused")
        << "https://user:pw@relatorios.exemplo.pt/nv" << error(kInvalidServer);
    // The "@" alone is enough for a refusal, even with no name before it.
    QTest::newRow("an empty user information is refused")
        << "https://@relatorios.exemplo.pt/nv" << error(kInvalidServer);
    QTest::newRow("user information without a scheme is refused")
        << "user@relatorios.exemplo.pt/nv" << error(kInvalidServer);
    QTest::newRow("a query is refused") << "https://relatorios.exemplo.pt/nv?x=1" << error(kInvalidServer);
    // QUrl tells an empty query from no query at all. A check that only looked for query text
    // would let this trailing "?" through.
    QTest::newRow("an empty query is refused")
        << "https://relatorios.exemplo.pt/nv?" << error(kInvalidServer);
    QTest::newRow("a fragment is refused") << "https://relatorios.exemplo.pt/nv#top" << error(kInvalidServer);
    QTest::newRow("a space in the host is refused")
        << "https://relatorios exemplo.pt" << error(kInvalidServer);
}

// Runs one server through both builders, with all other fields left complete, so that only the
// server can decide the result.
void TestDocumentPrint::reportServer() {
    QFETCH(QString, server);
    QFETCH(QString, base);
    const bool fails = base.startsWith(u"error: ");
    const QString document = outcome([&] {
        return DocumentPrint::documentPrintUri(documentRow({{"Servidor", server}}));
    });
    const QString debt = outcome([&] {
        return DocumentPrint::debtPrintUri(debtRow({{"Servidor", server}}));
    });
    QCOMPARE(document, fails ? base : base + kDocumentQuery);
    QCOMPARE(debt, fails ? base : base + kDebtQuery);
}

void TestDocumentPrint::documentAddress_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("address");

    const QString server = QStringLiteral("https://relatorios.exemplo.pt/nv");
    QTest::newRow("keys in the order s, e, t, d, p, c, r") << documentRow() << server + kDocumentQuery;
    // The language is the one parameter with a fallback; the other absent fields below are errors.
    QTest::newRow("no Codigo_Lingua sends c=EN")
        << documentRow({{"Codigo_Lingua", std::nullopt}})
        << server + QStringLiteral("?s=S-1&e=x&t=FT&d=10001&p=PT&c=EN&r=A4");
    QTest::newRow("a blank Codigo_Lingua sends c=EN")
        << documentRow({{"Codigo_Lingua", QStringLiteral("  ")}})
        << server + QStringLiteral("?s=S-1&e=x&t=FT&d=10001&p=PT&c=EN&r=A4");
    // Only the blanks go; the lower case of "pt" is kept.
    QTest::newRow("a language with blanks around it is sent trimmed")
        << documentRow({{"Codigo_Lingua", QStringLiteral(" pt ")}})
        << server + QStringLiteral("?s=S-1&e=x&t=FT&d=10001&p=PT&c=pt&r=A4");
    // The leading blank of " 10001" survives as d=+10001, unlike in the debt address, where fields
    // are trimmed. The "ó" is sent as its two UTF-8 bytes, C3 B3.
    QTest::newRow("other values go as received, blanks as +")
        << documentRow({{"Relatorio", QStringLiteral("A4 Cópia")}, {"Documento", QStringLiteral(" 10001")}})
        << server + QStringLiteral("?s=S-1&e=x&t=FT&d=+10001&p=PT&c=PT&r=A4+C%C3%B3pia");
    // Left as they are, "&" would end the value of s, "#" would start a fragment, and "+" would be
    // read as a blank.
    QTest::newRow("delimiters in values are escaped")
        << documentRow({{"Sessao", QStringLiteral("a&b=c+d/e?f#g%")}})
        << server + QStringLiteral("?s=a%26b%3Dc%2Bd%2Fe%3Ff%23g%25&e=x&t=FT&d=10001&p=PT&c=PT&r=A4");

    QTest::newRow("missing Relatorio")
        << documentRow({{"Relatorio", std::nullopt}}) << error(missing("Relatorio"));
    QTest::newRow("missing Empresa") << documentRow({{"Empresa", std::nullopt}}) << error(missing("Empresa"));
    QTest::newRow("missing Documento")
        << documentRow({{"Documento", std::nullopt}}) << error(missing("Documento"));
    QTest::newRow("missing Tipo_Documento")
        << documentRow({{"Tipo_Documento", std::nullopt}}) << error(missing("Tipo_Documento"));
    QTest::newRow("missing Pais") << documentRow({{"Pais", std::nullopt}}) << error(missing("Pais"));
    QTest::newRow("missing Sessao") << documentRow({{"Sessao", std::nullopt}}) << error(missing("Sessao"));
    // Blanks count as missing here although this address sends its values untrimmed: the check and
    // the sent text treat blanks differently.
    QTest::newRow("a field of blanks counts as missing")
        << documentRow({{"Documento", QStringLiteral(" \t ")}}) << error(missing("Documento"));
    // Relatorio is sent last, as r, but checked before Sessao, which is sent first. The order of
    // checking is therefore not the order of the keys.
    QTest::newRow("Relatorio and Sessao missing: Relatorio, the first in the order")
        << documentRow({{"Sessao", std::nullopt}, {"Relatorio", std::nullopt}})
        << error(missing("Relatorio"));
    // The server is checked before the fields, so its error hides the missing Relatorio.
    QTest::newRow("a bad server and missing fields: the server")
        << documentRow(
               {{"Servidor", QStringLiteral("http://relatorios.exemplo.pt")}, {"Relatorio", std::nullopt}})
        << error(kInvalidServer);
}

void TestDocumentPrint::documentAddress() {
    QFETCH(Row, row);
    QFETCH(QString, address);
    QCOMPARE(outcome([&] { return DocumentPrint::documentPrintUri(row); }), address);
}

void TestDocumentPrint::documentParametersInOrder() {
    const DocumentPrint::Parameters parameters =
        DocumentPrint::documentPrintParameters(documentRow({{"Servidor", std::nullopt}}));
    QStringList keys;
    for (const auto& parameter : parameters)
        keys.append(parameter.first);
    // QCOMPARE leaves the function when the lists differ, so the at(3) below is reached only when
    // seven keys, with d at index 3, are there.
    QCOMPARE(keys, QStringList({"s", "e", "t", "d", "p", "c", "r"}));
    // Without a server the parameters alone are still read.
    QCOMPARE(parameters.at(3).second, QStringLiteral("10001"));
}

void TestDocumentPrint::debtAddress_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("address");

    const QString server = QStringLiteral("https://relatorios.exemplo.pt/nv");
    // The leading m=debt is fixed and comes from no field of the row.
    QTest::newRow("keys in the order m, c, s, e, p, u, ent, i, f, moeda, morada")
        << debtRow() << server + kDebtQuery;
    QTest::newRow("a Morada of % is sent escaped")
        << debtRow({{"Morada", QStringLiteral("%")}})
        << server + QStringLiteral(
                        "?m=debt&c=PT&s=S-1&e=x&p=PT&u=solo&ent=C0001&i=2026-01-01&f=2026-12-31&moeda=EUR&"
                        "morada=%25");
    // replace() changes the string in place, so it works on a copy of the constant. "c=PT" occurs
    // once in the query; "p=PT" does not match it.
    QTest::newRow("no Codigo_Lingua sends c=EN")
        << debtRow({{"Codigo_Lingua", std::nullopt}})
        << server + QString(kDebtQuery).replace(QStringLiteral("c=PT"), QStringLiteral("c=EN"));
    // Trimming brings both fields back to the default values, so the unchanged query is expected.
    QTest::newRow("the fields are sent trimmed")
        << debtRow({{"Entidade", QStringLiteral("  C0001 ")}, {"Moeda", QStringLiteral(" EUR")}})
        << server + kDebtQuery;
    // The reverse of the document address: here the trailing blank of the language is kept and
    // sent as "+".
    QTest::newRow("the language goes as received")
        << debtRow({{"Codigo_Lingua", QStringLiteral("pt ")}})
        << server + QString(kDebtQuery).replace(QStringLiteral("c=PT"), QStringLiteral("c=pt+"));
    QTest::newRow("a document's fields are not needed")
        << debtRow({{"Relatorio", std::nullopt}, {"Documento", std::nullopt}}) << server + kDebtQuery;

    // One data row for each required field. Codigo_Lingua is left out because it falls back to EN,
    // and Servidor because it fails with the other message.
    for (const char* field : {"Sessao", "Empresa", "Pais", "Utilizador", "Entidade", "Data_Inicio",
                              "Data_Fim", "Moeda", "Morada"}) {
        QTest::addRow("missing %s", field)
            << debtRow({{QString::fromLatin1(field), std::nullopt}}) << error(missing(field));
    }
    // Sessao is blank rather than removed, so this also shows that blanks count as missing. It is
    // reported first, as s comes before ent.
    QTest::newRow("Entidade and Sessao missing: Sessao, the first in the order")
        << debtRow({{"Entidade", std::nullopt}, {"Sessao", QStringLiteral(" ")}}) << error(missing("Sessao"));
    // The server is refused for its "?x", before the missing Moeda is noticed.
    QTest::newRow("a bad server and missing fields: the server")
        << debtRow({{"Servidor", QStringLiteral("https://a.pt?x")}, {"Moeda", std::nullopt}})
        << error(kInvalidServer);
}

void TestDocumentPrint::debtAddress() {
    QFETCH(Row, row);
    QFETCH(QString, address);
    QCOMPARE(outcome([&] { return DocumentPrint::debtPrintUri(row); }), address);
}

void TestDocumentPrint::queryComponents_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("a blank becomes +") << "Rua do Sol 5"
                                       << "Rua+do+Sol+5";
    QTest::newRow("a plus is escaped") << "1+1"
                                       << "1%2B1";
    QTest::newRow("the query delimiters are escaped") << "a&b=c;d"
                                                      << "a%26b%3Dc%3Bd";
    QTest::newRow("percent, slash, question mark and hash are escaped") << "%/?#"
                                                                        << "%25%2F%3F%23";
    // These are the unreserved characters of a URI, the only ones that go through unchanged.
    QTest::newRow("letters, digits and -._~ stay") << "Az09-._~"
                                                   << "Az09-._~";
    QTest::newRow("other marks are escaped") << "*'(),!"
                                             << "%2A%27%28%29%2C%21";
    // One letter gives two escapes: "ç" is C3 A7 and "ã" is C3 A3 in UTF-8.
    QTest::newRow("accented letters as UTF-8") << "Conceição"
                                               << "Concei%C3%A7%C3%A3o";
    QTest::newRow("a line break is escaped") << "a\nb"
                                             << "a%0Ab";
}

void TestDocumentPrint::queryComponents() {
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(DocumentPrint::encodeQueryComponent(text), encoded);
}

void TestDocumentPrint::openPrintUri_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("systemOpens");
    QTest::addColumn<bool>("launched");
    QTest::addColumn<bool>("fails");

    QTest::newRow("an HTTPS address is opened")
        << "https://relatorios.exemplo.pt/nv?s=1&r=A4" << true << true << false;
    // The one case with both a launch and a failure: the address is accepted, but the launcher
    // answers false.
    QTest::newRow("the system cannot open it") << "https://relatorios.exemplo.pt/nv" << false << true << true;
    // In the refused cases the launcher would answer true, so the error can come only from the
    // check made before launching.
    QTest::newRow("plain HTTP is refused without launching")
        << "http://relatorios.exemplo.pt/nv" << true << false << true;
    QTest::newRow("a local file is refused") << "file:///etc/passwd" << true << false << true;
    QTest::newRow("a script address is refused") << "javascript:alert(1)" << true << false << true;
    QTest::newRow("another program's scheme is refused") << "mailto:a@b.pt" << true << false << true;
    QTest::newRow("an address without a host is refused") << "https:///nv" << true << false << true;
    QTest::newRow("user information is refused")
        << "https://u:p@relatorios.exemplo.pt/" << true << false << true;
    QTest::newRow("an empty address is refused") << "" << true << false << true;
}

void TestDocumentPrint::openPrintUri() {
    QFETCH(QString, address);
    QFETCH(bool, systemOpens);
    QFETCH(bool, launched);
    QFETCH(bool, fails);

    QList<QUrl> opened;
    // Records the address instead of starting a browser. It captures the list and the flag by
    // reference, so both must outlive the wait below.
    DocumentPrintNative::setLauncher([&](const QUrl& url) {
        opened.append(url);
        return systemOpens;
    });
    QString failure;
    // Both the call and the wait are inside the try block, so the error is caught whichever of
    // them throws it.
    try {
        TestSupport::waitFor(DocumentPrint::openPrintUri(QUrl(address)));
    } catch (const std::runtime_error& error) {
        // The message has accented letters, so its bytes are read as UTF-8 to match the literal
        // below.
        failure = QString::fromUtf8(error.what());
    }
    // Checked before first(), which needs a list that is not empty. It also catches a refused
    // address that was launched anyway.
    QCOMPARE(opened.size(), launched ? 1 : 0);
    if (launched)
        QCOMPARE(opened.first().toString(QUrl::FullyEncoded), address);
    // A refused address and a failed launch give the same message; an empty string stands for no
    // error.
    QCOMPARE(failure,
             fails ? QStringLiteral("Não foi possível abrir o navegador para a impressão.") : QString());
}

QTEST_MAIN(TestDocumentPrint)
#include "tst_document_print.moc"
