/*
 * Checks the rules that turn stored article and category records into editable values and back
 * into the fields of a save. Expected results stand in tables: Qt Test runs each _data slot first,
 * then calls the slot of the same name once per row, while slots without a _data partner run once.
 * Column names given to addColumn must match the QFETCH variable names, and the types must agree
 * too. The tests share no state, so each builds its own Row input and calls the record functions
 * directly.
 */
#include <QTest>

#include "services/erp/catalog/catalog_article_editors.h"
#include "services/erp/catalog/catalog_article_record.h"
#include "services/erp/catalog/catalog_category_record.h"
#include "services/erp/erp_catalog.h"

// Lets a Row travel in a QVariant, which the addColumn<Row> and QFETCH(Row, ...) calls need. It
// has to stay at global scope and ahead of the first of those uses.
Q_DECLARE_METATYPE(Row)

// The article and category records: first values, flags, the numeric filter, the colour,
// the order, the parents offered and the fields a save sends.
class TestCatalogRecords : public QObject {
    Q_OBJECT

private slots:
    void initialTexts_data();
    void initialTexts();
    void flags_data();
    void flags();
    void numberFilter_data();
    void numberFilter();
    void swatch_data();
    void swatch();
    void palette();
    void order_data();
    void order();
    void values();
    void lookupsInOrder();
    void categoryFromRecord_data();
    void categoryFromRecord();
    void parentChoices();
    void saveFields_data();
    void saveFields();
    void editorsAreSaved_data();
    void editorsAreSaved();
};

void TestCatalogRecords::initialTexts_data() {
    QTest::addColumn<Row>("record");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    QTest::newRow("own value, trimmed") << Row{{"Referencia", " A1 "}} << "Referencia" << "A1";
    QTest::newRow("code only under Codigo") << Row{{"Codigo", "A1"}} << "Referencia" << "A1";
    QTest::newRow("code from Artigo") << Row{{"Artigo", "B2"}} << "Referencia" << "B2";
    // Presence, not content, picks the source: an empty Codigo ends the search, so B2 from Artigo
    // is not used.
    QTest::newRow("Codigo present but empty wins over Artigo") << Row{{"Codigo", ""}, {"Artigo", "B2"}}
                                                               << "Referencia" << "";
    QTest::newRow("no code at all") << Row{} << "Referencia" << "";
    QTest::newRow("description from Nome") << Row{{"Nome", "Café"}} << "Descricao" << "Café";
    QTest::newRow("price from Preco") << Row{{"Preco", "1.20"}} << "Preco_Venda" << "1.20";
    QTest::newRow("colour default") << Row{} << "Cor" << "rgb(255, 255, 255)";
    QTest::newRow("margin default") << Row{} << "Margem" << "0,00";
    QTest::newRow("maximum discount default") << Row{} << "Desconto_Maximo" << "0,00";
    QTest::newRow("stock default") << Row{} << "Existencias" << "0,000";
    QTest::newRow("order point default") << Row{} << "Ponto_Encomenda" << "0,000";
    // The two blanks are trimmed away first, and the empty result then takes the default of 0.
    QTest::newRow("blank order becomes 0") << Row{{"Ordem", "  "}} << "Ordem" << "0";
    // The text keeps an order that the selector cannot show; order() below has 150 displayed as 0.
    // Keeping both apart preserves the stored number.
    QTest::newRow("order 150 kept") << Row{{"Ordem", "150"}} << "Ordem" << "150";
    QTest::newRow("a field on no tab kept") << Row{{"Armazem", " A2 "}} << "Armazem" << "A2";
    QTest::newRow("any other field empty") << Row{} << "EAN" << "";
}

void TestCatalogRecords::initialTexts() {
    QFETCH(Row, record);
    QFETCH(QString, field);
    QFETCH(QString, text);
    const Row texts = CatalogArticleRecord::initialTexts(record);
    // The count is the same for an empty record as for a filled one, because every known field
    // gets an entry. values() relies on this to reach its full set of fields.
    QCOMPARE(texts.size(), 66);
    QCOMPARE(texts.value(field), text);
}

