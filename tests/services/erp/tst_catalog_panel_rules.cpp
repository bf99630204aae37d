/*
 * Checks the rules of the article panels as plain functions of rows and texts, with no service or
 * connection involved. The larger tests are table driven: a function ending in _data lists the
 * cases and its partner runs once for each. An editor's entry goes through a check that gives
 * either an error text or the row to send. After a write or delete the reloaded rows are held
 * against that row, and an empty message means confirmed. Numbers are sent with a decimal point
 * and shown with a decimal comma. The expected messages are the exact Portuguese texts, so a new
 * wording in the rules must be repeated here.
 */
#include <QTest>

#include "services/erp/catalog/catalog_industry_rules.h"
#include "services/erp/catalog/catalog_language_rules.h"
#include "services/erp/catalog/catalog_link_rules.h"
#include "services/erp/catalog/catalog_price_rules.h"

// Lets rows and lists of rows stand as columns of test data, which QtTest stores by their meta
// type.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)

namespace {

// Builds an entry in one expression for the data tables. Dates and weekdays default to empty, so a
// case that leaves them out also tests what the type demands: "S" without dates is refused, "Q"
// without them is not.
CatalogPriceEntry entry(const QString& type, const QString& start, const QString& end, const QString& price,
                        const QString& discount, const QString& from = {}, const QString& to = {},
                        QSet<QString> days = {}) {
    CatalogPriceEntry made;
    made.type = type;
    made.start = start;
    made.end = end;
    made.price = price;
    made.discount = discount;
    made.dateStart = from;
    made.dateEnd = to;
    made.days = std::move(days);
    return made;
}

}  // namespace

// Placed after the anonymous namespace because the macro specialises a Qt template and cannot
// stand inside another namespace.
Q_DECLARE_METATYPE(CatalogPriceEntry)

// The rules of the article panels: paging, number display, the price editor's checks
// and result, the line editors' checks and every read-back confirmation.
class TestCatalogPanelRules : public QObject {
    Q_OBJECT

private slots:
    void paging_data();
    void paging();
    void numberDisplay_data();
    void numberDisplay();
    void newPriceDefaults_data();
    void newPriceDefaults();
    void priceChecks_data();
    void priceChecks();
    void priceResult_data();
    void priceResult();
    void priceTable();
    void priceWriteConfirmed_data();
    void priceWriteConfirmed();
    void deleteConfirmed_data();
    void deleteConfirmed();
    void lineChecks_data();
    void lineChecks();
    void linkRows();
    void languageRows();
    void requests();
};

// Pages count from 0, and a size of -1 puts all rows on one page. With 25 rows by 10 the pages are
// 0, 1 and 2, and the last one holds rows 20 to 24.
void TestCatalogPanelRules::paging_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<int>("shownPage");
    QTest::addColumn<int>("shownRows");

    QTest::newRow("no rows, all: one empty page") << 0 << 0 << -1 << 0 << 0 << 0;
    QTest::newRow("25 rows by 10: the third page has 5") << 25 << 2 << 10 << 2 << 2 << 5;
    // 12 rows by 10 give pages 0 and 1, so a request for page 5 is brought back to page 1 with its
    // 2 rows instead of showing nothing.
    QTest::newRow("a page beyond the last shows the last") << 12 << 5 << 10 << 1 << 1 << 2;
    QTest::newRow("all on one page") << 60 << 3 << -1 << 0 << 0 << 60;
}

void TestCatalogPanelRules::paging() {
    QFETCH(int, rows);
    QFETCH(int, page);
    QFETCH(int, size);
    QFETCH(int, lastPage);
    QFETCH(int, shownPage);
    QFETCH(int, shownRows);
    QList<Row> passing;
    // Each row carries its own index, so the first row shown tells where the page was cut.
    for (int i = 0; i < rows; ++i)
        passing.append(Row{{"N", QString::number(i)}});
    const CatalogPanelPage shown = CatalogPanelPage::of(passing, page, size);
    QCOMPARE(shown.lastPage, lastPage);
    QCOMPARE(shown.shownPage, shownPage);
    QCOMPARE(shown.rows.size(), shownRows);
    // Page 2 by 10 must begin with row 20. With all rows on one page the shown page is 0, so the
    // first row must be row 0.
    if (shownRows > 0)
        QCOMPARE(shown.rows.first().value(u"N"), QString::number(shownPage * shown.effectiveSize));
}

