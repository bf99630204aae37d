/*
 * Clicks its way round a shown ClassicPosScreen and checks labels, signals, keypad values and
 * pixel positions. Qt Test calls init and cleanup around each test and each data row, so no test
 * sees another's screen, ticket panel or clock. A test feeds the screen in two ways, a
 * ClassicPosScreenState through setState or a ticket published on the panel, and reads the effect
 * back from child widgets found by object name. The expected texts are the Portuguese ones, as
 * init builds the screen with the "pt" texts.
 */
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "manual_clock.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/screen/classic/classic_pos_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_ticket_panel_view.h"
#include "pos/services/till/classic_keypad.h"
#include "pos/services/till/classic_ticket_panel.h"

using namespace std::chrono_literals;

// Lets the type travel in a QVariant, the form in which QSignalSpy stores signal arguments.
Q_DECLARE_METATYPE(ClassicArticle)

namespace {

// Codes and names both count from 1, so the family at list index 8 has code "9" and name "Família
// 9".
QList<ClassicCategory> categories(int count) {
    QList<ClassicCategory> list;
    for (int i = 1; i <= count; ++i)
        list.append({QString::number(i), QStringLiteral("Família %1").arg(i)});
    return list;
}

QList<ClassicArticle> articles(int count) {
    QList<ClassicArticle> list;
    for (int i = 1; i <= count; ++i)
        list.append({QStringLiteral("A%1").arg(i), QStringLiteral("Artigo %1").arg(i), QStringLiteral("1"), std::nullopt});
    return list;
}

}  // namespace

// The ordering screen's own rules: the grids and their pages, the terminal kinds, the
// keys while busy, the field message and the waiting time.
class TestClassicPosScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waitingTime_data();
    void waitingTime();
    void categoryPages_data();
    void categoryPages();
    void articlePagesWrap();
    void unusableArticlesAreEmptySlots();
    void entryOnlyHidesItsFunctions();
    void busyStopsKeysButNotArticles();
    void multiplyKeyShowsThePriceField();
    void newPositionEmptiesTheKeypad();
    void totalsSitUnderTheHeadsWithoutLines();

private:
    // Searches the whole widget tree and finds hidden buttons too, which the checks on hidden
    // functions rely on.
    ClassicButton* button(const QString& name) const { return m_screen->findChild<ClassicButton*>(name); }
    ClassicArticleButton* article(const QString& label) const;

    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ClassicTicketPanel> m_panel;
    std::unique_ptr<ClassicPosScreen> m_screen;
};

void TestClassicPosScreen::init() {
    // The clock is made before the screen and dropped after it, so it covers the screen's whole
    // life. Time moves only by advance, which lets a test stop one millisecond before a timeout.
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::LocalTime));
    m_panel = std::make_unique<ClassicTicketPanel>();
    m_screen = std::make_unique<ClassicPosScreen>(m_panel.get(), PosText::fromCode(QStringLiteral("pt")));
    // A fixed size, because tests below compare exact pixel positions.
    m_screen->resize(970, 600);
    m_screen->show();
    // A child widget counts as visible only once its window is shown, and article() filters on
    // that.
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
}

void TestClassicPosScreen::cleanup() {
    // Reverse order of init: the screen was given the panel as a raw pointer, so it has to go
    // first.
    m_screen.reset();
    m_panel.reset();
    m_clock.reset();
}

// Finds an article on the page now shown. Hidden buttons are skipped, so null means "not on this
// page" and a test can assert absence with it.
ClassicArticleButton* TestClassicPosScreen::article(const QString& label) const {
    for (ClassicArticleButton* b : m_screen->findChildren<ClassicArticleButton*>()) {
        if (b->label() == label && b->isVisible())
            return b;
    }
    return nullptr;
}

void TestClassicPosScreen::waitingTime_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // 59 * 60 + 59 = 3599, the last second written without an hours part.
    QTest::newRow("59 min 59 s") << 3599 << "59:59";
    QTest::newRow("one hour") << 3600 << "01:00:00";
    // Hours run on past 24 instead of turning into days.
    QTest::newRow("past a day") << 26 * 3600 << "26:00:00";
    // A start 90 seconds after now gives zero, not a negative time.
    QTest::newRow("a start in the future") << -90 << "00:00";
}

