/*
 * Prepares the field map of a document command and judges from the answer whether it took effect.
 * The failure texts for writes of unknown outcome ask the user to consult the document before
 * repeating.
 */
#include "services/erp/documents/document_commands.h"

#include <algorithm>

#include "services/write_outcome.h"

namespace DocumentCommands {

std::optional<QString> cancelReason(const QString& typed) {
    const QString reason = typed.trimmed();
    // Length is counted after trimming, so " erro " has 4 characters and is refused.
    if (reason.size() < 5)
        return std::nullopt;
    return reason;
}

Row fields(const Row& values, const QString& action, const QString& number, const QString& reason) {
    // Works on a copy, so the form's values stay unchanged; the reason is ignored for actions
    // other than a cancel.
    Row sent = values;
    sent.insert(QStringLiteral("Documento"), number);
    if (action == u"Document.Cancel")
        sent.insert(QStringLiteral("Motivo"), reason);
    return sent;
}

bool sendsBlankFields(const QString& action) { return action == u"Document.Close" || action == u"Document.Update"; }

bool closeConfirmed(const QList<Row>& rows) {
    // One closed row is enough, and an empty answer counts as not confirmed.
    return std::any_of(rows.cbegin(), rows.cend(), [](const Row& row) {
        const QString closed = row.value(u"Fechado").toLower();
        return closed == u"1" || closed == u"true";
    });
}

bool cancelConfirmed(const QString& stateReadBack) {
    // Compared exactly, case included, unlike the flag of a close.
    return stateReadBack == u"Anulado";
}

QString closeNotConfirmedText() {
    return QStringLiteral("O servidor não confirmou o fecho do documento.");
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
