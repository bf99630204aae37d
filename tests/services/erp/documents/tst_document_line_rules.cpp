/*
 * Checks the rules that stand between a document's line editor and the back office: which numbers
 * are accepted, which fields each action sends, and which answers count as a confirmation. Most
 * cases call static functions of DocumentLineRules, DocumentCommands and DocumentPayment with rows
 * built by hand. The last test runs the close, cancel and payment steps of DocumentSession with a
 * fake Execute that records each call and then answers or throws. An outcome can therefore be
 * judged together with the action and the fields that were sent.
 */
#include <QTest>
#include <memory>
#include <utility>

#include "services/base/format_exception.h"
#include "services/erp/documents/document_commands.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/documents/document_session.h"
#include "services/norvane_exception.h"

#include "row_literal.h"
#include "wait_for.h"

// Needed for the table columns below, which hold rows, lists of rows and, for the failure texts,
// exception pointers.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

using TestSupport::rowOf;

// Gives the keys in the order the row holds them, so a comparison checks which fields are sent,
// that there are no extra ones, and their order.
QStringList keysOf(const Row& row) {
    QStringList keys;
    for (const Row::Field& field : row)
        keys.append(field.first);
    return keys;
}

// The VAT codes known to the editor in these tests. RED is found in it, while XX and OLD are used
// below as codes it lacks.
const QList<LookupValue> kVat = {{QStringLiteral("NOR"), QStringLiteral("Normal 23%")},
                                 {QStringLiteral("RED"), QStringLiteral("Reduzida 6%")}};

}  // namespace

// The rules of the document's line editing and commands: the number checks, what each
// line action sends, and the answers that confirm a creation, a close and a payment.
class TestDocumentLineRules : public QObject {
    Q_OBJECT

private slots:
    void numberRules_data();
    void numberRules();
    void saveError_data();
    void saveError();
    void saveFields();
    void creationConfirmed_data();
    void creationConfirmed();
    void inlineAndPickedInputs();
    void localLines();
    void dialogChoices();
    void commandConfirmations_data();
    void commandConfirmations();
    void commandInputs();
    void writeFailureText_data();
    void writeFailureText();
    void sessionSteps_data();
    void sessionSteps();
};

// The two figures in the message are the largest count of integer digits and of decimals. Rows
// come in pairs around a limit, so a change of limit shows up on one side.
void TestDocumentLineRules::numberRules_data() {
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");  // "" for none
    // Zero is well formed, so it gets its own message instead of the one about digits.
    QTest::newRow("quantity 0") << "Quantidade" << "0" << "O valor deve ser diferente de zero";
    QTest::newRow("quantity 1,5") << "Quantidade" << "1,5" << "";
    QTest::newRow("quantity of 8 integer digits") << "Quantidade" << "12345678" << "Número inválido (máx. 7,3 dígitos)";
    QTest::newRow("quantity 1.2345") << "Quantidade" << "1.2345" << "Número inválido (máx. 7,3 dígitos)";
    // Blanks count as no value, and a quantity must be given; an empty discount further down is
    // accepted.
    QTest::newRow("quantity empty") << "Quantidade" << " " << "Obrigatório";
    QTest::newRow("price empty") << "Preco" << "" << "Obrigatório";
    QTest::newRow("price with 10 decimals") << "Preco" << "1,0123456789" << "";
    QTest::newRow("price with 11 decimals") << "Preco" << "1,01234567891" << "Número inválido (máx. 11,10 dígitos)";
    // Read as 1234,5 this would fit the limits, so it is the grouping point that is refused. The
    // reader of form numbers does accept such text, which makes this check the stricter of the
    // two.
    QTest::newRow("price grouped is refused") << "Preco" << "1.234,5" << "Número inválido (máx. 11,10 dígitos)";
    QTest::newRow("discount 100") << "Desconto" << "100" << "";
    // 100,01 has three integer digits and two decimals, so it passes the format and fails the
    // range. 1000 has four integer digits and already fails the format, which shows that the
    // format is checked first.
    QTest::newRow("discount 100,01") << "Desconto" << "100,01" << "A percentagem deve estar entre 0 e 100";
    QTest::newRow("discount 1000") << "Desconto" << "1000" << "Número inválido (máx. 3,2 dígitos)";
    QTest::newRow("discount empty") << "Desconto" << "" << "";
    // The minus sign is allowed by the format, so the range check is what refuses the value. A
    // leading plus, in the next row, does not pass the format.
    QTest::newRow("discount -5") << "Desconto" << "-5" << "A percentagem deve estar entre 0 e 100";
    QTest::newRow("leading plus") << "Preco" << "+5" << "Número inválido (máx. 11,10 dígitos)";
    QTest::newRow("exponent") << "Quantidade" << "1e3" << "Número inválido (máx. 7,3 dígitos)";
}

