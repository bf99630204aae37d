/*
 * Checks how the point of sale's locale catalogue turns stored codes, device locales and language
 * tags into one of its entries, and what it derives from that entry. Most tests are a table of
 * rows plus a body that runs once for each row and compares plain strings, with the helpers at the
 * top turning locales and entries into such strings. The later tests also steer which translation
 * files the catalogue can see, by pointing it at temporary folders filled from a single real Qt
 * file. That path and Qt's default locale are state shared by the whole process, so they are put
 * back after each test and each row.
 */
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "pos/models/locale/locale_id.h"
#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_supported_languages.h"

namespace {

// "language/script/country", so that a failed comparison shows every part.
QString describe(const LocaleId& locale) {
    // Empty parts keep their slash, so "zh/Hans/" (a script, no country) and "de//AT" (a country,
    // no script) cannot be mistaken for each other. The expected strings in the tables below are
    // written in this form.
    return locale.language + u'/' + locale.script + u'/' + locale.country;
}

// Joining in list order makes a comparison of two results check the order and the length as well
// as the members.
QString describe(const QList<LocaleId>& locales) {
    QStringList parts;
    for (const LocaleId& locale : locales)
        parts << describe(locale);
    return parts.join(u' ');
}

// "pt_PT", "zh-Hans", "es-AR": a language tag read into its parts (a four-letter second
// part is a script).
LocaleId localeOf(const QString& tag) {
    // Working on a copy leaves the caller's tag as it was, and value(0) gives an empty language
    // instead of failing when there is no first part.
    const QStringList parts = QString(tag).replace(u'_', u'-').split(u'-');
    LocaleId locale(parts.value(0));
    // Length is the sole test: "zh-Hans" sets the script, while "pt_BR" sets the country to "BR".
    // The tag "es-419" would give the country "419", not Mexico, which is why the expected lists
    // below write that entry's locale as "es-MX".
    for (const QString& part : parts.mid(1)) {
        if (part.size() == 4)
            locale.script = part;
        else
            locale.country = part;
    }
    return locale;
}

// Keeps the order of the definitions, which the tests of the visible options rely on.
QStringList codesOf(const QList<PosLocaleDefinition>& definitions) {
    QStringList codes;
    for (const PosLocaleDefinition& d : definitions)
        codes << d.code;
    return codes;
}

// The languages that the catalogue lists both bare and with a region, the bare form being hidden
// from the visible options. The order matters: visibleCodeIsAlwaysAVisibleOption pairs each code
// with the regional code at the same index, so a change here needs the same change there.
const QStringList bareCodes = {QStringLiteral("eu"), QStringLiteral("ca"), QStringLiteral("nl"),
                               QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("gl"),
                               QStringLiteral("de"), QStringLiteral("ga"), QStringLiteral("it"),
                               QStringLiteral("pt"), QStringLiteral("es")};

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot whose name ends in _data fills the table for the slot of the same name
// without the ending, so the two must be renamed together. A failed check returns from the current
// function, and the run goes on with the next row or slot.
class TestPosLocale : public QObject {
    Q_OBJECT

private slots:
    // Called by Qt Test once, before the first test. If a check in it fails, the tests are not
    // run.
    void initTestCase();
    // Called by Qt Test after each test function, and after each row of one that has a table, even
    // when the row failed or was skipped.
    void cleanup();

    void catalogueHoldsTheSupportedLanguages();
    void entryDerivesItsDefinition_data();
    void entryDerivesItsDefinition();
    void codeGivesTheEntryLocale_data();
    void codeGivesTheEntryLocale();
    void aliases_data();
    void aliases();
    void localeKey_data();
    void localeKey();
    void accepts_data();
    void accepts();

    void resolvesCodes_data();
    void resolvesCodes();
    void resolvesLocales_data();
    void resolvesLocales();
    void readsQtLocales_data();
    void readsQtLocales();
    void derivesCodes_data();
    void derivesCodes();
    void visibleCodeIsAlwaysAVisibleOption();
    void lookupLanguageCode_data();
    void lookupLanguageCode();

    void supportedLocalesFollowQtTranslations_data();
    void supportedLocalesFollowQtTranslations();
    void materialLocale_data();
    void materialLocale();
    void languageWithoutQtDataIsNotSupported();
    void translationsPathDefaultsToQt();

private:
    // A folder holding a Qt translation file for each of the locales ("de", "pt_BR").
    QString makeTranslations(const QStringList& locales);

    // Created in initTestCase and kept for the life of the test object, so folders made for one
    // row can serve later ones. Destroying it removes the directory and what was copied into it.
    std::unique_ptr<QTemporaryDir> m_translations;
    // Path of the file that makeTranslations copies. It stays empty when none of the candidates is
    // installed, and the tests that need copies then skip.
    QString m_sourceQm;
};

void TestPosLocale::initTestCase() {
    m_translations = std::make_unique<QTemporaryDir>();
    QVERIFY(m_translations->isValid());
    // Any real translation file will do: only its presence under a name counts.
    const QDir qtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The first candidate present is taken. Finding none is not a failure, since most of the tests
    // need no translation file and can still run.
    for (const QString& candidate :
         {QStringLiteral("qtbase_de.qm"), QStringLiteral("qtbase_fr.qm"), QStringLiteral("qtbase_es.qm")}) {
        if (QFile::exists(qtTranslations.filePath(candidate))) {
            m_sourceQm = qtTranslations.filePath(candidate);
            break;
        }
    }
}

// Undoes the two process-wide settings that tests change. An empty path sends the catalogue back
// to Qt's own folder. Without this, the German default set in languageWithoutQtDataIsNotSupported,
// or a folder from an earlier row, would leak into later tests.
void TestPosLocale::cleanup() {
    PosLocaleCatalog::setToolkitTranslationsPath(QString());
    QLocale::setDefault(QLocale::system());
}

QString TestPosLocale::makeTranslations(const QStringList& locales) {
    // An empty list needs a name of its own, because joining it gives an empty string and so no
    // separate folder.
    const QString folder =
        m_translations->filePath(locales.isEmpty() ? QStringLiteral("none") : locales.join(u','));
    // Rows with the same list share one folder, which is filled just once. The same locales in
    // another order give another name, and so a second folder with equal contents.
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    // The copies are identical whatever their name, so a result can depend on the name of a file
    // but not on the language inside it.
    for (const QString& locale : locales)
        QFile::copy(m_sourceQm, folder + QStringLiteral("/qtbase_") + locale + QStringLiteral(".qm"));
    return folder;
}

// Pins the totals and the special entries of the list. Adding, removing or moving an entry means
// updating the numbers here and the indexes in entryDerivesItsDefinition_data.
void TestPosLocale::catalogueHoldsTheSupportedLanguages() {
    const QList<PosLocaleDefinition>& options = PosLocaleCatalog::options();
    QCOMPARE(options.size(), 72);
    QCOMPARE(posSupportedLanguages().size(), 72);
    const QStringList codes = codesOf(options);
    // A set drops duplicates, so a size equal to the list's proves that no code occurs twice.
    QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 72);

