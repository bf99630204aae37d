/*
 * Tests how the point of sale finds its texts: the built-in language tables, the lookup PosText
 * makes through them, and the JSON files that can override them. Some tests read PosLocalizations
 * directly to check how the tables are built; others ask a PosText made from a language code, or
 * the current one that follows the controller. Settings, loaded assets and controller state are
 * shared by the whole process, so the settings are fixed before the first table is used and the
 * rest is reset after each test.
 */
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/texts/pos_localizations.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/texts/pos_translation_assets.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "wait_for.h"

using Family = PosLocalizations::Family;

// Registers the family as a metatype, which addColumn and QFETCH need to carry it in a test row.
// It stands outside the anonymous namespace because the macro specialises a template that lives in
// an outer one.
Q_DECLARE_METATYPE(Family)

namespace {

// Collects the placeholders of a text, braces included, as a set, so order and repetition do not
// count. The text {current}/{max} caracteres gives {current} and {max}. The pattern takes letters,
// digits and underscores; a brace followed by another character, such as {@, is not matched, and
// settingsAreFilledIn looks for that one itself.
QSet<QString> placeholdersOf(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    QSet<QString> out;
    // The loop header has no step because it.next() in the body moves on to the next match;
    // without that call the loop would not end.
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

// Replaces the file's content with the given bytes. The QFile closes, and so flushes, when it goes
// out of scope, which makes the content complete before a load reads it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A folder holding the two translation files.
struct AssetFolder {
    // The folder is deleted together with the struct, so an AssetFolder has to outlive the load
    // that reads from it.
    QTemporaryDir dir;

    // Both files are written each time, because a load from a folder without them ends in a format
    // error. A test that cares about one file passes {} for the other.
    void write(const QByteArray& translations, const QByteArray& names) {
        writeFile(dir.filePath(QStringLiteral("pos_translations.json")), translations);
        writeFile(dir.filePath(QStringLiteral("pos_language_names.json")), names);
    }
    // The load is waited for here, so the lookups that follow in the test already see the new
    // texts.
    void load() { TestSupport::waitFor(PosTranslationAssets::load(dir.path())); }
};

// Turns a missing table into an empty one, so callers can look up a text without a null check. The
// lookup then yields an empty string, which a caller must not mistake for a translated text. The
// empty table is static because a reference to it is returned. Table keys are written with an
// underscore, as in pt_BR, not with the hyphen of a language code.
const PosLocalizations::Table& tableOf(Family family, const QString& key) {
    static const PosLocalizations::Table empty;
    const auto* table = PosLocalizations::table(family, key);
    return table ? *table : empty;
}

}  // namespace

// Qt Test calls initTestCase once before the tests, runs the slots in the order declared here, and
// calls cleanup after each row. A slot ending in _data is not a test: it fills the rows for the
// slot whose name it extends. A QFETCH finds its column by name and checks the type, so both must
// match what addColumn declared.
class TestPosText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void tablesHoldEveryKey_data();
    void tablesHoldEveryKey();
    void tablesKeepThePlaceholders_data();
    void tablesKeepThePlaceholders();
    void copiedTablesReplaceOnlyTheirTexts_data();
    void copiedTablesReplaceOnlyTheirTexts();
    void overrideCountsHold_data();
    void overrideCountsHold();
    void settingsAreFilledIn();

    void uiFollowsTheLookupOrder_data();
    void uiFollowsTheLookupOrder();
    void knownTexts_data();
    void knownTexts();
    void translatedTexts_data();
    void translatedTexts();
    void configuredCodeWinsOverTheLocale();
    void ofFollowsTheController();
    void placeholdersAreFilledInOrder_data();
    void placeholdersAreFilledInOrder();
    void labelsJoinAsTheLanguageWrites_data();
    void labelsJoinAsTheLanguageWrites();

    void loginTextsSkipEnglish_data();
    void loginTextsSkipEnglish();

    void localeLabels_data();
    void localeLabels();

    void assetsTakePrecedence_data();
    void assetsTakePrecedence();
    void languageNamesFromAssets_data();
    void languageNamesFromAssets();
    void loadRejectsMalformedFiles_data();
    void loadRejectsMalformedFiles();
    void shippedAssetsLoad();
};

// A caption and its value: French writes a no-break space before the colon.
void TestPosText::labelsJoinAsTheLanguageWrites_data() {
    // The space before the colon goes with the language, not the country: fr-CH gets it just as
    // fr-FR does, and it-IT does not. It is U+00A0, which looks like a plain space in a failure
    // message but compares as different, and which keeps the colon from wrapping away from its
    // caption.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("joined");
    QTest::newRow("Portuguese") << "pt-PT" << QStringLiteral("NIF: 123");
    QTest::newRow("French") << "fr-FR" << QStringLiteral("NIF\u00a0: 123");
    QTest::newRow("Swiss French") << "fr-CH" << QStringLiteral("NIF\u00a0: 123");
    QTest::newRow("Italian") << "it-IT" << QStringLiteral("NIF: 123");
}

void TestPosText::labelsJoinAsTheLanguageWrites() {
    QFETCH(QString, code);
    QFETCH(QString, joined);
    QCOMPARE(PosText::fromCode(code).labelled(QStringLiteral("NIF"), QStringLiteral("123")), joined);
}

// Sets the environment first and then has NorvaneConfig read it again. Both must come before the
// first lookup in a table, or the tables would be built with other values. The user name and the
// host are expected word for word in settingsAreFilledIn.
void TestPosText::initTestCase() {
    // The tables are built on first use with the settings of that moment.
    qputenv("NORVANE_DEMO_USER", "caixa");
    // This word appears in no expected text, so settingsAreFilledIn can search the tables for it
    // to check that the mask is shown in its place.
    qputenv("NORVANE_DEMO_PASSWORD", "s3gredo");
    qputenv("NORVANE_DEFAULT_HOST", "erp.exemplo.pt");
    NorvaneConfig::reload();
}