// Both a point and a comma are read as the decimal mark, and the text comes out with a comma,
// padded or rounded to the given decimals and never grouped.
void TestCatalogPanelRules::numberDisplay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    QTest::newRow("quantity 2.5 with three decimals") << "2.5" << 3 << "2,500";
    QTest::newRow("cost 2,5 with two") << "2,5" << 2 << "2,50";
    QTest::newRow("subtotal rounds") << "12.3456" << 2 << "12,35";
    QTest::newRow("component quantity 2") << "2" << 5 << "2,00000";
    // A text that is no number is shown rather than replaced by zero; only the blanks around it
    // go.
    QTest::newRow("not a number as it came") << " n/d " << 2 << "n/d";
    QTest::newRow("no grouping") << "1234567.5" << 2 << "1234567,50";
    // When both marks occur, the points are taken as grouping and the comma as the decimal mark:
    // "1.234,56" is 1234.56, not 1.234.
    QTest::newRow("grouped with a decimal comma") << "1.234,56" << 2 << "1234,56";
    QTest::newRow("a price stored with a point beside one with a comma") << "15.67" << 2 << "15,67";
}

void TestCatalogPanelRules::numberDisplay() {
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    QCOMPARE(CatalogPanelRules::number(text, decimals), shown);
}

// Start, end and discount that each price type proposes for a new price. "S" has no range, so both
// ends read "n/a", and it alone starts with a discount, 30.
void TestCatalogPanelRules::newPriceDefaults_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("discount");
    QTest::newRow("Q") << "Q" << "1" << "50" << "0";
    QTest::newRow("C") << "C" << "0" << "0" << "0";
    QTest::newRow("H") << "H" << "16:00" << "18:00" << "0";
    QTest::newRow("B") << "B" << "1" << "10" << "0";
    QTest::newRow("P") << "P" << "2" << "1" << "0";
    QTest::newRow("S") << "S" << "n/a" << "n/a" << "30";
}

void TestCatalogPanelRules::newPriceDefaults() {
    QFETCH(QString, type);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, discount);
    CatalogPriceEntry opened = CatalogPriceRules::open(std::nullopt);
    QCOMPARE(opened.type, QStringLiteral("Q"));
    // Filled in beforehand so that the last two checks prove applyType clears the dates and
    // weekdays left over from another type.
    opened.dateStart = QStringLiteral("2025-01-01");
    opened.days = {QStringLiteral("1")};
    const CatalogPriceEntry applied = CatalogPriceRules::applyType(opened, type, true);
    QCOMPARE(applied.start, start);
    QCOMPARE(applied.end, end);
    QCOMPARE(applied.price, QStringLiteral("0"));
    QCOMPARE(applied.discount, discount);
    QVERIFY(applied.dateStart.isEmpty());
    QVERIFY(applied.days.isEmpty());
}

