/*
 * Answers the two closing actions against one shared book of tickets and documents. A close looks
 * up the ticket of the query, checks the request, works out the total in whole cents, then changes
 * the ticket and appends a document. Tickets the book does not hold go to the handler that was
 * there before, if there was one. A partial close has its request body parsed into lines and
 * payments first and works on a copy of the ticket's lines, so the book changes only when nothing
 * can be refused any more.
 */
#include "stand_in_pos_close_actions.h"

#include <QXmlStreamReader>
#include <optional>

#include "stand_in_back_office.h"
#include "stand_in_values.h"

namespace {

using MobCall = StandInBackOffice::MobCall;
using Book = StandInPosCloseBook;

// The first field of that name wins. A missing one gives an empty string, which issue() reads as
// type "FS" and centsOf() as no amount.
QString fieldOf(const MobCall& call, QStringView name) {
    for (const auto& [key, value] : call.fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

QString element(const QString& name, const QString& value) {
    return u'<' + name + u'>' + value.toHtmlEscaped() + QStringLiteral("</") + name + u'>';
}

// "12.50" or "12,50" in cents; nothing when it is not an amount.
std::optional<qint64> centsOf(const QString& text) {
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return qRound64(value * 100);
}

// Adding 500 before the division rounds half a cent up: 1.5 units at 0.75 are (75 * 1500 + 500) /
// 1000 = 113 cents.
qint64 lineCents(const Book::Line& line, qint64 quantityMilli) {
    return (line.priceCents * quantityMilli + 500) / 1000;
}

// Values are escaped by element(), so an error text that quotes the request still gives
// well-formed XML.
ScriptedReply answer(const MobCall& call, const QString& status,
                     const QList<std::pair<QString, QString>>& more) {
    QString xml = QStringLiteral("<PosCommand>") + element(QStringLiteral("Status"), status) +
                  element(QStringLiteral("ComId"), call.comId);
    for (const auto& [name, value] : more) {
        xml += element(name, value);
    }
    return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
}

ScriptedReply refused(const MobCall& call, const QString& error) {
    return answer(call, QStringLiteral("ERROR"), {{QStringLiteral("Error"), error}});
}

// Uses up the next document number, so call it only after the last check that can refuse. With no
// Doc_Type the first document is "FS A/501". The reference points into the list and holds only
// until the next append.
Book::Document& issue(Book& book, const MobCall& call, const QString& ticket, qint64 totalCents) {
    QString type = fieldOf(call, u"Doc_Type").trimmed().toUpper();
    if (type.isEmpty()) {
        type = QStringLiteral("FS");
    }
    book.documents.append(Book::Document{type + QStringLiteral(" A/") + QString::number(book.nextDocument++),
                                         call.action, ticket, call.comId, totalCents});
    return book.documents.last();
}

ScriptedReply answerClose(Book& book, const MobCall& call, const StandInBackOffice::MobHandler& other) {
    const QString id = call.query.value_or(QString()).trimmed();
    const auto ticket = book.tickets.find(id);
    // Only a ticket unknown to the book is passed on; one that the book holds as closed is refused
    // here. With no earlier handler an unknown ticket gets the same refusal.
    if (ticket == book.tickets.end() && other) {
        return other(call);
    }
    if (ticket == book.tickets.end() || ticket->closed) {
        return refused(call, QStringLiteral("Talão %1 não está aberto.").arg(id));
    }
    qint64 total = 0;
    for (const Book::Line& line : ticket->lines) {
        total += lineCents(line, line.quantityMilli);
    }
    ticket->closed = true;
    const Book::Document& document = issue(book, call, ticket->id, total);
    return answer(call, QStringLiteral("OK"),
                  {{QStringLiteral("Talao"), ticket->id},
                   {QStringLiteral("Numero_Documento"), document.number},
                   {QStringLiteral("Total"), StandInValues::cents(total)}});
}

ScriptedReply answerPartialClose(Book& book, const MobCall& call, const StandInBackOffice::MobHandler& other) {
    const QString id = call.query.value_or(QString()).trimmed();
    const auto ticket = book.tickets.find(id);
    if (ticket == book.tickets.end() && other) {
        return other(call);
    }
    if (ticket == book.tickets.end() || ticket->closed) {
        return refused(call, QStringLiteral("Talão %1 não está aberto.").arg(id));
    }
    const StandInPartialCloseRequest request = StandInPartialCloseRequest::read(call.body);
    const QList<QString>& payments = request.payments;
    if (request.lines.isEmpty()) {
        return refused(call, QStringLiteral("Sem linhas."));
    }

    // A copy, so that a refusal halfway through the lines or at the payments leaves the ticket as
    // it was.
    QList<Book::Line> remaining = ticket->lines;
    QList<Book::Line> closed;
    qint64 total = 0;
    for (const auto& [documentLineNumber, quantity] : request.lines) {
        bool ok = false;
        const qint64 milli = qRound64(quantity.toDouble(&ok) * 1000);
        Book::Line* line = nullptr;
        for (Book::Line& candidate : remaining) {
            if (candidate.documentLineNumber == documentLineNumber) {
                line = &candidate;
            }
        }
        if (!ok || milli <= 0 || !line || milli > line->quantityMilli) {
            return refused(call, QStringLiteral("Linha %1 inválida.").arg(documentLineNumber));
        }
        // Both sides of the split keep the same document line number, so the rest can be closed by
        // that number in a later request.
        line->quantityMilli -= milli;
        Book::Line part = *line;
        part.quantityMilli = milli;
        closed.append(part);
        total += lineCents(part, milli);
    }
    // Compared in whole cents, so 0.10 and 0.20 add up to 0.30 exactly. A missing Amount is
    // refused even when there are no payments.
    std::optional<qint64> amount = centsOf(fieldOf(call, u"Amount"));
    qint64 paid = 0;
    for (const QString& payment : payments) {
        const std::optional<qint64> cents = centsOf(payment);
        if (!cents) {
            return refused(call, QStringLiteral("Pagamento inválido: %1.").arg(payment));
        }
        paid += *cents;
    }
    if (!amount || paid != *amount) {
        return refused(call, QStringLiteral("Os pagamentos não somam o valor."));
    }

    // Emptied lines must go before the test below, since a ticket counts as closed when no line is
    // left.
    remaining.removeIf([](const Book::Line& line) { return line.quantityMilli <= 0; });
    ticket->lines = remaining;
    ticket->closed = remaining.isEmpty();
    // The closed part becomes a ticket of its own, already closed, so a later close of it is
    // refused. The document refers to this new ticket, not to the one on the table.
    Book::Ticket issued{QString::number(book.nextTicket++), ticket->table, closed, true};
    book.tickets.insert(issued.id, issued);
    const Book::Document& document = issue(book, call, issued.id, total);
    return answer(call, QStringLiteral("OK"),
                  {{QStringLiteral("Talao_Emitido"), issued.id},
                   {QStringLiteral("Talao_Restante"), ticket->closed ? QStringLiteral("0") : ticket->id},
                   {QStringLiteral("Numero_Documento"), document.number},
                   {QStringLiteral("Total"), StandInValues::cents(total)}});
}

}  // namespace

// "list" names the entry being read and is empty outside one, so fields elsewhere in the body are
// not taken for a line or a payment. Broken XML ends the loop, and the entries completed by then
// are kept.
StandInPartialCloseRequest StandInPartialCloseRequest::read(const QByteArray& body) {
    StandInPartialCloseRequest request;
    QXmlStreamReader xml(body);
    QString list;
    std::pair<QString, QString> line;
    QString amount;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (name == u"Linha" || name == u"Pagamento") {
                list = name;
                line = {};
                amount.clear();
            } else if (!list.isEmpty()) {
                // This also consumes the field's end tag, so the branch below sees the end of the
                // entry and not of its fields. Fields of other names are read and dropped.
                const QString text = xml.readElementText();
                if (list == u"Linha" && name == u"Numero_Linha_Documento") {
                    line.first = text;
                } else if (list == u"Linha" && name == u"Quantity") {
                    line.second = text;
                } else if (list == u"Pagamento" && name == u"Amount") {
                    amount = text;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"Linha") {
                // An entry is added even if a field was missing. Its empty text is refused later
                // as an invalid quantity or payment.
                request.lines.append(line);
                list.clear();
            } else if (xml.name() == u"Pagamento") {
                request.payments.append(amount);
                list.clear();
            }
        }
    }
    return request;
}

StandInPosCloseBook::StandInPosCloseBook() {
    // Both tickets start open, with quantities in thousandths and prices in cents: ticket 2001
    // adds up to 240 + 700 + 100 = 1040 cents.
    Ticket first{QStringLiteral("2001"), QStringLiteral("7")};
    first.lines = {{QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("CAF01"), 3000, 80},
                   {QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("TOS01"), 2000, 350},
                   {QStringLiteral("3"), QStringLiteral("13"), QStringLiteral("AGU01"), 1000, 100}};
    Ticket second{QStringLiteral("2002"), QStringLiteral("8")};
    second.lines = {{QStringLiteral("1"), QStringLiteral("21"), QStringLiteral("PRA01"), 2000, 950}};
    tickets.insert(first.id, first);
    tickets.insert(second.id, second);
}

// Both handlers and the caller share the book, so a test sees each close in it, and it lives as
// long as any of them holds it. Install this after the handlers it should fall back to, since they
// are looked up here, once.
std::shared_ptr<StandInPosCloseBook> installPosCloseActions(StandInBackOffice& backOffice) {
    auto book = std::make_shared<StandInPosCloseBook>();
    // Tickets of no book of its own go to the close installed before (the restaurant's).
    backOffice.setMobHandler(QStringLiteral("POS.Close"),
                             [book, other = backOffice.mobHandler(QStringLiteral("POS.Close"))](const MobCall& call) {
                                 return answerClose(*book, call, other);
                             });
    backOffice.setMobHandler(
        QStringLiteral("POS.PartialClose"),
        [book, other = backOffice.mobHandler(QStringLiteral("POS.PartialClose"))](const MobCall& call) {
            return answerPartialClose(*book, call, other);
        });
    return book;
}
