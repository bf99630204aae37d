/*
 * Checks a dashboard widget that turns answer rows into key-figure tiles and bar charts. The first
 * groups call the widget's static functions for number text, colour, column count and chart
 * points, so most rules are tested without a window. The later groups feed rows to a real
 * dashboard with setRows, show it at a chosen width and compare the geometry and texts of its
 * tiles and charts. The last group obtains its rows through a service query to a back office run
 * by the test, so the certificate must be trusted in initTestCase before it. Small builders at the
 * top make the rows, and each test function reads its cases from the matching _data function.
 */
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "screens/workspace_dashboard.h"
#include "services/norvane_service.h"
#include "services/norvane_session.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"

namespace {

// These codes tie a row to its chart through the Codigo field. They are compared exactly: a point
// coded "vendasMensaisData", with a small v, reaches no chart.
const QString kVendas = QStringLiteral("VendasMensaisData");
const QString kDividas = QStringLiteral("DividasMensaisData");
const QString kClientes = QStringLiteral("ClientesNovosData");
// Stands for a value that is missing or empty. Text that is present but cannot be read as a number
// gives "0" instead, and the cases below keep the two apart.
const QString kDash = QStringLiteral("\u2014");
const QString kEuro = QStringLiteral("\u20ac");

// Opaque colours, alpha FF first. The tile cases repeat them as lower-case "#rrggbb", because
// shown() uses QColor::name(), which leaves the alpha out.
const QColor kRed = QColor::fromRgba(0xFFC2414B);
const QColor kGreen = QColor::fromRgba(0xFF16865B);
const QColor kAmber = QColor::fromRgba(0xFFD97706);
const QColor kViolet = QColor::fromRgba(0xFF6D5BD0);
const QColor kBlue = QColor::fromRgba(0xFF1F4E79);

// Expected texts are written with "_" for the group separator, a no-break space.
QString pt(QString text) { return text.replace(u'_', QChar(0x00A0)); }

// Builds a key-figure row without Unidade, so its value is shown without decimals unless the
// caller inserts a unit. Leaving grupo out gives an empty group, which is coloured blue.
Row figure(const QString& descricao, const QString& valor, const QString& grupo = {}) {
    return Row{{QStringLiteral("Tipo"), QStringLiteral("Indicador")},
               {QStringLiteral("Descricao"), descricao},
               {QStringLiteral("Valor"), valor},
               {QStringLiteral("Grupo"), grupo}};
}

// Builds a chart row. The code decides which chart takes it, and a code that no chart has makes
// the row appear nowhere, not even as a tile.
Row point(const QString& code, const QString& label, const QString& valor) {
    return Row{{QStringLiteral("Tipo"), QStringLiteral("Grafico")},
               {QStringLiteral("Codigo"), code},
               {QStringLiteral("Etiqueta"), label},
               {QStringLiteral("Valor"), valor}};
}

// What a tile shows, in one text: "value|CAPTION|#rrggbb".
QString shown(const WorkspaceDashboardTile* tile) {
    // Joining the three parts lets one QStringList comparison cover text, caption, colour and
    // order of all tiles at once, and a failure prints them together.
    return tile->valueText() + u'|' + tile->caption() + u'|' + tile->color().name();
}

// Looks a chart up by its code rather than by its position, so the callers do not depend on the
// order of charts(). Gives nullptr when no chart has the code.
WorkspaceDashboardChart* chartOf(const WorkspaceDashboard& dashboard, const QString& code) {
    for (WorkspaceDashboardChart* chart : dashboard.charts()) {
        if (chart->kind().code == code)
            return chart;
    }
    return nullptr;
}

// Touching edges count as inside. QRectF::contains would not do here, since it answers false for a
// rectangle without height, and a bar of value 0 is just that.
bool inside(const QRectF& outer, const QRectF& inner) {
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
           inner.bottom() <= outer.bottom();
}

// Shows the dashboard at a width and the height it asks for, as a window of its own.
bool showAt(WorkspaceDashboard& dashboard, int width) {
    // The height follows from the width, so both are set before the window is shown. The width is
    // checked again afterwards because a minimum size or the window system could have forced
    // another one, and the geometry checks would then measure the wrong layout.
    dashboard.resize(width, dashboard.heightForWidth(width));
    dashboard.show();
    return QTest::qWaitForWindowExposed(&dashboard) && dashboard.width() == width;
}

// Gives count key figures and a single sales point, so one chart has a bar and the other two are
// empty. With a count of 7 the values run from 0 to 600 in steps of 100.
QList<Row> manyFigures(int count) {
    QList<Row> rows;
    for (int i = 0; i < count; ++i)
        rows.append(figure(QStringLiteral("Indicador %1").arg(i + 1), QString::number(i * 100)));
    rows.append(point(kVendas, QStringLiteral("Jan"), QStringLiteral("10")));
    return rows;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of the _data slot with its name. A new test therefore needs its declaration here, and a data
// slot whose name does not match would not be used.
class TestWorkspaceDashboard : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. A failed check in it would keep the rest from running.
    void initTestCase();

    void value_data();
    void value();
    void number_data();
    void number();
    void color_data();
    void color();
    void tiles_data();
    void tiles();
    void chartPoints_data();
    void chartPoints();
    void layout_data();
    void layout();
    void textFitsItsRoom_data();
    void textFitsItsRoom();
    void rendering_data();
    void rendering();

private:
    // A member rather than a local of initTestCase, since QTemporaryDir removes its directory when
    // destroyed and this one has to last until the last test is done.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
};

void TestWorkspaceDashboard::initTestCase() {
    // Applied to the application before the first dashboard is built, so that all widget tests
    // measure texts and sizes under the same theme.
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestWorkspaceDashboard::value_data() {
    // The columns must be declared before the first newRow, and the values streamed into a row
    // must have these types in this order. QFETCH later finds them by name.
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("expected");

    // Leaves the Unidade field out altogether, while withUnit can pass an empty one. Both must
    // behave the same: no decimals and nothing after the number.
    const auto valor = [](const QString& v) { return Row{{QStringLiteral("Valor"), v}}; };
    const auto withUnit = [](const QString& v, const QString& unit) {
        return Row{{QStringLiteral("Valor"), v}, {QStringLiteral("Unidade"), unit}};
    };

    // The presence of a unit, not the number itself, selects two decimals: 1234.5 becomes
    // "1_234,50 €" here, but "1_235" in the case without a unit.
    QTest::newRow("unit: two decimals, comma, groups, unit after a blank")
        << withUnit(QStringLiteral("1234.5"), kEuro) << pt(QStringLiteral("1_234,50 ") + kEuro);
    QTest::newRow("no unit: grouped, no decimals, no trailing blank")
        << valor(QStringLiteral("1234")) << pt(QStringLiteral("1_234"));
    QTest::newRow("empty unit: no decimals")
        << withUnit(QStringLiteral("1234"), QString()) << pt(QStringLiteral("1_234"));
    // A tie, chosen because rounding half to even would give 1234 while the expected text is 1
    // 235.
    QTest::newRow("no unit rounds to a whole number")
        << valor(QStringLiteral("1234.5")) << pt(QStringLiteral("1_235"));
    QTest::newRow("millions with a unit")
        << withUnit(QStringLiteral("1234567.891"), kEuro) << pt(QStringLiteral("1_234_567,89 ") + kEuro);
    QTest::newRow("below a thousand, no group") << valor(QStringLiteral("999")) << QStringLiteral("999");
    // An empty value gives the dash, and a unit is not added to it. Two blanks, tested further
    // down, are text that is not a number and give "0".
    QTest::newRow("empty value: a dash") << valor(QString()) << kDash;
    QTest::newRow("empty value with a unit: the dash alone") << withUnit(QString(), kEuro) << kDash;
    QTest::newRow("no value: a dash") << Row{{QStringLiteral("Descricao"), QStringLiteral("x")}} << kDash;
    QTest::newRow("no value, unit only: a dash") << Row{{QStringLiteral("Unidade"), kEuro}} << kDash;
    QTest::newRow("not a number: 0") << valor(QStringLiteral("n/d")) << QStringLiteral("0");
    QTest::newRow("not a number with a unit: 0,00")
        << withUnit(QStringLiteral("abc"), kEuro) << QStringLiteral("0,00 ") + kEuro;
    QTest::newRow("blank value is not a number: 0") << valor(QStringLiteral("  ")) << QStringLiteral("0");
    // The input format is fixed: a point for decimals, no grouping and no exponent, whatever the
    // output looks like. "1234,5" is thus not read as 1234.5 or cut to 1234, but counts as 0.
    QTest::newRow("decimal comma is not read") << valor(QStringLiteral("1234,5")) << QStringLiteral("0");
    QTest::newRow("grouped text is not read") << valor(QStringLiteral("1,234.5")) << QStringLiteral("0");
    QTest::newRow("exponent is not read") << valor(QStringLiteral("1e3")) << QStringLiteral("0");
    QTest::newRow("NaN is not read") << valor(QStringLiteral("NaN")) << QStringLiteral("0");
    QTest::newRow("Infinity is not read")
        << withUnit(QStringLiteral("Infinity"), kEuro) << QStringLiteral("0,00 ") + kEuro;
    // 400 digits are well formed but lie far beyond the largest double, about 1.8e308. Such a
    // number counts as unreadable and gives "0", not an infinity.
    QTest::newRow("overflowing digits are not read")
        << valor(QStringLiteral("9").repeated(400)) << QStringLiteral("0");
    QTest::newRow("blanks around the number") << valor(QStringLiteral(" 42 ")) << QStringLiteral("42");
    QTest::newRow("negative keeps its sign") << valor(QStringLiteral("-20")) << QStringLiteral("-20");
    QTest::newRow("negative with a unit")
        << withUnit(QStringLiteral("-1234.567"), kEuro) << pt(QStringLiteral("-1_234,57 ") + kEuro);
    // -0.001 rounds to zero at two decimals, and the minus sign goes with it, so that "-0,00" is
    // not shown.
    QTest::newRow("negative rounding to zero has no sign")
        << withUnit(QStringLiteral("-0.001"), kEuro) << QStringLiteral("0,00 ") + kEuro;
    QTest::newRow("leading point") << withUnit(QStringLiteral(".5"), QStringLiteral("%"))
                                   << QStringLiteral("0,50 %");
    // A unit of one blank is not empty, so it still selects two decimals. The text would end in
    // blanks, and trimming leaves "7,00".
    QTest::newRow("blank unit selects decimals, trimmed away")
        << withUnit(QStringLiteral("7"), QStringLiteral(" ")) << QStringLiteral("7,00");
}

void TestWorkspaceDashboard::value() {
    QFETCH(Row, row);
    QFETCH(QString, expected);
    QCOMPARE(WorkspaceDashboard::value(row), expected);
}

void TestWorkspaceDashboard::number_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("twoDecimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole number, two decimals") << QStringLiteral("12") << true << QStringLiteral("12,00");
    QTest::newRow("decimals cut to none") << QStringLiteral("0.4") << false << QStringLiteral("0");
    // Half to even would give -2. Ties go away from zero on both sides, as 1234.5 going to 1 235
    // shows for positive numbers.
    QTest::newRow("tie rounds away from zero") << QStringLiteral("-2.5") << false << QStringLiteral("-3");
    QTest::newRow("empty text") << QString() << false << QStringLiteral("0");
    QTest::newRow("plus sign") << QStringLiteral("+1000") << false << pt(QStringLiteral("1_000"));
    QTest::newRow("blanks around") << QStringLiteral(" 1234.567 ") << true << pt(QStringLiteral("1_234,57"));
    QTest::newRow("a leading point") << QStringLiteral(".5") << true << QStringLiteral("0,50");
    QTest::newRow("a decimal comma does not read") << QStringLiteral("1,5") << true << QStringLiteral("0,00");
    QTest::newRow("an exponent does not read") << QStringLiteral("1e3") << false << QStringLiteral("0");
    // A double holds whole numbers exactly only up to 2^53, about 9.0e15, and near this value it
    // steps by 2. The expected text ending in 567,25 therefore fails if the digits pass through a
    // double on their way to the screen.
    QTest::newRow("digits beyond a double stay exact")
        << QStringLiteral("12345678901234567.25") << true << pt(QStringLiteral("12_345_678_901_234_567,25"));
}

void TestWorkspaceDashboard::number() {
    QFETCH(QString, text);
    QFETCH(bool, twoDecimals);
    QFETCH(QString, expected);
    QCOMPARE(WorkspaceDashboard::number(text, twoDecimals), expected);
}

void TestWorkspaceDashboard::color_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("debt") << QStringLiteral("debt") << kRed;
    QTest::newRow("credit") << QStringLiteral("credit") << kRed;
    QTest::newRow("debtChart") << QStringLiteral("debtChart") << kRed;
    QTest::newRow("sales") << QStringLiteral("sales") << kGreen;
    QTest::newRow("entitiesChart") << QStringLiteral("entitiesChart") << kGreen;
    QTest::newRow("warn") << QStringLiteral("warn") << kAmber;
    QTest::newRow("work") << QStringLiteral("work") << kViolet;
    // Groups are matched exactly, with neither case folding nor trimming. Whatever does not match
    // falls back to blue, including an empty group.
    QTest::newRow("Debt with a capital D is blue") << QStringLiteral("Debt") << kBlue;
    QTest::newRow("blank around a group is blue") << QStringLiteral(" sales") << kBlue;
    QTest::newRow("unknown group is blue") << QStringLiteral("stock") << kBlue;
    QTest::newRow("no group is blue") << QString() << kBlue;
}

