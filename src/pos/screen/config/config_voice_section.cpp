/*
 * Edits the assistant's voice settings and plays a sample of the chosen voice. User choices and
 * setValues write the fields, and refresh then redraws the controls from them; combinations that
 * are not allowed are resolved by the effective getters, which both refresh and values use.
 * Listing voices and playing the sample are coroutines that outlive a click. Each takes a number
 * from its own generation counter and drops its work when that number is no longer current, and a
 * QPointer tells it whether the section still exists after a wait.
 */
#include "pos/screen/config/config_voice_section.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <QVariantMap>
#include <algorithm>
#include <exception>

#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/speech/pos_speech_engine.h"
#include "pos/services/speech/pos_tts_service.h"
#include "services/base/norvane_log.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"

namespace {

// The text before the first hyphen: "pt" for "pt-PT", and the whole code when it has no hyphen.
QString languagePart(const QString& normalised) { return normalised.section(QLatin1Char('-'), 0, 0); }

QIcon speakerIcon() {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            QPainterPath body;
            body.moveTo(4, 9.5);
            body.lineTo(7.5, 9.5);
            body.lineTo(12, 5.5);
            body.lineTo(12, 18.5);
            body.lineTo(7.5, 14.5);
            body.lineTo(4, 14.5);
            body.closeSubpath();
            p.drawPath(body);
            // Both waves start at -60 degrees and span 120, in Qt's sixteenths, so they open to
            // the right of the speaker.
            p.drawArc(QRectF(11, 8.5, 6, 7), -60 * 16, 120 * 16);
            p.drawArc(QRectF(11, 5.5, 10, 13), -60 * 16, 120 * 16);
        },
        NorvaneTheme::primary());
}

QIcon hourglassIcon() {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            p.drawLine(QPointF(6, 3.5), QPointF(18, 3.5));
            p.drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
            QPainterPath glass;
            glass.moveTo(7.5, 3.5);
            // The left edge swings over to the right and, after the second moveTo, the right edge
            // swings to the left; their crossing makes the neck.
            glass.cubicTo(7.5, 9, 16.5, 9, 16.5, 15);
            glass.lineTo(16.5, 20.5);
            glass.moveTo(16.5, 3.5);
            glass.cubicTo(16.5, 9, 7.5, 9, 7.5, 15);
            glass.lineTo(7.5, 20.5);
            p.drawPath(glass);
        },
        NorvaneTheme::outline());
}

// A drop-down whose shown text ends in an ellipsis when it does not fit.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Paints the frame first and then the label, as two steps, so the text can be shortened in
    // between. The change is made to the style option alone: the item keeps its full text.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

// Stops what the engine is saying. A stop that fails is only logged: the speech it was
// meant to end has already been given up.
QCoro::Task<void> stopSpeaking(std::shared_ptr<PosSpeechEngine> engine) {
    // The engine pointer is taken by value, so the coroutine's frame keeps the engine alive while
    // it stops, even when the section that called it is being destroyed. Callers do not wait for
    // the result.
    try {
        QCoro::Task<void> stopping = engine->stop();
        co_await std::move(stopping);
    } catch (const PosSpeechError& error) {
        qCWarning(lcSpeech).noquote() << "speech not stopped:" << NorvaneLog::failure(error);
    }
}

}  // namespace

// The locale is part of the id because two locales may have a voice of the same name. A voice
// "Ana" in pt-PT becomes "pt-PT::Ana", the form that selectedVoiceId builds and selectVoice looks
// up.
QString ConfigVoiceSection::VoiceOption::id() const { return locale + QStringLiteral("::") + name; }

