/*
 * Checks the animated loading picture against a clock moved by hand: when its frames load, how it
 * steps and wraps through them, that hiding it ends its timer, where it lands on a scaled canvas
 * and how strongly it is painted. The tests set up a ManualClock before the widget, and those that
 * need a visible picture wait until the window is exposed. Expected delay and colours come from
 * the animation itself through QImageReader.
 */
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <chrono>

#include "manual_clock.h"
#include "pos/widgets/classic_canvas.h"
#include "pos/widgets/pos_loading_gif.h"

using namespace std::chrono_literals;

class TestPosLoadingGif : public QObject {
    Q_OBJECT

private slots:
    void readsNothingBeforeShown();
    void turnsFramesOnTheClock();
    void stopsWhenHidden();
    void fitsItsSquare_data();
    void fitsItsSquare();
    void drawsAtEightyPercent();
};

namespace {

std::chrono::milliseconds firstDelay() {
    QImageReader reader(QString::fromLatin1(PosLoadingGif::animation));
    // The delay asked for next belongs to the frame just read, so the read comes first. An
    // unreadable animation gives 0 or less, which the caller's `delay > 0ms` check catches.
    reader.read();
    return std::chrono::milliseconds(reader.nextImageDelay());
}

}  // namespace

void TestPosLoadingGif::readsNothingBeforeShown() {
    ManualClock clock;
    PosLoadingGif gif(430);
    QCOMPARE(gif.frameCount(), 0);
    QCOMPARE(clock.runningTimers(), 0);
}

void TestPosLoadingGif::turnsFramesOnTheClock() {
    // Declared before the widget, so it is destroyed after it.
    ManualClock clock;
    PosLoadingGif gif(430);
    gif.resize(430, 430);
    gif.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gif));
    QVERIFY(gif.frameCount() > 1);
    // This one delay serves for all steps below, so the frames must last equally long. With 10
    // frames, one delay leads to frame 1 and 9 more lead back to frame 0.
    const std::chrono::milliseconds delay = firstDelay();
    QVERIFY(delay > 0ms);
    QCOMPARE(gif.currentFrame(), 0);

    clock.advance(delay - 1ms);
    QCOMPARE(gif.currentFrame(), 0);
    clock.advance(1ms);
    QCOMPARE(gif.currentFrame(), 1);
    // Round the whole animation and back to its first frame.
    clock.advance(delay * (gif.frameCount() - 1));
    QCOMPARE(gif.currentFrame(), 0);
}

void TestPosLoadingGif::stopsWhenHidden() {
    ManualClock clock;
    PosLoadingGif gif(430);
    gif.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gif));
    QCOMPARE(clock.runningTimers(), 1);
    gif.hide();
    QCOMPARE(clock.runningTimers(), 0);
    clock.advance(10s);
    QCOMPARE(gif.currentFrame(), 0);
}

void TestPosLoadingGif::fitsItsSquare_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("picture");  // in the canvas' pixels
    QTest::newRow("970x600") << QSize(970, 600) << QRect(270, 85, 430, 430);
    // The smaller of 1280/970 and 800/600 sets the scale, about 1.32: 430 grows to 567, centred at
    // x (1280 - 567) / 2 = 356 and y (800 - 567) / 2 = 116.
    QTest::newRow("1280x800") << QSize(1280, 800) << QRect(356, 116, 567, 567);
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(573, 153, 774, 774);
}

void TestPosLoadingGif::fitsItsSquare() {
    QFETCH(QSize, window);
    QFETCH(QRect, picture);

    ManualClock clock;
    ClassicCanvas canvas;
    auto* gif = new PosLoadingGif(430);
    canvas.place(gif, QRectF(0, 0, 970, 600));
    canvas.resize(window);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    const QRect shown = gif->pictureRect().translated(gif->pos()).toRect();
    // One pixel of slack per value absorbs the rounding of scaled positions and sizes.
    QVERIFY2(qAbs(shown.x() - picture.x()) <= 1 && qAbs(shown.y() - picture.y()) <= 1 &&
                 qAbs(shown.width() - picture.width()) <= 1 && qAbs(shown.height() - picture.height()) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
}

void TestPosLoadingGif::drawsAtEightyPercent() {
    ManualClock clock;
    QWidget white;
    white.setAutoFillBackground(true);
    QPalette palette = white.palette();
    palette.setColor(QPalette::Window, Qt::white);
    white.setPalette(palette);
    auto* gif = new PosLoadingGif(240, &white);
    white.resize(240, 240);
    gif->resize(240, 240);
    white.show();
    QVERIFY(QTest::qWaitForWindowExposed(&white));

    QImageReader reader(QString::fromLatin1(PosLoadingGif::animation));
    const QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32);
    const QImage shot = white.grab().toImage();
    // A fully opaque dot of the frame shows as 80 % of its colour over white.
    bool checked = false;
    for (int y = 0; y < frame.height() && !checked; ++y) {
        for (int x = 0; x < frame.width() && !checked; ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (c.alpha() != 255 || c.red() < 200)
                continue;
            const QColor s = shot.pixelColor(x, y);
            // A green of 100 is expected as 80 + 51 = 131.
            const int expectedGreen = qRound(0.8 * c.green() + 0.2 * 255);
            QVERIFY2(qAbs(s.green() - expectedGreen) <= 3, qPrintable(QString::number(s.green())));
            checked = true;
        }
    }
    // Fails when no dot qualified, so the test can't pass without having compared one.
    QVERIFY(checked);
}

QTEST_MAIN(TestPosLoadingGif)
#include "tst_pos_loading_gif.moc"