    QStringList rtl;
    for (const PosLocaleDefinition& d : options) {
        if (d.rtl)
            rtl << d.code;
    }
    // Compared as a list, so Arabic must also come before Yiddish, as it does in the catalogue
    // (indexes 2 and 71).
    QCOMPARE(rtl, (QStringList{QStringLiteral("ar"), QStringLiteral("yi")}));

    // The visible options are the list without its bare codes, in list order.
    QStringList expectedVisible = codesOf(options);
    // removeOne returns false when the code is absent, so this also proves that each bare code is
    // really in the catalogue. The message names the one that is not.
    for (const QString& bare : bareCodes)
        QVERIFY2(expectedVisible.removeOne(bare), qPrintable(bare));
    QCOMPARE(codesOf(PosLocaleCatalog::visibleOptions()), expectedVisible);
    // 72 entries less the 11 bare codes.
    QCOMPARE(PosLocaleCatalog::visibleOptions().size(), 61);

    QCOMPARE(PosLocaleCatalog::ptPt().code, QStringLiteral("pt-PT"));
    // Comparing addresses shows that ptPt() hands out the catalogue's own entry at index 55, not
    // an equal copy of it.
    QCOMPARE(&PosLocaleCatalog::ptPt(), &options.at(55));

    int withAliases = 0;
    for (const PosLocaleDefinition& d : options)
        withAliases += d.aliases.isEmpty() ? 0 : 1;
    // These seven are the entries whose aliases are spelled out in aliases_data. An eighth entry
    // with aliases would fail here until it is counted, and it deserves a row there too.
    QCOMPARE(withAliases, 7);
}

// The index ties each row to a position in the list, so inserting an entry shifts the rows after
// it. The rows pick the cases where the parts differ from one another: for es-419 the code, the
// speech code es-MX and the locale key es_MX are three different strings, and "no" is spoken as
// nb-NO.
void TestPosLocale::entryDerivesItsDefinition_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("nativeName");
    QTest::addColumn<QString>("speechCode");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("localeKey");
    QTest::addColumn<bool>("rtl");

    QTest::newRow("the first entry, a bare language")
        << 0 << QStringLiteral("az") << QStringLiteral("Azərbaycanca") << QStringLiteral("az-AZ")
        << QStringLiteral("az//") << QStringLiteral("az") << false;
    QTest::newRow("Arabic is right to left")
        << 2 << QStringLiteral("ar") << QStringLiteral("العربية") << QStringLiteral("ar-SA")
        << QStringLiteral("ar//") << QStringLiteral("ar") << true;
    QTest::newRow("a script code gives a locale with a script")
        << 11 << QStringLiteral("zh-Hans") << QStringLiteral("简体中文") << QStringLiteral("zh-CN")
        << QStringLiteral("zh/Hans/") << QStringLiteral("zh_Hans") << false;
    QTest::newRow("traditional Chinese")
        << 12 << QStringLiteral("zh-Hant") << QStringLiteral("繁體中文") << QStringLiteral("zh-TW")
        << QStringLiteral("zh/Hant/") << QStringLiteral("zh_Hant") << false;
    QTest::newRow("a region code gives a locale with a country")
        << 35 << QStringLiteral("de-AT") << QStringLiteral("Deutsch (Österreich)") << QStringLiteral("de-AT")
        << QStringLiteral("de//AT") << QStringLiteral("de_AT") << false;
    QTest::newRow("Latin speaks without a region")
        << 46 << QStringLiteral("la") << QStringLiteral("Latina") << QStringLiteral("la")
        << QStringLiteral("la//") << QStringLiteral("la") << false;
    QTest::newRow("Norwegian speaks as Bokmål")
        << 52 << QStringLiteral("no") << QStringLiteral("Norsk") << QStringLiteral("nb-NO")
        << QStringLiteral("no//") << QStringLiteral("no") << false;
    QTest::newRow("bare Portuguese speaks as Portugal's")
        << 54 << QStringLiteral("pt") << QStringLiteral("Português") << QStringLiteral("pt-PT")
        << QStringLiteral("pt//") << QStringLiteral("pt") << false;
    QTest::newRow("Portuguese (Portugal)")
        << 55 << QStringLiteral("pt-PT") << QStringLiteral("Português (Portugal)") << QStringLiteral("pt-PT")
        << QStringLiteral("pt//PT") << QStringLiteral("pt_PT") << false;
    QTest::newRow("419 gives Spanish of Mexico")
        << 66 << QStringLiteral("es-419") << QStringLiteral("Español latinoamericano")
        << QStringLiteral("es-MX") << QStringLiteral("es//MX") << QStringLiteral("es_MX") << false;
    QTest::newRow("Yiddish, the last entry, is right to left")
        << 71 << QStringLiteral("yi") << QStringLiteral("ייִדיש") << QStringLiteral("yi-IL")
        << QStringLiteral("yi//") << QStringLiteral("yi") << true;
}

