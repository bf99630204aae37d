/*
 * Exercises ConfigVoiceSection as a user would, clicking its real buttons and drop-downs while a
 * fake speech engine stands in for the device's voices. A test sets up the engine, builds the
 * section from stored values, usually loads the voice list, then acts and compares what is shown,
 * what values() would save and what the engine was asked to do. The engine can hold, fail or
 * release its answers, and time limits expire on demand, so loading, late replies and timeouts run
 * without real waiting. Engine, section and recorded limits are shared fixture state, rebuilt for
 * each test row, and the section has to exist before the helpers that look up its controls are
 * used.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>

#include "fake_speech_engine.h"
#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/config/config_voice_section.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/speech/pos_tts_service.h"
#include "pos/services/texts/pos_text.h"
#include "screen_test_support.h"
#include "services/secure_store.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"

// Lets a test table carry a whole ConfigVoiceValues in one column, since addColumn and QFETCH pass
// their data through Qt's metatype system. The macro has to stay at global scope, ahead of the
// anonymous namespace and of the first use of the type as a column.
Q_DECLARE_METATYPE(ConfigVoiceValues)

namespace {

// The sentence expected for pt-PT and for speech codes that have no sentence of their own, such as
// da-DK. It is compared letter by letter with what the engine was told to speak, so a change of
// wording in the application has to be made here too.
const QString portugueseSample = QStringLiteral("Olá. Esta é a voz escolhida para o assistente.");

// Turns name and locale pairs into the records the engine reports, keeping the order given. The
// tests rely on that: they pass unsorted voices, such as Joana before Catarina, and so see that
// the sorting is done by the section.
QVariantList voices(const QList<std::pair<QString, QString>>& entries) {
    QVariantList list;
    for (const auto& [name, locale] : entries) {
        list.append(FakeSpeechEngine::voice(name, locale));
    }
    return list;
}

// Reads the visible labels from top to bottom, so one comparison covers the content, the order and
// the absence of extra entries.
QStringList itemTexts(const QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        texts.append(box->itemText(i));
    }
    return texts;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once for each row. init() and cleanup() run around every such
// row, so no row sees the engine or section of the one before.
class TestConfigVoiceSection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void choiceRules_data();
    void choiceRules();
    void voiceFiltering_data();
    void voiceFiltering();
    void chosenVoiceShown_data();
    void chosenVoiceShown();
    void pickingAVoice();
    void languageChange();
    void voiceListLoading();
    void staleVoiceListIsDropped();
    void preview_data();
    void preview();
    void previewWhilePlaying();
    void previewFailure_data();
    void previewFailure();
    void finishingAfterCloseChangesNothing();
    void sectionAsShown();
    void previewLimit_data();
    void previewLimit();
    void voiceListLimit();

private:
    void makeSection(const ConfigVoiceValues& values = {});
    QPushButton* segment(const QString& name, int id) const;
    // The controls are found by object name at each call, so these names are a contract with the
    // section: renaming one there makes the lookup return null here. Nothing is cached because the
    // section is replaced from test to test.
    QComboBox* languageBox() const { return m_section->findChild<QComboBox*>(QStringLiteral("language")); }
    QComboBox* voiceBox() const { return m_section->findChild<QComboBox*>(QStringLiteral("readingVoice")); }
    QPushButton* previewButton() const {
        return m_section->findChild<QPushButton*>(QStringLiteral("preview"));
    }
    QProgressBar* progress() const {
        return m_section->findChild<QProgressBar*>(QStringLiteral("voiceProgress"));
    }
    // Picks an item of a drop-down as a user does: opens it and clicks the item.
    void choose(QComboBox* box, const QString& value);

    // The time limits as the test runs them: each one started, with its length, until the
    // test makes it expire.
    struct Limit {
        int milliseconds;
        std::function<void()> expire;
    };
    // Limits in the order they were started. A limit stays here after its work has ended, which
    // lets a test expire it late and check that nothing happens.
    QList<Limit> m_limits;
    void expireLimits();

    QTemporaryDir m_dir;
    // Shared with the section, so the engine outlives it when a test destroys the section while an
    // answer is still held back.
    std::shared_ptr<FakeSpeechEngine> m_engine;
    std::unique_ptr<ConfigVoiceSection> m_section;
};

// Runs once before all tests. Preferences go to a temporary folder and the secure store is kept in
// memory, because choosing a language changes application-wide settings and must not reach those
// of the person running the tests. The folder is checked before a path is built from it.
void TestConfigVoiceSection::initTestCase() {
    NorvaneTheme::apply(*qApp);
    QVERIFY(m_dir.isValid());
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("preferences.json")));
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
}

void TestConfigVoiceSection::init() {
    // The configured language is global to the process, and languageChange() sets it to en-GB, so
    // it is reset before a section is built.
    PosLocaleController::followDevice();
    m_limits.clear();
    // Replaces the service's timer with one that merely records the request. No limit runs out by
    // itself, however slow the machine, until expireLimits() calls the stored callback.
    PosTtsService::setLimitTimer([this](int milliseconds, std::function<void()> expire) {
        m_limits.append({milliseconds, std::move(expire)});
    });
    m_engine = std::make_shared<FakeSpeechEngine>();
    // The default voices hold one match for pt-PT, one for the same language in another region and
    // one for another language. With pt-PT selected the drop-down therefore shows Automático and
    // Joana alone.
    m_engine->installedVoices = voices({{QStringLiteral("Joana"), QStringLiteral("pt-PT")},
                                        {QStringLiteral("Luciana"), QStringLiteral("pt-BR")},
                                        {QStringLiteral("Daniel"), QStringLiteral("en-GB")}});
}

// The section goes first, while the engine and the limit timer it may use are still in place. The
// timer is then taken back before the list it writes to is cleared, because its callback holds a
// pointer to this test object.
void TestConfigVoiceSection::cleanup() {
    m_section.reset();
    m_engine.reset();
    PosTtsService::setLimitTimer({});
    m_limits.clear();
    PosLocaleController::followDevice();
}

// Builds and shows the section but loads no voices; a test that needs the list calls loadVoices()
// itself, which is why languageChange() counts exactly one request after its first load. The
// window has to be really on screen, because isVisible() on a child such as the progress bar is
// true only when its parents are shown, and mouse clicks need a laid-out widget.
void TestConfigVoiceSection::makeSection(const ConfigVoiceValues& values) {
    m_section = std::make_unique<ConfigVoiceSection>(m_engine);
    m_section->resize(420, m_section->sizeHint().height());
    m_section->setValues(values);
    m_section->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_section.get()));
}

void TestConfigVoiceSection::expireLimits() {
    // The list is emptied before the callbacks run. A limit started by one of them is then
    // appended to a fresh list instead of the one being walked, and waits for the next call. It
    // also lets a test count from zero afterwards, as voiceListLimit() does when it expects
    // exactly one new limit.
    const QList<Limit> started = std::exchange(m_limits, {});
    for (const Limit& limit : started) {
        limit.expire();
    }
}

// Segment buttons are named after their group and the number of the choice, so group "resource"
// with id 2 gives "resource.2". The tables use the same form for their clicks.
QPushButton* TestConfigVoiceSection::segment(const QString& name, int id) const {
    return m_section->findChild<QPushButton*>(QStringLiteral("%1.%2").arg(name).arg(id));
}

// Finds the item by its stored data, not its label: a language code for the language box,
// "pt-PT::Joana" for a voice, an empty value for Automático. Going through the popup instead of
// setCurrentIndex() makes the box emit the signals of a user's choice, which a change from code
// does not fully do.
void TestConfigVoiceSection::choose(QComboBox* box, const QString& value) {
    const int index = box->findData(value);
    QVERIFY2(index >= 0, qPrintable(value));
    box->showPopup();
    QAbstractItemView* view = box->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex item = view->model()->index(index, 0);
    // An item scrolled out of sight has a rectangle outside the viewport, and a click at its
    // centre would miss it.
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    // The popup closes after the click has been handled, so waiting for this keeps the next step
    // from meeting a popup that is still open.
    QTRY_VERIFY(!view->window()->isVisible());
}

void TestConfigVoiceSection::choiceRules_data() {
    QTest::addColumn<ConfigVoiceValues>("start");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<int>("shownResource");
    QTest::addColumn<int>("shownInput");
    QTest::addColumn<bool>("resourceEnabled");
    QTest::addColumn<bool>("inputEnabled");
    QTest::addColumn<bool>("voiceEnabled");
    QTest::addColumn<int>("savedProfile");

    // Both starting values hold a conversation input mode, which text-only answers and the IAR
    // resource do not allow. The rows can therefore show that the mode is really replaced and not
    // just left at its default.
    ConfigVoiceValues conversation;
    conversation.inputMode = VoiceInputMode::conversation;
    ConfigVoiceValues storedTextOnly;
    storedTextOnly.aiResource = AiResource::openai;
    storedTextOnly.inputMode = VoiceInputMode::conversation;
    storedTextOnly.responseMode = ResponseMode::textOnly;

    // The enum values are taken as plain numbers because the same number serves as the id in the
    // button name and as the expected saved value.
    const int openai = int(AiResource::openai), google = int(AiResource::googleSpeech),
              iar = int(AiResource::iar);
    const int button = int(VoiceInputMode::button), talk = int(VoiceInputMode::conversation);
    const int rapido = int(AiModelProfile::rapido);

    QTest::newRow("Só texto shows IAR and Botão and disables resource, input, voice and preview")
        << conversation << QStringList{QStringLiteral("responseMode.1")} << iar << button << false << false
        << false << rapido;
    // No click is made here, so the rules must also apply to values that come from storage: OpenAI
    // with conversation is stored, yet IAR and Botão are shown and returned by values().
    QTest::newRow("stored text-only values show and save the effective IAR and Botão")
        << storedTextOnly << QStringList{} << iar << button << false << false << false << rapido;
    QTest::newRow("OpenAI with Voz e texto disables only the voice and the preview")
        << conversation << QStringList{QStringLiteral("resource.0")} << openai << talk << true << true
        << false << rapido;
    QTest::newRow("IAR sets Botão and disables the input mode")
        << conversation << QStringList{QStringLiteral("resource.2")} << iar << button << true << false << true
        << rapido;
    // The first click turns Google Speech with conversation into IAR with Botão. The second click
    // brings back spoken answers but not the earlier choices, so the resource stays IAR, and the
    // input mode stays disabled because IAR permits Botão alone.
    QTest::newRow("back to Voz e texto keeps the IAR that Só texto chose")
        << conversation << QStringList{QStringLiteral("responseMode.1"), QStringLiteral("responseMode.0")}
        << iar << button << true << false << true << rapido;
    QTest::newRow("Conversa with Google Speech is kept")
        << ConfigVoiceValues{} << QStringList{QStringLiteral("inputMode.1")} << google << talk << true << true
        << true << rapido;
    QTest::newRow("the model profile is chosen on its own")
        << ConfigVoiceValues{} << QStringList{QStringLiteral("modelProfile.1")} << google << button << true
        << true << true << int(AiModelProfile::medio);
}

void TestConfigVoiceSection::choiceRules() {
    QFETCH(ConfigVoiceValues, start);
    QFETCH(QStringList, clicks);
    QFETCH(int, shownResource);
    QFETCH(int, shownInput);
    QFETCH(bool, resourceEnabled);
    QFETCH(bool, inputEnabled);
    QFETCH(bool, voiceEnabled);
    QFETCH(int, savedProfile);

    makeSection(start);
    // The voice box is disabled while a list loads, so the load has to end first for the enabled
    // state below to reflect the choice rules.
    TestSupport::waitFor(m_section->loadVoices());
    for (const QString& click : clicks) {
        auto* button = m_section->findChild<QPushButton*>(click);
        QVERIFY2(button, qPrintable(click));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QVERIFY(segment(QStringLiteral("resource"), shownResource)->isChecked());
    QVERIFY(segment(QStringLiteral("inputMode"), shownInput)->isChecked());
    // Button 0 stands for its whole group here. It is not the checked one in most rows, which
    // shows that the group is disabled as a whole and not just at its selected button.
    QCOMPARE(segment(QStringLiteral("resource"), 0)->isEnabled(), resourceEnabled);
    QCOMPARE(segment(QStringLiteral("inputMode"), 0)->isEnabled(), inputEnabled);
    QCOMPARE(voiceBox()->isEnabled(), voiceEnabled);
    QCOMPARE(previewButton()->isEnabled(), voiceEnabled);
    // These two groups stay usable in all rows. If the response mode were disabled along with the
    // rest, a user could not leave the text-only choice.
    QVERIFY(segment(QStringLiteral("responseMode"), 1)->isEnabled());
    QVERIFY(segment(QStringLiteral("modelProfile"), 2)->isEnabled());

    // What is saved has to agree with what is shown, also where a rule and not the user picked the
    // value.
    const ConfigVoiceValues saved = m_section->values();
    QCOMPARE(int(saved.aiResource), shownResource);
    QCOMPARE(int(saved.inputMode), shownInput);
    QCOMPARE(int(saved.aiModelProfile), savedProfile);
}

void TestConfigVoiceSection::voiceFiltering_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QVariantList>("installed");
    QTest::addColumn<QStringList>("items");

    const QString automatic = QStringLiteral("Automático");
    QTest::newRow("pt-PT lists only the pt-PT voices, by name")
        << QStringLiteral("pt-PT")
        << voices({{QStringLiteral("Joana"), QStringLiteral("pt-PT")},
                   {QStringLiteral("Luciana"), QStringLiteral("pt-BR")},
                   {QStringLiteral("Daniel"), QStringLiteral("en-GB")},
                   {QStringLiteral("Catarina"), QStringLiteral("pt-PT")}})
        << QStringList{automatic, QStringLiteral("Catarina · pt-PT"), QStringLiteral("Joana · pt-PT")};
    // Other regions of the same language are a fallback for when the chosen region has no voice.
    // In the row above, Luciana is left out because pt-PT voices exist; here she is the closest
    // match.
    QTest::newRow("with only pt-BR voices installed pt-PT lists those")
        << QStringLiteral("pt-PT")
        << voices({{QStringLiteral("Luciana"), QStringLiteral("pt-BR")},
                   {QStringLiteral("Daniel"), QStringLiteral("en-GB")}})
        << QStringList{automatic, QStringLiteral("Luciana · pt-BR")};
    QTest::newRow("en-GB voices are never listed for pt-PT")
        << QStringLiteral("pt-PT") << voices({{QStringLiteral("Daniel"), QStringLiteral("en-GB")}})
        << QStringList{automatic};
    // The locale " pt_PT " matches pt-PT for the comparison, while the label keeps the engine's
    // spelling apart from the outer spaces, giving "pt_PT". Luciana's "PT-br" is another region
    // and drops out since a voice of the region was found.
    QTest::newRow("locales are compared trimmed, with _ as - and in any case")
        << QStringLiteral("pt-PT")
        << voices({{QStringLiteral(" Joana "), QStringLiteral(" pt_PT ")},
                   {QStringLiteral("Luciana"), QStringLiteral("PT-br")}})
        << QStringList{automatic, QStringLiteral("Joana · pt_PT")};
    // A match has to end at a separator: "en-GB-x-rp" continues en-GB with a hyphen and is
    // accepted, while "en-GBx" merely begins with the same letters and is not.
    QTest::newRow("a longer tag of the region counts as the region")
        << QStringLiteral("en-GB")
        << voices({{QStringLiteral("RP"), QStringLiteral("en-GB-x-rp")},
                   {QStringLiteral("Sam"), QStringLiteral("en-US")},
                   {QStringLiteral("Gerd"), QStringLiteral("en-GBx")}})
        << QStringList{automatic, QStringLiteral("RP · en-GB-x-rp")};
    // Covers each way a record can be unusable: an empty name, a locale of spaces, a plain string
    // in place of a map, and a map without a locale. The one good record has to survive among
    // them.
    QVariantList broken = voices({{QStringLiteral("Joana"), QStringLiteral("pt-PT")},
                                  {QString(), QStringLiteral("pt-PT")},
                                  {QStringLiteral("Nameless"), QStringLiteral("  ")}});
    broken.append(QStringLiteral("pt-PT::Text"));
    broken.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("NoLocale")}});
    QTest::newRow("records without a name or a locale, and other values, are skipped")
        << QStringLiteral("pt-PT") << broken << QStringList{automatic, QStringLiteral("Joana · pt-PT")};
    // Upper-case letters have lower character codes than lower-case ones (A 65, B 66, a 97, b 98),
    // which gives Alpha, Beta, alpha, beta. A sort by the rules of the user's language could order
    // them differently from one machine to another.
    QTest::newRow("names sort by character code, upper case first")
        << QStringLiteral("pt-PT")
        << voices({{QStringLiteral("beta"), QStringLiteral("pt-PT")},
                   {QStringLiteral("Alpha"), QStringLiteral("pt-PT")},
                   {QStringLiteral("alpha"), QStringLiteral("pt-PT")},
                   {QStringLiteral("Beta"), QStringLiteral("pt-PT")}})
        << QStringList{automatic, QStringLiteral("Alpha · pt-PT"), QStringLiteral("Beta · pt-PT"),
                       QStringLiteral("alpha · pt-PT"), QStringLiteral("beta · pt-PT")};
}

void TestConfigVoiceSection::voiceFiltering() {
    QFETCH(QString, language);
    QFETCH(QVariantList, installed);
    QFETCH(QStringList, items);

    m_engine->installedVoices = installed;
    ConfigVoiceValues values;
    values.languageCode = language;
    makeSection(values);
    TestSupport::waitFor(m_section->loadVoices());
    QCOMPARE(itemTexts(voiceBox()), items);
    // With no voice chosen in the stored values, the first entry, Automático, has to be the
    // selected one after the list is filled.
    QCOMPARE(voiceBox()->currentIndex(), 0);
}

void TestConfigVoiceSection::chosenVoiceShown_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("locale");  // null: none stored
    QTest::addColumn<QString>("shown");

    QTest::newRow("a listed voice is shown")
        << QStringLiteral("Joana") << QStringLiteral("pt-PT") << QStringLiteral("Joana · pt-PT");
    // The missing locale is filled in from the selected language: Joana with pt-PT is looked up as
    // "pt-PT::Joana", which the default voices contain.
    QTest::newRow("a voice without a locale is looked up under the language's speech code")
        << QStringLiteral("Joana") << QString() << QStringLiteral("Joana · pt-PT");
    QTest::newRow("a voice the engine no longer reports shows Automático")
        << QStringLiteral("Old") << QStringLiteral("pt-PT") << QStringLiteral("Automático");
    QTest::newRow("the same name under another locale is another voice")
        << QStringLiteral("Joana") << QStringLiteral("pt-BR") << QStringLiteral("Automático");
}

void TestConfigVoiceSection::chosenVoiceShown() {
    QFETCH(QString, name);
    QFETCH(QString, locale);
    QFETCH(QString, shown);

    ConfigVoiceValues values;
    values.ttsVoiceName = name;
    // A null string in the table means that no locale is stored, so the optional is left unset. An
    // empty string put into it would be a different case.
    if (!locale.isNull()) {
        values.ttsVoiceLocale = locale;
    }
    makeSection(values);
    TestSupport::waitFor(m_section->loadVoices());
    QCOMPARE(voiceBox()->currentText(), shown);
    // Shown or not, the chosen voice stays chosen and is saved as it was.
    QCOMPARE(m_section->values().ttsVoiceName, values.ttsVoiceName);
    QCOMPARE(m_section->values().ttsVoiceLocale, values.ttsVoiceLocale);
}

void TestConfigVoiceSection::pickingAVoice() {
    m_engine->installedVoices = voices({{QStringLiteral("Joana"), QStringLiteral("pt-PT")},
                                        {QStringLiteral("Catarina"), QStringLiteral("pt-PT")}});
    // The stored voice is not among those installed, so the box begins at Automático. Picking
    // Joana is then a real change, and both stored fields have to be overwritten.
    ConfigVoiceValues values;
    values.ttsVoiceName = QStringLiteral("Old");
    values.ttsVoiceLocale = QStringLiteral("pt-PT");
    makeSection(values);
    TestSupport::waitFor(m_section->loadVoices());

    choose(voiceBox(), QStringLiteral("pt-PT::Joana"));
    QCOMPARE(m_section->values().ttsVoiceName, QStringLiteral("Joana"));
    QCOMPARE(m_section->values().ttsVoiceLocale, QStringLiteral("pt-PT"));
    QCOMPARE(voiceBox()->currentText(), QStringLiteral("Joana · pt-PT"));

    // Choosing Automático clears the name and the locale together; a locale left behind would
    // belong to no voice.
    choose(voiceBox(), QString());
    QCOMPARE(m_section->values().ttsVoiceName, std::nullopt);
    QCOMPARE(m_section->values().ttsVoiceLocale, std::nullopt);
    QCOMPARE(voiceBox()->currentText(), QStringLiteral("Automático"));
}

void TestConfigVoiceSection::languageChange() {
    m_engine->installedVoices = voices({{QStringLiteral("Joana"), QStringLiteral("pt-PT")},
                                        {QStringLiteral("Daniel"), QStringLiteral("en-GB")},
                                        {QStringLiteral("Amy"), QStringLiteral("en-GB")}});
    ConfigVoiceValues values;
    values.ttsVoiceName = QStringLiteral("Joana");
    values.ttsVoiceLocale = QStringLiteral("pt-PT");
    makeSection(values);
    TestSupport::waitFor(m_section->loadVoices());
    QCOMPARE(m_engine->voiceRequests, 1);
    QCOMPARE(languageBox()->currentData().toString(), QStringLiteral("pt-PT"));
    QCOMPARE(languageBox()->currentText(),
             PosText::fromCode(QStringLiteral("pt-PT"))
                 .localeLabel(*PosLocaleCatalog::tryResolve(QStringLiteral("pt-PT"))));
    QCOMPARE(languageBox()->count(), PosLocaleCatalog::visibleOptions().size());

    // What the application's language was when the screen heard of the change.
    std::optional<QString> configuredAtSignal;
    connect(m_section.get(), &ConfigVoiceSection::languageChanged, this,
            [&configuredAtSignal] { configuredAtSignal = PosLocaleController::configuredCode(); });
    QSignalSpy changed(m_section.get(), &ConfigVoiceSection::languageChanged);

    choose(languageBox(), QStringLiteral("en-GB"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("en-GB"));
    QCOMPARE(configuredAtSignal, QStringLiteral("en-GB"));
    QCOMPARE(PosLocaleController::configuredCode(), QStringLiteral("en-GB"));
    QVERIFY(PosLocaleController::current().has_value());
    QCOMPARE(m_section->selectedLanguageCode(), QStringLiteral("en-GB"));

    // The section starts this second load by itself when the language changes, so the test has no
    // task to wait for and polls instead. The Portuguese voice is dropped at the same time, since
    // it cannot speak for the new language.
    QTRY_COMPARE(m_engine->voiceRequests, 2);
    QCOMPARE(m_section->values().ttsVoiceName, std::nullopt);
    QCOMPARE(m_section->values().ttsVoiceLocale, std::nullopt);
    QCOMPARE(itemTexts(voiceBox()), (QStringList{QStringLiteral("Automatic"), QStringLiteral("Amy · en-GB"),
                                                 QStringLiteral("Daniel · en-GB")}));
    // The section also switches its own labels to the new language without the test calling
    // setTexts().
    QCOMPARE(m_section->findChild<QPushButton*>(QStringLiteral("inputMode.0"))->text(),
             QStringLiteral("Button"));
    QCOMPARE(previewButton()->text(), QStringLiteral("Play example"));
    QCOMPARE(languageBox()->currentData().toString(), QStringLiteral("en-GB"));

    // Choosing the language that is already selected does nothing.
    choose(languageBox(), QStringLiteral("en-GB"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_engine->voiceRequests, 2);
}

void TestConfigVoiceSection::voiceListLoading() {
    makeSection();
    TestSupport::waitFor(m_section->loadVoices());
    const QStringList loaded = itemTexts(voiceBox());
    QCOMPARE(loaded, (QStringList{QStringLiteral("Automático"), QStringLiteral("Joana · pt-PT")}));

    // With answers held back, loadVoices() runs up to its request and returns an unfinished task.
    // That is the moment in which the progress bar and the disabled box can be checked;
    // releaseVoices() then lets the task finish.
    m_engine->holdVoices = true;
    m_engine->installedVoices = voices({{QStringLiteral("Catarina"), QStringLiteral("pt-PT")}});
    QCoro::Task<void> loading = m_section->loadVoices();
    QVERIFY(progress()->isVisible());
    QVERIFY(!voiceBox()->isEnabled());
    m_engine->releaseVoices();
    TestSupport::waitFor(std::move(loading));
    QVERIFY(!progress()->isVisible());
    QVERIFY(voiceBox()->isEnabled());
    QCOMPARE(itemTexts(voiceBox()),
             (QStringList{QStringLiteral("Automático"), QStringLiteral("Catarina · pt-PT")}));

    // An engine that cannot list its voices leaves the list as it was.
    m_engine->failVoices = true;
    QCoro::Task<void> failing = m_section->loadVoices();
    QVERIFY(progress()->isVisible());
    m_engine->releaseVoices();
    TestSupport::waitFor(std::move(failing));
    QVERIFY(!progress()->isVisible());
    QVERIFY(voiceBox()->isEnabled());
    QCOMPARE(itemTexts(voiceBox()),
             (QStringList{QStringLiteral("Automático"), QStringLiteral("Catarina · pt-PT")}));
}

void TestConfigVoiceSection::staleVoiceListIsDropped() {
    // The list of the first language arrives after that of the second one.
    m_engine->installedVoices = voices({{QStringLiteral("Joana"), QStringLiteral("pt-PT")},
                                        {QStringLiteral("Daniel"), QStringLiteral("en-GB")}});
    m_engine->holdVoices = true;
    makeSection();
    QCoro::Task<void> first = m_section->loadVoices();
    // Changing the language starts request 2 while request 1 is still open. Request 2 is answered
    // first and fills the list with Daniel; the later answer to request 1 would bring Joana back
    // if the section did not ignore it.
    choose(languageBox(), QStringLiteral("en-GB"));
    QCOMPARE(m_engine->voiceRequests, 2);

    m_engine->releaseVoices(2);
    // The second load belongs to the section, so its end is seen by the progress bar disappearing.
    // Request 1 must not be released before that, or the order under test would be lost.
    QTRY_VERIFY(!progress()->isVisible());
    m_engine->releaseVoices(1);
    TestSupport::waitFor(std::move(first));
    QCOMPARE(itemTexts(voiceBox()),
             (QStringList{QStringLiteral("Automatic"), QStringLiteral("Daniel · en-GB")}));
    QVERIFY(!progress()->isVisible());
}

void TestConfigVoiceSection::preview_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("voiceName");    // null: none chosen
    QTest::addColumn<QString>("voiceLocale");  // null: none stored
    QTest::addColumn<QStringList>("calls");

    // Each expected list is the engine's full call log. Every preview first asks the engine to
    // report when speech ends and sets full volume, then sets the language, then the voice if one
    // is chosen, and speaks last.
    const QString prepare1 = QStringLiteral("awaitCompletion(true)"), prepare2 = QStringLiteral("volume(1)");
    QTest::newRow("ga-IE speaks the Irish sentence with the automatic voice")
        << QStringLiteral("ga-IE") << QString() << QString()
        << QStringList{prepare1, prepare2, QStringLiteral("language(ga-IE)"),
                       QStringLiteral("speak(Dia duit. Seo é an guth roghnaithe don chúntóir.)")};
    // The code da becomes the speech code da-DK, for which there is no sentence. The engine is
    // still set to da-DK, but the text spoken is the Portuguese one.
    QTest::newRow("a speech code outside the table speaks Portuguese")
        << QStringLiteral("da") << QString() << QString()
        << QStringList{prepare1, prepare2, QStringLiteral("language(da-DK)"),
                       QStringLiteral("speak(%1)").arg(portugueseSample)};
    QTest::newRow("a bare code speaks the sentence of its speech code")
        << QStringLiteral("fr") << QString() << QString()
        << QStringList{prepare1, prepare2, QStringLiteral("language(fr-FR)"),
                       QStringLiteral("speak(Bonjour. Voici la voix choisie pour l’assistant.)")};
    // The voice's own locale is passed on even where it differs from the language: the language is
    // pt-PT while the voice is set as Joana with pt-BR.
    QTest::newRow("a chosen voice is set with its locale before speaking")
        << QStringLiteral("pt-PT") << QStringLiteral("Joana") << QStringLiteral("pt-BR")
        << QStringList{prepare1, prepare2, QStringLiteral("language(pt-PT)"),
                       QStringLiteral("voice(Joana|pt-BR)"),
                       QStringLiteral("speak(%1)").arg(portugueseSample)};
    QTest::newRow("a chosen voice without a locale is set with the language")
        << QStringLiteral("en-US") << QStringLiteral("Sam") << QString()
        << QStringList{prepare1, prepare2, QStringLiteral("language(en-US)"),
                       QStringLiteral("voice(Sam|en-US)"),
                       QStringLiteral("speak(Hello. This is the selected assistant voice.)")};
}

void TestConfigVoiceSection::preview() {
    QFETCH(QString, language);
    QFETCH(QString, voiceName);
    QFETCH(QString, voiceLocale);
    QFETCH(QStringList, calls);

    ConfigVoiceValues values;
    values.languageCode = language;
    if (!voiceName.isNull()) {
        values.ttsVoiceName = voiceName;
    }
    if (!voiceLocale.isNull()) {
        values.ttsVoiceLocale = voiceLocale;
    }
    // No voice list is loaded here, and Sam is not even installed, so the preview has to work from
    // the stored values and not from what the drop-down shows.
    makeSection(values);
    QSignalSpy messages(m_section.get(), &ConfigVoiceSection::message);
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    QTRY_COMPARE(m_engine->calls, calls);
    QVERIFY(previewButton()->isEnabled());
    QCOMPARE(messages.count(), 0);
}

void TestConfigVoiceSection::previewWhilePlaying() {
    m_engine->holdSpeech = true;
    makeSection();
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    QCOMPARE(previewButton()->text(), QStringLiteral("A reproduzir..."));
    QVERIFY(!previewButton()->isEnabled());
    // A second preview does not start while the first plays.
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    // Qt ignores clicks on a disabled button, so the log still holds a single speak call.
    QCOMPARE(m_engine->calls.filter(QStringLiteral("speak(")).size(), 1);

    m_engine->releaseSpeech();
    QTRY_VERIFY(previewButton()->isEnabled());
    QCOMPARE(previewButton()->text(), QStringLiteral("Ouvir exemplo"));
    QCOMPARE(m_engine->spoken, QStringList{portugueseSample});
}

void TestConfigVoiceSection::previewFailure_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("the language is refused") << QStringLiteral("language");
    QTest::newRow("the voice is refused") << QStringLiteral("voice");
    QTest::newRow("speaking fails") << QStringLiteral("speak");
}

void TestConfigVoiceSection::previewFailure() {
    QFETCH(QString, failing);
    m_engine->failLanguage = failing == QLatin1String("language");
    m_engine->failVoice = failing == QLatin1String("voice");
    m_engine->failSpeak = failing == QLatin1String("speak");
    // Speech is held only when speaking is to fail, so that the error comes in the middle of
    // playing. A refused language or voice ends the preview before it gets that far.
    m_engine->holdSpeech = m_engine->failSpeak;
    ConfigVoiceValues values;
    // A voice has to be chosen, because without one the step that sets the voice is skipped and
    // its failure could not occur.
    values.ttsVoiceName = QStringLiteral("Joana");
    makeSection(values);
    QSignalSpy messages(m_section.get(), &ConfigVoiceSection::message);

    QTest::mouseClick(previewButton(), Qt::LeftButton);
    if (m_engine->holdSpeech) {
        QVERIFY(!previewButton()->isEnabled());
        m_engine->releaseSpeech();
    }
    // All three failures lead to the same single message and leave the button ready for another
    // try.
    QTRY_COMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Não foi possível reproduzir esta voz."));
    QVERIFY(previewButton()->isEnabled());
    QCOMPARE(previewButton()->text(), QStringLiteral("Ouvir exemplo"));
    QVERIFY(m_engine->spoken.isEmpty());
}

void TestConfigVoiceSection::finishingAfterCloseChangesNothing() {
    m_engine->holdVoices = true;
    m_engine->holdSpeech = true;
    makeSection();
    QCoro::Task<void> loading = m_section->loadVoices();
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    QCOMPARE(m_engine->calls.filter(QStringLiteral("speak(")).size(), 1);

    // Destroys the section while a voice request and a speech are both open. The answers released
    // below resume work whose section is gone, so that work must not touch it, and the loading
    // task still has to complete instead of waiting forever.
    m_section.reset();
    // The section stops the engine when it goes.
    QCOMPARE(m_engine->stops, 1);
    m_engine->releaseVoices();
    m_engine->releaseSpeech();
    TestSupport::waitFor(std::move(loading));
    QCOMPARE(m_engine->spoken, QStringList{portugueseSample});
}

void TestConfigVoiceSection::previewLimit_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("held");  // the step that does not answer
    QTest::addColumn<QString>("playing");
    QTest::addColumn<QString>("idle");

    QTest::newRow("a speech that never ends (no audio device)")
        << QStringLiteral("pt-PT") << QStringLiteral("speak") << QStringLiteral("A reproduzir...")
        << QStringLiteral("Ouvir exemplo");
    QTest::newRow("in Spanish")
        << QStringLiteral("es-ES") << QStringLiteral("speak") << QStringLiteral("Reproduciendo...")
        << QStringLiteral("Escuchar ejemplo");
    QTest::newRow("an engine that does not take the language")
        << QStringLiteral("pt-PT") << QStringLiteral("language") << QStringLiteral("A reproduzir...")
        << QStringLiteral("Ouvir exemplo");
}

// A preview that has not ended within its limit is given up: the user reads why, the
// speech is stopped, and the button works again. What the engine does afterwards changes
// nothing on the screen and speaks nothing.
void TestConfigVoiceSection::previewLimit() {
    QFETCH(QString, language);
    QFETCH(QString, held);
    QFETCH(QString, playing);
    QFETCH(QString, idle);

    m_engine->holdSpeech = held == u"speak";
    m_engine->holdLanguage = held == u"language";
    ConfigVoiceValues values;
    values.languageCode = language;
    makeSection(values);
    // The language in the values decides what is spoken, while the labels come from the texts set
    // here. Without this call the Spanish row would not be sure of its Spanish button text.
    m_section->setTexts(PosText::fromCode(language));
    QSignalSpy messages(m_section.get(), &ConfigVoiceSection::message);

    QTest::mouseClick(previewButton(), Qt::LeftButton);
    QCOMPARE(previewButton()->text(), playing);
    QVERIFY(!previewButton()->isEnabled());
    // One limit is started by the click and covers the whole preview. This holds also for the row
    // where the engine is stuck on the language, before any speech has been requested.
    QCOMPARE(m_limits.size(), 1);
    QCOMPARE(m_limits.first().milliseconds, PosTtsService::previewLimitMs);
    QCOMPARE(messages.count(), 0);

    expireLimits();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             PosText::fromCode(language).config(QStringLiteral("voiceTimeout")));
    QVERIFY(previewButton()->isEnabled());
    QCOMPARE(previewButton()->text(), idle);
    QCOMPARE(m_engine->calls.last(), QStringLiteral("stop"));

    // The late answer is where a preview already given up could carry on: once the language is
    // accepted, the next step would be to speak. An unchanged number of calls shows that nothing
    // further was asked of the engine. Events are processed first so that queued work gets its
    // chance to run.
    const qsizetype callsAtExpiry = m_engine->calls.size();
    m_engine->releaseLanguage();
    m_engine->releaseSpeech();
    QCoreApplication::processEvents();
    QCOMPARE(messages.count(), 1);
    QVERIFY(previewButton()->isEnabled());
    QCOMPARE(m_engine->calls.size(), callsAtExpiry);

    // The next preview plays as usual, and its limit expiring after it ended changes nothing.
    m_engine->holdSpeech = false;
    m_engine->holdLanguage = false;
    // The speech released late may have been recorded as spoken, so the record is emptied for the
    // count below to cover the new preview alone.
    m_engine->spoken.clear();
    QTest::mouseClick(previewButton(), Qt::LeftButton);
    QTRY_VERIFY(previewButton()->isEnabled());
    QCOMPARE(m_engine->spoken.size(), 1);
    // This is the limit of the second preview, which has already ended. The message count stays at
    // 1 and the log still has the one stop from the first preview, so an expired limit must not
    // stop or report finished work.
    expireLimits();
    QCOMPARE(messages.count(), 1);
    QCOMPARE(m_engine->calls.filter(QStringLiteral("stop")).size(), 1);
}

// A voice list that has not come within its limit leaves the list as it was, usable, and
// says so; the late answer is dropped, and the next load fills the list.
void TestConfigVoiceSection::voiceListLimit() {
    makeSection();
    QSignalSpy messages(m_section.get(), &ConfigVoiceSection::message);
    TestSupport::waitFor(m_section->loadVoices());
    // The first load has already finished, so its limit must pass silently. Expiring it also
    // empties the recorded list, which the count of one further down depends on.
    expireLimits();
    QCOMPARE(messages.count(), 0);
    const QStringList loaded{QStringLiteral("Automático"), QStringLiteral("Joana · pt-PT")};
    QCOMPARE(itemTexts(voiceBox()), loaded);

    m_engine->holdVoices = true;
    m_engine->installedVoices = voices({{QStringLiteral("Catarina"), QStringLiteral("pt-PT")}});
    QCoro::Task<void> loading = m_section->loadVoices();
    QVERIFY(progress()->isVisible());
    QVERIFY(!voiceBox()->isEnabled());
    QCOMPARE(m_limits.size(), 1);
    QCOMPARE(m_limits.first().milliseconds, PosTtsService::voiceListLimitMs);

    // The engine has still not answered, so it is the limit alone that ends the task. Waiting for
    // it would hang if giving up did not complete the load.
    expireLimits();
    TestSupport::waitFor(std::move(loading));
    QVERIFY(!progress()->isVisible());
    QVERIFY(voiceBox()->isEnabled());
    QVERIFY(previewButton()->isEnabled());
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("O serviço de voz não respondeu a tempo; a lista de vozes não foi atualizada."));
    QCOMPARE(itemTexts(voiceBox()), loaded);

    // The answer with Catarina comes after the load was given up. Accepting it would change the
    // list after the user was told it had not been updated.
    m_engine->releaseVoices();
    QCoreApplication::processEvents();
    QCOMPARE(itemTexts(voiceBox()), loaded);
    QVERIFY(!progress()->isVisible());

    // An expired limit must not block later loads: this one succeeds, brings Catarina in and adds
    // no further message.
    m_engine->holdVoices = false;
    TestSupport::waitFor(m_section->loadVoices());
    QCOMPARE(itemTexts(voiceBox()),
             (QStringList{QStringLiteral("Automático"), QStringLiteral("Catarina · pt-PT")}));
    QCOMPARE(messages.count(), 1);
}

// The section at the width of a narrow screen: every control inside it, the long voice
// name chosen, and the text-only choice taking effect. (With NORVANE_SCREENSHOT_DIR set,
// both views are also saved as pictures.)
void TestConfigVoiceSection::sectionAsShown() {
    m_engine->installedVoices =
        voices({{QStringLiteral("Joana"), QStringLiteral("pt-PT")},
                {QStringLiteral("Catarina"), QStringLiteral("pt-PT")},
                {QStringLiteral("Portuguese (Portugal) espeak-ng variant with a long name"),
                 QStringLiteral("pt-PT")}});
    ConfigVoiceValues values;
    values.ttsVoiceName = QStringLiteral("Portuguese (Portugal) espeak-ng variant with a long name");
    values.ttsVoiceLocale = QStringLiteral("pt-PT");
    makeSection(values);
    TestSupport::waitFor(m_section->loadVoices());
    // The width is reduced only after the list is filled, so the long name is already in the box
    // when the layout has to fit 360 pixels. Processing events lets that layout take effect before
    // positions are read.
    m_section->resize(360, m_section->sizeHint().height());
    QApplication::processEvents();

    QCOMPARE(voiceBox()->currentText(),
             QStringLiteral("Portuguese (Portugal) espeak-ng variant with a long name · pt-PT"));
    for (QWidget* control : {static_cast<QWidget*>(voiceBox()), static_cast<QWidget*>(previewButton())}) {
        QVERIFY(control->isVisible());
        // Converts the control's rectangle to the section's coordinates, since its own geometry is
        // relative to its direct parent. A box that grew to the width of the long name would reach
        // past the right edge and fail here.
        QVERIFY(m_section->rect().contains(QRect(control->mapTo(m_section.get(), QPoint()), control->size())));
    }
    QVERIFY(TestSupport::saveScreenshot(m_section.get(), QStringLiteral("config-voice-section-pt.png")));
    QPushButton* textOnly = segment(QStringLiteral("responseMode"), int(ResponseMode::textOnly));
    QTest::mouseClick(textOnly, Qt::LeftButton);
    QVERIFY(textOnly->isChecked());
    QVERIFY(TestSupport::saveScreenshot(m_section.get(), QStringLiteral("config-voice-section-pt-text-only.png")));
}

// Creates the QApplication that widgets need and runs the tests. The include below it is needed
// because the class with Q_OBJECT is declared in this source file and not in a header, so its
// generated code has to be compiled in here.
QTEST_MAIN(TestConfigVoiceSection)
#include "tst_config_voice_section.moc"
