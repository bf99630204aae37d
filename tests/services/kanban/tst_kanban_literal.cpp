/*
 * Checks the lenient reader KanbanLiteral::parse: what it accepts, the exact offset at which it
 * refuses a text, and its agreement with the strict JsonTextValue::parse. Both readers produce a
 * JsonTextValue, which shape() flattens into one string so that kind, nesting and key order can be
 * compared at once. The lenient reader reports failure by throwing KanbanFormatError, the strict
 * one by returning an empty optional.
 */
#include <QTest>
#include <cmath>

#include "services/json_text_value.h"
#include "services/kanban/kanban_format_error.h"
#include "services/kanban/kanban_literal.h"

namespace {

// A value written back in one form that shows its kind: integers bare, reals with "r",
// texts quoted, objects with their keys in order.
QString shape(const JsonTextValue& value) {
    // The switch has no default, so a compiler can warn when a new type lacks a case; the return
    // after it covers a value outside the enumeration.
    switch (value.type()) {
        case JsonTextValue::Type::Null:
            return QStringLiteral("null");
        case JsonTextValue::Type::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case JsonTextValue::Type::Integer:
            return QString::number(value.toInteger());
        case JsonTextValue::Type::Real:
            // The suffix keeps a real apart from an integer of the same size: 1.0 becomes 1.0r,
            // while 1 stays 1.
            return value.textForm() + u'r';
        case JsonTextValue::Type::Text:
            return u'"' + value.toText() + u'"';
        case JsonTextValue::Type::List: {
            QStringList parts;
            for (const JsonTextValue& element : value.toList())
                parts.append(shape(element));
            return u'[' + parts.join(u',') + u']';
        }
        case JsonTextValue::Type::Object: {
            QStringList parts;
            // Members are written in the order toObject() yields them, so a reader that sorted its
            // keys would give a different string.
            for (const auto& [key, member] : value.toObject())
                parts.append(key + u':' + shape(member));
            return u'{' + parts.join(u',') + u'}';
        }
    }
    return {};
}

// Wraps inner in the given number of lists: nested(2, "1") gives [[1]].
QString nested(int lists, const QString& inner) { return QString(lists, u'[') + inner + QString(lists, u']'); }

}  // namespace

class TestKanbanLiteral : public QObject {
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void readersAgreeOnStrictJson_data();
    void readersAgreeOnStrictJson();
    void onlyTheLenientReaderTakesLiterals_data();
    void onlyTheLenientReaderTakesLiterals();
    void tooSmallIsZeroWithItsSign_data();
    void tooSmallIsZeroWithItsSign();
    void rejects_data();
    void rejects();
};