void TestCatalogRecords::flags_data() {
    QTest::addColumn<Row>("record");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("set");

    // Activo and Vendedor start set when the record says nothing, while POS starts clear, so a
    // missing flag cannot simply be read as false.
    QTest::newRow("Activo missing: set") << Row{} << "Activo" << true;
    QTest::newRow("Vendedor missing: set") << Row{} << "Vendedor" << true;
    QTest::newRow("POS missing: clear") << Row{} << "POS" << false;
    QTest::newRow("Activo 0 clears") << Row{{"Activo", "0"}} << "Activo" << false;
    QTest::newRow("Sim sets, case ignored") << Row{{"Mono", "SIM"}} << "Mono" << true;
    QTest::newRow("true sets") << Row{{"Porte", "True"}} << "Porte" << true;
    // Flag texts are not trimmed, unlike the field texts above. The value " 1" is not empty, so
    // the default of Activo does not apply, and it is not "1" either, so the flag ends up clear.
    QTest::newRow("1 with a leading blank clears") << Row{{"Activo", " 1"}} << "Activo" << false;
    // An empty flag counts as missing and falls back to its default, the opposite of the empty
    // Codigo in initialTexts_data().
    QTest::newRow("empty Activo: the default") << Row{{"Activo", ""}} << "Activo" << true;
}

void TestCatalogRecords::flags() {
    QFETCH(Row, record);
    QFETCH(QString, flag);
    QFETCH(bool, set);
    QCOMPARE(CatalogArticleRecord::initialFlags(record).value(flag), set);
}

void TestCatalogRecords::numberFilter_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // The limits count digits on each side of the separator, so 15 before and 4 after pass
    // together although the text is 20 characters long.
    QTest::newRow("price: 15 digits, comma, 4 decimals") << "Preco_Venda" << "123456789012345,1234" << true;
    QTest::newRow("price: a 16th digit") << "Preco_Venda" << "1234567890123456" << false;
    QTest::newRow("price: a fifth decimal") << "Preco_Venda" << "1,12345" << false;
    QTest::newRow("price: a second separator") << "Preco_Venda" << "1,1,1" << false;
    QTest::newRow("price: a letter") << "Preco_Venda" << "1a" << false;
    // A point is accepted as separator as well as a comma, and the leading minus does not count as
    // a digit.
    QTest::newRow("price: a point") << "Preco_Venda" << "-12.5" << true;
    // Unfinished input has to pass: if a lone minus were refused, a negative number could not be
    // typed from its first character. The empty text below passes likewise, so a field can be
    // cleared.
    QTest::newRow("a lone minus") << "Preco_Venda" << "-" << true;
    QTest::newRow("empty") << "Pontos" << "" << true;
    // With no decimals allowed the separator itself is refused, even before a digit follows it.
    QTest::newRow("points: no separator") << "Pontos" << "12," << false;
    QTest::newRow("points: ten digits") << "Pontos" << "1234567890" << true;
    // The same text is tried on both box fields: its four decimals fit Caixa_Entrada but exceed
    // the three of Caixa_Saida, which shows that each field has its own limits.
    QTest::newRow("box in: four decimals") << "Caixa_Entrada" << "1,1234" << true;
    QTest::newRow("box out: three decimals only") << "Caixa_Saida" << "1,1234" << false;
    QTest::newRow("minimum stock: seven digits") << "Stock_Minimo" << "12345678" << false;
    QTest::newRow("density: two digits, six decimals") << "Densidade" << "12,123456" << true;
}

void TestCatalogRecords::numberFilter() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    const std::optional<CatalogNumericSpec> spec = CatalogArticleRecord::numericSpec(field);
    // A field without a numeric spec ends the test here, before the empty optional would be
    // dereferenced on the next line.
    QVERIFY(spec);
    QCOMPARE(CatalogArticleRecord::acceptsNumber(*spec, text), accepted);
}

