/*
 * Checks how the classic till's look is chosen and drawn: the brand picked from a server address,
 * its header, the review page shown after an entry, and sprite buttons whose captions must not
 * break inside a word. Most tests place widgets in canvas units on a 970 by 600 canvas, resize it,
 * and compare the resulting pixels with units times scale. The canvas takes the smaller of the
 * width and height ratios as its scale, so a window of another shape leaves spare room. Expected
 * texts rely on the device locale that init() sets up and cleanup() ends.
 */
#include <QCoro/QCoroTask>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <optional>

#include "device_locale_scope.h"
#include "manual_clock.h"
#include "pos/screen/classic/classic_brand.h"
#include "pos/screen/classic/classic_brand_header.h"
#include "pos/screen/classic/classic_entry_review_screen.h"
#include "pos/screen/classic/classic_keypad_keys.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_keypad.h"
#include "pos/widgets/classic_canvas.h"
#include "pos/widgets/pos_loading_gif.h"
#include "screen_test_support.h"
#include "widgets/page_stack.h"

// Lets the brand be a data column that QFETCH can read back.
Q_DECLARE_METATYPE(ClassicBrand)

namespace {

// Compares with the top left pixel and stops at the first that differs. The image must not be
// empty, as pixel (0, 0) is read before the loops.
bool isUniform(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// The first line has no note and the second a note of two lines, so both shapes of a review row
// are covered.
QList<ClassicTicketLine> twoLines() {
    return {{QStringLiteral("CAF01"), QStringLiteral("Café"), QString(), QStringLiteral("2"), Money::fromUnits(160)},
            {QStringLiteral("TOS01"), QStringLiteral("Tosta mista"), QStringLiteral("Sem manteiga\nBem passada"),
             QStringLiteral("1"), Money::fromUnits(350)}};
}

}  // namespace

class TestClassicBrand : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void brandForServer_data();
    void brandForServer();
    void header_data();
    void header();

    void reviewTitle_data();
    void reviewTitle();
    void reviewListsTheLines();
    void reviewWithoutLines();
    void reviewScales_data();
    void reviewScales();
    void newEntryClosesThePage();
    void captionWordsStayWhole_data();
    void captionWordsStayWhole();
    void closeKeyCaptionStaysWhole_data();
    void closeKeyCaptionStaysWhole();
    void tillLookScales_data();
    void tillLookScales();

private:
    // An optional, because the scope has to begin and end with each test rather than with the test
    // object.
    std::optional<TestSupport::DeviceLocaleScope> m_locale;
};

void TestClassicBrand::init() {
    // Comes before a test creates its widgets, so that they pick up their texts under this locale.
    m_locale.emplace();
}

void TestClassicBrand::cleanup() {
    m_locale.reset();
}

// The words are matched anywhere in the address and without regard to case. "corvenly" outranks
// "dalvix" in whichever order the two appear, and an address with neither, even an empty one,
// gives trelmo.
void TestClassicBrand::brandForServer_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<ClassicBrand>("brand");

    QTest::newRow("upper case with blanks around") << QStringLiteral("  https://POS.CORVENLY.example/ws  ")
                                                   << ClassicBrand::corvenly;
    QTest::newRow("dalvix without corvenly") << QStringLiteral("https://erp.dalvix.pt/api") << ClassicBrand::dalvix;
    QTest::newRow("both words: corvenly wins") << QStringLiteral("https://dalvix.corvenly.net")
                                               << ClassicBrand::corvenly;
    QTest::newRow("both words, dalvix first") << QStringLiteral("https://corvenly-dalvix.pt") << ClassicBrand::corvenly;
    QTest::newRow("empty") << QString() << ClassicBrand::trelmo;
    QTest::newRow("another server") << QStringLiteral("https://127.0.0.1:8443/") << ClassicBrand::trelmo;
    QTest::newRow("mixed case dalvix") << QStringLiteral("https://DalVix.example") << ClassicBrand::dalvix;
}

void TestClassicBrand::brandForServer() {
    QFETCH(QString, server);
    QFETCH(ClassicBrand, brand);
    QCOMPARE(classicBrandForServer(server), brand);
}