void TestKanbanLiteral::reads_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");

    QTest::newRow("bare, single- and double-quoted keys, trailing comma, in source order")
        << "{id: 1, 'b': 'x', \"a\": true,}" << "{id:1,b:\"x\",a:true}";
    QTest::newRow("a repeated key keeps its first place and its last value")
        << "{a: 1, b: 2, a: 3}" << "{a:3,b:2}";
    QTest::newRow("list with a comma after its last element") << "[1, 2,]" << "[1,2]";
    QTest::newRow("empty object and list") << "[{}, [], ]" << "[{},[]]";
    QTest::newRow("keys with _ and $ and digits") << "{_a$1: null, $: false}" << "{_a$1:null,$:false}";
    // shape() adds the outer quotes without escaping the inner ones, so the expected text holds
    // bare quotes within quotes.
    QTest::newRow("single quotes hold a double quote") << "'say \"hi\"'" << "\"say \"hi\"\"";
    QTest::newRow("double quotes hold an apostrophe") << "\"it's\"" << "\"it's\"";
    QTest::newRow("backslash before an apostrophe") << "'it\\'s'" << "\"it's\"";
    // C++ halves the backslashes first, so the reader meets a backslash and an n as two
    // characters. The expected text holds the real control characters, and an unknown escape such
    // as \q leaves just the q.
    QTest::newRow("escapes n r t b f and others stand for themselves")
        << "'a\\nb\\r\\t\\b\\f\\/\\\\\\q'" << QStringLiteral("\"a\nb\r\t\b\f/\\q\"");
    QTest::newRow("\\u00e9 gives é") << "'\\u00e9'" << "\"é\"";
    QTest::newRow("\\u00E9 in capitals gives é") << "'\\u00E9'" << "\"é\"";
    QTest::newRow("raw line break inside a text") << "'a\nb'" << "\"a\nb\"";
    QTest::newRow("12 is an integer") << "12" << "12";
    QTest::newRow("007 is the integer 7") << "007" << "7";
    QTest::newRow("-0.5 is real") << "-0.5" << "-0.5r";
    QTest::newRow("1. is the real one") << "1." << "1.0r";
    QTest::newRow("1e3 is the real 1000") << "1e3" << "1000.0r";
    QTest::newRow("2.5E-3 is real") << "2.5E-3" << "0.0025r";
    // The number is above the 64-bit maximum 9223372036854775807, so it becomes a double, whose
    // nearest value is 1e+20.
    QTest::newRow("twenty nines are beyond 64 bits: real") << "99999999999999999999" << "1e+20r";
    QTest::newRow("beyond a double: infinity") << "1e999" << "Infinityr";
    QTest::newRow("beyond a double below zero: minus infinity") << "-1.5e400" << "-Infinityr";
    QTest::newRow("four hundred digits: infinity") << QString(u'9') + QString(400, u'0') << "Infinityr";
    QTest::newRow("too small for a double: zero") << "1e-400" << "0.0r";
    QTest::newRow("far behind the point: zero")
        << QStringLiteral("0.") + QString(400, u'0') + QStringLiteral("1") << "0.0r";
    // 12345e-400 is about 1.2e-396, far below the smallest double of about 4.9e-324. The five
    // whole digits must not make the reader take it for a number that is too large.
    QTest::newRow("many whole digits and a tiny exponent: zero")
        << QStringLiteral("12345e-400") << "0.0r";
    // The exponent itself has twenty digits and fits no 64-bit integer, yet the result must still
    // be told apart from one too near zero.
    QTest::newRow("a tiny mantissa and a huge exponent: infinity")
        << QStringLiteral("0.0001e99999999999999999999") << "Infinityr";
    // The digits without the sign are one above the 64-bit maximum, so the minus has to be part of
    // the conversion for this to stay an integer.
    QTest::newRow("-9223372036854775808 fits") << "-9223372036854775808" << "-9223372036854775808";
    QTest::newRow("value followed by blanks and line breaks") << " [true]\n\t\r " << "[true]";
    QTest::newRow("control characters count as blanks") << QStringLiteral("\x01[1]\x1f") << "[1]";
    // Values may nest 40 deep, counting the innermost one: 39 lists and a number make 40, as do
    // the 40 empty lists in the next row.
    QTest::newRow("39 nested lists around a number") << nested(39, QStringLiteral("1")) << nested(39, QStringLiteral("1"));
    QTest::newRow("40 nested empty lists") << nested(40, QString()) << nested(40, QString());
}

void TestKanbanLiteral::reads() {
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(shape(KanbanLiteral::parse(text)), value);
}

void TestKanbanLiteral::readersAgreeOnStrictJson_data() {
    QTest::addColumn<QString>("text");
    // The keys are not in alphabetical order, so a sorted container in either reader would show
    // up.
    QTest::newRow("an object keeps its key order") << R"({"z": 1, "a": [true, null], "m": {"k": "v"}})";
    QTest::newRow("whole and real numbers stay apart") << "[1, 1.0, -0.5, 1e3, 2.5E-3, -0]";
    QTest::newRow("beyond 64 bits and beyond a double") << "[99999999999999999999, 1e999, -1e999]";
    QTest::newRow("too near zero") << "[1e-400, -1e-400]";
    QTest::newRow("escapes") << QStringLiteral("[\"a\\nb\\t\\\"c\\\"\\\\\\/\", \"\\u00e9\"]");
    QTest::newRow("a text alone") << R"("só texto")";
}

// The board list's lenient reader and the strict JSON reader make the one value type: a
// strict JSON text reads the same through both.
void TestKanbanLiteral::readersAgreeOnStrictJson() {
    QFETCH(QString, text);
    const std::optional<JsonTextValue> strict = JsonTextValue::parse(text);
    // Ends the test on a refused text, before the empty optional is dereferenced below.
    QVERIFY(strict);
    const JsonTextValue lenient = KanbanLiteral::parse(text);
    QCOMPARE(shape(lenient), shape(*strict));
    QVERIFY(lenient == *strict);
    QCOMPARE(lenient.text(), strict->text());
}

void TestKanbanLiteral::onlyTheLenientReaderTakesLiterals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("a bare key") << "{id: 1}" << "{id:1}";
    QTest::newRow("single quotes") << "['a']" << "[\"a\"]";
    QTest::newRow("a comma before the bracket") << "[1,]" << "[1]";
    QTest::newRow("leading zeros") << "007" << "7";
}

