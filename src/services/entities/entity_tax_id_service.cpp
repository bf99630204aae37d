/*
 * Decides whether a tax number is acceptable, first by arithmetic and shape rules per country and
 * then, for EU numbers, by a SOAP question to VIES. Both stages work on the output of
 * countryCode() and normalize(), so separators and the country's own prefix are gone before a rule
 * or a request sees the number. validate() looks up a pending answer by country and number; the
 * first check starts run(), which awaits request(), and overlapping checks wait for the same
 * done() signal. The map of pending answers is shared with run(), so a request can finish after
 * the service is destroyed.
 */
#include "services/entities/entity_tax_id_service.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <utility>

#include "services/base/norvane_config.h"
#include "services/base/norvane_log.h"
#include "services/transport/http_poster.h"
#include "services/transport/transport_failure.h"

// The answer of one VIES request, awaited by every check of its number.
class EntityTaxIdPending : public QObject {
    Q_OBJECT

public:
    // Empty until run() stores the answer; a check that finds it filled must not wait, because
    // done() is emitted only once.
    std::optional<EntityTaxIdResult> result;

signals:
    void done();
};

namespace {

const QString kSoapEnvelope = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kSchemaInstance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Accepts ASCII digits only, which digit() relies on for its subtraction. An empty text passes, so
// the callers test the length as well.
bool allDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

int digit(const QString& text, qsizetype i) { return text.at(i).unicode() - u'0'; }

// Searches for the pattern anywhere in the text, so a pattern meant for the whole number needs its
// own ^ and $.
bool matches(const QString& text, const char* pattern) {
    const QRegularExpression expression(QString::fromLatin1(pattern));
    return expression.match(text).hasMatch();
}

bool portugueseRule(const QString& n) {
    if (n.size() != 9 || !allDigits(n))
        return false;
    // 999999999 has to be let through before the sum: 9 × 44 = 396 leaves remainder 0, which asks
    // for check digit 0 and not 9.
    if (EntityTaxIdService::isPortugueseGenericNumber(n))
        return true;
    // 4 is refused except for 45, the numbers of individuals who are not resident.
    if (n.at(0) == u'0' || (n.at(0) == u'4' && n.at(1) != u'5'))
        return false;
    // The first eight digits weigh 9 down to 2. For 123456789 the sum is 156, 156 % 11 is 2, and
    // 11 - 2 gives the check digit 9.
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += digit(n, i) * (9 - i);
    int check = 11 - sum % 11;
    // Remainders 0 and 1 give 11 and 10, which do not fit in one digit; both become 0.
    if (check >= 10)
        check = 0;
    return digit(n, 8) == check;
}

bool italianRule(const QString& n) {
    if (n.size() != 11 || !allDigits(n))
        return false;
    // A Luhn sum: every second digit is doubled, less 9 when that exceeds 9. For 12345678903 the
    // first ten digits give 47, so the check digit is 3.
    int sum = 0;
    for (int i = 0; i < 10; ++i) {
        int d = digit(n, i);
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    // The outer % 10 turns the 10 of a sum that ends in 0 into check digit 0.
    return digit(n, 10) == (10 - sum % 10) % 10;
}

bool belgianRule(QString n) {
    // The legacy nine-digit numbers are the ten-digit ones without their leading 0.
    if (n.size() == 9 && allDigits(n))
        n.prepend(u'0');
    if (n.size() != 10 || !allDigits(n))
        return false;
    // The last two digits complete the remainder to 97. For 0123456749, 1234567 % 97 is 48 and 48
    // + 49 = 97; a remainder of 0 needs the check 97, not 00.
    return n.left(8).toLongLong() % 97 + n.right(2).toInt() == 97;
}

bool luxembourgRule(const QString& n) {
    if (n.size() != 8 || !allDigits(n))
        return false;
    // The last two digits are the remainder itself: 123456 % 89 is 13, so 12345613 passes.
    return n.left(6).toLongLong() % 89 == n.right(2).toInt();
}

bool spanishRule(const QString& n) {
    // The position in this string is the remainder by 23, so its order is part of the rule. For
    // 12345678Z the remainder is 14, and the letter at index 14 is Z.
    static const QString letters = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
    if (matches(n, "^\\d{8}[A-Z]$"))
        return n.at(8) == letters.at(n.left(8).toLongLong() % 23);
    // K, L and M (Spaniards without a DNI): the check letter of the DNI over the seven digits.
    if (matches(n, "^[KLM]\\d{7}[A-Z]$"))
        return n.at(8) == letters.at(n.mid(1, 7).toLongLong() % 23);
    // Numbers that begin with X, Y, Z or one of the other listed letters are judged by shape
    // alone; their last character is not computed.
    return matches(n, "^(\\d{8}[A-Z]|[XYZ]\\d{7}[A-Z]|[ABCDEFGHJNPQRSUVW]\\d{7}[0-9A-J])$");
}

// Irish numbers: seven digits and a check letter (a second letter may follow), or the old
// form of eight characters, a digit, a letter or "+" or "*", five digits and the check
// letter. The old form's check is that of the seven digits 0, the five digits and the
// first digit; its second character does not count.
bool irishRule(const QString& n) {
    if (matches(n, "^\\d[A-Z+*]\\d{5}[A-Z]$")) {
        static const QString letters = QStringLiteral("WABCDEFGHIJKLMNOPQRSTUV");
        // Rearranged so that one set of weights, 8 down to 2, fits. 1F23456W becomes 0234561 with
        // the sum 92; 92 % 23 is 0, which selects W.
        const QString digits = QStringLiteral("0") + n.mid(2, 5) + n.at(0);
        int sum = 0;
        for (int i = 0; i < 7; ++i)
            sum += digit(digits, i) * (8 - i);
        return n.at(7) == letters.at(sum % 23);
    }
    // These forms are accepted by shape, without computing the check letter.
    return matches(n, "^(\\d{7}[A-Z]{1,2}|\\d[A-Z]\\d{5}[A-Z]{2})$");
}

// A value of checkVatResponse: dashes, dots and blanks only ("---") stand for none.
QString cleaned(const QString& text) {
    const QString trimmed = text.trimmed();
    for (const QChar c : trimmed) {
        if (c != u'-' && c != u'.' && !c.isSpace())
            return trimmed;
    }
    return {};
}

QString envelopeOf(const QString& countryCode, const QString& number) {
    // One arg() call fills all four places in a single pass, so a percent sign inside a value is
    // never taken for another placeholder. Escaping keeps the values from breaking the XML.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<soap:Envelope xmlns:soap=\"%1\"><soap:Body>"
                          "<checkVat xmlns=\"%2\"><countryCode>%3</countryCode><vatNumber>%4</vatNumber>"
                          "</checkVat></soap:Body></soap:Envelope>")
        .arg(kSoapEnvelope, NorvaneConfig::viesNamespace().toHtmlEscaped(), countryCode.toHtmlEscaped(),
             number.toHtmlEscaped());
}

// Reads a checkVat answer; every answer that fails a check is `unavailable`.
EntityTaxIdResult readAnswer(const QByteArray& body, const QString& countryCode, const QString& number) {
    const EntityTaxIdResult unavailable{EntityTaxIdStatus::unavailable, {}, {}};
    const QString types = NorvaneConfig::viesNamespace();
    QXmlStreamReader xml(QString::fromUtf8(body));
    bool envelope = false;
    bool soapBody = false;
    bool fault = false;
    bool response = false;
    QHash<QString, QString> fields;
    // The depth counts open elements and ties each name to its place: Envelope at 1, Body at 2,
    // Fault or checkVatResponse at 3, the answer's fields at 4. Names are compared together with
    // their namespace, so the prefixes the server chooses do not matter.
    int depth = 0;
    int bodyDepth = -1;
    int responseDepth = -1;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        const bool inEnvelope = xml.namespaceUri() == kSoapEnvelope;
        if (depth == 1) {
            envelope = xml.name() == u"Envelope" && inEnvelope;
            if (!envelope)
                return unavailable;
        } else if (depth == 2 && bodyDepth < 0 && inEnvelope && xml.name() == u"Body") {
            soapBody = true;
            bodyDepth = depth;
        } else if (depth == 3 && bodyDepth == 2 && inEnvelope && xml.name() == u"Fault") {
            fault = true;
        } else if (depth == 3 && bodyDepth == 2 && responseDepth < 0 && xml.namespaceUri() == types &&
                   xml.name() == u"checkVatResponse") {
            response = true;
            responseDepth = depth;
        } else if (depth == 4 && responseDepth == 3 && xml.namespaceUri() == types) {
            const QString name = xml.name().toString();
            const QStringView nil = xml.attributes().value(kSchemaInstance, QStringLiteral("nil"));
            const bool isNil = nil == u"true" || nil == u"1";
            // Reads through to the field's end tag, which the loop therefore never sees; without
            // the decrement below, every later field would seem one level too deep.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth;  // the element's end has been read
            // The first occurrence of a field wins, even when it is nil and stored as an empty
            // text.
            if (!fields.contains(name))
                fields.insert(name, isNil ? QString() : cleaned(text));
        }
    }
    // The loop also stops at a parse error, so fields collected from a broken or truncated reply
    // are discarded here.
    if (xml.hasError() || !envelope || !soapBody || fault || !response)
        return unavailable;
    // The reply must repeat the country and number that were asked; a missing field reads as empty
    // and fails too.
    if (fields.value(QStringLiteral("countryCode")) != countryCode ||
        fields.value(QStringLiteral("vatNumber")) != number)
        return unavailable;
    const QString valid = fields.value(QStringLiteral("valid"));
    if (valid == u"false" || valid == u"0")
        return {EntityTaxIdStatus::notRegistered, {}, {}};
    if (valid == u"true" || valid == u"1")
        return {EntityTaxIdStatus::checked, fields.value(QStringLiteral("name")),
                fields.value(QStringLiteral("address"))};
    return unavailable;
}

}  // namespace

