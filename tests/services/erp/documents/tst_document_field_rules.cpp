/*
 * Checks two kinds of function side by side: strict validators, which return an error text or no
 * value, and lenient readers, which accept more spellings and fall back to a given day or time. A
 * text can thus be refused by dateError or timeError and still set where a picker opens. Each
 * _data function fills the table for the slot it is named after, and that slot makes one
 * comparison per row. The current day and time are passed in as arguments, so no result depends on
 * the clock.
 */
#include <QTest>
#include <optional>

#include "services/erp/documents/document_field_rules.h"
#include "services/erp/documents/document_numbers.h"

// The rules of the document form's own fields: the date and time validators, where the
// pickers open, the company header as plain text and the summary's amounts.
class TestDocumentFieldRules : public QObject {
    Q_OBJECT

private slots:
    void dateError_data();
    void dateError();
    void timeError_data();
    void timeError();
    void pickerDate_data();
    void pickerDate();
    void pickerTime_data();
    void pickerTime();
    void headerLines_data();
    void headerLines();
    void shownAmount_data();
    void shownAmount();
};

namespace {

// The expected texts are compared whole, so a change of wording in the validators has to be
// repeated here.
const QString kInvalidDate = QStringLiteral("Use uma data válida (aaaa-mm-dd)");
const QString kInvalidTime = QStringLiteral("Use uma hora válida (hh:mm)");

}  // namespace

void TestDocumentFieldRules::dateError_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("error");  // "" when valid

    QTest::newRow("a valid date") << "2024-02-29" << true << "";
    // Blanks are trimmed before the date is read. A text that is blank after trimming is then
    // judged by the required flag alone: no error if optional, "Obrigatório" if required.
    QTest::newRow("blanks around a valid date") << " 2024-03-05 " << false << "";
    QTest::newRow("blank and optional") << "  " << false << "";
    QTest::newRow("blank and required") << "" << true << "Obrigatório";
    QTest::newRow("30 February") << "2024-02-30" << false << kInvalidDate;
    // The whole text must fit the pattern, with two digits each for month and day; a valid
    // beginning is not enough.
    QTest::newRow("a letter after the day") << "2024-03-05x" << false << kInvalidDate;
    QTest::newRow("a one-digit month") << "2024-3-05" << false << kInvalidDate;
    // Refused here, although pickerDate reads the same text as 5 March 2024.
    QTest::newRow("day first") << "05/03/2024" << true << kInvalidDate;
    QTest::newRow("29 February of a common year") << "2023-02-29" << true << kInvalidDate;
}

void TestDocumentFieldRules::dateError() {
    QFETCH(QString, text);
    QFETCH(bool, required);
    QFETCH(QString, error);
    QCOMPARE(DocumentFieldRules::dateError(text, required).value_or(QString()), error);
}

void TestDocumentFieldRules::timeError_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("hh:mm") << "07:30" << "";
    QTest::newRow("with seconds") << "07:30:15" << "";
    QTest::newRow("the last minute") << "23:59" << "";
    // There is no required flag for times, so a blank one is valid.
    QTest::newRow("blank") << " " << "";
    QTest::newRow("24:00") << "24:00" << kInvalidTime;
    // Hours, minutes and, when given, seconds need two digits each. pickerTime is more lenient and
    // reads "9:5".
    QTest::newRow("a one-digit hour") << "7:30" << kInvalidTime;
    QTest::newRow("60 minutes") << "10:60" << kInvalidTime;
    QTest::newRow("seconds of one digit") << "10:00:5" << kInvalidTime;
    QTest::newRow("text") << "manhã" << kInvalidTime;
}

void TestDocumentFieldRules::timeError() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(DocumentFieldRules::timeError(text).value_or(QString()), error);
}

void TestDocumentFieldRules::pickerDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    // Must equal the day that pickerDate() passes to the function, or the two fallback rows fail.
    const QDate today(2025, 6, 1);
    QTest::newRow("yyyy-MM-dd") << "2024-03-05" << QDate(2024, 3, 5);
    // The day comes first in the form with slashes, so 05/03 is 5 March and not 3 May.
    QTest::newRow("dd/MM/yyyy") << "05/03/2024" << QDate(2024, 3, 5);
    QTest::newRow("dd / MM / yyyy") << "05 / 03 / 2024" << QDate(2024, 3, 5);
    QTest::newRow("unreadable: today") << "amanhã" << today;
    // The text has the right shape but February has no day 31; it gives today instead of rolling
    // over into March.
    QTest::newRow("not a date: today") << "31/02/2024" << today;
}

void TestDocumentFieldRules::pickerDate() {
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(DocumentFieldRules::pickerDate(text, QDate(2025, 6, 1)), expected);
}

void TestDocumentFieldRules::pickerTime_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("9:5 opens on 09:05") << "9:5" << "09:05";
    // The minute comes from the 11:20 passed by the test, so "14" opens on 14:20 and not on 14:00.
    QTest::newRow("an hour alone keeps the minute of now") << "14" << "14:20";
    QTest::newRow("blank: now") << "" << "11:20";
    // One impossible part discards the whole text: the minute 10 is dropped too, and the result is
    // 11:20.
    QTest::newRow("an impossible hour: now") << "27:10" << "11:20";
}

void TestDocumentFieldRules::pickerTime() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    // timeText pads hour and minute to two digits, which turns "9:5" into the "09:05" that
    // timeError accepts.
    QCOMPARE(DocumentFieldRules::timeText(DocumentFieldRules::pickerTime(text, QTime(11, 20))), written);
}

void TestDocumentFieldRules::headerLines_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("a bold name, a br and a street")
        << "<b>Norvane, Lda.</b><br/>Rua Augusta, 100" << QStringList{"Norvane, Lda.", "Rua Augusta, 100"};
    // A closing p and a br each end a line, and the empty line between them is dropped. The
    // opening div leaves just a blank, so Lisboa stays on the line of the NIF. Tags match in
    // either case, and no-break spaces, tabs and runs of blanks become one blank.
    QTest::newRow("br in capitals with blanks, paragraphs and entities")
        << "  <p>Cafés &amp; Vinhos</p><BR >NIF&nbsp;509  999\t990<div>Lisboa</DIV>"
        << QStringList{"Cafés & Vinhos", "NIF 509 999 990 Lisboa"};
    QTest::newRow("blank lines dropped") << "<p>A</p><p> </p><tr></tr>B" << QStringList{"A", "B"};
    // Blank input gives an empty list, not a list holding one empty line.
    QTest::newRow("empty") << "   " << QStringList();
}

void TestDocumentFieldRules::headerLines() {
    QFETCH(QString, html);
    QFETCH(QStringList, lines);
    QCOMPARE(DocumentFieldRules::headerLines(html), lines);
}

void TestDocumentFieldRules::shownAmount_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // Amounts get two decimals and a no-break space between thousands, so an ordinary space in the
    // expected text would fail.
    QTest::newRow("1234,50 in the pt_PT format") << "1234,50" << QStringLiteral("1\u00A0234,50");
    QTest::newRow("a point") << "12.5" << "12,50";
    // A text that is no number is passed through, so the user still sees what is stored; a blank
    // one becomes a dash.
    QTest::newRow("unreadable as it is") << "abc" << "abc";
    QTest::newRow("empty: a dash") << " " << QStringLiteral("—");
}

void TestDocumentFieldRules::shownAmount() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(DocumentNumbers::shown(text), shown);
}

QTEST_GUILESS_MAIN(TestDocumentFieldRules)
#include "tst_document_field_rules.moc"