// Undoes the static state a test may leave: loaded asset texts, a configured language and a device
// locale set by hand. Without this, the asset texts of one test would answer the lookups of the
// next, and ofFollowsTheController would leave an English device behind.
void TestPosText::cleanup() {
    PosTranslationAssets::clear();
    PosLocaleController::followDevice();
    PosLocaleController::setDeviceLocale(std::nullopt);
}

void TestPosText::tablesHoldEveryKey_data() {
    // Each number is the count of keys in the Portuguese table, so adding or removing a text means
    // changing it here. The 111 and the 20 stand again in copiedTablesReplaceOnlyTheirTexts_data,
    // where English sets all the texts of those two families itself.
    QTest::addColumn<Family>("family");
    QTest::addColumn<int>("keyCount");
    QTest::newRow("login and error texts") << Family::login << 51;
    QTest::newRow("point of sale") << Family::ui << 451;
    QTest::newRow("configuration") << Family::config << 111;
    QTest::newRow("language labels") << Family::labels << 20;
}

// Every table of a family holds every key of the Portuguese table and nothing else, so a
// lookup in a language that has a table never falls through to another language.
void TestPosText::tablesHoldEveryKey() {
    QFETCH(Family, family);
    QFETCH(int, keyCount);

    const QStringList keys = PosLocalizations::keys(family);
    QCOMPARE(keys.size(), keyCount);
    const QSet<QString> keySet(keys.begin(), keys.end());
    for (const auto& info : PosLocalizations::tables(family)) {
        // The own texts are what a table sets itself, without those it takes from its base. A
        // misspelt key here would add an entry that callers never ask for, so it is reported by
        // name instead of showing up as a wrong size further down.
        for (auto it = info.ownTexts.cbegin(); it != info.ownTexts.cend(); ++it)
            QVERIFY2(keySet.contains(it.key()),
                     qPrintable(info.name + QStringLiteral(": unknown key ") + it.key()));
        // One table can serve several language keys, and each key is looked up in the finished
        // table, inherited texts included. English sets 447 point-of-sale texts of its own, yet
        // has to show 451 here; the other four come from its base.
        for (const QString& languageKey : info.languageKeys) {
            const auto* table = PosLocalizations::table(family, languageKey);
            QVERIFY2(table, qPrintable(PosLocalizations::familyName(family) + u'/' + languageKey));
            QVERIFY2(table->size() == keyCount,
                     qPrintable(QStringLiteral("%1/%2 holds %3 keys")
                                    .arg(PosLocalizations::familyName(family), languageKey)
                                    .arg(table->size())));
        }
    }
}

void TestPosText::tablesKeepThePlaceholders_data() {
    // The language labels are not among these rows. overrideCountsHold_data calls this function
    // for its own rows, so a family added here is checked there as well.
    QTest::addColumn<Family>("family");
    QTest::newRow("login and error texts") << Family::login;
    QTest::newRow("point of sale") << Family::ui;
    QTest::newRow("configuration") << Family::config;
}

// A translated text names the same placeholders as the Portuguese one, or a caller's
// value would go missing (or a brace would show) in that language.
void TestPosText::tablesKeepThePlaceholders() {
    QFETCH(Family, family);

    const PosLocalizations::Table& base = tableOf(family, QStringLiteral("pt"));
    // With an empty base each expected set below would be empty too, and the translations would be
    // compared with nothing.
    QVERIFY(!base.isEmpty());
    for (const auto& info : PosLocalizations::tables(family)) {
        // The own texts are enough, since an inherited text is compared in the table that sets it.
        // Where the Portuguese text is {current}/{max} caracteres, a translation may swap the two
        // placeholders or repeat one, but not drop or rename either.
        for (auto it = info.ownTexts.cbegin(); it != info.ownTexts.cend(); ++it) {
            const QSet<QString> expected = placeholdersOf(base.value(it.key()));
            QVERIFY2(
                placeholdersOf(it.value()) == expected,
                qPrintable(QStringLiteral("%1/%2 %3: \"%4\"")
                               .arg(PosLocalizations::familyName(family), info.name, it.key(), it.value())));
        }
    }
}

void TestPosText::copiedTablesReplaceOnlyTheirTexts_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("overrides");

    // The number is how many texts a table sets itself. Set against the family sizes in
    // tablesHoldEveryKey_data, Brazilian login sets 24 of 51 and inherits 27, Brazilian point of
    // sale sets 33 of 451 and inherits 418, and English configuration sets all 111 and inherits
    // none. Giving a table its own wording for a text it used to inherit raises its number by one.
    QTest::newRow("Brazilian login texts") << Family::login << "pt_BR" << 24;
    QTest::newRow("English login texts") << Family::login << "en" << 50;
    QTest::newRow("Brazilian point-of-sale texts") << Family::ui << "pt_BR" << 33;
    QTest::newRow("English point-of-sale texts") << Family::ui << "en" << 447;
    QTest::newRow("Brazilian configuration texts") << Family::config << "pt_BR" << 10;
    QTest::newRow("English configuration texts") << Family::config << "en" << 111;
    QTest::newRow("English language labels") << Family::labels << "en" << 20;
}

