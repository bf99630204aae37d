#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include "services/decimal.h"

// Numbers as the workspace shows them, in the Portuguese (Portugal) format
// (DecimalText::Form::Workspace): a decimal comma, the integer digits grouped by three with
// a no-break space (U+00A0), a fixed number of decimals and a leading "-" for negative
// values.
//
//     format(1234.5, 2)      "1 234,50"   (the blank is U+00A0)
//     format(3, 3)           "3,000"
//     format(-1234567, 0)    "-1 234 567"
//
// Grouping starts at four integer digits (1234 gives "1 234"), the rule of the
// "#,##0.00" pattern with pt_PT symbols; QLocale's own grouping rules are not used.
//
// Rounding is done on the exact value of the double, ties away from zero: 0.125 with two
// decimals gives "0,13", while 1.005 (whose double lies just below 1.005) gives "1,00". A
// value that rounds to zero prints without a sign ("0,00", never "-0,00").
class PtNumberFormat {
public:
    static QChar decimalSeparator() { return QLatin1Char(','); }
    static QChar groupSeparator() { return QChar(0x00A0); }

    // The value with exactly `decimals` decimals (0 to 20; outside that range it is
    // clamped). A value that is not a number gives "NaN", an infinite one "∞" or "-∞".
    // For drawn values only (a chart's axis); amounts come exact, through the forms below.
    static QString format(double value, int decimals);

    // The exact number units / 10^scale (scale 0 to 18), for amounts kept as integer
    // cents or ten-thousandths: formatScaled(123450, 2, 2) gives "1 234,50" and
    // formatScaled(-12345, 3, 2) gives "-12,35" (the tie going away from zero).
    static QString formatScaled(qint64 units, int scale, int decimals);

    // An exact number as read from a text (DecimalText::read or parse), rounded half away
    // from zero: the dashboard's and the grids' amounts need no double on the way.
    static QString format(const DecimalText::Literal& number, int decimals);

    // An amount stored as it was typed or sent ("1,25", "15.67", "1.234,5"), read under
    // DecimalText::Convention::Workspace and shown in this format with the decimals it was
    // written with, at least two: "15.67" gives "15,67", "3" gives "3,00", "1,2345" keeps
    // "1,2345" and "1.234,5" gives "1 234,50". A text that does not read, or holds an
    // exponent, is shown trimmed as it came; so is a number of more than 20 decimals.
    static QString amountText(QStringView text);

    // An exact amount: format(Money) with 2 decimals gives "1 234,50".
    template <int Decimals>
    static QString format(Decimal<Decimals> value, int decimals) {
        return formatScaled(value.units(), Decimals, decimals);
    }

private:
    PtNumberFormat() = delete;
};