void TestClassicPosScreen::waitingTime() {
    QFETCH(int, seconds);
    QFETCH(QString, text);
    const QDateTime now(QDate(2026, 12, 20), QTime(12, 0), Qt::LocalTime);
    // The start is derived from now: 3600 gives 11:00 against 12:00, and -90 gives 12:01:30.
    QCOMPARE(ClassicPosScreen::formatWaitTime(now.addSecs(-seconds), now), text);
    // Without a start there is no text at all, which differs from the "00:00" of a wait of zero.
    QCOMPARE(ClassicPosScreen::formatWaitTime(std::nullopt, now), QString());
}

void TestClassicPosScreen::categoryPages_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("slot0");
    QTest::addColumn<QString>("slot9");
    QTest::newRow("10 fill the grid without page buttons") << 10 << "Família 1" << "Família 10";
    // The two page buttons take slots 0 and 1, so slots 2 to 9 hold families 1 to 8 and page 2
    // gets 9 to 11. On page 1 the back button already names page 2, because paging wraps round.
    QTest::newRow("11 give 8 a page on 2 pages") << 11 << "< Pag 2" << "Família 8";
}

void TestClassicPosScreen::categoryPages() {
    QFETCH(int, count);
    QFETCH(QString, slot0);
    QFETCH(QString, slot9);
    ClassicPosScreenState state;
    state.categories = categories(count);
    m_screen->setState(state);
    QCOMPARE(button(QStringLiteral("category-0"))->label(), slot0);
    QCOMPARE(button(QStringLiteral("category-9"))->label(), slot9);
    // The row with 10 families has no page buttons to click.
    if (count <= 10)
        return;
    QCOMPARE(button(QStringLiteral("category-1"))->label(), QStringLiteral("Pag 2 >"));
    // Page 2 makes its first family, the 9th, current and loads it.
    QSignalSpy chosen(m_screen.get(), &ClassicPosScreen::categoryRequested);
    QTest::mouseClick(button(QStringLiteral("category-1")), Qt::LeftButton);
    QCOMPARE(chosen.size(), 1);
    // Page 2 starts at list index 1 * 8 = 8, which is code "9". The signal's first argument
    // carries the code, not the index.
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("9"));
    // Page numbers count from 0 in the code and from 1 on the buttons.
    QCOMPARE(m_screen->categoryPage(), 1);
    QCOMPARE(m_screen->articlePage(), 0);
    QCOMPARE(button(QStringLiteral("category-2"))->label(), QStringLiteral("Família 9"));
    QVERIFY(button(QStringLiteral("category-2"))->isSelected());
}

void TestClassicPosScreen::articlePagesWrap() {
    ClassicPosScreenState state;
    // 23 articles fit on the first page beside the page buttons, which leaves 24 to 26 for the
    // second.
    state.articles = articles(26);
    m_screen->setState(state);
    QVERIFY(article(QStringLiteral("Artigo 23")));
    QVERIFY(!article(QStringLiteral("Artigo 24")));
    QTest::mouseClick(button(QStringLiteral("article-page-1")), Qt::LeftButton);
    QCOMPARE(m_screen->articlePage(), 1);
    QVERIFY(article(QStringLiteral("Artigo 24")));
    // On the last page the forward button names page 1, and the next click wraps there.
    QCOMPARE(button(QStringLiteral("article-page-1"))->label(), QStringLiteral("Pag 1 >"));
    QTest::mouseClick(button(QStringLiteral("article-page-1")), Qt::LeftButton);
    QVERIFY(article(QStringLiteral("Artigo 1")));
}

void TestClassicPosScreen::unusableArticlesAreEmptySlots() {
    ClassicPosScreenState state;
    // One reason for each refusal: the first has a proper name but code "0", the second a proper
    // code but the name "N/a". The third has neither and shows that the others don't stop it.
    state.articles = {{QStringLiteral("0"), QStringLiteral("Zero"), {}, std::nullopt},
                      {QStringLiteral("B"), QStringLiteral("N/a"), {}, std::nullopt},
                      {QStringLiteral("C"), QStringLiteral("Certo"), {}, std::nullopt}};
    m_screen->setState(state);
    QVERIFY(!article(QStringLiteral("Zero")));
    // The slot stays in the grid as a disabled button numbered by its position, so the usable
    // articles don't move up.
    QVERIFY(!button(QStringLiteral("article-empty-0"))->isEnabled());
    QVERIFY(!button(QStringLiteral("article-empty-1"))->isEnabled());
    QVERIFY(article(QStringLiteral("Certo")));
}

