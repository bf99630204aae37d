/*
 * Checks the helpers behind lookup lists: folding text for a search, picking a value out of a row
 * by a list of keys, turning rows into code and description pairs, and cleaning such a list while
 * making sure the current code is in it. The tables live in slots ending in _data, and Qt Test
 * runs the slot of the plain name once per row. Lists of values are flattened into strings joined
 * by "|", so that one comparison covers count, order and text. Duplicates pass through lookupRows
 * and are removed by lookupWithCurrent, which the two tests pin separately.
 */
#include <QTest>

#include "models/lookup_value.h"

namespace {

// Joins the codes untrimmed and in list order, so a kept blank or a changed order shows in the
// result. The bar works as a separator because no text in the tables contains one.
QString codes(const QList<LookupValue>& values) {
    QStringList list;
    for (const LookupValue& value : values) {
        list.append(value.code);
    }
    return list.join(QLatin1Char('|'));
}

// Does the same for the descriptions. Checking both strings shows which of several entries with an
// equal code was kept.
QString descriptions(const QList<LookupValue>& values) {
    QStringList list;
    for (const LookupValue& value : values) {
        list.append(value.description);
    }
    return list.join(QLatin1Char('|'));
}

// Label and filter go through the same folding before the search; folding one side alone would
// make "SAO" miss "são". An empty filter is contained in any text, so it matches even an empty
// label.
bool matches(const QString& label, const QString& filter) {
    return NvLookup::searchText(label).contains(NvLookup::searchText(filter));
}

}  // namespace

// The slots are found by name at run time, so each table slot has to be called like its test with
// _data added.
class TestLookupValue : public QObject {
    Q_OBJECT

private slots:
    void searchTextFolds_data();
    void searchTextFolds();
    void filterMatches_data();
    void filterMatches();

    void columnValue_data();
    void columnValue();

    void lookupRows_data();
    void lookupRows();

    void lookupWithCurrent_data();
    void lookupWithCurrent();
    void lookupWithCurrentKeepsTheGivenEntries();
};

// Fills texts with their folded form. Folding lower-cases the text and strips the accents of a
// fixed set of letters; it neither trims nor merges blanks.
void TestLookupValue::searchTextFolds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    QTest::newRow("every folded letter, lower case")
        << QStringLiteral("áàâãäéèêëíìîïóòôõöúùûüç") << QStringLiteral("aaaaaeeeeiiiiooooouuuuc");
    QTest::newRow("every folded letter, upper case")
        << QStringLiteral("ÁÀÂÃÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÇ") << QStringLiteral("aaaaaeeeeiiiiooooouuuuc");
    QTest::newRow("plain text is lower-cased")
        << QStringLiteral("Lisboa NORTE 12") << QStringLiteral("lisboa norte 12");
    // Both rules meet in one word: Ñ is lower-cased but keeps its tilde, while ú loses its accent.
    // Stripping every accent by Unicode decomposition would give "nandu" and break this row.
    QTest::newRow("ñ is not folded") << QStringLiteral("Ñandú") << QStringLiteral("ñandu");
    QTest::newRow("other accents are not folded") << QStringLiteral("ÿåøœ") << QStringLiteral("ÿåøœ");
    // The blanks at both ends and the double blank inside have to survive, because the filter rows
    // below rely on a typed blank being significant.
    QTest::newRow("blanks are kept") << QStringLiteral("  São  João ") << QStringLiteral("  sao  joao ");
    QTest::newRow("empty") << QString() << QString();
}

void TestLookupValue::searchTextFolds() {
    QFETCH(QString, text);
    QFETCH(QString, folded);
    QCOMPARE(NvLookup::searchText(text), folded);
}

// Fills labels and filters with the expected match, which holds when the folded filter occurs
// anywhere in the folded label.
void TestLookupValue::filterMatches_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("match");

    QTest::newRow("sao finds São") << QStringLiteral("Armazém São Bento") << QStringLiteral("sao") << true;
    QTest::newRow("sao finds SÃO") << QStringLiteral("SÃO PAULO") << QStringLiteral("sao") << true;
    QTest::newRow("SAO finds são") << QStringLiteral("são paulo") << QStringLiteral("SAO") << true;
    // An accent in the filter does not narrow the search: "SÃ" folds to "sa", which is found in
    // "sao paulo".
    QTest::newRow("ã finds a plain a") << QStringLiteral("Sao Paulo") << QStringLiteral("SÃ") << true;
    QTest::newRow("ç finds c") << QStringLiteral("Comercio") << QStringLiteral("ç") << true;
    QTest::newRow("ç finds ç") << QStringLiteral("Açores") << QStringLiteral("ç") << true;
    QTest::newRow("c finds ç") << QStringLiteral("Açores") << QStringLiteral("ac") << true;
    // Since ñ is not folded, "señor" contains no plain n. The letter has to be typed as ñ or Ñ to
    // be found.
    QTest::newRow("n does not find ñ") << QStringLiteral("Señor") << QStringLiteral("n") << false;
    QTest::newRow("ñ finds ñ") << QStringLiteral("Señor") << QStringLiteral("Ñ") << true;
    // "ana maria" contains "ana " with its blank, but "joana" in the next row ends right after
    // "ana". Trimming the filter would make both match.
    QTest::newRow("a trailing blank needs a blank: Ana Maria")
        << QStringLiteral("Ana Maria") << QStringLiteral("ana ") << true;
    QTest::newRow("a trailing blank needs a blank: Joana")
        << QStringLiteral("Joana") << QStringLiteral("ana ") << false;
    QTest::newRow("a leading blank is kept too")
        << QStringLiteral("Joana") << QStringLiteral(" ana") << false;
    QTest::newRow("the empty filter finds everything") << QStringLiteral("Joana") << QString() << true;
    QTest::newRow("the empty filter finds an empty label") << QString() << QString() << true;
    QTest::newRow("no match") << QStringLiteral("Porto") << QStringLiteral("braga") << false;
}