void TestDocumentLineRules::numberRules() {
    QFETCH(QString, rule);
    QFETCH(QString, value);
    QFETCH(QString, error);
    const auto& rules = DocumentLineRules::numberRules();
    // Rules are found by name, so their order in the list does not matter. The QVERIFY after it
    // stops the test before an end iterator could be dereferenced.
    const auto found = std::find_if(rules.cbegin(), rules.cend(),
                                    [&rule](const DocumentLineRules::NumberRule& r) { return r.name == rule; });
    QVERIFY(found != rules.cend());
    // No error is an empty optional, which value_or turns into the empty text used in the table.
    QCOMPARE(found->error(value).value_or(QString()), error);
}

void TestDocumentLineRules::saveError_data() {
    QTest::addColumn<Row>("line");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("error");
    // The valid line that the cases copy and spoil in one field each, so an error can come from
    // that field alone. It has no Desconto, which shows that a discount may be missing.
    const Row good = rowOf({{"Referencia", "ART001"}, {"Quantidade", "1"}, {"Preco", "2"}, {"Numero_Linha_Documento", "4"}});
    QTest::newRow("a good creation") << good << true << "";
    QTest::newRow("a good change") << good << false << "";
    Row noReference = good;
    noReference.insert(QStringLiteral("Referencia"), QStringLiteral(" "));
    QTest::newRow("no reference") << noReference << true << "Selecione um produto/serviço.";
    Row zero = good;
    zero.insert(QStringLiteral("Quantidade"), QStringLiteral("0"));
    // The text of the number rule is passed on with the name of the field in front of it.
    QTest::newRow("quantity 0") << zero << true << "Quantidade: O valor deve ser diferente de zero";
    Row noPrice = good;
    noPrice.insert(QStringLiteral("Preco"), QString());
    QTest::newRow("price empty") << noPrice << true << "Preco: Obrigatório";
    Row noId = good;
    // The identifier is blank, not absent, and still counts as missing. It matters for a change
    // only: the same line is accepted as a creation two rows below.
    noId.insert(QStringLiteral("Numero_Linha_Documento"), QStringLiteral(" "));
    QTest::newRow("a change without an identifier")
        << noId << false << "Não é possível alterar: falta o identificador Numero_Linha_Documento.";
    QTest::newRow("a creation needs no identifier") << noId << true << "";
}

void TestDocumentLineRules::saveError() {
    QFETCH(Row, line);
    QFETCH(bool, create);
    // QTEST compares with the named column of the current row, so that column needs no QFETCH.
    QTEST(DocumentLineRules::saveError(line, create).value_or(QString()), "error");
}

