#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>

#include "device_locale_scope.h"
#include "manual_clock.h"
#include "pos/screen/classic/cached_article_image.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/services/image_cache/file_image_store.h"
#include "pos/services/image_cache/product_image_cache.h"
#include "pos/widgets/classic_canvas.h"
#include "screen_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_layout_images.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

using namespace std::chrono_literals;

// Lets the enum travel through a QTest data column, as pictureLoads_data() and its QFETCH need.
Q_DECLARE_METATYPE(CachedArticleImage::State)

namespace {

// Scope under which most pictures are loaded. The cache tells entries apart by scope as well as by
// address, which newAddressLoadsAgain() checks with a second scope.
const QString kScope = QStringLiteral("https://h/loja|x");
const QString kSprite = QStringLiteral("pos_botoes_linha_e_peq.png");

// Whether a picture shows the red stroke of the broken-picture icon.
bool showsBrokenMark(const QImage& image) {
    // One matching pixel is enough, so a false result means something only while the test pictures
    // and the loading placeholder hold no such red. The thresholds leave room for blended edges:
    // (180, 100, 90) counts, (180, 120, 90) does not. An empty image gives false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 110 && c.blue() < 100)
                return true;
        }
    }
    return false;
}

}  // namespace

// Holds what the tests share. Members are destroyed in reverse order of declaration, so even
// without cleanup() the cache would go before the store directory and the server.
class TestClassicArticleButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void burstsOfTaps_data();
    void burstsOfTaps();
    void badgePopsWithOvershoot();
    void badgeSitsInTheCorner_data();
    void badgeSitsInTheCorner();
    void withoutActionNothingHappens();
    void newLabelClearsTheBurst();
    void buttonGoingAwayEndsTheBurst();

    void pictureLoads_data();
    void pictureLoads();
    void sameArgumentsKeepTheLoad();
    void newAddressLoadsAgain();
    void lateResultOfAReplacedLoadIsDropped();
    void brokenPictureButtonStillTaps();

private:
    CachedArticleImage* image(const QString& name, const QString& description = QStringLiteral("Café"));
    // Number of GET requests the server of the current test has received, whatever their path.
    int getCount() const;

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<QTemporaryDir> m_store;
    std::unique_ptr<ProductImageCache> m_cache;
    // Times the selection feedback ran in the current test; raised by the callback that init()
    // installs.
    int m_feedback = 0;
    std::optional<TestSupport::DeviceLocaleScope> m_locale;
};

// Runs once, before the first init(), so the certificate is already trusted when the first server
// starts listening with it.
void TestClassicArticleButton::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestClassicArticleButton::init() {
    m_locale.emplace();
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosLayoutImageActions(*m_backOffice);
    // On failure QVERIFY leaves init() at once, and QTest then skips the test function, so no test
    // runs with a null cache.
    QVERIFY(m_backOffice->listen(m_certificate));
    m_store = std::make_unique<QTemporaryDir>();
    m_cache = std::make_unique<ProductImageCache>(std::make_unique<FileImageStore>(m_store->path()));
    m_feedback = 0;
    // The callback is set on the class, not on one button, so it serves every button a test
    // creates. It captures this and therefore has to be removed again in cleanup().
    ClassicArticleButton::setSelectionFeedback([this] { ++m_feedback; });
}

void TestClassicArticleButton::cleanup() {
    ClassicArticleButton::setSelectionFeedback({});
    // Pending events are handled while the cache and the server still exist, as they may belong to
    // loads still in progress.
    TestSupport::settleEvents();
    // The cache goes before the directory its FileImageStore writes to, since destroying the
    // QTemporaryDir removes that directory.
    m_cache.reset();
    m_backOffice.reset();
    m_store.reset();
    m_locale.reset();
}

CachedArticleImage* TestClassicArticleButton::image(const QString& name, const QString& description) {
    ClassicArticle article{QStringLiteral("101"), description, QStringLiteral("1"),
                           m_backOffice->url(QStringLiteral("/img/") + name)};
    return new CachedArticleImage(kScope, article, m_cache.get());
}