void TestPosLocale::entryDerivesItsDefinition() {
    QFETCH(int, index);
    QFETCH(QString, code);
    QFETCH(QString, nativeName);
    QFETCH(QString, speechCode);
    QFETCH(QString, locale);
    QFETCH(QString, localeKey);
    QFETCH(bool, rtl);

    // The same index is read from the table of languages and from the catalogue, so the test also
    // shows that the catalogue keeps the table's order.
    const PosSupportedLanguage& entry = posSupportedLanguages().at(index);
    QCOMPARE(entry.code, code);
    QCOMPARE(entry.nativeName, nativeName);
    QCOMPARE(entry.speechCode, speechCode);
    QCOMPARE(entry.rtl, rtl);
    QCOMPARE(describe(entry.locale()), locale);

    const PosLocaleDefinition& d = PosLocaleCatalog::options().at(index);
    QCOMPARE(d.code, code);
    QCOMPARE(d.nativeName, nativeName);
    QCOMPARE(d.speechCode, speechCode);
    QCOMPARE(d.rtl, rtl);
    QCOMPARE(describe(d.locale), locale);
    // The key is checked on the definition alone. It joins the parts with an underscore, so
    // zh-Hans has the key zh_Hans.
    QCOMPARE(d.localeKey(), localeKey);
}

// Covers how a code is split, including codes that no real entry needs. The second part counts as
// a script just for Hans and Hant, and 419 replaces the language too: "pt-419" gives "es//MX". The
// last row shows the limit of this, as "sr-Latn" puts "Latn" in the country. The helper localeOf
// goes by length instead and would read the same tag as a script.
void TestPosLocale::codeGivesTheEntryLocale_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("locale");

    QTest::newRow("one part is the language alone") << QStringLiteral("fo") << QStringLiteral("fo//");
    QTest::newRow("Hans is a script") << QStringLiteral("zh-Hans") << QStringLiteral("zh/Hans/");
    QTest::newRow("Hant is a script, whatever the language")
        << QStringLiteral("sr-Hant") << QStringLiteral("sr/Hant/");
    QTest::newRow("419 is Spanish of Mexico, whatever the language")
        << QStringLiteral("pt-419") << QStringLiteral("es//MX");
    QTest::newRow("another second part is a country") << QStringLiteral("fr-CH") << QStringLiteral("fr//CH");
    QTest::newRow("another script-like part is a country too")
        << QStringLiteral("sr-Latn") << QStringLiteral("sr//Latn");
}

void TestPosLocale::codeGivesTheEntryLocale() {
    QFETCH(QString, code);
    QFETCH(QString, locale);
    // Name and speech code are left empty, so the expected locale can come from the code alone.
    PosSupportedLanguage entry{code, QString(), QString(), false};
    QCOMPARE(describe(entry.locale()), locale);
}

// The aliases are other spellings under which a code may arrive, and they belong to the regional
// entry: "es-ga" is listed on gl-ES, while the bare gl has none. Resolving an alias therefore
// lands on the entry with the region.
void TestPosLocale::aliases_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("aliases");

    QTest::newRow("Galician") << QStringLiteral("gl-ES") << QStringList{QStringLiteral("es-ga")};
    QTest::newRow("Catalan") << QStringLiteral("ca-ES") << QStringList{QStringLiteral("es-ca")};
    QTest::newRow("British English") << QStringLiteral("en-GB") << QStringList{QStringLiteral("en-uk")};
    QTest::newRow("Dutch") << QStringLiteral("nl-NL") << QStringList{QStringLiteral("nl-nk")};
    QTest::newRow("Irish") << QStringLiteral("ga-IE") << QStringList{QStringLiteral("ei-ie")};
    QTest::newRow("Austrian German") << QStringLiteral("de-AT") << QStringList{QStringLiteral("de-au")};
    QTest::newRow("Latin-American Spanish has two, in order")
        << QStringLiteral("es-419") << QStringList{QStringLiteral("es-la"), QStringLiteral("es-latam")};
    QTest::newRow("the bare form of an aliased code has none") << QStringLiteral("gl") << QStringList();
    QTest::newRow("Portuguese has none") << QStringLiteral("pt-PT") << QStringList();
}

void TestPosLocale::aliases() {
    QFETCH(QString, code);
    QFETCH(QStringList, aliases);
    const PosLocaleDefinition* d = PosLocaleCatalog::tryResolve(code);
    QVERIFY(d);
    // tryResolve can also match by alias or speech code, so this makes sure the aliases compared
    // next belong to the entry asked for and not to a neighbour.
    QCOMPARE(d->code, code);
    QCOMPARE(d->aliases, aliases);
}

// The key has at most two parts. With zh, Hant and TW the script is used and the country is
// dropped, giving zh_Hant. Without a script the country is put in upper case, so "br" gives pt_BR.
void TestPosLocale::localeKey_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("localeKey");

    QTest::newRow("language and country")
        << QStringLiteral("pt") << QString() << QStringLiteral("PT") << QStringLiteral("pt_PT");
    QTest::newRow("the country is upper-cased")
        << QStringLiteral("pt") << QString() << QStringLiteral("br") << QStringLiteral("pt_BR");
    QTest::newRow("a script wins over the country") << QStringLiteral("zh") << QStringLiteral("Hant")
                                                    << QStringLiteral("TW") << QStringLiteral("zh_Hant");
    QTest::newRow("the language alone")
        << QStringLiteral("pt") << QString() << QString() << QStringLiteral("pt");
}

void TestPosLocale::localeKey() {
    QFETCH(QString, language);
    QFETCH(QString, script);
    QFETCH(QString, country);
    QFETCH(QString, localeKey);
    // Just the locale is set on this definition, so the key has to be derived from it and not from
    // the code.
    PosLocaleDefinition d;
    d.locale = LocaleId(language, script, country);
    QCOMPARE(d.localeKey(), localeKey);
}

