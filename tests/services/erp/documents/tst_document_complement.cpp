/*
 * Drives DocumentComplement, DocumentSubRecords and DocumentPayment directly, handing them rows
 * and form records built in memory. Qt Test runs the private slots in declared order; before a
 * slot it calls the function of the same name ending in _data once, then runs the slot once for
 * each row added there. Column names and types must therefore agree between the two functions, or
 * QFETCH stops the test. Input is built by row() and document(), and no slot changes anything that
 * another slot reads.
 */
#include <QTest>

#include "services/erp/documents/document_complement.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/documents/document_sub_records.h"
#include "services/norvane_exception.h"

// addColumn and QFETCH pass Row and QList<Row> through Qt's type-erased test table, so both types
// are declared to the meta-type system. The macro has to stand at global scope, ahead of the first
// column that uses the type.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)

namespace {

// A fixed day handed to the record in place of the system date, which keeps the results the same
// on whatever day the tests run.
const QDate kToday(2025, 3, 14);
// Equals the Documento written in document() and in the confirming replies. Change one and the
// others must follow, since the confirmations compare the numbers.
const QString kNumber = QStringLiteral("10004");

// A key left out of the list stays absent from the Row, which the tax tests tell apart from a key
// present with an empty value.
Row row(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Row made;
    for (const auto& [key, value] : fields)
        made.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return made;
}

// An open document of 251,91 with the duplicate defaults, changed by `fields`.
DocumentFormRecord document(const Row& fields) {
    DocumentFormRecord record(row({{"Documento", "10004"}, {"Data_Documento", "2025-01-08"}, {"Valor_Total", "251.91"}}),
                              false, kToday);
    // The changes go in through setText after the constructor has run, so they replace the
    // starting values of those fields alone. An empty Row leaves the record as built.
    for (const Row::Field& field : fields)
        record.setText(field.first, field.second);
    return record;
}

}  // namespace

// The rules of the complementary tabs of the document form: the times of "AGORA", the tax
// table, the addresses, and the checks and confirmations of the duplicates, files and
// payments written from them.
class TestDocumentComplement : public QObject {
    Q_OBJECT

private slots:
    void deliveryNow_data();
    void deliveryNow();
    void taxCells_data();
    void taxCells();
    void taxesSplitByTheirFlag();
    void addresses();
    void duplicateChecks_data();
    void duplicateChecks();
    void duplicateConfirmation_data();
    void duplicateConfirmation();
    void fileTypes_data();
    void fileTypes();
    void fileSizeLimit();
    void fileFieldsAndConfirmation_data();
    void fileFieldsAndConfirmation();
    void paymentInput_data();
    void paymentInput();
    void paymentConfirmation_data();
    void paymentConfirmation();
    void paymentValueWrittenExactly();
    void paymentCells();
};

void TestDocumentComplement::deliveryNow_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // 09:07:30 plus five minutes is 09:12:30, and the seconds are cut off, not rounded up to
    // 09:13.
    QTest::newRow("in the morning") << QDateTime(QDate(2025, 3, 14), QTime(9, 7, 30)) << "2025-03-14" << "09:12";
    // The date is that of the instant written, so the two never disagree.
    QTest::newRow("two minutes to midnight: tomorrow") << QDateTime(QDate(2025, 3, 14), QTime(23, 58))
                                                       << "2025-03-15" << "00:03";
    // 23:56 plus five minutes passes midnight, so day, month and year roll over together.
    QTest::newRow("the last day of the year") << QDateTime(QDate(2025, 12, 31), QTime(23, 56)) << "2026-01-01" << "00:01";
    QTest::newRow("24-hour time") << QDateTime(QDate(2025, 3, 14), QTime(15, 0)) << "2025-03-14" << "15:05";
}

void TestDocumentComplement::deliveryNow() {
    QFETCH(QDateTime, now);
    QFETCH(QString, date);
    QFETCH(QString, time);
    const DocumentComplement::DeliveryTime written = DocumentComplement::deliveryNow(now);
    QCOMPARE(written.date, date);
    QCOMPARE(written.time, time);
}