int TestClassicArticleButton::getCount() const {
    int count = 0;
    for (const ReceivedRequest& request : m_backOffice->requests())
        count += request.method == "GET" ? 1 : 0;
    return count;
}

void TestClassicArticleButton::burstsOfTaps_data() {
    // A row needs exactly one badge more than gaps, because the first tap has no gap before it;
    // burstsOfTaps() reads badges.at(i + 1) for gap i.
    QTest::addColumn<QList<int>>("gaps");  // milliseconds before each tap after the first
    QTest::addColumn<QStringList>("badges");  // the badge after each tap

    QTest::newRow("three taps 300 ms apart count up")
        << QList<int>{300, 300} << QStringList{QStringLiteral("+1"), QStringLiteral("+2"), QStringLiteral("+3")};
    QTest::newRow("two taps 700 ms apart start over")
        << QList<int>{700} << QStringList{QStringLiteral("+1"), QStringLiteral("+1")};
    // This row and the next pin the limit from both sides: at 649 ms the count is still alive and
    // the tap makes +2, at 650 ms it has already been cleared and the tap starts at +1.
    QTest::newRow("649 ms apart is still one burst")
        << QList<int>{649} << QStringList{QStringLiteral("+1"), QStringLiteral("+2")};
    QTest::newRow("650 ms apart is a new burst")
        << QList<int>{650} << QStringList{QStringLiteral("+1"), QStringLiteral("+1")};
}

void TestClassicArticleButton::burstsOfTaps() {
    QFETCH(QList<int>, gaps);
    QFETCH(QStringList, badges);

    // The clock is not passed to the button; it takes effect by existing, so it is built first.
    // Being declared first, it also outlives the button, as does the counter the action captures
    // by reference.
    ManualClock clock;
    int inserts = 0;
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [&inserts] { ++inserts; });
    button.resize(120, 90);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(button.badgeText(), badges.at(0));
    for (int i = 0; i < gaps.size(); ++i) {
        // Time moves before the tap, so a burst that ends exactly at this moment ends first. With
        // a gap of 650 the badge is cleared during advance() and the click then counts from one.
        clock.advance(std::chrono::milliseconds(gaps.at(i)));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.badgeText(), badges.at(i + 1));
    }
    // Every tap runs the action and the feedback once, also when the badge starts over: the 700 ms
    // row shows +1 twice but still expects two inserts.
    QCOMPARE(inserts, badges.size());
    QCOMPARE(m_feedback, badges.size());

    // The badge goes 650 ms after the last tap.
    clock.advance(649ms);
    QCOMPARE(button.badgeText(), badges.last());
    clock.advance(1ms);
    QCOMPARE(button.badgeText(), QString());
    QCOMPARE(button.tapCount(), 0);
    // With the burst over, neither the badge timeout nor the pop animation may keep a timer
    // running.
    QCOMPARE(clock.runningTimers(), 0);
}

void TestClassicArticleButton::badgePopsWithOvershoot() {
    ManualClock clock;
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [] {});
    button.resize(120, 90);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The resting scale is 1.0 even with no badge to show; only a tap drops it to zero.
    QCOMPARE(button.badgeScale(), 1.0);

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(button.badgeScale(), 0.0);
    double highest = 0.0;
    // 14 steps of 15 ms cover 210 ms, by which time the pop must have ended. Small steps are
    // needed to catch the peak, which one large advance would jump over. The total stays well
    // below 650 ms, so the next tap still belongs to the same burst and gives +2.
    for (int step = 0; step < 14; ++step) {
        clock.advance(15ms);
        highest = std::max(highest, button.badgeScale());
    }
    QVERIFY(highest > 1.02);  // it overshoots before settling
    QCOMPARE(button.badgeScale(), 1.0);
    // A second tap starts the pop again from nothing.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(button.badgeScale(), 0.0);
    QCOMPARE(button.badgeText(), QStringLiteral("+2"));
}

