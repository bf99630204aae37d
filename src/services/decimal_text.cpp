/*
 * Turns number texts into exact literals and literals back into texts, scaled integers or doubles.
 * A text is cleaned by its convention, or rebuilt by readTyped, and then scanned by parse.
 * Literals built here from digits pass through normalize, so they carry no outer zeros and zero
 * has no digits; comparing, scaling and writing depend on that form. Rounding is decided on the
 * decimal digits themselves, by the first one dropped.
 */
#include "services/decimal_text.h"

#include <QList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// One limit for both signs; the smallest qint64 is left out so that a result can always be
// negated.
constexpr quint64 kMaxMagnitude = quint64(std::numeric_limits<qint64>::max());
// An exponent beyond this makes any number far larger than a program amount or far
// smaller than its smallest unit; the exponent text stops counting there.
constexpr qint64 kExponentLimit = 1'000'000'000'000;
// The most whole digits write() spells out (a double has at most 309).
constexpr qint64 kMaxWholeDigits = 100'000;

// ASCII digits only. QChar::isDigit also accepts other scripts' digits, which would break the
// conversions to char and the subtraction of '0' further down.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Drops the leading zeros and moves the trailing zeros into the exponent.
void normalize(DecimalText::Literal& number) {
    const std::size_t first = number.digits.find_first_not_of('0');
    // The sign and writtenDecimals stay as they were, so "-0.00" is still negative with two
    // written decimals.
    if (first == std::string::npos) {
        number.digits.clear();
        number.exponent = 0;
        return;
    }
    number.digits.erase(0, first);
    const std::size_t last = number.digits.find_last_not_of('0');
    // Uses the size before the cut: "12300" with exponent -2 has its last non-zero digit at index
    // 2, gains 5 - 1 - 2 = 2, and becomes "123" with exponent 0.
    number.exponent += qint64(number.digits.size() - 1 - last);
    number.digits.resize(last + 1);
}

// The magnitude of a digit string, or nothing beyond 2^63 − 1.
std::optional<quint64> magnitudeOf(std::string_view digits, qint64 zeros) {
    // An empty digit string gives 0, which toScaled needs when every digit lies below the unit.
    // The checked steps catch overflow of 64 unsigned bits, and the last test narrows the result
    // to the signed range.
    quint64 value = 0;
    for (char c : digits) {
        if (__builtin_mul_overflow(value, quint64(10), &value) ||
            __builtin_add_overflow(value, quint64(c - '0'), &value))
            return std::nullopt;
    }
    for (qint64 i = 0; i < zeros; ++i) {
        if (__builtin_mul_overflow(value, quint64(10), &value))
            return std::nullopt;
    }
    if (value > kMaxMagnitude)
        return std::nullopt;
    return value;
}

bool isBlank(QChar c) { return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F); }

// Whether `whole` is one to three digits followed by groups of a mark and three digits.
bool groupedByThree(QStringView whole, QChar mark) {
    // The split keeps empty parts, so a doubled, leading or trailing mark fails as an empty group.
    // Without a mark there is one group, and it passes with one to three digits.
    const QList<QStringView> groups = whole.split(mark);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView group = groups.at(i);
        if (group.isEmpty() || group.size() > 3 || (i > 0 && group.size() != 3))
            return false;
        if (!std::all_of(group.begin(), group.end(), isDigit))
            return false;
    }
    return true;
}

// "1.234.567,5" and "-1.234" without their group points; any other text as it is.
QString withoutFullGroups(QString text) {
    const qsizetype comma = text.indexOf(u',');
    QStringView whole = QStringView(text).left(comma < 0 ? text.size() : comma);
    if (whole.startsWith(u'-'))
        whole = whole.mid(1);
    // The points are removed from the entire text, so what follows the comma must be digits alone.
    // "1.234,5" becomes "1234,5", while "1.23" stays as it is.
    const bool decimalsAfter =
        comma < 0 || (comma + 1 < text.size() && std::all_of(text.begin() + comma + 1, text.end(), isDigit));
    if (whole.contains(u'.') && groupedByThree(whole, u'.') && decimalsAfter)
        text.remove(u'.');
    return text;
}