void TestDocumentLineRules::saveFields() {
    // Each field here has a purpose: the identifier and the quantity are padded, the numbers use a
    // comma, and Lote and Total_Linha tell a creation from a change.
    const Row line = rowOf({{"Numero_Linha_Documento", " 4 "}, {"Referencia", "ART001"}, {"Quantidade", " 1,5 "},
                          {"Preco", "2,25"}, {"Desconto", ""}, {"IVA", "NOR"}, {"Lote", "L1"}, {"Total_Linha", "3"}});
    const Row created = DocumentLineRules::saveFields(QStringLiteral("7"), line, true);
    // A creation leaves out the identifier, since the line does not have one in the back office
    // yet, and passes Lote and Total_Linha along. The document number goes first.
    QCOMPARE(keysOf(created), (QStringList{"Documento", "Referencia", "Quantidade", "Preco", "Desconto", "IVA", "Lote",
                                           "Total_Linha"}));
    // The amount is trimmed and its comma becomes a point: " 1,5 " is sent as "1.5".
    QCOMPARE(created.value(u"Quantidade"), QStringLiteral("1.5"));
    QCOMPARE(created.value(u"Preco"), QStringLiteral("2.25"));
    const Row changed = DocumentLineRules::saveFields(QStringLiteral("7"), line, false);
    // A change carries the identifier but not Lote or Total_Linha, so values in those two fields
    // do not reach the back office this way.
    QCOMPARE(keysOf(changed),
             (QStringList{"Documento", "Numero_Linha_Documento", "Referencia", "Quantidade", "Preco", "Desconto", "IVA"}));
    QCOMPARE(changed.value(u"Numero_Linha_Documento"), QStringLiteral(" 4 "));  // the line's own value wins
    // A deletion sends the document number followed by the fields of the line. Without an
    // identifier there is nothing to name the line by, and deleteError must say so before anything
    // is sent.
    const Row removed = DocumentLineRules::deleteFields(QStringLiteral("7"), rowOf({{"Numero_Linha_Documento", "4"}, {"Referencia", "A"}}));
    QCOMPARE(keysOf(removed), (QStringList{"Documento", "Numero_Linha_Documento", "Referencia"}));
    QCOMPARE(DocumentLineRules::deleteError(rowOf({{"Referencia", "A"}})).value_or(QString()),
             QStringLiteral("Não é possível eliminar: falta o identificador Numero_Linha_Documento."));
}

void TestDocumentLineRules::creationConfirmed_data() {
    QTest::addColumn<QList<Row>>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed: a positive identifier") << QList<Row>{rowOf({{"Numero_Linha_Documento", "12"}})} << true;
    // The identifier may stand in any row of the answer and is trimmed before it is read, so
    // looking at the first row alone would miss this confirmation.
    QTest::newRow("confirmed in a later row")
        << QList<Row>{rowOf({{"Documento", "7"}}), rowOf({{"Numero_Linha_Documento", " 3 "}})} << true;
    // An identifier must be above zero. A reply with 0, with other fields or with no rows arrived
    // without an error but does not prove that a line was created.
    QTest::newRow("not confirmed: identifier 0") << QList<Row>{rowOf({{"Numero_Linha_Documento", "0"}})} << false;
    QTest::newRow("not confirmed: no identifier") << QList<Row>{rowOf({{"Documento", "7"}})} << false;
    QTest::newRow("not confirmed: no rows") << QList<Row>{} << false;
    QTest::newRow("not confirmed: not a number") << QList<Row>{rowOf({{"Numero_Linha_Documento", "x"}})} << false;
}

void TestDocumentLineRules::creationConfirmed() {
    QFETCH(QList<Row>, answer);
    QTEST(DocumentLineRules::creationConfirmed(answer), "confirmed");
}