// A copied table replaces its own texts and keeps its base's text for the rest,
// including the keys it keeps on purpose.
void TestPosText::copiedTablesReplaceOnlyTheirTexts() {
    QFETCH(Family, family);
    QFETCH(QString, table);
    QFETCH(int, overrides);

    // The name in the row is used twice, to find the table's description here and as the lookup
    // key for tableOf below. A new row therefore needs a table whose name is also one of its
    // language keys.
    const auto& infos = PosLocalizations::tables(family);
    const auto info =
        std::find_if(infos.begin(), infos.end(), [&](const auto& i) { return i.name == table; });
    QVERIFY(info != infos.end());
    QCOMPARE(info->ownTexts.size(), overrides);
    for (const QString& kept : info->keeps)
        QVERIFY2(!info->ownTexts.contains(kept), qPrintable(kept));
    // A table without a base inherits nothing, so there is no merge to check once its count is
    // right.
    if (info->copyOf.isEmpty())
        return;
    const auto& built = tableOf(family, table);
    const auto& base = tableOf(family, info->copyOf);
    // Walks the finished table and works out each text again: the table's own if it has one,
    // otherwise the base's. In the Brazilian point-of-sale table, taxId is CPF/CNPJ from its own
    // texts, while table is still Mesa from Portugal. An own text lost in the merge, or a base
    // text changed by it, fails here.
    for (auto it = built.cbegin(); it != built.cend(); ++it)
        QCOMPARE(it.value(), info->ownTexts.value(it.key(), base.value(it.key())));
}

void TestPosText::overrideCountsHold_data() { tablesKeepThePlaceholders_data(); }

// Every table has texts of its own. A copied table replaces exactly as many texts as it
// is meant to, never one it keeps; a table of its own holds every key.
void TestPosText::overrideCountsHold() {
    QFETCH(Family, family);

    const qsizetype keyCount = PosLocalizations::keys(family).size();
    for (const auto& info : PosLocalizations::tables(family)) {
        const QString what = PosLocalizations::familyName(family) + u'/' + info.name;
        QVERIFY2(!info.ownTexts.isEmpty(), qPrintable(what + QStringLiteral(" has no texts")));
        for (const QString& kept : info.keeps)
            QVERIFY2(!info.ownTexts.contains(kept), qPrintable(what + QStringLiteral(" replaces ") + kept));
        // A table without a base has to be complete, because nothing fills its gaps. A copied one
        // is held to the number it declares; a negative overrideCount declares none, and the size
        // is then not compared.
        if (info.copyOf.isEmpty())
            QVERIFY2(info.ownTexts.size() == keyCount, qPrintable(what));
        else if (info.overrideCount >= 0)
            QVERIFY2(info.ownTexts.size() == info.overrideCount,
                     qPrintable(what + QStringLiteral(" replaces %1 texts").arg(info.ownTexts.size())));
    }
}

// The texts that name the demo account and the default back office show the settings;
// the demo password is shown masked.
void TestPosText::settingsAreFilledIn() {
    // The user name appears in login and configuration texts alike, so both kinds are read, in two
    // languages. The expected strings carry the values set in initTestCase. The mask is six dots
    // although the password set there has seven characters, so it does not follow the length.
    const PosText pt = PosText::fromCode(QStringLiteral("pt-PT"));
    const PosText en = PosText::fromCode(QStringLiteral("en"));
    QCOMPARE(tableOf(Family::login, QStringLiteral("pt")).value(QStringLiteral("demoAccess")),
             QString::fromUtf8("Teste: utilizador caixa | senha ••••••"));
    QCOMPARE(tableOf(Family::login, QStringLiteral("en")).value(QStringLiteral("manualApiBody")),
             QStringLiteral("Use erp.exemplo.pt with HTTPS. The app automatically completes /service.asmx."));
    QCOMPARE(
        pt.config(QStringLiteral("testCountryHelp")),
        QString::fromUtf8("Usado apenas pelo acesso caixa/••••••. A escolha manual tem prioridade sobre a "
                          "região do dispositivo."));
    QCOMPARE(en.config(QStringLiteral("testCountryHelp")),
             QString::fromUtf8(
                 "Used only for caixa/••••••. The manual choice takes priority over the device region."));
    // Goes beyond the texts compared above, because a translation in another language can name the
    // settings too. A {@ left in a text would be shown to the user as it is, and
    // tablesKeepThePlaceholders would not notice it, as placeholdersOf does not match it.
    for (Family family : {Family::login, Family::ui, Family::config}) {
        for (const auto& info : PosLocalizations::tables(family)) {
            for (const QString& text : info.ownTexts) {
                QVERIFY2(!text.contains(u"{@"), qPrintable(text));
                QVERIFY2(!text.contains(u"s3gredo"), qPrintable(text));
            }
        }
    }
}

void TestPosText::uiFollowsTheLookupOrder_data() {
    // The expected column names a table instead of a text, so rewording a translation does not
    // break these rows. A configured code decides first, and the locale counts when there is none.
    // The two paths end differently: a configured fo, which has no table, reads English, while an
    // es_AR locale, which the catalogue lacks, reads Portuguese and not the Spanish table that
    // es_MX gets.
    QTest::addColumn<QString>("configuredCode");  // empty: none
    QTest::addColumn<QString>("locale");          // language[_COUNTRY]
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("table");  // the table expected to answer; empty: the key itself

    QTest::newRow("Brazilian code reads the Brazilian table") << "pt-BR"
                                                              << "pt_PT"
                                                              << "taxId"
                                                              << "pt_BR";
    QTest::newRow("Austrian German reads the German table") << "de-AT"
                                                            << "pt_PT"
                                                            << "cancel"
                                                            << "de";
    QTest::newRow("a language without a table reads English") << "fo"
                                                              << "pt_PT"
                                                              << "cancel"
                                                              << "en";
    QTest::newRow("Latin-American code reads the Spanish table") << "es-419"
                                                                 << "pt_PT"
                                                                 << "cancel"
                                                                 << "es_419";
    QTest::newRow("a key of no table is itself") << "en"
                                                 << "pt_PT"
                                                 << "noSuchKey"
                                                 << "";
    QTest::newRow("no code: Brazilian locale") << ""
                                               << "pt_BR"
                                               << "taxId"
                                               << "pt_BR";
    QTest::newRow("no code: Mexican Spanish locale") << ""
                                                     << "es_MX"
                                                     << "cancel"
                                                     << "es_419";
    QTest::newRow("no code: Argentinian Spanish is not in the catalogue") << ""
                                                                          << "es_AR"
                                                                          << "taxId"
                                                                          << "pt";
    QTest::newRow("no code: German of Switzerland") << ""
                                                    << "de_CH"
                                                    << "cancel"
                                                    << "de";
    QTest::newRow("blank code counts as none") << "  "
                                               << "pt_BR"
                                               << "taxId"
                                               << "pt_BR";
}

