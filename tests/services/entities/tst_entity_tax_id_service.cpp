#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "services/base/norvane_config.h"
#include "services/entities/entity_tax_id_service.h"
#include "test_certificate.h"
#include "vies_stand_in.h"
#include "wait_for.h"

// Qt Test keeps table cells as QVariant, so a type used in addColumn and QFETCH has to be known to
// the meta-type system.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(EntityTaxIdStatus)
Q_DECLARE_METATYPE(ViesStandIn::Kind)

using namespace std::chrono_literals;

class TestEntityTaxIdService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase and cleanupTestCase run once, while init
    // runs before every test and, for a table, before every row of it.
    void initTestCase();
    void init();
    void cleanupTestCase();

    // A slot ending in _data fills the table for the slot of the same name without that ending, so
    // the two must be renamed together.
    void countryCodes_data();
    void countryCodes();
    void normalizedForms_data();
    void normalizedForms();
    void portugueseNumbers_data();
    void portugueseNumbers();
    void italianNumbers_data();
    void italianNumbers();
    void belgianNumbers_data();
    void belgianNumbers();
    void luxembourgNumbers_data();
    void luxembourgNumbers();
    void spanishNumbers_data();
    void spanishNumbers();
    void patternCountries_data();
    void patternCountries();
    void numbersOfAnotherCountry_data();
    void numbersOfAnotherCountry();
    void countriesWithoutRule_data();
    void countriesWithoutRule();

    void endpointFollowsTheSetting();
    void outcomesWithoutRequest_data();
    void outcomesWithoutRequest();
    void sendsTheCheckVatRequest();
    void viesAnswers_data();
    void viesAnswers();
    void austrianNumbersGoWithTheirU();
    void overlappingChecksShareOneRequest();
    void serviceMayGoWhileItsCheckRuns();

private:
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // Replaced for each test and each table row, which is why tests may compare requests().size()
    // with exact counts from zero.
    std::unique_ptr<ViesStandIn> m_vies;
};

void TestEntityTaxIdService::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

void TestEntityTaxIdService::init() {
    m_vies = std::make_unique<ViesStandIn>();
    QVERIFY(m_vies->listen(m_certificate));
    // The variable has to be set before the reload, since the reload is what makes a changed host
    // visible to the service.
    qputenv("NORVANE_VIES_HOST", m_vies->host().toUtf8());
    NorvaneConfig::reload();
}

void TestEntityTaxIdService::cleanupTestCase() {
    qunsetenv("NORVANE_VIES_HOST");
    NorvaneConfig::reload();
}

void TestEntityTaxIdService::countryCodes_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("expected");
    // Greece has the ISO code GR but is EL in VAT numbers; the function also trims and
    // upper-cases, so callers may pass the country as typed.
    QTest::newRow("Greece in lower case with blanks is EL") << QStringLiteral(" gr ") << QStringLiteral("EL");
    QTest::newRow("EL stays") << QStringLiteral("el") << QStringLiteral("EL");
    QTest::newRow("Portugal upper-cased") << QStringLiteral(" pt") << QStringLiteral("PT");
    QTest::newRow("empty stays empty") << QStringLiteral("  ") << QString();
}

void TestEntityTaxIdService::countryCodes() {
    QFETCH(QString, country);
    QFETCH(QString, expected);
    QCOMPARE(EntityTaxIdService::countryCode(country), expected);
}

void TestEntityTaxIdService::normalizedForms_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("PT prefix, dots and blanks go")
        << QStringLiteral("PT") << QStringLiteral("  pt 123.456.789 ") << QStringLiteral("123456789");
    // GR and EL count as the same prefix in both directions: either may stand before the number
    // whichever of the two the country was given as.
    QTest::newRow("EL with a GR prefix and dashes")
        << QStringLiteral("EL") << QStringLiteral("GR 123-456-789") << QStringLiteral("123456789");
    QTest::newRow("GR country with an EL prefix")
        << QStringLiteral("GR") << QStringLiteral("EL123456789") << QStringLiteral("123456789");
    // Without a country there is no prefix to recognise, so PT stays and only the blank and the
    // slash go.
    QTest::newRow("empty country changes only case and separators")
        << QString() << QStringLiteral("pt 12/34") << QStringLiteral("PT1234");
    // Removing the prefix in a loop would turn DEDE12 into 12 and lose characters that belong to
    // the number.
    QTest::newRow("the prefix goes once only")
        << QStringLiteral("DE") << QStringLiteral("DEDE12") << QStringLiteral("DE12");
    // Only the prefix of the given country is removed. Finding out that a number belongs to
    // another country is the task of countryOfNumber, tested further down.
    QTest::newRow("a prefix of another country stays")
        << QStringLiteral("ES") << QStringLiteral("PT123") << QStringLiteral("PT123");
}