void TestKanbanLiteral::onlyTheLenientReaderTakesLiterals() {
    QFETCH(QString, text);
    QFETCH(QString, value);
    // The strict reader must refuse the text; otherwise the row would say nothing about a
    // difference between the two.
    QVERIFY(!JsonTextValue::parse(text));
    QCOMPARE(shape(KanbanLiteral::parse(text)), value);
}

void TestKanbanLiteral::tooSmallIsZeroWithItsSign_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("negative");
    QTest::newRow("1e-400") << "1e-400" << false;
    QTest::newRow("-1e-400") << "-1e-400" << true;
    QTest::newRow("-0.000…1 far behind the point") << QStringLiteral("-0.") + QString(400, u'0') + u'1' << true;
}

// Only a number beyond the range of a double is an infinity; one too near zero is zero.
void TestKanbanLiteral::tooSmallIsZeroWithItsSign() {
    QFETCH(QString, text);
    QFETCH(bool, negative);
    const JsonTextValue value = KanbanLiteral::parse(text);
    QCOMPARE(value.type(), JsonTextValue::Type::Real);
    QCOMPARE(value.toReal(), 0.0);
    // -0.0 equals 0.0 in the comparison above, so the sign has to be read from the sign bit.
    QCOMPARE(std::signbit(value.toReal()), negative);
}

void TestKanbanLiteral::rejects_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");

    QTest::newRow("empty text, at its end") << "" << 0;
    QTest::newRow("blanks only, at their end") << "   " << 3;
    QTest::newRow("list starting with a comma") << "[,1]" << 1;
    QTest::newRow("two commas in a row") << "[1,,2]" << 3;
    // The quote, backslash and u take offsets 0 to 2, so 3 is the first of the four digits,
    // although the g stands at 5. The next row runs out of text instead and reports the end, 5.
    QTest::newRow("\\u00g9 fails at the first of the four") << "'\\u00g9'" << 3;
    QTest::newRow("\\u with fewer than four code units") << "'\\u00" << 5;
    QTest::newRow("\\u+0e9 is no hexadecimal number") << "'\\u+0e9'" << 3;
    QTest::newRow("text without its closing mark") << "'abc" << 4;
    QTest::newRow("text ends after a backslash") << "'abc\\" << 5;
    // Forty opening brackets take offsets 0 to 39. The number at 40 would be the 41st level, and
    // so would the 41st bracket in the next row.
    QTest::newRow("40 nested lists with a number inside") << nested(40, QStringLiteral("1")) << 40;
    QTest::newRow("41 nested lists: refused before the 41st is read") << nested(41, QString()) << 40;
    QTest::newRow("True in capitals") << "True" << 0;
    QTest::newRow("NULL in capitals") << "[NULL]" << 1;
    // The word is matched by its four letters without looking at what follows; the leftover r then
    // fails as text after the value.
    QTest::newRow("truer reads true, then r fails") << "truer" << 4;
    QTest::newRow("nullable inside a list") << "[nullable]" << 5;
    QTest::newRow("1e: only the 1 is taken") << "1e" << 1;
    QTest::newRow("+1 is no number") << "+1" << 0;
    QTest::newRow(".5 is no number") << ".5" << 0;
    // The offset stays at the minus, since no part of the number counts as read until a digit
    // follows.
    QTest::newRow("a lone minus") << "-" << 0;
    QTest::newRow("numeric key") << "{1: 2}" << 1;
    QTest::newRow("key with a dash") << "{a-b: 1}" << 2;
    // Blanks are skipped before the colon is looked for, so the offset names the 1 at 3 and not
    // the blank at 2.
    QTest::newRow("missing colon") << "{a 1}" << 3;
    QTest::newRow("missing comma between entries") << "{a: 1 b: 2}" << 6;
    QTest::newRow("object not closed") << "{a: 1" << 5;
    QTest::newRow("something after the value") << "[1] x" << 4;
    QTest::newRow("no-break space is not a blank") << QStringLiteral("\u00a01") << 0;
}

void TestKanbanLiteral::rejects() {
    QFETCH(QString, text);
    QFETCH(int, offset);
    try {
        KanbanLiteral::parse(text);
        // Reached only when parse returns without throwing, which fails the row.
        QFAIL("read");
    } catch (const KanbanFormatError& error) {
        QCOMPARE(error.message(), QStringLiteral("Dados Kanban inválidos"));
        // The error carries the whole input and not just the rest of it, so the offset can be used
        // as an index into source().
        QCOMPARE(error.source(), text);
        QCOMPARE(int(error.offset()), offset);
    }
}

QTEST_GUILESS_MAIN(TestKanbanLiteral)
#include "tst_kanban_literal.moc"