// The number in a case name is the place of the check. Only one error is returned, so a case fills
// in whatever the other checks ask for, leaving one thing wrong. An empty error means the entry
// passes.
void TestCatalogPanelRules::priceChecks_data() {
    QTest::addColumn<CatalogPriceEntry>("entry");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("error");

    const QList<Row> none;
    const QString dated = QStringLiteral("Indique Data início e Data fim em AAAA-MM-DD.");
    QTest::newRow("1: empty start") << entry("Q", "", "5", "1", "0") << true << none << "Indique Início e Fim.";
    QTest::newRow("1: start of 19 characters")
        << entry("P", "1234567890123456789", "1", "0", "0", "2025-01-01", "2025-01-02") << true << none
        << "Indique Início e Fim.";
    // "Q" and "B" take whole quantities only: "1.5" is refused, while the sign in "+1" is accepted
    // in the next case.
    QTest::newRow("2: Q with a decimal start") << entry("Q", "1.5", "5", "1", "0") << true << none
                                               << "Início e Fim devem ser quantidades inteiras.";
    QTest::newRow("2: B with a signed start passes") << entry("B", "+1", "5", "1", "0") << true << none << "";
    // Dates and a weekday are given, so the end time is the only fault: the last valid time of a
    // day is 23:59, and "24:00" is refused.
    QTest::newRow("3: H ending 24:00")
        << entry("H", "16:00", "24:00", "1", "0", "2025-01-01", "2025-01-02", {"1"}) << true << none
        << "Indique horas válidas em HH:MM.";
    QTest::newRow("3: H 09:05 to 18:00 passes")
        << entry("H", "09:05", "18:00", "1", "0", "2025-01-01", "2025-01-02", {"1"}) << true << none << "";
    QTest::newRow("4: a negative price is refused") << entry("Q", "1", "5", "-12,50", "0") << true << none
                                                    << "O preço deve ser um número válido.";
    // Ten digits, the point and two decimals make 13 characters, which is refused for its length
    // although it is a proper number.
    QTest::newRow("4: 13 characters") << entry("Q", "1", "5", "1234567890.12", "0") << true << none
                                      << "O preço deve ser um número válido.";
    // The blank is a grouping mark here, so "1 234,5" is read as 1234.5; priceResult shows the
    // text that is then sent.
    QTest::newRow("4: a blank inside and a comma pass") << entry("Q", "1", "5", "1 234,5", "0") << true << none << "";
    QTest::newRow("4: grouped with points and a comma passes") << entry("Q", "1", "5", "1.234,56", "0") << true
                                                               << none << "";
    // A general number parser would take "1e5" as 100000, so the check has to look at the form of
    // the text as well.
    QTest::newRow("4: an exponent is refused") << entry("Q", "1", "5", "1e5", "0") << true << none
                                               << "O preço deve ser um número válido.";
    // The point in "1.5,2" would have to group thousands, but only one digit stands between it and
    // the comma.
    QTest::newRow("4: a broken group is refused") << entry("Q", "1", "5", "1.5,2", "0") << true << none
                                                  << "O preço deve ser um número válido.";
    // The upper limit is included: 100 passes and 100.01 does not. The price is 0 in these cases,
    // so the rule against giving both a price and a discount stays out of play.
    QTest::newRow("5: discount 100 passes") << entry("Q", "1", "5", "0", "100") << true << none << "";
    QTest::newRow("5: discount 100.01") << entry("Q", "1", "5", "0", "100.01") << true << none
                                        << "O desconto deve estar entre 0 e 100.";
    QTest::newRow("5: discount 1000") << entry("Q", "1", "5", "0", "1000") << true << none
                                      << "O desconto deve estar entre 0 e 100.";
    QTest::newRow("price and discount together are refused") << entry("C", "0", "0", "5", "10") << true << none
                                                             << "Indique o preço ou o desconto, não os dois.";
    // The form alone is not enough: "2025-02-30" is well formed but is no day of the calendar. The
    // next case, "2025-1-1", is a real day without the leading zeros and is refused too.
    QTest::newRow("6: the 30th of February")
        << entry("C", "0", "0", "5", "0", "2025-02-30", "") << true << none << "As datas devem estar em AAAA-MM-DD.";
    QTest::newRow("6: checked for Q too") << entry("Q", "1", "5", "1", "0", "2025-1-1", "") << true << none
                                          << "As datas devem estar em AAAA-MM-DD.";
    // Unlike "C" or "Q", type "S" needs both dates, so leaving them empty is an error of its own
    // with its own text.
    QTest::newRow("7: S without dates") << entry("S", "n/a", "n/a", "0", "30") << true << none << dated;
    QTest::newRow("8: H without a weekday")
        << entry("H", "16:00", "18:00", "1", "0", "2025-01-01", "2025-01-02") << true << none
        << "Indique pelo menos um dia da semana.";
    // An article keeps one type of price: a single "Q" row already there is enough to refuse a
    // "B".
    QTest::newRow("9: B next to Q prices") << entry("B", "1", "5", "1", "0") << true
                                           << QList<Row>{Row{{"Tipo", "Q"}, {"Inicio", "1"}}}
                                           << "Não é permitido misturar tipos de preço na mesma referência.";
    // The row has neither type nor the same start, so the refusal comes from the missing type,
    // which is not treated as matching "Q".
    QTest::newRow("9: a row without a type counts as another")
        << entry("Q", "1", "5", "1", "0") << true << QList<Row>{Row{{"Inicio", "9"}}}
        << "Não é permitido misturar tipos de preço na mesma referência.";
    QTest::newRow("10: same type, same start") << entry("Q", "1", "5", "1", "0") << true
                                               << QList<Row>{Row{{"Tipo", "Q"}, {"Inicio", "1"}}}
                                               << "Já existe um preço deste tipo com o mesmo início.";
    // The same row as above is accepted on a change, because the price being changed is itself
    // among the loaded rows.
    QTest::newRow("10: not checked on a change") << entry("Q", "1", "5", "1", "0") << false
                                                 << QList<Row>{Row{{"Tipo", "Q"}, {"Inicio", "1"}}} << "";
}

