/*
 * Supplies one fixed text, as a QString for screens and as UTF-8 bytes for what().
 */
#include "pos/services/errors/pos_close_uncertain_exception.h"

namespace {

constexpr char kText[] =
    "Fecho pendente de confirmação. Consulte o histórico. Só é possível repetir o mesmo pedido, com o "
    "mesmo ComID.";

}  // namespace

QString PosCloseUncertainException::text() { return QString::fromUtf8(kText); }

// Returns the constant itself, so nothing is allocated and the pointer outlives the exception.
const char* PosCloseUncertainException::what() const noexcept { return kText; }
