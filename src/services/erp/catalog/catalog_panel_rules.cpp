/*
 * Turns the answers of a concrete panel class into back-office requests, and holds the paging,
 * confirmation and number handling the panels share. The course is load(), then write() or
 * remove(), then load() again, whose rows confirmWrite() or confirmDelete() compares by the
 * class's keys. For display, passing() filters the rows and CatalogPanelPage::of() cuts one page
 * from them.
 */
#include "services/erp/catalog/catalog_panel_rules.h"

#include <QRegularExpression>
#include <algorithm>

#include "services/decimal_text.h"

// With 45 rows, a size of 20 and page 5, lastPage is 44 / 20 = 2, the page is clamped to 2 and
// mid(40, 20) gives the last five rows. An effective size of at least 1 keeps the division valid.
CatalogPanelPage CatalogPanelPage::of(const QList<Row>& passing, int page, int pageSize) {
    CatalogPanelPage shown;
    const int n = int(passing.size());
    shown.effectiveSize = pageSize == -1 ? std::max(n, 1) : std::max(pageSize, 1);
    // Without the case for no rows, a size of 1 would give (0 - 1) / 1 = -1, and std::clamp needs
    // an upper bound not below its lower one.
    shown.lastPage = n == 0 ? 0 : (n - 1) / shown.effectiveSize;
    shown.shownPage = std::clamp(page, 0, shown.lastPage);
    shown.rows = passing.mid(qsizetype(shown.effectiveSize) * shown.shownPage, shown.effectiveSize);
    return shown;
}

CatalogPanelRules::~CatalogPanelRules() = default;

QString CatalogPanelRules::notConfirmedText() const {
    return QStringLiteral("A gravação não foi confirmada pelo servidor.");
}

QString CatalogPanelRules::deleteNotConfirmedText() {
    return QStringLiteral("A eliminação não foi confirmada pelo servidor.");
}

QString CatalogPanelRules::refuseCreate(const QList<Row>&, const Row&, const QString&) const { return {}; }

namespace {

// A write's answer is not read: the reload after it tells what happened.
QCoro::Task<void> sent(QCoro::Task<QList<Row>> request) { co_await request; }

QCoro::Task<QList<Row>> send(const CatalogExecute& channel, CatalogPanelRequest request) {
    return channel(std::move(request.action), std::move(request.query), std::move(request.fields));
}

}  // namespace

// Not a coroutine itself: the request is built from the reference before the task is returned, so
// that parameter is not read after a suspension. write() and remove() do the same and give sent()
// a task it owns while it waits.
QCoro::Task<QList<Row>> CatalogPanelRules::load(const CatalogExecute& channel, const QString& reference) const {
    return send(channel, loadRequest(reference));
}

QCoro::Task<void> CatalogPanelRules::write(const CatalogExecute& channel, const QString& reference, const Row& result,
                                           bool isNew) const {
    return sent(send(channel, writeRequest(reference, result, isNew)));
}

QCoro::Task<void> CatalogPanelRules::remove(const CatalogExecute& channel, const QString& reference,
                                            const Row& row) const {
    return sent(send(channel, deleteRequest(reference, row)));
}

CatalogPanelRequest CatalogPanelRules::loadRequest(const QString& reference) const {
    return {prefix() + QStringLiteral(".Query"), reference, Row{{QStringLiteral("Referencia"), reference}}};
}

CatalogPanelRequest CatalogPanelRules::writeRequest(const QString& reference, const Row& result, bool isNew) const {
    Row fields{{QStringLiteral("Referencia"), reference}};
    for (const Row::Field& field : result)
        fields.insert(field.first, field.second);
    return {prefix() + (isNew ? QStringLiteral(".Create") : QStringLiteral(".Update")), reference, fields};
}

CatalogPanelRequest CatalogPanelRules::deleteRequest(const QString& reference, const Row& row) const {
    Row fields{{QStringLiteral("Referencia"), reference}};
    for (const Row::Field& field : deleteKeyFields(row))
        fields.insert(field.first, field.second);
    return {prefix() + QStringLiteral(".Delete"), reference, fields};
}

