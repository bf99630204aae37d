/*
 * Checks the classic screen's canvas of 970 by 600 units and the sprite buttons placed on it, by
 * their geometry and by the pixels they draw. Each test builds its own widgets, resizes them and
 * reads back rectangles, fonts or a grabbed picture; the tests that click first show the widget
 * and wait for its window. Expected colours are read from the image resources, so a replaced
 * picture moves the expectation with it. The only state held between init and cleanup is the
 * locale scope, renewed around each test and data row.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

#include "device_locale_scope.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/widgets/classic_canvas.h"

namespace {

// A control at the canvas' corner area: a button of the ordering screen's grid.
const QRectF kControl(20, 100, 120, 45);

// The colour at the middle of a look of the grey sheet (0: normal, 1: selected), in the
// part of the button above the caption.
QColor sheetColour(int look, double fraction) {
    const QImage sheet(QStringLiteral(":/assets/classic/pos_botoes_cinza_peq.png"));
    // The looks lie one under the other, each a third of the sheet. In a sheet 135 high, look 1 at
    // fraction 0.125 is read at row 45 + 5 = 50.
    const int third = sheet.height() / 3;
    return sheet.pixelColor(sheet.width() / 2, look * third + int(third * fraction));
}

// Each channel may differ by up to 12, which leaves room for the blending that scaling brings: 100
// against 112 passes, 100 against 113 does not. Alpha is not compared.
bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

}  // namespace

// Qt Test runs the private slots and pairs a case with the slot of the same name ending in _data,
// so the two have to be renamed together.
class TestClassicCanvas : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scalesKeepingProportions_data();
    void scalesKeepingProportions();
    void ignoresSystemTextScaling();
    void drawsTheBaseImage();

    void spriteShowsOneLook_data();
    void spriteShowsOneLook();
    void tapRunsTheAction();
    void withoutActionIgnoresTaps();
    void captionLines_data();
    void captionLines();
    void childReplacesCaption();

private:
    // Optional, so that the scope can begin in init and end in cleanup instead of lasting as long
    // as the test object.
    std::optional<TestSupport::DeviceLocaleScope> m_locale;
};

void TestClassicCanvas::init() {
    m_locale.emplace();
}

void TestClassicCanvas::cleanup() {
    m_locale.reset();
}

// The expected rectangles round the edges, not the size. At 1280x800 the scale is 1.3196: left
// 26.39 gives 26 and right 184.74 gives 185, hence a width of 159, although 120 units alone come
// to 158.35.
void TestClassicCanvas::scalesKeepingProportions_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("control");

    QTest::newRow("970x600: one pixel a unit") << QSize(970, 600) << 1.0 << QRect(20, 100, 120, 45);
    // 1280/970 is less than 800/600: full width, bands of 4 pixels above and below.
    QTest::newRow("1280x800: width bound, centred vertically")
        << QSize(1280, 800) << 1280.0 / 970.0 << QRect(26, 136, 159, 59);
    // 1080/600 is less than 1920/970: full height, bands of 87 pixels left and right.
    QTest::newRow("1920x1080: height bound, centred horizontally")
        << QSize(1920, 1080) << 1.8 << QRect(123, 180, 216, 81);
    // The lower edge falls on 72.5 and rounds up to 73, so 22.5 pixels of height become 73 - 50 =
    // 23.
    QTest::newRow("485x300: half size") << QSize(485, 300) << 0.5 << QRect(10, 50, 60, 23);
}

void TestClassicCanvas::scalesKeepingProportions() {
    QFETCH(QSize, window);
    QFETCH(double, scale);
    QFETCH(QRect, control);

    ClassicCanvas canvas;
    auto* label = new QLabel(QStringLiteral("x"));
    // Placed before the canvas gets its size, so the geometry checked below also proves that a
    // resize lays the control out again.
    canvas.place(label, kControl);
    canvas.resize(window);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));

    QCOMPARE(canvas.scale(), scale);
    QCOMPARE(label->geometry(), control);
    // The whole canvas is inside the window and touches two of its edges.
    const QRect whole = canvas.toPixels(QRectF(0, 0, 970, 600));
    QVERIFY(QRect(QPoint(0, 0), window).contains(whole));
    QVERIFY(whole.width() == window.width() || whole.height() == window.height());
    QVERIFY(qAbs(double(whole.width()) / whole.height() - 970.0 / 600.0) < 0.01);
    // QRect::right() is left + width - 1, hence the extra 1. The two bands may differ by a pixel,
    // since an odd remainder cannot be halved.
    QVERIFY(qAbs(whole.left() - (window.width() - whole.right() - 1)) <= 1);
    QVERIFY(qAbs(whole.top() - (window.height() - whole.bottom() - 1)) <= 1);
    // Converting the rounded pixels back would give 26 / 1.3196 = 19.7 at 1280x800, not 20, so the
    // answer has to be the rectangle handed to place.
    QCOMPARE(canvas.unitsOf(label), kControl);
}

void TestClassicCanvas::ignoresSystemTextScaling() {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSizeF(before.pointSizeF() * 2.5);
    QApplication::setFont(large);
    // The application font outlives this test, and a failing check returns from the function at
    // once; the guard puts the font back on that path too.
    const auto restore = qScopeGuard([before] { QApplication::setFont(before); });

    ClassicCanvas canvas;
    canvas.resize(1940, 1200);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QCOMPARE(canvas.scale(), 2.0);
    // 12 units at scale 2 are 24 pixels, whatever the application font, here enlarged 2.5 times.
    QCOMPARE(ClassicCanvas::font(12, canvas.scale(), QFont::Bold).pixelSize(), 24);
    QCOMPARE(ClassicCanvas::font(12, 1.0).pixelSize(), 12);
}

void TestClassicCanvas::drawsTheBaseImage() {
    ClassicCanvas canvas;
    canvas.resize(1920, 1080);
    // grab() renders the widget without a window, so no show() or wait is needed.
    const QImage shot = canvas.grab().toImage();
    const QImage base(QString::fromLatin1(ClassicCanvas::defaultBase));
    QVERIFY(!base.isNull());
    QCOMPARE(base.size(), QSize(970, 600));
    // The middle of the canvas shows the middle of the picture; the side bands do not.
    QVERIFY(near(shot.pixelColor(960, 540), base.pixelColor(485, 300)));
    // At scale 1.8 each side band is 87 pixels wide, so x = 40 lies in the left one, while pixel
    // 960 is unit (960 - 87) / 1.8 = 485.
    QVERIFY(!near(shot.pixelColor(40, 540), base.pixelColor(0, 300)));
}

void TestClassicCanvas::spriteShowsOneLook_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRectF>("sheet");

    QTest::newRow("normal: top third") << false << 45 << QRectF(0, 0, 120, 135);
    QTest::newRow("selected of 45: 135 high, 45 above") << true << 45 << QRectF(0, -45, 120, 135);
    QTest::newRow("selected of 60") << true << 60 << QRectF(0, -60, 120, 180);
}

void TestClassicCanvas::spriteShowsOneLook() {
    QFETCH(bool, selected);
    QFETCH(int, height);
    QFETCH(QRectF, sheet);

    ClassicButton button(QStringLiteral("Bebidas"), QString::fromLatin1(ClassicButton::defaultSprite), [] {});
    button.setSelected(selected);
    button.resize(120, height);
    // The sheet is three button heights tall and moves up by one height when selected, which
    // leaves its second third in view.
    QCOMPARE(button.spriteRect(), sheet);

    const QImage shot = button.grab().toImage();
    // The same eighth that 0.125 picks in the sheet: row 5 of 45, row 7 of 60.
    const QColor shown = shot.pixelColor(60, height / 8);
    QVERIFY(near(shown, sheetColour(selected ? 1 : 0, 0.125)));
    // Without this check, two looks within the tolerance of each other would let the wrong third
    // pass.
    QVERIFY(!near(shown, sheetColour(selected ? 0 : 1, 0.125)));
}

void TestClassicCanvas::tapRunsTheAction() {
    int taps = 0;
    ClassicCanvas canvas;
    auto* button = new ClassicButton(QStringLiteral("Bebidas"), QStringLiteral("pos_botoes_azul_peq.png"),
                                     [&taps] { ++taps; });
    canvas.place(button, kControl);
    canvas.resize(1280, 800);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->accessibleName(), QStringLiteral("Bebidas"));
    // One click near the corner and one in the centre: the whole rectangle has to take taps.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QCOMPARE(taps, 2);
}

void TestClassicCanvas::withoutActionIgnoresTaps() {
    ClassicButton active(QStringLiteral("Bebidas"));
    active.setOnTap([] {});
    ClassicButton inactive(QStringLiteral("Bebidas"));
    QSignalSpy clicked(&inactive, &QAbstractButton::clicked);
    // Both need the same size, or the picture comparison at the end could not hold.
    for (ClassicButton* button : {&active, &inactive})
        button->resize(120, 45);
    inactive.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inactive));
    QTest::mouseClick(&inactive, Qt::LeftButton);
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!inactive.isEnabled());
    QVERIFY(!inactive.hasAction());
    // An inactive button looks exactly like an active one.
    QCOMPARE(inactive.grab().toImage(), active.grab().toImage());
}

void TestClassicCanvas::captionLines_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("maxLines");
    // Which caption is the close caption depends on the language, so this row relies on the scope
    // opened in init.
    QTest::newRow("the close caption of the language: two lines") << QStringLiteral("Fechar") << 2;
    QTest::newRow("other captions: free") << QStringLiteral("Elim. tudo") << 0;
}

void TestClassicCanvas::captionLines() {
    QFETCH(QString, caption);
    QFETCH(int, maxLines);
    ClassicButton button(caption);
    QCOMPARE(button.maxCaptionLines(), maxLines);
}

void TestClassicCanvas::childReplacesCaption() {
    int taps = 0;
    ClassicButton button(QStringLiteral("Café"), QString::fromLatin1(ClassicButton::defaultSprite), [&taps] { ++taps; });
    auto* child = new QLabel(QStringLiteral("picture"));
    button.setChild(child);
    button.resize(150, 90);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QCOMPARE(child->geometry(), QRect(0, 0, 150, 90));
    // The label covers the whole button, so a click on it still has to arrive as one tap.
    QTest::mouseClick(child, Qt::LeftButton);
    QCOMPARE(taps, 1);
}

// QTEST_MAIN creates the application object and runs the slots. The moc file is included because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestClassicCanvas)
#include "tst_classic_canvas.moc"