void TestEntityTaxIdService::normalizedForms() {
    QFETCH(QString, country);
    QFETCH(QString, taxId);
    QFETCH(QString, expected);
    QCOMPARE(EntityTaxIdService::normalize(country, taxId), expected);
}

// The check digits below were worked out by hand from the rules of each country.
namespace {

// The column names are looked up as text by the QFETCH lines in checkRule, so both places have to
// change together. The optional has three states: true and false are verdicts, empty means that no
// local rule exists.
void addRuleColumns() {
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<std::optional<bool>>("expected");
}

void row(const char* name, const char* taxId, std::optional<bool> expected) {
    QTest::newRow(name) << QString::fromUtf8(taxId) << expected;
}

// QFETCH reads the row that is running at the moment, so it works from this shared helper too. A
// failed QCOMPARE returns only from the helper, so callers should do nothing after it.
void checkRule(const QString& country) {
    QFETCH(QString, taxId);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(EntityTaxIdService::locallyValid(country, taxId), expected);
}

}  // namespace

void TestEntityTaxIdService::portugueseNumbers_data() {
    addRuleColumns();
    // 5*9+0*8+1*7+9*6+6*5+4*4+8*3+4*2 = 184, 184 mod 11 = 8, 11-8 = 3.
    row("501964843: check digit 3", "501964843", true);
    row("501964842: another last digit", "501964842", false);
    // 1*9+2*8+3*7+4*6+5*5+6*4+7*3+8*2 = 156, mod 11 = 2, 11-2 = 9.
    row("123456789: check digit 9", "123456789", true);
    row("123456780", "123456780", false);
    // 5*9 = 45, mod 11 = 1, 11-1 = 10 gives 0.
    row("500000000: a check of 10 becomes 0", "500000000", true);
    row("500000001", "500000001", false);
    // 2*9 = 18, mod 11 = 7, 11-7 = 4.
    row("200000004", "200000004", true);
    row("PT prefix and blanks around", " PT 123 456 789 ", true);
    // The sum is 9*44 = 396 = 36*11, remainder 0, which calls for a last digit 0. 999999990
    // therefore fits the usual rule, while 999999999 passes only as an exception. Both are the
    // generic numbers that validate accepts without a request.
    row("999999999 although its check is wrong", "999999999", true);
    row("999999990", "999999990", true);
    // 4*9 = 36, mod 11 = 3, 11-3 = 8: the sum fits, the first digit does not.
    row("400000008: begins with 4", "400000008", false);
    // 4*9+5*8 = 76, mod 11 = 10, 11-10 = 1: non-resident individuals begin with 45.
    row("450000001: begins with 45", "450000001", true);
    row("450000002: 45 with another last digit", "450000002", false);
    // 4*9+5*8+1*7 = 83, mod 11 = 6, 11-6 = 5.
    row("451000005: 45 and a check digit 5", "451000005", true);
    row("452000005: one digit changed", "452000005", false);
    // 4*9+6*8 = 84, mod 11 = 7, 11-7 = 4: a check that fits, a 46 that does not.
    row("460000004: other 4x numbers stay refused", "460000004", false);
    // 0*9+1*8+2*7+3*6+4*5+5*4+6*3+7*2 = 112, mod 11 = 2, 11-2 = 9.
    row("012345679: begins with 0", "012345679", false);
    row("eight digits", "12345678", false);
    row("ten digits", "1234567890", false);
    row("a letter", "12345678A", false);
    row("an asterisk", "12345*789", false);
    // An empty field is no error for the local check; validate tells it apart with its own status,
    // empty.
    row("blank is valid", "   ", true);
    // Blankness has to be judged on the text as typed. If it were judged after removing the
    // prefix, nothing would be left here and the row would count as valid.
    row("the prefix alone", "PT", false);
}

