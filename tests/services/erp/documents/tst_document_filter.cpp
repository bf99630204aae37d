#include <QTest>

#include "models/lookup_value.h"
#include "services/erp/documents/document_filter.h"
#include "services/erp/documents/document_lookups.h"
#include "services/erp/documents/new_document.h"
#include "services/erp/erp_documents.h"

// Row is a column type in the tables of this file, and QFETCH can read it back just because the
// type is known to Qt's meta-type system.
Q_DECLARE_METATYPE(Row)

namespace {

Row row(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Row made;
    for (const auto& [key, value] : fields)
        made.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return made;
}

// Reducing a list to its codes lets one QCOMPARE check its members, their order and the absence of
// duplicates.
QStringList codes(const QList<LookupValue>& values) {
    QStringList list;
    for (const LookupValue& value : values)
        list.append(value.code);
    return list;
}

// The description repeats the code, so these lists suit tests that look at codes and not at
// descriptions.
QList<LookupValue> options(std::initializer_list<const char*> list) {
    QList<LookupValue> made;
    for (const char* code : list)
        made.append(LookupValue{QString::fromUtf8(code), QString::fromUtf8(code)});
    return made;
}

}  // namespace

// The documents filter and the new-document header without widgets: the type code rule,
// which types the bar accepts, how the choices settle, the customers, and the due date,
// address and type of a new document.
class TestDocumentFilter : public QObject {
    Q_OBJECT

private slots:
    void typeCode_data();
    void typeCode();
    void acceptsType_data();
    void acceptsType();
    void settledType_data();
    void settledType();
    void rowMatchesType();
    void entityEntries();
    void paymentDays_data();
    void paymentDays();
    void addDays_data();
    void addDays();
    void newDocumentType_data();
    void newDocumentType();
    void header();
    void lookupParse();
    void seriesRules();
};

void TestDocumentFilter::typeCode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("Factura") << "Factura" << "Fac";
    QTest::newRow("FATURA") << "FATURA" << "Fac";
    QTest::newRow("fatura with blanks") << "  fatura " << "Fac";
    QTest::newRow("Facturas stays") << "Facturas" << "Facturas";
    QTest::newRow("a longer text stays") << "Fatura recibo" << "Fatura recibo";
    QTest::newRow("<Todos>") << "<Todos>" << "";
    QTest::newRow("blank") << "  " << "";
    QTest::newRow("a code in its case") << " fac " << "fac";
}

void TestDocumentFilter::typeCode() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(ErpDocuments::typeCode(text), code);
}

void TestDocumentFilter::acceptsType_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("accepted");
    // The company is compared without regard to case, so "demo" belongs to the DEMO passed by the
    // test.
    QTest::newRow("Sim, Ativo 1, Receipt N, company in other case")
        << row({{"Tipo", "FT"}, {"Cliente", "Sim"}, {"Ativo", "1"}, {"Receipt", "N"}, {"Empresa", "demo"}}) << true;
    QTest::newRow("Recibo 1 rejects") << row({{"Tipo", "RC"}, {"Recibo", "1"}}) << false;
    // An absent flag does not count against a type, nor does an absent company; a row is refused
    // for what it says.
    QTest::newRow("no flags at all") << row({{"Tipo", "FT"}}) << true;
    QTest::newRow("another company's") << row({{"Tipo", "FT"}, {"Codigo_Empresa", "OUTRA"}}) << false;
    QTest::newRow("inactive") << row({{"Tipo", "FT"}, {"Activo", "0"}}) << false;
    // The spellings of a flag are tried in turn and a blank one is skipped, so the "no" in Active
    // decides. taxCells treats its name the other way round: there an empty Descricao wins.
    QTest::newRow("a blank Activo gives way to Active") << row({{"Activo", " "}, {"Active", "no"}}) << false;
    QTest::newRow("a supplier type") << row({{"Customer", "false"}}) << false;
    // Being a receipt is what refuses a type, so a "NÃO" here lets it through. Case and the accent
    // do not stop it from being read as a no.
    QTest::newRow("não is a no for receipts") << row({{"Recibo", "NÃO"}}) << true;
}

void TestDocumentFilter::acceptsType() {
    // The local variable row hides the helper row() for the rest of this function.
    QFETCH(Row, row);
    QFETCH(bool, accepted);
    QCOMPARE(DocumentFilter::acceptsType(row, QStringLiteral("DEMO")), accepted);
}