// What an entry answers to besides its own code: its speech code, its aliases and its locale key.
// The candidates are in lower case with hyphens, although the entry holds forms such as es-MX and
// zh_Hans.
void TestPosLocale::accepts_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("by speech code: es-mx names es-419")
        << QStringLiteral("es-419") << QStringLiteral("es-mx") << true;
    QTest::newRow("by speech code: zh-cn names zh-Hans")
        << QStringLiteral("zh-Hans") << QStringLiteral("zh-cn") << true;
    QTest::newRow("by speech code: nb-no names no")
        << QStringLiteral("no") << QStringLiteral("nb-no") << true;
    QTest::newRow("by alias: es-latam names es-419")
        << QStringLiteral("es-419") << QStringLiteral("es-latam") << true;
    QTest::newRow("by alias: en-uk names en-GB")
        << QStringLiteral("en-GB") << QStringLiteral("en-uk") << true;
    QTest::newRow("by locale key: zh-hans names zh-Hans")
        << QStringLiteral("zh-Hans") << QStringLiteral("zh-hans") << true;
    QTest::newRow("by locale key: es-mx is also es-419's key")
        << QStringLiteral("es-419") << QStringLiteral("es-mx") << true;
    QTest::newRow("the bare English takes the British code by its speech code")
        << QStringLiteral("en") << QStringLiteral("en-gb") << true;
    // The code itself is left to the catalogue, which has to look for it separately. For es-419
    // none of the speech code es-MX, the aliases and the key es_MX equals "es-419", hence false.
    QTest::newRow("its own code is not among what es-419 accepts")
        << QStringLiteral("es-419") << QStringLiteral("es-419") << false;
    QTest::newRow("pt-PT does not take the bare language")
        << QStringLiteral("pt-PT") << QStringLiteral("pt") << false;
    QTest::newRow("zh-Hans does not take zh alone")
        << QStringLiteral("zh-Hans") << QStringLiteral("zh") << false;
}

void TestPosLocale::accepts() {
    QFETCH(QString, code);
    QFETCH(QString, candidate);
    QFETCH(bool, accepted);
    const PosLocaleDefinition* d = PosLocaleCatalog::tryResolve(code);
    QVERIFY(d);
    // Guards the next check: without it, a lookup that ended on another entry could give the
    // expected answer for the wrong reason.
    QCOMPARE(d->code, code);
    QCOMPARE(d->accepts(candidate), accepted);
}

// Letter case, underscores and surrounding blanks make no difference to a lookup. An exact code
// must beat a match by speech code or alias over the whole list: the bare en is spoken as en-GB
// and comes earlier, so a single pass that took the first entry accepting "en-gb" would return en
// instead of en-GB.
void TestPosLocale::resolvesCodes_data() {
    QTest::addColumn<QString>("code");
    // The code of the definition found, or empty when none is.
    QTest::addColumn<QString>("expected");

    QTest::newRow("pt-PT") << QStringLiteral("pt-PT") << QStringLiteral("pt-PT");
    QTest::newRow("PT_pt is pt-PT") << QStringLiteral("PT_pt") << QStringLiteral("pt-PT");
    QTest::newRow("pt-pt with blanks around it") << QStringLiteral(" \tpt-pt  ") << QStringLiteral("pt-PT");
    QTest::newRow("PT is the bare pt") << QStringLiteral("PT") << QStringLiteral("pt");
    QTest::newRow("the code wins over an earlier entry's speech code: eu-es")
        << QStringLiteral("eu-es") << QStringLiteral("eu-ES");
    QTest::newRow("the code wins over an earlier entry's speech code: en_GB")
        << QStringLiteral("en_GB") << QStringLiteral("en-GB");
    QTest::newRow("zh alone names no entry") << QStringLiteral("zh") << QString();
    QTest::newRow("zh-cn by speech code") << QStringLiteral("zh-cn") << QStringLiteral("zh-Hans");
    QTest::newRow("ZH_TW by speech code") << QStringLiteral("ZH_TW") << QStringLiteral("zh-Hant");
    QTest::newRow("zh_hant by code") << QStringLiteral("zh_hant") << QStringLiteral("zh-Hant");
    QTest::newRow("es-la by alias") << QStringLiteral("es-la") << QStringLiteral("es-419");
    QTest::newRow("es-latam by alias") << QStringLiteral("es-latam") << QStringLiteral("es-419");
    QTest::newRow("es_419 by code") << QStringLiteral("es_419") << QStringLiteral("es-419");
    QTest::newRow("es-MX by speech code") << QStringLiteral("es-MX") << QStringLiteral("es-419");
    QTest::newRow("nb-NO by speech code") << QStringLiteral("nb-NO") << QStringLiteral("no");
    QTest::newRow("EN-UK by alias") << QStringLiteral("EN-UK") << QStringLiteral("en-GB");
    QTest::newRow("es-ga by alias") << QStringLiteral("es-ga") << QStringLiteral("gl-ES");
    QTest::newRow("es-ca by alias") << QStringLiteral("es-ca") << QStringLiteral("ca-ES");
    QTest::newRow("nl-nk by alias") << QStringLiteral("nl-nk") << QStringLiteral("nl-NL");
    QTest::newRow("ei-ie by alias") << QStringLiteral("ei-ie") << QStringLiteral("ga-IE");
    QTest::newRow("de-au by alias") << QStringLiteral("de-au") << QStringLiteral("de-AT");
    QTest::newRow("cy-GB by speech code") << QStringLiteral("cy-GB") << QStringLiteral("cy");
    // A code gets no fallback to its language, so "es-AR" finds nothing even though es exists.
    // Resolving a LocaleId differs here: there, es with AR ends at the bare es.
    QTest::newRow("es-AR names no entry") << QStringLiteral("es-AR") << QString();
    QTest::newRow("an unknown code") << QStringLiteral("xx-YY") << QString();
    QTest::newRow("the empty code") << QString() << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ") << QString();
}