void TestPosText::uiFollowsTheLookupOrder() {
    QFETCH(QString, configuredCode);
    QFETCH(QString, locale);
    QFETCH(QString, key);
    QFETCH(QString, table);

    // Splits the language from the country at the underscore: es_MX gives es and MX. The middle
    // argument of LocaleId stays empty.
    const LocaleId id(locale.section(u'_', 0, 0), {}, locale.section(u'_', 1, 1));
    // An empty column becomes no code at all. Two blanks are not empty and are passed on
    // unchanged, so that row checks that PosText itself takes a blank code for none.
    const PosText text(id, configuredCode.isEmpty() ? std::nullopt : std::optional<QString>(configuredCode));
    const QString expected = table.isEmpty() ? key : tableOf(Family::ui, table).value(key);
    // A mistyped table or key in a row would make the expected text empty. The row stops here in
    // that case, before an empty answer could pass as the right one.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(text.ui(key), expected);
}

void TestPosText::knownTexts_data() {
    // These rows spell the texts out, where uiFollowsTheLookupOrder takes them from the tables. A
    // text changed in a table goes unnoticed there but fails here if it is one of these.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const auto u8 = [](const char* text) { return QString::fromUtf8(text); };
    QTest::newRow("Portuguese description is Portuguese") << "pt-PT"
                                                          << "ui"
                                                          << "description" << u8("Descrição");
    QTest::newRow("Brazilian tax id") << "pt-BR"
                                      << "ui"
                                      << "taxId"
                                      << "CPF/CNPJ";
    QTest::newRow("Brazilian keeps Portugal's table") << "pt-BR"
                                                      << "ui"
                                                      << "table"
                                                      << "Mesa";
    // English sets 447 of the 451 point-of-sale texts itself. This row and the next three show
    // texts it keeps from its base. Giving one of them an English wording of its own means
    // changing the row, and the 447 in copiedTablesReplaceOnlyTheirTexts_data as well.
    QTest::newRow("English keeps Portuguese colour") << "en-GB"
                                                     << "ui"
                                                     << "color"
                                                     << "Cor";
    QTest::newRow("English keeps state registration") << "en-US"
                                                      << "ui"
                                                      << "stateRegistration" << u8("Inscrição estadual");
    QTest::newRow("English keeps municipal registration")
        << "en"
        << "ui"
        << "municipalRegistration" << u8("Inscrição municipal");
    QTest::newRow("English keeps Quick") << "en"
                                         << "ui"
                                         << "quick"
                                         << "Quick";
    // Nine more languages show the Portuguese word. The code goes into the row name through the
    // %s, so that a failure tells which language it was and no two rows share a name.
    for (const char* code : {"de", "ga", "nl", "ca", "gl", "eu", "fr", "it", "es"})
        QTest::addRow("%s shows Portuguese colour", code) << code << "ui"
                                                          << "color"
                                                          << "Cor";
    QTest::newRow("scale wait in Portuguese")
        << "pt"
        << "ui"
        << "scaleTimeout" << u8("A balança não devolveu um peso estável em 5 segundos.");
    QTest::newRow("scale wait in English") << "en"
                                           << "ui"
                                           << "scaleTimeout"
                                           << "The scale did not return a stable weight within 5 seconds.";
    QTest::newRow("Brazilian paired printer") << "pt-BR"
                                              << "config"
                                              << "pairedPrinter"
                                              << "Impressora pareada";
    QTest::newRow("Brazilian keeps Portugal's configuration") << "pt-BR"
                                                              << "config"
                                                              << "printer"
                                                              << "Impressora";
    QTest::newRow("Portuguese characters") << "pt"
                                           << "config"
                                           << "characters"
                                           << "{current}/{max} caracteres";
    QTest::newRow("Brazilian connection error") << "pt-BR"
                                                << "login"
                                                << "connectionError"
                                                << "Falha ao conectar ao servidor";
    QTest::newRow("Brazilian keeps Portugal's server error") << "pt-BR"
                                                             << "login"
                                                             << "serverError"
                                                             << "Erro ao processar resposta do servidor";
    QTest::newRow("English bad login") << "en-GB"
                                       << "login"
                                       << "badLogin"
                                       << "Incorrect ID or PIN";
}

void TestPosText::knownTexts() {
    QFETCH(QString, code);
    QFETCH(QString, family);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const PosText text = PosText::fromCode(code);
    // The login texts are read through one method each, so the key picks the method. The last
    // branch takes badLogin for whatever is left: a row with a different login key needs a branch
    // of its own, or it is compared with the wrong text.
    if (family == u"ui")
        QCOMPARE(text.ui(key), expected);
    else if (family == u"config")
        QCOMPARE(text.config(key), expected);
    else if (key == u"connectionError")
        QCOMPARE(text.connectionError(), expected);
    else if (key == u"serverError")
        QCOMPARE(text.serverError(), expected);
    else
        QCOMPARE(text.badLogin(), expected);
}