// The country is passed in lower case with blanks on purpose, so every row also shows that
// locallyValid normalises the country itself.
void TestEntityTaxIdService::portugueseNumbers() { checkRule(QStringLiteral(" pt ")); }

// The eleventh digit is a Luhn check over the first ten. Valid numbers are paired with the same
// digits and another ending, so a test of length alone would not pass.
void TestEntityTaxIdService::italianNumbers_data() {
    addRuleColumns();
    // Odd places 0+7+3+1+1 = 12; even places doubled 0,8,2,0,10-9=1 = 11; total 23; (10-3) mod 10 = 7.
    row("00743110157", "00743110157", true);
    row("00743110158", "00743110158", false);
    // Odd places 1+3+5+7+9 = 25; even 4,8,12-9=3,16-9=7,0 = 22; total 47; check 3.
    row("12345678903", "12345678903", true);
    row("IT prefix", "IT12345678903", true);
    row("ten digits", "1234567890", false);
    row("a letter", "1234567890A", false);
}

void TestEntityTaxIdService::italianNumbers() { checkRule(QStringLiteral("IT")); }

// The last two digits are 97 minus the remainder of the first eight divided by 97.
void TestEntityTaxIdService::belgianNumbers_data() {
    addRuleColumns();
    // 1234567 = 97*12727 + 48, and 48 + 49 = 97.
    row("0123456749", "0123456749", true);
    row("0123456748", "0123456748", false);
    row("BE prefix with dots", "BE 0123.456.749", true);
    // The legacy nine-digit form is the ten-digit number without its leading 0.
    row("legacy nine digits", "123456749", true);
    // With the leading 0 put back this is 0123456759, and 48 + 59 = 107 instead of 97. The short
    // form is thus held to the same check as the long one.
    row("legacy nine digits, one changed", "123456759", false);
    row("legacy nine digits with BE prefix", "BE123456749", true);
    row("eight digits", "12345674", false);
}

void TestEntityTaxIdService::belgianNumbers() { checkRule(QStringLiteral("BE")); }

// The last two of the eight digits are the remainder of the first six divided by 89, so 123456
// must end in 13.
void TestEntityTaxIdService::luxembourgNumbers_data() {
    addRuleColumns();
    // 123456 = 89*1387 + 13.
    row("12345613", "12345613", true);
    row("12345614", "12345614", false);
    row("LU prefix", "LU12345613", true);
    row("seven digits", "1234561", false);
}

void TestEntityTaxIdService::luxembourgNumbers() { checkRule(QStringLiteral("LU")); }

void TestEntityTaxIdService::spanishNumbers_data() {
    addRuleColumns();
    // 12345678 mod 23 = 14, the letter at 14 of TRWAGMYFPDXBNJZSQVHLCKE is Z.
    row("DNI 12345678Z", "12345678Z", true);
    row("DNI with another letter", "12345678A", false);
    // 00000023 mod 23 = 0: T.
    row("DNI 00000023T", "00000023T", true);
    // With X read as 0 the letter agrees with the DNI rule: 1234567 mod 23 = 19, L.
    row("foreigner X, seven digits and a letter", "X1234567L", true);
    // Company numbers are held to a shape and not to one control character: B12345678 here and
    // B12345674 in a later table share their first seven digits, and both are expected to be
    // valid.
    row("company B with a digit", "B12345678", true);
    row("company with a letter A to J", "A1234567J", true);
    row("company with K at the end", "A1234567K", false);
    row("ES prefix", "ESB12345678", true);
    row("too short", "B123456", false);
    // K, L and M: the DNI letter of the seven digits; 1234567 mod 23 = 19, L.
    row("K, seven digits, the check letter", "K1234567L", true);
    // 1234568 mod 23 = 20, which is C, so the L of the row before no longer fits.
    row("K with one digit changed", "K1234568L", false);
    row("L form", "L1234567L", true);
    // 0000023 mod 23 = 0: T.
    row("M form", "M0000023T", true);
    row("M with another letter", "M0000023R", false);
    row("ES prefix on a K form", "ESK1234567L", true);
}

void TestEntityTaxIdService::spanishNumbers() { checkRule(QStringLiteral("ES")); }