void TestWorkspaceDashboard::color() {
    QFETCH(QString, group);
    QFETCH(QColor, expected);
    QCOMPARE(WorkspaceDashboard::color(group), expected);
}

void TestWorkspaceDashboard::tiles_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("expected");  // shown(tile) of every tile, in order

    Row sales = figure(QStringLiteral("Vendas do mês"), QStringLiteral("12450.75"), QStringLiteral("sales"));
    sales.insert(QStringLiteral("Unidade"), kEuro);
    // Only the sales row has a unit, hence "12_450,75 €" beside "3_120" for 3120.4. The chart
    // point between the figures must not leave a gap or change the order.
    QTest::newRow("key figures in answer order, chart points left out")
        << QList<Row>{sales, point(kVendas, "Jan", "9800"),
                      figure(QStringLiteral("Faturas em dívida"), QStringLiteral("3120.4"),
                             QStringLiteral("debt")),
                      figure(QStringLiteral("Clientes ativos"), QStringLiteral("148"),
                             QStringLiteral("work"))}
        << QStringList{pt("12_450,75 ") + kEuro + "|VENDAS DO MÊS|#16865b",
                       pt("3_120|FATURAS EM DÍVIDA|#c2414b"), "148|CLIENTES ATIVOS|#6d5bd0"};
    // The second row has no Tipo at all and is still a tile. A missing caption leaves an empty
    // text, while a missing value shows the dash.
    QTest::newRow("caption missing, value missing, unknown group")
        << QList<Row>{Row{{QStringLiteral("Tipo"), QStringLiteral("Indicador")},
                          {QStringLiteral("Valor"), QStringLiteral("3")}},
                      Row{{QStringLiteral("Descricao"), QStringLiteral("Tarefas")},
                          {QStringLiteral("Grupo"), QStringLiteral("x")}}}
        << QStringList{QStringLiteral("3||#1f4e79"), kDash + QStringLiteral("|TAREFAS|#1f4e79")};
    // Just the exact text "Grafico" keeps a row out of the tiles. A small g or a trailing blank
    // makes it a key figure like any other.
    QTest::newRow("Tipo is compared exactly")
        << QList<Row>{Row{{QStringLiteral("Tipo"), QStringLiteral("grafico")},
                          {QStringLiteral("Valor"), QStringLiteral("1")}},
                      Row{{QStringLiteral("Tipo"), QStringLiteral("Grafico ")},
                          {QStringLiteral("Valor"), QStringLiteral("2")}}}
        << QStringList{QStringLiteral("1||#1f4e79"), QStringLiteral("2||#1f4e79")};
    QTest::newRow("a point of no chart is shown nowhere")
        << QList<Row>{point(QStringLiteral("StockMensalData"), QStringLiteral("Jan"), QStringLiteral("40"))}
        << QStringList{};
}