void TestPosText::translatedTexts_data() {
    // In some rows the language of the text tells where it came from. Italian shows a French
    // phrase, German an English word and Galician a Spanish one, so these are texts inherited from
    // a base. Translating such a text in its table means changing the row here too.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const auto u8 = [](const char* text) { return QString::fromUtf8(text); };
    // Point of sale: each language's own text, or its base's where it keeps that.
    QTest::newRow("Spanish") << "es-ES"
                             << "ui"
                             << "cancel"
                             << "Cancelar";
    QTest::newRow("Latin-American Spanish reads Spain's table") << "es-419"
                                                                << "ui"
                                                                << "cancel"
                                                                << "Cancelar";
    QTest::newRow("Catalan") << "ca-ES"
                             << "ui"
                             << "cancel" << u8("Cancel·la");
    QTest::newRow("Galician keeps a Spanish text") << "gl-ES"
                                                   << "ui"
                                                   << "back"
                                                   << "Volver";
    QTest::newRow("Basque") << "eu"
                            << "ui"
                            << "table"
                            << "Mahaia";
    QTest::newRow("French of Belgium") << "fr-BE"
                                       << "ui"
                                       << "cancel"
                                       << "Annuler";
    QTest::newRow("Italian of Switzerland") << "it-CH"
                                            << "ui"
                                            << "table"
                                            << "Tavolo";
    QTest::newRow("Italian keeps a French text") << "it"
                                                 << "ui"
                                                 << "maxSixDigits"
                                                 << "6 chiffres maximum";
    QTest::newRow("Austrian German") << "de-AT"
                                     << "ui"
                                     << "cancel"
                                     << "Abbrechen";
    QTest::newRow("German keeps an English text") << "de"
                                                  << "ui"
                                                  << "continue"
                                                  << "Continue";
    QTest::newRow("German keypad") << "de"
                                   << "ui"
                                   << "keypad"
                                   << "Tastatur";
    QTest::newRow("Irish") << "ga-IE"
                           << "ui"
                           << "table"
                           << "Bord";
    QTest::newRow("Dutch of Belgium") << "nl-BE"
                                      << "ui"
                                      << "table"
                                      << "Tafel";
    // Configuration: complete tables.
    QTest::newRow("Spanish configuration") << "es"
                                           << "config"
                                           << "title" << u8("Configuración inicial");
    QTest::newRow("Latin-American configuration is Spain's") << "es-419"
                                                             << "config"
                                                             << "title" << u8("Configuración inicial");
    QTest::newRow("Irish configuration") << "ga"
                                         << "config"
                                         << "title" << u8("Socrú tosaigh");
    QTest::newRow("Dutch configuration") << "nl-NL"
                                         << "config"
                                         << "title"
                                         << "Eerste configuratie";
    // Login texts.
    QTest::newRow("German server error") << "de-CH"
                                         << "login"
                                         << "serverError"
                                         << "Fehler beim Verarbeiten der Serverantwort";
    QTest::newRow("Dutch bad login") << "nl"
                                     << "login"
                                     << "badLogin"
                                     << "Onjuiste ID of PIN";
    // This row and the next differ in one word, imprímalo against imprima.
    // configuredCodeWinsOverTheLocale skips manualTicket for that reason and expects the other
    // login texts of the two Spanish tables to be equal.
    QTest::newRow("Latin-American wording of the one text it replaces")
        << "es-419"
        << "login"
        << "manualTicket" << u8("Confirme el tique o el cupón e imprímalo.");
    QTest::newRow("Spain's wording of it") << "es-ES"
                                           << "login"
                                           << "manualTicket" << u8("Confirme el tique o el cupón e imprima.");
    QTest::newRow("Catalan keeps the password mask") << "ca"
                                                     << "login"
                                                     << "passwordHint"
                                                     << "********";
    // Language labels.
    QTest::newRow("German names Brazilian Portuguese") << "de"
                                                       << "labels"
                                                       << "pt-BR"
                                                       << "Portugiesisch (Brasilien)";
    QTest::newRow("Irish names Brazilian Portuguese") << "ga"
                                                      << "labels"
                                                      << "pt-BR" << u8("Portaingéilis (an Bhrasaíl)");
}

// The texts of the other languages are reached through the whole lookup order.
void TestPosText::translatedTexts() {
    QFETCH(QString, code);
    QFETCH(QString, family);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const PosText text = PosText::fromCode(code);
    // In a labels row the key is itself a language code, which the catalogue resolves before its
    // label is asked for. A login key without a branch is read straight from its table, where the
    // code es-419 has to be written es_419. That last path makes no fallback and does not look at
    // loaded assets: a language without a login table would give an empty text and fail.
    if (family == u"ui")
        QCOMPARE(text.ui(key), expected);
    else if (family == u"config")
        QCOMPARE(text.config(key), expected);
    else if (family == u"labels")
        QCOMPARE(text.localeLabel(PosLocaleCatalog::resolve(key)), expected);
    else if (key == u"serverError")
        QCOMPARE(text.serverError(), expected);
    else if (key == u"badLogin")
        QCOMPARE(text.badLogin(), expected);
    else
        QCOMPARE(
            tableOf(Family::login, PosText::fromCode(code).translationCode().replace(u'-', u'_')).value(key),
            expected);
}