void TestEntityTaxIdService::patternCountries_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<std::optional<bool>>("expected");
    auto add = [](const char* name, const char* country, const char* taxId, std::optional<bool> expected) {
        QTest::newRow(name) << QString::fromLatin1(country) << QString::fromLatin1(taxId) << expected;
    };
    add("FR two digits and nine", "FR", "FR40303265045", true);
    add("FR two letters and nine", "FR", "XX303265045", true);
    add("FR ten characters", "FR", "4030326504", false);
    add("NL nine digits, B, two", "NL", "NL123456789B01", true);
    add("NL one digit after B", "NL", "123456789B1", false);
    // The letter agrees with weights 8 to 2 over the seven digits: 8+14+18+20+20+18+14 = 112, mod
    // 23 = 20, T.
    add("IE seven digits and a letter", "IE", "1234567T", true);
    add("IE seven digits and two letters", "IE", "1234567TW", true);
    add("IE old form", "IE", "1A23456BC", true);
    add("IE eight digits", "IE", "12345678", false);
    // Old form: the check of 0, the five digits and the first digit, weights 8 to 2, mod 23
    // in WABCDEFGHIJKLMNOPQRSTUV. 0492898: 28+54+10+32+27+16 = 167, mod 23 = 6, F.
    add("IE old eight characters", "IE", "8Z49289F", true);
    // The last of the five digits falls from 9 to 8, so the sum falls by its weight 3 to 164; mod
    // 23 = 3 asks for C and not F.
    add("IE old form, one digit changed", "IE", "8Z49288F", false);
    // 0234561: 14+18+20+20+18+2 = 92, mod 23 = 0, W; the second character does not count.
    add("IE old form with +", "IE", "1+23456W", true);
    add("IE old form with *", "IE", "IE 1*23456W", true);
    // The changed digit has weight 3 and lifts the sum from 92 to 95; mod 23 = 3 asks for C and
    // not W.
    add("IE old form with +, one digit changed", "IE", "1+23457W", false);
    // The plus sign is accepted as the second character only, so it must not be dropped like a
    // separator or allowed everywhere.
    add("IE + elsewhere", "IE", "12+3456W", false);
    add("AT with U", "AT", "ATU12345678", true);
    // The U may be left out locally; the request still carries it, as austrianNumbersGoWithTheirU
    // shows.
    add("AT without U", "AT", "12345678", true);
    add("AT seven digits", "AT", "U1234567", false);
}

void TestEntityTaxIdService::patternCountries() {
    QFETCH(QString, country);
    QFETCH(QString, taxId);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(EntityTaxIdService::locallyValid(country, taxId), expected);
}

void TestEntityTaxIdService::numbersOfAnotherCountry_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<QString>("ruleCountry");
    QTest::addColumn<std::optional<bool>>("expected");
    QTest::newRow("Spanish company number on a Portuguese till")
        << QStringLiteral("PT") << QStringLiteral("ESB12345674") << QStringLiteral("ES") << std::optional<bool>(true);
    QTest::newRow("Spanish DNI with a wrong letter")
        << QStringLiteral("PT") << QStringLiteral("ES12345678A") << QStringLiteral("ES") << std::optional<bool>(false);
    // An empty optional must not be treated as false by callers: a country without a rule gives no
    // ground to refuse the number.
    QTest::newRow("German number: no rule, not refused")
        << QStringLiteral("PT") << QStringLiteral("DE136695976") << QStringLiteral("DE") << std::optional<bool>();
    QTest::newRow("Belgian number with blanks")
        << QStringLiteral("PT") << QStringLiteral("be 0123 456 749") << QStringLiteral("BE") << std::optional<bool>(true);
    QTest::newRow("Portuguese number with its own prefix")
        << QStringLiteral("PT") << QStringLiteral("PT123456789") << QStringLiteral("PT") << std::optional<bool>(true);
    QTest::newRow("Portuguese number with a wrong check digit")
        << QStringLiteral("PT") << QStringLiteral("123456780") << QStringLiteral("PT") << std::optional<bool>(false);
    // CH is no EU code, so the number stays under the Portuguese rule and fails there because of
    // its letters. Taking any two letters as a country would leave it without a verdict.
    QTest::newRow("letters that name no EU country")
        << QStringLiteral("PT") << QStringLiteral("CHE123456789") << QStringLiteral("PT") << std::optional<bool>(false);
    QTest::newRow("Greek prefix as written, GR for EL")
        << QStringLiteral("PT") << QStringLiteral("GR123456789") << QStringLiteral("EL") << std::optional<bool>();
}