void TestCatalogPanelRules::priceChecks() {
    QFETCH(CatalogPriceEntry, entry);
    QFETCH(bool, isNew);
    QFETCH(QList<Row>, rows);
    QFETCH(QString, error);
    // The presence of an original row is what tells check that a price is being changed; for a new
    // one it is absent.
    const std::optional<Row> row = isNew ? std::nullopt : std::optional<Row>(Row{{"Tipo", entry.type}});
    QCOMPARE(CatalogPriceRules::check(entry, row, rows).error, error);
}

// The row that check builds from an accepted entry. All eight fields are present, empty ones
// included; "Data" joins them only on a change.
void TestCatalogPanelRules::priceResult_data() {
    QTest::addColumn<CatalogPriceEntry>("entry");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<Row>("result");

    QTest::newRow("C with a discount and no price")
        << entry("C", "0", "0", "0", "10", "2025-01-01", "") << true
        << Row{{"Tipo", "C"}, {"Inicio", "0"}, {"Fim", "0"}, {"Preco_Venda", "0"}, {"Desconto", "10"},
               {"Data_Inicio", "2025-01-01"}, {"Data_Fim", ""}, {"Dia", ""}};
    // Blanks around the start go, "1 234,5" becomes "1234.5", and a discount left empty is sent as
    // "0".
    QTest::newRow("Q drops its dates, the price read with a point")
        << entry("Q", " 1 ", "50", "1 234,5", "", "", "") << true
        << Row{{"Tipo", "Q"}, {"Inicio", "1"}, {"Fim", "50"}, {"Preco_Venda", "1234.5"}, {"Desconto", "0"},
               {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""}};
    // Price 2 and discount 5 are both given, yet there is no error: for "H" the discount is set to
    // "0". The weekdays come from an unordered set, so they are sorted to give the same text,
    // "1,5", each time.
    QTest::newRow("H sends no discount and its days in order")
        << entry("H", "16:00", "18:00", "2", "5", "2025-01-01", "2025-02-01", {"5", "1"}) << true
        << Row{{"Tipo", "H"}, {"Inicio", "16:00"}, {"Fim", "18:00"}, {"Preco_Venda", "2"}, {"Desconto", "0"},
               {"Data_Inicio", "2025-01-01"}, {"Data_Fim", "2025-02-01"}, {"Dia", "1,5"}};
    // The mirror of "H": the price of 9 is replaced by "0" and the discount of 30 stays. "Data" is
    // taken from the original row, since the entry has no such field.
    QTest::newRow("S sends no price; a change echoes Data")
        << entry("S", "n/a", "n/a", "9", "30", "2025-01-01", "2025-02-01") << false
        << Row{{"Tipo", "S"}, {"Inicio", "n/a"}, {"Fim", "n/a"}, {"Preco_Venda", "0"}, {"Desconto", "30"},
               {"Data_Inicio", "2025-01-01"}, {"Data_Fim", "2025-02-01"}, {"Dia", ""}, {"Data", "2024-12-01"}};
}

void TestCatalogPanelRules::priceResult() {
    QFETCH(CatalogPriceEntry, entry);
    QFETCH(bool, isNew);
    QFETCH(Row, result);
    const std::optional<Row> row =
        isNew ? std::nullopt : std::optional<Row>(Row{{"Tipo", entry.type}, {"Data", "2024-12-01"}});
    const CatalogPriceCheck checked = CatalogPriceRules::check(entry, row, {});
    // Must hold before the result is compared. An empty and a null QString count as equal, so
    // either one means no error.
    QCOMPARE(checked.error, QString());
    QCOMPARE(checked.result, result);
}

