/*
 * Checks how raw ticket rows turn into the lines that a till shows, and how a panel passes them
 * on. Two of the tests are data-driven: a _data slot fills a table, and QtTest runs the slot of
 * the same name once for each row of it, feeding agruparLinhas or linhaContaParaParcial. The other
 * two go one layer up: ClassicTicketLine::fromRows has to give the same grouping with the total as
 * Money, and ClassicTicketPanel has to signal each publication. The helpers row and shown build
 * input and expectation; the tests share no state, so their order does not matter.
 */
#include <QSignalSpy>
#include <QTest>

#include "pos/services/till/classic_ticket_line.h"
#include "pos/services/till/classic_ticket_panel.h"
#include "pos/services/till/pos_pedido_utils.h"

namespace {

using Rows = QList<LinhaPos>;
using Lines = QList<LinhaUI>;

// Numbers stay text on purpose of the tables below: reading "0,80", "1.5" or "abc" is part of what
// is tested. The fields are set by name, so the tables do not depend on the member order of
// LinhaPos.
LinhaPos row(const QString& number, const QString& reference, const QString& description,
             const QString& quantity, const QString& unit, const QString& total, const QString& detail = {}) {
    LinhaPos r;
    r.lineNumber = number;
    r.reference = reference;
    r.description = description;
    r.quantity = quantity;
    r.unitValue = unit;
    r.lineTotal = total;
    r.flavours = detail;
    return r;
}

// The braces fill LinhaUI by position and all five values are QString, so two of them swapped here
// would still compile and only show as failing comparisons.
LinhaUI shown(const QString& reference, const QString& description, const QString& quantity,
              const QString& total, const QString& detail = {}) {
    return LinhaUI{reference, description, quantity, total, detail};
}

const QString kCafe = QStringLiteral("CAF01");
const QString kBica = QStringLiteral("Bica");

}  // namespace

class TestPosPedidoUtils : public QObject {
    Q_OBJECT

private slots:
    void grouping_data();
    void grouping();
    void partialCloseCandidates_data();
    void partialCloseCandidates();
    void panelLinesReadTheGroupedTotalBack();
    void everyPublicationOfThePanelIsTold();
};