void TestPosLocale::resolvesCodes() {
    QFETCH(QString, code);
    QFETCH(QString, expected);

    const PosLocaleDefinition* found = PosLocaleCatalog::tryResolve(code);
    // A null result is turned into an empty string, so that one column can state both the entry
    // found and that there is none.
    QCOMPARE(found ? found->code : QString(), expected);
    // resolve differs from tryResolve in giving Portugal's Portuguese where the other returns
    // null, so its callers get an entry even for an empty or unknown code.
    QCOMPARE(PosLocaleCatalog::resolve(code).code, expected.isEmpty() ? QStringLiteral("pt-PT") : expected);
    // The addresses must match, since both functions are expected to return the same catalogue
    // entry and not a copy.
    if (found)
        QCOMPARE(&PosLocaleCatalog::resolve(code), found);
}

// The parts are tried from the most telling to the least: language with script, then language with
// country, then the language alone. So zh, Hant and CN give zh-Hant, although zh with CN would
// name zh-Hans. For es with AR the first two steps give nothing and the bare es is taken.
void TestPosLocale::resolvesLocales_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("expected");

    QTest::newRow("script first: zh Hant TW") << QStringLiteral("zh") << QStringLiteral("Hant")
                                              << QStringLiteral("TW") << QStringLiteral("zh-Hant");
    QTest::newRow("the script wins over a country of the other script")
        << QStringLiteral("zh") << QStringLiteral("Hant") << QStringLiteral("CN")
        << QStringLiteral("zh-Hant");
    QTest::newRow("an unknown script falls to the country")
        << QStringLiteral("sr") << QStringLiteral("Latn") << QStringLiteral("RS") << QStringLiteral("sr");
    // Blanks are trimmed from the parts: a script of two spaces counts as no script, and " AT " is
    // read as AT.
    QTest::newRow("a blank script is not tried")
        << QStringLiteral("de") << QStringLiteral("  ") << QStringLiteral(" AT ") << QStringLiteral("de-AT");
    QTest::newRow("language and country: zh CN")
        << QStringLiteral("zh") << QString() << QStringLiteral("CN") << QStringLiteral("zh-Hans");
    QTest::newRow("language and country: pt BR")
        << QStringLiteral("pt") << QString() << QStringLiteral("BR") << QStringLiteral("pt-BR");
    QTest::newRow("language and country: es MX")
        << QStringLiteral("es") << QString() << QStringLiteral("MX") << QStringLiteral("es-419");
    QTest::newRow("es AR falls to the bare es")
        << QStringLiteral("es") << QString() << QStringLiteral("AR") << QStringLiteral("es");
    QTest::newRow("nb NO by speech code")
        << QStringLiteral("nb") << QString() << QStringLiteral("NO") << QStringLiteral("no");
    QTest::newRow("the language alone")
        << QStringLiteral("pt") << QString() << QString() << QStringLiteral("pt");
    // The catalogue has no bare zh and no entry answers to it, so the last step fails as well, and
    // resolveLocale falls back to pt-PT.
    QTest::newRow("zh alone names nothing") << QStringLiteral("zh") << QString() << QString() << QString();
    QTest::newRow("a language outside the catalogue")
        << QStringLiteral("zu") << QString() << QStringLiteral("ZA") << QString();
    QTest::newRow("no language at all") << QString() << QString() << QString() << QString();
}

void TestPosLocale::resolvesLocales() {
    QFETCH(QString, language);
    QFETCH(QString, script);
    QFETCH(QString, country);
    QFETCH(QString, expected);

    const LocaleId locale(language, script, country);
    const PosLocaleDefinition* found = PosLocaleCatalog::tryResolveLocale(locale);
    QCOMPARE(found ? found->code : QString(), expected);
    QCOMPARE(PosLocaleCatalog::resolveLocale(locale).code,
             expected.isEmpty() ? QStringLiteral("pt-PT") : expected);
}

// A script is kept when it is not the usual one for the language, whatever the country suggests.
// So zh_TW keeps Hant, which leads to zh-Hant, while zh_CN loses its script and is found through
// the country, as zh-CN is the speech code of zh-Hans.
void TestPosLocale::readsQtLocales_data() {
    QTest::addColumn<QString>("qtName");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("resolved");

    QTest::newRow("Taiwan keeps its script")
        << QStringLiteral("zh_TW") << QStringLiteral("zh/Hant/TW") << QStringLiteral("zh-Hant");
    QTest::newRow("mainland China drops its usual script")
        << QStringLiteral("zh_CN") << QStringLiteral("zh//CN") << QStringLiteral("zh-Hans");
    QTest::newRow("Portugal drops Latin")
        << QStringLiteral("pt_PT") << QStringLiteral("pt//PT") << QStringLiteral("pt-PT");
    QTest::newRow("Serbian in Latin letters keeps its script")
        << QStringLiteral("sr_Latn_RS") << QStringLiteral("sr/Latn/RS") << QStringLiteral("sr");
    QTest::newRow("Norwegian Bokmål")
        << QStringLiteral("nb_NO") << QStringLiteral("nb//NO") << QStringLiteral("no");
    QTest::newRow("Argentina runs as the bare Spanish")
        << QStringLiteral("es_AR") << QStringLiteral("es//AR") << QStringLiteral("es");
}

// A device locale comes from Qt and goes through the catalogue like any other.
void TestPosLocale::readsQtLocales() {
    QFETCH(QString, qtName);
    QFETCH(QString, locale);
    QFETCH(QString, resolved);

    const LocaleId id = LocaleId::fromQLocale(QLocale(qtName));
    QCOMPARE(describe(id), locale);
    QCOMPARE(PosLocaleCatalog::resolveLocale(id).code, resolved);
    // Going back must give an equal QLocale, so leaving out a usual script loses nothing: Qt fills
    // it in again from the language and country.
    QCOMPARE(id.toQLocale(), QLocale(qtName));
}