// A number that begins with another EU country's code follows that country's rule.
void TestEntityTaxIdService::numbersOfAnotherCountry() {
    QFETCH(QString, country);
    QFETCH(QString, taxId);
    QFETCH(QString, ruleCountry);
    QFETCH(std::optional<bool>, expected);
    // Here the country is only the default. Both calls have to agree on it: the first shows which
    // rule was picked, the second what that rule said.
    QCOMPARE(EntityTaxIdService::countryOfNumber(country, taxId), ruleCountry);
    QCOMPARE(EntityTaxIdService::locallyValidFrom(country, taxId), expected);
}

void TestEntityTaxIdService::countriesWithoutRule_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<std::optional<bool>>("expected");
    QTest::newRow("DE has no rule") << QStringLiteral("DE") << QStringLiteral("DE123456789")
                                    << std::optional<bool>();
    // Characters are tested before the missing rule is reported, so an asterisk is refused here
    // although Germany has no rule. Otherwise the result would be empty.
    QTest::newRow("DE with an asterisk") << QStringLiteral("DE") << QStringLiteral("12*34")
                                         << std::optional<bool>(false);
    QTest::newRow("no country") << QString() << QStringLiteral("ABC123") << std::optional<bool>();
    QTest::newRow("blank for a country without rule") << QStringLiteral("CH") << QStringLiteral(" ")
                                                      << std::optional<bool>(true);
}

void TestEntityTaxIdService::countriesWithoutRule() {
    QFETCH(QString, country);
    QFETCH(QString, taxId);
    QFETCH(std::optional<bool>, expected);
    QCOMPARE(EntityTaxIdService::locallyValid(country, taxId), expected);
}

void TestEntityTaxIdService::endpointFollowsTheSetting() {
    QCOMPARE(EntityTaxIdService::endpoint().toString(),
             QStringLiteral("https://%1/taxation_customs/vies/services/checkVatService").arg(m_vies->host()));
    // Without the variable the endpoint falls back to the public VIES host, so this test must not
    // start a check. Nothing needs restoring at the end, since init sets the variable again before
    // the next test.
    qunsetenv("NORVANE_VIES_HOST");
    NorvaneConfig::reload();
    QCOMPARE(EntityTaxIdService::endpoint().toString(),
             QStringLiteral("https://ec.europa.eu/taxation_customs/vies/services/checkVatService"));
}

void TestEntityTaxIdService::outcomesWithoutRequest_data() {
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<EntityTaxIdStatus>("expected");
    // The same input is valid for locallyValid; only validate reports it as a case of its own.
    QTest::newRow("blank") << QStringLiteral("PT") << QStringLiteral("  ") << EntityTaxIdStatus::empty;
    QTest::newRow("locally invalid") << QStringLiteral("PT") << QStringLiteral("123456780")
                                     << EntityTaxIdStatus::invalid;
    // The country itself is outside the EU here, so there is no one to ask and the result is
    // unchecked. With PT as the country, the same number is invalid in the table above.
    QTest::newRow("outside the EU") << QStringLiteral("CH") << QStringLiteral("CHE123456789")
                                    << EntityTaxIdStatus::unchecked;
    // The generic numbers stand for no registered person, so they are reported as checked at once.
    // The blanks and the prefix show that they are compared in normal form.
    QTest::newRow("Portuguese generic number with blanks")
        << QStringLiteral("PT") << QStringLiteral("999 999 990") << EntityTaxIdStatus::checked;
    QTest::newRow("Portuguese generic number with prefix")
        << QStringLiteral("pt") << QStringLiteral("PT999999999") << EntityTaxIdStatus::checked;
}

void TestEntityTaxIdService::outcomesWithoutRequest() {
    QFETCH(QString, country);
    QFETCH(QString, taxId);
    QFETCH(EntityTaxIdStatus, expected);
    EntityTaxIdService service;
    const EntityTaxIdResult result = TestSupport::waitFor(service.validate(country, taxId));
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro's arguments at the commas.
    QCOMPARE(result, (EntityTaxIdResult{expected, {}, {}}));
    QVERIFY(m_vies->requests().isEmpty());
}