void TestDocumentLineRules::inlineAndPickedInputs() {
    // Turns the inputs of the entry row, named with the prefix Linha, into the fields of a line.
    // LinhaEAN has no counterpart in the result, and Desconto is present although no input gave
    // it.
    const Row line = DocumentLineRules::inlineLine(rowOf({{"LinhaEAN", "560"}, {"LinhaProduto", " ART001 "},
                                                        {"LinhaDescricao", "Café"}, {"LinhaQuantidade", " "},
                                                        {"LinhaPreco", "1,20"}, {"LinhaIVA", "NOR"}}));
    QCOMPARE(keysOf(line), (QStringList{"Referencia", "Descricao", "Quantidade", "Preco", "Desconto", "IVA"}));
    QCOMPARE(line.value(u"Referencia"), QStringLiteral("ART001"));
    // The blank quantity becomes 1, which lets a line be added by giving just a product and a
    // price.
    QCOMPARE(line.value(u"Quantidade"), QStringLiteral("1"));
    QCOMPARE(line.value(u"IVA"), QStringLiteral("NOR"));

    // The way back: a picked article fills the inputs. It has no Referencia, so Codigo is used
    // instead, and the blank IVA is passed over in favour of Iva.
    const Row picked = DocumentLineRules::pickedInputs(
        rowOf({{"Codigo", "C9"}, {"Nome", "Chá"}, {"Preco_Venda", "2.50"}, {"IVA", " "}, {"Iva", "RED"}}), kVat);
    QCOMPARE(picked.value(u"LinhaProduto"), QStringLiteral("C9"));
    QCOMPARE(picked.value(u"LinhaDescricao"), QStringLiteral("Chá"));
    QCOMPARE(picked.value(u"LinhaPreco"), QStringLiteral("2.50"));
    QCOMPARE(picked.value(u"LinhaIVA"), QStringLiteral("RED"));
    // XX is not among the known codes, so the input is left empty instead of showing a code that
    // the list cannot offer.
    QCOMPARE(DocumentLineRules::pickedInputs(rowOf({{"Referencia", "A"}, {"Codigo_Iva_Empresa", "XX"}}), kVat)
                 .value(u"LinhaIVA"),
             QString());
}

void TestDocumentLineRules::localLines() {
    // These lines exist in the form alone, so their numbers are given here: the first starts from
    // an empty list and the second gets 2.
    QList<Row> lines = DocumentLineRules::withLocalLine({}, rowOf({{"Referencia", "A"}}), true);
    lines = DocumentLineRules::withLocalLine(lines, rowOf({{"Referencia", "B"}}), true);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1).value(u"Linha"), QStringLiteral("2"));
    // With create false, the line with the same Linha is replaced where it stands, so the count
    // stays at 2.
    lines = DocumentLineRules::withLocalLine(lines, rowOf({{"Linha", "1"}, {"Referencia", "C"}}), false);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).value(u"Referencia"), QStringLiteral("C"));
    // No line has number 9, so the change is added at the end. It keeps its 9 and is not
    // renumbered to 3.
    lines = DocumentLineRules::withLocalLine(lines, rowOf({{"Linha", "9"}, {"Referencia", "D"}}), false);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2).value(u"Linha"), QStringLiteral("9"));
}

void TestDocumentLineRules::dialogChoices() {
    // A service has no stock, and the line's own Servico flag decides this before the article's
    // Stock flag is considered.
    QVERIFY(!DocumentLineRules::stockArticle(rowOf({{"Servico", "1"}}), {rowOf({{"Stock", "1"}})}));
    // The article rows are read together: Servico "0" in the first does not settle the matter, and
    // Stock "True" in the second makes it a stock article. In the next check Servico wins over
    // Stock within one row.
    QVERIFY(DocumentLineRules::stockArticle(rowOf({}), {rowOf({{"Servico", "0"}}), rowOf({{"Stock", "True"}})}));
    QVERIFY(!DocumentLineRules::stockArticle(rowOf({}), {rowOf({{"Servico", "true"}, {"Stock", "1"}})}));
    QVERIFY(!DocumentLineRules::stockArticle(rowOf({}), {rowOf({{"Stock", "0"}})}));

    // A line may hold a code that is no longer offered. It is put in front of the two known ones
    // so that the line's own VAT can still be shown, described by its rate: "23" becomes "IVA
    // 23,00%".
    const QList<LookupValue> missing = DocumentLineRules::vatEntries(rowOf({{"IVA", "OLD"}, {"Taxa_IVA", "23"}}), kVat);
    QCOMPARE(missing.size(), 3);
    QCOMPARE(missing.first().code, QStringLiteral("OLD"));
    QCOMPARE(missing.first().description, QStringLiteral("IVA 23,00%"));
    // Without a rate on the line there is no percentage to show, so a general text takes its
    // place.
    QCOMPARE(DocumentLineRules::vatEntries(rowOf({{"IVA", "OLD"}}), kVat).first().description,
             QStringLiteral("IVA aplicado"));
    QCOMPARE(DocumentLineRules::vatEntries(rowOf({{"IVA", "NOR"}}), kVat).size(), 2);
}