void TestCatalogRecords::swatch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("the default is white") << "rgb(255, 255, 255)" << QColor(255, 255, 255);
    // Only the runs of digits matter; letters, brackets and commas between them are skipped.
    QTest::newRow("three numbers in any wording") << "r10 g20 b30" << QColor(10, 20, 30);
    // Values above 255 wrap modulo 256: 300 - 256 = 44.
    QTest::newRow("300 wraps to 44") << "300, 20, 30" << QColor(44, 20, 30);
    QTest::newRow("fewer than three numbers: white") << "1, 2" << QColor(255, 255, 255);
    // A run too long to convert becomes 255 instead of wrapping, and the other two channels keep
    // their own values.
    QTest::newRow("a run too long counts as 255") << "99999999999999999999999, 0, 0" << QColor(255, 0, 0);
}

void TestCatalogRecords::swatch() {
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QCOMPARE(CatalogArticleRecord::swatchColor(text), colour);
}

void TestCatalogRecords::palette() {
    const QList<QColor>& colours = CatalogArticleRecord::palette();
    QCOMPARE(colours.size(), 20);
    // The text has the same form as the default of Cor, and swatchColor() can read it back by its
    // three numbers.
    QCOMPARE(CatalogArticleRecord::rgbText(colours.at(2)), QStringLiteral("rgb(244, 67, 54)"));
    QCOMPARE(CatalogArticleRecord::rgbText(colours.at(19)), QStringLiteral("rgb(158, 158, 158)"));
}

void TestCatalogRecords::order_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("choice");
    QTest::newRow("in range") << "42" << 42;
    // An article order outside 0 to 99 shows as 0. Categories differ: there 150 is shown as 99.
    QTest::newRow("above 99 shows 0") << "150" << 0;
    QTest::newRow("negative shows 0") << "-3" << 0;
    QTest::newRow("not a number shows 0") << "x" << 0;
}

void TestCatalogRecords::order() {
    QFETCH(QString, text);
    QFETCH(int, choice);
    QCOMPARE(CatalogArticleRecord::orderChoice(text), choice);
}

// Every save holds the 66 fields and the 9 flags in their order.
void TestCatalogRecords::values() {
    Row texts = CatalogArticleRecord::initialTexts(Row{{"Referencia", "A1"}, {"Observacoes", " nota "}});
    QHash<QString, bool> flagValues = CatalogArticleRecord::initialFlags(Row{});
    const Row values = CatalogArticleRecord::values(texts, flagValues);
    // 66 texts plus 9 flags make 75. The index checks below also require Row to keep insertion
    // order, since the expected keys are not alphabetical.
    QCOMPARE(values.size(), 75);
    QCOMPARE(values.keys().first(), QStringLiteral("Referencia"));
    QCOMPARE(values.keys().at(65), QStringLiteral("Observacoes"));
    QCOMPARE(values.value(u"Observacoes"), QStringLiteral("nota"));
    // Texts fill positions 0 to 65, so everything from 66 on must be flags; a surplus key at the
    // end would fail the comparison too.
    const QStringList flagOrder = values.keys().mid(66);
    QCOMPARE(flagOrder, (QStringList{"Activo", "Servico", "Vendedor", "POS", "Porte", "Iva_Incluido",
                                     "Iva_Incluido_Fornecedor", "Mono", "Estoque"}));
    QCOMPARE(values.value(u"Activo"), QStringLiteral("1"));
    QCOMPARE(values.value(u"POS"), QStringLiteral("0"));
}

void TestCatalogRecords::lookupsInOrder() {
    const QList<CatalogLookupSpec>& lookups = CatalogArticleRecord::lookups();
    QCOMPARE(lookups.size(), 14);
    QCOMPARE(lookups.at(1).action, QStringLiteral("Category.Query"));
    QCOMPARE(lookups.at(3).query, QStringLiteral("Peso"));
    QCOMPARE(lookups.at(12).field, QStringLiteral("Dado_Tributario_Saida"));
    // The VAT look-up is described by its rate.
    const QList<LookupValue> vat = CatalogArticleRecord::lookupValues(
        {Row{{"Codigo_Iva_Empresa", "NOR"}, {"IVA", "23"}}, Row{{"IVA", "6"}}}, lookups.at(10));
    // Two rows go in and one comes out: the second has a rate but no Codigo_Iva_Empresa, so it
    // yields no choice.
    QCOMPARE(vat.size(), 1);
    QCOMPARE(vat.first().description, QStringLiteral("23"));
}

