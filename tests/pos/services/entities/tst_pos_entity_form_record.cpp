/*
 * Checks how an entity row becomes the texts of a form and how those texts become the record that
 * is sent back. Reading goes through alias field names and defaults, and writing adds second names
 * for some fields and settles the entity type and the flags. The remaining tests cover the helpers
 * around that path: lookup lists, VIES notes, postal codes, translated texts and the rules of the
 * tabs. Each test builds its own rows, so no state passes from one to another.
 */
#include <QTest>
#include <optional>

#include "pos/services/entities/pos_entity_form_record.h"
#include "pos/services/entities/pos_entity_form_texts.h"
#include "pos/services/entities/pos_entity_form_values.h"
#include "pos/services/entities/pos_entity_tabs.h"
#include "pos/services/texts/pos_text.h"

// Needed for a Row to be a test column, since Qt Test stores column values by their meta-type.
Q_DECLARE_METATYPE(Row)

using Split = std::optional<std::pair<QString, QString>>;
// The alias is required: the comma inside std::pair<QString, QString> would make the preprocessor
// see two macro arguments.
Q_DECLARE_METATYPE(Split)

class TestPosEntityFormRecord : public QObject {
    Q_OBJECT

private slots:
    void initialTexts_data();
    void initialTexts();
    void flags_data();
    void flags();
    void firstValues_data();
    void firstValues();
    void recordSent();
    void lookupEntries();
    void viesNotes();
    void postalSplit_data();
    void postalSplit();
    void formTexts_data();
    void formTexts();
    void contactKeepsItsCode();
    void tabsAndWrites();
};

// A field is looked up under its own name first, then under its aliases, then from a default if it
// has one.
void TestPosEntityFormRecord::initialTexts_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Blanks are a value and are returned untrimmed, so the alias Name is not consulted.
    QTest::newRow("own value, blanks count") << Row{{QStringLiteral("Nome"), QStringLiteral("  ")},
                                                    {QStringLiteral("Name"), QStringLiteral("X")}}
                                             << QStringLiteral("Nome") << QStringLiteral("  ");
    // The search ends at the first alias that is present, even if it is empty. Nome is empty,
    // Descricao exists and is empty, so the result is empty and the X under Name is never reached.
    QTest::newRow("an empty own value gives way to a present alias")
        << Row{{QStringLiteral("Nome"), QString()}, {QStringLiteral("Descricao"), QString()},
               {QStringLiteral("Name"), QStringLiteral("X")}}
        << QStringLiteral("Nome") << QString();
    QTest::newRow("alias of the state registration")
        << Row{{QStringLiteral("StateRegistration"), QStringLiteral("123")}} << QStringLiteral("Inscricao_Estadual")
        << QStringLiteral("123");
    // The default applies only when the alias is missing altogether. In the next row an empty
    // Color is present, and that is enough to keep Green out.
    QTest::newRow("Cor empty and no Color is Green") << Row{{QStringLiteral("Cor"), QString()}} << QStringLiteral("Cor")
                                                     << QStringLiteral("Green");
    QTest::newRow("Cor empty and Color present but empty")
        << Row{{QStringLiteral("Cor"), QString()}, {QStringLiteral("Color"), QString()}} << QStringLiteral("Cor")
        << QString();
    QTest::newRow("CP for the postal code") << Row{{QStringLiteral("CP"), QStringLiteral("1000")}}
                                            << QStringLiteral("Codigo_Postal") << QStringLiteral("1000");
}

void TestPosEntityFormRecord::initialTexts() {
    QFETCH(Row, row);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(PosEntityFormRecord::initialValue(row, key), expected);
}

void TestPosEntityFormRecord::flags_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("expected");
    QTest::newRow("missing gives the fallback") << QString() << true << true;
    QTest::newRow("Sim in any case") << QStringLiteral("Sim") << false << true;
    QTest::newRow("TRUE") << QStringLiteral("TRUE") << false << true;
    // The value is compared without trimming, so " 1" is false. The fallback of true does not
    // help, because it stands in for a missing value and not for an unrecognised one.
    QTest::newRow("untrimmed 1 is not true") << QStringLiteral(" 1") << true << false;
    QTest::newRow("0") << QStringLiteral("0") << true << false;
}

void TestPosEntityFormRecord::flags() {
    QFETCH(QString, value);
    QFETCH(bool, fallback);
    QFETCH(bool, expected);
    Row row;
    // An empty column value leaves the key out, so the first row tests a row without the field.
    if (!value.isEmpty())
        row.insert(QStringLiteral("Activo"), value);
    QCOMPARE(PosEntityFormRecord::flag(row, QStringLiteral("Activo"), fallback), expected);
}