void TestWorkspaceDashboard::tiles() {
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, expected);

    WorkspaceDashboard dashboard;
    // The dashboard is shown with these seven tiles first, so the second setRows works on a
    // visible widget. Qt leaves a child hidden when it is added to a parent already shown, so the
    // new tiles must be shown explicitly to pass isVisible below.
    dashboard.setRows(manyFigures(7));  // replaced by the next rows, nothing of them stays
    QVERIFY(showAt(dashboard, 1000));
    dashboard.setRows(rows);

    QStringList tiles;
    for (const WorkspaceDashboardTile* tile : dashboard.tiles()) {
        tiles.append(shown(tile));
        QVERIFY(tile->isVisible());
    }
    QCOMPARE(tiles, expected);
    // Searches the object tree instead of asking the dashboard for its list. No events are
    // processed since setRows, so an old tile still waiting in the tree for deleteLater would be
    // counted here and fail the test.
    QCOMPARE(dashboard.findChildren<WorkspaceDashboardTile*>().size(), expected.size());
    QCOMPARE(dashboard.findChildren<WorkspaceDashboardChart*>().size(), 3);

    // Every point shown belongs to its chart.
    for (const WorkspaceDashboardChart* chart : dashboard.charts()) {
        // Counts by Codigo alone and leaves Tipo out, because a chart takes its points by code,
        // even from a key-figure row.
        const auto belongs = [&](const Row& row) { return row.value(u"Codigo") == chart->kind().code; };
        QCOMPARE(chart->points().size(), std::count_if(rows.cbegin(), rows.cend(), belongs));
    }
}