void TestClassicBrand::header_data() {
    QTest::addColumn<ClassicBrand>("brand");
    QTest::addColumn<QString>("wordMark");
    QTest::addColumn<bool>("draws");
    QTest::addColumn<QColor>("markColour");

    QTest::newRow("trelmo") << ClassicBrand::trelmo << QStringLiteral("Trelmo") << true << QColor(0xf2, 0x94, 0x00);
    QTest::newRow("corvenly") << ClassicBrand::corvenly << QStringLiteral("Corvenly") << true
                              << QColor(0x19, 0x76, 0xa3);
    // The colour is left invalid because header() returns before it would compare it.
    QTest::newRow("dalvix draws nothing") << ClassicBrand::dalvix << QString() << false << QColor();
}

void TestClassicBrand::header() {
    QFETCH(ClassicBrand, brand);
    QFETCH(QString, wordMark);
    QFETCH(bool, draws);
    QFETCH(QColor, markColour);

    // Braces are needed: with round brackets this line would declare a function instead of a
    // canvas.
    ClassicCanvas canvas{QString()};
    // A colour far from the header's greys and marks, so that untouched background cannot be
    // mistaken for something drawn.
    canvas.setBackground(Qt::magenta);
    auto* header = new ClassicBrandHeader(brand);
    canvas.place(header, QRectF(14, 5, 255, 70));
    canvas.resize(1940, 1200);  // two pixels a unit
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // The canvas is 1940 pixels wide for 970 units, so 255 by 70 units become 510 by 140 pixels.
    QCOMPARE(header->size(), QSize(510, 140));
    QCOMPARE(header->wordMark(), wordMark);

    // Only the header's area is grabbed, so the pixel positions below count from the header's own
    // corner.
    const QImage shot = canvas.grab(header->geometry()).toImage();
    if (!draws) {
        // The background shows through the whole area.
        QVERIFY(isUniform(shot));
        QCOMPARE(shot.pixelColor(0, 0), QColor(Qt::magenta));
        return;
    }
    // The gradient runs from 0xC8CEDB at the top to 0xAEB6C8 at the bottom, at the left edge.
    QCOMPARE(shot.pixelColor(2, 0), QColor(0xc8, 0xce, 0xdb));
    // Row 139 is the last of 140. The gradient need not reach its end colour exactly there, hence
    // the tolerance of 2.
    QVERIFY(qAbs(shot.pixelColor(2, 139).red() - 0xae) <= 2);
    // The mark begins 14 units in and is drawn in the brand's colour near its middle.
    const int markMiddle = 28 + (brand == ClassicBrand::trelmo ? 48 : 42);
    // The mark starts at pixel 28, which is 14 units. Trelmo is sampled at 36, 8 pixels into the
    // mark, and corvenly at 70 - 30 = 40, 12 pixels in, both at half the header's height.
    const QColor mark = shot.pixelColor(brand == ClassicBrand::trelmo ? 36 : markMiddle - 30, 70);
    QCOMPARE(mark, markColour);
    // Pixel 20 lies before the mark's start at 28, so it must still show the background of the
    // header.
    QVERIFY(shot.pixelColor(20, 70) != markColour);
}

void TestClassicBrand::reviewTitle_data() {
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("isCard");
    QTest::addColumn<QString>("title");

    // Position "0" is written out like another table number and not treated as missing.
    QTest::newRow("table zero") << QStringLiteral("0") << false << QStringLiteral("Mesa 0 · Entrada registada");
    QTest::newRow("a table") << QStringLiteral("12") << false << QStringLiteral("Mesa 12 · Entrada registada");
    QTest::newRow("an order card") << QStringLiteral("7") << true << QStringLiteral("Comanda 7 · Entrada registada");
}

void TestClassicBrand::reviewTitle() {
    QFETCH(QString, position);
    QFETCH(bool, isCard);
    QFETCH(QString, title);

    ClassicEntryReviewScreen review(position, QStringLiteral("ana"), isCard, {}, ClassicBrand::trelmo);
    QCOMPARE(review.title(), title);
    // title() alone would not prove that the page displays the text, so it is also looked for
    // among the labels. They exist without the page being shown.
    const QList<QLabel*> labels = review.findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    QVERIFY(texts.contains(title));
    QVERIFY(texts.contains(QStringLiteral("ana")));
}

