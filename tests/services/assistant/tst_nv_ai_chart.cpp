#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTest>

#include "services/assistant/nv_ai_chart_data.h"
#include "services/assistant/nv_ai_chart_painter.h"

namespace {

QJsonObject spec(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

QImage painted(const QJsonObject& chart, QSize size = QSize(463, 280)) {
    const NvAiChartData data = NvAiChartData::fromSpec(chart);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    NvAiChartPainter(data.kind, data.labels, data.values).paint(painter, size);
    return image;
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

// The chart of an answer: its numbers, what it reads of the chart an answer carries, and where the
// painter puts bars, lines and segments, checked on the painted image.
class TestNvAiChart : public QObject {
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void axisTexts_data();
    void axisTexts();
    void chartOfAnAnswer();
    void emptySpecifications_data();
    void emptySpecifications();
    void barsStandOnTheZeroLine();
    void linesJoinTheirPoints();
    void circles_data();
    void circles();
    void tooNarrowDrawsNothing();
};

void TestNvAiChart::numbers_data() {
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("number");

    QTest::newRow("grouped with decimals") << QJsonValue("1.234,56") << 1234.56;
    QTest::newRow("grouped thousands") << QJsonValue("1.234") << 1234.0;
    QTest::newRow("negative millions") << QJsonValue("-12.345.678") << -12345678.0;
    QTest::newRow("decimal comma") << QJsonValue("12,5") << 12.5;
    QTest::newRow("decimal point") << QJsonValue("0.5") << 0.5;
    QTest::newRow("four decimals with a point") << QJsonValue("1.2345") << 1.2345;
    QTest::newRow("English grouping is unreadable") << QJsonValue("1,234.5") << 0.0;
    QTest::newRow("blanks around") << QJsonValue(" 7 ") << 7.0;
    QTest::newRow("empty") << QJsonValue("") << 0.0;
    QTest::newRow("an exponent") << QJsonValue("1e5") << 100000.0;
    QTest::newRow("a plus sign") << QJsonValue("+3") << 3.0;
    QTest::newRow("twenty digits") << QJsonValue("12345678901234567890") << 12345678901234567890.0;
    QTest::newRow("a broken group is unreadable") << QJsonValue("1.23,5") << 0.0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
    QTest::newRow("a JSON number as it is") << QJsonValue(2.75) << 2.75;
    QTest::newRow("text") << QJsonValue("muito") << 0.0;
}

void TestNvAiChart::numbers() {
    QFETCH(QJsonValue, value);
    QFETCH(double, number);
    QCOMPARE(chartNumber(value), number);
}

void TestNvAiChart::axisTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("grouped with a decimal comma") << 2640.0 << QStringLiteral("2\u00a0640,0");
    QTest::newRow("a half away from zero") << -0.25 << QStringLiteral("-0,3");
    QTest::newRow("near zero, no sign") << -0.04 << QStringLiteral("0,0");
    QTest::newRow("millions") << 1234567.89 << QStringLiteral("1\u00a0234\u00a0567,9");
}

void TestNvAiChart::axisTexts() {
    QFETCH(double, value);
    QTEST(NvAiChartPainter::axisText(value), "shown");
}

void TestNvAiChart::chartOfAnAnswer() {
    const NvAiChartData data = NvAiChartData::fromSpec(spec(R"({"type":"Bar","xField":"m",
        "data":[{"m":"Jan","a":"1.000","b":2},{"m":"Fev","a":"3"},7],
        "series":[{"field":"a","name":"Vendas"},{"name":"b"},{"field":"c"},"x"]})"));
    QCOMPARE(data.kind, QStringLiteral("Bar"));
    QCOMPARE(data.labels, (QStringList{"Jan", "Fev"}));  // the 7 is not a row
    QCOMPARE(data.seriesFields, (QStringList{"a", "b", "c"}));
    QCOMPARE(data.seriesNames, (QStringList{"Vendas", "b", "c"}));
    QCOMPARE(data.values, (QList<QList<double>>{{1000, 3}, {2, 0}, {0, 0}}));
    QCOMPARE(NvAiChartData::cellText(data.rows[0], QStringLiteral("b")), QStringLiteral("2"));
    QCOMPARE(NvAiChartData::cellText(data.rows[1], QStringLiteral("b")), QString());
    QCOMPARE(NvAiChartData::fromSpec(spec(R"({"data":[]})")).kind, QStringLiteral("line"));
}

void TestNvAiChart::emptySpecifications_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("no rows") << QByteArray(R"({"data":[],"series":[{"field":"a"}]})");
    QTest::newRow("no series") << QByteArray(R"({"data":[{"a":1}],"series":[]})");
    QTest::newRow("rows that are not objects") << QByteArray(R"({"data":[1,2],"series":[{"field":"a"}]})");
}

void TestNvAiChart::emptySpecifications() {
    QFETCH(QByteArray, json);
    QVERIFY(NvAiChartData::fromSpec(spec(json)).isEmpty());
}

void TestNvAiChart::barsStandOnTheZeroLine() {
    // W 463: plot 48..448, slot 200 for two labels; H 280: axis at 245, plot height 233.
    // Values 2 and -2: range -2..2, zero line at 245 - 2/4*233 = 128.5.
    const QImage image = painted(spec(R"({"type":"bar","x_field":"m","data":[{"m":"A","v":2},{"m":"B","v":-2}],
        "series":[{"field":"v","name":"V"}]})"));
    const QColor blue = NvAiChartPainter::paletteColor(0);
    // Bar width 0.75 * 200 = 150; the first starts at 48 + 25 = 73, rises to y 12.
    QVERIFY(near(image.pixelColor(140, 60), blue));
    QVERIFY(near(image.pixelColor(140, 120), blue));
    QVERIFY(!near(image.pixelColor(140, 140), blue));  // below the zero line: none
    // The second hangs down from the zero line to the axis.
    QVERIFY(near(image.pixelColor(340, 200), blue));
    QVERIFY(!near(image.pixelColor(340, 100), blue));
    // Between the bars, nothing.
    QVERIFY(!near(image.pixelColor(240, 100), blue));
}

void TestNvAiChart::linesJoinTheirPoints() {
    // Values 0 and 1 over two labels: points (148, 245) and (348, 12), joined in orange
    // (the second series).
    const QImage image = painted(spec(R"({"type":"area","x_field":"m","data":[{"m":"A","a":0,"b":0},{"m":"B","a":0,"b":1}],
        "series":[{"field":"a"},{"field":"b"}]})"));
    const QColor orange = NvAiChartPainter::paletteColor(1);
    QVERIFY(near(image.pixelColor(348, 12), orange));
    QVERIFY(near(image.pixelColor(248, 128), orange));  // halfway along the line
    QVERIFY(!near(image.pixelColor(248, 60), orange));
}

void TestNvAiChart::circles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("whiteCentre");
    QTest::addColumn<bool>("smallSegmentReachesTheRim");