void TestDocumentFilter::settledType_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("shown");  // "-" for none
    // The two steps match differently. settledType ignores case, so "fac" is kept in its own
    // spelling because FAC is in the list; shownType wants the exact code, finds none and returns
    // no value.
    QTest::newRow("fac stays against FAC, the list shows no choice") << "fac" << "fac" << "-";
    QTest::newRow("an exact code") << "FT" << "FT" << "FT";
    QTest::newRow("a type no entry has: <Todos>") << "ZZ" << "<Todos>" << "<Todos>";
    QTest::newRow("<Todos> stays") << "<Todos>" << "<Todos>" << "<Todos>";
    // The text is turned into the code "Fac" first, which then matches FAC apart from case, so it
    // is kept but not shown as a choice.
    QTest::newRow("Factura is the code Fac") << "Factura" << "Fac" << "-";
}

void TestDocumentFilter::settledType() {
    QFETCH(QString, current);
    QFETCH(QString, settled);
    QFETCH(QString, shown);
    const QList<LookupValue> list = options({"<Todos>", "FT", "FAC"});
    QCOMPARE(DocumentFilter::settledType(current, list), settled);
    // shownType is given the expected settled code, so a failure in settledType does not change
    // what this comparison sees.
    QCOMPARE(DocumentFilter::shownType(settled, list).value_or(QStringLiteral("-")), shown);
}

void TestDocumentFilter::rowMatchesType() {
    // The row's text goes through the same reduction as the filter, so "Factura" in Tipo_Documento
    // equals the code "Fac".
    QVERIFY(ErpDocuments::rowMatchesType(row({{"Tipo_Documento", "Factura"}}), QStringLiteral("Fac")));
    QVERIFY(ErpDocuments::rowMatchesType(row({{"Tipo", "FAC"}}), QStringLiteral("fac")));
    QVERIFY(!ErpDocuments::rowMatchesType(row({{"Tipo", "NC"}}), QStringLiteral("FT")));
    QVERIFY(ErpDocuments::rowMatchesType(row({{"Tipo", "NC"}}), QStringLiteral("<Todos>")));
    // XX is not among the options, so the description written into the row falls back to the code.
    const QList<Row> page = ErpDocuments::listPage({row({{"Tipo", "XX"}})}, QStringLiteral("<Todos>"),
                                                   options({"<Todos>", "FT"}));
    QCOMPARE(page.first().value(u"Descricao_Tipo_Documento"), QStringLiteral("XX"));
    const Row cleared = ErpDocuments::listFields(QString(), QStringLiteral("<Todos>"), QStringLiteral("<Todos>"));
    QCOMPARE(cleared.value(u"Ver"), QStringLiteral("<Todos>"));
    QCOMPARE(cleared.value(u"Entidade"), QString());
}

void TestDocumentFilter::entityEntries() {
    // The code comes from Entidade or else from Codigo. The second row keeps its place despite a
    // blank name, but the third has no code and gives no entry.
    const QList<Row> rows = {row({{"Entidade", "C0001"}, {"Nome", "Ana Silva"}}), row({{"Codigo", "C0002"}, {"Nome", " "}}),
                             row({{"Nome", "sem código"}})};
    QList<LookupValue> entries = DocumentFilter::entityEntries(rows, QString(), QString());
    QCOMPARE(codes(entries), (QStringList{"C0001", "C0002"}));
    QCOMPARE(entries.at(1).description, QStringLiteral("Sem descrição"));
    // A current customer that is not in the rows is put first, with its code trimmed, so the
    // selection remains available in the list. Without a name the code serves as the description.
    entries = DocumentFilter::entityEntries(rows, QStringLiteral(" C0009 "), QStringLiteral("Rui Gomes"));
    QCOMPARE(codes(entries), (QStringList{"C0009", "C0001", "C0002"}));
    QCOMPARE(entries.first().description, QStringLiteral("Rui Gomes"));
    QCOMPARE(DocumentFilter::entityEntries(rows, QStringLiteral("C0009"), QString()).first().description,
             QStringLiteral("C0009"));
    // C0001 is already in the rows, so nothing is added and the size stays 2.
    QCOMPARE(DocumentFilter::entityEntries(rows, QStringLiteral("C0001"), QStringLiteral("x")).size(), 2);

    const auto [code, name] = DocumentFilter::pickedEntity(row({{"Entidade", "C0003"}, {"Descricao", "Loja"}}));
    QCOMPARE(code, QStringLiteral("C0003"));
    QCOMPARE(name, QStringLiteral("Loja"));
    // With no name given, the trimmed code fills both name and view, and a row holding the code as
    // Entidade is supplied, so the dereference below has something to read.
    const DocumentFilter::Entity chosen = DocumentFilter::chosen(QStringLiteral(" C0003 "), QString());
    QCOMPARE(chosen.name, QStringLiteral("C0003"));
    QCOMPARE(chosen.view, QStringLiteral("C0003"));
    QCOMPARE(chosen.row->value(u"Entidade"), QStringLiteral("C0003"));
}