void TestClassicBrand::reviewListsTheLines() {
    ClassicEntryReviewScreen review(QStringLiteral("3"), QStringLiteral("ana"), false, twoLines(),
                                    ClassicBrand::corvenly);
    review.resize(970, 600);
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    const QList<QWidget*> rows = review.rows();
    QCOMPARE(rows.size(), 2);

    // findChildren() follows the order of the children, so the exact lists below also fix the
    // order: quantity, description, note.
    auto textsOf = [](const QWidget* row) {
        QStringList texts;
        for (const QLabel* label : row->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    // An empty note gets no label at all, and neither the reference nor the amount appears in the
    // row.
    QCOMPARE(textsOf(rows.at(0)), (QStringList{QStringLiteral("2"), QStringLiteral("Café")}));
    QCOMPARE(textsOf(rows.at(1)), (QStringList{QStringLiteral("1"), QStringLiteral("Tosta mista"),
                                               QStringLiteral("Sem manteiga\nBem passada")}));
    // The quantity stands at the start of its row, the rows one under the other.
    const QLabel* quantity = rows.at(1)->findChildren<QLabel*>().first();
    QVERIFY(quantity->x() < rows.at(1)->width() / 10);
    // Strictly greater, so the rows may not overlap.
    QVERIFY(rows.at(1)->y() > rows.at(0)->y() + rows.at(0)->height());
    QVERIFY(review.findChild<ClassicBrandHeader*>());
}

void TestClassicBrand::reviewWithoutLines() {
    ClassicEntryReviewScreen review(QStringLiteral("0"), QStringLiteral("ana"), false, {}, ClassicBrand::dalvix);
    review.resize(970, 600);
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    QVERIFY(review.rows().isEmpty());
    // Only the header's texts and the new-entry button remain.
    QCOMPARE(review.findChildren<QLabel*>().size(), 2);
    QCOMPARE(review.findChildren<ClassicButton*>().size(), 1);
    // For dalvix the page creates no header widget, whereas the corvenly page above has one.
    QVERIFY(!review.findChild<ClassicBrandHeader*>());
    QCOMPARE(review.newEntryButton()->label(), QStringLiteral("Nova entrada"));
}

// The scale is the smaller ratio. At 1280x800 the width decides, 1.320 against 1.333; at 1920x1080
// the height does, 1.8 against 1.979.
void TestClassicBrand::reviewScales_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("scale");
    QTest::newRow("970x600") << QSize(970, 600) << 1.0;
    QTest::newRow("1280x800") << QSize(1280, 800) << 1280.0 / 970.0;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 1.8;
}

void TestClassicBrand::reviewScales() {
    QFETCH(QSize, window);
    QFETCH(double, scale);

    ClassicEntryReviewScreen review(QStringLiteral("12"), QStringLiteral("ana"), false, twoLines(),
                                    ClassicBrand::trelmo);
    review.resize(window);
    review.show();
    QVERIFY(QTest::qWaitForWindowExposed(&review));
    QCOMPARE(review.canvas()->scale(), scale);
    const QRect button = review.newEntryButton()->geometry();
    // Geometry is in whole pixels, so a side may be off by one. At 1280x800 the exact width is 240
    // * 1.3196 = 316.7.
    QVERIFY(qAbs(button.width() - 240 * scale) <= 1.0);
    QVERIFY(qAbs(button.height() - 50 * scale) <= 1.0);
    // Centred, 16 units above the canvas' bottom edge.
    const QRect canvas = review.canvas()->toPixels(QRectF(0, 0, 970, 600));
    QVERIFY(qAbs(button.center().x() - canvas.center().x()) <= 1);
    // At scale 1.8 the 16 units are 28.8 pixels. Two rounded edges enter the difference, so the
    // tolerance is a little wider.
    QVERIFY(qAbs(canvas.bottom() - button.bottom() - 16 * scale) <= 1.5);
    const QLabel* title = nullptr;
    for (const QLabel* label : review.findChildren<QLabel*>()) {
        if (label->text() == review.title())
            title = label;
    }
    QVERIFY(title);
    // The font is rounded to whole pixels: 19, 25 and 34 for the three windows.
    QCOMPARE(title->font().pixelSize(), qRound(19 * scale));
    QVERIFY(TestSupport::saveScreenshot(&review, QStringLiteral("classic_entry_review_%1.png").arg(window.width())));
}

void TestClassicBrand::newEntryClosesThePage() {
    QWidget window;
    PageStack* stack = TestSupport::addPageStack(&window);
    auto* base = new QWidget;
    stack->addWidget(base);
    window.resize(970, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* review = new ClassicEntryReviewScreen(QStringLiteral("12"), QStringLiteral("ana"), false, twoLines(),
                                                ClassicBrand::trelmo);
    QSignalSpy requested(review, &ClassicEntryReviewScreen::newEntryRequested);
    // The push takes effect at once, as the next line checks, and the task stays pending while the
    // page is open. It is kept in a variable so that its end can be observed.
    QCoro::Task<void> shown = stack->push(review);
    QCOMPARE(stack->currentWidget(), review);
    QTest::mouseClick(review->newEntryButton(), Qt::LeftButton);
    // The signal comes synchronously with the click, while leaving the page may need the event
    // loop.
    QCOMPARE(requested.count(), 1);
    // This function is no coroutine and cannot await the task, so it polls it while events are
    // processed.
    QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }));
    QCOMPARE(stack->currentWidget(), base);
}