// The map lives behind a shared pointer because run() holds its own reference while it waits.
EntityTaxIdService::EntityTaxIdService(std::chrono::milliseconds timeout)
    : m_timeout(timeout), m_inFlight(std::make_shared<InFlight>()) {}

EntityTaxIdService::~EntityTaxIdService() = default;

QUrl EntityTaxIdService::endpoint() {
    // The host may carry a port; the scheme is https whatever the setting says.
    return QUrl(QStringLiteral("https://%1/taxation_customs/vies/services/checkVatService")
                    .arg(NorvaneConfig::viesHost()),
                QUrl::StrictMode);
}

QString EntityTaxIdService::countryCode(const QString& country) {
    const QString code = country.trimmed().toUpper();
    return code == u"GR" ? QStringLiteral("EL") : code;
}

QString EntityTaxIdService::normalize(const QString& country, const QString& taxId) {
    QString n;
    const QString upper = taxId.trimmed().toUpper();
    n.reserve(upper.size());
    for (const QChar c : upper) {
        if (!c.isSpace() && c != u'.' && c != u'-' && c != u'/')
            n.append(c);
    }
    // The prefix is removed after the separators, so "P.T. 123456789" also loses it. With a blank
    // country nothing is removed, which countryOfNumber() needs to see the prefix.
    const QString cc = countryCode(country);
    if (!cc.isEmpty() && n.startsWith(cc))
        n.remove(0, cc.size());
    if (cc == u"EL" && n.startsWith(u"GR"))
        n.remove(0, 2);
    return n;
}

