/*
 * Pins the table of document languages: their order, names, labels, locales and codes, and the
 * language code chosen for e-mails. The cases look a member up with fromName and compare its
 * values as text, with missing values written as "none". The last pair of slots covers
 * resolveEmailLanguageCode, where the member's own code comes before the caller's fallback.
 */
#include <QTest>
#include <optional>

#include "pos/models/pos_document_language.h"

namespace {

// The two overloads let a plain QString column stand for an optional value, so the tables need no
// column of an optional type.
QString describe(const std::optional<QString>& text) { return text ? *text : QStringLiteral("none"); }

// The three parts are joined even when the script is empty, which is why the expected texts have
// two slashes, as in pt//PT.
QString describe(const std::optional<LocaleId>& locale) {
    if (!locale)
        return QStringLiteral("none");
    return locale->language + u'/' + locale->script + u'/' + locale->country;
}

}  // namespace

class TestPosDocumentLanguage : public QObject {
    Q_OBJECT

private slots:
    void membersInChooserOrder();
    void member_data();
    void member();
    void resolveEmailLanguageCode_data();
    void resolveEmailLanguageCode();
};

// The order is part of what is checked: moving a member in values() fails here even if its data
// stay the same.
void TestPosDocumentLanguage::membersInChooserOrder() {
    QStringList names;
    for (PosDocumentLanguage member : PosDocumentLanguage::values())
        names << member.name();
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    QCOMPARE(names, (QStringList{QStringLiteral("none"), QStringLiteral("ptPt"), QStringLiteral("ptBr"),
                                 QStringLiteral("esEs"), QStringLiteral("glEs"), QStringLiteral("caEs"),
                                 QStringLiteral("euEs"), QStringLiteral("frFr"), QStringLiteral("itIt"),
                                 QStringLiteral("deDe"), QStringLiteral("enGb"), QStringLiteral("enUs"),
                                 QStringLiteral("itCh"), QStringLiteral("deCh"), QStringLiteral("frCh"),
                                 QStringLiteral("nlNl"), QStringLiteral("frBe"), QStringLiteral("nlBe"),
                                 QStringLiteral("gaIe"), QStringLiteral("deAt")}));
    // A default-constructed value equals the none member, so an unset language behaves like an
    // explicit choice of none.
    QCOMPARE(PosDocumentLanguage(), PosDocumentLanguage(PosDocumentLanguage::none));
    // Names are matched with their case: ptPt exists, PtPt gives an empty optional.
    QVERIFY(!PosDocumentLanguage::fromName(QStringLiteral("PtPt")));
    // An empty name is unknown too, and is not taken as none.
    QVERIFY(!PosDocumentLanguage::fromName(QString()));
}