// Follows one row through the form and out again, first as a new customer and then as an existing
// one.
void TestPosEntityFormRecord::recordSent() {
    QHash<QString, QString> texts;
    const Row row{{QStringLiteral("Tipo_Entidade"), QStringLiteral("F")}, {QStringLiteral("Suframa"), QStringLiteral("9")},
                  {QStringLiteral("X"), QStringLiteral("1")}, {QStringLiteral("Nome"), QStringLiteral("Ana")},
                  {QStringLiteral("Contribuinte"), QStringLiteral("501964843")}};
    // Fills the texts as the form would, one for each name in keys(). Row fields outside that
    // list, such as X, have no way into the result.
    for (const PosEntityRecordKey& key : PosEntityFormRecord::keys())
        texts.insert(key.key, PosEntityFormRecord::initialValue(row, key.key));
    // The count is also the offset used in keys.mid(32, 5) below, so adding a form field means
    // changing both numbers.
    QCOMPARE(PosEntityFormRecord::keys().size(), 32);
    // The row and the argument both say F, but the first flag marks the customer as new, and that
    // overrides them. The last two flags come out as Activo "1" and Privado "0".
    const Row sent = PosEntityFormRecord::values(texts, true, QStringLiteral("F"), true, false);
    // A new customer is always a customer.
    QCOMPARE(sent.value(u"Tipo_Entidade"), QStringLiteral("C"));
    QCOMPARE(sent.value(u"Type"), QStringLiteral("C"));
    QVERIFY(!sent.contains(u"Suframa"));
    QVERIFY(!sent.contains(u"X"));
    // The tax id entered as Contribuinte is also sent under this second name.
    QCOMPARE(sent.value(u"VatNumber"), QStringLiteral("501964843"));
    QCOMPARE(sent.value(u"Activo"), QStringLiteral("1"));
    QCOMPARE(sent.value(u"Privado"), QStringLiteral("0"));
    const QStringList keys = sent.keys();
    // The order of the record is part of what is checked. The 32 form fields take positions 0 to
    // 31, and the added names start at 32 with Codigo.
    QCOMPARE(keys.mid(32, 5), (QStringList{QStringLiteral("Codigo"), QStringLiteral("Entity"), QStringLiteral("Name"),
                                           QStringLiteral("Country"), QStringLiteral("Activity")}));
    // Type and the two flags must close the record, after all the other added names.
    QCOMPARE(keys.mid(keys.size() - 3),
             (QStringList{QStringLiteral("Type"), QStringLiteral("Activo"), QStringLiteral("Privado")}));
    // With the same texts but not new, the given type F is kept.
    const Row existing = PosEntityFormRecord::values(texts, false, QStringLiteral("F"), false, true);
    QCOMPARE(existing.value(u"Tipo_Entidade"), QStringLiteral("F"));
    QCOMPARE(existing.value(u"Privado"), QStringLiteral("1"));
}

// The code is taken from the first listed field that has one: Pais in the first row, Codigo in the
// second. The third row has a description but no code, so it is dropped and two entries remain.
void TestPosEntityFormRecord::lookupEntries() {
    const QList<LookupValue> parsed = PosEntityFormRecord::parseLookup(
        {Row{{QStringLiteral("Pais"), QStringLiteral(" pt ")}},
         Row{{QStringLiteral("Codigo"), QStringLiteral("ES")}, {QStringLiteral("Descricao"), QStringLiteral("Espanha")}},
         Row{{QStringLiteral("Descricao"), QStringLiteral("sem código")}}},
        {QStringLiteral("Pais"), QStringLiteral("Codigo")}, {QStringLiteral("Descricao")});
    QCOMPARE(parsed.size(), 2);
    // The code is trimmed but keeps its case, which is why the comparison with "PT" below has to
    // ignore case.
    QCOMPARE(parsed.first().code, QStringLiteral("pt"));
    QCOMPARE(parsed.first().description, QStringLiteral("pt"));  // no description: the code
    // "pt" is the current "PT": no second entry.
    QCOMPARE(PosEntityFormRecord::withCurrent(parsed, QStringLiteral("PT")).size(), 2);
    // A current value missing from the list is trimmed and put in front, with its code as
    // description, so the form can still show it.
    const QList<LookupValue> withFrance = PosEntityFormRecord::withCurrent(parsed, QStringLiteral(" FR "));
    QCOMPARE(withFrance.size(), 3);
    QCOMPARE(withFrance.first().code, QStringLiteral("FR"));
    QCOMPARE(withFrance.first().description, QStringLiteral("FR"));
    // A blank current value adds no entry.
    QCOMPARE(PosEntityFormRecord::withCurrent(parsed, QStringLiteral("  ")).size(), 2);
}