void TestClassicArticleButton::badgeSitsInTheCorner_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("scale");
    QTest::newRow("970x600") << QSize(970, 600) << 1.0;
    // The expected scale is the smaller of width / 970 and height / 600. Here that is the width,
    // 1.320 against 1.333; for 1920x1080 it is the height, 1.8 against 1.979.
    QTest::newRow("1280x800") << QSize(1280, 800) << 1280.0 / 970.0;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 1.8;
}

void TestClassicArticleButton::badgeSitsInTheCorner() {
    QFETCH(QSize, window);
    QFETCH(double, scale);

    ManualClock clock;
    ClassicCanvas canvas;
    auto* button = new ClassicArticleButton(QStringLiteral("Café"), kSprite, [] {});
    canvas.place(button, QRectF(20, 100, 120, 90));
    auto* pictured = new ClassicArticleButton(QStringLiteral("Tosta"), kSprite, [] {}, image(QStringLiteral("tosta.png"),
                                                                                          QStringLiteral("Tosta")));
    canvas.place(pictured, QRectF(146, 100, 120, 90));
    canvas.resize(window);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QSignalSpy settled(pictured->image(), &CachedArticleImage::settled);
    QVERIFY(settled.count() > 0 || settled.wait(10000));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(pictured, Qt::LeftButton);
    // Long enough for the pop to finish, so the badge has its full size, and short enough that the
    // 650 ms timeout has not removed it.
    clock.advance(300ms);

    for (const ClassicArticleButton* b : {button, pictured}) {
        const QRectF badge = b->badgeRect();
        // The 5 unit margin grows with the canvas: at scale 1.8 the badge must lie 9 pixels from
        // the top and right edges, and its height between 25.2 and 43.2 pixels.
        QVERIFY(qAbs(badge.top() - 5 * scale) < 0.01);
        QVERIFY(qAbs(b->width() - badge.right() - 5 * scale) < 0.01);
        QVERIFY(badge.height() > 14 * scale && badge.height() < 24 * scale);
    }
    // The pill is drawn in orange over the picture.
    const QImage shot = pictured->grab().toImage();
    const QRectF badge = pictured->badgeRect();
    // Samples half a badge height in from the left, past the rounded end, and just below the top
    // edge, so that the pixel shows the pill's fill.
    const QColor left = shot.pixelColor(int(badge.left() + badge.height() / 2), int(badge.top() + 2 * scale));
    QVERIFY2(left.red() > 200 && left.green() > 100 && left.green() < 170 && left.blue() < 60,
             qPrintable(left.name()));
    QVERIFY(TestSupport::saveScreenshot(&canvas, QStringLiteral("classic_article_buttons_%1.png").arg(window.width())));
}

void TestClassicArticleButton::withoutActionNothingHappens() {
    ManualClock clock;
    ClassicArticleButton button(QStringLiteral("Café"), kSprite);
    button.resize(120, 90);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    // Without an action a tap is ignored altogether: no count, no feedback, no timer and no pop.
    QCOMPARE(button.tapCount(), 0);
    QCOMPARE(button.badgeText(), QString());
    QCOMPARE(m_feedback, 0);
    QCOMPARE(clock.runningTimers(), 0);
    QCOMPARE(button.badgeScale(), 1.0);
}

void TestClassicArticleButton::newLabelClearsTheBurst() {
    ManualClock clock;
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [] {});
    button.resize(120, 90);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);

    // Setting the label it already has must not disturb the running burst; only a different text,
    // as below, clears the count and stops its timers.
    button.setLabel(QStringLiteral("Café"));
    QCOMPARE(button.badgeText(), QStringLiteral("+2"));
    clock.advance(300ms);
    QCOMPARE(button.badgeText(), QStringLiteral("+2"));

    button.setLabel(QStringLiteral("Água"));
    QCOMPARE(button.badgeText(), QString());
    QCOMPARE(button.label(), QStringLiteral("Água"));
    QCOMPARE(clock.runningTimers(), 0);
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(button.badgeText(), QStringLiteral("+1"));
}

