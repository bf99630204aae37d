/*
 * Turns a JSON document into in-memory companies, users and canned rows per action, and answers
 * lookups over them. A file is read whole and handed to the JSON parser, which builds a local
 * object and returns it only when each check has passed, so a caller gets complete fixtures or
 * none. Companies are loaded before users, because a user's company list is checked against them.
 * Field values are reduced to text on the way in, so lookups do no conversion.
 */
#include "stand_in_fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <cmath>

namespace {

// Field names become XML element names in the replies.
bool validFieldName(const QString& name) {
    // Compiled once, on the first call. "Acesso_POS" matches; an empty name or one starting with a
    // digit, such as "1st", does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return pattern.match(name).hasMatch();
}

// Nullopt means the value has no text form (a nested array or object), which makes the whole row
// fail in rowOf.
std::optional<QString> textOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // The range test comes first because converting a double too large for qint64 is
            // undefined. Whole numbers print without exponent or decimals, so 12.0 gives "12".
            if (std::abs(d) < 1e15 && double(qint64(d)) == d) {
                return QString::number(qint64(d));
            }
            // 17 significant digits are enough to read the same double back, at the price of
            // tails: 0.1 becomes "0.10000000000000001".
            return QString::number(d, 'g', 17);
        }
        // A null value is an empty text, not a failure, so the field stays in the row.
        case QJsonValue::Null:
            return QString();
        default:
            return std::nullopt;
    }
}

// Sets error only when it returns nullopt; the fields gathered until then are dropped. An empty
// array or object gives an empty row.
std::optional<Row> rowOf(const QJsonValue& value, QString& error) {
    Row row;
    auto add = [&](const QString& name, const QJsonValue& field) {
        const std::optional<QString> text = textOf(field);
        if (!validFieldName(name) || !text) {
            error = QStringLiteral("bad field \"%1\"").arg(name);
            return false;
        }
        row.insert(name, *text);
        return true;
    };
    if (value.isArray()) {
        for (const QJsonValue& pair : value.toArray()) {
            // toArray gives an empty array for a value of another type, so converting before the
            // isArray test does no harm.
            const QJsonArray field = pair.toArray();
            if (!pair.isArray() || field.size() != 2 || !field[0].isString()) {
                error = QStringLiteral("a field must be a [name, value] pair");
                return std::nullopt;
            }
            if (!add(field[0].toString(), field[1])) {
                return std::nullopt;
            }
        }
        return row;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!add(it.key(), it.value())) {
                return std::nullopt;
            }
        }
        return row;
    }
    error = QStringLiteral("a row must be an array of pairs or an object");
    return std::nullopt;
}

}  // namespace

// A file that can't be opened is reported with its path; errors in its content come from fromJson
// and don't name the file.
std::optional<StandInFixtures> StandInFixtures::fromFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        }
        return std::nullopt;
    }
    return fromJson(file.readAll(), error);
}

// Stops at the first problem. A missing "companies", "users" or "actions" reads as empty, so "{}"
// gives valid fixtures without data.
std::optional<StandInFixtures> StandInFixtures::fromJson(const QByteArray& json, QString* error) {
    QString why;
    auto fail = [&](const QString& text) -> std::optional<StandInFixtures> {
        if (error) {
            *error = text;
        }
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return fail(QStringLiteral("not a JSON object: %1").arg(parseError.errorString()));
    }
    const QJsonObject root = document.object();
    StandInFixtures fixtures;

    for (const QJsonValue& value : root.value(QLatin1String("companies")).toArray()) {
        const QJsonObject object = value.toObject();
        Company company{object.value(QLatin1String("code")).toString(),
                        object.value(QLatin1String("description")).toString()};
        // A code of blanks alone is refused, but others are stored untrimmed and compared exactly,
        // so "x" and " x" count as two companies.
        if (company.code.trimmed().isEmpty() || fixtures.company(company.code)) {
            return fail(QStringLiteral("company without code, or twice"));
        }
        fixtures.m_companies.append(company);
    }

    for (const QJsonValue& value : root.value(QLatin1String("users")).toArray()) {
        const QJsonObject object = value.toObject();
        User user;
        user.name = object.value(QLatin1String("user")).toString();
        if (user.name.isEmpty() || fixtures.user(user.name)) {
            return fail(QStringLiteral("user without name, or twice"));
        }
        // The key alone is enough to refuse the file, even when its value is empty or null.
        if (object.contains(QLatin1String("password"))) {
            return fail(
                QStringLiteral("user \"%1\": passwords are never kept in fixture files").arg(user.name));
        }
        for (const QJsonValue& code : object.value(QLatin1String("companies")).toArray()) {
            if (!fixtures.company(code.toString())) {
                return fail(
                    QStringLiteral("user \"%1\": unknown company \"%2\"").arg(user.name, code.toString()));
            }
            user.companies.append(code.toString());
        }
        // Without the key the user keeps the default language of the struct.
        if (object.contains(QLatin1String("language"))) {
            user.languageCode = object.value(QLatin1String("language")).toString();
        }
        if (object.contains(QLatin1String("access"))) {
            std::optional<Row> access = rowOf(object.value(QLatin1String("access")), why);
            if (!access) {
                return fail(QStringLiteral("user \"%1\": %2").arg(user.name, why));
            }
            user.access = *access;
        }
        fixtures.m_users.append(user);
    }

    const QJsonObject actions = root.value(QLatin1String("actions")).toObject();
    for (auto action = actions.begin(); action != actions.end(); ++action) {
        if (!action.value().isObject()) {
            return fail(QStringLiteral("action \"%1\": expected an object of companies").arg(action.key()));
        }
        // operator[] creates the entry, so an action with an empty object still counts for
        // hasAction.
        QHash<QString, QList<Row>>& byCompany = fixtures.m_actions[action.key()];
        const QJsonObject companies = action.value().toObject();
        for (auto company = companies.begin(); company != companies.end(); ++company) {
            // A company listed with [] gets an empty list here, which rows() later tells apart
            // from a company not listed. Keys aren't checked against the loaded companies.
            QList<Row>& rows = byCompany[company.key()];
            for (const QJsonValue& value : company.value().toArray()) {
                std::optional<Row> row = rowOf(value, why);
                if (!row) {
                    return fail(QStringLiteral("action \"%1\", company \"%2\": %3")
                                    .arg(action.key(), company.key(), why));
                }
                rows.append(*row);
            }
        }
    }
    return fixtures;
}

// The pointer refers to an element of the list, so it must not outlive this object. The match is
// exact, including case.
const StandInFixtures::Company* StandInFixtures::company(const QString& code) const {
    for (const Company& company : m_companies) {
        if (company.code == code) {
            return &company;
        }
    }
    return nullptr;
}

const StandInFixtures::User* StandInFixtures::user(const QString& name) const {
    for (const User& user : m_users) {
        if (user.name == name) {
            return &user;
        }
    }
    return nullptr;
}

QList<Row> StandInFixtures::rows(const QString& action, const QString& company) const {
    const auto byCompany = m_actions.constFind(action);
    if (byCompany == m_actions.cend()) {
        return {};
    }
    const auto own = byCompany->constFind(company);
    // Own rows replace the "*" rows and are not merged with them; an empty own list therefore
    // gives no rows.
    if (own != byCompany->cend()) {
        return *own;
    }
    // value() gives an empty list when the action has no "*" entry either.
    return byCompany->value(QStringLiteral("*"));
}