void TestCatalogRecords::categoryFromRecord_data() {
    QTest::addColumn<Row>("record");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("pos");
    QTest::addColumn<QString>("parent");

    QTest::newRow("a new category") << Row{{"Activo", "1"}, {"POS", "0"}} << "0" << 0 << true << false << "";
    // The stored order and the shown one are separate: orderChoice() clamps to 0 to 99, while the
    // order text stays 150.
    QTest::newRow("order 150 kept, shown 99") << Row{{"Ordem", "150"}} << "150" << 99 << true << false << "";
    QTest::newRow("order -3 kept, shown 0") << Row{{"Ordem", "-3"}} << "-3" << 0 << true << false << "";
    // Text that is no number cannot be kept and is replaced by 0, the same result as for a missing
    // order.
    QTest::newRow("order not a number: 0") << Row{{"Ordem", "x"}} << "0" << 0 << true << false << "";
    // Only an explicit negative makes a category inactive here; the rows without Activo expect it
    // active, whereas a missing POS means false.
    QTest::newRow("Activo 0: inactive") << Row{{"Activo", "0"}} << "0" << 0 << false << false << "";
    QTest::newRow("Ativo and Pos") << Row{{"Ativo", "sim"}, {"Pos", "TRUE"}} << "0" << 0 << true << true << "";
    QTest::newRow("parent from Categoria_Pai") << Row{{"Categoria_Pai", "BEB"}} << "0" << 0 << true << false << "BEB";
}

void TestCatalogRecords::categoryFromRecord() {
    QFETCH(Row, record);
    QFETCH(QString, order);
    QFETCH(int, shown);
    QFETCH(bool, active);
    QFETCH(bool, pos);
    QFETCH(QString, parent);
    const CatalogCategory category = CatalogCategoryRecord::fromRecord(record);
    QCOMPARE(category.order, order);
    QCOMPARE(category.orderChoice(), shown);
    QCOMPARE(category.active, active);
    QCOMPARE(category.pos, pos);
    QCOMPARE(category.parent, parent);
    // The save takes the unclamped text, so opening and saving a category with order 150 does not
    // turn it into 99.
    QCOMPARE(CatalogCategoryRecord::values(category).value(u"Ordem"), order);
}

void TestCatalogRecords::parentChoices() {
    const QList<Row> rows = {
        Row{{"Categoria", "B"}, {"Descricao", "beta"}},
        Row{{"Categoria", "A"}, {"Descricao", "Alfa"}, {"Activo", "1"}},
        Row{{"Categoria", "OWN"}, {"Descricao", "Própria"}},
        Row{{"Categoria", "OFF"}, {"Descricao", "Inactiva"}, {"Activo", "0"}},
        Row{{"Codigo", "C"}, {"Descricao", "Zeta"}, {"Ativo", "true"}},
        Row{{"Descricao", "Sem código"}},
    };
    // Of six rows three remain. OWN is the category being edited, matched after trimming the
    // argument, OFF is inactive and the last row has no code. B stays although it has no Activo,
    // and C is read through Codigo and Ativo.
    const QList<LookupValue> choices = CatalogCategoryRecord::parentChoices(rows, QStringLiteral(" OWN "));
    // Sorting goes by description, not code: Alfa, Zeta, beta gives A, C, B, whereas sorting by
    // code would give A, B, C.
    QStringList codes;
    for (const LookupValue& choice : choices)
        codes.append(choice.code);
    // Character-code order: upper case before lower case.
    QCOMPARE(codes, (QStringList{"A", "C", "B"}));
}

