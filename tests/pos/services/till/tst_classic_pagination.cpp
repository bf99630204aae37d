/*
 * Checks how ClassicPagination spreads a list over a fixed number of slots. Qt Test calls
 * pages_data first and then runs pages once per row, so a row holds both the input and the
 * expected results, matched by column name. When the items fit, they start at slot 0; otherwise
 * slots 0 and 1 are kept for the page buttons, the capacity drops by two and items start at slot
 * 2. A slot without an item is nullopt.
 */
#include <QTest>
#include <optional>

#include "pos/services/till/classic_pagination.h"

using Items = QList<std::optional<int>>;

class TestClassicPagination : public QObject {
    Q_OBJECT

private slots:
    void pages_data();
    void pages();
};

namespace {

Items range(int from, int count) {
    Items items;
    for (int i = 0; i < count; ++i)
        items.append(from + i);
    return items;
}

Items none(int count) { return Items(count, std::nullopt); }

}  // namespace

void TestClassicPagination::pages_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("page");
    QTest::addColumn<Items>("items");
    QTest::addColumn<QString>("previousLabel");
    QTest::addColumn<QString>("nextLabel");

    QTest::newRow("no items: one page, every slot empty")
        << 0 << 10 << 0 << 10 << 1 << 0 << none(10) << "< Pag 1" << "Pag 1 >";
    QTest::newRow("ten items fill ten slots from slot 0")
        << 10 << 10 << 0 << 10 << 1 << 0 << range(0, 10) << "< Pag 1" << "Pag 1 >";
    QTest::newRow("three items in ten slots") << 3 << 10 << 0 << 10 << 1 << 0 << (range(0, 3) + none(7))
                                              << "< Pag 1" << "Pag 1 >";
    QTest::newRow("eleven items, page 0: page buttons, then items 0-7")
        << 11 << 10 << 0 << 8 << 2 << 0 << (none(2) + range(0, 8)) << "< Pag 2" << "Pag 2 >";
    QTest::newRow("eleven items, page 1: items 8-10 in slots 2-4")
        << 11 << 10 << 1 << 8 << 2 << 1 << (none(2) + range(8, 3) + none(5)) << "< Pag 1" << "Pag 1 >";
    // Capacity 23 gives 3 pages for 60 items, and 5 wraps modulo 3 to page 2. Its first item is 2
    // * 23 = 46, so 14 items and 9 empty slots follow the two buttons. Labels count from one and
    // wrap too: after the last page comes "Pag 1".
    QTest::newRow("60 items in 25 slots, page 5 is page 2")
        << 60 << 25 << 5 << 23 << 3 << 2 << (none(2) + range(46, 14) + none(9)) << "< Pag 2" << "Pag 1 >";
    QTest::newRow("60 items in 25 slots, page -1 is page 2")
        << 60 << 25 << -1 << 23 << 3 << 2 << (none(2) + range(46, 14) + none(9)) << "< Pag 2" << "Pag 1 >";
    QTest::newRow("60 items in 25 slots, page 1")
        << 60 << 25 << 1 << 23 << 3 << 1 << (none(2) + range(23, 23)) << "< Pag 1" << "Pag 3 >";
    QTest::newRow("a list that shrank maps its page back into range")
        << 5 << 10 << 3 << 10 << 1 << 0 << (range(0, 5) + none(5)) << "< Pag 1" << "Pag 1 >";
}

void TestClassicPagination::pages() {
    QFETCH(int, total);
    QFETCH(int, slotCount);
    QFETCH(int, requested);
    QFETCH(Items, items);
    const ClassicPagination pagination(total, slotCount, requested);
    QTEST(pagination.capacity(), "capacity");
    QTEST(pagination.pages(), "pages");
    QTEST(pagination.page(), "page");
    Items shown;
    // Slots 0 and 1 are read as well, so a page button that returned an item would fail the
    // comparison.
    for (int slot = 0; slot < slotCount; ++slot)
        shown.append(pagination.item(slot));
    QCOMPARE(shown, items);
    QTEST(pagination.label(0), "previousLabel");
    QTEST(pagination.label(1), "nextLabel");
}

QTEST_GUILESS_MAIN(TestClassicPagination)
#include "tst_classic_pagination.moc"
