/*
 * Runs the entity record's functions on named rows of input and compares the exact results. A
 * function ending in _data fills typed columns, then Qt Test calls the function it is named after
 * once per row, and QFETCH reads the columns by name. The inputs go straight into static
 * functions, so the tests share no state and need no order among themselves. The tests without a
 * table check structure: the order of the keys, a whole record as a save sends it, and the
 * agreement between the record's keys and the inputs of the record tab.
 */
#include <QTest>

#include "models/lookup_value.h"
#include "services/erp/entities/entity_record.h"
#include "services/erp/entities/entity_record_tab.h"

// Lets a Row travel through addColumn and QFETCH, which hold values by their meta-type. The macro
// has to stand at global scope, ahead of the first column that uses the type.
Q_DECLARE_METATYPE(Row)

// The entity record without widgets: the aliases its texts are read from, the flags, the
// record a save sends, the required texts, the look-up lists and the map address.
class TestEntityRecord : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the tests through these slots and runs them in the order declared. A _data
    // slot is tied to its test by name alone, so the two have to be renamed together, or QFETCH
    // finds no columns.
    void keysKeepTheirOrder();
    void initialTexts_data();
    void initialTexts();
    void flags_data();
    void flags();
    void savedRecord();
    void validation_data();
    void validation();
    void withCurrent_data();
    void withCurrent();
    void mapAddress_data();
    void mapAddress();
    void entityCode_data();
    void entityCode();
    void recordTabCoversTheRecord();
};

// Pins the number of keys and three positions. savedRecord() cuts the record at the same 37, so a
// new key means changing both tests.
void TestEntityRecord::keysKeepTheirOrder() {
    const QList<EntityRecordKey>& keys = EntityRecord::keys();
    QCOMPARE(keys.size(), 37);
    QCOMPARE(keys.first().key, QStringLiteral("Entidade"));
    // Positions count from zero, so this is the 23rd key. The size was compared first, and a
    // failed QCOMPARE leaves the function, so at(22) is not reached on a shorter list.
    QCOMPARE(keys.at(22).key, QStringLiteral("Tipo_Entidade"));
    QCOMPARE(keys.last().key, QStringLiteral("Observacoes"));
    QCOMPARE(EntityRecord::requiredKeys(),
             QStringList({"Nome", "Morada1", "Localidade", "Codigo_Postal", "Descricao_Postal"}));
}

// The rows describe one rule: a value that isn't empty under the key itself wins; otherwise the
// first alias the row contains is taken, with whatever value it has, even an empty one.
void TestEntityRecord::initialTexts_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    QTest::newRow("own value wins") << Row{{"Nome", "Ana"}, {"Descricao", "Outra"}} << "Nome" << "Ana";
    QTest::newRow("blanks count as a value") << Row{{"Nome", "  "}, {"Descricao", "Outra"}} << "Nome" << "  ";
    QTest::newRow("empty own value takes the first alias present")
        << Row{{"Entidade", ""}, {"Codigo", "C7"}, {"Entity", "E7"}} << "Entidade" << "C7";
    // Descricao is asked before Name, whatever order the row lists them in, so the result is X and
    // the empty Name isn't reached. The next row turns the values round: Descricao is present but
    // empty, the search stops there and "N" is not used.
    QTest::newRow("an alias present but empty is taken") << Row{{"Name", ""}, {"Descricao", "X"}} << "Nome" << "X";
    QTest::newRow("first alias present even when empty") << Row{{"Descricao", ""}, {"Name", "N"}} << "Nome" << "";
    QTest::newRow("postal code from CP") << Row{{"CP", "1000-001"}} << "Codigo_Postal" << "1000-001";
    // The default needs both an empty Cor and no alias in the row. Once Color is present, as in
    // the next row, its empty value is taken and Green doesn't apply.
    QTest::newRow("colour defaults to Green") << Row{{"Cor", ""}} << "Cor" << "Green";
    QTest::newRow("colour present but empty stays empty") << Row{{"Cor", ""}, {"Color", ""}} << "Cor" << "";
    QTest::newRow("company VAT from IVA_Empresa") << Row{{"IVA_Empresa", "NOR"}} << "Codigo_Iva_Empresa" << "NOR";
    QTest::newRow("a key without aliases") << Row{{"Alias", "Loja"}} << "Alias" << "Loja";
    QTest::newRow("nothing at all") << Row{} << "Telefone" << "";
}