void TestPosEntityFormRecord::viesNotes() {
    // The country is trimmed and upper-cased, and the number loses its blanks and dots. It already
    // starts with PT, so the prefix is not added again: PT501964843, not PTPT501964843.
    const QString note = PosEntityFormRecord::viesNote(QStringLiteral(" pt "), QStringLiteral("PT 501.964.843"));
    QCOMPARE(note, QStringLiteral("IVA intracomunitário (VIES): PT501964843"));
    // This number has no prefix, so the country is put in front of it.
    QCOMPARE(PosEntityFormRecord::viesNote(QStringLiteral("AT"), QStringLiteral("12345678")),
             QStringLiteral("IVA intracomunitário (VIES): AT12345678"));
    QCOMPARE(PosEntityFormRecord::withViesNote(QStringLiteral("  "), note), note);
    // Existing remarks are trimmed before the note is added on a line of its own, so the trailing
    // blank and line break leave no gap.
    const QString twice = PosEntityFormRecord::withViesNote(QStringLiteral(" Cliente antigo \n"), note);
    QCOMPARE(twice, QStringLiteral("Cliente antigo\n") + note);
    // Adding the same note again changes nothing, so repeated lookups do not pile up copies.
    QCOMPARE(PosEntityFormRecord::withViesNote(twice, note), twice);
    // Note lines are recognised by their opening text after any indent, whatever number follows.
    // Here PT1 goes although no such note was added before, and the outer line breaks are trimmed
    // as well.
    QCOMPARE(PosEntityFormRecord::withoutViesNotes(QStringLiteral("\nA\n  IVA intracomunitário (VIES): PT1\nB\n")),
             QStringLiteral("A\nB"));
}

void TestPosEntityFormRecord::postalSplit_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<Split>("expected");
    // The cut falls after the tenth digit, and separators before it stay. "1234-567 890" holds ten
    // digits, and the eleventh, 1, moves to the front of the trimmed description.
    QTest::newRow("eleven digits") << QStringLiteral("1234-567 890 1 ") << QStringLiteral(" Lisboa ")
                                   << Split(std::pair{QStringLiteral("1234-567 890"), QStringLiteral("1 Lisboa")});
    // Everything after the tenth digit moves, letters included. With no description to join, no
    // blank is left at the end.
    QTest::newRow("empty description") << QStringLiteral("12345678901ab") << QString()
                                       << Split(std::pair{QStringLiteral("1234567890"), QStringLiteral("1ab")});
    // Digits are counted, not characters: the text is 14 long but has just ten digits, so nothing
    // is split and the optional stays empty.
    QTest::newRow("ten digits and letters") << QStringLiteral("AB1234567890CD") << QString() << Split();
}

void TestPosEntityFormRecord::postalSplit() {
    QFETCH(QString, code);
    QFETCH(QString, description);
    QFETCH(Split, expected);
    QCOMPARE(PosEntityFormRecord::splitPostal(code, description), expected);
}

void TestPosEntityFormRecord::formTexts_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Brazilian Portuguese uses pt") << QStringLiteral("PT") << QStringLiteral("addresses")
                                                  << QStringLiteral("Moradas");
    // A language without texts of its own falls back to English, not to Portuguese.
    QTest::newRow("Japanese uses English") << QStringLiteral("ja") << QStringLiteral("record")
                                           << QStringLiteral("Details");
    QTest::newRow("German maps") << QStringLiteral("de") << QStringLiteral("editMaps")
                                 << QStringLiteral("Karten bearbeiten");
    QTest::newRow("companyVat is the POS vat text") << QStringLiteral("pt") << QStringLiteral("companyVat")
                                                    << QStringLiteral("IVA");
    QTest::newRow("none is noResults") << QStringLiteral("pt") << QStringLiteral("none")
                                       << QStringLiteral("Sem resultados.");
    // An unknown key comes back unchanged, so a missing translation shows up as its key instead of
    // an empty label.
    QTest::newRow("an unknown key stands as it is") << QStringLiteral("pt") << QStringLiteral("new")
                                                    << QStringLiteral("new");
}

void TestPosEntityFormRecord::formTexts() {
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The POS texts passed in are Portuguese in every row, whatever the form language. A key that
    // borrows from them, such as companyVat, takes its wording from this argument.
    QCOMPARE(PosEntityFormTexts::text(language, key, PosText::fromCode(QStringLiteral("pt"))), expected);
}