// One input, four codes for four uses. The translation code usually drops the region (de-AT gives
// de) but keeps it for pt-BR and es-419, and keeps the script for Chinese. The configured code is
// that of the entry found, bare if the entry is bare. The visible code replaces a bare code with
// its regional form, and the speech code is the entry's own. For "de-au" that makes de, de-AT,
// de-AT and de-AT.
void TestPosLocale::derivesCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("translationCode");
    QTest::addColumn<QString>("configuredCode");
    QTest::addColumn<QString>("visibleCode");
    QTest::addColumn<QString>("speechCode");

    QTest::newRow("PT is the bare pt, spoken as pt-PT")
        << QStringLiteral("PT") << QStringLiteral("pt") << QStringLiteral("pt") << QStringLiteral("pt-PT")
        << QStringLiteral("pt-PT");
    QTest::newRow("PT_pt") << QStringLiteral("PT_pt") << QStringLiteral("pt") << QStringLiteral("pt-PT")
                           << QStringLiteral("pt-PT") << QStringLiteral("pt-PT");
    QTest::newRow("Brazilian Portuguese keeps its region")
        << QStringLiteral("pt_br") << QStringLiteral("pt-BR") << QStringLiteral("pt-BR")
        << QStringLiteral("pt-BR") << QStringLiteral("pt-BR");
    QTest::newRow("Latin-American Spanish keeps its region")
        << QStringLiteral("es-la") << QStringLiteral("es-419") << QStringLiteral("es-419")
        << QStringLiteral("es-419") << QStringLiteral("es-MX");
    QTest::newRow("simplified Chinese keeps its script")
        << QStringLiteral("zh-cn") << QStringLiteral("zh-Hans") << QStringLiteral("zh-Hans")
        << QStringLiteral("zh-Hans") << QStringLiteral("zh-CN");
    QTest::newRow("traditional Chinese keeps its script")
        << QStringLiteral("zh-Hant") << QStringLiteral("zh-Hant") << QStringLiteral("zh-Hant")
        << QStringLiteral("zh-Hant") << QStringLiteral("zh-TW");
    QTest::newRow("American English translates as en")
        << QStringLiteral("en-US") << QStringLiteral("en") << QStringLiteral("en-US")
        << QStringLiteral("en-US") << QStringLiteral("en-US");
    QTest::newRow("Austrian German translates as de")
        << QStringLiteral("de-au") << QStringLiteral("de") << QStringLiteral("de-AT")
        << QStringLiteral("de-AT") << QStringLiteral("de-AT");
    QTest::newRow("bare fr shows as fr-FR")
        << QStringLiteral("fr") << QStringLiteral("fr") << QStringLiteral("fr") << QStringLiteral("fr-FR")
        << QStringLiteral("fr-FR");
    QTest::newRow("bare es shows as es-ES")
        << QStringLiteral("ES") << QStringLiteral("es") << QStringLiteral("es") << QStringLiteral("es-ES")
        << QStringLiteral("es-ES");
    QTest::newRow("bare en shows as en-GB")
        << QStringLiteral("en") << QStringLiteral("en") << QStringLiteral("en") << QStringLiteral("en-GB")
        << QStringLiteral("en-GB");
    QTest::newRow("Norwegian speaks Bokmål")
        << QStringLiteral("nb_NO") << QStringLiteral("no") << QStringLiteral("no") << QStringLiteral("no")
        << QStringLiteral("nb-NO");
    // With no entry found, the four codes are those of pt-PT, so an unsupported Spanish region
    // ends in Portuguese and not in Spanish.
    QTest::newRow("es-AR is unknown, so Portuguese")
        << QStringLiteral("es-AR") << QStringLiteral("pt") << QStringLiteral("pt-PT")
        << QStringLiteral("pt-PT") << QStringLiteral("pt-PT");
    QTest::newRow("an unknown code is Portuguese")
        << QStringLiteral("xx") << QStringLiteral("pt") << QStringLiteral("pt-PT") << QStringLiteral("pt-PT")
        << QStringLiteral("pt-PT");
    QTest::newRow("the empty code is Portuguese")
        << QString() << QStringLiteral("pt") << QStringLiteral("pt-PT") << QStringLiteral("pt-PT")
        << QStringLiteral("pt-PT");
}

void TestPosLocale::derivesCodes() {
    QFETCH(QString, code);
    QFETCH(QString, translationCode);
    QFETCH(QString, configuredCode);
    QFETCH(QString, visibleCode);
    QFETCH(QString, speechCode);

    QCOMPARE(PosLocaleCatalog::translationCode(code), translationCode);
    QCOMPARE(PosLocaleCatalog::normalizeConfiguredCode(code), configuredCode);
    QCOMPARE(PosLocaleCatalog::normalizeVisibleConfiguredCode(code), visibleCode);
    QCOMPARE(PosLocaleCatalog::normalizeSpeechCode(code), speechCode);
}

// Whatever was stored, the configuration screen can show it as one of its options, of
// the same language.
void TestPosLocale::visibleCodeIsAlwaysAVisibleOption() {
    const QStringList visible = codesOf(PosLocaleCatalog::visibleOptions());
    QStringList codes = codesOf(PosLocaleCatalog::options());
    // Beyond the catalogue's own codes, these add an alias, a code that names no entry and the
    // empty code, the last two of which go through the fallback to pt-PT.
    codes << QStringLiteral("es-la") << QStringLiteral("zh") << QString();
    for (const QString& code : codes) {
        const QString shown = PosLocaleCatalog::normalizeVisibleConfiguredCode(code);
        QVERIFY2(visible.contains(shown), qPrintable(code + QStringLiteral(" -> ") + shown));
        // Compares the part before the first hyphen with that of the resolved entry. For "gl" both
        // are "gl", though the code shown is gl-ES. For "zh" both are "pt", because resolving it
        // falls back to pt-PT.
        QCOMPARE(shown.section(u'-', 0, 0), PosLocaleCatalog::resolve(code).code.section(u'-', 0, 0));
        // A code that is already on offer must come back unchanged, so that showing a setting does
        // not alter the user's choice.
        if (visible.contains(code))
            QCOMPARE(shown, code);
    }
    // The regional form expected for each bare code, index by index in the order of bareCodes. The
    // loop is bounded by bareCodes, so this list must not be the shorter one.
    const QStringList regional = {QStringLiteral("eu-ES"), QStringLiteral("ca-ES"), QStringLiteral("nl-NL"),
                                  QStringLiteral("en-GB"), QStringLiteral("fr-FR"), QStringLiteral("gl-ES"),
                                  QStringLiteral("de-DE"), QStringLiteral("ga-IE"), QStringLiteral("it-IT"),
                                  QStringLiteral("pt-PT"), QStringLiteral("es-ES")};
    for (qsizetype i = 0; i < bareCodes.size(); ++i)
        QCOMPARE(PosLocaleCatalog::normalizeVisibleConfiguredCode(bareCodes.at(i)), regional.at(i));
}