void TestWorkspaceDashboard::chartPoints_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<qreal>>("heights");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("labels");

    // A bar's height is the magnitude of its value divided by the largest magnitude in the chart,
    // times 130. Here the largest is 20, so 10 gives 65, -20 gives the full 130 and 5 gives 32.5.
    // The sign stays in the text only: a negative bar stands upwards too.
    QTest::newRow("10, -20 and 5: bars of 65, 130 and 32.5")
        << QList<Row>{point(kVendas, "Jan", "10"), point(kVendas, "Fev", "-20"), point(kVendas, "Mar", "5")}
        << kVendas << QList<qreal>{65, 130, 32.5} << QStringList{"10", "-20", "5"}
        << QStringList{"Jan", "Fev", "Mar"};
    // With a largest magnitude of 0 there is nothing to divide by, and each bar gets the fixed
    // height 2. The text of "-0" loses its sign.
    QTest::newRow("all points 0: bars of 2")
        << QList<Row>{point(kDividas, "Jan", "0"), point(kDividas, "Fev", "0.00"),
                      point(kDividas, "Mar", "-0")}
        << kDividas << QList<qreal>{2, 2, 2} << QStringList{"0", "0", "0"}
        << QStringList{"Jan", "Fev", "Mar"};
    // Beside the value 4 a zero has height 0, not 2, since the fixed height applies only when the
    // whole chart is zero. Missing and empty values show the dash and "abc" shows "0", though all
    // three have the same bar.
    QTest::newRow("missing and unreadable values count as 0")
        << QList<Row>{Row{{"Tipo", "Grafico"}, {"Codigo", kClientes}, {"Etiqueta", "Jan"}},
                      point(kClientes, "Fev", "abc"), point(kClientes, "Mar", "4"),
                      point(kClientes, "Abr", "")}
        << kClientes << QList<qreal>{0, 0, 130, 0} << QStringList{kDash, "0", "4", kDash}
        << QStringList{"Jan", "Fev", "Mar", "Abr"};
    QTest::newRow("only unreadable values: bars of 2")
        << QList<Row>{point(kVendas, "Jan", "n/d"), Row{{"Tipo", "Grafico"}, {"Codigo", kVendas}}} << kVendas
        << QList<qreal>{2, 2} << QStringList{"0", kDash} << QStringList{"Jan", ""};
    // The 999999 belongs to another chart and must not enter the scale: 100 is still the largest
    // here and gets 130, and 50 gets 65.
    QTest::newRow("points by Codigo in answer order, other charts' points apart")
        << QList<Row>{point(kVendas, "Jan", "100"), point(kDividas, "Jan", "999999"),
                      point(kVendas, "Fev", "50"), point(QStringLiteral("vendasMensaisData"), "Mar", "70"),
                      figure("Vendas", "300")}
        << kVendas << QList<qreal>{130, 65} << QStringList{"100", "50"} << QStringList{"Jan", "Fev"};
    // The row counts because of its Codigo, despite its Tipo. It also sets the scale, 40 giving
    // 130 and 20 giving 65, and its label is empty because Etiqueta is read, not Descricao.
    QTest::newRow("a key figure carrying a chart's code is a point too")
        << QList<Row>{point(kVendas, "Jan", "20"), Row{{"Tipo", "Indicador"},
                                                       {"Codigo", kVendas},
                                                       {"Descricao", "Vendas"},
                                                       {"Valor", "40"}}}
        << kVendas << QList<qreal>{65, 130} << QStringList{"20", "40"} << QStringList{"Jan", ""};
    QTest::newRow("a unit gives the value two decimals")
        << QList<Row>{Row{{"Tipo", "Grafico"}, {"Codigo", kVendas}, {"Valor", "1234.5"}, {"Unidade", kEuro}}}
        << kVendas << QList<qreal>{130} << QStringList{pt("1_234,50 ") + kEuro} << QStringList{""};
    // 0.26 / 2600000 * 130 is 0.000013. A tiny value keeps its true proportion and is not lifted
    // to a minimum height, while its text rounds to "0".
    QTest::newRow("large magnitudes keep their proportion")
        << QList<Row>{point(kVendas, "Jan", "2600000"), point(kVendas, "Fev", "-1300000"),
                      point(kVendas, "Mar", "0.26")}
        << kVendas << QList<qreal>{130, 65, 0.000013} << QStringList{pt("2_600_000"), pt("-1_300_000"), "0"}
        << QStringList{"Jan", "Fev", "Mar"};
    QTest::newRow("no points") << QList<Row>{point(kVendas, "Jan", "5")} << kClientes << QList<qreal>{}
                               << QStringList{} << QStringList{};
}