void TestDocumentLineRules::commandConfirmations_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<Row>>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("close confirmed: True") << "close" << QList<Row>{rowOf({{"Fechado", "True"}})} << true;
    // The flag is looked for in later rows too, as the first one here holds just the document
    // number.
    QTest::newRow("close confirmed: 1") << "close" << QList<Row>{rowOf({{"Documento", "7"}}), rowOf({{"Fechado", "1"}})}
                                        << true;
    QTest::newRow("close not confirmed: 0") << "close" << QList<Row>{rowOf({{"Fechado", "0"}})} << false;
    // The flag is compared untrimmed, so " 1" is no confirmation. This is stricter than the line
    // identifier above, where " 3 " is accepted.
    QTest::newRow("close not confirmed: padded") << "close" << QList<Row>{rowOf({{"Fechado", " 1"}})} << false;
    QTest::newRow("close not confirmed: no rows") << "close" << QList<Row>{} << false;
    QTest::newRow("payment confirmed") << "payment" << QList<Row>{rowOf({{"Gravado", "1"}, {"Documento", "7"}})} << true;
    // Gravado is set, but for document 8 while the test asks about 7. A payment needs both the
    // flag and the matching number.
    QTest::newRow("payment of another document")
        << "payment" << QList<Row>{rowOf({{"Gravado", "1"}, {"Documento", "8"}})} << false;
    QTest::newRow("payment not saved") << "payment" << QList<Row>{rowOf({{"Gravado", "0"}, {"Documento", "7"}})}
                                       << false;
}

void TestDocumentLineRules::commandConfirmations() {
    QFETCH(QString, action);
    QFETCH(QList<Row>, answer);
    // The number 7 is fixed here, so the payment rows of the table must use it to be confirmed.
    // Closing takes no number and looks at the flag alone.
    const bool confirmed = action == u"close" ? DocumentCommands::closeConfirmed(answer)
                                              : DocumentPayment::confirmed(answer, QStringLiteral("7"));
    QTEST(confirmed, "confirmed");
}

void TestDocumentLineRules::commandInputs() {
    // Blanks around the reason do not count towards it: the four letters that remain are not
    // accepted, and no value is returned.
    QCOMPARE(DocumentCommands::cancelReason(QStringLiteral("  abcd  ")), std::nullopt);
    QCOMPARE(DocumentCommands::cancelReason(QStringLiteral(" Erro no preço ")), QStringLiteral("Erro no preço"));
    QVERIFY(DocumentCommands::cancelConfirmed(QStringLiteral("Anulado")));
    QVERIFY(!DocumentCommands::cancelConfirmed(QStringLiteral("Aberto")));

    // A valid payment to start from. The negative amount is deliberate: an amount may be below
    // zero but, as the next cases show, not zero.
    const Row payment = rowOf({{"Pagamento_Data", "2026-03-14"}, {"Pagamento_Forma", "NU"}, {"Pagamento_Valor", "-5,5"}});
    QVERIFY(DocumentPayment::inputValid(payment));
    // Each pair spoils one field of a fresh copy, so a refusal can be traced to that field. The
    // date fails for its leading blank alone, which means it is checked as typed and not trimmed.
    for (const auto& [key, value] : {std::pair{"Pagamento_Valor", "0"}, std::pair{"Pagamento_Valor", "x"},
                                     std::pair{"Pagamento_Forma", ""}, std::pair{"Pagamento_Data", " 2026-03-14"}}) {
        Row wrong = payment;
        wrong.insert(QString::fromLatin1(key), QString::fromLatin1(value));
        // The key is printed when the check fails; without it the loop would not tell which field
        // was wrongly accepted.
        QVERIFY2(!DocumentPayment::inputValid(wrong), key);
    }
    Row deposit = payment;
    // 51 characters are too many for a deposit number, though the rest of the payment is valid.
    deposit.insert(QStringLiteral("Pagamento_Numero_Deposito"), QString(51, u'9'));
    QVERIFY(!DocumentPayment::inputValid(deposit));

    // The number and the reason passed as arguments win over the form's own values: the empty
    // Documento becomes 7, and the "x" in Motivo is replaced.
    const Row sent = DocumentCommands::fields(rowOf({{"Documento", ""}, {"Motivo", "x"}, {"Pagamento_Valor", " 5,5 "}}),
                                              QStringLiteral("Document.Cancel"), QStringLiteral("7"),
                                              QStringLiteral("Erro no preço"));
    QCOMPARE(sent.value(u"Documento"), QStringLiteral("7"));
    QCOMPARE(sent.value(u"Motivo"), QStringLiteral("Erro no preço"));
    // The amount is written as the form writes money, with a comma and two decimals, unlike the
    // point that the line fields are sent with.
    QCOMPARE(DocumentPayment::sentAmount(QStringLiteral(" 5,5 ")), QStringLiteral("5,50"));
}

