/*
 * Collects the addresses a document could be sent to and stores one that was typed by hand.
 * resolve asks its sources one after the other and feeds a Collector, which drops invalid and
 * repeated addresses, so the order of the calls decides both the order of the list and the source
 * shown for a repeated address. Replies are searched as XML, including XML nested as text, with a
 * plain text search as the fallback. The result also tells rememberManualEmail whether the tax
 * number may get a stored list.
 */
#include "pos/services/output/pos_email_suggestion_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <exception>

#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "pos/services/parsers/pos_xml_element.h"
#include "pos/services/parsers/pos_xml_tree.h"
#include "pos/services/requests/pos_service.h"
#include "services/base/norvane_log.h"

namespace {

const QString kAddress = QStringLiteral(
    "[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
    "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+");

class Collector {
public:
    void add(const QString& address, const QString& source) {
        const QString email = address.trimmed();
        if (!PosEmailSuggestionService::isValidEmailAddress(email) || m_seen.contains(email.toLower()))
            return;
        m_seen.insert(email.toLower());
        m_candidates.append({email, source});
    }
    void addAll(const QStringList& addresses, const QString& source) {
        for (const QString& address : addresses)
            add(address, source);
    }
    const QList<PosEmailCandidate>& candidates() const { return m_candidates; }

private:
    QList<PosEmailCandidate> m_candidates;
    QSet<QString> m_seen;
};

void extract(const QString& text, QStringList& out) {
    static const QRegularExpression address(kAddress);
    for (QRegularExpressionMatchIterator it = address.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured(0).trimmed();
        // The pattern does not limit the total length, so each match goes through the full check
        // too.
        if (PosEmailSuggestionService::isValidEmailAddress(found))
            out.append(found);
    }
}

// Appends to `out` without removing repeats; emailsFromXmlResponse does that once at the end.
// Elements are chosen by name, so an address in a field whose name lacks "mail" is passed over.
void scan(const std::shared_ptr<const PosXmlTree>& tree, int depth, QStringList& out) {
    for (int i = 0; i < tree->elementCount(); ++i) {
        const QString text = tree->text(i).toString().trimmed();
        if (tree->localName(i).toLower().contains(u"mail"))
            extract(text, out);
        // An element's text may itself be an XML document. Texts in trees of depth 0 to 2 are
        // opened, so the deepest tree scanned has depth 3, which bounds the recursion.
        if (depth <= 2 && text.startsWith(u'<') && text.contains(u'>')) {
            try {
                scan(PosXmlTree::parse(text), depth + 1, out);
            } catch (const PosXmlParseException&) {
                // Text that only looks like markup is plain text: it holds no address.
            }
        }
    }
}

// The value of the first direct child whose name, ignoring case, is one of `names`.
QString firstChild(const PosXmlElement& row, const QStringList& names) {
    // Only the child's name is lowered, so `names` must be given in lower case. The order of the
    // children decides which one wins, not the order of `names`.
    for (const PosXmlElement& child : row.childElements()) {
        if (names.contains(child.localName().toLower()))
            return child.text().trimmed();
    }
    return {};
}

// A missing reply reads as empty text, so resolve needs no null check of its own.
QString replyText(const PosService::Reply& reply) { return reply ? reply->body : QString(); }

}  // namespace

bool PosEmailSuggestionService::isValidEmailAddress(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^") + kAddress + QStringLiteral("$"));
    static const QRegularExpression space(QStringLiteral("\\s"));
    const QString t = text.trimmed();
    // The length limit of 254 applies to the trimmed text. Surrounding blanks are accepted here,
    // so callers trim before they use the address.
    return !t.isEmpty() && t.size() <= 254 && !t.contains(space) && whole.match(t).hasMatch();
}

QString PosEmailSuggestionService::normalizeVat(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(c);
    }
    return out;
}

bool PosEmailSuggestionService::hasRealVat(const QString& vat) {
    QString digits;
    for (const QChar c : vat) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // Only the digits are compared, so "PT999999990" is also taken as the anonymous consumer.
    return !digits.isEmpty() && digits != u"999999990";
}

QStringList PosEmailSuggestionService::emailsFromXmlResponse(const QString& text) {
    QStringList found;
    try {
        scan(PosXmlTree::parse(text), 0, found);
    } catch (const PosXmlParseException&) {
        // A reply that is not XML has no element names to go by, so the whole text is searched.
        extract(text, found);
    }
    QStringList out;
    QSet<QString> seen;
    for (const QString& email : found) {
        if (!seen.contains(email.toLower())) {
            seen.insert(email.toLower());
            out.append(email);
        }
    }
    return out;
}