void TestLookupValue::filterMatches() {
    QFETCH(QString, label);
    QFETCH(QString, filter);
    QFETCH(bool, match);
    QCOMPARE(matches(label, filter), match);
}

// Fills rows with the value a column should take from them. The keys are tried in the order Nome,
// Descricao, and the first value that is not blank after trimming wins.
void TestLookupValue::columnValue_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("value");

    const QString nome = QStringLiteral("Nome");
    const QString descricao = QStringLiteral("Descricao");
    // Three blanks count as no value, so the search moves on to Descricao. The tab and the blanks
    // around the name are trimmed from the result.
    QTest::newRow("a blank first key gives way to the next, trimmed")
        << Row{{nome, QStringLiteral("   ")}, {descricao, QStringLiteral("  Maria Silva \t")}}
        << QStringLiteral("Maria Silva");
    // Descricao is written first in the row, yet Nome wins: the key order of the column decides,
    // not the order in the row.
    QTest::newRow("the first key wins")
        << Row{{descricao, QStringLiteral("B")}, {nome, QStringLiteral(" A ")}} << QStringLiteral("A");
    QTest::newRow("a missing first key gives way")
        << Row{{descricao, QStringLiteral("B")}} << QStringLiteral("B");
    QTest::newRow("all blank gives empty")
        << Row{{nome, QString()}, {descricao, QStringLiteral(" ")}} << QString();
    // The row does hold a value, but under a key the column does not list, so the result is empty
    // and not "x".
    QTest::newRow("no key present gives empty")
        << Row{{QStringLiteral("Outro"), QStringLiteral("x")}} << QString();
}

void TestLookupValue::columnValue() {
    QFETCH(Row, row);
    QFETCH(QString, value);
    // The list in the second place holds the keys to try, in order of preference. The rows of the
    // table assume exactly these two in this order.
    const NvColumn column{QStringLiteral("Nome"), {QStringLiteral("Nome"), QStringLiteral("Descricao")}};
    QCOMPARE(column.value(row), value);
}

// Fills lists of rows with the expected codes and descriptions. The key lists that go with them
// are given in lookupRows(): Codigo before Id, and Descricao before Nome.
void TestLookupValue::lookupRows_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("descriptions");

    const QString codigo = QStringLiteral("Codigo");
    const QString id = QStringLiteral("Id");
    const QString descricao = QStringLiteral("Descricao");
    const QString nome = QStringLiteral("Nome");

    // Without a code the entry is left out, even though it has the description "X". Having both
    // Codigo and Id blank is what drops it; one of them would be enough to keep it.
    QTest::newRow("a row whose code fields are all blank is dropped")
        << QList<Row>{Row{{codigo, QStringLiteral("  ")}, {id, QString()}, {descricao, QStringLiteral("X")}},
                      Row{{codigo, QStringLiteral("A1")}, {descricao, QStringLiteral("Armazém")}}}
        << QStringLiteral("A1") << QStringLiteral("Armazém");
    QTest::newRow("a row with a code and no description gets Sem descrição")
        << QList<Row>{Row{{codigo, QStringLiteral("A1")}},
                      Row{{codigo, QStringLiteral("A2")}, {nome, QStringLiteral(" ")}}}
        << QStringLiteral("A1|A2") << QStringLiteral("Sem descrição|Sem descrição");
    // Code and description fall back independently: Codigo is blank, so Id gives "7", and
    // Descricao is empty, so Nome gives "Sete".
    QTest::newRow("later keys stand in for blank ones, trimmed")
        << QList<Row>{Row{{codigo, QStringLiteral(" ")},
                          {id, QStringLiteral(" 7 ")},
                          {descricao, QString()},
                          {nome, QStringLiteral(" Sete ")}}}
        << QStringLiteral("7") << QStringLiteral("Sete");
    // The second B is kept with its own description. Neither sorting nor removing repeats belongs
    // to this step.
    QTest::newRow("order and duplicates are kept")
        << QList<Row>{Row{{codigo, QStringLiteral("B")}}, Row{{codigo, QStringLiteral("A")}},
                      Row{{codigo, QStringLiteral("B")}, {descricao, QStringLiteral("outro B")}}}
        << QStringLiteral("B|A|B") << QStringLiteral("Sem descrição|Sem descrição|outro B");
    QTest::newRow("no rows") << QList<Row>{} << QString() << QString();
}

