/*
 * Tells from the exception of a failed write whether the write may have been carried out all the
 * same, and adds the warning and the advice to the error's text only in that case.
 */
#include "services/write_outcome.h"

#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"

namespace WriteOutcome {

bool unknown(std::exception_ptr error) {
    // Rethrowing a null pointer is undefined behaviour, so it is answered first, as a known
    // outcome.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const NorvaneException& failure) {
        return failure.code() == u"TIMEOUT" || failure.code() == u"CONNECTION";
    } catch (...) {
        return false;  // not a failure of the transport: the back office answered or nothing was sent
    }
}

QString warning(const QString& advice) {
    // The leading space parts the warning from the error text that failureText puts before it.
    return QStringLiteral(" Sem resposta do servidor: a gravação pode ter sido feita. ") + advice;
}

QString failureText(std::exception_ptr error, const QString& advice) {
    const QString text = NorvaneErrorText::forDisplay(error);
    return unknown(error) ? text + warning(advice) : text;
}

QString checkListAdvice() { return QStringLiteral("Consulte a lista antes de repetir."); }

QString readBackAdvice() {
    return QStringLiteral("A lista foi lida de novo: confirme nela o que ficou gravado antes de repetir.");
}

}  // namespace WriteOutcome
