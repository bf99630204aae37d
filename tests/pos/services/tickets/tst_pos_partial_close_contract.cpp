/*
 * Checks the contract of the POS.PartialClose request in both directions, without a network. For
 * the request, each row applies a change to baseValues(), builds the envelope and compares either
 * the elements read back from the XML or the error thrown. For the answer, parseAck must give the
 * issued ticket or a format error. Errors are turned into text with a prefix, so that good and
 * refused rows can share one comparison. The expected lists are ordered, so a moved element fails
 * just as a missing one does.
 */
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <limits>

#include "pos/models/global_data.h"
#include "pos/models/pos_money.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/tickets/pos_partial_close_contract.h"
#include "pos_test_support.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "services/norvane_service.h"

namespace {

using Change = std::function<void(PosPartialCloseValues&)>;

using TestSupport::partialCloseLine;

// A complete and valid request, from which each row departs by its own change. The type is FS
// although the credit-note references are filled in, so a row can turn it into a credit note by
// changing the type alone. The payments, 2,10 and 1.00, add up to the amount of 3,10.
PosPartialCloseValues baseValues() {
    PosPartialCloseValues v;
    v.amount = QStringLiteral("3,10");
    v.tag = QStringLiteral("split-1");
    v.taxId = QStringLiteral("123456789");
    v.documentType = QStringLiteral("FS");
    v.email = QStringLiteral("ana@example.pt");
    // The arguments are the line number, the document line number, the reference and the quantity.
    // The second reference has blanks and an & to show that it is escaped but not trimmed.
    v.lines = {partialCloseLine(QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("CAF01"), QStringLiteral("1,5")),
               partialCloseLine(QStringLiteral("2"), QStringLiteral("12"), QStringLiteral(" TOS&01 "), QStringLiteral("0,5"))};
    v.table = QStringLiteral("7");
    v.name = QStringLiteral("Ana & <Rui>");
    v.originalNumber = QStringLiteral("300");
    v.originalType = QStringLiteral("VB");
    v.paymentType = QStringLiteral("N");
    // One amount has a decimal comma and the other a decimal point; both forms must be read. The
    // names of the payment types do not appear among the expected elements.
    v.payments = {
        PosInvoicePaymentPart{QStringLiteral("N"), QStringLiteral("Numerário"), QStringLiteral("2,10")},
        PosInvoicePaymentPart{QStringLiteral("V"), QStringLiteral("Visa"), QStringLiteral("1.00")}};
    v.reason = QStringLiteral("Devolução");
    v.originalSeries = QStringLiteral("A");
    v.series = QStringLiteral("B");
    v.ticket = QStringLiteral("2001");
    return v;
}

GlobalData data() {
    GlobalData d;
    // The & in the session id is there for the escaping check in envelopeForm().
    d.companyCode = QStringLiteral("x");
    d.sessionId = QStringLiteral("s&1");
    return d;
}

// The elements inside <xml>, each as "path=text", where the path names the containers
// below <xml> ("Linhas/Linha/Quantity=1.500").
QStringList xmlChildren(const QString& envelope) {
    // Reading with a real XML parser resolves the entities, so the expected lists hold plain text
    // such as "Ana & <Rui>". It also means that escaping itself must be checked on the raw
    // envelope, as envelopeForm() does.
    QXmlStreamReader reader(envelope);
    QStringList out;
    QStringList path;
    bool inside = false;
    QString text;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // The xml element is a marker and does not go on the path, so the names start directly
            // below it.
            if (reader.name() == u"xml") {
                inside = true;
                continue;
            }
            if (inside) {
                // For a quantity the path grows to Linhas, Linha, Quantity. At its end tag the
                // last name is taken off, and the two left form the prefix "Linhas/Linha/".
                path.append(reader.name().toString());
                text.clear();
            }
        } else if (token == QXmlStreamReader::Characters && inside) {
            // The reader may deliver one text in several pieces, so they are joined until the end
            // tag.
            text += reader.text();
        } else if (token == QXmlStreamReader::EndElement && inside) {
            if (reader.name() == u"xml") {
                inside = false;
                continue;
            }
            const QString name = path.takeLast();
            // Containers have no text of their own and are left out. An empty container would
            // therefore not show up in the list.
            if (name != u"Linhas" && name != u"Linha" && name != u"Pagamentos" && name != u"Pagamento") {
                out.append((path.isEmpty() ? QString() : path.join(u'/') + u'/') + name + u'=' + text);
            }
            // Keeps the text of a finished child from being counted towards its parent.
            text.clear();
        }
    }
    // A parse error becomes an entry of its own, so broken XML fails the comparison even when the
    // elements before it were right.
    if (reader.hasError()) {
        out.append(QStringLiteral("error: ") + reader.errorString());
    }
    return out;
}