void TestEntityRecord::initialTexts() {
    QFETCH(Row, row);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(EntityRecord::initialText(row, key), text);
}

// A missing or empty value gives the fallback; other text is judged by itself. In the rows with
// such text the fallback is the opposite of the expected flag, so none of them can pass by falling
// back.
void TestEntityRecord::flags_data() {
    QTest::addColumn<QString>("value");  // "<none>" for a missing flag
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("flag");

    QTest::newRow("missing: fallback true") << "<none>" << true << true;
    QTest::newRow("missing: fallback false") << "<none>" << false << false;
    QTest::newRow("empty: fallback") << "" << true << true;
    QTest::newRow("Sim in any case") << "Sim" << false << true;
    QTest::newRow("TRUE") << "TRUE" << false << true;
    QTest::newRow("1") << "1" << false << true;
    // The value isn't trimmed: " 1" is not empty, so the fallback true is not asked, and it isn't
    // "1" either, so the flag is false.
    QTest::newRow("a blank before 1 is false") << " 1" << true << false;
    QTest::newRow("0") << "0" << true << false;
}

void TestEntityRecord::flags() {
    QFETCH(QString, value);
    QFETCH(bool, fallback);
    QFETCH(bool, flag);
    Row row;
    // The marker leaves the key out of the row, which keeps a missing flag apart from one present
    // with an empty value.
    if (value != u"<none>")
        row.insert(QStringLiteral("Activo"), value);
    QCOMPARE(EntityRecord::flag(row, u"Activo", fallback), flag);
}

// Takes one row along the path of a save: initialTexts() resolves the aliases, then values() adds
// the type, the two flags and the copies under other names.
void TestEntityRecord::savedRecord() {
    // A row with the code under "Codigo" only, a type, hidden keys and blanks.
    const Row row{{"Codigo", "C0009"}, {"Nome", "Ana"}, {"Tipo_Entidade", "X"}, {"Vendedor", "solo"},
                  {"Data", "2026-01-01"}, {"X", "38.7"}, {"Morada", " Rua A "}};
    // From here on Entidade holds C0009, found under Codigo, and Morada1 holds " Rua A ", found
    // under Morada.
    const Row texts = EntityRecord::initialTexts(row);
    // The type passed in replaces the row's own: Tipo_Entidade goes in as X and comes out as S, as
    // does its copy Type. The true and false come out as Activo "1" and Privado "0".
    const Row record = EntityRecord::values(texts, QStringLiteral("S"), true, false);
    // The record starts with the 37 keys in the order of keys(); the expected names are built by a
    // lambda called on the spot.
    QCOMPARE(record.keys().mid(0, 37), [] {
        QStringList names;
        for (const EntityRecordKey& key : EntityRecord::keys())
            names.append(key.key);
        return names;
    }());
    QCOMPARE(record.value(u"Entidade"), QStringLiteral("C0009"));
    QCOMPARE(record.value(u"Codigo"), QStringLiteral("C0009"));
    QCOMPARE(record.value(u"Entity"), QStringLiteral("C0009"));
    QCOMPARE(record.value(u"Tipo_Entidade"), QStringLiteral("S"));
    QCOMPARE(record.value(u"Type"), QStringLiteral("S"));
    QCOMPARE(record.value(u"Morada1"), QStringLiteral(" Rua A "));  // untrimmed
    QCOMPARE(record.value(u"Address"), QStringLiteral(" Rua A "));
    // Vendedor, Data and X come through with the row's values, so saving doesn't lose them.
    QCOMPARE(record.value(u"Vendedor"), QStringLiteral("solo"));
    QCOMPARE(record.value(u"Data"), QStringLiteral("2026-01-01"));
    QCOMPARE(record.value(u"X"), QStringLiteral("38.7"));
    // The row has no colour, so the default set by initialTexts() is what gets sent.
    QCOMPARE(record.value(u"Cor"), QStringLiteral("Green"));
    QCOMPARE(record.value(u"Activo"), QStringLiteral("1"));
    QCOMPARE(record.value(u"Privado"), QStringLiteral("0"));
    // mid(37) runs to the end of the record, so a copy too many fails as surely as one missing.
    // With the 22 names below, the record has 59 keys.
    const QStringList tail = record.keys().mid(37);
    // The copies in the order the back office reads them, not in the order of their keys.
    QCOMPARE(tail, QStringList({"Codigo", "Entity", "Name", "Country", "Activity", "VatNumber", "Address", "Number",
                                "Address_", "District", "State", "City", "ZipCode", "Zip", "Contact", "Phone",
                                "Mobile", "Email", "Note", "Type", "Activo", "Privado"}));
}