void TestPosDocumentLanguage::member_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("localeKey");
    QTest::addColumn<QString>("emailLanguageCode");

    // The name doubles as the row's tag. The label comes in as a QString because it can hold
    // accented letters, while the other texts are plain ASCII and can go through fromLatin1.
    const auto row = [](const char* name, const QString& label, const char* locale, const char* code,
                        const char* localeKey, const char* email) {
        QTest::newRow(name) << QString::fromLatin1(name) << label << QString::fromLatin1(locale)
                            << QString::fromLatin1(code) << QString::fromLatin1(localeKey)
                            << QString::fromLatin1(email);
    };
    // Apart from name and label, the values of this member are empty optionals, which describe
    // writes as none.
    row("none", QStringLiteral("Nenhuma"), "none", "none", "none", "none");
    row("ptPt", QStringLiteral("Português (Portugal)"), "pt//PT", "PT", "pt_PT", "PT");
    // The two Portuguese members differ in code as well as in locale, so BR must not collapse into
    // PT.
    row("ptBr", QStringLiteral("Português (Brasil)"), "pt//BR", "BR", "pt_BR", "BR");
    row("esEs", QStringLiteral("Castelhano (Espanha)"), "es//ES", "ES", "es_ES", "ES");
    // Galician, Catalan and Basque keep codes of their own, but their e-mails use ES.
    row("glEs", QStringLiteral("Galego (Espanha)"), "gl//ES", "GL", "gl_ES", "ES");
    row("caEs", QStringLiteral("Catalão (Espanha)"), "ca//ES", "CA", "ca_ES", "ES");
    row("euEs", QStringLiteral("Basco (Espanha)"), "eu//ES", "EU", "eu_ES", "ES");
    row("frFr", QStringLiteral("Francês (França)"), "fr//FR", "FR", "fr_FR", "FR");
    row("itIt", QStringLiteral("Italiano (Itália)"), "it//IT", "IT", "it_IT", "IT");
    row("deDe", QStringLiteral("Alemão (Alemanha)"), "de//DE", "DE", "de_DE", "DE");
    row("enGb", QStringLiteral("Inglês (Reino Unido)"), "en//GB", "GB", "en_GB", "GB");
    // Code and locale part here: the code is GB, while the locale key stays en_US.
    row("enUs", QStringLiteral("Inglês (Estados Unidos)"), "en//US", "GB", "en_US", "GB");
    // For the Swiss members the code follows the language, and CH shows up in the locale alone.
    row("itCh", QStringLiteral("Italiano (Suíça)"), "it//CH", "IT", "it_CH", "IT");
    row("deCh", QStringLiteral("Alemão (Suíça)"), "de//CH", "DE", "de_CH", "DE");
    row("frCh", QStringLiteral("Francês (Suíça)"), "fr//CH", "FR", "fr_CH", "FR");
    // Both Dutch members and the Irish one use GB for e-mails, although their document codes are
    // NL and GA.
    row("nlNl", QStringLiteral("Holandês (Países Baixos)"), "nl//NL", "NL", "nl_NL", "GB");
    row("frBe", QStringLiteral("Francês (Bélgica)"), "fr//BE", "FR", "fr_BE", "FR");
    row("nlBe", QStringLiteral("Holandês (Bélgica)"), "nl//BE", "NL", "nl_BE", "GB");
    row("gaIe", QStringLiteral("Irlandês (Irlanda)"), "ga//IE", "GA", "ga_IE", "GB");
    row("deAt", QStringLiteral("Alemão (Áustria)"), "de//AT", "DE", "de_AT", "DE");
}

void TestPosDocumentLanguage::member() {
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, locale);
    QFETCH(QString, code);
    QFETCH(QString, localeKey);
    QFETCH(QString, emailLanguageCode);

    const std::optional<PosDocumentLanguage> member = PosDocumentLanguage::fromName(name);
    // QVERIFY returns from the slot on an unknown name, so the lines below do not dereference an
    // empty optional.
    QVERIFY(member);
    QCOMPARE(member->name(), name);
    QCOMPARE(member->label(), label);
    QCOMPARE(describe(member->locale()), locale);
    QCOMPARE(describe(member->code()), code);
    QCOMPARE(describe(member->localeKey()), localeKey);
    QCOMPARE(describe(member->emailLanguageCode()), emailLanguageCode);
}

// The fallback matters for none alone; the other members in these rows answer with their own code.
void TestPosDocumentLanguage::resolveEmailLanguageCode_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none takes the fallback trimmed")
        << QStringLiteral("none") << QStringLiteral("  PT ") << QStringLiteral("PT");
    // Trimming takes the tab as well, and the lower case is left as it came.
    QTest::newRow("none keeps the fallback's case")
        << QStringLiteral("none") << QStringLiteral("\tes ") << QStringLiteral("es");
    // Nothing is made up when both sources are empty: the result is empty text, not a default
    // language.
    QTest::newRow("none with an empty fallback") << QStringLiteral("none") << QString() << QString();
    QTest::newRow("a member's own code wins over the fallback")
        << QStringLiteral("ptBr") << QStringLiteral("PT") << QStringLiteral("BR");
    // This agrees with the e-mail column of enUs in member_data; a change there has to be made
    // here as well.
    QTest::newRow("American English asks for GB")
        << QStringLiteral("enUs") << QStringLiteral("PT") << QStringLiteral("GB");
    QTest::newRow("a member ignores an empty fallback")
        << QStringLiteral("deAt") << QStringLiteral(" ") << QStringLiteral("DE");
}

void TestPosDocumentLanguage::resolveEmailLanguageCode() {
    QFETCH(QString, name);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    const std::optional<PosDocumentLanguage> member = PosDocumentLanguage::fromName(name);
    QVERIFY(member);
    QCOMPARE(member->resolveEmailLanguageCode(fallback), expected);
}

// This defines main, so the source has to be linked into a test program of its own.
QTEST_MAIN(TestPosDocumentLanguage)
#include "tst_pos_document_language.moc"