void TestClassicBrand::tillLookScales_data() {
    // Borrows the windows and scales of the review page, so both looks are checked at the same
    // sizes.
    reviewScales_data();
}

// The pieces together as the ordering screen puts them: the brand in its corner, a row
// of sprite buttons and the loading animation over everything.
void TestClassicBrand::tillLookScales() {
    QFETCH(QSize, window);
    QFETCH(double, scale);

    ManualClock clock;
    ClassicCanvas canvas;
    canvas.place(new ClassicBrandHeader(ClassicBrand::trelmo), QRectF(14, 4, 255, 70));
    const QStringList captions{QStringLiteral("Bebidas"), QStringLiteral("Comida"), QStringLiteral("Sobremesas"),
                               QStringLiteral("Fechar"), QStringLiteral("Inserir referência")};
    QList<ClassicButton*> buttons;
    // Buttons are 120 units wide and start 126 apart, at 20, 146, 272 and so on, which leaves gaps
    // of 6. The first is selected and the second uses another sprite, so both variants show in the
    // screenshot.
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new ClassicButton(captions.at(i), i == 1 ? QStringLiteral("pos_botoes_azul_peq.png")
                                                                : QString::fromLatin1(ClassicButton::defaultSprite),
                                         [] {});
        button->setSelected(i == 0);
        canvas.place(button, QRectF(20 + i * 126, 100, 120, 45));
        buttons.append(button);
    }
    // The 430 is the width of the picture in units. The widget itself spans the whole canvas, and
    // being placed last it lies above the buttons.
    auto* gif = new PosLoadingGif(430);
    canvas.place(gif, QRectF(0, 0, 970, 600));
    canvas.resize(window);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));

    QCOMPARE(canvas.scale(), scale);
    for (const ClassicButton* button : buttons) {
        QVERIFY(qAbs(button->width() - 120 * scale) <= 1.0);
        QVERIFY(qAbs(button->height() - 45 * scale) <= 1.0);
        // Both sides are rounded separately, so the ratio of 2.667 is met only roughly: 158 by 59
        // pixels give 2.678.
        QVERIFY(qAbs(double(button->width()) / button->height() - 120.0 / 45.0) < 0.06);
    }
    // Side by side with gaps of 6 units.
    QVERIFY(qAbs(buttons.at(1)->x() - buttons.at(0)->geometry().right() - 1 - 6 * scale) <= 1.0);
    QVERIFY(qAbs(gif->pictureRect().width() - 430 * scale) <= 1.0);
    QVERIFY(TestSupport::saveScreenshot(&canvas, QStringLiteral("classic_till_look_%1.png").arg(window.width())));
}