// The elements from "Amount" on.
QStringList tailOf(const QStringList& children) {
    for (qsizetype i = 0; i < children.size(); ++i) {
        // Payment amounts do not match here, because their entries start with
        // "Pagamentos/Pagamento/".
        if (children[i].startsWith(u"Amount=")) {
            return children.mid(i);
        }
    }
    // Without an amount the whole list comes back, so the failed comparison shows what was really
    // there.
    return children;
}

// Gives an empty text when nothing is thrown. Exceptions of other types pass through and fail the
// test.
QString errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const PosArgumentError& e) {
        return QStringLiteral("argument %1=%2: %3").arg(e.name(), e.value(), e.message());
    } catch (const FormatException& e) {
        return QStringLiteral("format: ") + e.message();
    }
    return QString();
}

const QString kLineError =
    QStringLiteral("Cada linha parcial exige Numero_Linha, Numero_Linha_Documento e quantidade positiva.");

QStringList standardLines() {
    // Quantities are written with a point and three decimals, so the 1,5 of baseValues() is
    // expected as 1.500.
    return {QStringLiteral("Linhas/Linha/Numero_Linha=1"),
            QStringLiteral("Linhas/Linha/Numero_Linha_Documento=11"),
            QStringLiteral("Linhas/Linha/Reference=CAF01"),
            QStringLiteral("Linhas/Linha/Quantity=1.500"),
            QStringLiteral("Linhas/Linha/Numero_Linha=2"),
            QStringLiteral("Linhas/Linha/Numero_Linha_Documento=12"),
            QStringLiteral("Linhas/Linha/Reference= TOS&01 "),
            QStringLiteral("Linhas/Linha/Quantity=0.500")};
}

QStringList standardPayments() {
    // Payment amounts are written with a point and two decimals: 2,10 becomes 2.10.
    return {QStringLiteral("Pagamentos/Pagamento/Payment_Type=N"),
            QStringLiteral("Pagamentos/Pagamento/Amount=2.10"),
            QStringLiteral("Pagamentos/Pagamento/Payment_Type=V"),
            QStringLiteral("Pagamentos/Pagamento/Amount=1.00")};
}

QStringList customer() {
    // The close's own amount keeps the comma it was given, unlike the payment amounts. The missing
    // phone is still sent, as an empty element.
    return {QStringLiteral("Amount=3,10"), QStringLiteral("Contribuinte=123456789"),
            QStringLiteral("Nome=Ana & <Rui>"), QStringLiteral("Telefone="),
            QStringLiteral("Email=ana@example.pt")};
}

// A reply as the back office sends it: the fields as XML held as text in the result.
QString reply(const QString& fields) {
    // The whole PosCommand element is escaped, so parseAck has to take the text out of the
    // envelope and parse it a second time.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
               "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/"
               "\"><soap:Body><MobResponse><MobResult>") +
           NorvaneService::xmlText(QStringLiteral("<PosCommand>") + fields +
                                   QStringLiteral("</PosCommand>")) +
           QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

// The lower-case letters at the start matter: one row sends the same id in capitals and expects a
// mismatch.
const QString kId = QStringLiteral("abc20261220120000123456001");

}  // namespace

// Needed for the Change column of the data tables; it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestPosPartialCloseContract : public QObject {
    Q_OBJECT

private slots:
    void envelopeForm();
    void envelopeElements_data();
    void envelopeElements();
    void refusedRequests_data();
    void refusedRequests();
    void acknowledgement_data();
    void acknowledgement();
};