// The table of a configured code answers whatever locale the screen runs in; the
// regional forms of one language share its table.
void TestPosText::configuredCodeWinsOverTheLocale() {
    // The locale is British English and the code Brazilian, so a text taken from the locale would
    // not be CPF/CNPJ and the mix-up would show.
    const PosText brazilianOnEnglishScreen(LocaleId(QStringLiteral("en"), {}, QStringLiteral("GB")),
                                           QStringLiteral("pt-BR"));
    QCOMPARE(brazilianOnEnglishScreen.ui(QStringLiteral("taxId")), QStringLiteral("CPF/CNPJ"));
    QCOMPARE(brazilianOnEnglishScreen.translationCode(), QStringLiteral("pt-BR"));

    // The regions are compared with plain fr instead of a written text, so the French wording can
    // change without touching this test.
    for (const char* code : {"fr", "fr-FR", "fr-BE", "fr-CH"})
        QCOMPARE(PosText::fromCode(QString::fromLatin1(code)).config(QStringLiteral("printer")),
                 PosText::fromCode(QStringLiteral("fr")).config(QStringLiteral("printer")));
    // Latin-American Spanish has no configuration table of its own: Spain's serves it.
    QCOMPARE(PosText::fromCode(QStringLiteral("es-419")).config(QStringLiteral("printer")),
             PosText::fromCode(QStringLiteral("es-ES")).config(QStringLiteral("printer")));

    // Every login text of Latin-American Spanish is Spain's but one.
    const auto& spain = tableOf(Family::login, QStringLiteral("es"));
    const auto& latam = tableOf(Family::login, QStringLiteral("es_419"));
    // The loop below walks Spain's keys and would not see an extra key in the Latin-American
    // table, so the sizes are compared first.
    QCOMPARE(latam.size(), spain.size());
    for (auto it = spain.cbegin(); it != spain.cend(); ++it) {
        if (it.key() != u"manualTicket")
            QCOMPARE(latam.value(it.key()), it.value());
    }
    // And its point-of-sale texts are Spain's exactly.
    QCOMPARE(PosLocalizations::table(Family::ui, QStringLiteral("es_419")),
             PosLocalizations::table(Family::ui, QStringLiteral("es")));
}

// The accessor of the running interface follows the language state of the program.
void TestPosText::ofFollowsTheController() {
    // The accessor is fetched again for each check, because the state behind it changes in
    // between. With a device in US English and no configured code it answers en. Configuring pt-BR
    // then changes the locale as well as the code, so the locale reads pt and BR although the
    // device is still English.
    PosLocaleController::setDeviceLocale(LocaleId(QStringLiteral("en"), {}, QStringLiteral("US")));
    QCOMPARE(PosText::of().translationCode(), QStringLiteral("en"));
    QCOMPARE(PosText::of().configuredCode(), std::nullopt);

    PosLocaleController::useConfiguredCode(QStringLiteral("pt-BR"));
    QCOMPARE(PosText::of().ui(QStringLiteral("taxId")), QStringLiteral("CPF/CNPJ"));
    QCOMPARE(PosText::of().locale(), LocaleId(QStringLiteral("pt"), {}, QStringLiteral("BR")));

    // The device locale set at the start was kept while the code was in force. Dropping the code
    // brings the English text back without setting the locale again.
    PosLocaleController::followDevice();
    QCOMPARE(PosText::of().ui(QStringLiteral("taxId")),
             tableOf(Family::ui, QStringLiteral("en")).value("taxId"));
}

void TestPosText::placeholdersAreFilledInOrder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every occurrence") << "{a}-{a}" << QStringList{"a"} << QVariantList{7} << "7-7";
    // A missing parameter and a null one are different. Without a parameter {response} stays in
    // the text, braces included, while x given as a null QVariant is replaced by nothing and turns
    // [{x}] into [].
    QTest::newRow("a placeholder without a value stays")
        << "{payment}. {response}" << QStringList{"payment"} << QVariantList{"MB"} << "MB. {response}";
    QTest::newRow("a null value fills nothing")
        << "[{x}]" << QStringList{"x"} << QVariantList{QVariant()} << "[]";
    QTest::newRow("numbers are written as text")
        << "{n} / {d}" << QStringList{"n", "d"} << QVariantList{3, 2.5} << "3 / 2.5";
    // Parameters are applied one after another over the whole text, not in a single pass. With a
    // as {b} and b as x, the text {a} becomes {b} and then x. In the next row a is applied first
    // and finds nothing, then b puts {a} into the text, and it stays because a has had its turn.
    // Values that contain braces therefore depend on the order of the parameters.
    QTest::newRow("a value naming a later placeholder is filled by it")
        << "{a}" << QStringList{"a", "b"} << QVariantList{"{b}", "x"} << "x";
    QTest::newRow("a value naming an earlier placeholder stays")
        << "{b}" << QStringList{"a", "b"} << QVariantList{"x", "{a}"} << "{a}";
}

void TestPosText::placeholdersAreFilledInOrder() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);

    // Names and values are paired by position, so a row needs a value for each name. They are
    // appended in the order of the row, which decides the result where one value names another
    // placeholder.
    PosText::Parameters parameters;
    for (qsizetype i = 0; i < names.size(); ++i)
        parameters.append({names.at(i), values.at(i)});
    QCOMPARE(PosText::fill(text, parameters), expected);
}

void TestPosText::loginTextsSkipEnglish_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    // Where a point-of-sale text in a language without a table falls back to English, as fo does
    // in uiFollowsTheLookupOrder_data, these two go straight to Portuguese. The en-US row shows
    // that an English text does exist and was passed over.
    QTest::newRow("Japanese has no table: Portuguese, not English")
        << "ja" << QString::fromUtf8("Este utilizador não tem acesso ao POS.");
    QTest::newRow("Traditional Chinese likewise")
        << "zh-Hant" << QString::fromUtf8("Este utilizador não tem acesso ao POS.");
    QTest::newRow("English has its own") << "en-US"
                                         << "This user does not have access to POS.";
    QTest::newRow("Brazilian has its own")
        << "pt-BR" << QString::fromUtf8("Este usuário não tem acesso ao POS.");
}

// Login texts fall back to Portuguese (Portugal), with no English step.
void TestPosText::loginTextsSkipEnglish() {
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(PosText::fromCode(code).posAccessDenied(), expected);
}