void TestCatalogRecords::saveFields_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<Row>("record");
    QTest::addColumn<Row>("values");
    QTest::addColumn<Row>("sent");

    // EAN held 560, so its clearing must be sent. CEST is blank on both sides and is dropped.
    // Referencia is sent although unchanged, so this is not a plain list of differences.
    QTest::newRow("a cleared field is sent empty")
        << int(ErpRecordKind::Catalog) << Row{{"Referencia", "A1"}, {"EAN", "560"}}
        << Row{{"Referencia", "A1"}, {"EAN", ""}, {"CEST", ""}} << Row{{"Referencia", "A1"}, {"EAN", ""}};
    // A single space counts as blank.
    QTest::newRow("a field blank before and after is left out")
        << int(ErpRecordKind::Catalog) << Row{{"Referencia", "A1"}} << Row{{"Referencia", "A1"}, {"EAN", " "}}
        << Row{{"Referencia", "A1"}};
    QTest::newRow("an emptied parent is sent empty")
        << int(ErpRecordKind::Category) << Row{{"Categoria", "CAF"}, {"Pai", "BEB"}}
        << Row{{"Categoria", "CAF"}, {"Pai", ""}, {"Ordem", "2"}}
        << Row{{"Categoria", "CAF"}, {"Pai", ""}, {"Ordem", "2"}};
    QTest::newRow("a category without a parent sends none")
        << int(ErpRecordKind::Category) << Row{{"Categoria", "NEW"}} << Row{{"Categoria", "NEW"}, {"Pai", ""}}
        << Row{{"Categoria", "NEW"}};
}

void TestCatalogRecords::saveFields() {
    QFETCH(int, kind);
    QFETCH(Row, record);
    QFETCH(Row, values);
    QFETCH(Row, sent);
    // loadedValues() turns the raw record into the state before editing, and saveFields() needs it
    // to tell a cleared field from one that was blank all along.
    QCOMPARE(ErpCatalog::saveFields(ErpCatalog::loadedValues(ErpRecordKind(kind), record), values), sent);
}

// Each tab is a separate run, so a new CatalogRecordTab value is covered only once it has a row
// here.
void TestCatalogRecords::editorsAreSaved_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("Ficha") << int(CatalogRecordTab::Ficha);
    QTest::newRow("Complemento") << int(CatalogRecordTab::Complemento);
    QTest::newRow("Comissões") << int(CatalogRecordTab::Comissoes);
}

// What an editor changes reaches the save: a check box edits one of the flags, any other
// editor one of the saved fields, and no field has two editors.
void TestCatalogRecords::editorsAreSaved() {
    QFETCH(int, tab);
    const auto record = CatalogRecordTab(tab);
    QStringList flagNames;
    for (const CatalogFlag& flag : CatalogArticleRecord::flags())
        flagNames.append(flag.name);
    // Starts empty for every row of the table, so repeated names are looked for within one tab at
    // a time.
    QStringList edited;
    for (const CatalogEditorSpec& spec : CatalogArticleEditors::editors(record)) {
        QVERIFY2(spec.group >= 0 && spec.group < CatalogArticleEditors::groupCount(record), qPrintable(spec.field));
        // A CheckPair editor stands for several flags, so its names come from pairedFlags()
        // instead of spec.field.
        const QStringList names =
            spec.kind == CatalogEditorKind::CheckPair ? CatalogArticleEditors::pairedFlags() : QStringList{spec.field};
        const bool flag = spec.kind == CatalogEditorKind::Check || spec.kind == CatalogEditorKind::CheckPair;
        for (const QString& name : names) {
            QVERIFY2(flag ? flagNames.contains(name) : CatalogArticleRecord::fields().contains(name), qPrintable(name));
            QVERIFY2(!edited.contains(name), qPrintable(name));
            edited.append(name);
        }
    }
    // An empty record is enough, since the set of saved keys does not depend on what the record
    // holds.
    const Row values = CatalogArticleRecord::values(CatalogArticleRecord::initialTexts(Row()),
                                                    CatalogArticleRecord::initialFlags(Row()));
    for (const QString& name : edited)
        QVERIFY2(values.contains(name), qPrintable(name));
}

// Runs with a QCoreApplication only, so the tests must not create widgets; QColor works without a
// GUI application. The moc include below is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_GUILESS_MAIN(TestCatalogRecords)
#include "tst_catalog_records.moc"