// Compares the key alone, whatever the other fields came back as, and ignores isNew. A class that
// needs a stricter test overrides this.
QString CatalogPanelRules::confirmWrite(const QList<Row>& rows, const Row& result, bool) const {
    const QString key = writtenKey(result);
    const bool found = std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return writtenKey(row) == key; });
    return found ? QString() : notConfirmedText();
}

// Takes the row as it was before the delete. Another row with the same key reads as the deleted
// one still being there, so deletedKey() has to tell rows apart.
QString CatalogPanelRules::confirmDelete(const QList<Row>& rows, const Row& deleted) const {
    const QString key = deletedKey(deleted);
    const bool present = std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return deletedKey(row) == key; });
    return present ? deleteNotConfirmedText() : QString();
}

QList<Row> CatalogPanelRules::passing(const QList<Row>& rows, const QString& search) const {
    if (search.isEmpty())
        return rows;
    QList<Row> kept;
    for (const Row& row : rows) {
        if (passes(row, search))
            kept.append(row);
    }
    return kept;
}

QString CatalogPanelRules::cell(const Row& row, QStringView key) { return row.value(key).trimmed(); }

// "1.234,56" with two decimals becomes "1234,56", and "15.67" with four becomes "15,6700".
QString CatalogPanelRules::number(const QString& text, int decimals) {
    const QString trimmed = text.trimmed();
    const std::optional<DecimalText::Literal> value = DecimalText::read(trimmed, DecimalText::Convention::Workspace);
    if (!value)
        return trimmed;
    return DecimalText::write(*value, decimals, u',');
}

bool CatalogPanelRules::isTrue(const QString& text) {
    const QString value = text.trimmed().toLower();
    return value == u"1" || value == u"true" || value == u"sim" || value == u"yes";
}

// With limits 13 and 2, "12,5" passes, while "", "-1", "12,", ",5" and "1.234,50" fail. Both
// limits must be at least 1: a range such as {1,0} is no valid pattern, and nothing would match.
bool CatalogPanelRules::validNumber(const QString& text, int integerDigits, int decimalDigits) {
    const QRegularExpression pattern(
        QStringLiteral("^\\d{1,%1}([,.]\\d{1,%2})?$").arg(integerDigits).arg(decimalDigits));
    return pattern.match(text.trimmed()).hasMatch();
}

QString CatalogPanelRules::sentNumber(const QString& text) {
    // Checked by validNumber() first: digits with one comma or point.
    const std::optional<DecimalText::Literal> number = DecimalText::readTyped(text, false);
    return number ? DecimalText::write(*number, number->writtenDecimals, u'.') : text.trimmed();
}

QString CatalogPanelRules::flagText(bool set) { return set ? QStringLiteral("true") : QStringLiteral("false"); }

bool CatalogPanelRules::sameNumber(const QString& first, const QString& second) {
    std::optional<DecimalText::Literal> a = DecimalText::parse(first.trimmed(), DecimalText::Syntax::Float);
    std::optional<DecimalText::Literal> b = DecimalText::parse(second.trimmed(), DecimalText::Syntax::Float);
    if (!a || !b)
        return false;
    // Dropping trailing zeros makes equal values identical: "1.50" goes from digits 150 with
    // exponent -2 to 15 with -1, the form of "1.5". Zero loses all its digits, so its sign and
    // exponent are cleared to let "0.00" equal "-0".
    const auto normalise = [](DecimalText::Literal& number) {
        while (!number.digits.empty() && number.digits.back() == '0') {
            number.digits.pop_back();
            ++number.exponent;
        }
        if (number.digits.empty()) {
            number.negative = false;
            number.exponent = 0;
        }
    };
    normalise(*a);
    normalise(*b);
    return a->negative == b->negative && a->digits == b->digits && a->exponent == b->exponent;
}