void TestClassicArticleButton::buttonGoingAwayEndsTheBurst() {
    ManualClock clock;
    auto* button = new ClassicArticleButton(QStringLiteral("Café"), kSprite, [] {});
    button->resize(120, 90);
    button->show();
    QVERIFY(QTest::qWaitForWindowExposed(button));
    QTest::mouseClick(button, Qt::LeftButton);
    // Makes sure the burst is really running, as otherwise the zero after the delete would prove
    // nothing.
    QVERIFY(clock.runningTimers() > 0);
    delete button;
    QCOMPARE(clock.runningTimers(), 0);
    clock.advance(1s);  // nothing fires on a button that is gone
}

void TestClassicArticleButton::pictureLoads_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<CachedArticleImage::State>("state");

    QTest::newRow("a PNG is shown") << QStringLiteral("tosta.png") << CachedArticleImage::State::shown;
    QTest::newRow("status 404: broken") << QStringLiteral("missing.png") << CachedArticleImage::State::broken;
    QTest::newRow("an HTML page: broken") << QStringLiteral("page.html") << CachedArticleImage::State::broken;
    QTest::newRow("bytes that are no picture: broken") << QStringLiteral("upper.png")
                                                       << CachedArticleImage::State::broken;
    QTest::newRow("a redirect to http: broken") << QStringLiteral("to-http.png") << CachedArticleImage::State::broken;
}

void TestClassicArticleButton::pictureLoads() {
    QFETCH(QString, name);
    QFETCH(CachedArticleImage::State, state);

    CachedArticleImage* picture = image(name);
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [] {}, picture);
    // Building the picture and handing it to a button must not start a load; show() does, and the
    // state is already loading when it returns.
    QCOMPARE(picture->state(), CachedArticleImage::State::notStarted);
    QCOMPARE(getCount(), 0);  // nothing is fetched before the first display
    button.resize(120, 90);
    // The spy is attached before show(), so no result can arrive unseen.
    QSignalSpy settled(picture, &CachedArticleImage::settled);
    button.show();
    QCOMPARE(picture->state(), CachedArticleImage::State::loading);
    QVERIFY(settled.wait(10000));
    QCOMPARE(picture->state(), state);
    // Checks both ways: broken rows must show the mark, and the shown row must be free of it.
    QCOMPARE(showsBrokenMark(picture->grab().toImage()), state == CachedArticleImage::State::broken);
    if (state == CachedArticleImage::State::shown) {
        QImage expected;
        QVERIFY(expected.loadFromData(PosLayoutImages::png(name)));
        // picture() has to keep the size of the file as decoded, not the size at which the button
        // displays it.
        QCOMPARE(picture->picture().size(), expected.size());
    }
    // The description stays under the picture area.
    QVERIFY(picture->captionArea().top() >= picture->pictureArea().bottom());
    QVERIFY(picture->captionArea().bottom() <= picture->height());
}

void TestClassicArticleButton::sameArgumentsKeepTheLoad() {
    CachedArticleImage* picture = image(QStringLiteral("cafe.png"));
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [] {}, picture);
    QSignalSpy settled(picture, &CachedArticleImage::settled);
    button.show();
    QVERIFY(settled.wait(10000));
    QCOMPARE(getCount(), 1);

    // Only the description changes. Scope and address stay equal, so the picture must neither
    // return to loading nor emit settled a second time.
    ClassicArticle renamed = picture->article();
    renamed.description = QStringLiteral("Café duplo");
    picture->setArticle(kScope, renamed);
    QCOMPARE(picture->state(), CachedArticleImage::State::shown);
    TestSupport::settleEvents();
    QCOMPARE(settled.count(), 1);
    QCOMPARE(getCount(), 1);
}

