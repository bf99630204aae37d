/*
 * Checks the two texts a history entry shows: its document number and its customer. displayNumber
 * is fed the separate parts, the ticket and the raw row, and the cases fix which source wins when
 * parts are missing. displayCustomer chooses between the name, the tax number and a fixed
 * final-consumer text. Both tables use plain strings, and the entries are built anew for each
 * case.
 */
#include <QTest>

#include "pos/models/pos_history_document.h"

// Needed for the raw column, which carries a Row from the table to the slot.
Q_DECLARE_METATYPE(Row)

namespace {

// Builds an entry with the members that displayNumber is tested on; the customer members keep
// their defaults.
PosHistoryDocument document(const QString& type, const QString& series, const QString& number,
                            const QString& ticket, const Row& raw = {}) {
    // Designated initialisers must follow the order in which the struct declares its members, so
    // ticket comes first here although it is the fourth parameter.
    return PosHistoryDocument{
        .ticket = ticket, .documentType = type, .series = series, .number = number, .raw = raw};
}

}  // namespace

class TestPosHistoryDocument : public QObject {
    Q_OBJECT

private slots:
    void displayNumber_data();
    void displayNumber();
    void displayCustomer_data();
    void displayCustomer();
};

// The cases step down through the sources: series with number, then a unique id from the raw row,
// then whichever parts are left, then the ticket, and at last a fixed word.
void TestPosHistoryDocument::displayNumber_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<Row>("raw");
    QTest::addColumn<QString>("expected");

    const QString fs = QStringLiteral("FS");
    const QString a = QStringLiteral("A");
    const QString n12 = QStringLiteral("12");
    const QString t34 = QStringLiteral("34");
    // The suffix makes the unique id differ from the composed FS A/12, so a result shows which
    // source it came from. The outer blanks test the trimming.
    const Row withUnike{{QStringLiteral("uNike"), QStringLiteral(" FS A/12-XYZ ")}};

    // The ticket is filled in too, and must not appear once series and number are known.
    QTest::newRow("type, series and number") << fs << a << n12 << t34 << Row() << QStringLiteral("FS A/12");
    QTest::newRow("trimmed parts") << QStringLiteral(" FS ") << QStringLiteral(" A ")
                                   << QStringLiteral(" 12 ") << QString() << Row()
                                   << QStringLiteral("FS A/12");
    QTest::newRow("unique id ignored when series and number are known")
        << fs << a << n12 << t34 << withUnike << QStringLiteral("FS A/12");
    QTest::newRow("type alone with a ticket")
        << fs << QString() << QString() << t34 << Row() << QStringLiteral("FS Talao 34");
    QTest::newRow("type alone without a ticket")
        << fs << QString() << QString() << QString() << Row() << QStringLiteral("FS");
    QTest::newRow("only the ticket") << QString() << QString() << QString() << t34 << Row()
                                     << QStringLiteral("Talao 34");
    // If blanks counted as values, the type, series and number would hide the ticket.
    QTest::newRow("blank parts count as missing")
        << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" 34 ")
        << Row() << QStringLiteral("Talao 34");
    // The text is not left empty even when the entry has nothing to show.
    QTest::newRow("nothing at all") << QString() << QString() << QString() << QString() << Row()
                                    << QStringLiteral("Documento");
    // Half a pair is not joined with a slash; the unique id replaces the parts altogether, so the
    // type is not put in front of it again.
    QTest::newRow("series without number takes the unique id")
        << fs << a << QString() << t34 << withUnike << QStringLiteral("FS A/12-XYZ");
    QTest::newRow("number without series takes the unique id")
        << fs << QString() << n12 << t34 << withUnike << QStringLiteral("FS A/12-XYZ");
    QTest::newRow("nothing but a unique id")
        << QString() << QString() << QString() << QString() << withUnike << QStringLiteral("FS A/12-XYZ");
    // The raw row holds no usable key, so the parts at hand are joined with a blank, and the
    // ticket is left out because a number exists.
    QTest::newRow("type and number without series or unique id")
        << fs << QString() << n12 << t34 << Row{{QStringLiteral("Outro"), QStringLiteral("x")}}
        << QStringLiteral("FS 12");
    QTest::newRow("series alone") << QString() << a << QString() << QString() << Row() << QStringLiteral("A");
    QTest::newRow("number alone") << QString() << QString() << n12 << t34 << Row() << QStringLiteral("12");

    // UniqueId ranks before Documento, so UID wins although Documento stands first in the row.
    QTest::newRow("raw: exact aliases in alias order, not row order")
        << QString() << QString() << QString() << QString()
        << Row{{QStringLiteral("Documento"), QStringLiteral("DOC")},
               {QStringLiteral("UniqueId"), QStringLiteral("UID")}}
        << QStringLiteral("UID");
    QTest::newRow("raw: a blank exact alias is skipped")
        << QString() << QString() << QString() << QString()
        << Row{{QStringLiteral("uNike"), QStringLiteral("  ")},
               {QStringLiteral("Documento"), QStringLiteral("DOC")}}
        << QStringLiteral("DOC");
    // Exact names are tried over the whole row before loose ones. A single pass accepting both
    // kinds would stop at unique_id and return LOOSE.
    QTest::newRow("raw: an exact alias beats an earlier loosely named one")
        << QString() << QString() << QString() << QString()
        << Row{{QStringLiteral("unique_id"), QStringLiteral("LOOSE")},
               {QStringLiteral("Documento"), QStringLiteral("DOC")}}
        << QStringLiteral("DOC");
    // Among loose matches the row order counts, unlike among exact ones: DOCUMENTO comes first and
    // gives D1, while the alias order would give U1.
    QTest::newRow("raw: a loosely named alias in row order")
        << QString() << QString() << QString() << QString()
        << Row{{QStringLiteral("Outro"), QStringLiteral("x")},
               {QStringLiteral("DOCUMENTO"), QStringLiteral(" D1 ")},
               {QStringLiteral("unique-id"), QStringLiteral("U1")}}
        << QStringLiteral("D1");
    // Case, underscore and blank do not matter in a loose match: U_NIKE is recognised but empty,
    // so the search moves on to the key written with a blank.
    QTest::newRow("raw: a blank loosely named alias is skipped")
        << QString() << QString() << QString() << QString()
        << Row{{QStringLiteral("U_NIKE"), QString()}, {QStringLiteral("unique id"), QStringLiteral("U1")}}
        << QStringLiteral("U1");
    // The whole normalised key has to equal an alias. A substring search would return X or Y here
    // instead of reaching the ticket.
    QTest::newRow("raw: a key that only contains an alias does not count")
        << QString() << QString() << QString() << t34
        << Row{{QStringLiteral("DocumentoId"), QStringLiteral("X")},
               {QStringLiteral("uNikes"), QStringLiteral("Y")}}
        << QStringLiteral("Talao 34");
    // If the accented letter were folded to a plain o, the key would match Documento and the
    // result would be X.
    QTest::newRow("raw: accented letters are not kept by the key normalisation")
        << QString() << QString() << QString() << t34
        << Row{{QStringLiteral("D\u00f3cumento"), QStringLiteral("X")}} << QStringLiteral("Talao 34");
}