void TestDocumentFilter::paymentDays_data() {
    QTest::addColumn<Row>("details");
    QTest::addColumn<int>("days");
    QTest::newRow("Prazo_Dias 30, no Dias") << row({{"Prazo_Dias", "30"}}) << 30;
    // A negative or unreadable entry is passed over and the search goes on with the other keys,
    // instead of ending with 0.
    QTest::newRow("Dias -1 skipped for Dias_Vencimento 15") << row({{"Dias", "-1"}, {"Dias_Vencimento", "15"}}) << 15;
    // The fraction is cut off: rounding 45,5 would give 46.
    QTest::newRow("45,5 gives 45") << row({{"Dias", "45,5"}}) << 45;
    QTest::newRow("abc skipped") << row({{"Dias", "abc"}, {"Prazo_Pagamento_Dias", "7"}}) << 7;
    QTest::newRow("none: 0") << Row() << 0;
}

void TestDocumentFilter::paymentDays() {
    QFETCH(Row, details);
    QFETCH(int, days);
    QCOMPARE(NewDocument::paymentDays(details), days);
}

void TestDocumentFilter::addDays_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");
    // February 2024 has 29 days: nine days lead from the 20th to the 29th and the tenth to 1
    // March.
    QTest::newRow("across a month end") << "2024-02-20" << 10 << "2024-03-01";
    QTest::newRow("onto a leap day") << "2024-02-28" << 1 << "2024-02-29";
    // The base becomes the 14 March 2025 passed by the test, and two days later is the 16th.
    QTest::newRow("unreadable: from today") << "ontem" << 2 << "2025-03-16";
}

void TestDocumentFilter::addDays() {
    QFETCH(QString, date);
    QFETCH(int, days);
    QFETCH(QString, expected);
    QCOMPARE(NewDocument::addDays(date, days, QDate(2025, 3, 14)), expected);
}

void TestDocumentFilter::newDocumentType_data() {
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("<Todos>: the first real type") << "<Todos>" << "FT";
    QTest::newRow("a chosen type") << "NC" << "NC";
    QTest::newRow("Fatura: Fac") << "Fatura" << "Fac";
}

void TestDocumentFilter::newDocumentType() {
    QFETCH(QString, typeText);
    QFETCH(QString, expected);
    QCOMPARE(NewDocument::typeCode(typeText, options({"<Todos>", " ", "FT", "NC"})), expected);
    // With no real type in the list the result is empty, so a caller has to be ready for a header
    // without a type.
    QCOMPARE(NewDocument::typeCode(QStringLiteral("<Todos>"), options({"<Todos>"})), QString());
}

void TestDocumentFilter::header() {
    NewDocument::Parts parts;
    parts.code = QStringLiteral("C0007");
    parts.chosenName = QStringLiteral("<Todos>");
    parts.details = row({{"Nome", " "}, {"Descricao", "Cafés Lusitana"}, {"NIF", "509999990"}, {"Prazo_Dias", "30"},
                         {"Morada_Default", "2"}});
    // Has to be set before header() is called, which takes the code from parts. With no address
    // rows the Morada_Default of the details is used, here "2".
    parts.address = NewDocument::addressCode({}, parts.details);
    parts.type = QStringLiteral("FT");
    parts.series = QStringLiteral("B");
    parts.today = QDate(2025, 1, 31);
    const Row header = NewDocument::header(parts);
    // The order of the keys is compared too, so a field moved or added in NewDocument::header must
    // be moved or added here.
    QCOMPARE(header.keys(),
             (QStringList{"Estado", "Entidade", "Nome", "Cliente", "Contribuinte", "Morada", "Codigo_Morada", "Tipo",
                          "Tipo_Documento", "Serie", "Moeda", "DescontoGeral1", "DescontoGeral2", "Data",
                          "Data_Documento", "Data_Vencimento"}));
    QCOMPARE(header.value(u"Estado"), QStringLiteral("Novo"));
    QCOMPARE(header.value(u"Nome"), QStringLiteral("Cafés Lusitana"));
    QCOMPARE(header.value(u"Contribuinte"), QStringLiteral("509999990"));
    QCOMPARE(header.value(u"Morada"), QStringLiteral("2"));
    QCOMPARE(header.value(u"DescontoGeral1"), QStringLiteral("0.00"));
    // 31 January 2025 plus the 30 days of Prazo_Dias: 28 days lead to 28 February and two more to
    // 2 March.
    QCOMPARE(header.value(u"Data_Vencimento"), QStringLiteral("2025-03-02"));
    // An address row goes before the default of the details: its blank Codigo_Morada is skipped
    // and its Codigo 7 wins over "2".
    QCOMPARE(NewDocument::addressCode({row({{"Codigo_Morada", " "}, {"Codigo", "7"}})}, parts.details),
             QStringLiteral("7"));
}