void TestClassicArticleButton::newAddressLoadsAgain() {
    CachedArticleImage* picture = image(QStringLiteral("missing.png"));
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [] {}, picture);
    QSignalSpy settled(picture, &CachedArticleImage::settled);
    button.show();
    QVERIFY(settled.wait(10000));
    QCOMPARE(picture->state(), CachedArticleImage::State::broken);

    ClassicArticle moved = picture->article();
    moved.imageUri = m_backOffice->url(QStringLiteral("/img/agua.png"));
    picture->setArticle(kScope, moved);
    // A broken picture is not final: a new address puts it straight back to loading.
    QCOMPARE(picture->state(), CachedArticleImage::State::loading);
    QVERIFY(settled.wait(10000));
    QCOMPARE(picture->state(), CachedArticleImage::State::shown);

    // Another scope is another entry of the cache: fetched again.
    const int before = getCount();
    picture->setArticle(QStringLiteral("https://h/loja|y"), moved);
    QVERIFY(settled.wait(10000));
    QCOMPARE(picture->state(), CachedArticleImage::State::shown);
    QCOMPARE(getCount(), before + 1);
}

void TestClassicArticleButton::lateResultOfAReplacedLoadIsDropped() {
    // A cache that gives up on the silent image soon, so its late failure comes in the test.
    m_cache = std::make_unique<ProductImageCache>(std::make_unique<FileImageStore>(m_store->path()), 300ms);
    CachedArticleImage* picture = image(QStringLiteral("silent.png"));
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [] {}, picture);
    QSignalSpy settled(picture, &CachedArticleImage::settled);
    button.show();
    QCOMPARE(picture->state(), CachedArticleImage::State::loading);  // the placeholder shows
    QVERIFY(!showsBrokenMark(picture->grab().toImage()));

    ClassicArticle moved = picture->article();
    moved.imageUri = m_backOffice->url(QStringLiteral("/img/gelado.png"));
    // Replaces the load while the first is still unanswered; from here on only the result for the
    // new address may change the widget.
    picture->setArticle(kScope, moved);
    QVERIFY(settled.wait(10000));
    QCOMPARE(settled.count(), 1);
    QCOMPARE(picture->state(), CachedArticleImage::State::shown);

    // The first load fails late (a second load of it shares the same read): the picture
    // shown stays.
    bool failed = false;
    try {
        // Waiting on the same scope and address marks the moment the first load has failed. If no
        // exception comes, or one that is not a timeout, failed stays false and the test fails.
        TestSupport::waitFor(m_cache->load(kScope, m_backOffice->url(QStringLiteral("/img/silent.png"))));
    } catch (const ProductImageFetchError& e) {
        failed = e.timedOut();
    }
    QVERIFY(failed);
    // Gives the widget the chance to receive the late failure too, before checking that it caused
    // neither a second settled nor a change to broken.
    TestSupport::settleEvents();
    QCOMPARE(settled.count(), 1);
    QCOMPARE(picture->state(), CachedArticleImage::State::shown);
}

void TestClassicArticleButton::brokenPictureButtonStillTaps() {
    ManualClock clock;
    int inserts = 0;
    ClassicArticle article{QStringLiteral("101"), QStringLiteral("Café"), QStringLiteral("1"),
                           QUrl(QStringLiteral("http://127.0.0.1/img/cafe.png"))};
    auto* picture = new CachedArticleImage(kScope, article, m_cache.get());
    ClassicArticleButton button(QStringLiteral("Café"), kSprite, [&inserts] { ++inserts; }, picture);
    button.resize(120, 90);
    QSignalSpy settled(picture, &CachedArticleImage::settled);
    button.show();
    // The refusal needs no network and may be reported during show() already, in which case wait()
    // would look for a second signal and time out; hence the count is checked first.
    QVERIFY(settled.count() > 0 || settled.wait(10000));
    QCOMPARE(picture->state(), CachedArticleImage::State::broken);
    QCOMPARE(getCount(), 0);  // an address that is not https is never fetched
    // A broken picture must not take the click away from the button: action and badge work as they
    // do without one.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(inserts, 1);
    QCOMPARE(button.badgeText(), QStringLiteral("+1"));
}

// Supplies main() with the application object that widgets need, and runs the private slots as
// tests. The include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestClassicArticleButton)
#include "tst_classic_article_button.moc"