void TestPosHistoryDocument::displayNumber() {
    QFETCH(QString, type);
    QFETCH(QString, series);
    QFETCH(QString, number);
    QFETCH(QString, ticket);
    QFETCH(Row, raw);
    QFETCH(QString, expected);
    QCOMPARE(document(type, series, number, ticket, raw).displayNumber(), expected);
}

void TestPosHistoryDocument::displayCustomer_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("expected");

    const QString finalConsumer = QStringLiteral("Consumidor final");
    // Name and number both stand for an anonymous customer, so neither is shown.
    QTest::newRow("placeholder name with the final-consumer number")
        << QStringLiteral("Cliente 0") << QStringLiteral("999999990") << finalConsumer;
    QTest::newRow("empty name with a tax number gives the number")
        << QString() << QStringLiteral("501234567") << QStringLiteral("501234567");
    // The word null counts as a missing name, and the tax number is trimmed before it is shown.
    QTest::newRow("placeholder name with a tax number gives the number")
        << QStringLiteral("null") << QStringLiteral(" 501234567 ") << QStringLiteral("501234567");
    // A tax number of 0 means there is none, as do the words none and null in whatever case these
    // rows use.
    QTest::newRow("empty name with tax number 0") << QString() << QStringLiteral("0") << finalConsumer;
    QTest::newRow("empty name without tax number") << QString() << QString() << finalConsumer;
    QTest::newRow("empty name with tax number none") << QString() << QStringLiteral("None") << finalConsumer;
    QTest::newRow("empty name with tax number null")
        << QString() << QStringLiteral(" NULL ") << finalConsumer;
    // The test for 0 is made on the text, not on the numeric value; a numeric one would drop 00.
    QTest::newRow("tax number 00 is a number") << QString() << QStringLiteral("00") << QStringLiteral("00");
    // A real name wins over the tax number, even when both are filled in.
    QTest::newRow("other name trimmed")
        << QStringLiteral("  Maria Silva ") << QStringLiteral("501234567") << QStringLiteral("Maria Silva");
    // The upper-case name is replaced by the fixed spelling, so the text looks the same whichever
    // source led to it.
    QTest::newRow("final consumer name") << QStringLiteral("CONSUMIDOR FINAL") << QString() << finalConsumer;
}

void TestPosHistoryDocument::displayCustomer() {
    QFETCH(QString, name);
    QFETCH(QString, vat);
    QFETCH(QString, expected);
    // The other members keep their defaults, so the result rests on these two.
    const PosHistoryDocument entry{.customerName = name, .customerVat = vat};
    QCOMPARE(entry.displayCustomer(), expected);
}

QTEST_MAIN(TestPosHistoryDocument)
#include "tst_pos_history_document.moc"
