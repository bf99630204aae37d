/*
 * Checks how KanbanCardRows turns raw rows into a map place and into pick-list choices. Qt Test
 * runs each slot ending in _data first to fill a table, then calls the slot of the same name once
 * per table row, where QFETCH reads the columns by name. The column names and types in the two
 * slots must therefore match.
 */
#include <QTest>

#include "services/kanban/kanban_card_rows.h"

// Lets the meta-type system carry Row, which a QList<Row> column in addColumn and QFETCH relies
// on.
Q_DECLARE_METATYPE(Row)

class TestKanbanCardRows : public QObject {
    Q_OBJECT

private slots:
    void mapPlace_data();
    void mapPlace();
    void colourChoice_data();
    void colourChoice();
    void listChoice_data();
    void listChoice();
};

void TestKanbanCardRows::mapPlace_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::newRow("no rows: no address, coordinates 0")
        << QList<Row>{} << QString() << QStringLiteral("0") << QStringLiteral("0");
    // The row has Y but no X, so the latitude falls back to "0" while the longitude keeps its
    // empty text.
    QTest::newRow("missing coordinates are 0, empty ones stay empty")
        << QList<Row>{Row{{QStringLiteral("Morada"), QStringLiteral("Rua A")},
                          {QStringLiteral("Y"), QString()}}}
        << QStringLiteral("Rua A") << QStringLiteral("0") << QString();
    QTest::newRow("only the first row counts")
        << QList<Row>{Row{{QStringLiteral("X"), QStringLiteral("38.7")},
                          {QStringLiteral("Y"), QStringLiteral("-9.1")}},
                      Row{{QStringLiteral("Morada"), QStringLiteral("Rua B")}}}
        << QString() << QStringLiteral("38.7") << QStringLiteral("-9.1");
}

void TestKanbanCardRows::mapPlace() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, address);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    const KanbanCardRows::MapPlace place = KanbanCardRows::mapPlace(rows);
    // QString equality treats a null and an empty string as the same, so the rows expecting
    // QString() accept either.
    QCOMPARE(place.address, address);
    QCOMPARE(place.latitude, latitude);
    QCOMPARE(place.longitude, longitude);
}

void TestKanbanCardRows::colourChoice_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("lastLabel");
    // "Roxo" as the last label shows that nothing was appended: "navy" matched an entry and took
    // that entry's spelling, "Navy".
    QTest::newRow("a colour in another case is named as the list names it")
        << QStringLiteral("navy") << QStringLiteral("Navy") << QStringLiteral("Roxo");
    QTest::newRow("an unknown colour is kept as the current one")
        << QStringLiteral("#123456") << QStringLiteral("#123456") << QStringLiteral("Cor atual");
    QTest::newRow("no colour is offered as the current one too")
        << QString() << QString() << QStringLiteral("Cor atual");
}

void TestKanbanCardRows::colourChoice() {
    QFETCH(QString, selected);
    QFETCH(QString, shown);
    QFETCH(QString, lastLabel);
    const KanbanCardRows::Choice choice = KanbanCardRows::colourChoice(selected);
    QCOMPARE(choice.selected, shown);
    QCOMPARE(KanbanCardRows::optionLabel(choice.options.last()), lastLabel);
    // Only under this label is the last option the appended one, so only then must its code equal
    // the chosen text.
    if (lastLabel == u"Cor atual")
        QCOMPARE(KanbanCardRows::optionCode(choice.options.last()), selected);
}

void TestKanbanCardRows::listChoice_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("added");
    QTest::newRow("a code among the options adds none") << QStringLiteral("A") << 0;
    // The only option has the code "A", so "a" matches nothing and is appended: 1 + 1 = 2 options.
    QTest::newRow("codes compare in their case") << QStringLiteral("a") << 1;
    QTest::newRow("an empty choice adds none") << QString() << 0;
}

void TestKanbanCardRows::listChoice() {
    QFETCH(QString, selected);
    QFETCH(int, added);
    const QList<Row> options{
        Row{{QStringLiteral("Code"), QStringLiteral("A")}, {QStringLiteral("Label"), QString()}}};
    const KanbanCardRows::Choice choice = KanbanCardRows::listChoice(options, selected);
    QCOMPARE(choice.selected, selected);
    QCOMPARE(choice.options.size(), options.size() + added);
    if (added)
        QCOMPARE(KanbanCardRows::optionCode(choice.options.last()), selected);
    // The source option has an empty label, so the placeholder is expected on it as well as on an
    // appended option.
    for (const Row& option : choice.options)
        QCOMPARE(KanbanCardRows::optionLabel(option), QStringLiteral("Sem descrição"));
}

QTEST_GUILESS_MAIN(TestKanbanCardRows)
#include "tst_kanban_card_rows.moc"