void TestWorkspaceDashboard::chartPoints() {
    QFETCH(QList<Row>, rows);
    QFETCH(QString, code);
    QFETCH(QList<qreal>, heights);
    QFETCH(QStringList, values);
    QFETCH(QStringList, labels);

    WorkspaceDashboard dashboard;
    // Rows are set before the first show here, the opposite order to tiles(), so both ways of
    // filling a dashboard are covered.
    dashboard.setRows(rows);
    QVERIFY(showAt(dashboard, 1200));
    WorkspaceDashboardChart* chart = chartOf(dashboard, code);
    QVERIFY(chart);

    const QList<WorkspaceDashboard::ChartPoint> points = chart->points();
    QCOMPARE(points.size(), heights.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        // The tolerance is absolute and far below the smallest expected height, 0.000013, so that
        // bar is still told apart from one of 0.
        QVERIFY2(qAbs(points.at(i).barHeight - heights.at(i)) < 1e-9, qPrintable(QString::number(i)));
        QCOMPARE(points.at(i).valueText, values.at(i));
        QCOMPARE(points.at(i).label, labels.at(i));
        // The bar is drawn as high as the point says, standing on the plot's base line
        // that every bar of the chart shares.
        QVERIFY(qAbs(chart->barRect(i).height() - heights.at(i)) < 1e-9);
        // The first bar serves as the reference for the base line, so negative and zero bars must
        // end at the same line as positive ones.
        QCOMPARE(chart->barRect(i).bottom(), chart->barRect(0).bottom());
        QVERIFY(inside(chart->plotRect(), chart->barRect(i)));  // a bar of 0 has no area
        QVERIFY(inside(chart->plotRect(), chart->valueRect(i)));
        QVERIFY(inside(chart->plotRect(), chart->labelRect(i)));
        // From top to bottom a column holds value, bar and label without overlap. The plot has to
        // leave room for both texts even when a bar has its full 130.
        QVERIFY(chart->valueRect(i).bottom() <= chart->barRect(i).top());
        QVERIFY(chart->labelRect(i).top() >= chart->barRect(i).bottom());
    }

    // A chart without points says so; the others draw their bars all the same.
    for (const WorkspaceDashboardChart* any : dashboard.charts()) {
        // The widget must hold the same number of points as the static function gives for the same
        // rows, for the other two charts as well.
        QCOMPARE(any->points().size(), WorkspaceDashboard::chartPoints(rows, any->kind().code).size());
        QCOMPARE(any->emptyText(), any->points().isEmpty() ? QStringLiteral("Sem dados") : QString());
    }
}