void TestEntityTaxIdService::sendsTheCheckVatRequest() {
    EntityTaxIdService service;
    // The result is not looked at, but the wait is needed: the request is on record only after the
    // event loop has run.
    TestSupport::waitFor(service.validate(QStringLiteral(" pt "), QStringLiteral("PT 501 964 843")));
    QCOMPARE(m_vies->requests().size(), 1);
    const ViesStandIn::Request request = m_vies->requests().first();
    QCOMPARE(request.path, QByteArrayLiteral("/taxation_customs/vies/services/checkVatService"));
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers)
        names.append(name);
    // The list compares spelling, order and completeness, so a header that the network library
    // adds by itself also fails the test.
    QCOMPARE(names, (QList<QByteArray>{"Host", "Content-Type", "Accept", "SOAPAction", "Connection",
                                        "Content-Length"}));
    QCOMPARE(request.header("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8"));
    QCOMPARE(request.header("Accept"), QByteArrayLiteral("text/xml"));
    // The expected value is two quotation marks, a quoted empty string, and not an empty header.
    QCOMPARE(request.header("SOAPAction"), QByteArrayLiteral("\"\""));
    QCOMPARE(request.header("Connection"), QByteArrayLiteral("close"));
    // The body is compared byte for byte. Country and number travel in separate elements, so the
    // prefix and the blanks typed above must be gone.
    QCOMPARE(request.body,
             QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                               "<soap:Body><checkVat xmlns=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">"
                               "<countryCode>PT</countryCode><vatNumber>501964843</vatNumber>"
                               "</checkVat></soap:Body></soap:Envelope>"));
}

void TestEntityTaxIdService::viesAnswers_data() {
    QTest::addColumn<ViesStandIn::Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<EntityTaxIdResult>("expected");
    using K = ViesStandIn::Kind;
    using S = EntityTaxIdStatus;
    QTest::newRow("valid with name and address")
        << K::valid << QStringLiteral("  Exception Lda ") << QStringLiteral("Rua A 1\n1000-001 Lisboa")
        << EntityTaxIdResult{S::checked, QStringLiteral("Exception Lda"), QStringLiteral("Rua A 1\n1000-001 Lisboa")};
    // Text made only of dashes, dots and blanks is a placeholder for missing data and must come
    // back empty, not as a name or an address.
    QTest::newRow("valid, name --- and address of dots")
        << K::valid << QStringLiteral("---") << QStringLiteral(" . - ")
        << EntityTaxIdResult{S::checked, {}, {}};
    QTest::newRow("valid with nil name and address") << K::nilFields << QString() << QString()
                                                     << EntityTaxIdResult{S::checked, {}, {}};
    // notRegistered is a definite answer from VIES, unlike invalid, which comes from the local
    // rule, and unavailable, which says nothing about the number.
    QTest::newRow("not valid") << K::notValid << QString() << QString()
                               << EntityTaxIdResult{S::notRegistered, {}, {}};
    QTest::newRow("SOAP fault with status 500") << K::fault << QString() << QString()
                                                << EntityTaxIdResult{S::unavailable, {}, {}};
    // An answer about another number must not be used, even if it is well formed, or one
    // customer's name could end up on another.
    QTest::newRow("another number echoed") << K::wrongEcho << QStringLiteral("X") << QStringLiteral("Y")
                                           << EntityTaxIdResult{S::unavailable, {}, {}};
    QTest::newRow("not XML") << K::notXml << QString() << QString()
                             << EntityTaxIdResult{S::unavailable, {}, {}};
    QTest::newRow("valid neither true nor false") << K::odd << QStringLiteral("X") << QString()
                                                  << EntityTaxIdResult{S::unavailable, {}, {}};
    QTest::newRow("slower than the time-out") << K::slow << QStringLiteral("X") << QString()
                                              << EntityTaxIdResult{S::unavailable, {}, {}};
}