// A write whose reply never came may have been carried out: its text says to look before
// repeating. One that the back office answered says what the answer was, and no more.
void TestDocumentLineRules::writeFailureText_data() {
    // The error travels as an exception pointer, the form in which a caught exception can be
    // stored and passed on without losing its type.
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("shown");
    const QString timeout = QStringLiteral("O servidor demorou a responder.");
    const QString lost = QStringLiteral("Não foi possível contactar o servidor.");
    // The codes TIMEOUT and CONNECTION are what adds the warning. All four errors pass false as
    // the third argument, so that flag cannot be what tells them apart.
    QTest::newRow("time-out: unknown")
        << std::make_exception_ptr(NorvaneException(timeout, QStringLiteral("TIMEOUT"), false))
        << timeout + DocumentCommands::unknownOutcomeWarning();
    QTest::newRow("connection lost or reply cut: unknown")
        << std::make_exception_ptr(NorvaneException(lost, QStringLiteral("CONNECTION"), false))
        << lost + DocumentCommands::unknownOutcomeWarning();
    QTest::newRow("refused by the back office: as answered")
        << std::make_exception_ptr(NorvaneException(QStringLiteral("Documento fechado."), QStringLiteral("DOCUMENT_CLOSED"), false))
        << QStringLiteral("Documento fechado.");
    // A general failure, but still an answer: the server replied, so its text stands alone without
    // the warning.
    QTest::newRow("a fault of the server: as answered")
        << std::make_exception_ptr(NorvaneException(QStringLiteral("O servidor não aceitou o pedido."), QStringLiteral("SERVICE_ERROR"), false))
        << QStringLiteral("O servidor não aceitou o pedido.");
}

void TestDocumentLineRules::writeFailureText() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, shown);
    QCOMPARE(DocumentCommands::writeFailureText(error), shown);
}

// Each write step of an open document sends its action with the number and returns what
// the back office confirmed, or throws: confirmed, not confirmed, error.
void TestDocumentLineRules::sessionSteps_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QList<Row>>("answer");
    QTest::addColumn<bool>("refused");   // the back office answers with an error
    QTest::addColumn<QString>("result"); // "done", "not confirmed", or the error's text
    // Taken from DocumentCommands instead of being written out, so the row keeps matching when the
    // wording changes.
    const QString closeNot = DocumentCommands::closeNotConfirmedText();
    QTest::newRow("close confirmed") << "close" << QList<Row>{rowOf({{"Fechado", "1"}})} << false << "done";
    // An unconfirmed close is reported by throwing this text, while an unconfirmed payment returns
    // false. Callers have to handle the two differently.
    QTest::newRow("close not confirmed") << "close" << QList<Row>{} << false << closeNot;
    QTest::newRow("close refused") << "close" << QList<Row>{} << true << "Documento bloqueado.";
    QTest::newRow("payment confirmed") << "pay" << QList<Row>{rowOf({{"Gravado", "1"}, {"Documento", "7"}})} << false
                                       << "done";
    QTest::newRow("payment not confirmed") << "pay" << QList<Row>{rowOf({{"Gravado", "0"}})} << false
                                           << "not confirmed";
    QTest::newRow("payment refused") << "pay" << QList<Row>{} << true << "Documento bloqueado.";
    // The empty answer is no failure here: the step does not judge what comes back, so a caller
    // must read the document again to know that it was cancelled.
    QTest::newRow("cancel sent: confirmed by the read back") << "cancel" << QList<Row>{} << false << "done";
    QTest::newRow("cancel refused") << "cancel" << QList<Row>{} << true << "Documento bloqueado.";
}