void TestPosText::localeLabels_data() {
    // The accessor is the language a label is written in, and language is the one it names. The
    // label comes from the accessor's table, and Brazilian uses the Portuguese one. Failing that,
    // the native name is shown, with no English step between: ja has no label table, so it names
    // pt-PT in Portuguese. The native name also serves where the table has no entry, as for az and
    // for fr without a region.
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    const auto u8 = [](const char* text) { return QString::fromUtf8(text); };
    QTest::newRow("Galician through its legacy code") << "pt-PT"
                                                      << "gl-ES"
                                                      << "Galego (Espanha)";
    QTest::newRow("Brazilian Portuguese") << "pt"
                                          << "pt-BR" << u8("Português (Brasil)");
    QTest::newRow("Latin-American Spanish keeps its code") << "pt-PT"
                                                           << "es-419"
                                                           << "Castelhano (América Latina)";
    QTest::newRow("Austrian German through de-au") << "pt-PT"
                                                   << "de-AT" << u8("Alemão (Áustria)");
    QTest::newRow("English labels") << "en-US"
                                    << "en-GB"
                                    << "English (United Kingdom)";
    QTest::newRow("Brazilian reads the Portuguese labels") << "pt-BR"
                                                           << "it-IT" << u8("Italiano (Itália)");
    QTest::newRow("a language outside the label table shows its own name") << "pt-PT"
                                                                           << "az" << u8("Azərbaycanca");
    QTest::newRow("a bare code has no label") << "pt-PT"
                                              << "fr" << u8("Français");
    QTest::newRow("an accessor without label table shows native names")
        << "ja"
        << "pt-PT" << u8("Português (Portugal)");
}

void TestPosText::localeLabels() {
    QFETCH(QString, accessor);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QCOMPARE(PosText::fromCode(accessor).localeLabel(PosLocaleCatalog::resolve(language)), expected);
}

void TestPosText::assetsTakePrecedence_data() {
    // Asset sections are tried before the built-in tables, first under the full code and then
    // under its language. For pt-BR a pt section gives Mesa A, although the built-in Brazilian
    // table has Mesa; with a pt-BR member beside it, Mesa B is the answer.
    QTest::addColumn<QByteArray>("translations");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("an asset text beats the built-in one")
        << QByteArray(R"({"de":{"ui":{"cancel":"Abbrechen"}}})") << "de-AT"
        << "ui"
        << "cancel"
        << "Abbrechen";
    QTest::newRow("Portuguese too") << QByteArray(R"({"pt":{"config":{"printer":"Impressora X"}}})")
                                    << "pt-PT"
                                    << "config"
                                    << "printer"
                                    << "Impressora X";
    // A key that is present counts as an answer even when its value is null, so the lookup stops
    // there with an empty text. To let the built-in text through, the key has to be left out of
    // the file, as cancel is in the row with Shut.
    QTest::newRow("a null asset text is empty, not the built-in one")
        << QByteArray(R"({"en":{"ui":{"cancel":null}}})") << "en"
        << "ui"
        << "cancel"
        << "";
    QTest::newRow("numbers and flags are printed")
        << QByteArray(R"({"en":{"ui":{"cancel":12,"close":true,"exit":1.5}}})") << "en"
        << "ui"
        << "exit"
        << "1.5";
    // The largest signed 64-bit integer is about 9.2e18, so 3.5e54 does not fit in one and is
    // printed in exponent form, with the plus sign added: 3.5e+54.
    QTest::newRow("a number beyond the 64-bit integers is printed as a number")
        << QByteArray(R"({"en":{"ui":{"exit":3.5e54}}})") << "en"
        << "ui"
        << "exit"
        << "3.5e+54";
    QTest::newRow("a regional code reads its language's section")
        << QByteArray(R"({"pt":{"ui":{"table":"Mesa A"}}})") << "pt-BR"
        << "ui"
        << "table"
        << "Mesa A";
    QTest::newRow("its own member wins over its language's")
        << QByteArray(R"({"pt-BR":{"ui":{"table":"Mesa B"}},"pt":{"ui":{"table":"Mesa A"}}})") << "pt-BR"
        << "ui"
        << "table"
        << "Mesa B";
    QTest::newRow("a key missing from the asset falls to the tables")
        << QByteArray(R"({"en":{"ui":{"close":"Shut"}}})") << "en"
        << "ui"
        << "cancel"
        << "Cancel";
    // The same key stands in both sections with different texts, so the answer Nope shows that a
    // login text is not taken from the ui section.
    QTest::newRow("login texts read their own section")
        << QByteArray(R"({"en":{"login":{"badLogin":"Nope"},"ui":{"badLogin":"UI"}}})") << "en"
        << "login"
        << "badLogin"
        << "Nope";
    // With no asset, a key that no table has is shown as it is, like noSuchKey in
    // uiFollowsTheLookupOrder_data. The capital letter tells the asset text Edit from that bare
    // key.
    QTest::newRow("a key of no table, from the asset")
        << QByteArray(R"({"en":{"ui":{"edit":"Edit"}}})") << "en"
        << "ui"
        << "edit"
        << "Edit";
}

void TestPosText::assetsTakePrecedence() {
    QFETCH(QByteArray, translations);
    QFETCH(QString, code);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    AssetFolder assets;
    // The names file is an empty object, so the load finds both files and nothing but the
    // translations can affect the result. The loaded texts stay in force until cleanup clears
    // them.
    assets.write(translations, "{}");
    assets.load();
    const PosText text = PosText::fromCode(code);
    // The last branch reads badLogin, the one login key in these rows; a row with another login
    // key needs its own branch.
    if (section == u"ui")
        QCOMPARE(text.ui(key), expected);
    else if (section == u"config")
        QCOMPARE(text.config(key), expected);
    else
        QCOMPARE(text.badLogin(), expected);
}

