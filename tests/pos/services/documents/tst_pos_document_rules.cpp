/*
 * Table-driven checks of the rules that decide which document types need a tax id or a customer,
 * what counts as a real value for each, and how document ids and table preview types are brought
 * to one form. Qt Test calls each slot ending in `_data` first, then runs the slot of the same
 * name once per row. The columns are fetched by name and type, so a renamed column must change in
 * both places. The rules are called as static functions and the rows share no state, so their
 * order does not matter.
 */
#include <QTest>
#include <optional>

#include "pos/services/documents/pos_document_rules.h"
#include "services/base/format_exception.h"

namespace {

// A null text stands for an absent argument.
const QString kAbsent;

QString describe(const std::optional<QString>& id) { return id ? *id : QStringLiteral("<none>"); }

}  // namespace

class TestPosDocumentRules : public QObject {
    Q_OBJECT

private slots:
    void requiresTaxIdAndCustomer_data();
    void requiresTaxIdAndCustomer();
    void hasTaxId_data();
    void hasTaxId();
    void canIssue_data();
    void canIssue();
    void hasCustomer_data();
    void hasCustomer();
    void normalizeInternalId_data();
    void normalizeInternalId();
    void resolveInternalId_data();
    void resolveInternalId();
    void sourceDocumentType_data();
    void sourceDocumentType();
    void sourceDocumentTypeRefused_data();
    void sourceDocumentTypeRefused();
};

// In these rows a type that needs a customer also needs a tax id, but not the other way round: FT
// gives true/false, NC gives true/true. Literals are stored as non-null texts, so the "empty" and
// "absent" rows really pass two different kinds of QString.
void TestPosDocumentRules::requiresTaxIdAndCustomer_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("taxId");
    QTest::addColumn<bool>("customer");

    QTest::newRow("FAC") << "FAC" << true << false;
    QTest::newRow("FT") << "FT" << true << false;
    QTest::newRow("FR") << "FR" << true << false;
    QTest::newRow("RC") << "RC" << true << true;
    QTest::newRow("TC") << "TC" << true << true;
    QTest::newRow("FACREC") << "FACREC" << true << false;
    QTest::newRow("NC") << "NC" << true << true;
    QTest::newRow("DB") << "DB" << true << true;
    // ND sits apart from NC and DB, which do need a customer. Grouping the three together would
    // break this row.
    QTest::newRow("ND needs a tax id but no customer") << "ND" << true << false;
    QTest::newRow("lower case nc") << "nc" << true << true;
    QTest::newRow("blanks around ft") << "  ft \t" << true << false;
    QTest::newRow("simplified invoice FS") << "FS" << false << false;
    QTest::newRow("table preview VB") << "VB" << false << false;
    // Blanks are dropped at the ends only. "  ft \t" becomes FT, but "F T" keeps its inner blank
    // and matches nothing, unlike a tax id, where inner separators are ignored.
    QTest::newRow("FT with an inner blank is another type") << "F T" << false << false;
    // The whole type must match, so FA is not taken for FAC.
    QTest::newRow("prefix of a member") << "FA" << false << false;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("absent") << kAbsent << false << false;
}

void TestPosDocumentRules::requiresTaxIdAndCustomer() {
    QFETCH(QString, type);
    QFETCH(bool, taxId);
    QFETCH(bool, customer);
    QCOMPARE(CustomerDocumentPolicy::requiresTaxId(type), taxId);
    QCOMPARE(CustomerDocumentPolicy::requiresCustomer(type), customer);
}

void TestPosDocumentRules::hasTaxId_data() {
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<bool>("real");

    QTest::newRow("plain number") << "501234567" << true;
    // Separators go before the comparison: "501/234.567" is read as 501234567, which is no
    // placeholder and therefore real.
    QTest::newRow("dots and slash are dropped") << "501/234.567" << true;
    QTest::newRow("foreign number with letters") << "ESB12345678" << true;
    // Upper-casing and dropping blanks and dots gives PT999999990, so the placeholder is
    // recognised with its country prefix too.
    QTest::newRow("pt 999.999.990 is the placeholder PT999999990") << "pt 999.999.990" << false;
    QTest::newRow("999999990") << "999999990" << false;
    QTest::newRow("999999999 with hyphens") << "999-999-999" << false;
    QTest::newRow("99999990") << "99999990" << false;
    QTest::newRow("PT 999 999 999") << "PT 999 999 999" << false;
    QTest::newRow("11111111111") << "11111111111" << false;
    // Control whitespace counts as a separator as well: 9999, 9999 and 0 join into 999999990.
    QTest::newRow("tab and new line inside") << "9999\t9999\n0" << false;
    // Nothing is left once the separators are dropped, so this is the same as having no tax id.
    QTest::newRow("separators only") << " .-/ " << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("absent") << kAbsent << false;
    // Placeholders are matched whole. This number starts with 999999990 but carries one more
    // digit, so a prefix test would wrongly refuse it.
    QTest::newRow("placeholder with one digit more is real") << "9999999901" << true;
}