void TestDocumentLineRules::sessionSteps() {
    QFETCH(QString, step);
    QFETCH(QList<Row>, answer);
    QFETCH(bool, refused);
    QFETCH(QString, result);
    // Shared between the test and the lambda, so calls made through a copy of the lambda still end
    // up in the list checked below.
    auto sent = std::make_shared<QList<std::pair<QString, Row>>>();
    // A coroutine lambda keeps its captures in the lambda object and not in the coroutine's own
    // frame. The object therefore has to outlive the task, which it does as a local that lasts
    // until the test returns. The parameters are taken by value, so they live in the frame.
    const DocumentLookups::Execute execute = [sent, answer, refused](QString action, QString query,
                                                                     Row fields) -> QCoro::Task<QList<Row>> {
        fields.insert(QStringLiteral("Query"), query);
        // Recorded before the refusal is thrown, so the checks on what was sent also hold for the
        // refused cases.
        sent->append({action, fields});
        // Thrown inside the coroutine, the error is kept in the task and appears where the result
        // is awaited, which is how it reaches the catch below.
        if (refused)
            throw NorvaneException(QStringLiteral("Documento bloqueado."), QStringLiteral("LOCKED"), true);
        co_return answer;
    };
    const Row values = rowOf({{"Pagamento_Valor", "5,5"}});
    QString outcome;
    try {
        if (step == u"close") {
            TestSupport::waitFor(DocumentSession::close(execute, QStringLiteral("7"), values));
            outcome = QStringLiteral("done");
        } else if (step == u"cancel") {
            // The reason is expected to reach Motivo exactly as it is passed here.
            TestSupport::waitFor(DocumentSession::cancel(execute, QStringLiteral("7"), values, QStringLiteral("Erro")));
            outcome = QStringLiteral("done");
        } else {
            // Of the three steps, this is the one whose result is used: true means confirmed.
            outcome = TestSupport::waitFor(DocumentSession::pay(execute, QStringLiteral("7"), values))
                          ? QStringLiteral("done")
                          : QStringLiteral("not confirmed");
        }
    } catch (const NorvaneException& error) {
        // Holds the refusal from the back office as well as the text of an unconfirmed close,
        // which the table tells apart by their wording.
        outcome = error.rawMessage();
    }
    QCOMPARE(outcome, result);
    // Exactly one call: a step neither repeats a write that failed nor reads the document back by
    // itself. This also makes the first() calls below valid.
    QCOMPARE(sent->size(), 1);
    const QString action = step == u"close" ? QStringLiteral("Document.Close")
                           : step == u"cancel" ? QStringLiteral("Document.Cancel")
                                               : QStringLiteral("Document.Payment.Save");
    QCOMPARE(sent->first().first, action);
    // The document number is passed as the query for all three actions; close and cancel must
    // repeat it among the fields.
    QCOMPARE(sent->first().second.value(u"Query"), QStringLiteral("7"));
    if (step != u"pay")
        QCOMPARE(sent->first().second.value(u"Documento"), QStringLiteral("7"));
    if (step == u"cancel")
        QCOMPARE(sent->first().second.value(u"Motivo"), QStringLiteral("Erro"));
}

QTEST_GUILESS_MAIN(TestDocumentLineRules)
#include "tst_document_line_rules.moc"