QString cleaned(QStringView text, DecimalText::Convention convention) {
    using DecimalText::Convention;
    // The group points must go before the commas turn into points; otherwise "1.234,5" would
    // become "1.234.5" and not read.
    if (convention == Convention::Chart)
        return withoutFullGroups(text.trimmed().toString()).replace(u',', u'.');
    if (convention == Convention::Dashboard)
        return text.trimmed().toString();
    QString out;
    out.reserve(text.size());
    // Only the ordinary space is dropped inside the text. An inner tab or no-break space stays and
    // makes parse refuse it.
    if (convention == Convention::Pos) {
        for (QChar c : text.trimmed()) {
            if (c != u' ')
                out.append(c);
        }
    } else {
        for (QChar c : text) {
            if (!c.isSpace())
                out.append(c);
        }
    }
    if (convention == Convention::Till) {
        out.replace(u',', u'.');
    } else if (out.contains(u',')) {
        // Points go first, or the new decimal point would be removed with them. A second comma
        // becomes a second point, which parse refuses.
        out.remove(u'.');
        out.replace(u',', u'.');
    }
    return out;
}

}  // namespace

namespace DecimalText {

// Scans once from left to right, noting where the whole and fraction digits lie, and copies them
// only after the entire text has been accepted.
std::optional<Literal> parse(QStringView text, Syntax syntax) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    Literal number;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        number.negative = text[i] == u'-';
        ++i;
    }
    const qsizetype intStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i;
    qsizetype fracEnd = i;
    bool point = false;
    if (i < n && text[i] == u'.') {
        point = true;
        fracStart = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        fracEnd = i;
    }
    const bool hasInt = intEnd > intStart;
    const bool hasFrac = fracEnd > fracStart;
    qint64 exponent = 0;
    // Strict never consumes an exponent, so an "e" is left over and fails the end-of-text test
    // below.
    if (syntax == Syntax::Strict) {
        if (!hasInt || (point && !hasFrac))
            return std::nullopt;
    } else {
        if (!hasInt && !hasFrac)
            return std::nullopt;
        if (i < n && (text[i] == u'e' || text[i] == u'E')) {
            ++i;
            bool negativeExponent = false;
            if (i < n && (text[i] == u'+' || text[i] == u'-')) {
                negativeExponent = text[i] == u'-';
                ++i;
            }
            const qsizetype expStart = i;
            while (i < n && isDigit(text[i])) {
                // The value is held at the limit, so a long exponent cannot overflow, but its
                // digits are still consumed so that the rest of the text is checked.
                if (exponent < kExponentLimit)
                    exponent = std::min(exponent * 10 + (text[i].unicode() - u'0'), kExponentLimit);
                ++i;
            }
            // An "e" must be followed by a digit: "1e" and "1e+" do not read.
            if (i == expStart)
                return std::nullopt;
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    if (i != n)
        return std::nullopt;

    number.digits.reserve(std::size_t(intEnd - intStart + fracEnd - fracStart));
    for (qsizetype k = intStart; k < intEnd; ++k)
        number.digits.push_back(char(text[k].unicode()));
    for (qsizetype k = fracStart; k < fracEnd; ++k)
        number.digits.push_back(char(text[k].unicode()));
    number.writtenDecimals = int(std::min<qsizetype>(fracEnd - fracStart, std::numeric_limits<int>::max()));
    // The point is expressed by the exponent alone: "12.50" gives digits "1250" and exponent -2,
    // which normalize turns into "125" and -1. writtenDecimals is set beforehand and remains 2.
    number.exponent = exponent - (fracEnd - fracStart);
    normalize(number);
    return number;
}

std::optional<Literal> read(QStringView text, Convention convention) {
    const QString clean = cleaned(text, convention);
    // Syntax::Float is needed here for ".5" but would also take an exponent, so that is refused
    // before parsing.
    if (convention == Convention::Dashboard && (clean.contains(u'e') || clean.contains(u'E')))
        return std::nullopt;
    // Both syntaxes need a digit, so the empty text that counts as zero has to be handled before
    // parse.
    if (clean.isEmpty()) {
        if (convention == Convention::BackOffice)
            return Literal{};
        return std::nullopt;
    }
    return parse(clean, convention == Convention::BackOffice ? Syntax::Strict : Syntax::Float);
}

std::optional<Literal> readTyped(QStringView text, bool allowNegative) {
    QStringView body = text.trimmed();
    bool negative = false;
    if (body.startsWith(u'-')) {
        if (!allowNegative)
            return std::nullopt;
        negative = true;
        body = body.mid(1);
    }
    // Starting and ending on a digit ensures that the whole part and any fraction are not empty.
    // It also refuses a blank after the minus sign.
    if (body.isEmpty() || !isDigit(body.front()) || !isDigit(body.back()))
        return std::nullopt;
    qsizetype points = 0;
    qsizetype commas = 0;
    for (QChar c : body) {
        if (c == u'.')
            ++points;
        else if (c == u',')
            ++commas;
        else if (!isBlank(c) && !isDigit(c))
            return std::nullopt;
    }
    // The decimal mark: the last point or comma when both kinds appear, else a lone one.
    QChar decimalMark;
    if (points > 0 && commas > 0)
        decimalMark = body.lastIndexOf(u'.') > body.lastIndexOf(u',') ? QChar(u'.') : QChar(u',');
    else if (points == 1)
        decimalMark = u'.';
    else if (commas == 1)
        decimalMark = u',';
    // When one kind of mark appears several times and the other not at all, there is no decimal
    // mark: "1.234.567" is all whole part.
    QStringView whole = body;
    QStringView fraction;
    if (!decimalMark.isNull()) {
        const qsizetype at = body.lastIndexOf(decimalMark);
        // The decimal mark may occur once only, so "1.234,5,6" does not read.
        if (body.indexOf(decimalMark) != at)
            return std::nullopt;
        whole = body.left(at);
        fraction = body.mid(at + 1);
        if (!std::all_of(fraction.begin(), fraction.end(), isDigit))
            return std::nullopt;
    }
    QChar groupMark;
    for (QChar c : whole) {
        if (isDigit(c))
            continue;
        // What is not a digit here is a point, a comma or a blank. The first one found sets the
        // group mark and the others must equal it, so even a space mixed with a no-break space is
        // refused.
        if (!groupMark.isNull() && c != groupMark)
            return std::nullopt;
        groupMark = c;
    }
    if (!groupMark.isNull() && !groupedByThree(whole, groupMark))
        return std::nullopt;
    // Rebuilds the number in the strict syntax so that parse does the normalizing and counts the
    // decimals: "1.234,50" becomes "1234.50".
    QString plain = negative ? QStringLiteral("-") : QString();
    for (QChar c : whole) {
        if (isDigit(c))
            plain.append(c);
    }
    if (!fraction.isEmpty()) {
        plain.append(u'.');
        plain.append(fraction);
    }
    return parse(plain, Syntax::Strict);
}

std::strong_ordering compare(const Literal& a, const Literal& b) {
    // A zero has no sign here, so -0 equals 0. Operands of different sign are settled without
    // looking at digits.
    if (a.isZero() || b.isZero() || a.negative != b.negative) {
        const int signA = a.isZero() ? 0 : (a.negative ? -1 : 1);
        const int signB = b.isZero() ? 0 : (b.negative ? -1 : 1);
        return signA <=> signB;
    }
    // Same sign, both not zero: the magnitudes, by their count of whole digits, then digits.
    std::strong_ordering magnitude = std::strong_ordering::equal;
    // With no leading zeros, digit count plus exponent gives the place of the first digit. 95 has
    // order 2 and 100, held as "1" with exponent 2, has order 3, so 100 is larger. Below 0.1 the
    // order is negative.
    const qint64 orderA = qint64(a.digits.size()) + a.exponent;
    const qint64 orderB = qint64(b.digits.size()) + b.exponent;
    if (orderA != orderB) {
        magnitude = orderA <=> orderB;
    } else {
        // The shorter string is continued with zeros: 1.2 against 1.25 compares '0' with '5' in
        // the third place.
        const std::size_t n = std::max(a.digits.size(), b.digits.size());
        for (std::size_t i = 0; i < n && magnitude == 0; ++i) {
            const char da = i < a.digits.size() ? a.digits[i] : '0';
            const char db = i < b.digits.size() ? b.digits[i] : '0';
            magnitude = da <=> db;
        }
    }
    // Between negative numbers the larger magnitude is the smaller number, so the order is
    // reversed.
    return a.negative ? 0 <=> magnitude : magnitude;
}

std::optional<Literal> fromDouble(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    Literal number;
    number.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0)
        return number;
    // A double holds at most 53 - exponent binary fraction digits, each of which takes
    // one decimal digit to write out: this precision writes the value exactly.
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    // Values from 2^52 up are whole and need no decimals. The smallest double is 2^-1074, so 1074
    // decimals suffice for any value. For 0.5 the precision is 53, and normalize reduces the
    // padded digits to "5" with exponent -1.
    const int precision = std::clamp(53 - exponent, 0, 1074);
    // Large enough for the longest outputs: 309 whole digits, or a zero, a point and 1074
    // decimals.
    char buffer[1500];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, precision);
    if (written.ec != std::errc())
        return std::nullopt;
    for (const char* p = buffer; p != written.ptr; ++p) {
        if (*p != '.')
            number.digits.push_back(*p);
    }
    number.exponent = -precision;
    // This is the precision used for the expansion, not the count of decimals in the value's
    // shortest text.
    number.writtenDecimals = precision;
    normalize(number);
    return number;
}