void TestPosDocumentRules::hasTaxId() {
    QFETCH(QString, taxId);
    QFETCH(bool, real);
    QCOMPARE(CustomerDocumentPolicy::hasTaxId(taxId), real);
}

// Combines the two rules above: issuing is refused only when the type needs a tax id and the given
// one is missing or a placeholder.
void TestPosDocumentRules::canIssue_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("taxId");
    QTest::addColumn<bool>("issue");

    QTest::newRow("ft without a tax id") << "ft"
                                         << "" << false;
    QTest::newRow("ft with an absent tax id") << "ft" << kAbsent << false;
    QTest::newRow("VB without a tax id") << "VB"
                                         << "" << true;
    QTest::newRow("FR with PT 999 999 999") << "FR"
                                            << "PT 999 999 999" << false;
    // NC also needs a customer, yet it passes here, because canIssue sees just the type and the
    // tax id. The customer has to be checked separately with hasCustomer.
    QTest::newRow("NC with 501/234.567") << "NC"
                                         << "501/234.567" << true;
    // The placeholder is no obstacle for FS, since that type needs no tax id in the first place.
    QTest::newRow("FS with the placeholder") << "FS"
                                             << "999999990" << true;
    // An empty type is not among those that need a tax id, so it is let through rather than
    // refused.
    QTest::newRow("unknown type without a tax id") << ""
                                                   << "" << true;
}

void TestPosDocumentRules::canIssue() {
    QFETCH(QString, type);
    QFETCH(QString, taxId);
    QFETCH(bool, issue);
    QCOMPARE(CustomerDocumentPolicy::canIssue(type, taxId), issue);
}

// A customer code is real when it is a whole number above zero other than 99999990, the final
// consumer.
void TestPosDocumentRules::hasCustomer_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("real");

    QTest::newRow("absent") << kAbsent << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-3") << "-3" << false;
    QTest::newRow("ABC") << "ABC" << false;
    QTest::newRow("final consumer 99999990") << "99999990" << false;
    // Leading zeros are ignored before the comparison, so 0099999990 is still 99999990. Comparing
    // the raw text would accept it as a real customer.
    QTest::newRow("final consumer with leading zeros") << "0099999990" << false;
    QTest::newRow("1 with blanks around") << "  1 " << true;
    // This row and the next pin the exclusion to a single number, not to a range starting or
    // ending there.
    QTest::newRow("one above the final consumer") << "99999991" << true;
    QTest::newRow("one below the final consumer") << "99999989" << true;
    // A plus sign is accepted for a customer code, whereas normalizeInternalId refuses "+42". The
    // two rules cannot share one parser unchanged.
    QTest::newRow("explicit plus sign") << "+7" << true;
    QTest::newRow("sign alone") << "-" << false;
    QTest::newRow("decimal is not a whole number") << "1.0" << false;
    QTest::newRow("inner blank") << "1 2" << false;
    // Thirty digits overflow a 64-bit integer, which holds at most 19 or 20. A plain integer
    // conversion would fail and turn this valid code into no customer.
    QTest::newRow("longer than any machine integer") << "123456789012345678901234567890" << true;
    QTest::newRow("negative and long") << "-123456789012345678901234567890" << false;
}

void TestPosDocumentRules::hasCustomer() {
    QFETCH(QString, code);
    QFETCH(bool, real);
    QCOMPARE(CustomerDocumentPolicy::hasCustomer(code), real);
}