void TestPosText::languageNamesFromAssets_data() {
    // A name is looked up in the file under the accessor's language and then under en, after that
    // in the built-in labels, and the native name comes last. A German accessor thus gets Japanese
    // from the en member. For gl-ES, which that member does not have, a Portuguese accessor goes
    // on to the labels and gets Galego (Espanha).
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<QString>("accessor");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    QTest::newRow("an asset name beats the label table")
        << QByteArray(R"({"pt":{"gl-ES":"Galego"}})") << "pt-PT"
        << "gl-ES"
        << "Galego";
    // The file says pt-BR and the row asks for pt_br. PosLocaleCatalog::resolve brings the request
    // into the first form, so the keys in the file have to be written that way.
    QTest::newRow("the requested code is normalised")
        << QByteArray(R"({"pt":{"pt-BR":"Brasileiro"}})") << "pt"
        << "pt_br"
        << "Brasileiro";
    QTest::newRow("English names serve other languages") << QByteArray(R"({"en":{"ja":"Japanese"}})") << "de"
                                                         << "ja"
                                                         << "Japanese";
    QTest::newRow("English is final even without the name")
        << QByteArray(R"({"en":{"ja":"Japanese"}})") << "pt-PT"
        << "gl-ES"
        << "Galego (Espanha)";
    // A blank name in the file still ends the search, but it is not shown. The result is the
    // native Galego (España), not Galego (Espanha), which the built-in labels would give if the
    // name were missing.
    QTest::newRow("a blank asset name shows the native name")
        << QByteArray(R"({"pt":{"gl-ES":"  "}})") << "pt-PT"
        << "gl-ES"
        << "Galego (España)";
    // The raw string carries the delimiter j because the JSON has a closing parenthesis directly
    // followed by a quote, after Japanese (en, and that pair would end a raw string without a
    // delimiter.
    QTest::newRow("a language without the name falls to English")
        << QByteArray(R"j({"pt":{"az":"Azeri"},"en":{"ja":"Japanese (en)"}})j") << "pt-PT"
        << "ja"
        << "Japanese (en)";
}

void TestPosText::languageNamesFromAssets() {
    QFETCH(QByteArray, names);
    QFETCH(QString, accessor);
    QFETCH(QString, language);
    QFETCH(QString, expected);

    AssetFolder assets;
    assets.write("{}", names);
    assets.load();
    QCOMPARE(PosText::fromCode(accessor).localeLabel(PosLocaleCatalog::resolve(language)), expected);
}

void TestPosText::loadRejectsMalformedFiles_data() {
    // The translations are put in place before the names are dealt with, so a bad names file
    // leaves the new translations behind, and cancel is New in the last two rows. In the first
    // four the translations themselves fail and nothing changes, not even the names, although
    // their {} is valid. A failed load can therefore have taken half its effect.
    QTest::addColumn<QByteArray>("translations");
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<bool>("translationsReplaced");

    QTest::newRow("translations not JSON") << QByteArray("{") << QByteArray("{}") << false;
    QTest::newRow("translations an array") << QByteArray("[]") << QByteArray("{}") << false;
    QTest::newRow("a language not an object") << QByteArray(R"({"en":"x"})") << QByteArray("{}") << false;
    QTest::newRow("a section not an object")
        << QByteArray(R"({"en":{"ui":[]}})") << QByteArray("{}") << false;
    QTest::newRow("names not an object, after good translations")
        << QByteArray(R"({"en":{"ui":{"cancel":"New"}}})") << QByteArray("7") << true;
    QTest::newRow("a names member not an object")
        << QByteArray(R"({"en":{"ui":{"cancel":"New"}}})") << QByteArray(R"({"en":3})") << true;
}

// A malformed file fails the load with a format error; a table not yet replaced keeps
// what it held, and a missing file changes nothing.
void TestPosText::loadRejectsMalformedFiles() {
    QFETCH(QByteArray, translations);
    QFETCH(QByteArray, names);
    QFETCH(bool, translationsReplaced);

    AssetFolder good;
    // Fills both tables first, so there is something to keep. Old differs from the built-in Cancel
    // as well as from New, so the check afterwards can tell kept texts from replaced ones and from
    // texts that were lost.
    good.write(R"({"en":{"ui":{"cancel":"Old"}}})", R"({"en":{"ja":"Old name"}})");
    good.load();

    AssetFolder bad;
    bad.write(translations, names);
    QVERIFY_THROWS_EXCEPTION(FormatException,
                             TestSupport::waitFor(PosTranslationAssets::load(bad.dir.path())));
    const PosText en = PosText::fromCode(QStringLiteral("en"));
    QCOMPARE(en.ui(QStringLiteral("cancel")),
             translationsReplaced ? QStringLiteral("New") : QStringLiteral("Old"));
    // This has no case to choose, because the names stay in all the rows: either their own file is
    // bad, or the load has already failed on the translations.
    QCOMPARE(en.localeLabel(PosLocaleCatalog::resolve(QStringLiteral("ja"))), QStringLiteral("Old name"));

    // An empty folder has neither file. The load then throws the same exception instead of
    // counting as a load without texts, and the names loaded at the start are still there.
    QTemporaryDir empty;
    QVERIFY_THROWS_EXCEPTION(FormatException, TestSupport::waitFor(PosTranslationAssets::load(empty.path())));
    QCOMPARE(en.localeLabel(PosLocaleCatalog::resolve(QStringLiteral("ja"))), QStringLiteral("Old name"));
}

// The files shipped with the program load, and leave the built-in texts in charge.
void TestPosText::shippedAssetsLoad() {
    // Called without a folder, load takes its default one. A malformed file there would throw and
    // fail the test. CPF/CNPJ is the text that knownTexts gets with no assets loaded, so a
    // different asset text for this key would show up here.
    TestSupport::waitFor(PosTranslationAssets::load());
    QCOMPARE(PosText::fromCode(QStringLiteral("pt-BR")).ui(QStringLiteral("taxId")),
             QStringLiteral("CPF/CNPJ"));
}

// This main creates a QCoreApplication, so the tests run without a display. The .moc file included
// below holds the meta-object code that Q_OBJECT asks for in a class declared in a source file,
// and Qt Test needs it to find the slots.
QTEST_GUILESS_MAIN(TestPosText)
#include "tst_pos_text.moc"