std::optional<bool> EntityTaxIdService::locallyValid(const QString& country, const QString& taxId) {
    if (taxId.trimmed().isEmpty())
        return true;
    const QString cc = countryCode(country);
    const QString n = normalize(country, taxId);
    // Something was typed but only separators or the prefix were left, such as "PT" for Portugal;
    // unlike a blank text this is refused.
    if (n.isEmpty())
        return false;
    // Ireland comes before the character test because its old form may hold "+" or "*", which that
    // test rejects.
    if (cc == u"IE")
        return irishRule(n);
    for (const QChar c : n) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    if (cc == u"PT")
        return portugueseRule(n);
    if (cc == u"IT")
        return italianRule(n);
    if (cc == u"BE")
        return belgianRule(n);
    if (cc == u"LU")
        return luxembourgRule(n);
    if (cc == u"FR")
        return matches(n, "^[A-Z0-9]{2}\\d{9}$");
    if (cc == u"ES")
        return spanishRule(n);
    if (cc == u"NL")
        return matches(n, "^\\d{9}B\\d{2}$");
    // The U is optional here; validate() adds it before asking VIES.
    if (cc == u"AT")
        return matches(n, "^U?\\d{8}$");
    // No rule is a third outcome: callers compare with false explicitly, so such a number is not
    // refused.
    return std::nullopt;
}