void TestLookupValue::lookupRows() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, codes);
    QFETCH(QString, descriptions);
    const QList<LookupValue> values =
        NvLookup::lookupRows(rows, {QStringLiteral("Codigo"), QStringLiteral("Id")},
                             {QStringLiteral("Descricao"), QStringLiteral("Nome")});
    // The fetched variables hide the helpers of the same name, so the leading :: is needed to call
    // the functions.
    QCOMPARE(::codes(values), codes);
    QCOMPARE(::descriptions(values), descriptions);
}

// Fills lists with a current code and the expected outcome. Entries with a blank code or a
// repeated code are left out, then the current code is appended if it is not blank and not yet
// there.
void TestLookupValue::lookupWithCurrent_data() {
    QTest::addColumn<QList<LookupValue>>("values");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("descriptions");

    // Cleaning this list leaves a and b: "A" equals "a" when case is ignored, so the later entry
    // goes, and the entry of two blanks has no code.
    const QList<LookupValue> mixed{{QStringLiteral("a"), QStringLiteral("first a")},
                                   {QStringLiteral("A"), QStringLiteral("upper A")},
                                   {QStringLiteral("  "), QStringLiteral("blank")},
                                   {QStringLiteral("b"), QStringLiteral("bee")}};
    // "B" is found as "b", so nothing is appended and the entry keeps its lower-case code. A
    // comparison that heeds case would give a|b|B.
    QTest::newRow("a current code of another case is already there")
        << mixed << QStringLiteral("B") << QStringLiteral("a|b") << QStringLiteral("first a|bee");
    QTest::newRow("a missing current code is appended")
        << mixed << QStringLiteral("c") << QStringLiteral("a|b|c")
        << QStringLiteral("first a|bee|Sem descrição");
    // An appended code is stored trimmed, as "c". An entry already in the list is treated
    // differently, as the row with " x " shows.
    QTest::newRow("the current code is trimmed before it is compared and appended")
        << mixed << QStringLiteral("  c ") << QStringLiteral("a|b|c")
        << QStringLiteral("first a|bee|Sem descrição");
    QTest::newRow("a blank current code adds nothing")
        << mixed << QStringLiteral("   ") << QStringLiteral("a|b") << QStringLiteral("first a|bee");
    // Trimming and case serve the comparison alone. " x " and "X" count as the same code, the
    // first is kept with its blanks, and the current "x" matches it, so one entry remains.
    QTest::newRow("codes are compared trimmed, the first one kept unchanged")
        << QList<LookupValue>{{QStringLiteral(" x "), QStringLiteral("one")},
                              {QStringLiteral("X"), QStringLiteral("two")}}
        << QStringLiteral("x") << QStringLiteral(" x ") << QStringLiteral("one");
    QTest::newRow("no entries, a current code") << QList<LookupValue>{} << QStringLiteral("Z")
                                                << QStringLiteral("Z") << QStringLiteral("Sem descrição");
    QTest::newRow("no entries, no current code")
        << QList<LookupValue>{} << QString() << QString() << QString();
}

void TestLookupValue::lookupWithCurrent() {
    QFETCH(QList<LookupValue>, values);
    QFETCH(QString, current);
    QFETCH(QString, codes);
    QFETCH(QString, descriptions);
    const QList<LookupValue> result = NvLookup::lookupWithCurrent(values, current);
    QCOMPARE(::codes(result), codes);
    QCOMPARE(::descriptions(result), descriptions);
}

// Looks at a single entry directly instead of through the joined strings.
void TestLookupValue::lookupWithCurrentKeepsTheGivenEntries() {
    // The input is not changed and the kept entries keep their own texts.
    const QList<LookupValue> values{{QStringLiteral(" P1 "), QStringLiteral("Pronto")}};
    // "p1" matches " P1 " once case and outer blanks are ignored, so the list must neither grow
    // nor take over the spelling of the current code.
    const QList<LookupValue> result = NvLookup::lookupWithCurrent(values, QStringLiteral("p1"));
    // The size is checked first: a failing QCOMPARE ends the test here, so first() is not called
    // on an empty list.
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first().code, QStringLiteral(" P1 "));
    QCOMPARE(values.first().code, QStringLiteral(" P1 "));
}

// Builds a program of its own around this class, so these tests run separately from those of other
// test files. The moc include below has to stay, as the Q_OBJECT class is defined here.
QTEST_MAIN(TestLookupValue)
#include "tst_lookup_value.moc"