    QTest::newRow("pie") << "pie" << false << true;
    QTest::newRow("doughnut") << "doughnut" << true << true;
    QTest::newRow("polar area") << "polarArea" << false << false;
}

void TestNvAiChart::circles() {
    QFETCH(QString, kind);
    QFETCH(bool, whiteCentre);
    QFETCH(bool, smallSegmentReachesTheRim);

    // Values 3 and 1 (and a negative that counts as 0): the first segment covers three
    // quarters clockwise from the top, the second the top-left quarter. Centre (231.5,
    // 132), radius min(154, 112) = 112.
    const QImage image = painted(spec(QStringLiteral(R"({"type":"%1","x_field":"m",
        "data":[{"m":"A","v":3},{"m":"B","v":1},{"m":"C","v":-5}],"series":[{"field":"v"}]})").arg(kind).toUtf8()));
    const QColor first = NvAiChartPainter::paletteColor(0);
    const QColor second = NvAiChartPainter::paletteColor(1);
    QVERIFY(near(image.pixelColor(231 + 80, 132 + 10), first));   // right
    QVERIFY(near(image.pixelColor(231 - 10, 132 + 80), first));   // below
    // Top left: near the centre (the doughnut's hole there), and near the rim (which the
    // polar area's small segment does not reach: its radius is 112 * sqrt(1/3)).
    QCOMPARE(near(image.pixelColor(231 - 28, 132 - 28), second), !whiteCentre);
    QCOMPARE(near(image.pixelColor(231 - 65, 132 - 65), second), smallSegmentReachesTheRim);
    QCOMPARE(image.pixelColor(231, 132) == QColor(Qt::white), whiteCentre);
}

void TestNvAiChart::tooNarrowDrawsNothing() {
    const QJsonObject chart = spec(R"({"type":"bar","x_field":"m","data":[{"m":"A","v":2}],"series":[{"field":"v"}]})");
    const QImage image = painted(chart, QSize(63, 280));
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != QColor(Qt::white))
                QFAIL("something was drawn");
        }
    }
    // Values that sum to nothing: no pie.
    const QImage pie = painted(spec(R"({"type":"pie","x_field":"m","data":[{"m":"A","v":-1}],"series":[{"field":"v"}]})"));
    QCOMPARE(pie.pixelColor(231, 132), QColor(Qt::white));
}

QTEST_MAIN(TestNvAiChart)
#include "tst_nv_ai_chart.moc"