QString EntityTaxIdService::countryOfNumber(const QString& country, const QString& taxId) {
    const QString own = countryCode(country);
    const QString compact = normalize(QString(), taxId);
    if (compact.size() <= 2 || !compact.at(0).isLetter() || !compact.at(1).isLetter())
        return own;
    const QString prefix = countryCode(compact.left(2));
    // Only a known EU code other than the own country changes the rule. A number that merely
    // starts with two letters, or repeats its own prefix, stays with the own country.
    return prefix != own && isEuCountry(prefix) ? prefix : own;
}

std::optional<bool> EntityTaxIdService::locallyValidFrom(const QString& country, const QString& taxId) {
    const std::optional<bool> own = locallyValid(country, taxId);
    const QString named = countryOfNumber(country, taxId);
    // An empty optional does not equal true, so a country without a rule still gives way to the
    // one named by the prefix. For PT and "ESB12345674" the own rule fails on length, then the
    // Spanish one accepts B12345674.
    if (own == true || named == countryCode(country))
        return own;
    return locallyValid(named, taxId);
}

QString EntityTaxIdService::changedRefusal(const QString& readCountry, const QString& readTaxId,
                                          const QString& country, const QString& taxId, bool isNew) {
    // Compares trimmed texts and not normalised ones, so adding a dot or a space inside the number
    // already counts as a change.
    if (!isNew && readCountry.trimmed() == country.trimmed() && readTaxId.trimmed() == taxId.trimmed())
        return QString();
    return localRefusal(country, taxId);
}

QString EntityTaxIdService::localRefusal(const QString& country, const QString& taxId) {
    return locallyValid(country, taxId) == false ? QStringLiteral("NIF inválido.") : QString();
}

bool EntityTaxIdService::isEuCountry(const QString& countryCode) {
    static const QStringList codes{
        QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("HR"),
        QStringLiteral("CY"), QStringLiteral("CZ"), QStringLiteral("DK"), QStringLiteral("EE"),
        QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("DE"), QStringLiteral("GR"),
        QStringLiteral("EL"), QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"),
        QStringLiteral("LV"), QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("MT"),
        QStringLiteral("NL"), QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"),
        QStringLiteral("SK"), QStringLiteral("SI"), QStringLiteral("ES"), QStringLiteral("SE"),
        QStringLiteral("XI")};
    // The comparison is case-sensitive; callers pass codes that countryCode() has upper-cased.
    return codes.contains(countryCode);
}

bool EntityTaxIdService::isPortugueseGenericNumber(const QString& normalized) {
    return normalized == u"999999990" || normalized == u"999999999";
}

int EntityTaxIdService::requestsInFlight() const { return int(m_inFlight->size()); }