void TestPosDocumentRules::normalizeInternalId_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("canonical");  // "<none>" for nothing

    // Outer blanks go first, then leading zeros: " 0042 \t" becomes "0042" and then "42".
    QTest::newRow("0042 with blanks around") << " 0042 \t"
                                             << "42";
    QTest::newRow("plain") << "17"
                           << "17";
    // Zero is no id, however many digits it is written with. Stripping the zeros must not hand
    // back an empty text as a valid id.
    QTest::newRow("0") << "0"
                       << "<none>";
    QTest::newRow("000") << "000"
                         << "<none>";
    QTest::newRow("4 2") << "4 2"
                         << "<none>";
    QTest::newRow("-42") << "-42"
                         << "<none>";
    QTest::newRow("+42") << "+42"
                         << "<none>";
    QTest::newRow("42.0") << "42.0"
                          << "<none>";
    // These are the Arabic-Indic digits four and two. QChar::isDigit accepts them, so the rule has
    // to test for 0 to 9 itself.
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0664\u0662") << "<none>";
    QTest::newRow("empty") << ""
                           << "<none>";
    QTest::newRow("absent") << kAbsent << "<none>";
    QTest::newRow("30 digits are kept whole") << "123456789012345678901234567890"
                                              << "123456789012345678901234567890";
    // The three zeros go and the other 30 digits stay exact, which rules out a detour through a
    // machine integer or a double.
    QTest::newRow("30 digits with leading zeros") << "000123456789012345678901234567890"
                                                  << "123456789012345678901234567890";
}

void TestPosDocumentRules::normalizeInternalId() {
    QFETCH(QString, id);
    QFETCH(QString, canonical);
    QCOMPARE(describe(PosDocumentReference::normalizeInternalId(id)), canonical);
}

// The second id wins whenever it normalizes to something. Otherwise the first is used, normalized
// in the same way, and if neither is usable there is no result.
void TestPosDocumentRules::resolveInternalId_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("resolved");

    QTest::newRow("second not numeric gives the first") << "17"
                                                        << "FT A/3"
                                                        << "17";
    QTest::newRow("second 0018 wins") << "17"
                                      << "0018"
                                      << "18";
    QTest::newRow("second absent") << "0017" << kAbsent << "17";
    // Zero counts as missing, so it does not override a good first id.
    QTest::newRow("second zero gives the first") << "17"
                                                 << "0"
                                                 << "17";
    QTest::newRow("neither") << "abc"
                             << ""
                             << "<none>";
    QTest::newRow("both absent") << kAbsent << kAbsent << "<none>";
    QTest::newRow("first absent, second valid") << kAbsent << " 5 "
                                                << "5";
}

void TestPosDocumentRules::resolveInternalId() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, resolved);
    QCOMPARE(describe(PosDocumentReference::resolveInternalId(first, second)), resolved);
}

void TestPosDocumentRules::sourceDocumentType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("source");

    // The result has its own fixed spelling, so upper-casing the input is not enough: "cfe" and
    // "CFE" must both come out as "CFe".
    QTest::newRow("cfe is sent as CFe") << "cfe"
                                        << "CFe";
    QTest::newRow("CFE") << "CFE"
                         << "CFe";
    QTest::newRow("vr with blanks around") << "  vr "
                                           << "VR";
    QTest::newRow("VB") << "VB"
                        << "VB";
    // CF is a separate type and stays in capitals. The mixed spelling belongs to CFE alone.
    QTest::newRow("cf") << "cf"
                        << "CF";
}

void TestPosDocumentRules::sourceDocumentType() {
    QFETCH(QString, type);
    QFETCH(QString, source);
    QCOMPARE(PosTablePreviewContract::sourceDocumentType(type), source);
}

void TestPosDocumentRules::sourceDocumentTypeRefused_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");

    const QString prefix = QStringLiteral("Visualização de mesa não suportada para o tipo de documento ");
    QTest::newRow("FT") << "FT" << prefix + "FT.";
    QTest::newRow("lower case with blanks is shown trimmed and upper-cased") << " ft " << prefix + "FT.";
    QTest::newRow("the preview itself") << "VM" << prefix + "VM.";
    // With no type to show, the message still ends in a blank followed by the full stop.
    QTest::newRow("empty") << "" << prefix + ".";
    QTest::newRow("absent") << kAbsent << prefix + ".";
}

void TestPosDocumentRules::sourceDocumentTypeRefused() {
    QFETCH(QString, type);
    QFETCH(QString, message);
    try {
        // The call is expected to throw. If it returns, QFAIL on the next line records the
        // failure, so a type that is silently accepted cannot pass.
        PosTablePreviewContract::sourceDocumentType(type);
        QFAIL("no error");
    } catch (const FormatException& error) {
        QCOMPARE(error.message(), message);
    }
}

// The class is declared in a .cpp file, so the .moc include below has to stay: it brings in the
// meta-object code that Q_OBJECT asks for.
QTEST_MAIN(TestPosDocumentRules)
#include "tst_pos_document_rules.moc"