Literal fromScaled(qint64 units, int scale) {
    Literal number;
    number.negative = units < 0;
    // The magnitude as unsigned, so that the smallest qint64 does not overflow.
    const quint64 magnitude = number.negative ? quint64(0) - quint64(units) : quint64(units);
    // -1250 at scale 2 gives "1250" with exponent -2, normalized to "125" and -1, which is -12.5.
    // Zero gives "0", which normalize empties.
    number.digits = std::to_string(magnitude);
    number.exponent = -scale;
    number.writtenDecimals = scale;
    normalize(number);
    return number;
}

std::optional<qint64> toScaled(const Literal& number, int decimals) {
    if (number.isZero())
        return 0;
    const qint64 size = qint64(number.digits.size());
    // The number of zeros to append when positive, or of digits to drop when negative.
    const qint64 shift = number.exponent + decimals;
    std::optional<quint64> magnitude;
    if (shift >= 0) {
        // 2^63 − 1 has 19 digits and the first digit is not zero, so a longer number cannot fit.
        // The test also stops a huge exponent from driving the loop in magnitudeOf.
        if (size + shift > 19)
            return std::nullopt;
        magnitude = magnitudeOf(number.digits, shift);
    } else {
        const qint64 keep = size + shift;
        // The number is below a tenth of a unit and rounds to zero. At keep == 0 the first digit
        // can still round up: 0.005 at two decimals keeps no digits, sees '5' and gives 1.
        if (keep < 0)
            return 0;
        if (keep > 19)
            return std::nullopt;
        magnitude = magnitudeOf(std::string_view(number.digits).substr(0, std::size_t(keep)), 0);
        // The first dropped digit settles the rounding, since later digits can only move a '5'
        // further above the half. Rounding up from the largest magnitude leaves the range and
        // gives nothing.
        if (magnitude && number.digits[std::size_t(keep)] >= '5')
            magnitude = *magnitude == kMaxMagnitude ? std::nullopt : std::optional(*magnitude + 1);
    }
    if (!magnitude)
        return std::nullopt;
    return number.negative ? -qint64(*magnitude) : qint64(*magnitude);
}

