/*
 * Checks a typed payment, builds the row that is sent for it and reads the rows that come back.
 * amount() is the one reading of the typed value: inputValid() accepts by it and sentAmount()
 * writes from it, so a value that passes the check has a text to send. fields() checks nothing
 * itself, and a value that is no amount leaves it empty, so inputValid() has to come first.
 */
#include "services/erp/documents/document_payment.h"

#include "services/erp/documents/document_field_rules.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_tab_commands.h"

namespace DocumentPayment {

QString action() { return QStringLiteral("Document.Payment.Save"); }

QString inputErrorText() { return QStringLiteral("Preencha a data, a forma e um valor de pagamento válido."); }

std::optional<Money> amount(const QString& typed) {
    // Negative amounts pass: a payment may be given back.
    const std::optional<DecimalText::Literal> number = DecimalText::readTyped(typed, true);
    // Judged on the decimals as typed, before the conversion: "10,005" is refused and never
    // becomes an amount.
    if (!number || number->writtenDecimals > Money::kDecimals)
        return std::nullopt;
    const std::optional<Money> value = Money::fromLiteral(*number);
    // Zero and a value outside the range end the same way, so a caller cannot tell which one it
    // was.
    if (!value || value->isZero())
        return std::nullopt;
    return value;
}

QString sentAmount(const QString& typed) {
    const std::optional<Money> value = amount(typed);
    return value ? value->toText(Money::kDecimals, u',') : QString();
}

bool inputValid(const Row& values) {
    if (!DocumentFieldRules::strictDate(values.value(u"Pagamento_Data")).isValid())
        return false;
    if (!amount(values.value(u"Pagamento_Valor")))
        return false;
    if (values.value(u"Pagamento_Forma").isEmpty())
        return false;
    // A blank deposit number passes, since only the length is limited.
    return values.value(u"Pagamento_Numero_Deposito").trimmed().size() <= 50;
}

bool inputValid(const DocumentFormRecord& record) { return inputValid(record.fields()); }

Row fields(const DocumentFormRecord& record) {
    Row sent = DocumentTabCommands::fields(record);
    // Comes after the form's values are copied, so that the normalised amount is the one sent.
    sent.insert(QStringLiteral("Pagamento_Valor"), sentAmount(record.text(QStringLiteral("Pagamento_Valor"))));
    return sent;
}

bool confirmed(const QList<Row>& rows, const QString& number) {
    for (const Row& row : rows) {
        // Both conditions must hold in the same row; a saved row of another document confirms
        // nothing.
        if (row.value(u"Gravado") == u"1" && row.value(u"Documento") == number)
            return true;
    }
    return false;
}

QString unconfirmedText() {
    return QStringLiteral("A gravação do pagamento não foi confirmada. Consulte os pagamentos antes de repetir.");
}

Row clearedInputs() {
    return Row{{QStringLiteral("Pagamento_Valor"), QString()},
               {QStringLiteral("Pagamento_Numero_Deposito"), QString()}};
}

QString repeatWarning() { return QStringLiteral(" Não repita o pagamento sem consultar os movimentos gravados."); }

QStringList cells(const Row& row, const QList<LookupValue>& methods) {
    const QString code = row.value(u"Tipo_Pagamento");
    QString description = QStringLiteral("Sem descrição");
    for (const LookupValue& method : methods) {
        if (method.code.compare(code, Qt::CaseInsensitive) == 0) {
            description = method.description;
            break;
        }
    }
    return {description,         row.value(u"Valor"),           row.value(u"Banco"),
            row.value(u"Numero"), row.value(u"Numero_Deposito"), row.value(u"Data_Pagamento")};
}

}  // namespace DocumentPayment