void TestDocumentFilter::lookupParse() {
    // Codes are compared without regard to case and the first one wins, so "ft" is dropped and
    // "Fatura" kept. A row with a blank code is left out; a blank description gets a fixed text
    // instead.
    const QList<LookupValue> types = DocumentLookups::parse(
        {row({{"Tipo", "FT"}, {"Descricao", "Fatura"}}), row({{"Tipo", "ft"}, {"Descricao", "outra"}}),
         row({{"Tipo", " "}, {"Descricao", "sem código"}}), row({{"Codigo", "NC"}, {"Descricao", " "}})},
        {QStringLiteral("Tipo"), QStringLiteral("Codigo")}, {QStringLiteral("Descricao")});
    QCOMPARE(codes(types), (QStringList{"FT", "NC"}));
    QCOMPARE(types.first().description, QStringLiteral("Fatura"));
    QCOMPARE(types.at(1).description, QStringLiteral("Sem descrição"));
    // A code that the list lacks is trimmed and added at the end, unlike entityEntries, which puts
    // the current customer first.
    const QList<LookupValue> shown = DocumentLookups::withCurrent(types, QStringLiteral(" XX "));
    QCOMPARE(codes(shown), (QStringList{"FT", "NC", "XX"}));
    QCOMPARE(DocumentLookups::describe(types, QStringLiteral("XX")), QStringLiteral("Sem descrição"));
    // "nc" does find its entry, but that entry carries the same text as an unknown code. The next
    // line is the one that shows that case is ignored.
    QCOMPARE(DocumentLookups::describe(types, QStringLiteral("nc")), QStringLiteral("Sem descrição"));
    QCOMPARE(DocumentLookups::describe(types, QStringLiteral("ft")), QStringLiteral("Fatura"));

    QCOMPARE(DocumentLookups::requests(QStringLiteral(" FT ")).size(), 20);
    QCOMPARE(DocumentLookups::requests(QStringLiteral(" FT ")).at(2).text, QStringLiteral("FT"));
    // Answers are matched to requests by position, so this list needs the 20 places that
    // requests() fills. Reordering the requests means changing the indexes used below.
    QList<QList<Row>> answers(20);
    // Kind is compared with its case: "account" is left out and "Account" kept, so CX is the sole
    // account.
    answers[4] = {row({{"Kind", "account"}, {"Codigo", "X"}}), row({{"Kind", "Account"}, {"Codigo", "CX"}})};
    // A blank Cabecalho gives way to Nome for the company header.
    answers[19] = {row({{"Cabecalho", " "}, {"Nome", "Norvane"}})};
    const DocumentLookups::Lists lists = DocumentLookups::listsOf(answers, QStringLiteral("FT"));
    QCOMPARE(codes(lists.accounts), QStringList{"CX"});
    QCOMPARE(lists.companyHeader, QStringLiteral("Norvane"));
    // The lists remember the type they were loaded for. The comparison trims and ignores case, so
    // " ft" still applies, while NC would need its own series.
    QVERIFY(DocumentLookups::seriesApply(lists, QStringLiteral(" ft")));
    QVERIFY(!DocumentLookups::seriesApply(lists, QStringLiteral("NC")));
}

void TestDocumentFilter::seriesRules() {
    const QList<LookupValue> series = options({"A", "B"});
    // A match that differs in case keeps the current spelling, "a". The "-" stands for no value,
    // which keeps it apart from a real series.
    QCOMPARE(DocumentLookups::seriesAfterTypeChange(QStringLiteral("a"), series).value_or("-"), QStringLiteral("a"));
    QCOMPARE(DocumentLookups::seriesAfterTypeChange(QStringLiteral("Z"), series).value_or("-"), QStringLiteral("A"));
    // With an empty list there is nothing to fall back to, so no series is proposed.
    QCOMPARE(DocumentLookups::seriesAfterTypeChange(QStringLiteral("Z"), {}).value_or("-"), QStringLiteral("-"));
    QCOMPARE(DocumentLookups::seriesAfterLoad(QStringLiteral(" "), series).value_or("-"), QStringLiteral("A"));
    // After a load, no value means that the series already set is to be left alone;
    // seriesAfterTypeChange returns the kept series instead.
    QCOMPARE(DocumentLookups::seriesAfterLoad(QStringLiteral("B"), series).value_or("-"), QStringLiteral("-"));
}

// A QCoreApplication is enough, since no widget is created. The .moc include must stay at the end,
// after the class it completes.
QTEST_GUILESS_MAIN(TestDocumentFilter)
#include "tst_document_filter.moc"