void TestCatalogPanelRules::priceTable() {
    const CatalogPriceRules rules;
    // Type "X" is not one of the editor's types, so the first column falls back on the row's own
    // description. The weekdays are split at a semicolon here, although they are sent with a
    // comma.
    const Row row{{"Tipo", "X"}, {"Descricao", "Especial"}, {"Preco_Venda", "12.5"}, {"Dia", "2;5"}};
    const QList<CatalogPanelColumn> columns = rules.columns();
    QCOMPARE(columns.at(0).text(row), QStringLiteral("Especial"));
    QCOMPARE(columns.at(4).text(row), QStringLiteral("12,50"));
    QCOMPARE(columns.at(8).text(row), QStringLiteral("Terça, Sexta"));
    const CatalogPriceEntry opened = CatalogPriceRules::open(row);
    QCOMPARE(opened.days, (QSet<QString>{"2", "5"}));
    // The filter ignores case and outer blanks and looks at the shown weekday: "sexta" finds day
    // 5. The price is not searched, so "12" does not find 12,50.
    QVERIFY(rules.passes(row, QStringLiteral(" sexta ")));
    QVERIFY(!rules.passes(row, QStringLiteral("12")));
}

// A write is judged from the reloaded rows alone. A row that is not there gives one message; a
// changed price that is there with other amounts gives another.
void TestCatalogPanelRules::priceWriteConfirmed_data() {
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QList<Row>>("reloaded");
    QTest::addColumn<QString>("message");

    const QString missing = QStringLiteral("A gravação não foi confirmada pelo servidor.");
    const QString changed = QStringLiteral("A alteração não foi confirmada pelo servidor.");
    // The type and start are the same in each reloaded row, so the cases differ only in the two
    // amounts, or in having no row at all.
    const auto stored = [](const char* price, const char* discount) {
        return QList<Row>{Row{{"Tipo", "Q"}, {"Inicio", "1"}, {"Preco_Venda", price}, {"Desconto", discount}}};
    };
    QTest::newRow("create: found") << true << stored("9", "0") << "";
    QTest::newRow("create: missing") << true << QList<Row>{} << missing;
    QTest::newRow("update: same texts") << false << stored("12.50", "0") << "";
    // Amounts are compared as numbers, so "12.500" confirms "12.50" and "0.0" confirms "0".
    QTest::newRow("update: 12.500 for 12.50") << false << stored("12.500", "0.0") << "";
    QTest::newRow("update: another price") << false << stored("13", "0") << changed;
    QTest::newRow("update: missing") << false << QList<Row>{} << missing;
    // If unreadable texts were both taken as zero, "abc" would confirm "xyz"; texts that are no
    // numbers must be equal as they stand.
    QTest::newRow("update: two values that are no numbers") << false << stored("abc", "0") << changed;
}

void TestCatalogPanelRules::priceWriteConfirmed() {
    QFETCH(bool, isNew);
    QFETCH(QList<Row>, reloaded);
    QFETCH(QString, message);
    const Row sent{{"Tipo", "Q"}, {"Inicio", "1"}, {"Preco_Venda", isNew ? "9" : "12.50"}, {"Desconto", "0"}};
    Row written = sent;
    // Only this case sends a price that is no number. It is picked by its tag, so renaming the
    // data row means renaming it here as well.
    if (QTest::currentDataTag() == QByteArray("update: two values that are no numbers"))
        written.insert(QStringLiteral("Preco_Venda"), QStringLiteral("xyz"));
    QCOMPARE(CatalogPriceRules().confirmWrite(reloaded, written, isNew), message);
}

// A delete is confirmed when no reloaded row has the same key. The key differs by panel: type and
// start for a price, the linked reference for a line, language and entity for a translation.
void TestCatalogPanelRules::deleteConfirmed_data() {
    QTest::addColumn<int>("panel");  // 0 prices, 1 industry, 2 component, 3 compatible, 4 language
    QTest::addColumn<Row>("deleted");
    QTest::addColumn<QList<Row>>("reloaded");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("price gone") << 0 << Row{{"Tipo", "Q"}, {"Inicio", "1"}}
                                << QList<Row>{Row{{"Tipo", "Q"}, {"Inicio", "2"}}} << true;
    // The key is compared without outer blanks, so a stored " 1 " is still the price that starts
    // at "1".
    QTest::newRow("price still there") << 0 << Row{{"Tipo", "Q"}, {"Inicio", "1"}}
                                       << QList<Row>{Row{{"Tipo", "Q"}, {"Inicio", " 1 "}}} << false;
    QTest::newRow("line still there") << 1 << Row{{"Referencia_Industria", "ART002"}}
                                      << QList<Row>{Row{{"Referencia_Industria", "ART002"}}} << false;
    QTest::newRow("component gone") << 2 << Row{{"Referencia_Componente", "ART002"}} << QList<Row>{} << true;
    QTest::newRow("compatible still there") << 3 << Row{{"Referencia_Compativeis", "ART003"}}
                                            << QList<Row>{Row{{"Referencia_Compativeis", "ART003"}}} << false;
    // Both rows are in "EN", so a comparison by language alone would wrongly report the
    // translation for "C0001" as still there.
    QTest::newRow("translation of one entity gone, the other stays")
        << 4 << Row{{"Codigo_Lingua", "EN"}, {"Entidade", "C0001"}}
        << QList<Row>{Row{{"Codigo_Lingua", "EN"}, {"Entidade", "%"}}} << true;
    QTest::newRow("translation still there") << 4 << Row{{"Codigo_Lingua", "EN"}, {"Entidade", "%"}}
                                             << QList<Row>{Row{{"Codigo_Lingua", "EN"}, {"Entidade", "%"}}} << false;
}