void TestDocumentComplement::taxCells_data() {
    QTest::addColumn<Row>("tax");
    QTest::addColumn<QStringList>("cells");
    // The cells are name, base, rate, law, value and rounded value; the four numbers get 3, 2, 4
    // and 2 decimals. A decimal point and a decimal comma are both read, thousands are parted by a
    // no-break space, and 283,935 is padded to 283,9350.
    QTest::newRow("full row in the pt_PT format")
        << row({{"Descricao", "IVA 23%"}, {"Incidencia", "1234.5"}, {"Taxa", "23"}, {"Lei", "CIVA"},
                {"Valor", "283,935"}, {"Valor_Arredondado", "283.94"}})
        << QStringList{"IVA 23%", "1\u00a0234,500", "23,00", "CIVA", "283,9350", "283,94"};
    // The fallbacks work cell by cell: without Descricao the name comes from Impostos, a rate that
    // is no number is shown as it stands, and an absent law leaves an empty cell. With no
    // Valor_Arredondado, 12,3456 is rounded to 12,35 for the last cell.
    QTest::newRow("rounded value from the value, empty base as a dash")
        << row({{"Impostos", "Selo"}, {"Incidencia", ""}, {"Taxa", "abc"}, {"Valor", "12,3456"}})
        << QStringList{"Selo", "—", "abc", "", "12,3456", "12,35"};
    // Impostos is consulted when the key Descricao is absent, not when its value is empty. An
    // absent base or rate gives a dash too.
    QTest::newRow("a present but empty name wins over Impostos")
        << row({{"Descricao", ""}, {"Impostos", "Selo"}, {"Valor", "1"}})
        << QStringList{"", "—", "—", "", "1,0000", "1,00"};
}

void TestDocumentComplement::taxCells() {
    QFETCH(Row, tax);
    QFETCH(QStringList, cells);
    QCOMPARE(DocumentComplement::taxCells(tax), cells);
}

// The flag is compared without regard to case but is not trimmed, so "TRUE" and "1" are internal
// and " 1" is not. What is not read as true, an absent flag included, lands on the external side.
// The two calls thus share out the four taxes without overlap and keep their incoming order.
void TestDocumentComplement::taxesSplitByTheirFlag() {
    const QList<Row> taxes = {row({{"Descricao", "capitals"}, {"Interno", "TRUE"}}),
                              row({{"Descricao", "blank before"}, {"Interno", " 1"}}),
                              row({{"Descricao", "missing"}}),
                              row({{"Descricao", "one"}, {"Interno", "1"}})};
    QStringList internal, external;
    for (const Row& tax : DocumentComplement::taxesOf(taxes, true))
        internal.append(tax.value(u"Descricao"));
    for (const Row& tax : DocumentComplement::taxesOf(taxes, false))
        external.append(tax.value(u"Descricao"));
    QCOMPARE(internal, (QStringList{"capitals", "one"}));
    QCOMPARE(external, (QStringList{"blank before", "missing"}));
}

void TestDocumentComplement::addresses() {
    // Rows one and three carry the same code under different keys, Codigo_Morada with Morada1 and
    // Codigo with Morada. Three rows shrink to one entry: the second has no street and the third
    // replaces the first.
    const QList<Row> rows = {row({{"Codigo_Morada", "1"}, {"Descricao", "Sede"}, {"Morada1", "Rua Augusta, 100"},
                                  {"Codigo_Postal", "1100-053"}, {"Localidade", "Lisboa"}}),
                             row({{"Codigo_Morada", "2"}, {"Descricao", "Sem rua"}}),
                             row({{"Codigo", "1"}, {"Morada", "Rua Nova"}})};
    const auto parts = DocumentComplement::mapAddressParts(rows);
    QCOMPARE(parts.size(), 1);  // a row without a street gives no map address
    QCOMPARE(parts.first().first, QStringLiteral("1"));
    QCOMPARE(parts.first().second.first(), QStringLiteral("Rua Nova"));  // the later row of a code wins

    // The lookup trims the codes and ignores their case, so "abc2" finds " Abc2 ".
    const QList<LookupValue> addresses = {{"1", "Sede"}, {" Abc2 ", "Armazém"}};
    QCOMPARE(DocumentComplement::addressSummary(addresses, QStringLiteral("abc2")), QStringLiteral("Armazém"));
    // Without a match the code itself comes back, trimmed and in lower case: " ABC " gives "abc".
    QCOMPARE(DocumentComplement::addressSummary(addresses, QStringLiteral(" ABC ")), QStringLiteral("abc"));
    QCOMPARE(DocumentComplement::addressSummary(addresses, QString()), QString());
    // With no time the date stands alone, with no separator left behind it.
    QCOMPARE(DocumentComplement::dateTimeSummary(QStringLiteral("2025-03-14"), QString()), QStringLiteral("2025-03-14"));
}

