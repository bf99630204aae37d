#include "services/erp/documents/document_commands.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "services/write_outcome.h"

namespace DocumentCommands {

bool paymentInputsValid(const Row& values) {
    const QDate date = QDate::fromString(values.value(u"Pagamento_Data"), QStringLiteral("yyyy-MM-dd"));
    QString amount = values.value(u"Pagamento_Valor").trimmed();
    amount.replace(u',', u'.');
    bool ok = false;
    const double value = amount.toDouble(&ok);
    return date.isValid() && ok && std::isfinite(value) && value != 0 &&
           !values.value(u"Pagamento_Forma").isEmpty() &&
           values.value(u"Pagamento_Numero_Deposito").trimmed().size() <= 50;
}

QString paymentInputsText() {
    return QStringLiteral("Preencha a data, a forma e um valor de pagamento válido.");
}

std::optional<QString> cancelReason(const QString& typed) {
    const QString reason = typed.trimmed();
    if (reason.size() < 5)
        return std::nullopt;
    return reason;
}

Row fields(const Row& values, const QString& action, const QString& number, const QString& reason) {
    Row sent = values;
    sent.insert(QStringLiteral("Documento"), number);
    if (action == u"Document.Cancel")
        sent.insert(QStringLiteral("Motivo"), reason);
    if (action == u"Document.Payment.Save")
        sent.insert(QStringLiteral("Pagamento_Valor"), values.value(u"Pagamento_Valor").trimmed());
    return sent;
}

bool closeConfirmed(const QList<Row>& rows) {
    return std::any_of(rows.cbegin(), rows.cend(), [](const Row& row) {
        const QString closed = row.value(u"Fechado").toLower();
        return closed == u"1" || closed == u"true";
    });
}

bool paymentConfirmed(const QList<Row>& rows, const QString& number) {
    return std::any_of(rows.cbegin(), rows.cend(), [&number](const Row& row) {
        return row.value(u"Gravado") == u"1" && row.value(u"Documento") == number;
    });
}

bool cancelConfirmed(const QString& stateReadBack) {
    return stateReadBack == u"Anulado";
}

QString closeNotConfirmedText() {
    return QStringLiteral("O servidor não confirmou o fecho do documento.");
}

QString paymentNotConfirmedText() {
    return QStringLiteral("A gravação do pagamento não foi confirmada. Consulte os pagamentos antes de repetir.");
}

QString paymentRepeatWarning() {
    return QStringLiteral(" Não repita o pagamento sem consultar os movimentos gravados.");
}

QString cancelNotConfirmedText() {
    return QStringLiteral("A anulação do documento não foi confirmada. Consulte o documento antes de repetir.");
}

QString printFailedText() {
    return QStringLiteral("Não foi possível abrir a impressão A4: ");
}

QString noPrintText() {
    return QStringLiteral("O servidor não devolveu o relatório A4.");
}

QString unknownOutcomeWarning() {
    return WriteOutcome::warning(QStringLiteral("Consulte o documento antes de repetir."));
}

QString writeFailureText(std::exception_ptr error) {
    return WriteOutcome::failureText(error, QStringLiteral("Consulte o documento antes de repetir."));
}

}  // namespace DocumentCommands
