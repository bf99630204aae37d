#pragma once

#include <QString>
#include <exception>

// The outcome of a back-office write that failed. A write whose reply never came (the
// time-out, or the connection lost: codes "TIMEOUT" and "CONNECTION") may have been carried
// out all the same, so pressing again could make a second record: its text says so and
// tells what to check first. Every other failure is an answer of the back office (a fault,
// an error row, a refusal) and left nothing written.
namespace WriteOutcome {

// Whether the error is a write that may have been done (no reply came).
bool unknown(std::exception_ptr error);

// " Sem resposta do servidor: a gravação pode ter sido feita. " followed by `advice`
// (what to check before repeating, a sentence of its own).
QString warning(const QString& advice);

// The text of a failed write: the error as shown everywhere, followed by warning(advice)
// when the write may have been done.
QString failureText(std::exception_ptr error, const QString& advice);

// The advices of the writes that have nothing cheaper to read back.
QString checkListAdvice();   // "Consulte a lista antes de repetir."
QString readBackAdvice();    // "A lista foi lida de novo: confirme nela o que ficou gravado antes de repetir."

}  // namespace WriteOutcome
