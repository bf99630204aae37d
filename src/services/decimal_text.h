#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <optional>
#include <string>

// Decimal numbers as text, read and written exactly: no floating point between the text
// and the digits. Every reader of a number in the program goes through one of the
// conventions below or, for an amount a user types, readTyped(); every writer goes through
// write(), which rounds half away from zero.
namespace DecimalText {

// The exact number ±digits × 10^exponent. `digits` holds ASCII digits without leading
// zeros (empty for zero); `writtenDecimals` is how many digits the text had after its
// decimal point (before any exponent).
struct Literal {
    bool negative = false;
    std::string digits;
    qint64 exponent = 0;
    int writtenDecimals = 0;

    bool isZero() const { return digits.empty(); }
};

// The syntax of a cleaned text, in ASCII digits.
enum class Syntax {
    // A sign, at least one digit, and optionally a point followed by at least one digit.
    Strict,
    // The usual number syntax: a sign, digits with an optional point (".5" and "5."
    // read), and an optional exponent ("1.5E2" is 150). No "inf", "nan" or hexadecimal.
    Float,
};

// The exact number a cleaned text holds; nothing when it does not follow the syntax.
std::optional<Literal> parse(QStringView text, Syntax syntax);

// How a text is read. Each convention first cleans the text, then reads it with a syntax
// of ASCII digits.
enum class Convention {
    // The POS models (ticket lines, payments, the printable document): trimmed, every
    // space character dropped; when a comma is present every point is dropped and the
    // comma is the decimal mark. Then Syntax::Float ("1,5E2" is 150).
    Pos,
    // Debts and the current account: every white-space character dropped (tabs, line
    // breaks and no-break spaces too), the comma rule of Pos, then Syntax::Strict.
    BackOffice,
    // The till's number reader: every white-space character dropped and every comma
    // turned into a point (points are never thousands separators), then Syntax::Float.
    Till,
    // The workspace's document and catalogue numbers: every white-space character dropped,
    // the comma rule of Pos ("1.234,56" is 1234.56), then Syntax::Float.
    Workspace,
    // The assistant's chart values: trimmed; points drop only when they group thousands
    // in full ("1.234" and "-1.234.567,5"), then every comma is a point and Syntax::Float.
    Chart,
    // The workspace dashboard's figures: trimmed, then Syntax::Float without an exponent
    // ("12.5", ".5", "+3"); a comma, a group mark or an exponent does not read.
    Dashboard,
};

// The exact number the text holds under the convention; nothing when it does not read.
// An empty text (after cleaning) reads as zero under BackOffice and as nothing otherwise.
std::optional<Literal> read(QStringView text, Convention convention);

// A number as a user types it into an amount field: digits with at most one decimal mark
// (a comma or a point) with at least one digit on each side of it, the whole part
// optionally grouped by three with one group mark (a point or a comma other than the
// decimal mark, a space or a no-break space: "1.234,56", "1,234.56", "1 234,5"), and a
// leading "-" only when `allowNegative`. Blanks around are ignored. A lone mark that is
// followed by exactly three digits is the decimal mark ("1.234" is 1.234). No sign "+", no
// exponent, nothing else; an empty text does not read.
std::optional<Literal> readTyped(QStringView text, bool allowNegative);

// The order of two exact numbers.
std::strong_ordering compare(const Literal& a, const Literal& b);

// The exact value of a finite double (every double is a finite decimal); nothing for
// infinities and NaN.
std::optional<Literal> fromDouble(double value);

// units / 10^scale.
Literal fromScaled(qint64 units, int scale);

// The number in units of 10^-decimals, rounded half away from zero; nothing when the
// result lies outside ±(2^63 − 1).
std::optional<qint64> toScaled(const Literal& number, int decimals);

// The nearest double, as the C library reads the same text; nothing when the number lies
// beyond the range of a double or below its smallest value.
std::optional<double> toDouble(const Literal& number);

// The number with exactly `decimals` decimals (0 to 30), rounded half away from zero,
// with `decimalMark` before the decimals and, when `groupMark` is not null, the whole
// part grouped by three from the right starting at four digits ("1234" → "1.234").
// A leading "-" only when the rounded result is not zero. Meant for numbers of program
// size: a number of more than 100000 whole digits (such as a text read as "1e999999")
// writes as an empty text, while one too small to show rounds to zero at once.
QString write(const Literal& number, int decimals, QChar decimalMark, QChar groupMark = QChar());

// The written forms of the program, by name.
enum class Form {
    // What the back office is sent: a decimal point and no grouping ("1234.50").
    Wire,
    // The till's screens and printed documents: a decimal comma and no grouping ("1234,50").
    Till,
    // The workspace's Portuguese (Portugal) form: a decimal comma and the whole part grouped
    // by three with a no-break space, U+00A0 ("1 234,50").
    Workspace,
    // The debt receipt's amounts: a decimal comma and the whole part grouped by three with
    // a point ("1.234,50").
    Debt,
};

// write() with the marks of the form.
QString write(const Literal& number, int decimals, Form form);

}  // namespace DecimalText