void TestDocumentComplement::duplicateChecks_data() {
    QTest::addColumn<Row>("fields");
    QTest::addColumn<QString>("error");
    const QString quantity = QStringLiteral("Indique uma quantidade inteira entre 0 e 32767.");
    // The other rows change one or two fields on top of defaults that pass, so an error can come
    // from nothing but the changed fields.
    QTest::newRow("defaults pass") << Row() << QString();
    // A quantity of 0 ends the check early. With a larger quantity the unreadable date and the
    // zero value would each be refused.
    QTest::newRow("0 skips the other checks")
        << row({{"Duplicata_Quantidade", "0"}, {"Duplicata_Inicio", "x"}, {"Duplicata_Valor", "0"}}) << QString();
    // 32768 is the first integer above the range and -1 the first below it; 2.5 is refused rather
    // than cut down to 2.
    QTest::newRow("32768") << row({{"Duplicata_Quantidade", "32768"}}) << quantity;
    QTest::newRow("-1") << row({{"Duplicata_Quantidade", "-1"}}) << quantity;
    QTest::newRow("2.5") << row({{"Duplicata_Quantidade", "2.5"}}) << quantity;
    // The start date is checked before the spacing, and checking stops at the first error, so one
    // message is given at a time.
    QTest::newRow("only the date text for two faults")
        << row({{"Duplicata_Inicio", "2025-02-30"}, {"Duplicata_Espacamento", "0"}})
        << "Indique uma data de início válida (AAAA-MM-DD).";
    // The date is not trimmed here, which is stricter than DocumentFieldRules::dateError, where
    // blanks around a date are accepted.
    QTest::newRow("a blank after the date") << row({{"Duplicata_Inicio", "2025-02-03 "}})
                                            << "Indique uma data de início válida (AAAA-MM-DD).";
    QTest::newRow("spacing 0") << row({{"Duplicata_Espacamento", "0"}})
                               << "Espaçamento dias: indique um inteiro entre 1 e 32767.";
    // Protest days start at 0 but spacing days at 1, so the two checks cannot share one lower
    // bound.
    QTest::newRow("protest 0 passes") << row({{"Duplicata_Protesto", "0"}}) << QString();
    QTest::newRow("protest -1") << row({{"Duplicata_Protesto", "-1"}})
                                << "Protesto dias: indique um inteiro entre 0 e 32767.";
    QTest::newRow("0,99") << row({{"Duplicata_Valor", "0,99"}})
                          << "Indique o valor total das duplicatas (mínimo 1,00).";
    // The ceiling is the Valor_Total of 251.91 set in document(), and it is inclusive: one cent
    // more fails, the exact total in the next row passes. The typed comma and the stored point are
    // both read as decimal marks.
    QTest::newRow("above the total") << row({{"Duplicata_Valor", "251,92"}})
                                     << "Indique um valor igual ou inferior ao total do documento.";
    QTest::newRow("equal to the total") << row({{"Duplicata_Valor", "251,91"}}) << QString();
}

void TestDocumentComplement::duplicateChecks() {
    QFETCH(Row, fields);
    QFETCH(QString, error);
    const DocumentFormRecord record = document(fields);
    // duplicateError returns no value when the fields pass; value_or turns that into the empty
    // string that the passing rows hold in their error column.
    QCOMPARE(DocumentSubRecords::duplicateError(record).value_or(QString()), error);
}

void TestDocumentComplement::duplicateConfirmation_data() {
    QTest::addColumn<QList<Row>>("reply");
    QTest::addColumn<bool>("confirmed");
    // Both fields count: the number must be that of the document asked for, and the created count
    // must match the 3 passed by the test. Creating 2 of 3 is therefore as unconfirmed as a reply
    // with no rows.
    QTest::newRow("confirmed") << QList<Row>{row({{"Documento", "10004"}, {"Quantidade_Criada", "3"}})} << true;
    QTest::newRow("fewer created than requested")
        << QList<Row>{row({{"Documento", "10004"}, {"Quantidade_Criada", "2"}})} << false;
    QTest::newRow("another document") << QList<Row>{row({{"Documento", "10005"}, {"Quantidade_Criada", "3"}})}
                                      << false;
    QTest::newRow("no rows") << QList<Row>() << false;
}

void TestDocumentComplement::duplicateConfirmation() {
    QFETCH(QList<Row>, reply);
    QFETCH(bool, confirmed);
    try {
        // Success is silent and failure throws, so each path needs its own check: the QVERIFY
        // after the call catches a wrong success, the one in the handler a wrong refusal.
        DocumentSubRecords::requireDuplicatesConfirmed(reply, kNumber, 3);
        QVERIFY(confirmed);
    } catch (const NorvaneException& error) {
        QVERIFY(!confirmed);
        QCOMPARE(error.code(), QStringLiteral("SERVICE_ERROR"));
        // The exception is raised on the client from a reply that did arrive, hence fromServer()
        // is false. Comparing just the start of the message leaves room for further text after it.
        QVERIFY(!error.fromServer());
        QVERIFY(error.rawMessage().startsWith(QStringLiteral("O servidor não confirmou a alteração das duplicatas.")));
    }
}

