/*
 * Derives the form's title and what may still be done from the state text alone. The rules compare
 * that text exactly, without trimming or ignoring case, so an empty or unknown state refuses
 * neither a change nor a cancel, yet is not printable.
 */
#include "services/erp/documents/document_state.h"

namespace DocumentState {

QString title(const QString& number, const QString& state) {
    const QString shown = number.trimmed();
    if (shown.isEmpty())
        return QString();
    const QString kept = state.trimmed();
    // The separator goes in only with a state, so the title never ends in a dangling dot.
    return QStringLiteral("Documento ") + shown + (kept.isEmpty() ? QString() : QStringLiteral(" · ") + kept);
}

std::optional<QString> changeRefusal(const QString& state) {
    if (state == u"Fechado")
        return QStringLiteral("Documento fechado: já não pode ser alterado.");
    if (state == u"Anulado")
        return QStringLiteral("Documento anulado: já não pode ser alterado.");
    return std::nullopt;
}

std::optional<QString> cancelRefusal(const QString& state) {
    if (state == u"Anulado")
        return QStringLiteral("Documento já anulado.");
    return std::nullopt;
}

bool printable(const QString& state) { return state == u"Fechado"; }

}  // namespace DocumentState