std::optional<double> toDouble(const Literal& number) {
    if (number.isZero())
        return number.negative ? -0.0 : 0.0;
    // The digits and exponent go over as one text such as "-125e-1", so the value is rounded once,
    // by from_chars.
    std::string text = number.negative ? "-" : "";
    text += number.digits;
    text += 'e';
    text += std::to_string(number.exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString write(const Literal& number, int decimals, QChar decimalMark, QChar groupMark) {
    decimals = std::clamp(decimals, 0, 30);
    const qint64 size = qint64(number.digits.size());
    // Stops a huge exponent from asking for that many zeros in memory.
    if (!number.isZero() && size + number.exponent > kMaxWholeDigits)
        return QString();

    // Every digit kept, a leading zero for a carry out of the whole part, the whole part
    // and the fraction together so that one carry runs through both.
    std::string all = "0";
    // Marks where the fraction starts in `all`, which has no point of its own. It begins at 1 for
    // the spare zero.
    std::size_t wholeLength = 1;
    bool roundUp = false;
    // The first digit lies beyond the one that decides the rounding, so the result is zero.
    // Leaving early also avoids building a long run of zeros for a very small exponent.
    if (number.isZero() || size + number.exponent < -qint64(decimals) - 1) {
        all.append(std::size_t(decimals), '0');
    } else if (number.exponent >= 0) {
        all += number.digits;
        all.append(std::size_t(number.exponent), '0');
        wholeLength = all.size();
        all.append(std::size_t(decimals), '0');
    } else {
        const qint64 fraction = -number.exponent;
        const qint64 whole = size - fraction;
        std::string_view digits(number.digits);
        if (whole > 0)
            all.append(digits.substr(0, std::size_t(whole)));
        wholeLength = all.size();
        std::string tail;
        // Restores the zeros between the point and the first digit: 0.05 is held as "5" with
        // exponent -2, so whole is -1 and the tail becomes "05".
        if (whole < 0)
            tail.append(std::size_t(-whole), '0');
        tail.append(digits.substr(std::size_t(std::max<qint64>(whole, 0))));
        // Has to be decided before the resize cuts off the deciding digit.
        roundUp = tail.size() > std::size_t(decimals) && tail[std::size_t(decimals)] >= '5';
        tail.resize(std::size_t(decimals), '0');
        all += tail;
    }
    if (roundUp) {
        std::size_t i = all.size();
        // The spare leading zero stops this loop at the latest. 999.995 at two decimals has
        // "099999" here; the nines turn to zeros and the spare zero to 1, giving "100000", or
        // 1000.00.
        while (all[i - 1] == '9') {
            all[i - 1] = '0';
            --i;
        }
        ++all[i - 1];
    }

    // Tested after rounding, so that -0.004 at two decimals writes as zero without a minus sign.
    const bool zero = all.find_first_not_of('0') == std::string::npos;
    std::size_t start = 0;
    // Skips the unused spare zero but leaves one whole digit, so a half starts with "0".
    while (start + 1 < wholeLength && all[start] == '0')
        ++start;

    QString text;
    text.reserve(qsizetype(all.size() + all.size() / 3 + 2));
    if (number.negative && !zero)
        text.append(u'-');
    for (std::size_t i = start; i < wholeLength; ++i) {
        // Counts the digits left in the whole part, so groups form from the right. "1234" gets its
        // mark before the 2, with three digits left; i > start prevents a mark before the first
        // digit.
        if (!groupMark.isNull() && i > start && (wholeLength - i) % 3 == 0)
            text.append(groupMark);
        text.append(QLatin1Char(all[i]));
    }
    if (decimals > 0) {
        text.append(decimalMark);
        // Each branch above put exactly `decimals` digits after wholeLength, and a carry does not
        // change the length.
        text.append(QLatin1StringView(all.data() + wholeLength, qsizetype(decimals)));
    }
    return text;
}

QString write(const Literal& number, int decimals, Form form) {
    switch (form) {
        case Form::Wire:
            return write(number, decimals, u'.');
        case Form::Till:
            return write(number, decimals, u',');
        case Form::Workspace:
            return write(number, decimals, u',', QChar(0x00A0));
        case Form::Debt:
            return write(number, decimals, u',', u'.');
    }
    // Reached only by a value outside the named forms, which is written like Form::Wire.
    return write(number, decimals, u'.');
}

}  // namespace DecimalText