void TestWorkspaceDashboard::layout_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("given");  // passed with setAvailableWidth, else the own width
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("sideBySide");

    // Each width runs twice, once with the widget's own width and once passed in through
    // setAvailableWidth, and both must give the same layout. The widths sit on both sides of each
    // limit: five columns from 850, three from 580, two from 330. The charts stand side by side
    // only above 800, so 800 itself still stacks them.
    for (const bool given : {false, true}) {
        const char* how = given ? "given" : "own";
        QTest::addRow("%s width 1280: five columns, charts side by side", how) << 1280 << given << 5 << true;
        QTest::addRow("%s width 850: five columns", how) << 850 << given << 5 << true;
        QTest::addRow("%s width 849: three columns", how) << 849 << given << 3 << true;
        QTest::addRow("%s width 801: charts side by side", how) << 801 << given << 3 << true;
        QTest::addRow("%s width 800: charts stacked", how) << 800 << given << 3 << false;
        QTest::addRow("%s width 580: three columns", how) << 580 << given << 3 << false;
        QTest::addRow("%s width 579: two columns", how) << 579 << given << 2 << false;
        QTest::addRow("%s width 330: two columns", how) << 330 << given << 2 << false;
        QTest::addRow("%s width 329: one column", how) << 329 << given << 1 << false;
    }
}

void TestWorkspaceDashboard::layout() {
    QFETCH(int, width);
    QFETCH(bool, given);
    QFETCH(int, columns);
    QFETCH(bool, sideBySide);

    // The pure functions are checked before a widget exists, so a wrong limit is reported as such
    // and not as a misplaced tile.
    QCOMPARE(WorkspaceDashboard::columnsFor(width), columns);
    QCOMPARE(WorkspaceDashboard::chartsSideBySideFor(width), sideBySide);

    WorkspaceDashboard dashboard;
    // Eleven leaves the last row incomplete for each count above one: 5+5+1, three rows of 3 and
    // one of 2, or five rows of 2 and one of 1.
    dashboard.setRows(manyFigures(11));
    if (given)
        dashboard.setAvailableWidth(width);
    QVERIFY(showAt(dashboard, width));
    QCOMPARE(dashboard.layoutWidth(), width);

    const QList<WorkspaceDashboardTile*> tiles = dashboard.tiles();
    QCOMPARE(tiles.size(), 11);
    QSet<int> lefts;
    int bottom = 0;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        const QRect g = tiles.at(i)->geometry();
        lefts.insert(g.left());
        QCOMPARE(g.height(), WorkspaceDashboard::tileHeight);
        // One pixel of difference is allowed, because the width left after the gaps need not
        // divide evenly among the columns.
        QVERIFY2(qAbs(g.width() - tiles.first()->width()) <= 1, "tiles of one width");
        // Compares each tile with the one of the first row in its column: with three columns, tile
        // 4 must start where tile 1 does.
        QCOMPARE(g.left(), tiles.at(i % columns)->geometry().left());  // a grid, row by row
        // QRect::right() is the last pixel inside, left + width - 1, so a tile touching the edge
        // still passes the strict comparison.
        QVERIFY(g.right() < width);
        bottom = std::max(bottom, g.bottom());
    }
    QCOMPARE(lefts.size(), columns);
    // Every row of tiles is there: the grid does not scroll by itself.
    const int rows = (11 + columns - 1) / columns;
    // The row count is 11 divided by the columns, rounded up: five columns give 15 / 5 = 3 rows,
    // so the last tile starts two tile heights and two gaps down.
    QCOMPARE(tiles.last()->geometry().top(),
             (rows - 1) * (WorkspaceDashboard::tileHeight + WorkspaceDashboard::spacing));

    const QList<WorkspaceDashboardChart*> charts = dashboard.charts();
    QCOMPARE(charts.size(), 3);
    QCOMPARE(charts.at(0)->kind().title, QStringLiteral("Vendas mensais"));
    QCOMPARE(charts.at(1)->kind().title, QStringLiteral("Facturas em dívida"));
    QCOMPARE(charts.at(2)->kind().title, QStringLiteral("Entidades novas"));
    QCOMPARE(charts.at(0)->kind().color, kBlue);
    QCOMPARE(charts.at(1)->kind().color, kRed);
    QCOMPARE(charts.at(2)->kind().color, kGreen);
    for (qsizetype i = 0; i < charts.size(); ++i) {
        const QRect g = charts.at(i)->geometry();
        QCOMPARE(g.height(), WorkspaceDashboard::chartHeight);
        QVERIFY(g.top() > bottom);
        if (i == 0)
            continue;
        const QRect before = charts.at(i - 1)->geometry();
        if (sideBySide) {
            QCOMPARE(g.top(), before.top());  // aligned at their tops
            QVERIFY(g.left() > before.right());
            QVERIFY2(qAbs(g.width() - before.width()) <= 1, "equal thirds");
            // Three charts and the two gaps between them fill the width. The 2 pixels allow for
            // what is lost when the width is divided by three.
            QVERIFY(qAbs(g.width() * 3 + 2 * WorkspaceDashboard::spacing - width) <= 2);
        } else {
            QCOMPARE(g.left(), 0);
            QCOMPARE(g.width(), width);
            QVERIFY(g.top() > before.bottom());
        }
    }
    // QRect::bottom() is the last pixel inside, so one is added to get a height. The equation also
    // means that nothing, not even a margin, follows the last chart.
    QCOMPARE(dashboard.heightForWidth(width), charts.last()->geometry().bottom() + 1);
}