QCoro::Task<EntityTaxIdResult> EntityTaxIdService::validate(QString country, QString taxId) {
    const QString cc = countryCode(country);
    QString n = normalize(country, taxId);
    if (taxId.trimmed().isEmpty())
        co_return EntityTaxIdResult{EntityTaxIdStatus::empty, {}, {}};
    // Tests against false, so numbers of countries without a rule go on to the EU test below.
    if (locallyValid(country, taxId) == false)
        co_return EntityTaxIdResult{EntityTaxIdStatus::invalid, {}, {}};
    if (!isEuCountry(cc))
        co_return EntityTaxIdResult{EntityTaxIdStatus::unchecked, {}, {}};
    if (cc == u"PT" && isPortugueseGenericNumber(n))
        co_return EntityTaxIdResult{EntityTaxIdStatus::checked, {}, {}};
    // With the U added, "12345678" and "U12345678" share one request, and the number VIES repeats
    // can equal the one sent.
    if (cc == u"AT" && !n.startsWith(u'U'))
        n.prepend(u'U');

    const QString key = cc + u':' + n;
    // Only this stretch, before the first suspension, reads the service.
    std::shared_ptr<Pending> pending = m_inFlight->value(key);
    if (!pending) {
        pending = std::make_shared<Pending>();
        // Inserted before run() starts, since a QCoro task runs at once up to its first
        // suspension. If it finished straight away, its removal would find nothing and a later
        // insert would leave an answered entry behind.
        m_inFlight->insert(key, pending);
        run(m_inFlight, key, pending, cc, n, m_timeout);
    }
    // Waiting on an answer that is already there would never end, as its signal has passed. The
    // local shared pointer keeps the sender alive during the wait.
    if (!pending->result) {
        QCoro::Task<std::tuple<>> answered = qCoro(pending.get(), &Pending::done);
        co_await answered;
    }
    co_return pending->result.value_or(EntityTaxIdResult{EntityTaxIdStatus::unavailable, {}, {}});
}

// Takes everything by value because nobody awaits this task: its frame must own what it uses once
// validate() or the service is gone.
QCoro::Task<void> EntityTaxIdService::run(std::shared_ptr<InFlight> inFlight, QString key,
                                          std::shared_ptr<Pending> pending, QString countryCode,
                                          QString number, std::chrono::milliseconds timeout) {
    QCoro::Task<EntityTaxIdResult> asking = request(std::move(countryCode), std::move(number), timeout);
    EntityTaxIdResult result = co_await asking;
    // The entry goes before the waiters are woken, so a check started afterwards sends a new
    // request. The result is set before the signal because woken checks read it.
    if (inFlight->value(key) == pending)
        inFlight->remove(key);
    pending->result = std::move(result);
    emit pending->done();
}

QCoro::Task<EntityTaxIdResult> EntityTaxIdService::request(QString countryCode, QString number,
                                                           std::chrono::milliseconds timeout) {
    const QList<HttpPoster::Header> headers{
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/xml; charset=utf-8")},
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("text/xml")},
        {QByteArrayLiteral("SOAPAction"), QByteArrayLiteral("\"\"")},
    };
    HttpPoster::Options options;
    options.deadline = timeout;
    options.connection = HttpPoster::Connection::ofRequest;  // adds "Connection: close"
    // A client of this request alone, gone with it on every path.
    HttpPoster poster;
    HttpPostReply reply;
    try {
        QCoro::Task<HttpPostReply> posting =
            poster.post(endpoint(), headers, envelopeOf(countryCode, number).toUtf8(), options);
        reply = co_await posting;
    } catch (const TransportFailure&) {
        qCWarning(lcErp).noquote() << "tax-id check unavailable:" << NorvaneLog::currentFailure();
        co_return EntityTaxIdResult{EntityTaxIdStatus::unavailable, {}, {}};
    }
    // Any other status, even one with a SOAP fault in its body, ends here without being parsed.
    if (reply.status != 200)
        co_return EntityTaxIdResult{EntityTaxIdStatus::unavailable, {}, {}};
    co_return readAnswer(reply.body, countryCode, number);
}

#include "entity_tax_id_service.moc"