void TestCatalogPanelRules::deleteConfirmed() {
    QFETCH(int, panel);
    QFETCH(Row, deleted);
    QFETCH(QList<Row>, reloaded);
    QFETCH(bool, confirmed);
    // The panels share confirmDelete through their base class, so one body serves all five; the
    // test needs only the number from the data row.
    std::unique_ptr<CatalogPanelRules> rules;
    switch (panel) {
        case 0: rules = std::make_unique<CatalogPriceRules>(); break;
        case 1: rules = std::make_unique<CatalogIndustryRules>(); break;
        case 2: rules = std::make_unique<CatalogLinkRules>(CatalogLinkKind::component); break;
        case 3: rules = std::make_unique<CatalogLinkRules>(CatalogLinkKind::compatible); break;
        default: rules = std::make_unique<CatalogLanguageRules>(); break;
    }
    QCOMPARE(rules->confirmDelete(reloaded, deleted).isEmpty(), confirmed);
    if (!confirmed)
        QCOMPARE(rules->confirmDelete(reloaded, deleted), QStringLiteral("A eliminação não foi confirmada pelo servidor."));
}

// A problem with the chosen article comes back as an error text; a problem with a number comes
// back as the name of its field. "sent" is filled only where the line is accepted.
void TestCatalogPanelRules::lineChecks_data() {
    QTest::addColumn<int>("panel");  // 1 industry, 2 component
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("invalid");
    QTest::addColumn<QString>("sent");

    QTest::newRow("industry: 1,5 sent as 1.5") << 1 << "ART002" << "Quantidade" << "1,5" << "" << "" << "1.5";
    // The limits on digits belong to the field and the panel: five decimals are too many for this
    // width, and five integer digits are too many for the factor below.
    QTest::newRow("industry: five decimals of a width") << 1 << "ART002" << "Largura" << "0,12345" << "" << "Largura"
                                                        << "";
    QTest::newRow("industry: five integer digits of a factor") << 1 << "ART002" << "Factor" << "12345" << ""
                                                               << "Factor" << "";
    QTest::newRow("industry: an empty field") << 1 << "ART002" << "Resto" << "" << "" << "Resto" << "";
    // Both the article and the number are wrong here. The article is checked first, so the "x" is
    // not listed as an invalid field.
    QTest::newRow("industry: no article before the numbers")
        << 1 << "" << "Factor" << "x" << "Escolha um artigo." << "" << "";
    // An industry line may name its own article, "ART001" within "ART001"; the component panel
    // refuses the same pair in the last case.
    QTest::newRow("industry: the article itself as its own component") << 1 << "ART001" << "Quantidade" << "1" << ""
                                                                       << "" << "1";
    QTest::newRow("component: six decimals") << 2 << "ART002" << "Quantidade" << "1,123456" << "" << "Quantidade"
                                             << "";
    QTest::newRow("component: fourteen integer digits") << 2 << "ART002" << "Factor" << "12345678901234" << ""
                                                        << "Factor" << "";
    QTest::newRow("component: 1,5 sent as 1.5") << 2 << "ART002" << "Preco_Venda" << "1,5" << "" << "" << "1.5";
    QTest::newRow("component: not linked to itself") << 2 << "ART001" << "Factor" << "1" << "Um artigo não pode ser associado a si próprio."
                                                     << "" << "";
}