// A caption that wraps breaks between words: where its longest word would not fit the
// button at the caption's size the caption gets smaller, down to 7 units.
void TestClassicBrand::captionWordsStayWhole_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("width");  // canvas units
    QTest::addColumn<bool>("smaller");

    QTest::newRow("fits as it is") << QStringLiteral("Bebidas") << 120.0 << false;
    QTest::newRow("two short words") << QStringLiteral("Elim. tudo") << 70.0 << false;
    QTest::newRow("French close key") << QStringLiteral("Fermer") << 42.0 << true;
    QTest::newRow("German close key") << QStringLiteral("Schließen") << 50.0 << true;
    QTest::newRow("no size makes it fit") << QStringLiteral("Rechnungsadressenverwaltung") << 40.0 << true;
}

// The close key of the keypad in every language of the till: its caption is drawn in whole
// words, never broken inside one ("Cerra/r").
void TestClassicBrand::closeKeyCaptionStaysWhole_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QSize>("window");
    // Four windows times eleven languages give 44 rows. The window size matters because fonts and
    // keys are rounded to pixels, so a word that fits at one scale may not at another.
    for (const QSize window : {QSize(1024, 768), QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)}) {
        for (const char* code :
             {"pt-PT", "es-ES", "ca-ES", "gl-ES", "eu-ES", "fr-FR", "it-IT", "en-GB", "de-DE", "ga-IE", "nl-NL"})
            QTest::addRow("%s at %dx%d", code, window.width(), window.height()) << QString::fromLatin1(code) << window;
    }
}

void TestClassicBrand::closeKeyCaptionStaysWhole() {
    QFETCH(QString, code);
    QFETCH(QSize, window);

    const QStringList parts = code.split(u'-');
    // Must stand before PosText::of(), which supplies the texts in this language. It nests inside
    // the scope from init() and ends with this function, before cleanup() ends the outer one.
    TestSupport::DeviceLocaleScope device(LocaleId(parts.first(), {}, parts.last()));
    ClassicCanvas canvas;
    ClassicKeypad keypad;
    auto* keys = new ClassicKeypadKeys(&keypad, PosText::of());
    // The keys' own size is taken as their size in canvas units, before the canvas scales them.
    canvas.place(keys, QRectF(600, 300, keys->width(), keys->height()));
    canvas.resize(window);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));

    // The object names stay the same in all languages, so the keys can be found whatever their
    // caption says.
    for (const char* name : {"key-Fechar", "key-Quick"}) {
        auto* key = keys->findChild<ClassicButton*>(QString::fromLatin1(name));
        QVERIFY(key);
        // A drawn piece passes only if it is one of the caption's words. "Cerrar" drawn as "Cerra"
        // and "r" fails, since neither piece is in the list.
        const QStringList words = key->text().split(u' ', Qt::SkipEmptyParts);
        for (const QString& line : key->captionLines()) {
            for (const QString& part : line.split(u' ', Qt::SkipEmptyParts))
                QVERIFY2(words.contains(part), qPrintable(key->text() + QStringLiteral(" drawn as ") +
                                                          key->captionLines().join(u'/')));
        }
    }
}

void TestClassicBrand::captionWordsStayWhole() {
    QFETCH(QString, caption);
    QFETCH(double, width);
    QFETCH(bool, smaller);

    ClassicCanvas canvas;
    auto* button = new ClassicButton(caption, QString::fromLatin1(ClassicButton::defaultSprite), [] {});
    button->setFontSize(11);
    canvas.place(button, QRectF(20, 100, width, 45));
    // At this size the scale is 1, so the widths in the data table are also pixels.
    canvas.resize(QSize(970, 600));
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));

    const double size = button->captionFontSize();
    QCOMPARE(size < 11.0, smaller);
    // Shrinking ends at 7 units even when the word is still too wide.
    QVERIFY(size >= 7.0);
    // Measures with the size the button settled on and in bold; a lighter font would make the
    // words seem narrower than they are drawn.
    const QFontMetricsF metrics(ClassicCanvas::font(size, canvas.scale(), QFont::Bold));
    // The widest single word decides, since lines may break between words. It has to fit the
    // button less 6 units: a width of 42 leaves 36 pixels.
    double widest = 0;
    for (const QString& word : caption.split(u' '))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // Every word fits, unless even the smallest size cannot make it.
    QVERIFY(widest <= button->width() - 6 * canvas.scale() || size == 7.0);
}

QTEST_MAIN(TestClassicBrand)
#include "tst_classic_brand.moc"