void TestPosPedidoUtils::grouping_data() {
    // Each row below streams its values in the order of these columns and with exactly these
    // types; QFETCH in grouping() asks for them by the same names.
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("no rows, no lines") << Rows{} << Lines{};
    // The line number alone keeps these rows apart: equal article and price give two lines of 1,
    // not one line of 2.
    QTest::newRow("same article and price under two line numbers stays two lines")
        << Rows{row("1", kCafe, kBica, "1", "0,80", "0,80"), row("2", kCafe, kBica, "1", "0,80", "0,80")}
        << Lines{shown(kCafe, kBica, "1", "0,80"), shown(kCafe, kBica, "1", "0,80")};
    // The 2,00 of the second row is left out, so the total stays 8,50 and does not become 10,50.
    // Its description comes first in the detail, its own detail after it.
    QTest::newRow("a row of the same line number becomes detail, adds nothing")
        << Rows{row("3", "HAM01", "Hambúrguer", "1", "8,50", "8,50"),
                row("3", "EXT01", "D", "2", "1,00", "2,00", "X")}
        << Lines{shown("HAM01", "Hambúrguer", "1", "8,50", "D\nX")};
    QTest::newRow("the same continuation text twice is added once")
        << Rows{row("3", "HAM01", "Hambúrguer", "1", "8,50", "8,50"), row("3", "EXT01", "Queijo", "1", "0", "0"),
                row("3", "EXT01", "Queijo", "1", "0", "0")}
        << Lines{shown("HAM01", "Hambúrguer", "1", "8,50", "Queijo")};
    // Here the first mention stands in the detail of the opening row, so the search for repeats
    // has to cover that text as well as earlier continuations.
    QTest::newRow("a continuation equal to the line's own detail is not repeated")
        << Rows{row("3", "HAM01", "Hambúrguer", "1", "8,50", "8,50", "Queijo"),
                row("3", "EXT01", "Queijo", "1", "0", "0")}
        << Lines{shown("HAM01", "Hambúrguer", "1", "8,50", "Queijo")};
    // Without a line number the value decides: 0,00 joins the line before, while the 2,50 of
    // "Tosta" further down opens a line.
    QTest::newRow("a zero-valued row without line number belongs to the article before it")
        << Rows{row("1", kCafe, kBica, "1", "0,80", "0,80"), row("", "OPT", "Sem açúcar", "1", "0", "0,00")}
        << Lines{shown(kCafe, kBica, "1", "0,80", "Sem açúcar")};
    QTest::newRow("its reference stands in for a missing description")
        << Rows{row("1", kCafe, kBica, "1", "0,80", "0,80"), row("", "OPT7", "", "1", "0", "0")}
        << Lines{shown(kCafe, kBica, "1", "0,80", "OPT7")};
    // There is no line before the first row to join, so it opens one; the second row then joins
    // that line as its detail.
    QTest::newRow("a zero-valued first row opens its own line, shown with a quantity")
        << Rows{row("", "OPT", "Nota", "1", "0", "0"), row("", "OPT2", "Outra", "1", "0", "0")}
        << Lines{shown("OPT", "Nota", "1", "0,00", "Outra")};
    QTest::newRow("a zero-valued first row of quantity 0 is not shown")
        << Rows{row("", "OPT", "Nota", "0", "0", "0")} << Lines{};
    QTest::newRow("a row without line number but with a value opens a line")
        << Rows{row("1", kCafe, kBica, "1", "0,80", "0,80"), row("", "TOS01", "Tosta", "1", "2,50", "2,50")}
        << Lines{shown(kCafe, kBica, "1", "0,80"), shown("TOS01", "Tosta", "1", "2,50")};
    QTest::newRow("a line of quantity 0 and the rows that belong to it are not shown")
        << Rows{row("4", kCafe, kBica, "0", "0,80", "0,00"), row("4", "OPT", "Sem açúcar", "1", "0", "0"),
                row("", "OPT", "Cheio", "1", "0", "0"), row("5", "TOS01", "Tosta", "1", "2,50", "2,50")}
        << Lines{shown("TOS01", "Tosta", "1", "2,50")};
    QTest::newRow("a negative quantity is not shown")
        << Rows{row("1", kCafe, kBica, "-1", "0,80", "-0,80")} << Lines{};
    QTest::newRow("a detail of a lone dash is no detail")
        << Rows{row("1", kCafe, kBica, "1", "0,80", "0,80", " - ")} << Lines{shown(kCafe, kBica, "1", "0,80")};
    // The text splits into a, a dash, b, c and some empty parts; the dash and the empty parts go,
    // and the rest is joined by line breaks.
    QTest::newRow("detail parts split at semicolons and line breaks, dashes dropped")
        << Rows{row("1", kCafe, kBica, "1", "0,80", "0,80", "a; - ;b\r\n\r\nc;;")}
        << Lines{shown(kCafe, kBica, "1", "0,80", "a\nb\nc")};
    QTest::newRow("a whole quantity shows without decimals")
        << Rows{row("1", kCafe, kBica, "2", "0,80", "1,60")} << Lines{shown(kCafe, kBica, "2", "1,60")};
    QTest::newRow("a quantity within 0.0000001 of a whole shows as the whole")
        << Rows{row("1", kCafe, kBica, "2.0000000001", "0,80", "1,60")} << Lines{shown(kCafe, kBica, "2", "1,60")};
    // The tolerance works from below too: 2,99999999999 is about 0.00000000001 short of 3, and
    // cutting off the decimals would show 2.
    QTest::newRow("just below a whole counts as it too")
        << Rows{row("1", kCafe, kBica, "2,99999999999", "0,80", "1,60")} << Lines{shown(kCafe, kBica, "3", "1,60")};
    QTest::newRow("a fractional quantity shows three decimals with a comma")
        << Rows{row("1", kCafe, kBica, "1.5", "0,80", "1,20")} << Lines{shown(kCafe, kBica, "1,500", "1,20")};
    // 2,0004 is 0.0004 away from 2, far more than the tolerance, so it takes the form with three
    // decimals, which rounds to 2,000 and not to a bare 2.
    QTest::newRow("a small fraction above the tolerance keeps its decimals")
        << Rows{row("1", kCafe, kBica, "2,0004", "0,80", "1,60")} << Lines{shown(kCafe, kBica, "2,000", "1,60")};
    QTest::newRow("a total of 3.5 shows as 3,50")
        << Rows{row("1", kCafe, kBica, "1", "3.5", "3.5")} << Lines{shown(kCafe, kBica, "1", "3,50")};
    // The value is 1234.565 and the half goes up to 1234,57. A binary double cannot hold that
    // number exactly, so rounding from one would depend on its error. The result carries no
    // thousands point.
    QTest::newRow("thousands points and a decimal comma are read exactly")
        << Rows{row("1", kCafe, kBica, "1", "1.234,565", "1.234,565")}
        << Lines{shown(kCafe, kBica, "1", "1234,57")};
    QTest::newRow("an unreadable total counts as zero")
        << Rows{row("1", kCafe, kBica, "1", "0,80", "abc")} << Lines{shown(kCafe, kBica, "1", "0,00")};
    // " 7 " and "7" are the same line, so the second row is detail in spite of its value, and its
    // 0,10 is not added.
    QTest::newRow("line numbers are compared trimmed")
        << Rows{row(" 7 ", kCafe, kBica, "1", "0,80", "0,80"), row("7", "OPT", "Cheio", "1", "0,10", "0,10")}
        << Lines{shown(kCafe, kBica, "1", "0,80", "Cheio")};
}