void TestCatalogPanelRules::lineChecks() {
    QFETCH(int, panel);
    QFETCH(QString, target);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    QFETCH(QString, invalid);
    QFETCH(QString, sent);
    Row values;
    const QList<CatalogNumberField>& fields =
        panel == 1 ? CatalogIndustryRules::numberFields() : CatalogLinkRules::numberFields();
    // Every number starts from its initial value, which must itself be valid; otherwise more
    // fields than the one under test would be listed as invalid.
    for (const CatalogNumberField& number : fields)
        values.insert(number.key, number.initial);
    values.insert(field, typed);
    const CatalogLinkRules links(CatalogLinkKind::component);
    const CatalogLineCheck checked =
        panel == 1 ? CatalogIndustryRules::check(QStringLiteral("ART001"), target, values, true, std::nullopt)
                   : links.check(QStringLiteral("ART001"), target, values, true, false, std::nullopt);
    QCOMPARE(checked.error, error);
    QCOMPARE(checked.invalidFields.join(u','), invalid);
    // An empty "sent" marks a refused line, whose result is not looked at. For accepted lines the
    // flag must go out as the word "true" or "false".
    if (!sent.isEmpty()) {
        QCOMPARE(checked.result.value(field), sent);
        QCOMPARE(checked.result.value(u"Fixo"), panel == 1 ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

void TestCatalogPanelRules::linkRows() {
    const CatalogLinkRules components(CatalogLinkKind::component);
    // The row has "Apresenta" as "yes" and no "Fixo", so one flag column must read "Sim" and the
    // other "Não".
    const Row row{{"Referencia_Componente", "ART002"}, {"Descricao", "Galão"}, {"Apresenta", "yes"},
                  {"Preco_Venda", "3.456"}};
    const QList<CatalogPanelColumn> columns = components.columns();
    QCOMPARE(columns.at(6).text(row), QStringLiteral("3,46"));
    QCOMPARE(columns.at(8).text(row), QStringLiteral("Sim"));
    QCOMPARE(columns.at(9).text(row), QStringLiteral("Não"));
    // An existing row without the flag opens clear; only a new one starts set.
    QVERIFY(!CatalogLinkRules::initialFlag(row, u"Fixo"));
    QVERIFY(CatalogLinkRules::initialFlag(std::nullopt, u"Fixo"));
    // One article can be linked only once: the new line names "ART002", which the loaded rows
    // already hold.
    QCOMPARE(components.refuseCreate({row}, Row{{"Referencia_Componente", "ART002"}}, QString()),
             QStringLiteral("Este artigo já está associado."));
    const CatalogLinkRules compatible(CatalogLinkKind::compatible);
    // A compatible article offers no button to edit it; its row can only be deleted.
    QCOMPARE(compatible.rowButtons(), QList<CatalogPanelRules::RowButton>{CatalogPanelRules::RowButton::Delete});
    QCOMPARE(compatible.emptyListText(), QStringLiteral("Nenhum compatível encontrado"));

    const CatalogIndustryRules industry;
    // "Fixo" written as "true" reads back set.
    QCOMPARE(industry.columns().at(8).text(Row{{"Fixo", "true"}}), QStringLiteral("Sim"));
    // The list shows a missing "Fixo" as "Não", whereas the editor below opens such a line with
    // the flag set. The two readings differ, so they need separate checks.
    QCOMPARE(industry.columns().at(8).text(Row{}), QStringLiteral("Não"));
    // A line without "Fixo" counts it as "1"; one with another value opens clear.
    QVERIFY(CatalogIndustryRules::initialFixed(Row{{"Referencia_Industria", "ART002"}}));
    QVERIFY(!CatalogIndustryRules::initialFixed(Row{{"Referencia_Industria", "ART002"}, {"Fixo", "0"}}));
    QVERIFY(!CatalogIndustryRules::initialFixed(Row{{"Referencia_Industria", "ART002"}, {"Fixo", ""}}));
    QVERIFY(CatalogIndustryRules::initialFixed(std::nullopt));
}

void TestCatalogPanelRules::languageRows() {
    CatalogLanguageRules rules;
    // The blanks around the code are there on purpose: " EN " in the options must still give the
    // name for a row that holds "EN". A code that is not among the options gets a fixed text
    // instead.
    rules.setOptions({Row{{"Codigo_Lingua", " EN "}, {"Descricao", "Inglês"}}});
    const QList<CatalogPanelColumn> columns = rules.columns();
    QCOMPARE(columns.at(1).text(Row{{"Codigo_Lingua", "EN"}}), QStringLiteral("Inglês"));
    QCOMPARE(columns.at(1).text(Row{{"Codigo_Lingua", "DE"}}), QStringLiteral("Língua indisponível"));
    QCOMPARE(columns.at(2).text(Row{{"Entidade", "%"}}), QStringLiteral("Todas"));
    QCOMPARE(columns.at(2).text(Row{{"Entidade", "C1"}}), QStringLiteral("Entidade específica"));
    // The flag is read without regard to case, so "TRUE" counts as set; "não" does not.
    QCOMPARE(columns.at(3).text(Row{{"Activo", "TRUE"}}), QStringLiteral("Sim"));
    QCOMPARE(columns.at(3).text(Row{{"Activo", "não"}}), QStringLiteral("Não"));
    QCOMPARE(rules.deleteQuestion(Row{{"Codigo_Lingua", "EN"}}), QStringLiteral("Eliminar a tradução em Inglês?"));
    QCOMPARE(CatalogLanguageRules::check(QString(), QStringLiteral("x")), QStringLiteral("Escolha a língua."));
    // Blanks alone do not make a description, so the text is trimmed before it is tested.
    QCOMPARE(CatalogLanguageRules::check(QStringLiteral("EN"), QStringLiteral("   ")),
             QStringLiteral("Indique a descrição."));
    // The stored translation is for entity "C1" and the new one names no entity, yet it is
    // refused: a create allows one translation for each language, whatever the entity.
    QCOMPARE(rules.refuseCreate({Row{{"Codigo_Lingua", "EN"}, {"Entidade", "C1"}}},
                                CatalogLanguageRules::result(QStringLiteral("EN"), QStringLiteral("Coffee")), QString()),
             QStringLiteral("Já existe uma tradução nesta língua."));
    // The reloaded row has no description at all and still confirms the create, so the language is
    // what is looked for.
    QCOMPARE(rules.confirmWrite({Row{{"Codigo_Lingua", "EN"}}}, CatalogLanguageRules::result("EN", "x"), true),
             QString());
}

// Every request names the article twice: as query and as "Referencia".
void TestCatalogPanelRules::requests() {
    const CatalogLanguageRules languages;
    const CatalogPanelRequest created =
        languages.writeRequest(QStringLiteral("ART001"), CatalogLanguageRules::result("EN", " Coffee "), true);
    QCOMPARE(created.action, QStringLiteral("Catalog.Language.Create"));
    QCOMPARE(created.query, QStringLiteral("ART001"));
    // The language is sent under "Codigo_Lingua_", with a trailing underscore, though loaded rows
    // have it as "Codigo_Lingua". The description loses its outer blanks.
    QCOMPARE(created.fields, (Row{{"Referencia", "ART001"}, {"Codigo_Lingua_", "EN"}, {"Descricao", "Coffee"}}));
    const CatalogPanelRequest deleted =
        languages.deleteRequest(QStringLiteral("ART001"), Row{{"Codigo_Lingua", "EN"}, {"Entidade", "%"}, {"Data", "d"}});
    // A delete also sends back the entity and "Data" of the loaded row; the entity sets apart
    // translations in the same language.
    QCOMPARE(deleted.fields,
             (Row{{"Referencia", "ART001"}, {"Codigo_Lingua_", "EN"}, {"Entidade", "%"}, {"Data", "d"}}));
    const CatalogPanelRequest price = CatalogPriceRules().deleteRequest(
        QStringLiteral("ART001"), Row{{"Tipo", "Q"}, {"Inicio", "1"}, {"Data", "x"}, {"Fim", "5"}});
    QCOMPARE(price.action, QStringLiteral("Catalog.Price.Delete"));
    // "Fim" is left out: a price is named by type and start, with "Data" passed on as it was
    // loaded.
    QCOMPARE(price.fields, (Row{{"Referencia", "ART001"}, {"Tipo", "Q"}, {"Inicio", "1"}, {"Data", "x"}}));
    const CatalogPanelRequest load = CatalogLinkRules(CatalogLinkKind::compatible).loadRequest(QStringLiteral("A"));
    QCOMPARE(load.action, QStringLiteral("Catalog.Compatible.Query"));
    QCOMPARE(load.fields, (Row{{"Referencia", "A"}}));
}

// Needs no GUI, since the rules deal only in texts and rows. The moc include below serves the
// Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCatalogPanelRules)
#include "tst_catalog_panel_rules.moc"
