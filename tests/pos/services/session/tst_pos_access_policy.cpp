/*
 * Checks the rule that decides who may use the point of sale from two raw strings, a user level
 * and a flag. The pair is tested through allows, the flag alone through enabled. Each test reads
 * one row at a time from the table filled by the function of the same name with _data added, so a
 * new case is a new row and the test bodies stay as they are.
 */
#include <QTest>

#include "pos/services/session/pos_access_policy.h"

class TestPosAccessPolicy : public QObject {
    Q_OBJECT

private slots:
    void allows_data();
    void allows();
    void enabled_data();
    void enabled();
};

// The level is compared as a whole after trimming: 1 with blanks around it counts as level 1,
// while 1.0 and 10 do not. A blank, negative or non-numeric level is no error; the flag then
// decides, so admin passes with S and fails with an empty flag.
void TestPosAccessPolicy::allows_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("level 1 with blanks around it, flag 0") << " 1 "
                                                           << "0" << true;
    QTest::newRow("level 1 without a flag") << "1"
                                            << "" << true;
    QTest::newRow("level 0 with the flag 'nao'") << "0"
                                                 << "nao" << true;
    QTest::newRow("level 2 with the flag Sim") << "2"
                                               << "Sim" << true;
    QTest::newRow("level 2 with the flag 0") << "2"
                                             << "0" << false;
    QTest::newRow("level 2 without a flag") << "2"
                                            << "" << false;
    QTest::newRow("blank level with the flag yes") << ""
                                                   << "yes" << true;
    QTest::newRow("blank level with a blank flag") << "  "
                                                   << "  " << false;
    QTest::newRow("level that is not a number with the flag S") << "admin"
                                                                << "S" << true;
    QTest::newRow("level that is not a number without a flag") << "admin"
                                                               << "" << false;
    QTest::newRow("level 1.0 is not a whole number") << "1.0"
                                                     << "0" << false;
    QTest::newRow("level 10 is not level 1") << "10"
                                             << "false" << false;
    QTest::newRow("negative level with the flag TRUE") << "-1"
                                                       << " TRUE " << true;
}

// Levels 0 and 1 are always let in; every other user needs the POS flag.
void TestPosAccessPolicy::allows() {
    QFETCH(QString, level);
    QFETCH(QString, flag);
    QFETCH(bool, allowed);

    QCOMPARE(PosAccessPolicy::allows(level, flag), allowed);
}

// A flag grants by matching a whole word, with outer blanks trimmed and case ignored. The word yes
// passes with a space before it and a tab after it, but y and sim! fail, so neither a prefix nor a
// longer text is enough.
void TestPosAccessPolicy::enabled_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("grants");

    QTest::newRow("1") << "1" << true;
    QTest::newRow("true in capitals") << "TRUE" << true;
    QTest::newRow("Sim") << "Sim" << true;
    QTest::newRow("yes with blanks") << " yes\t" << true;
    QTest::newRow("s") << "s" << true;
    QTest::newRow("S") << "S" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("blank") << "" << false;
    QTest::newRow("nao") << "nao" << false;
    QTest::newRow("y is not yes") << "y" << false;
    QTest::newRow("sim followed by other text") << "sim!" << false;
    QTest::newRow("2 is not 1") << "2" << false;
}

void TestPosAccessPolicy::enabled() {
    QFETCH(QString, flag);
    QFETCH(bool, grants);

    QCOMPARE(PosAccessPolicy::enabled(flag), grants);
}

QTEST_MAIN(TestPosAccessPolicy)
#include "tst_pos_access_policy.moc"