void TestClassicPosScreen::entryOnlyHidesItsFunctions() {
    ClassicPosScreenState state;
    state.entryOnly = true;
    m_screen->setState(state);
    for (const char* hidden : {"function-Entidades", "function-Copiar", "function-Relatórios", "function-Histórico",
                               "key-Quick", "customer-box"})
        QVERIFY2(!button(QString::fromUtf8(hidden))->isVisible(), hidden);
    // The others keep their places.
    QVERIFY(button(QStringLiteral("function-Outros"))->isVisible());
    // 480 plus four steps of 80 is 800. The row must not close up over the hidden functions.
    QCOMPARE(button(QStringLiteral("function-Outros"))->geometry().left(), 480 + 4 * 80);
}

void TestClassicPosScreen::busyStopsKeysButNotArticles() {
    ClassicPosScreenState state;
    state.articles = articles(2);
    state.busy = true;
    m_screen->setState(state);
    QSignalSpy actions(m_screen.get(), &ClassicPosScreen::actionRequested);
    QSignalSpy taps(m_screen.get(), &ClassicPosScreen::insertRequested);
    // One digit key, one action key and one function: the first would change the keypad, the other
    // two would emit actionRequested.
    QTest::mouseClick(button(QStringLiteral("key-7")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("key-Fechar")), Qt::LeftButton);
    QTest::mouseClick(button(QStringLiteral("function-Eliminar")), Qt::LeftButton);
    QCOMPARE(m_screen->keypad()->value(ClassicField::quantity), QString());
    QCOMPARE(actions.size(), 0);
    // Article taps still emit insertRequested while busy, once for each tap.
    QTest::mouseClick(article(QStringLiteral("Artigo 1")), Qt::LeftButton);
    QCOMPARE(taps.size(), 1);
}

void TestClassicPosScreen::multiplyKeyShowsThePriceField() {
    m_screen->setState({});
    QTest::mouseClick(button(QStringLiteral("key-*")), Qt::LeftButton);
    // With nothing typed, the multiply key takes the quantity as 1 and moves on to the price.
    QCOMPARE(m_screen->keypad()->value(ClassicField::quantity), QStringLiteral("1"));
    QCOMPARE(m_screen->keypad()->selected(), ClassicField::value);
    QCOMPARE(m_screen->fieldMessage(), std::optional<QString>(QStringLiteral("KeyPad: Preço")));
    // The message lasts 1400 ms: still there at 1399, gone with the next millisecond.
    m_clock->advance(1399ms);
    QVERIFY(m_screen->fieldMessage());
    m_clock->advance(1ms);
    QCOMPARE(m_screen->fieldMessage(), std::nullopt);
}

void TestClassicPosScreen::newPositionEmptiesTheKeypad() {
    ClassicPosScreenState state;
    state.position = QStringLiteral("01");
    m_screen->setState(state);
    QTest::mouseClick(button(QStringLiteral("key-4")), Qt::LeftButton);
    // Publishes a line with reference "A", so that there is something to select in the view.
    m_panel->publish({{ClassicTicketLine{"A", "A", {}, "1", Money::fromUnits(100)}}, {}, {}, Money::fromUnits(100)});
    m_screen->ticketPanelView()->setSelectedReference(QStringLiteral("A"));
    // Makes the second state differ from the first in something other than the position.
    state.errorText = QStringLiteral("x");
    m_screen->setState(state);  // the same position keeps the keypad
    QCOMPARE(m_screen->keypad()->value(ClassicField::quantity), QStringLiteral("4"));
    state.position = QStringLiteral("05");
    m_screen->setState(state);
    // Going from "01" to "05" drops both the typed 4 and the selected line, so neither can act on
    // the other position's ticket.
    QCOMPARE(m_screen->keypad()->value(ClassicField::quantity), QString());
    QCOMPARE(m_screen->ticketPanelView()->selectedReference(), std::nullopt);
}

void TestClassicPosScreen::totalsSitUnderTheHeadsWithoutLines() {
    QCOMPARE(m_screen->ticketPanelView()->totalsTop(), 99.0);
    m_panel->publish({{ClassicTicketLine{"A", "A", {}, "1", Money::fromUnits(100)}}, {}, {}, Money::fromUnits(100)});
    // One line moves the totals down from 99 to 316.
    QCOMPARE(m_screen->ticketPanelView()->totalsTop(), 316.0);
    // Units are hundredths: 123450 gives 1234,50, with a decimal comma and no thousands separator.
    QCOMPARE(ClassicTicketPanelView::money(Money::fromUnits(123450)), QStringLiteral("1234,50"));
    QCOMPARE(ClassicTicketPanelView::money(Money::fromUnits(-300)), QStringLiteral("-3,00"));
}

QTEST_MAIN(TestClassicPosScreen)
#include "tst_classic_pos_screen.moc"