void TestPosEntityFormRecord::contactKeepsItsCode() {
    const Row row{{QStringLiteral("Numero_Contacto"), QStringLiteral("7")}, {QStringLiteral("Nome"), QStringLiteral("Rui")}};
    const Row map = PosEntityTabs::fieldMap(1, row, QStringLiteral("C1"));
    // The contact number is offered under both names, so the code of an existing contact is not
    // lost when it is saved.
    QCOMPARE(map.value(u"Contacto"), QStringLiteral("7"));
    QCOMPARE(map.value(u"Numero_Contacto"), QStringLiteral("7"));
    // Without a code the key is left out altogether, not set to an empty text. The same holds for
    // the address code in tab 2.
    QVERIFY(!PosEntityTabs::fieldMap(1, Row{}, QStringLiteral("C1")).contains(u"Contacto"));
    QVERIFY(!PosEntityTabs::fieldMap(2, Row{}, QStringLiteral("C1")).contains(u"Codigo_Morada"));
    // The codes identify the record, so the user may see them but not edit them, while Nome stays
    // editable.
    QVERIFY(PosEntityTabs::isReadOnlyKey(QStringLiteral("Contacto")));
    QVERIFY(PosEntityTabs::isReadOnlyKey(QStringLiteral("Codigo_Morada")));
    QVERIFY(!PosEntityTabs::isReadOnlyKey(QStringLiteral("Nome")));
}

void TestPosEntityFormRecord::tabsAndWrites() {
    // The name is built from the action and the ending that belongs to the tab: 2 gives Morada and
    // 9 gives Maps.
    QCOMPARE(PosEntityTabs::writeName(2, QStringLiteral("Eliminar")), QStringLiteral("Zidi_De.Eliminar_Morada"));
    QCOMPARE(PosEntityTabs::writeName(9, QStringLiteral("Criar")), QStringLiteral("Zidi_De.Criar_Maps"));
    QCOMPARE(PosEntityTabs::tab(5).index, 0);  // not a tab of the POS form
    QVERIFY(!PosEntityTabs::tab(3).editable());
    QVERIFY(!PosEntityTabs::tab(8).editable());
    QCOMPARE(PosEntityTabs::tab(8).columns.size(), 4);
    // A row without any fields cannot be deleted. Otherwise Sistema decides, compared as it
    // stands: "1" blocks the delete, " 1" with a leading blank does not.
    QVERIFY(!PosEntityTabs::canDelete(Row{}));
    QVERIFY(!PosEntityTabs::canDelete(Row{{QStringLiteral("Sistema"), QStringLiteral("1")}}));
    QVERIFY(PosEntityTabs::canDelete(Row{{QStringLiteral("Sistema"), QStringLiteral(" 1")}}));
}

// The generic number 999999990 is filled in only when three things hold: the customer already
// exists, the country is Portugal and no tax id was found. Each later row changes one of these
// conditions or the way it is written.
void TestPosEntityFormRecord::firstValues_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<bool>("generic");
    QTest::addColumn<QString>("type");
    const QString pais = QStringLiteral("Pais");
    const QString nif = QStringLiteral("Contribuinte");
    const QString tipo = QStringLiteral("Tipo_Entidade");
    QTest::newRow("an existing Portuguese customer without a tax id gets the generic number")
        << Row{{pais, QStringLiteral("PT")}, {tipo, QStringLiteral("S")}} << false
        << QStringLiteral("999999990") << true << QStringLiteral("S");
    // The country is trimmed and compared without regard to case, so " pt" counts as PT. There is
    // no Tipo_Entidade in this row, so the type falls back to C.
    QTest::newRow("blanks are no tax id")
        << Row{{pais, QStringLiteral(" pt")}, {nif, QStringLiteral("  ")}} << false
        << QStringLiteral("999999990") << true << QStringLiteral("C");
    // Being new matters twice here: the tax id stays empty and the stored type S is replaced by C.
    QTest::newRow("a new customer keeps the field empty")
        << Row{{pais, QStringLiteral("PT")}, {tipo, QStringLiteral("S")}} << true << QString() << false
        << QStringLiteral("C");
    QTest::newRow("another country keeps the field empty")
        << Row{{pais, QStringLiteral("ES")}} << false << QString() << false << QStringLiteral("C");
    // The alias is read before the generic number is considered, so a tax id stored as VatNumber
    // is not overwritten.
    QTest::newRow("a tax id read from VatNumber stays")
        << Row{{pais, QStringLiteral("PT")}, {QStringLiteral("VatNumber"), QStringLiteral("501964843")}}
        << false << QStringLiteral("501964843") << false << QStringLiteral("C");
}

void TestPosEntityFormRecord::firstValues() {
    QFETCH(Row, row);
    QFETCH(bool, isNew);
    QFETCH(QString, taxId);
    QFETCH(bool, generic);
    QFETCH(QString, type);
    const PosEntityFormValues values = PosEntityFormValues::fromRow(row, isNew);
    QCOMPARE(values.taxId(), taxId);
    QCOMPARE(values.taxIdIsGeneric(), generic);
    QCOMPARE(values.entityType(), type);
    // The record must carry the same tax id as the form shows, including the generic one, so what
    // the user sees is what is sent.
    QCOMPARE(values.record(isNew).value(QStringLiteral("Contribuinte")), taxId);
}

// No window system is needed, since these tests handle only values and texts. The .moc include
// below must stay, because the class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPosEntityFormRecord)
#include "tst_pos_entity_form_record.moc"