void TestDocumentComplement::fileTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // The suffix after the last point goes in lower case behind "application/", so "dados.tar.gz"
    // yields "gz" and not "tar.gz". With no point, or nothing after it, the generic
    // application/octet-stream is used.
    QTest::newRow("capitals") << "Relatorio.PDF" << "application/pdf";
    QTest::newRow("the last point") << "dados.tar.gz" << "application/gz";
    QTest::newRow("no point") << "LEIAME" << "application/octet-stream";
    QTest::newRow("point at the end") << "nota." << "application/octet-stream";
}

void TestDocumentComplement::fileTypes() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QCOMPARE(DocumentSubRecords::fileType(name), type);
}

void TestDocumentComplement::fileSizeLimit() {
    // No value means that the size is accepted. An empty file passes, and so does one of exactly
    // maxFileBytes; a single byte more is refused.
    QVERIFY(!DocumentSubRecords::fileSizeError(0));
    QVERIFY(!DocumentSubRecords::fileSizeError(DocumentSubRecords::maxFileBytes));
    QCOMPARE(DocumentSubRecords::fileSizeError(DocumentSubRecords::maxFileBytes + 1).value_or(QString()),
             QStringLiteral("O ficheiro tem mais de 20 MB e não pode ser anexado."));
}

void TestDocumentComplement::fileFieldsAndConfirmation_data() {
    QTest::addColumn<QList<Row>>("reply");
    QTest::addColumn<bool>("confirmed");
    // The check is given the reply but not the name that was sent, so a Ficheiro that is not blank
    // is enough. Blanks alone count as no name.
    QTest::newRow("confirmed") << QList<Row>{row({{"Ficheiro", "nota.txt"}})} << true;
    QTest::newRow("blank name") << QList<Row>{row({{"Ficheiro", "  "}})} << false;
    QTest::newRow("no rows") << QList<Row>() << false;
}

void TestDocumentComplement::fileFieldsAndConfirmation() {
    QFETCH(QList<Row>, reply);
    QFETCH(bool, confirmed);
    const Row fields = DocumentSubRecords::fileFields(kNumber, QStringLiteral(" nota.txt "), QStringLiteral("application/txt"),
                                                      QStringLiteral(" Nota "), QByteArray("ab"));
    // Comparing keys() pins the order of the fields as well as their names, so a field added or
    // moved in fileFields has to be reflected here.
    QCOMPARE(fields.keys(), (QStringList{"Documento", "Ficheiro_Nome", "Ficheiro_Tipo", "Ficheiro_Descricao",
                                         "Ficheiro_Tamanho", "Ficheiro_Conteudo"}));
    QCOMPARE(fields.value(u"Ficheiro_Nome"), QStringLiteral("nota.txt"));
    // 2 is the count of raw bytes in "ab", taken before encoding; the Base64 text "YWI=" has four
    // characters.
    QCOMPARE(fields.value(u"Ficheiro_Tamanho"), QStringLiteral("2"));
    QCOMPARE(fields.value(u"Ficheiro_Conteudo"), QStringLiteral("YWI="));
    // The flag drops to false in the handler alone, so one comparison after the try block covers
    // both outcomes.
    bool passed = true;
    try {
        DocumentSubRecords::requireFileConfirmed(reply);
    } catch (const NorvaneException& error) {
        passed = false;
        QCOMPARE(error.rawMessage(), QStringLiteral("O servidor não confirmou o ficheiro. Atualize a lista antes de repetir."));
    }
    QCOMPARE(passed, confirmed);
}