void TestPosPartialCloseContract::envelopeForm() {
    const QString envelope =
        PosPartialCloseContract::buildSoapEnvelope(data(), baseValues(), QStringLiteral("id&\"1"));
    QVERIFY2(envelope.startsWith(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "),
             qPrintable(envelope));
    QVERIFY(envelope.contains(u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
    QVERIFY(envelope.contains(u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""));
    QVERIFY(envelope.contains(u"xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""));
    QVERIFY(envelope.contains(
        QStringLiteral("<Mob xmlns=\"%1\"><Session>s&amp;1</Session><job><xml ComId=\"id&amp;&quot;1\">")
            .arg(NorvaneService::xmlText(NorvaneConfig::serviceNamespace()))));
    // Empty values are a start and an end tag.
    QVERIFY(envelope.contains(u"<Telefone></Telefone>"));
    QVERIFY(!envelope.contains(u"/>"));

    // The ticket is sent twice, as Query and as Talao. Comparing the full list also proves that no
    // further element is sent.
    const QStringList expected = QStringList{QStringLiteral("Action=POS.PartialClose"),
                                             QStringLiteral("Version=1.0"),
                                             QStringLiteral("Query=2001"),
                                             QStringLiteral("Table=7"),
                                             QStringLiteral("Talao=2001"),
                                             QStringLiteral("Doc_Type=FS"),
                                             QStringLiteral("Serie=B"),
                                             QStringLiteral("Payment_Type=N")} +
                                 customer() + standardLines() + standardPayments();
    QCOMPARE(xmlChildren(envelope), expected);
}

void TestPosPartialCloseContract::envelopeElements_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("tail");  // from Amount on

    // The document type decides whether the references are sent, not whether they are filled in.
    QTest::newRow("other type: no credit-note elements though the references are given")
        << Change([](PosPartialCloseValues&) {}) << customer() + standardLines() + standardPayments();
    // Only the original type is tidied, from " vb " to VB. The series and the reason keep their
    // blanks.
    QTest::newRow("NC: references after Email, the type trimmed and upper-cased, the others untrimmed")
        << Change([](PosPartialCloseValues& v) {
               v.documentType = QStringLiteral("NC");
               v.originalType = QStringLiteral(" vb ");
               v.originalSeries = QStringLiteral(" A ");
               v.reason = QStringLiteral(" Devolução ");
           })
        << customer() +
               QStringList{QStringLiteral("Original_Doc_Type=VB"), QStringLiteral("Serial= A "),
                           QStringLiteral("Number=300"), QStringLiteral("Raison= Devolução ")} +
               standardLines() + standardPayments();
    // The document type is trimmed and compared without case, so " db" brings the same four
    // reference elements as NC.
    QTest::newRow("db in lower case with an RC original is a credit note")
        << Change([](PosPartialCloseValues& v) {
               v.documentType = QStringLiteral(" db");
               v.originalType = QStringLiteral("rc");
           })
        << customer() +
               QStringList{QStringLiteral("Original_Doc_Type=RC"), QStringLiteral("Serial=A"),
                           QStringLiteral("Number=300"), QStringLiteral("Raison=Devolução")} +
               standardLines() + standardPayments();
    // With an empty payment list one payment is made up from the close itself: type N and 12,50,
    // written as 12.50, while the Amount element keeps its comma.
    QTest::newRow("no payments: one of the close's type and amount, the amount with a point")
        << Change([](PosPartialCloseValues& v) {
               v.payments.clear();
               v.amount = QStringLiteral("12,50");
           })
        << QStringList{QStringLiteral("Amount=12,50"), QStringLiteral("Contribuinte=123456789"),
                       QStringLiteral("Nome=Ana & <Rui>"), QStringLiteral("Telefone="),
                       QStringLiteral("Email=ana@example.pt")} +
               standardLines() +
               QStringList{QStringLiteral("Pagamentos/Pagamento/Payment_Type=N"),
                           QStringLiteral("Pagamentos/Pagamento/Amount=12.50")};
    // In "1.234,5" the point groups thousands and the comma is the decimal sign, which gives
    // 1234.50. A lone point, as in the 1.00 of baseValues(), is a decimal point. Negative payments
    // are not refused here.
    QTest::newRow("payment amounts: a grouped amount is written anew, a comma becomes a point")
        << Change([](PosPartialCloseValues& v) {
               v.payments[0].amount = QStringLiteral("1.234,5");
               v.payments[1].amount = QStringLiteral("-0,75");
           })
        << customer() + standardLines() +
               QStringList{QStringLiteral("Pagamentos/Pagamento/Payment_Type=N"),
                           QStringLiteral("Pagamentos/Pagamento/Amount=1234.50"),
                           QStringLiteral("Pagamentos/Pagamento/Payment_Type=V"),
                           QStringLiteral("Pagamentos/Pagamento/Amount=-0.75")};
    // 0.0625 lies exactly between 0.062 and 0.063, and rounding half to even would give 0.062. The
    // first seven standard entries are kept; the eighth is the second line's quantity, which this
    // row replaces.
    QTest::newRow("quantity ties go away from zero: 0.0625 is 0.063")
        << Change([](PosPartialCloseValues& v) { v.lines[1].selectedQuantity = PosMoney::readQuantity(QStringLiteral("0,0625")); })
        << customer() + standardLines().mid(0, 7) +
               QStringList{QStringLiteral("Linhas/Linha/Quantity=0.063")} + standardPayments();
    // 0.0005 is the smallest step that still rounds to something above zero. The refused rows hold
    // its counterpart, 0.0004.
    QTest::newRow("quantity 2 is 2.000; 0.0005 rounds up to 0.001 and is sent")
        << Change([](PosPartialCloseValues& v) {
               v.lines[0].selectedQuantity = PosMoney::readQuantity(QStringLiteral("2"));
               v.lines[1].selectedQuantity = PosMoney::readQuantity(QStringLiteral("0,0005"));
           })
        << customer() + QStringList{QStringLiteral("Linhas/Linha/Numero_Linha=1"),
                                    QStringLiteral("Linhas/Linha/Numero_Linha_Documento=11"),
                                    QStringLiteral("Linhas/Linha/Reference=CAF01"),
                                    QStringLiteral("Linhas/Linha/Quantity=2.000"),
                                    QStringLiteral("Linhas/Linha/Numero_Linha=2"),
                                    QStringLiteral("Linhas/Linha/Numero_Linha_Documento=12"),
                                    QStringLiteral("Linhas/Linha/Reference= TOS&01 "),
                                    QStringLiteral("Linhas/Linha/Quantity=0.001")} +
               standardPayments();
    QTest::newRow("lines in the order given, with a blank reference")
        << Change([](PosPartialCloseValues& v) {
               v.lines = {
                   partialCloseLine(QStringLiteral("9"), QStringLiteral("90"), QString(), QStringLiteral("1234,5678")),
                   partialCloseLine(QStringLiteral("3"), QStringLiteral("30"), QStringLiteral("R"), QStringLiteral("1"))};
           })
        << customer() + QStringList{QStringLiteral("Linhas/Linha/Numero_Linha=9"),
                                    QStringLiteral("Linhas/Linha/Numero_Linha_Documento=90"),
                                    QStringLiteral("Linhas/Linha/Reference="),
                                    QStringLiteral("Linhas/Linha/Quantity=1234.568"),
                                    QStringLiteral("Linhas/Linha/Numero_Linha=3"),
                                    QStringLiteral("Linhas/Linha/Numero_Linha_Documento=30"),
                                    QStringLiteral("Linhas/Linha/Reference=R"),
                                    QStringLiteral("Linhas/Linha/Quantity=1.000")} +
               standardPayments();
}

void TestPosPartialCloseContract::envelopeElements() {
    QFETCH(Change, change);
    QFETCH(QStringList, tail);
    PosPartialCloseValues values = baseValues();
    change(values);
    // Compares from Amount on, since the elements before it are covered by envelopeForm().
    QCOMPARE(tailOf(xmlChildren(PosPartialCloseContract::buildSoapEnvelope(data(), values, kId))), tail);
}

void TestPosPartialCloseContract::refusedRequests_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("error");

    const QString credit = QStringLiteral("format: CREDIT_NOTE_REFERENCE_REQUIRED");
    // Turns the base request into a credit note with complete references and then applies one more
    // change, so the change alone causes the refusal. The change is captured by value because the
    // row outlives this call.
    auto creditNote = [](const std::function<void(PosPartialCloseValues&)>& more) {
        return Change([more](PosPartialCloseValues& v) {
            v.documentType = QStringLiteral("NC");
            more(v);
        });
    };
    // The error names the line by its document line number, even when another of its values is at
    // fault.
    auto lineError = [](const QString& documentLine) {
        return QStringLiteral("argument Numero_Linha_Documento=%1: ").arg(documentLine) + kLineError;
    };

    // There is no line to name, so the value after "lines=" is empty.
    QTest::newRow("no lines") << Change([](PosPartialCloseValues& v) {
        v.lines.clear();
    }) << QStringLiteral("argument lines=: POS.PartialClose exige pelo menos uma linha.");
    // A number made of blanks counts as missing. The error carries 11, the document line number of
    // this first line.
    QTest::newRow("blank line number")
        << Change([](PosPartialCloseValues& v) { v.lines[0].lineNumber = QStringLiteral("  "); })
        << lineError("11");
    // Here the blank value is itself the one reported, so a single space is expected after the
    // equals sign.
    QTest::newRow("blank document line number")
        << Change([](PosPartialCloseValues& v) { v.lines[1].documentLineNumber = QStringLiteral(" "); })
        << lineError(" ");
    // A default Quantity is zero, which is not the same as no quantity; both are refused with the
    // same message.
    QTest::newRow("zero quantity") << Change([](PosPartialCloseValues& v) {
        v.lines[1].selectedQuantity = Quantity();
    }) << lineError("12");
    QTest::newRow("negative quantity")
        << Change([](PosPartialCloseValues& v) { v.lines[0].selectedQuantity = PosMoney::readQuantity(QStringLiteral("-1")); }) << lineError("11");
    // The check is made on the rounded value. 0.0004 is positive, but it would be sent as 0.000.
    QTest::newRow("0.0004 rounds to 0.000: refused, not sent as zero")
        << Change([](PosPartialCloseValues& v) { v.lines[1].selectedQuantity = PosMoney::readQuantity(QStringLiteral("0,0004")); }) << lineError("12");
    // readQuantity gives nothing for a text that is no number, so this ends as a line without a
    // quantity.
    QTest::newRow("quantity not a number: none read") << Change([](PosPartialCloseValues& v) {
        v.lines[0].selectedQuantity = PosMoney::readQuantity(QStringLiteral("NaN"));
    }) << lineError("11");
    // 1e400 is beyond the range of a double and is likewise not read.
    QTest::newRow("infinite quantity: none read") << Change([](PosPartialCloseValues& v) {
        v.lines[0].selectedQuantity = PosMoney::readQuantity(QStringLiteral("1e400"));
    }) << lineError("11");
    QTest::newRow("no quantity at all") << Change([](PosPartialCloseValues& v) {
        v.lines[1].selectedQuantity.reset();
    }) << lineError("12");
    // Both lines are bad; the check stops at the first in list order, which is 11 and not 12.
    QTest::newRow("the first bad line is named") << Change([](PosPartialCloseValues& v) {
        v.lines[0].selectedQuantity = Quantity();
        v.lines[1].selectedQuantity = Quantity();
    }) << lineError("11");
    // This request has two faults, the cleared reason and the zero quantity. Expecting the line
    // error fixes the order of the checks.
    QTest::newRow("a bad line is reported before missing credit-note references")
        << creditNote([](PosPartialCloseValues& v) {
               v.reason.clear();
               v.lines[1].selectedQuantity = Quantity();
           })
        << lineError("12");
    // The original must be of a fitting type: VB and RC pass in the rows above, FS does not.
    QTest::newRow("NC with an FS original")
        << creditNote([](PosPartialCloseValues& v) { v.originalType = QStringLiteral("FS"); }) << credit;
    QTest::newRow("DB without an original type") << Change([](PosPartialCloseValues& v) {
        v.documentType = QStringLiteral("DB");
        v.originalType.clear();
    }) << credit;
    // Blanks do not count as a series, although the blanks around a real one are sent unchanged.
    QTest::newRow("NC with a blank original series")
        << creditNote([](PosPartialCloseValues& v) { v.originalSeries = QStringLiteral(" "); }) << credit;
    QTest::newRow("NC without an original number")
        << creditNote([](PosPartialCloseValues& v) { v.originalNumber.clear(); }) << credit;
    QTest::newRow("NC without a reason")
        << creditNote([](PosPartialCloseValues& v) { v.reason.clear(); }) << credit;
}

void TestPosPartialCloseContract::refusedRequests() {
    QFETCH(Change, change);
    QFETCH(QString, error);
    PosPartialCloseValues values = baseValues();
    change(values);
    // Each row expects a text, so a request that is built without an error gives an empty one and
    // fails.
    QCOMPARE(errorOf([&] { (void)PosPartialCloseContract::buildSoapEnvelope(data(), values, kId); }), error);
}

void TestPosPartialCloseContract::acknowledgement_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("requestId");
    QTest::addColumn<QString>("result");  // the issued ticket, or "format: <message>"

    // The two halves of a good reply. Rows replace or drop one half, so the other cannot be the
    // cause of an error.
    const QString ok = QStringLiteral("<Status>OK</Status><ComId>%1</ComId>").arg(kId);
    const QString both =
        QStringLiteral("<Talao_Emitido>3001</Talao_Emitido><Talao_Restante>2001</Talao_Restante>");

    QTest::newRow("acknowledged") << reply(ok + both) << kId << QStringLiteral("3001");
    // Status is compared without case and the values are trimmed. A remaining ticket of 0 is a
    // value like any other and not a missing one.
    QTest::newRow("ok in lower case, blanks around the values")
        << reply(QStringLiteral("<Status> ok </Status><ComId> %1 </ComId><Talao_Emitido> 3001 "
                                "</Talao_Emitido><Talao_Restante>0</Talao_Restante>")
                     .arg(kId))
        << kId << QStringLiteral("3001");
    QTest::newRow("CommandId instead of ComId")
        << reply(QStringLiteral("<Status>OK</Status><CommandId>%1</CommandId>").arg(kId) + both) << kId
        << QStringLiteral("3001");
    // The order in the reply decides between the aliases: NovoTalao comes first, so 3002 wins over
    // 3001.
    QTest::newRow("aliases without the separator, the reply's first one wins")
        << reply(ok + QStringLiteral("<NovoTalao>3002</NovoTalao><TalaoEmitido>3001</TalaoEmitido>"
                                     "<TalaoRestante>2001</TalaoRestante>"))
        << kId << QStringLiteral("3002");
    // Underscore, point and hyphen are all dropped before names are compared, so talao.emitido and
    // Talao_Emitido are the same name.
    QTest::newRow("names compared without case and separators")
        << reply(QStringLiteral("<STATUS>OK</STATUS><com_id>%1</com_id><talao.emitido>3001</talao.emitido>"
                                "<TALAO-RESTANTE>2001</TALAO-RESTANTE>")
                     .arg(kId))
        << kId << QStringLiteral("3001");
    // An alias holding blanks is passed over, so the search goes on to 3003.
    QTest::newRow("a blank alias gives way to a later one")
        << reply(ok + QStringLiteral("<Talao_Emitido> </Talao_Emitido><Novo_Talao>3003</Novo_Talao>"
                                     "<Talao_Restante>2001</Talao_Restante>"))
        << kId << QStringLiteral("3003");
    // The elements stand directly in the result, unescaped and without a PosCommand element around
    // them.
    QTest::newRow("plain markup in the result")
        << QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<MobResponse><MobResult>") +
               ok + both + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>")
        << kId << QStringLiteral("3001");

    // A close with an issued ticket still ends in an error here, so the caller gets no ticket
    // number from parseAck.
    QTest::newRow("empty Talao_Restante refused although the document was issued")
        << reply(ok + QStringLiteral("<Talao_Emitido>3001</Talao_Emitido><Talao_Restante></Talao_Restante>"))
        << kId << QStringLiteral("format: Resposta POS.PartialClose sem Talao_Restante.");
    QTest::newRow("no Talao_Restante")
        << reply(ok + QStringLiteral("<Talao_Emitido>3001</Talao_Emitido>")) << kId
        << QStringLiteral("format: Resposta POS.PartialClose sem Talao_Restante.");
    QTest::newRow("no issued ticket")
        << reply(ok + QStringLiteral("<Talao_Restante>2001</Talao_Restante>")) << kId
        << QStringLiteral("format: Resposta POS.PartialClose sem Talao_Emitido.");
    // The status is put into the message in capitals: Error is reported as ERROR.
    QTest::newRow("status ERROR")
        << reply(QStringLiteral("<Status>Error</Status><ComId>%1</ComId>").arg(kId) + both) << kId
        << QStringLiteral("format: POS.PartialClose retornou ERROR.");
    // Both the status and the id are wrong, and the status is the one reported.
    QTest::newRow("status checked before the ComId")
        << reply(QStringLiteral("<Status>fail</Status><ComId>other</ComId>") + both) << kId
        << QStringLiteral("format: POS.PartialClose retornou FAIL.");
    QTest::newRow("no status") << reply(QStringLiteral("<ComId>%1</ComId>").arg(kId) + both) << kId
                               << QStringLiteral("format: POS.PartialClose sem Status=OK.");
    // A fault gets the same message as a missing status; its faultstring does not reach the
    // caller.
    QTest::newRow("a SOAP fault has no status")
        << QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>Erro</faultstring>"
               "</soap:Fault></soap:Body></soap:Envelope>")
        << kId << QStringLiteral("format: POS.PartialClose sem Status=OK.");
    const QString mismatch =
        QStringLiteral("format: ComId da resposta POS.PartialClose não corresponde ao pedido.");
    // The id with an x added must fail, so a matching start is not enough.
    QTest::newRow("another ComId") << reply(QStringLiteral("<Status>OK</Status><ComId>%1x</ComId>").arg(kId) +
                                            both)
                                   << kId << mismatch;
    QTest::newRow("ComId in another case")
        << reply(QStringLiteral("<Status>OK</Status><ComId>ABC20261220120000123456001</ComId>") + both) << kId
        << mismatch;
    QTest::newRow("no ComId") << reply(QStringLiteral("<Status>OK</Status>") + both) << kId << mismatch;
    // Both ids are empty here and would compare as equal, so a missing ComId has to be refused
    // before or apart from the comparison.
    QTest::newRow("no ComId never matches an empty request id")
        << reply(QStringLiteral("<Status>OK</Status>") + both) << QString() << mismatch;
    // Blank and empty replies are told apart from broken XML by a message of their own.
    QTest::newRow("blank reply") << QStringLiteral(" \n ") << kId
                                 << QStringLiteral("format: POS.PartialClose sem resposta.");
    QTest::newRow("empty reply") << QString() << kId
                                 << QStringLiteral("format: POS.PartialClose sem resposta.");
    // The unclosed tags make this malformed, as when a gateway answers with an HTML page.
    QTest::newRow("not XML") << QStringLiteral("<html><body>Bad gateway") << kId
                             << QStringLiteral("format: Resposta POS.PartialClose inválida.");
}

void TestPosPartialCloseContract::acknowledgement() {
    QFETCH(QString, reply);
    QFETCH(QString, requestId);
    QFETCH(QString, result);
    QString outcome;
    try {
        const PosPartialCloseAck ack = PosPartialCloseContract::parseAck(reply, requestId);
        outcome = ack.issuedTicket();
        // The acknowledgement must keep the reply exactly as received, with its envelope and
        // blanks.
        QCOMPARE(ack.response(), reply);
    } catch (const FormatException& e) {
        // The prefix keeps an error message from being taken for a ticket number in the comparison
        // below.
        outcome = QStringLiteral("format: ") + e.message();
    }
    QCOMPARE(outcome, result);
}

// As the test class is defined here, its moc code is included after it at the end of the file.
QTEST_MAIN(TestPosPartialCloseContract)
#include "tst_pos_partial_close_contract.moc"