ConfigVoiceSection::ConfigVoiceSection(std::shared_ptr<PosSpeechEngine> engine, QWidget* parent)
    : QWidget(parent),
      m_engine(engine ? std::move(engine) : std::make_shared<QtPosSpeechEngine>()),
      m_texts(PosText::fromCode(QStringLiteral("pt-PT"))) {
    // Segments: outlined buttons side by side with rounded outer ends, the chosen one
    // filled and bold, without a check mark (as the rest of the configuration screen).
    setStyleSheet(QStringLiteral(R"(
QPushButton[segment="first"], QPushButton[segment="true"], QPushButton[segment="last"] {
    background: transparent;
    color: %2;
    border: 1px solid %1;
    border-radius: 0px;
    padding: 8px 6px;
}
QPushButton[segment="first"] { border-top-left-radius: 18px; border-bottom-left-radius: 18px; }
QPushButton[segment="last"] { border-top-right-radius: 18px; border-bottom-right-radius: 18px; }
QPushButton[segment="first"]:checked, QPushButton[segment="true"]:checked, QPushButton[segment="last"]:checked {
    background: %3;
    font-weight: bold;
}
QPushButton[segment="first"]:disabled, QPushButton[segment="true"]:disabled, QPushButton[segment="last"]:disabled {
    color: %4;
}
)")
                      .arg(NorvaneTheme::outline().name(), NorvaneTheme::primary().name(),
                           NorvaneTheme::primaryContainer().name(), NorvaneTheme::outline().name()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // Rows appear in the order of these calls, since addSegments appends to the layout. These
    // labels are names that stay the same in every language; the groups below start with empty
    // labels that setTexts fills.
    m_resource = addSegments(QStringLiteral("resource"),
                             {{int(AiResource::openai), QStringLiteral("OpenAI")},
                              {int(AiResource::googleSpeech), QStringLiteral("Google Speech")},
                              {int(AiResource::iar), QStringLiteral("IAR")}});
    m_inputModes = addSegments(QStringLiteral("inputMode"),
                               {{int(VoiceInputMode::button), {}}, {int(VoiceInputMode::conversation), {}}});
    m_responseModes = addSegments(QStringLiteral("responseMode"),
                                  {{int(ResponseMode::voiceAndText), {}}, {int(ResponseMode::textOnly), {}}});

    m_languageLabel = new QLabel(this);
    m_language = new ElidingComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    m_languageLabel->setBuddy(m_language);
    m_voiceLabel = new QLabel(this);
    m_voice = new ElidingComboBox(this);
    m_voice->setObjectName(QStringLiteral("readingVoice"));
    m_voiceLabel->setBuddy(m_voice);
    for (QComboBox* box : {m_language, m_voice}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(16);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->view()->setTextElideMode(Qt::ElideRight);
    }
    for (QLabel* label : {m_languageLabel, m_voiceLabel}) {
        label->setTextFormat(Qt::PlainText);
    }
    layout->addWidget(m_languageLabel);
    layout->addWidget(m_language);
    layout->addWidget(m_voiceLabel);
    layout->addWidget(m_voice);

    m_voiceProgress = NorvaneTheme::thinProgressBar(3, NorvaneTheme::primaryContainer(), this);
    m_voiceProgress->setObjectName(QStringLiteral("voiceProgress"));
    layout->addWidget(m_voiceProgress);

    m_preview = new QPushButton(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setProperty("variant", QStringLiteral("outlined"));
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(m_preview);
    previewRow->addStretch(1);
    layout->addLayout(previewRow);

    m_modelProfiles = addSegments(QStringLiteral("modelProfile"), {{int(AiModelProfile::rapido), {}},
                                                                   {int(AiModelProfile::medio), {}},
                                                                   {int(AiModelProfile::lento), {}}});

    // idClicked and activated follow the user's action and not a change made by code, so refresh
    // can move the selection without coming back into the choose methods.
    connect(m_resource, &QButtonGroup::idClicked, this, [this](int id) { chooseResource(AiResource(id)); });
    connect(m_inputModes, &QButtonGroup::idClicked, this,
            [this](int id) { chooseInputMode(VoiceInputMode(id)); });
    connect(m_responseModes, &QButtonGroup::idClicked, this,
            [this](int id) { chooseResponseMode(ResponseMode(id)); });
    connect(m_modelProfiles, &QButtonGroup::idClicked, this,
            [this](int id) { chooseModelProfile(AiModelProfile(id)); });
    connect(m_language, &QComboBox::activated, this,
            [this](int index) { chooseLanguage(m_language->itemData(index).toString()); });
    connect(m_voice, &QComboBox::activated, this,
            [this](int index) { selectVoice(m_voice->itemData(index).toString()); });
    connect(m_preview, &QPushButton::clicked, this, [this] { previewVoice(); });

    setTexts(m_texts);
}

// Whatever is still being spoken ends with the section.
ConfigVoiceSection::~ConfigVoiceSection() { stopSpeaking(m_engine); }

// Makes one row of exclusive buttons and returns its group. Button ids are the enum values cast to
// int, which lets setTexts and refresh find a button from a member and lets the click handlers
// cast the id back.
QButtonGroup* ConfigVoiceSection::addSegments(const QString& name,
                                              const QList<std::pair<int, QString>>& segments) {
    auto* row = new QWidget(this);
    row->setObjectName(name);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    auto* group = new QButtonGroup(row);
    group->setExclusive(true);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const auto& [id, label] = segments.at(i);
        auto* button = new QPushButton(label, row);
        button->setObjectName(QStringLiteral("%1.%2").arg(name).arg(id));
        button->setCheckable(true);
        // The style sheet picks the rounded corners from this property: with three segments the
        // values are "first", "true" and "last".
        button->setProperty("segment", i == 0                     ? QStringLiteral("first")
                                       : i == segments.size() - 1 ? QStringLiteral("last")
                                                                  : QStringLiteral("true"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button, id);
        rowLayout->addWidget(button);
    }
    layout()->addWidget(row);
    return group;
}

// Stores the values as given, even a pair such as textOnly with openai, which the effective
// getters resolve later. It starts no listing, so m_voices stays as the last one left it.
void ConfigVoiceSection::setValues(const ConfigVoiceValues& values) {
    m_aiModelProfile = values.aiModelProfile;
    m_languageCode = values.languageCode;
    m_aiResource = values.aiResource;
    m_inputMode = values.inputMode;
    m_responseMode = values.responseMode;
    m_ttsVoiceName = values.ttsVoiceName;
    m_ttsVoiceLocale = values.ttsVoiceLocale;
    refresh();
}

// The resource and input mode go out in their effective form: stored textOnly, openai and
// conversation come out as textOnly, iar and button. The voice goes out as stored, even when the
// current list does not contain it.
ConfigVoiceValues ConfigVoiceSection::values() const {
    ConfigVoiceValues values;
    values.aiModelProfile = m_aiModelProfile;
    values.languageCode = m_languageCode;
    values.aiResource = effectiveAiResource();
    values.inputMode = effectiveInputMode();
    values.responseMode = m_responseMode;
    values.ttsVoiceName = m_ttsVoiceName;
    values.ttsVoiceLocale = m_ttsVoiceLocale;
    return values;
}

QString ConfigVoiceSection::selectedLanguageCode() const { return m_languageCode; }

AiResource ConfigVoiceSection::effectiveAiResource() const {
    return m_responseMode == ResponseMode::textOnly ? AiResource::iar : m_aiResource;
}

VoiceInputMode ConfigVoiceSection::effectiveInputMode() const {
    // Conversation needs both spoken answers and a resource other than iar; otherwise the stored
    // mode is passed over, not changed.
    if (m_responseMode == ResponseMode::textOnly || m_aiResource == AiResource::iar) {
        return VoiceInputMode::button;
    }
    return m_inputMode;
}

bool ConfigVoiceSection::voiceReadingEnabled() const {
    if (m_responseMode == ResponseMode::textOnly) {
        return false;
    }
    // With voiceAndText, googleSpeech and iar allow a reading voice and openai does not.
    return effectiveAiResource() != AiResource::openai;
}

// Gives the id of the stored voice if it is in the current list, and an empty string if not, which
// fillVoices shows as the automatic row. The stored name is kept in that case, so the voice is
// selected again once a list contains it.
QString ConfigVoiceSection::selectedVoiceId() const {
    const QString name = m_ttsVoiceName.value_or(QString()).trimmed();
    if (name.isEmpty()) {
        return {};
    }
    // A voice stored without a locale is looked for under the speech code of the current language.
    const QString locale = m_ttsVoiceLocale ? m_ttsVoiceLocale->trimmed()
                                            : PosLocaleCatalog::normalizeSpeechCode(m_languageCode);
    const QString id = locale + QStringLiteral("::") + name;
    const bool listed = std::any_of(m_voices.begin(), m_voices.end(),
                                    [&id](const VoiceOption& voice) { return voice.id() == id; });
    return listed ? id : QString();
}

// Turns the engine's answer into the voices to offer. Entries that are not maps, or lack a name or
// a locale, are skipped, as are other languages. Voices of the exact region win: for pt-PT, pt-BR
// voices are offered when no pt-PT voice was found, and the two are never mixed.
QList<ConfigVoiceSection::VoiceOption> ConfigVoiceSection::voicesFor(const QVariantList& answer,
                                                                     const QString& speechCode) {
    const QString speech = PosLocaleCatalog::normalizeLocaleCode(speechCode);
    const QString speechLanguage = languagePart(speech);
    QList<VoiceOption> sameRegion;
    QList<VoiceOption> sameLanguage;
    for (const QVariant& element : answer) {
        if (element.typeId() != QMetaType::QVariantMap) {
            continue;
        }
        const QVariantMap record = element.toMap();
        VoiceOption voice{record.value(QStringLiteral("name")).toString().trimmed(),
                          record.value(QStringLiteral("locale")).toString().trimmed()};
        if (voice.name.isEmpty() || voice.locale.isEmpty()) {
            continue;
        }
        const QString locale = PosLocaleCatalog::normalizeLocaleCode(voice.locale);
        if (languagePart(locale) != speechLanguage) {
            continue;
        }
        // The added hyphen makes the prefix end at a whole part of the code, so "es-ES" accepts
        // "es-ES-x" but not "es-ESX".
        if (locale == speech || locale.startsWith(speech + QLatin1Char('-'))) {
            sameRegion.append(voice);
        } else {
            sameLanguage.append(voice);
        }
    }
    QList<VoiceOption> result = sameRegion.isEmpty() ? sameLanguage : sameRegion;
    // By character code, as QString compares: upper case before lower case.
    std::stable_sort(result.begin(), result.end(),
                     [](const VoiceOption& a, const VoiceOption& b) { return a.name < b.name; });
    return result;
}

// Lists the voices for the current language within a time limit. Raising the generation first
// makes any listing still running stale, so its answer cannot overwrite this one. On a timeout or
// a speech error the old list stays.
QCoro::Task<void> ConfigVoiceSection::loadVoices(bool clearSelection) {
    QPointer<ConfigVoiceSection> self(this);
    const int generation = ++m_voiceGeneration;
    const QString speech = PosLocaleCatalog::normalizeSpeechCode(m_languageCode);
    if (clearSelection) {
        m_ttsVoiceName.reset();
        m_ttsVoiceLocale.reset();
    }
    m_loadingVoices = true;
    refresh();
    bool inTime = true;
    std::exception_ptr unexpected;
    try {
        QCoro::Task<bool> listing =
            PosTtsService::finishesWithin(listVoices(generation, speech), PosTtsService::voiceListLimitMs);
        inTime = co_await std::move(listing);
    } catch (const PosSpeechError&) {
        qCWarning(lcSpeech).noquote() << "voices not listed, the list kept:" << NorvaneLog::currentFailure();
        // An engine that cannot list its voices leaves the list as it was, without a
        // message.
    } catch (...) {
        // Rethrown once the list is usable again.
        unexpected = std::current_exception();
    }
    // A load overtaken by a newer one leaves the loading flag alone, since the newer one will
    // clear it.
    if (self && generation == m_voiceGeneration) {
        if (!inTime) {
            // An answer that comes after this is dropped: the list stays as it was.
            ++m_voiceGeneration;
            emit message(m_texts.config(QStringLiteral("voicesTimeout")));
        }
        // A receiver of the message may have deleted the section, so it is checked again.
        if (self) {
            m_loadingVoices = false;
            refresh();
        }
    }
    if (unexpected) {
        std::rethrow_exception(unexpected);
    }
}

// Stores the answer if its generation is still current. It has its own copies of the engine
// pointer and the speech code, so the wait does not depend on the section. Errors are left to
// loadVoices.
QCoro::Task<void> ConfigVoiceSection::listVoices(int generation, QString speech) {
    QPointer<ConfigVoiceSection> self(this);
    std::shared_ptr<PosSpeechEngine> engine = m_engine;
    QCoro::Task<QVariantList> listing = engine->voices();
    const QVariantList answer = co_await std::move(listing);
    if (self && generation == m_voiceGeneration) {
        m_voices = voicesFor(answer, speech);
    }
}

// An empty value is the automatic row and clears both name and locale. An id that is not in the
// list changes nothing, and refresh puts the box back to the stored voice.
void ConfigVoiceSection::selectVoice(const QString& value) {
    if (!voiceReadingEnabled()) {
        return;
    }
    if (value.isEmpty()) {
        m_ttsVoiceName.reset();
        m_ttsVoiceLocale.reset();
    } else {
        for (const VoiceOption& voice : m_voices) {
            if (voice.id() == value) {
                m_ttsVoiceName = voice.name;
                m_ttsVoiceLocale = voice.locale;
                break;
            }
        }
    }
    refresh();
}

QCoro::Task<void> ConfigVoiceSection::previewVoice() {
    // One sample at a time: the flag is set before the first wait, so a second click during
    // playback ends here.
    if (!voiceReadingEnabled() || m_previewPlaying) {
        co_return;
    }
    QPointer<ConfigVoiceSection> self(this);
    const int preview = ++m_previewGeneration;
    m_previewPlaying = true;
    refresh();
    QString failure;
    try {
        QCoro::Task<bool> playing =
            PosTtsService::finishesWithin(speakSample(preview), PosTtsService::previewLimitMs);
        if (!co_await std::move(playing)) {
            failure = QStringLiteral("voiceTimeout");
        }
    } catch (...) {
        // Whatever step failed, the user reads that the voice could not be played.
        failure = QStringLiteral("voiceError");
    }
    if (!self) {
        co_return;
    }
    if (failure == u"voiceTimeout") {
        // The sample that overran goes no further, and is silenced.
        ++m_previewGeneration;
        stopSpeaking(m_engine);
    }
    if (!failure.isEmpty()) {
        emit message(m_texts.config(failure));
    }
    // The message's receiver may have deleted the section.
    if (self) {
        m_previewPlaying = false;
        refresh();
    }
}

// Prepares the engine, sets the language, sets the voice and then speaks, in that order. After
// each step before speaking it checks that the section lives and the preview is still current,
// because the wait may have outlasted either. The language is read once at the start, so voice and
// sample text agree even if the user changes it meanwhile.
QCoro::Task<void> ConfigVoiceSection::speakSample(int preview) {
    QPointer<ConfigVoiceSection> self(this);
    const auto current = [&self, preview] { return self && preview == self->m_previewGeneration; };
    std::shared_ptr<PosSpeechEngine> engine = m_engine;
    const QString language = PosLocaleCatalog::normalizeSpeechCode(m_languageCode);
    QCoro::Task<void> preparing = PosTtsService::prepare(engine);
    co_await std::move(preparing);
    if (!current()) {
        co_return;
    }
    QCoro::Task<void> settingLanguage = engine->setLanguage(language);
    co_await std::move(settingLanguage);
    if (!current()) {
        co_return;
    }
    const QString name = m_ttsVoiceName.value_or(QString());
    // Without a chosen voice the engine is left to use its own for the language.
    if (!name.isEmpty()) {
        QCoro::Task<void> settingVoice = engine->setVoice(name, m_ttsVoiceLocale.value_or(language));
        co_await std::move(settingVoice);
        if (!current()) {
            co_return;
        }
    }
    QCoro::Task<void> speaking = engine->speak(voiceSample(language));
    co_await std::move(speaking);
}

QString ConfigVoiceSection::voiceSample(const QString& code) {
    static const QList<std::pair<QStringList, QString>> samples = {
        {{QStringLiteral("pt-PT"), QStringLiteral("pt-BR")},
         QStringLiteral("Olá. Esta é a voz escolhida para o assistente.")},
        {{QStringLiteral("es-ES"), QStringLiteral("es-419")},
         QStringLiteral("Hola. Esta es la voz elegida para el asistente.")},
        {{QStringLiteral("ca-ES")}, QStringLiteral("Hola. Aquesta és la veu escollida per a l’assistent.")},
        {{QStringLiteral("gl-ES")}, QStringLiteral("Ola. Esta é a voz escollida para o asistente.")},
        {{QStringLiteral("eu-ES")}, QStringLiteral("Kaixo. Hau da laguntzailearentzat aukeratutako ahotsa.")},
        {{QStringLiteral("fr-FR"), QStringLiteral("fr-CH"), QStringLiteral("fr-BE")},
         QStringLiteral("Bonjour. Voici la voix choisie pour l’assistant.")},
        {{QStringLiteral("it-IT"), QStringLiteral("it-CH")},
         QStringLiteral("Ciao. Questa è la voce scelta per l’assistente.")},
        {{QStringLiteral("en-GB"), QStringLiteral("en-US")},
         QStringLiteral("Hello. This is the selected assistant voice.")},
        {{QStringLiteral("de-DE"), QStringLiteral("de-CH"), QStringLiteral("de-AT")},
         QStringLiteral("Hallo. Dies ist die ausgewählte Stimme für den Assistenten.")},
        {{QStringLiteral("ga-IE")}, QStringLiteral("Dia duit. Seo é an guth roghnaithe don chúntóir.")},
        {{QStringLiteral("nl-NL"), QStringLiteral("nl-BE")},
         QStringLiteral("Hallo. Dit is de gekozen stem voor de assistent.")},
    };
    // Codes must match exactly. One that is not in the table, such as "pt-AO", gets the first
    // sample, so the Portuguese entry has to stay first.
    for (const auto& [codes, text] : samples) {
        if (codes.contains(code)) {
            return text;
        }
    }
    return samples.first().second;
}

// The code and texts change before languageChanged goes out, so receivers find the section already
// in the new language. The old voice is cleared by loadVoices(true) afterwards, as it belonged to
// the previous language; a receiver may delete the section, hence the check.
void ConfigVoiceSection::chooseLanguage(const QString& code) {
    if (code.isEmpty() || code == m_languageCode) {
        return;
    }
    m_languageCode = code;
    setTexts(PosText::fromCode(code));
    PosLocaleController::useConfiguredCode(code);
    QPointer<ConfigVoiceSection> self(this);
    emit languageChanged(code);
    if (self) {
        loadVoices(true);
    }
}

void ConfigVoiceSection::chooseResponseMode(ResponseMode mode) {
    m_responseMode = mode;
    // Text only overwrites the stored resource and input mode, so going back to voiceAndText does
    // not bring the earlier choices back.
    if (mode == ResponseMode::textOnly) {
        m_aiResource = AiResource::iar;
        m_inputMode = VoiceInputMode::button;
    }
    refresh();
}

void ConfigVoiceSection::chooseResource(AiResource resource) {
    m_aiResource = resource;
    // Choosing iar also resets the stored input mode, so a later change of resource starts from
    // button.
    if (resource == AiResource::iar) {
        m_inputMode = VoiceInputMode::button;
    }
    refresh();
}

void ConfigVoiceSection::chooseInputMode(VoiceInputMode mode) {
    m_inputMode = mode;
    refresh();
}

void ConfigVoiceSection::chooseModelProfile(AiModelProfile profile) {
    m_aiModelProfile = profile;
    refresh();
}

void ConfigVoiceSection::setTexts(const PosText& texts) {
    m_texts = texts;
    const auto label = [this](QButtonGroup* group, int id, const QString& key) {
        group->button(id)->setText(m_texts.config(key));
    };
    label(m_inputModes, int(VoiceInputMode::button), QStringLiteral("button"));
    label(m_inputModes, int(VoiceInputMode::conversation), QStringLiteral("conversation"));
    label(m_responseModes, int(ResponseMode::voiceAndText), QStringLiteral("voiceAndText"));
    label(m_responseModes, int(ResponseMode::textOnly), QStringLiteral("textOnly"));
    label(m_modelProfiles, int(AiModelProfile::rapido), QStringLiteral("fast"));
    label(m_modelProfiles, int(AiModelProfile::medio), QStringLiteral("medium"));
    label(m_modelProfiles, int(AiModelProfile::lento), QStringLiteral("slow"));
    m_languageLabel->setText(m_texts.config(QStringLiteral("languageAccent")));
    m_voiceLabel->setText(m_texts.config(QStringLiteral("readingVoice")));
    // Language labels are translated too, so the list is built again; refresh must follow to
    // select the current language in it.
    fillLanguages();
    refresh();
}

void ConfigVoiceSection::fillLanguages() {
    const QSignalBlocker blocker(m_language);
    m_language->clear();
    for (const PosLocaleDefinition& definition : PosLocaleCatalog::visibleOptions()) {
        m_language->addItem(m_texts.localeLabel(definition), definition.code);
    }
}

void ConfigVoiceSection::fillVoices() {
    const QSignalBlocker blocker(m_voice);
    m_voice->clear();
    m_voice->addItem(m_texts.config(QStringLiteral("automaticDevice")), QString());
    for (const VoiceOption& voice : m_voices) {
        m_voice->addItem(voice.name + QStringLiteral(" · ") + voice.locale, voice.id());
    }
    // findData gives -1 for an id it cannot find, and max turns that into row 0, the automatic
    // voice.
    m_voice->setCurrentIndex(std::max(0, m_voice->findData(selectedVoiceId())));
}

// Redraws the choices, the voice list and the preview button from the fields. It writes no field,
// so it can be called after any change, in the middle of a load or a preview as well.
void ConfigVoiceSection::refresh() {
    const auto show = [](QButtonGroup* group, int id) {
        if (QAbstractButton* button = group->button(id)) {
            button->setChecked(true);
        }
    };
    const bool textOnly = m_responseMode == ResponseMode::textOnly;
    show(m_resource, int(effectiveAiResource()));
    show(m_inputModes, int(effectiveInputMode()));
    show(m_responseModes, int(m_responseMode));
    show(m_modelProfiles, int(m_aiModelProfile));
    // The parent is the row made by addSegments, so disabling it disables all its buttons at once.
    m_resource->button(int(AiResource::openai))->parentWidget()->setEnabled(!textOnly);
    m_inputModes->button(int(VoiceInputMode::button))
        ->parentWidget()
        ->setEnabled(!textOnly && effectiveAiResource() != AiResource::iar);

    {
        const QSignalBlocker blocker(m_language);
        // A code that is not among the visible languages gives -1, which leaves the box with no
        // selection while m_languageCode keeps its value.
        m_language->setCurrentIndex(m_language->findData(m_languageCode));
    }
    fillVoices();
    m_voice->setEnabled(!m_loadingVoices && voiceReadingEnabled());
    m_voiceProgress->setVisible(m_loadingVoices);

    m_preview->setText(
        m_texts.config(m_previewPlaying ? QStringLiteral("playing") : QStringLiteral("listenSample")));
    m_preview->setIcon(m_previewPlaying ? hourglassIcon() : speakerIcon());
    m_preview->setEnabled(!m_previewPlaying && voiceReadingEnabled());
}