void TestWorkspaceDashboard::textFitsItsRoom_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<bool>("scaled");

    QTest::newRow("short value keeps its size") << 1280 << QStringLiteral("7") << false;
    QTest::newRow("long value scaled down in a narrow tile")
        << 400 << QStringLiteral("123456789012345.67") << true;
    QTest::newRow("long value scaled down in one column") << 300 << QStringLiteral("98765432101234") << true;
}

void TestWorkspaceDashboard::textFitsItsRoom() {
    QFETCH(int, width);
    QFETCH(QString, valor);
    QFETCH(bool, scaled);

    // Without Tipo this row becomes the only tile. Its unit adds two decimals and a sign, which
    // makes the long values longer still.
    QList<Row> rows{Row{{"Descricao", "Valor em carteira de clientes com uma descrição longa de mais"},
                        {"Valor", valor},
                        {"Unidade", kEuro}}};
    // Twelve equal points crowd one chart, so each column is narrow and both the values and the
    // long labels have to be fitted.
    for (int i = 0; i < 12; ++i)
        rows.append(point(kVendas, QStringLiteral("Mês número %1").arg(i + 1), valor));
    WorkspaceDashboard dashboard;
    dashboard.setRows(rows);
    QVERIFY(showAt(dashboard, width));

    const WorkspaceDashboardTile* tile = dashboard.tiles().value(0);
    QVERIFY(tile);
    const QRectF room = tile->valueRoom();
    const QRectF value = tile->valueRect();
    // The 0.01 absorbs floating-point error from scaling, here and in the column checks below.
    QVERIFY(value.left() >= room.left() - 0.01 && value.right() <= room.right() + 0.01);
    // Scaling is recognised by height: a value at full size is as high as its room, and one shrunk
    // to fit the width is lower.
    QCOMPARE(value.height() < room.height() - 0.01, scaled);

    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (!directory.isEmpty()) {
        QDir().mkpath(directory);
        // Pictures are written only when the environment variable is set. Width and value length
        // tell the cases apart: the second case gives dashboard-narrow-400-18.png.
        QVERIFY(dashboard.grab().save(QDir(directory).filePath(
            QStringLiteral("dashboard-narrow-%1-%2.png").arg(width).arg(valor.size()))));
    }

    const WorkspaceDashboardChart* chart = chartOf(dashboard, kVendas);
    for (qsizetype i = 0; i < chart->points().size(); ++i) {
        const QRectF column = chart->columnRect(i);
        QVERIFY(chart->valueRect(i).left() >= column.left() - 0.01);
        QVERIFY(chart->valueRect(i).right() <= column.right() + 0.01);
        const QString label = chart->shownLabel(i);
        // Labels are shortened rather than scaled, so a label is either complete or ends in an
        // ellipsis.
        QVERIFY2(label == chart->points().at(i).label || label.endsWith(QChar(0x2026)), qPrintable(label));
    }
}

void TestWorkspaceDashboard::rendering_data() {
    QTest::addColumn<QString>("company");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("figures");        // key figures of the company's answer
    QTest::addColumn<QStringList>("empty");  // codes of the charts without points

    QTest::newRow("demo company at 1280x800") << "x" << QSize(1280, 800) << 4 << QStringList{};
    QTest::newRow("demo company at 900x700") << "x" << QSize(900, 700) << 4 << QStringList{};
    // Company "z" answers without a single debt point, so this case also covers an empty chart
    // beside filled ones.
    QTest::newRow("awkward values at 1280x800") << "z" << QSize(1280, 800) << 8 << QStringList{kDividas};
    QTest::newRow("awkward values at 900x700") << "z" << QSize(900, 700) << 8 << QStringList{kDividas};
}

