// Money and number texts under the three reading conventions. Besides not crashing, the
// readers must agree with the writer: an amount read to cents, written and read again, is
// the same amount, and rounding a literal by writing it gives what the reader gave.
#include <cstdlib>
#include <exception>

#include "fuzz_input.h"
#include "services/decimal.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzInput::text(data, size);
    for (const DecimalText::Convention convention :
         {DecimalText::Convention::Pos, DecimalText::Convention::BackOffice, DecimalText::Convention::Till}) {
        const std::optional<DecimalText::Literal> number = DecimalText::read(text, convention);
        (void)MoneyTenThousandths::readExact(text, convention);
        const std::optional<Money> money = Money::read(text, convention);
        check(bool(number) || !money);
        if (!number)
            continue;
        (void)DecimalText::toDouble(*number);
        if (money) {
            const QString written = money->toText(2, u'.');
            check(Money::read(written, DecimalText::Convention::BackOffice) == money);
            check(Money::read(money->toText(2, u',', u'.'), DecimalText::Convention::BackOffice) == money);
            // Within the exponents a program amount can have, the writer rounds alike.
            if (number->exponent > -100000 && number->exponent < 100)
                check(DecimalText::write(*number, 2, u'.') == written);
        }
    }
    return 0;
}