// An empty message means the text is accepted. For a required key, blanks alone count as no text;
// Telefone is not among requiredKeys(), so it may stay empty.
void TestEntityRecord::validation_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty name") << "Nome" << "" << "Obrigatório";
    QTest::newRow("blank address") << "Morada1" << "   " << "Obrigatório";
    QTest::newRow("postal description given") << "Descricao_Postal" << "Lisboa" << "";
    QTest::newRow("optional phone left empty") << "Telefone" << "" << "";
}

void TestEntityRecord::validation() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(EntityRecord::validate(key, text), message);
}

// The list starts as PT=Portugal, ES=Espanha, and the current code is matched against it without
// regard to case.
void TestEntityRecord::withCurrent_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("shown");  // code=description

    // A code the list lacks is put in front, and without a description it gets the placeholder
    // text.
    QTest::newRow("unknown code comes first") << "BR" << "" << QStringList({"BR=Sem descrição", "PT=Portugal", "ES=Espanha"});
    QTest::newRow("known in another case is not repeated") << "pt" << "" << QStringList({"PT=Portugal", "ES=Espanha"});
    // The entry keeps its place and only its description changes. In the row before, no
    // description was given, so "pt" leaves PT=Portugal as it was.
    QTest::newRow("known takes the description given") << "ES" << "Reino" << QStringList({"PT=Portugal", "ES=Reino"});
    // A blank code counts as none, so the description X is dropped as well.
    QTest::newRow("empty current changes nothing") << " " << "X" << QStringList({"PT=Portugal", "ES=Espanha"});
}

void TestEntityRecord::withCurrent() {
    QFETCH(QString, current);
    QFETCH(QString, description);
    QFETCH(QStringList, shown);
    // Each row takes its code and description from whichever listed key it has: the first uses
    // Pais and Descricao, the second Codigo and Nome. The third has no code and yields no entry,
    // which is why none of the expected lists shows it.
    const QList<LookupValue> values =
        EntityRecord::parseLookup({Row{{"Pais", "PT"}, {"Descricao", "Portugal"}}, Row{{"Codigo", "ES"}, {"Nome", "Espanha"}},
                                   Row{{"Descricao", "sem código"}}},
                                  {"Pais", "Codigo"}, {"Descricao", "Nome"});
    QStringList made;
    for (const LookupValue& value : EntityRecord::withCurrent(values, current, description))
        made.append(value.code + u'=' + value.description);
    QCOMPARE(made, shown);
}

// The address has nine parts in fixed places. A part without text stays as an empty string, so the
// later ones don't move up: ZZ is sixth even when it stands alone.
void TestEntityRecord::mapAddress_data() {
    QTest::addColumn<Row>("texts");
    QTest::addColumn<QStringList>("parts");

    // The codes 1312, PO and PT are replaced by their descriptions; the other texts go in as they
    // are.
    QTest::newRow("described codes")
        << Row{{"Morada1", "Rua A"}, {"Numero", "3"}, {"Localidade", "Porto"}, {"Municipio", "1312"}, {"Estado", "PO"},
               {"Codigo_Postal", "4000-001"}, {"Descricao_Postal", "PORTO"}, {"Pais", "PT"}}
        << QStringList({"Rua A", "3", "", "Porto", "Porto", "Porto", "4000-001", "PORTO", "Portugal"});
    QTest::newRow("a placeholder description gives the code")
        << Row{{"Morada1", "Rua B"}, {"Pais", "XX"}} << QStringList({"Rua B", "", "", "", "", "", "", "", "XX"});
    QTest::newRow("a code the list lacks stands for itself")
        << Row{{"Estado", "ZZ"}} << QStringList({"", "", "", "", "", "ZZ", "", "", ""});
}