// The answer of "Home.Read" from the stand-in, shown in a scrolling panel of the window's
// size as the workspace shows it.
void TestWorkspaceDashboard::rendering() {
    QFETCH(QString, company);
    QFETCH(QSize, size);
    QFETCH(int, figures);
    QFETCH(QStringList, empty);

    StandInBackOffice backOffice;
    // Uses the certificate that initTestCase made trusted. The endpoint is read only after
    // listening has succeeded.
    QVERIFY(backOffice.listen(m_certificate));
    NorvaneService service;
    service.endpoint = backOffice.endpoint();
    const NorvaneSession session(backOffice.openSession(QStringLiteral("demo"), company), company,
                                 QStringLiteral("Empresa"), QStringLiteral("demo"), QStringLiteral("PT"), {});
    // The query runs asynchronously, and waitFor holds the test until its rows are there. The
    // check for an empty list then stops the test before it measures a dashboard without content.
    const QList<Row> rows =
        TestSupport::waitFor(service.query(session, QStringLiteral("Home.Read"), QString(), 0));
    QVERIFY(!rows.isEmpty());

    // The window is on the stack and owns the rest: the area through its parent, the panel through
    // setWidget and the dashboard through the panel's layout. Nothing is deleted by hand.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // A scroll bar that came and went would change the viewport's width with the content. Always
    // on, it keeps the inner width computed below valid when the rows change.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(area);
    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(24, 24, 24, 24);
    auto* dashboard = new WorkspaceDashboard;
    panelLayout->addWidget(dashboard);
    // The stretch takes the spare height of the panel. Without it the dashboard could be pulled
    // taller than the height it asks for.
    panelLayout->addStretch(1);
    area->setWidget(panel);
    dashboard->setRows(rows);
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // 48 is the panel's left and right margin, 24 each.
    const int inner = area->viewport()->width() - 48;
    // Layouts are carried out by events after the window is shown, so the size is polled until it
    // settles instead of being compared once.
    QTRY_COMPARE(dashboard->width(), inner);
    dashboard->setAvailableWidth(inner);
    QTRY_COMPARE(dashboard->height(), dashboard->heightForWidth(inner));

    QCOMPARE(dashboard->tiles().size(), figures);
    QSet<int> lefts;
    for (const WorkspaceDashboardTile* tile : dashboard->tiles()) {
        QVERIFY(tile->isVisible());
        QVERIFY(dashboard->rect().contains(tile->geometry()));
        lefts.insert(tile->x());
    }
    // Fewer figures than columns leave columns unused: 4 figures in five columns have 4 different
    // left edges, not 5.
    QCOMPARE(lefts.size(), std::min(figures, WorkspaceDashboard::columnsFor(inner)));
    QCOMPARE(dashboard->charts().size(), 3);
    for (const WorkspaceDashboardChart* chart : dashboard->charts()) {
        QVERIFY(chart->isVisible());
        QVERIFY(dashboard->rect().contains(chart->geometry()));
        QCOMPARE(chart->points().isEmpty(), empty.contains(chart->kind().code));
        // Compares whole points, so heights, values and labels must agree with the static
        // function, not just their number.
        QCOMPARE(chart->points(), WorkspaceDashboard::chartPoints(rows, chart->kind().code));
    }

    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (!directory.isEmpty()) {
        QDir().mkpath(directory);
        QVERIFY(window.grab().save(QDir(directory).filePath(
            QStringLiteral("dashboard-%1-%2x%3.png").arg(company).arg(size.width()).arg(size.height()))));
        // The whole dashboard, also where the window scrolls.
        QVERIFY(dashboard->grab().save(QDir(directory).filePath(QStringLiteral("dashboard-%1-%2x%3-full.png")
                                                                    .arg(company)
                                                                    .arg(size.width())
                                                                    .arg(size.height()))));
    }

    // New rows while shown: the panel makes room for all of them, and gives it back.
    dashboard->setRows(manyFigures(11));
    QTRY_COMPARE(dashboard->height(), dashboard->heightForWidth(inner));
    QCOMPARE(dashboard->tiles().size(), 11);
    QVERIFY(dashboard->tiles().last()->isVisible());
    dashboard->setRows(rows);
    // Going back to the first rows must shrink the dashboard again. A height kept from the eleven
    // tiles would leave this waiting until it times out.
    QTRY_COMPARE(dashboard->height(), dashboard->heightForWidth(inner));
}

// Makes the main function with an application object, which the widgets need. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestWorkspaceDashboard)
#include "tst_workspace_dashboard.moc"