void TestDocumentComplement::paymentInput_data() {
    QTest::addColumn<Row>("fields");
    QTest::addColumn<bool>("valid");
    // A complete valid payment. with() copies it and sets one field, so a refused row points to
    // its own cause. The lambda holds it by reference, which works because both live in this
    // function.
    const Row good = row({{"Pagamento_Data", "2025-03-14"}, {"Pagamento_Forma", "NU"}, {"Pagamento_Valor", "10,50"}});
    const auto with = [&good](const char* key, const char* value) {
        Row changed = good;
        changed.insert(QString::fromUtf8(key), QString::fromUtf8(value));
        return changed;
    };
    QTest::newRow("valid") << good << true;
    // The sign is not checked, just whether the amount is zero: -10,5 passes, while "0" and "0,00"
    // are both refused.
    QTest::newRow("negative amount") << with("Pagamento_Valor", "-10,5") << true;
    QTest::newRow("zero") << with("Pagamento_Valor", "0") << false;
    QTest::newRow("0,00") << with("Pagamento_Valor", "0,00") << false;
    QTest::newRow("unreadable") << with("Pagamento_Valor", "abc") << false;
    QTest::newRow("no method") << with("Pagamento_Forma", "") << false;
    // The text has to name a day that exists, and it is not trimmed: one leading blank is enough
    // to refuse a good date.
    QTest::newRow("no such day") << with("Pagamento_Data", "2024-02-30") << false;
    QTest::newRow("empty date") << with("Pagamento_Data", "") << false;
    QTest::newRow("blank before the date") << with("Pagamento_Data", " 2025-03-14") << false;
    // The temporary QByteArray lives until the end of the statement, and with() copies its bytes
    // into a QString before that, so constData() stays valid. Fifty characters is the longest
    // deposit number accepted; leaving the field out passes too, as the first row shows.
    QTest::newRow("deposit of 50") << with("Pagamento_Numero_Deposito", QByteArray(50, 'x').constData()) << true;
    QTest::newRow("deposit of 51") << with("Pagamento_Numero_Deposito", QByteArray(51, 'x').constData()) << false;
    // The length is measured after trimming: 52 characters come down to 50.
    QTest::newRow("blanks around 50") << with("Pagamento_Numero_Deposito", (" " + QByteArray(50, 'x') + " ").constData())
                                      << true;
}

void TestDocumentComplement::paymentInput() {
    QFETCH(Row, fields);
    QFETCH(bool, valid);
    QCOMPARE(DocumentPayment::inputValid(document(fields)), valid);
}

void TestDocumentComplement::paymentConfirmation_data() {
    QTest::addColumn<QList<Row>>("reply");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << QList<Row>{row({{"Documento", "10004"}, {"Gravado", "1"}})} << true;
    QTest::newRow("not saved") << QList<Row>{row({{"Documento", "10004"}, {"Gravado", "0"}})} << false;
    QTest::newRow("another document") << QList<Row>{row({{"Documento", "10005"}, {"Gravado", "1"}})} << false;
    // Gravado must be the text "1". The tax flag Interno is looser and takes "TRUE" as well.
    QTest::newRow("true is not 1") << QList<Row>{row({{"Documento", "10004"}, {"Gravado", "true"}})} << false;
    QTest::newRow("no rows") << QList<Row>() << false;
}

void TestDocumentComplement::paymentConfirmation() {
    QFETCH(QList<Row>, reply);
    QFETCH(bool, confirmed);
    // The answer is a plain bool, where the duplicate and file confirmations throw, so a caller
    // has to test the result itself.
    QCOMPARE(DocumentPayment::confirmed(reply, kNumber), confirmed);
}

void TestDocumentComplement::paymentValueWrittenExactly() {
    // The outer blanks and the thousands point are removed and the decimal comma stays, so the
    // amount goes out as "1234,56" and not with a decimal point.
    const Row fields = DocumentPayment::fields(document(row({{"Pagamento_Valor", " 1.234,56 "}})));
    QCOMPARE(fields.value(u"Documento"), kNumber);
    QCOMPARE(fields.value(u"Pagamento_Valor"), QStringLiteral("1234,56"));
}

void TestDocumentComplement::paymentCells() {
    const QList<LookupValue> methods = {{"NU", "Numerário"}, {"MB", "Multibanco"}};
    // Method codes are matched without regard to case, so "mb" finds Multibanco. mid(0, 2) keeps
    // the remaining cells out of the comparison.
    QCOMPARE(DocumentPayment::cells(row({{"Tipo_Pagamento", "mb"}, {"Valor", "10,00"}}), methods).mid(0, 2),
             (QStringList{"Multibanco", "10,00"}));
    // An unknown method code is replaced by a fixed text, whereas addressSummary falls back to the
    // code.
    QCOMPARE(DocumentPayment::cells(row({{"Tipo_Pagamento", "XX"}}), methods).first(), QStringLiteral("Sem descrição"));
    // Case is forgiven but blanks are not: " NU" is not trimmed and so misses "NU".
    QCOMPARE(DocumentPayment::cells(row({{"Tipo_Pagamento", " NU"}}), methods).first(), QStringLiteral("Sem descrição"));
}

// Generates a main() with a QCoreApplication, so the tests need no display. The .moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file; without it the program does
// not link.
QTEST_GUILESS_MAIN(TestDocumentComplement)
#include "tst_document_complement.moc"