// The country list goes through withCurrent() first, so XX is in it with the placeholder
// description. The expected part is still XX, which shows that the placeholder doesn't get into
// the address.
void TestEntityRecord::mapAddress() {
    QFETCH(Row, texts);
    QFETCH(QStringList, parts);
    const QList<LookupValue> countries = EntityRecord::withCurrent({{"PT", "Portugal"}}, texts.value(u"Pais"));
    QCOMPARE(EntityRecord::mapAddressParts(texts, {{"1312", "Porto"}}, {{"PO", "Porto"}}, countries), parts);
}

// Text in the field wins and is trimmed. With an empty field the row decides by which key is
// present, not by which has text: a blank Codigo gives an empty code although Entidade holds E1.
void TestEntityRecord::entityCode_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("code");

    QTest::newRow("the field's text") << " C1 " << Row{{"Codigo", "C2"}} << "C1";
    QTest::newRow("Codigo present but blank wins over Entidade") << "" << Row{{"Codigo", " "}, {"Entidade", "E1"}} << "";
    QTest::newRow("Entidade without Codigo") << "" << Row{{"Entidade", "E1"}} << "E1";
}

void TestEntityRecord::entityCode() {
    QFETCH(QString, field);
    QFETCH(Row, row);
    QFETCH(QString, code);
    QCOMPARE(EntityRecord::entityCode(field, row), code);
}

// Every text the record keeps shown has one input on the record tab, marked required as
// the save checks it; the flags are ones the save sends; each pick list is one the form
// reads or fills.
void TestEntityRecord::recordTabCoversTheRecord() {
    // The states and cities look-ups are separate from recordLookups(), so their names are added
    // by hand.
    QStringList lists;
    for (const EntityLookupSpec& spec : EntityRecord::recordLookups())
        lists.append(spec.name);
    lists << EntityRecord::statesLookup().name << EntityRecord::citiesLookup().name;
    // Only the keys of this record matter, so it is made from an empty row.
    const Row saved = EntityRecord::values(EntityRecord::initialTexts(Row()), QStringLiteral("C"), true, false);
    QStringList edited;
    for (const QList<EntityInput>& group : EntityRecordTab::groups()) {
        for (const EntityInput& input : group) {
            // Catches two inputs for one key, and collects the keys for the opposite check further
            // down.
            QVERIFY2(!edited.contains(input.key), qPrintable(input.key));
            edited.append(input.key);
            if (input.kind == EntityInputKind::Flag) {
                // A flag is sent by the save but isn't one of the record's keys, so it has no
                // label or required mark to compare and the loop moves on.
                QVERIFY2(saved.contains(input.key) && !EntityRecord::key(input.key), qPrintable(input.key));
                continue;
            }
            // key() gives null for an unknown key. A failed QVERIFY2 leaves the function, so the
            // comparison after it doesn't read through a null pointer.
            const EntityRecordKey* key = EntityRecord::key(input.key);
            QVERIFY2(key && !key->label.isEmpty(), qPrintable(input.key));
            QCOMPARE(input.required, key->required);
            if (input.kind == EntityInputKind::Lookup)
                QVERIFY2(lists.contains(input.list), qPrintable(input.list));
            if (input.kind == EntityInputKind::FixedList)
                QVERIFY2(!EntityRecordTab::fixedEntries(input.list).isEmpty(), qPrintable(input.list));
        }
    }
    // The other direction: a key with a label but no input fails here. Keys without a label need
    // no input.
    for (const EntityRecordKey& key : EntityRecord::keys()) {
        if (!key.label.isEmpty())
            QVERIFY2(edited.contains(key.key), qPrintable(key.key));
    }
    // These names point at single inputs of the tab, so each has to be a key that some input
    // edits.
    const EntityRecordNames& named = EntityRecordTab::names();
    for (const QString& key : {named.code, named.type, named.colour, named.regime, named.country, named.state,
                               named.city})
        QVERIFY2(edited.contains(key), qPrintable(key));
    QVERIFY(lists.contains(named.typesList) && lists.contains(named.countriesList));
}

// Starts the tests with a QCoreApplication, so they run without a display. The .moc include below
// is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEntityRecord)
#include "tst_entity_record.moc"
