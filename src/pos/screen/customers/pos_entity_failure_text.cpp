/*
 * Rethrows a captured exception so that the first matching catch clause picks the text for the
 * user; the pointer must not be null.
 */
#include "pos/screen/customers/pos_entity_failure_text.h"

#include "pos/services/errors/pos_state_error.h"
#include "services/norvane_exception.h"

QString posEntityFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PosStateError& e) {
        return e.toString();
    } catch (const NorvaneException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}