// Lookup codes form a small set in upper case: BR, ES, PT, FR, IT, DE and GB in these rows. A list
// of Spanish spellings is consulted besides the catalogue, which is how Basque, Catalan and
// Galician codes give ES.
void TestPosLocale::lookupLanguageCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    QTest::newRow("BR") << QStringLiteral("BR") << QStringLiteral("BR");
    QTest::newRow("pt_br") << QStringLiteral("pt_br") << QStringLiteral("BR");
    QTest::newRow("pt br with blanks inside and around")
        << QStringLiteral(" pt\tbr ") << QStringLiteral("BR");
    QTest::newRow("the Brazilian entry by its speech code")
        << QStringLiteral("pt-BR") << QStringLiteral("BR");
    QTest::newRow("es_ga by the Spanish list") << QStringLiteral("es_ga") << QStringLiteral("ES");
    // The catalogue alone would make this PT, as it does for other codes without an entry, so the
    // Spanish list has to be consulted before that fallback applies.
    QTest::newRow("ESG by the Spanish list, though no entry has it")
        << QStringLiteral("ESG") << QStringLiteral("ES");
    QTest::newRow("es-c by the Spanish list") << QStringLiteral("es-c") << QStringLiteral("ES");
    QTest::newRow("es-ek by the Spanish list") << QStringLiteral("es-ek") << QStringLiteral("ES");
    QTest::newRow("es-419 by the Spanish list") << QStringLiteral("es-419") << QStringLiteral("ES");
    QTest::newRow("eu-ES by the Spanish list") << QStringLiteral("eu-ES") << QStringLiteral("ES");
    QTest::newRow("es-la by its entry") << QStringLiteral("es-la") << QStringLiteral("ES");
    QTest::newRow("bare Galician by its entry") << QStringLiteral("gl") << QStringLiteral("ES");
    QTest::newRow("bare Catalan by its entry") << QStringLiteral("ca") << QStringLiteral("ES");
    QTest::newRow("PT") << QStringLiteral("PT") << QStringLiteral("PT");
    QTest::newRow("pt-PT") << QStringLiteral("pt-PT") << QStringLiteral("PT");
    QTest::newRow("Swiss French") << QStringLiteral("fr-CH") << QStringLiteral("FR");
    QTest::newRow("Swiss Italian") << QStringLiteral("it_CH") << QStringLiteral("IT");
    QTest::newRow("Austrian German by alias") << QStringLiteral("de-au") << QStringLiteral("DE");
    QTest::newRow("American English") << QStringLiteral("en-US") << QStringLiteral("GB");
    // There are two different fallbacks. A code that finds an entry whose language has no lookup
    // code gives GB, as here and for ja. A code that finds no entry gives PT, which is why es-AR
    // is PT and not ES.
    QTest::newRow("Belgian Dutch is a known language outside the list")
        << QStringLiteral("nl-BE") << QStringLiteral("GB");
    QTest::newRow("Japanese is a known language outside the list")
        << QStringLiteral("ja") << QStringLiteral("GB");
    QTest::newRow("simplified Chinese is a known language outside the list")
        << QStringLiteral("zh-cn") << QStringLiteral("GB");
    QTest::newRow("es-AR is unknown") << QStringLiteral("es-AR") << QStringLiteral("PT");
    QTest::newRow("an unknown code") << QStringLiteral("xx") << QStringLiteral("PT");
    QTest::newRow("the empty code") << QString() << QStringLiteral("PT");
}

void TestPosLocale::lookupLanguageCode() {
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(PosLocaleCatalog::normalizeLookupLanguageCode(code), expected);
}

// The expected locales are in catalogue order, not in the order of the files. English is present
// without a file. An entry is listed under its locale, so es-419 appears as es-MX, served by the
// plain es file, and zh-Hans is served by zh_CN.
void TestPosLocale::supportedLocalesFollowQtTranslations_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no translations: English only")
        << QStringList()
        << QStringList{QStringLiteral("en"), QStringLiteral("en-GB"), QStringLiteral("en-US")};
    // Qt's Portuguese is Brazilian: the bare pt runs as pt_BR and finds its file, pt_PT
    // does not.
    QTest::newRow("a language file serves its regions")
        << QStringList{QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("pt_BR"),
                       QStringLiteral("es"), QStringLiteral("zh_CN")}
        << QStringList{QStringLiteral("ar"),    QStringLiteral("zh-Hans"), QStringLiteral("en"),
                       QStringLiteral("en-GB"), QStringLiteral("en-US"),   QStringLiteral("de"),
                       QStringLiteral("de-DE"), QStringLiteral("de-AT"),   QStringLiteral("de-CH"),
                       QStringLiteral("pt"),    QStringLiteral("pt-BR"),   QStringLiteral("es"),
                       QStringLiteral("es-ES"), QStringLiteral("es-MX")};
    // No file for plain pt or pt_BR exists here, so the bare pt is missing while pt-PT is present.
    // Likewise zh_TW brings in zh-Hant but not zh-Hans.
    QTest::newRow("a regional file serves its region only")
        << QStringList{QStringLiteral("pt_PT"), QStringLiteral("zh_TW"), QStringLiteral("fo")}
        << QStringList{QStringLiteral("zh-Hant"), QStringLiteral("en"), QStringLiteral("en-GB"),
                       QStringLiteral("en-US"),   QStringLiteral("fo"), QStringLiteral("pt-PT")};
}