QStringList PosEmailSuggestionService::remembered(const QString& vat) {
    const std::optional<QString> stored = PreferencesStore::text(kRememberedPrefix + vat);
    QStringList out;
    if (!stored)
        return out;
    // Text that is not a JSON array gives an empty list. An entry that is not a string becomes an
    // empty one, which the Collector drops in resolve.
    for (const QJsonValue& value : QJsonDocument::fromJson(stored->toUtf8()).array())
        out.append(value.toString());
    return out;
}

// `vat` must already be normalised, because each row's number is normalised and then compared for
// equality: a row with "123 456 789" matches "123456789". An empty result stands for no match, no
// reply or a failed search alike.
QCoro::Task<QString> PosEmailSuggestionService::findEntityByVat(GlobalData data, QString vat) {
    try {
        QCoro::Task<PosService::Reply> search = PosService::searchParties(data, vat);
        const PosService::Reply reply = co_await search;
        if (!reply || reply->body.trimmed().isEmpty())
            co_return QString();
        for (const PosXmlElement& row : entitySearchRows(reply->body)) {
            const QString rowVat = normalizeVat(firstChild(row, {QStringLiteral("contribuinte"),
                                                                 QStringLiteral("vatnumber"), QStringLiteral("nif")}));
            if (rowVat == vat)
                co_return firstChild(row, {QStringLiteral("entidade"), QStringLiteral("entity"), QStringLiteral("numero")});
        }
    } catch (const std::exception&) {
        qCWarning(lcOutput).noquote()
            << "e-mail suggestions: customer search failed:" << NorvaneLog::currentFailure();
        // A failing search finds no customer.
    }
    co_return QString();
}

QCoro::Task<PosEmailSuggestionResult> PosEmailSuggestionService::resolve(GlobalData data, PosInvoice invoice) {
    PosEmailSuggestionResult result;
    result.vat = normalizeVat(invoice.customer.vat);
    Collector collector;
    // The user name is proposed only when it is itself an e-mail address; the Collector ignores it
    // otherwise.
    collector.add(data.userName, QStringLiteral("Utilizador"));
    // Each back-office source has its own try block, so one failure costs only that source's
    // addresses.
    try {
        QCoro::Task<PosService::Reply> entityZero = PosService::readEntityDetail(data, QStringLiteral("0"));
        collector.addAll(emailsFromXmlResponse(replyText(co_await entityZero)), QStringLiteral("Entidade 0"));
    } catch (const std::exception&) {
        qCWarning(lcOutput).noquote()
            << "e-mail suggestions: document customer not read:" << NorvaneLog::currentFailure();
        // Entity "0" contributes nothing.
    }
    // Without a real tax number there is no customer to look up, and the result keeps what the
    // user name and entity "0" gave.
    if (hasRealVat(result.vat)) {
        QCoro::Task<QString> finding = findEntityByVat(data, result.vat);
        const QString code = (co_await finding).trimmed();
        // Code "0" is the entity already read above, so it does not count as a customer record.
        result.entityFound = !code.isEmpty() && code != u"0";
        if (result.entityFound) {
            try {
                QCoro::Task<PosService::Reply> record = PosService::readEntityDetail(data, code);
                collector.addAll(emailsFromXmlResponse(replyText(co_await record)), QStringLiteral("Ficha do cliente"));
            } catch (const std::exception&) {
                qCWarning(lcOutput).noquote()
                    << "e-mail suggestions: customer e-mails not read:" << NorvaneLog::currentFailure();
            }
        } else {
            try {
                QCoro::Task<PosService::Reply> earlier = PosService::searchDocumentEmailsByVat(data, result.vat);
                collector.addAll(emailsFromXmlResponse(replyText(co_await earlier)), QStringLiteral("Talões do NIF"));
            } catch (const std::exception&) {
                qCWarning(lcOutput).noquote()
                    << "e-mail suggestions: earlier documents not read:" << NorvaneLog::currentFailure();
            }
            // A failing preferences store ends the resolution.
            collector.addAll(remembered(result.vat), QStringLiteral("Guardado no POS"));
        }
    }
    result.candidates = collector.candidates();
    co_return result;
}

void PosEmailSuggestionService::rememberManualEmail(const QString& email, const PosEmailSuggestionResult& result) {
    const QString address = email.trimmed();
    // Mirrors resolve, which reads the stored list only for a real tax number without a customer
    // record. An address kept in any other case would not be proposed again.
    if (result.entityFound || !hasRealVat(result.vat) || !isValidEmailAddress(address))
        return;
    // The new address leads and the old ones follow while there is room. With 8 stored, a ninth
    // address pushes out the last one, while an address already stored just moves to the front.
    QJsonArray list{address};
    for (const QString& old : remembered(result.vat)) {
        if (old.toLower() != address.toLower() && list.size() < kRemembered)
            list.append(old);
    }
    PreferencesStore::setText(kRememberedPrefix + result.vat,
                              QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}