void TestPosPedidoUtils::grouping() {
    QFETCH(Rows, rows);
    QFETCH(Lines, lines);
    const Rows before = rows;
    QCOMPARE(agruparLinhas(rows), lines);
    // Grouping must leave the caller's rows as they were.
    QCOMPARE(rows, before);
}

// Taken together, the rows ask for a readable quantity above zero and for a unit value or a total
// that is not zero; one of the two is enough, and the other may be zero or empty.
void TestPosPedidoUtils::partialCloseCandidates_data() {
    QTest::addColumn<LinhaPos>("line");
    QTest::addColumn<bool>("counts");

    QTest::newRow("quantity 1 with price and total") << row("1", kCafe, kBica, "1", "0,80", "0,80") << true;
    QTest::newRow("quantity 1, nothing to pay") << row("1", kCafe, kBica, "1", "0", "0,00") << false;
    QTest::newRow("quantity 0") << row("1", kCafe, kBica, "0", "0,80", "0,80") << false;
    QTest::newRow("quantity 1, only a total") << row("1", kCafe, kBica, "1", "0", "2,00") << true;
    QTest::newRow("quantity 1, only a unit value") << row("1", kCafe, kBica, "1", "0,80", "") << true;
    QTest::newRow("a negative quantity") << row("1", kCafe, kBica, "-1", "0,80", "-0,80") << false;
    QTest::newRow("an unreadable quantity") << row("1", kCafe, kBica, "x", "0,80", "0,80") << false;
}

void TestPosPedidoUtils::partialCloseCandidates() {
    QFETCH(LinhaPos, line);
    QFETCH(bool, counts);
    QCOMPARE(linhaContaParaParcial(line), counts);
}

void TestPosPedidoUtils::panelLinesReadTheGroupedTotalBack() {
    // Both rows carry line number 1, so one line comes out, with the detail of the first row ahead
    // of the continuation.
    const QList<ClassicTicketLine> lines = ClassicTicketLine::fromRows(
        {row("1", kCafe, kBica, "2", "0,80", "1,605", "Cheio"), row("1", "OPT", "Sem açúcar", "1", "0", "0")});
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].reference, kCafe);
    QCOMPARE(lines[0].description, kBica);
    QCOMPARE(lines[0].detail, QStringLiteral("Cheio\nSem açúcar"));
    QCOMPARE(lines[0].quantity, QStringLiteral("2"));
    // 1,605 is 160.5 hundredths and the half goes up to 161. Working the total out again as 2
    // times 0,80 would give 160, so this also shows that the total of the row is used.
    QCOMPARE(lines[0].total, Money::fromUnits(161));
}

void TestPosPedidoUtils::everyPublicationOfThePanelIsTold() {
    ClassicTicketPanel panel;
    QCOMPARE(panel.value(), ClassicTicketPanelData{});
    QVERIFY(!panel.value().total);
    QSignalSpy published(&panel, &ClassicTicketPanel::published);
    const ClassicTicketPanelData data{ClassicTicketLine::fromRows({row("1", kCafe, kBica, "1", "0,80", "0,80")}),
                                      std::nullopt, std::nullopt, Money::fromUnits(80)};
    panel.publish(data);
    // The same data again must still signal: a panel that kept quiet about equal values would
    // leave the count at 1.
    panel.publish(data);
    QCOMPARE(published.size(), 2);
    QCOMPARE(panel.value(), data);
}

// The guiless main creates only a QCoreApplication, so nothing built in these tests,
// ClassicTicketPanel included, may need a widget or a screen.
QTEST_GUILESS_MAIN(TestPosPedidoUtils)
#include "tst_pos_pedido_utils.moc"