void TestPosLocale::supportedLocalesFollowQtTranslations() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    // Checked before makeTranslations, which would otherwise have no source to copy and leave the
    // folders empty, making the rows fail for a reason unrelated to the catalogue.
    if (m_sourceQm.isEmpty())
        QSKIP("no Qt translation file to copy");

    PosLocaleCatalog::setToolkitTranslationsPath(makeTranslations(files));
    QList<LocaleId> expectedLocales;
    for (const QString& tag : expected)
        expectedLocales << localeOf(tag);
    // Both sides become one string, so a missing, extra or misplaced locale fails the test and the
    // message shows the two full lists.
    QCOMPARE(describe(PosLocaleCatalog::supportedLocales()), describe(expectedLocales));
}

// The tag is first resolved to an entry, pt-PT if there is none. The entry's locale is used when
// it has translations, then its language alone, and English last. With the shipped files, pt-PT
// becomes pt, since pt_BR serves the bare language, while fr-CH finds neither a regional nor a
// French file and becomes en.
void TestPosLocale::materialLocale_data() {
    QTest::addColumn<QStringList>("files");
    // Tells a missing tag from an empty one, which a string column cannot do by itself.
    QTest::addColumn<bool>("hasTag");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("expected");

    const QStringList shipped = {QStringLiteral("de"), QStringLiteral("ar"), QStringLiteral("pt_BR"),
                                 QStringLiteral("es"), QStringLiteral("zh_CN")};
    // The same files plus Portugal's own. Comparing rows that use this list with rows that use the
    // shorter one shows that the file decides between pt-PT and pt.
    const QStringList withPortugal = shipped + QStringList{QStringLiteral("pt_PT")};

    QTest::newRow("no tag is Portugal's Portuguese")
        << withPortugal << false << QString() << QStringLiteral("pt-PT");
    QTest::newRow("es-AR resolves to pt-PT, not to Spanish")
        << withPortugal << true << QStringLiteral("es-AR") << QStringLiteral("pt-PT");
    QTest::newRow("an unknown tag is Portugal's Portuguese")
        << withPortugal << true << QStringLiteral("xx") << QStringLiteral("pt-PT");
    QTest::newRow("without Portugal's file Portuguese falls to the language alone")
        << shipped << true << QStringLiteral("pt-PT") << QStringLiteral("pt");
    QTest::newRow("no tag without Portugal's file") << shipped << false << QString() << QStringLiteral("pt");
    QTest::newRow("Austrian German keeps its region")
        << shipped << true << QStringLiteral("de_AT") << QStringLiteral("de-AT");
    QTest::newRow("Latin-American Spanish is Spanish of Mexico")
        << shipped << true << QStringLiteral("es-la") << QStringLiteral("es-MX");
    QTest::newRow("zh-cn is simplified Chinese")
        << shipped << true << QStringLiteral("zh-cn") << QStringLiteral("zh-Hans");
    QTest::newRow("Brazilian Portuguese")
        << shipped << true << QStringLiteral("pt-BR") << QStringLiteral("pt-BR");
    QTest::newRow("Arabic") << shipped << true << QStringLiteral("ar") << QStringLiteral("ar");
    QTest::newRow("a language without Qt translations is English")
        << shipped << true << QStringLiteral("fo") << QStringLiteral("en");
    QTest::newRow("Swiss French without French translations is English")
        << shipped << true << QStringLiteral("fr-CH") << QStringLiteral("en");
    QTest::newRow("English needs no file")
        << QStringList() << true << QStringLiteral("en-US") << QStringLiteral("en-US");
}

void TestPosLocale::materialLocale() {
    QFETCH(QStringList, files);
    QFETCH(bool, hasTag);
    QFETCH(QString, tag);
    QFETCH(QString, expected);
    if (m_sourceQm.isEmpty())
        QSKIP("no Qt translation file to copy");

    PosLocaleCatalog::setToolkitTranslationsPath(makeTranslations(files));
    // The condition needs its first branch spelled as an optional, so that both branches convert
    // to the same type.
    const std::optional<QString> languageTag = hasTag ? std::optional<QString>(tag) : std::nullopt;
    QCOMPARE(describe(PosLocaleCatalog::materialLocale(languageTag)), describe(localeOf(expected)));
}

// Qt answers a language it has no locale data for with the default locale; that locale's
// translations must not count for the language.
void TestPosLocale::languageWithoutQtDataIsNotSupported() {
    if (m_sourceQm.isEmpty())
        QSKIP("no Qt translation file to copy");
    PosLocaleCatalog::setToolkitTranslationsPath(makeTranslations({QStringLiteral("de")}));
    // Makes the default match the one file in the folder. An implementation that trusted whatever
    // QLocale returns for Avar would now look for German, find qtbase_de.qm and wrongly report
    // Avar as supported.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Shows that the folder is in use and the German file is found, without which the two negative
    // checks below would prove nothing.
    QVERIFY(PosLocaleCatalog::hasToolkitTranslations(LocaleId(QStringLiteral("de"))));
    // Avar: a language Qt names but has no locale data for.
    QCOMPARE(QLocale(QLocale::Avaric).language(), QLocale::German);
    // The language asked for has to be compared with the one Qt gives back, since the substitute
    // locale is perfectly valid in itself.
    QVERIFY(!PosLocaleCatalog::hasToolkitTranslations(LocaleId(QStringLiteral("av"))));
    QVERIFY(!PosLocaleCatalog::hasToolkitTranslations(LocaleId(QStringLiteral("qq"))));
}

void TestPosLocale::translationsPathDefaultsToQt() {
    // Moving away from the default first is what gives the reset below something to undo. The
    // folder need not exist, as the path is returned just as it was set.
    PosLocaleCatalog::setToolkitTranslationsPath(QStringLiteral("/nowhere"));
    QCOMPARE(PosLocaleCatalog::toolkitTranslationsPath(), QStringLiteral("/nowhere"));
    // An empty path means Qt's own translations folder, not the current directory. The reset in
    // cleanup depends on this.
    PosLocaleCatalog::setToolkitTranslationsPath(QString());
    QCOMPARE(PosLocaleCatalog::toolkitTranslationsPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// Supplies main(), with the application object, and runs the slots. The moc output has to be
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestPosLocale)
#include "tst_pos_locale.moc"