void TestEntityTaxIdService::viesAnswers() {
    QFETCH(ViesStandIn::Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(EntityTaxIdResult, expected);
    m_vies->setAnswer(QStringLiteral("DE"), QStringLiteral("123456789"),
                      {kind, name, address, kind == ViesStandIn::Kind::slow ? 3000 : 0});
    // Only the slow answer meets a short limit; the others keep the usual one.
    EntityTaxIdService service(kind == ViesStandIn::Kind::slow ? 400ms : EntityTaxIdService::defaultTimeout);
    const EntityTaxIdResult result =
        TestSupport::waitFor(service.validate(QStringLiteral("DE"), QStringLiteral("DE 123456789")));
    QCOMPARE(result, expected);
    // One request for every kind of answer means that faults and time-outs are not tried again.
    // The next line shows that a failed check also leaves the list of running ones.
    QCOMPARE(m_vies->requests().size(), 1);
    QCOMPARE(service.requestsInFlight(), 0);
}

void TestEntityTaxIdService::austrianNumbersGoWithTheirU() {
    m_vies->setAnswer(QStringLiteral("AT"), QStringLiteral("U12345678"),
                      {ViesStandIn::Kind::valid, QStringLiteral("Wien GmbH"), QString(), 0});
    m_vies->setHolding(true);
    EntityTaxIdService service;
    // A QCoro task starts running when it is called, so both checks are under way before the event
    // loop turns. The shared request has to be found by the number with its U added, or the two
    // spellings would each send one.
    QCoro::Task<EntityTaxIdResult> first = service.validate(QStringLiteral("at"), QStringLiteral("12345678"));
    // The same number typed with its U shares the request of the first.
    QCoro::Task<EntityTaxIdResult> second = service.validate(QStringLiteral("AT"), QStringLiteral("ATU12345678"));
    // The wait may end as soon as one request is held, before a possible second arrives. The count
    // of all requests at the end is what rules out a second one.
    QTRY_COMPARE(m_vies->heldCount(), 1);
    QCOMPARE(service.requestsInFlight(), 1);
    m_vies->releaseHeld();
    const EntityTaxIdResult expected{EntityTaxIdStatus::checked, QStringLiteral("Wien GmbH"), {}};
    QCOMPARE(TestSupport::waitFor(std::move(first)), expected);
    QCOMPARE(TestSupport::waitFor(std::move(second)), expected);
    QCOMPARE(m_vies->requests().size(), 1);
    QCOMPARE(m_vies->requests().first().vatNumber, QStringLiteral("U12345678"));
}

void TestEntityTaxIdService::overlappingChecksShareOneRequest() {
    m_vies->setHolding(true);
    EntityTaxIdService service;
    QCoro::Task<EntityTaxIdResult> first = service.validate(QStringLiteral("PT"), QStringLiteral("501964843"));
    // Country and number are written differently from the first call, so sharing has to go by
    // their normal forms and not by the typed text.
    QCoro::Task<EntityTaxIdResult> second = service.validate(QStringLiteral("pt"), QStringLiteral("501.964.843"));
    QTRY_COMPARE(m_vies->heldCount(), 1);
    m_vies->releaseHeld();
    // Tasks cannot be copied, so each is moved into the wait. Both results are collected before
    // the comparison, to show that the second caller gets the full answer and not only the status.
    const EntityTaxIdResult a = TestSupport::waitFor(std::move(first));
    const EntityTaxIdResult b = TestSupport::waitFor(std::move(second));
    QCOMPARE(a.status, EntityTaxIdStatus::checked);
    QCOMPARE(a, b);
    QCOMPARE(m_vies->requests().size(), 1);
    QCOMPARE(service.requestsInFlight(), 0);

    // Nothing is kept: a later check asks again.
    m_vies->setHolding(false);
    TestSupport::waitFor(service.validate(QStringLiteral("PT"), QStringLiteral("501964843")));
    QCOMPARE(m_vies->requests().size(), 2);
}

void TestEntityTaxIdService::serviceMayGoWhileItsCheckRuns() {
    m_vies->setHolding(true);
    auto service = std::make_unique<EntityTaxIdService>();
    QCoro::Task<EntityTaxIdResult> check = service->validate(QStringLiteral("PT"), QStringLiteral("501964843"));
    QTRY_COMPARE(m_vies->heldCount(), 1);
    // From here the suspended check must live without its service: whatever it needs after the
    // answer, such as the list of running requests, may not be reached through the destroyed
    // object.
    service.reset();
    m_vies->releaseHeld();
    QCOMPARE(TestSupport::waitFor(std::move(check)).status, EntityTaxIdStatus::checked);
}

// Creates a QCoreApplication, which gives the network code and the waits an event loop without
// needing a display. The moc include below is needed because a class with Q_OBJECT is defined in a
// source file.
QTEST_GUILESS_MAIN(TestEntityTaxIdService)
#include "tst_entity_tax_id_service.moc"
