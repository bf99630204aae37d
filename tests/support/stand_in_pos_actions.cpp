#include "stand_in_pos_actions.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <memory>

#include "services/clock.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_pos_close_actions.h"
#include "stand_in_pos_document_actions.h"
#include "stand_in_values.h"

namespace {

using MobCall = StandInBackOffice::MobCall;
using StandInValues::centsOf;

// Values may hold characters that XML reserves, as the description of BOL01 does, so element()
// passes each value through here before it goes between tags.
QString xmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// Cents as "12.34".
struct Article {
    QString reference;
    QString description;
    // Price of one unit with VAT included: the net amount is worked out from it with
    // StandInValues::netOfGross.
    qint64 priceCents;
    // Whole percent, such as 13; it doubles as the key by which vatByRate groups amounts.
    int vatRate;
    QString family;
};

// The articles offered on buttons. The list is built on the first call and lives until the program
// ends, so the pointers that articleOf returns into it stay valid.
const QList<Article>& demoArticles() {
    static const QList<Article> articles{
        {QStringLiteral("CAF01"), QStringLiteral("Café expresso"), 80, 13, QStringLiteral("Bebidas quentes")},
        {QStringLiteral("GAL01"), QStringLiteral("Galão"), 140, 13, QStringLiteral("Bebidas quentes")},
        {QStringLiteral("AGU01"), QStringLiteral("Água 50 cl"), 100, 6, QStringLiteral("Bebidas frias")},
        {QStringLiteral("SUM01"), QStringLiteral("Sumo de laranja"), 250, 23,
         QStringLiteral("Bebidas frias")},
        {QStringLiteral("TOS01"), QStringLiteral("Tosta mista"), 350, 13, QStringLiteral("Refeições")},
        {QStringLiteral("PRA01"), QStringLiteral("Prato do dia"), 950, 13, QStringLiteral("Refeições")},
        {QStringLiteral("NAT01"), QStringLiteral("Pastel de nata"), 130, 13, QStringLiteral("Pastelaria")},
        {QStringLiteral("BOL01"), QStringLiteral("Bolo & <Chá>"), 220, 13, QStringLiteral("Pastelaria")},
    };
    return articles;
}

// Articles that are on no button: only the article search finds them.
const QList<Article>& searchOnlyArticles() {
    static const QList<Article> articles{
        {QStringLiteral("BOL_REI"), QStringLiteral("Bolo_rei"), 1200, 13, QStringLiteral("Pastelaria")},
    };
    return articles;
}

// Looks through both lists, ignoring case but not surrounding spaces, and returns nullptr for an
// unknown reference. Callers that print lines then fall back to the reference as description and
// 23 as VAT rate; answerInsert refuses the call instead.
const Article* articleOf(const QString& reference) {
    for (const QList<Article>* list : {&demoArticles(), &searchOnlyArticles()}) {
        for (const Article& article : *list) {
            if (article.reference.compare(reference, Qt::CaseInsensitive) == 0) {
                return &article;
            }
        }
    }
    return nullptr;
}

// One article on a ticket. Lines are built by position in several places, so a change in the order
// of these fields must be carried over to each of those braces.
struct Line {
    QString reference;
    int quantity = 0;
    // Unit price fixed when the line is added, which may differ from the article's own price if
    // the call gave one.
    qint64 priceCents = 0;
    QString discount;
    // Unlike the position on the ticket, it stays the same when other lines go away, which is why
    // a partial close names its lines by it.
    int documentLine = 0;  // Numero_Linha_Documento: the line's number in the books
};

struct Payment {
    QString type;
    // Kept as the text that was sent; fiscalFields converts it to cents when it adds the payments
    // up.
    QString amount;
    QString method;
};

// A table's account and, once closed, the document issued from it. The id, table and lines are
// filled by position where tickets are created, so these three must stay first and in this order.
struct Ticket {
    QString id{};
    QString table{};
    QList<Line> lines{};
    QList<Payment> payments{};
    // Customer code, resolved to a name by customer() when the document is written. It may be
    // empty or unknown.
    QString entity{};
    QString vatNumber{};
    QString discountPercent = QStringLiteral("0.00000");
    QString discountAmount = QStringLiteral("0.00");
    QString copiedFrom{};
    QString openedAt{};  // "yyyy-MM-dd HH:mm:ss"; the demo tickets get theirs when first read
    bool closed = false;  // closed into a document: off its table, still read by id

    // Gross sum in cents from quantities and unit prices alone; neither the line discounts nor the
    // ticket's discount enter it. Ticket 1001 gives 2 x 80 + 1 x 350 = 510.
    qint64 totalCents() const {
        qint64 total = 0;
        for (const Line& line : lines) {
            total += line.priceCents * line.quantity;
        }
        return total;
    }
};

// All that the handlers remember between calls. Closed tickets stay in the map, so code that wants
// open ones has to test the flag or go through ticketOfTable.
struct State {
    // The keys are text and sort as text, which matches numeric order as long as the ids have the
    // same number of digits; historyRows relies on that order.
    QMap<QString, Ticket> tickets;  // by ticket id
    int nextTicket = 1010;
    // Shared by all tickets, so a line number names one line across the whole run and not just
    // within its ticket.
    int nextDocumentLine = 1;

    // Seeds three open tickets, giving tables 1 and 5 and card 42 something to show before any
    // insert. Their opening time is left empty on purpose, as settleOpenDates takes an empty time
    // as the sign of a demo ticket still to be dated.
    State() {
        Ticket first{QStringLiteral("1001"), QStringLiteral("1")};
        first.lines = {{QStringLiteral("CAF01"), 2, 80, QStringLiteral("0")},
                       {QStringLiteral("TOS01"), 1, 350, QStringLiteral("0")}};
        Ticket fifth{QStringLiteral("1005"), QStringLiteral("5")};
        fifth.lines = {{QStringLiteral("PRA01"), 2, 950, QStringLiteral("0")}};
        fifth.entity = QStringLiteral("C0001");
        // Order card 42 of the counter terminals.
        Ticket card{QStringLiteral("1042"), QStringLiteral("42")};
        card.lines = {{QStringLiteral("SUM01"), 1, 250, QStringLiteral("0")},
                      {QStringLiteral("NAT01"), 3, 130, QStringLiteral("0")}};
        // Numbers the lines before the tickets are copied into the map. Ticket 1001 gets 1 and 2,
        // ticket 1005 gets 3, ticket 1042 gets 4 and 5, so the first line added later is number 6.
        for (Ticket* ticket : {&first, &fifth, &card}) {
            for (Line& line : ticket->lines) {
                line.documentLine = nextDocumentLine++;
            }
        }
        tickets.insert(first.id, first);
        tickets.insert(fifth.id, fifth);
        tickets.insert(card.id, card);
    }

    // The demo tickets were opened half an hour before the stand-in is first asked for
    // them, by the program's clock; a ticket opened since carries the time of its first line.
    void settleOpenDates() {
        const QString opened = stamp(Clock::currentDateTime().addSecs(-30 * 60));
        for (Ticket& ticket : tickets) {
            if (ticket.openedAt.isEmpty())
                ticket.openedAt = opened;
        }
    }
    static QString stamp(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

    // Finds the open ticket of a table, comparing the text exactly. A table has at most one:
    // answerInsert opens a ticket only when this returns nullptr, and tickets issued by a partial
    // close are stored already closed.
    Ticket* ticketOfTable(const QString& table) {
        for (Ticket& ticket : tickets) {
            if (ticket.table == table && !ticket.closed) {
                return &ticket;
            }
        }
        return nullptr;
    }
    // Finds a ticket by id whether open or closed, ignoring spaces around the id. The pointer
    // leads into the map, so changes made through it are kept; nullptr means there is no such
    // ticket.
    Ticket* ticket(const QString& id) {
        const auto it = tickets.find(id.trimmed());
        return it == tickets.end() ? nullptr : &*it;
    }
};

// Returns the first field with exactly this name, case included. A missing field comes back as an
// empty string, so callers can't tell it from one sent empty.
QString fieldOf(const MobCall& call, QStringView name) {
    for (const auto& [key, value] : call.fields) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

QString queryOf(const MobCall& call) { return call.query.value_or(QString()); }

// Leaves out Talao and Error when they are empty instead of sending blank columns. A success for a
// table without a ticket therefore holds nothing but its Status.
Row statusRow(const QString& status, const QString& ticket = {}, const QString& error = {}) {
    Row row{{QStringLiteral("Status"), status}};
    if (!ticket.isEmpty()) {
        row.insert(QStringLiteral("Talao"), ticket);
    }
    if (!error.isEmpty()) {
        row.insert(QStringLiteral("Error"), error);
    }
    return row;
}

Row ticketRow(const Ticket& ticket) {
    return Row{{QStringLiteral("Mesa"), ticket.table},
               {QStringLiteral("Talao"), ticket.id},
               {QStringLiteral("Tipo_Documento"), QStringLiteral("FS")},
               {QStringLiteral("Entidade"), ticket.entity},
               {QStringLiteral("Contribuinte"), ticket.vatNumber},
               {QStringLiteral("Data_Talao"), ticket.openedAt},
               {QStringLiteral("Total"), StandInValues::cents(ticket.totalCents())}};
}

// One row per line, with the gross split so that net and tax add up to it exactly: only the net is
// calculated and the tax is what remains. Lines of unknown articles are still listed, with their
// reference as description and 23 as rate.
QList<Row> lineRows(const Ticket& ticket) {
    QList<Row> rows;
    int position = 0;
    for (const Line& line : ticket.lines) {
        const Article* article = articleOf(line.reference);
        const qint64 total = line.priceCents * line.quantity;
        const int rate = article ? article->vatRate : 23;
        const qint64 net = StandInValues::netOfGross(total, rate);
        rows.append(Row{{QStringLiteral("Talao"), ticket.id},
                        {QStringLiteral("Mesa"), ticket.table},
                        {QStringLiteral("Linha"), QString::number(++position)},
                        {QStringLiteral("Numero_Linha_Documento"), QString::number(line.documentLine)},
                        {QStringLiteral("Referencia"), line.reference},
                        {QStringLiteral("Descricao"), article ? article->description : line.reference},
                        {QStringLiteral("Quantidade"), QString::number(line.quantity)},
                        {QStringLiteral("Valor"), StandInValues::cents(line.priceCents)},
                        {QStringLiteral("Desconto"), line.discount},
                        {QStringLiteral("Iva"), QString::number(rate)},
                        {QStringLiteral("Valor_Linha"), StandInValues::cents(net)},
                        {QStringLiteral("Valor_Imposto"), StandInValues::cents(total - net)},
                        {QStringLiteral("Valor_Linha_Total"), StandInValues::cents(total)}});
    }
    return rows;
}

// Escapes the value but writes the name as it is, so names have to be valid XML element names. For
// nested XML, join the finished elements instead of passing them as a value, or their tags would
// turn into text.
QString element(const QString& name, const QString& value) {
    return u'<' + name + u'>' + xmlEscaped(value) + QStringLiteral("</") + name + u'>';
}

// Wraps each row in its own element under one root. No rows still give a well-formed document with
// an empty root.
QString rowsXml(const QString& root, const QString& rowName, const QList<Row>& rows) {
    QString xml = u'<' + root + u'>';
    for (const Row& row : rows) {
        xml += u'<' + rowName + u'>';
        for (const auto& [name, value] : row) {
            xml += element(name, value);
        }
        xml += QStringLiteral("</") + rowName + u'>';
    }
    return xml + QStringLiteral("</") + root + u'>';
}

// The documents issued in this run (most recent first), then twenty older ones, 900 to
// 919, whose whole tickets the document actions give (PosDocumentDemoData).
QList<Row> historyRows(const State& state) {
    QList<Row> rows;
    const QList<Ticket> tickets = state.tickets.values();
    // The map is sorted by id, so walking it backwards puts the highest ticket number first. Open
    // tickets are skipped since no document exists for them yet.
    for (auto it = tickets.crbegin(); it != tickets.crend(); ++it) {
        const Ticket& ticket = *it;
        if (!ticket.closed)
            continue;
        rows.append(Row{{QStringLiteral("Talao"), ticket.id},
                        {QStringLiteral("Tipo_Documento"), QStringLiteral("FS")},
                        {QStringLiteral("Serie"), QStringLiteral("A")},
                        {QStringLiteral("Numero_Documento"), ticket.id},
                        {QStringLiteral("Data"), QStringLiteral("2026-12-20 12:30")},
                        {QStringLiteral("Mesa"), ticket.table},
                        {QStringLiteral("Contribuinte"), ticket.vatNumber},
                        {QStringLiteral("Total"), StandInValues::cents(ticket.totalCents())}});
    }
    // Everything is derived from i, so each call lists the same documents. For i = 18 that is
    // ticket 918, document 318, day 19, minute 28 and table 7; for i = 19 the day wraps back to 1
    // and the table is 8. Day and minute are padded to two digits.
    for (int i = 0; i < 20; ++i) {
        const QString id = QString::number(900 + i);
        rows.append(
            Row{{QStringLiteral("Talao"), id},
                {QStringLiteral("Tipo_Documento"), PosDocumentDemoData::documentType(id)},
                {QStringLiteral("Serie"), QStringLiteral("A")},
                {QStringLiteral("Numero_Documento"), QString::number(300 + i)},
                {QStringLiteral("Data"), QStringLiteral("2026-12-%1 12:%2")
                                             .arg(1 + i % 19, 2, 10, QLatin1Char('0'))
                                             .arg(10 + i, 2, 10, QLatin1Char('0'))},
                {QStringLiteral("Mesa"), QString::number(1 + i % 12)},
                {QStringLiteral("Total"), StandInValues::cents(PosDocumentDemoData::totalCents(id))}});
    }
    return rows;
}

// Declared ahead of its definition because fiscalFields needs it to name the customer.
std::optional<Row> customer(const QString& code);

// What a line of a ticket, or the one line of an unknown ticket (12.50 at 13 %), comes to:
// its gross and the rate of its VAT.
QList<std::pair<qint64, int>> grossByLine(const Ticket* ticket) {
    QList<std::pair<qint64, int>> lines;
    if (!ticket)
        return {{1250, 13}};
    for (const Line& line : ticket->lines) {
        const Article* article = articleOf(line.reference);
        lines.append({line.priceCents * line.quantity, article ? article->vatRate : 23});
    }
    return lines;
}

// The bases and VAT of a ticket by rate, each line's VAT at its own rate and rounded, as
// the ticket's lines and the VAT summary give them.
StandInValues::VatByRate vatByRate(const Ticket* ticket) {
    StandInValues::VatByRate byRate;
    for (const auto& [gross, rate] : grossByLine(ticket)) {
        const qint64 net = StandInValues::netOfGross(gross, rate);
        byRate[rate].first += net;
        byRate[rate].second += gross - net;
    }
    return byRate;
}

// Writes the header fields of a document without an enclosing element, so that fiscalXml and
// fullTicketXml can each put their own around them. It works for open, closed and unknown tickets
// alike; for an unknown one the amounts come from the default line of grossByLine and the id is
// repeated as given.
QString fiscalFields(const Ticket* ticket, const QString& id) {
    const StandInValues::VatByRate vat = vatByRate(ticket);
    const auto [net, taxes] = StandInValues::totalsOf(vat);
    // The QR text needs some tax number, so a blank one is replaced here. Cliente_Contribuinte
    // further down still shows what the ticket holds, even if that is empty.
    const QString customerVat = ticket && !ticket->vatNumber.trimmed().isEmpty() ? ticket->vatNumber.trimmed()
                                                                                 : QStringLiteral("999999990");
    QString xml;
    xml += element(QStringLiteral("Talao"), id);
    xml += element(QStringLiteral("Numero_Documento"), QStringLiteral("FS A/") + id);
    xml += element(QStringLiteral("Tipo_Documento"), QStringLiteral("FS"));
    xml += element(QStringLiteral("Serie"), QStringLiteral("A"));
    xml += element(QStringLiteral("Data"), QStringLiteral("2026-12-20 12:30:00"));
    xml += element(QStringLiteral("ATCUD"), QStringLiteral("ATCUD:JJ3K7T2M-") + id);
    xml += element(QStringLiteral("QRCode"), StandInValues::fiscalQrText(customerVat, QStringLiteral("FS"), id, vat));
    xml += element(QStringLiteral("Hash"), QStringLiteral("aB3x"));
    xml += element(QStringLiteral("Empresa_Nome"), QStringLiteral("Restaurante Demo, Lda."));
    xml += element(QStringLiteral("NIF_Empresa"), PosDemoData::companyTaxNumber());
    // The name is chosen in three steps: the known customer's name, else the code written on the
    // ticket, else the general name for a buyer who gave none.
    const std::optional<Row> party = ticket ? customer(ticket->entity) : std::nullopt;
    xml += element(QStringLiteral("Cliente_Nome"),
                   party ? party->value(u"Nome")
                         : (ticket && !ticket->entity.isEmpty() ? ticket->entity : QStringLiteral("Consumidor final")));
    xml += element(QStringLiteral("Cliente_Contribuinte"), ticket ? ticket->vatNumber : QString());
    xml += element(QStringLiteral("Valor_Liquido"), StandInValues::cents(net));
    xml += element(QStringLiteral("Valor_Impostos"), StandInValues::cents(taxes));
    xml += element(QStringLiteral("Total"), StandInValues::cents(net + taxes));
    // Left out for an unknown ticket, which has no payments to count. A known ticket without
    // payments reports zero.
    if (ticket) {
        // What the payments registered on the ticket add up to.
        qint64 paid = 0;
        for (const Payment& payment : ticket->payments)
            paid += centsOf(payment.amount);
        xml += element(QStringLiteral("Valor_Pago"), StandInValues::cents(paid));
    }
    return xml;
}

QString fiscalXml(const Ticket* ticket, const QString& id) {
    return QStringLiteral("<Documento>") + fiscalFields(ticket, id) + QStringLiteral("</Documento>");
}

// The whole ticket of "POS.Get" 2.0: the fiscal row, then one row a line (what a second
// copy reads its lines from).
QString fullTicketXml(const Ticket* ticket, const QString& id) {
    QString xml = QStringLiteral("<NewDataSet><Table>") + fiscalFields(ticket, id) + QStringLiteral("</Table>");
    if (ticket) {
        for (const Line& line : ticket->lines) {
            const Article* article = articleOf(line.reference);
            xml += QStringLiteral("<Table>") + element(QStringLiteral("Referencia"), line.reference) +
                   element(QStringLiteral("Descricao"), article ? article->description : line.reference) +
                   element(QStringLiteral("Quantidade"), QString::number(line.quantity)) +
                   element(QStringLiteral("Valor"), StandInValues::cents(line.priceCents)) +
                   element(QStringLiteral("Valor_Linha_Total"), StandInValues::cents(line.priceCents * line.quantity)) +
                   element(QStringLiteral("Taxa_Imposto"), QString::number(article ? article->vatRate : 23)) +
                   QStringLiteral("</Table>");
        }
    }
    return xml + QStringLiteral("</NewDataSet>");
}

// One summary row per rate in ascending order, since the map is sorted by rate: for ticket 1042
// the row of 13 comes before that of 23. The amounts come from vatByRate, as those of the fiscal
// document do, so the two agree.
QList<Row> vatRows(const Ticket* ticket) {
    QList<Row> rows;
    const StandInValues::VatByRate vat = vatByRate(ticket);
    for (auto it = vat.cbegin(); it != vat.cend(); ++it) {
        rows.append(Row{{QStringLiteral("Imposto"), QStringLiteral("IVA%1").arg(it.key())},
                        {QStringLiteral("Incidencia"), StandInValues::cents(it->first)},
                        {QStringLiteral("Taxa"), QString::number(it.key())},
                        {QStringLiteral("Lei"), QString()},
                        {QStringLiteral("Valor"), StandInValues::cents(it->second)}});
    }
    return rows;
}

// Fixed reports chosen by id. An empty list means that the report doesn't exist, and the
// Pos.Report handler turns it into an error. The sales of report 1, the payments of report 3
// (640.00 + 594.50) and the seller's total in report 4 all come to 1234.50; change them together.
QList<Row> reportRows(const QString& id) {
    if (id == u"1") {
        return {Row{{QStringLiteral("Descricao"), QStringLiteral("Vendas do dia")},
                    {QStringLiteral("Valor"), QStringLiteral("1234.50")}},
                Row{{QStringLiteral("Descricao"), QStringLiteral("Talões")},
                    {QStringLiteral("Valor"), QStringLiteral("87")}}};
    }
    if (id == u"2") {
        QList<Row> rows;
        for (const Article& article : demoArticles()) {
            rows.append(Row{{QStringLiteral("Referencia"), article.reference},
                            {QStringLiteral("Descricao"), article.description},
                            {QStringLiteral("Quantidade"), QString::number(article.priceCents % 17 + 1)}});
        }
        return rows;
    }
    if (id == u"3") {
        return {Row{{QStringLiteral("Pagamento"), QStringLiteral("Numerário")},
                    {QStringLiteral("Valor"), QStringLiteral("640.00")}},
                Row{{QStringLiteral("Pagamento"), QStringLiteral("Multibanco")},
                    {QStringLiteral("Valor"), QStringLiteral("594.50")}}};
    }
    if (id == u"4") {
        return {Row{{QStringLiteral("Vendedor"), QStringLiteral("demo")},
                    {QStringLiteral("Valor"), QStringLiteral("1234.50")}}};
    }
    return {};
}

// Derived from the customer code in lower case, so ReadEntity and POS.Email.Candidates give the
// same address for the same customer.
QString emailOf(const Row& entity) {
    return entity.value(u"Codigo").toLower() + QStringLiteral("@clientes.example");
}

// Renames the columns of the ERP data to those of the entity replies; the code, for one, goes from
// Codigo to Entidade.
Row partyRow(const Row& entity) {
    return Row{{QStringLiteral("Entidade"), entity.value(u"Codigo")},
               {QStringLiteral("Nome"), entity.value(u"Nome")},
               {QStringLiteral("Contribuinte"), entity.value(u"Contribuinte")},
               {QStringLiteral("Pais"), entity.value(u"Pais")},
               {QStringLiteral("Email"), emailOf(entity)}};
}

// Matches the whole code, ignoring case and surrounding spaces, and returns a copy of the row. No
// match is an ordinary result: the callers answer with no rows or with another name.
std::optional<Row> customer(const QString& code) {
    for (const Row& entity : ErpDemoData::entities()) {
        if (entity.value(u"Codigo").compare(code.trimmed(), Qt::CaseInsensitive) == 0) {
            return entity;
        }
    }
    return std::nullopt;
}

ScriptedReply answerGet(State& state, const MobCall& call) {
    state.settleOpenDates();
    const QString query = queryOf(call).trimmed();
    if (call.version == u"0.2") {
        return ScriptedReply::withRows(historyRows(state));
    }
    if (call.version == u"0.1" || call.version == u"0.3") {
        QList<Row> rows;
        // A percent sign asks for all open tickets and a leading minus for the one on a table, so
        // "-5" finds ticket 1005. Any other query gives no rows, as does a free table.
        if (query == u"%") {
            for (const Ticket& ticket : state.tickets) {
                if (!ticket.closed) {
                    rows.append(ticketRow(ticket));
                }
            }
        } else if (query.startsWith(u'-')) {
            if (const Ticket* ticket = state.ticketOfTable(query.mid(1))) {
                rows.append(ticketRow(*ticket));
            }
        }
        return ScriptedReply::withRows(rows);
    }
    const Ticket* ticket = state.ticket(query);
    if (call.version == u"2.0") {
        return ScriptedReply::resultXml(fullTicketXml(ticket, query));
    }
    return ScriptedReply::withRows(ticket ? lineRows(*ticket) : QList<Row>{});
}

ScriptedReply answerInsert(State& state, const MobCall& call) {
    const QString command = fieldOf(call, u"Command");
    const QString table = fieldOf(call, u"Table");
    const QString reference = fieldOf(call, u"Reference");
    bool ok = false;
    const int quantity = fieldOf(call, u"Quantity").toInt(&ok);
    // This check comes before the command is looked at, so R needs a readable quantity too.
    // Negative values are refused because the direction is given by the command and not by the
    // sign.
    if (!ok || quantity < 0) {
        return ScriptedReply::withRows(
            {statusRow(QStringLiteral("ERROR"), {}, QStringLiteral("Quantidade inválida."))});
    }
    Ticket* ticket = state.ticketOfTable(table);
    // Clears the lines but keeps the ticket open under the same id. For a free table there is
    // nothing to clear and the answer is still OK, without a ticket id.
    if (command == u"R") {
        if (ticket) {
            ticket->lines.clear();
        }
        return ScriptedReply::withRows({statusRow(QStringLiteral("OK"), ticket ? ticket->id : QString())});
    }
    const Article* article = articleOf(reference);
    if ((command != u"I" && command != u"E") || !article) {
        return ScriptedReply::withRows(
            {statusRow(QStringLiteral("ERROR"), {}, QStringLiteral("Pedido inválido."))});
    }
    // The first accepted call for a free table opens its ticket.
    if (!ticket) {
        state.settleOpenDates();
        Ticket opened{QString::number(state.nextTicket++), table};
        opened.openedAt = State::stamp(Clock::currentDateTime());
        // The map stores a copy, so the pointer has to be taken from the inserted entry; changes
        // to the local ticket would be lost.
        ticket = &*state.tickets.insert(opened.id, opened);
    }
    // A price that comes to zero cents or less counts as not given, and the article's own price is
    // used.
    const qint64 price =
        centsOf(fieldOf(call, u"Price")) > 0 ? centsOf(fieldOf(call, u"Price")) : article->priceCents;
    // Signed so that one loop serves both commands. Taking 1 CAF01 from ticket 1001 leaves 2 - 1 =
    // 1; taking 3 gives -1, so the line goes and the surplus is dropped.
    int remaining = command == u"I" ? quantity : -quantity;
    for (qsizetype i = 0; i < ticket->lines.size() && remaining != 0; ++i) {
        Line& line = ticket->lines[i];
        // Compares with the article's own spelling and not with the text of the call. New lines
        // store that same spelling, so the exact comparison still joins "caf01" to the CAF01 line.
        if (line.reference == article->reference) {
            line.quantity += remaining;
            // Setting this to zero ends the loop after the first matching line. That is also what
            // allows the removal just below, as the index and the line reference aren't used
            // again.
            remaining = 0;
            if (line.quantity <= 0) {
                ticket->lines.removeAt(i);
            }
        }
    }
    if (remaining > 0) {
        ticket->lines.append(
            Line{article->reference, remaining, price, fieldOf(call, u"Discount"), state.nextDocumentLine++});
    }
    return ScriptedReply::withRows({statusRow(QStringLiteral("OK"), ticket->id)});
}

// The lines of an issued document: a ticket closed here ("FS" "A" and its ticket id) or
// one of the history's documents ("FS" or "FR" "A" 300 to 319); none when there is no
// such document.
std::optional<QList<Line>> documentLines(State& state, const QString& type, const QString& series,
                                         const QString& number) {
    if (series.trimmed().compare(u"A", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString kind = type.trimmed().toUpper();
    // A number that isn't a closed ticket falls through to the older documents, so an open
    // ticket's id is refused by the range check below: 1005 lies outside 300 to 319.
    if (const Ticket* closed = state.ticket(number); closed && closed->closed && kind == u"FS")
        return closed->lines;
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    if (!ok || n < 300 || n > 319)
        return std::nullopt;
    const int i = n - 300;
    // Every fifth older document is an FR: 304, 309, 314 and 319. historyRows takes the type from
    // PosDocumentDemoData::documentType, so the two must agree or a listed document couldn't be
    // copied. Asking for FS A 304 finds nothing, while FR A 304 gives the lines of ticket 904.
    if (kind != (i % 5 == 4 ? u"FR" : u"FS"))
        return std::nullopt;
    QList<Line> lines;
    // Documents FS/FR A 300 to 319 are the history's tickets 900 to 919.
    for (const PosDocumentDemoData::HistoryLine& line : PosDocumentDemoData::historyLines(QString::number(900 + i)))
        lines.append(Line{line.reference, line.quantity, line.priceCents, QStringLiteral("0"), 0});
    return lines;
}

// Serves both POS.Discount and POS.Copy, which share their reply and differ in the step in the
// middle. Errors are returned before the ticket is touched, so a refused copy leaves it as it was.
ScriptedReply answerEdit(State& state, const MobCall& call) {
    const QString id = queryOf(call);
    Ticket* ticket = state.ticket(id);
    QString xml = QStringLiteral("<PosCommand>");
    if (!ticket) {
        xml += element(QStringLiteral("Status"), QStringLiteral("ERROR"));
        xml += element(QStringLiteral("ComId"), call.comId);
        xml += element(QStringLiteral("Error"), QStringLiteral("Talão %1 não encontrado.").arg(id));
        return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
    }
    // Anything but POS.Discount is treated as a copy, which holds because only these two actions
    // are registered with this function.
    if (call.action == u"POS.Discount") {
        ticket->discountPercent = fieldOf(call, u"Discount");
        ticket->discountAmount = fieldOf(call, u"Amount");
    } else {
        const std::optional<QList<Line>> copied = documentLines(state, fieldOf(call, u"Doc_Type"),
                                                                fieldOf(call, u"Serie"), fieldOf(call, u"Number"));
        if (!copied) {
            xml += element(QStringLiteral("Status"), QStringLiteral("ERROR"));
            xml += element(QStringLiteral("ComId"), call.comId);
            xml += element(QStringLiteral("Error"), QStringLiteral("Documento não encontrado."));
            return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
        }
        ticket->copiedFrom =
            fieldOf(call, u"Doc_Type") + u' ' + fieldOf(call, u"Serie") + u'/' + fieldOf(call, u"Number");
        // Copied lines are added as they are and not joined to lines of the same article. Each
        // takes a fresh number, because keeping the source's numbers would leave a partial close
        // unable to tell the lines apart. The source list is a separate copy, so it doesn't grow
        // while lines are appended.
        for (Line line : *copied) {
            line.documentLine = state.nextDocumentLine++;
            ticket->lines.append(line);
        }
    }
    xml += element(QStringLiteral("Status"), QStringLiteral("OK"));
    xml += element(QStringLiteral("ComId"), call.comId);
    xml += element(QStringLiteral("Talao"), ticket->id);
    xml += element(QStringLiteral("Mesa"), ticket->table);
    xml += element(QStringLiteral("Total"), StandInValues::cents(ticket->totalCents()));
    return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
}

// The chosen quantities leave the ticket into a ticket of their own, closed into one
// document; the payments must add up to Amount.
ScriptedReply answerPartialClose(State& state, const MobCall& call) {
    QString xml = QStringLiteral("<PosCommand>") + element(QStringLiteral("ComId"), call.comId);
    // Completes the reply begun above, which already holds the ComId, so each refusal has the same
    // form.
    const auto refuse = [&xml](const QString& error) {
        return ScriptedReply::resultXml(xml + element(QStringLiteral("Status"), QStringLiteral("ERROR")) +
                                        element(QStringLiteral("Error"), error) + QStringLiteral("</PosCommand>"));
    };
    Ticket* ticket = state.ticket(queryOf(call));
    if (!ticket || ticket->closed) {
        return refuse(QStringLiteral("Talão não está aberto."));
    }
    const StandInPartialCloseRequest request = StandInPartialCloseRequest::read(call.body);
    QList<Line> remaining = ticket->lines;
    QList<Line> chosen;
    for (const std::pair<QString, QString>& chosenLine : request.lines) {
        const QString& documentLine = chosenLine.first;
        bool ok = false;
        // Quantities arrive as decimal text but lines hold whole units. "1.0" passes as 1, while
        // "1.5" rounds to 2, is off by 0.5 and is refused; the small tolerance is for
        // floating-point error.
        const double quantity = chosenLine.second.toDouble(&ok);
        const int whole = qRound(quantity);
        auto line = std::find_if(remaining.begin(), remaining.end(),
                                 [&documentLine](const Line& l) { return QString::number(l.documentLine) == documentLine; });
        // The test for a missing line must come before the one that reads its quantity, as the
        // iterator can't be followed at the end of the list.
        if (!ok || whole <= 0 || qAbs(quantity - whole) > 1e-9 || line == remaining.end() || whole > line->quantity) {
            return refuse(QStringLiteral("Linha %1 inválida.").arg(documentLine));
        }
        // Deducting at once makes repeated mentions of a line add up. From a line of 2, asking for
        // 1 twice works, and a third time is refused because 0 are left. Used-up lines stay in the
        // list until the loop is done so that this check still finds them.
        line->quantity -= whole;
        Line part = *line;
        part.quantity = whole;
        chosen.append(part);
    }
    qint64 paid = 0;
    for (const QString& amount : request.payments) {
        paid += centsOf(amount);
    }
    // Compared in whole cents, so no floating-point difference can refuse a correct sum. A request
    // without lines gets the same error.
    if (chosen.isEmpty() || paid != centsOf(fieldOf(call, u"Amount"))) {
        return refuse(QStringLiteral("Os pagamentos não somam o valor."));
    }
    remaining.removeIf([](const Line& line) { return line.quantity <= 0; });
    ticket->lines = remaining;
    // When everything was chosen, nothing stays on the table and the ticket closes too, which
    // frees the table for a new one.
    ticket->closed = remaining.isEmpty();
    Ticket issued{QString::number(state.nextTicket++), ticket->table, chosen};
    issued.openedAt = ticket->openedAt;
    issued.entity = ticket->entity;
    issued.vatNumber = ticket->vatNumber;
    // Has to be set before the insert, which stores a copy. An open ticket here would be a second
    // one for the same table, and ticketOfTable could return either.
    issued.closed = true;
    state.tickets.insert(issued.id, issued);
    // The original ticket is read again after the insert; its pointer still holds because adding
    // an entry to the map doesn't move the others. Talao_Restante is 0 when nothing was left open.
    xml += element(QStringLiteral("Status"), QStringLiteral("OK")) + element(QStringLiteral("Talao_Emitido"), issued.id) +
           element(QStringLiteral("Talao_Restante"), ticket->closed ? QStringLiteral("0") : ticket->id) +
           element(QStringLiteral("Numero_Documento"), QStringLiteral("FS A/") + issued.id);
    return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
}

}  // namespace

namespace PosDemoData {

// Built from the tax number so that the company code and the number printed on the documents can't
// drift apart.
QString companyCode() { return QStringLiteral("PT") + companyTaxNumber(); }

QString companyTaxNumber() { return QStringLiteral("509999990"); }

// Lists the button articles only. Those of searchOnlyArticles are left out here and turn up
// through POS.ReadProduct.
QList<Row> articles() {
    QList<Row> rows;
    for (const Article& article : demoArticles()) {
        rows.append(Row{{QStringLiteral("Referencia"), article.reference},
                        {QStringLiteral("Descricao"), article.description},
                        {QStringLiteral("Preco"), StandInValues::cents(article.priceCents)},
                        {QStringLiteral("Iva"), QString::number(article.vatRate)},
                        {QStringLiteral("Familia"), article.family}});
    }
    return rows;
}

}  // namespace PosDemoData

// Each call creates a fresh State, so tickets aren't carried over from one installation to the
// next.
void installPosDemoActions(StandInBackOffice& backOffice) {
    // Each handler that needs it captures its own shared pointer, which keeps the State alive
    // after this function returns and for as long as one of those handlers exists.
    const auto state = std::make_shared<State>();

    backOffice.setMobHandler(QStringLiteral("POS.Get"),
                             [state](const MobCall& call) { return answerGet(*state, call); });
    backOffice.setMobHandler(QStringLiteral("POS.Tables"), [state](const MobCall&) {
        state->settleOpenDates();
        QList<Row> rows;
        // Reports tables 1 to 12 whether they are in use or not. An open ticket elsewhere, such as
        // the one of card 42, isn't listed here but can be read through POS.Get.
        for (int table = 1; table <= 12; ++table) {
            const Ticket* ticket = state->ticketOfTable(QString::number(table));
            rows.append(
                Row{{QStringLiteral("Mesa"), QString::number(table)},
                    {QStringLiteral("Descricao"), QStringLiteral("Mesa %1").arg(table)},
                    {QStringLiteral("Talao"), ticket ? ticket->id : QString()},
                    {QStringLiteral("Estado"), ticket ? QStringLiteral("Aberta") : QStringLiteral("Livre")}});
        }
        return ScriptedReply::withRows(rows);
    });
    // Finds the ticket by table, so it shows open tickets only; the lines of a closed one are read
    // by id through POS.Get.
    backOffice.setMobHandler(QStringLiteral("POS.Lines"), [state](const MobCall& call) {
        const Ticket* ticket = state->ticketOfTable(fieldOf(call, u"Table"));
        return ScriptedReply::withRows(ticket ? lineRows(*ticket) : QList<Row>{});
    });
    backOffice.setMobHandler(QStringLiteral("POS.Config"), [](const MobCall& call) {
        return ScriptedReply::withRows(
            {Row{{QStringLiteral("Empresa"), call.company},
                 {QStringLiteral("Nome"), QStringLiteral("Restaurante Demo, Lda.")},
                 {QStringLiteral("Tipo_Documento"), QStringLiteral("FS")},
                 {QStringLiteral("Serie"), QStringLiteral("A")},
                 {QStringLiteral("Moeda"), QStringLiteral("EUR")}}});
    });
    backOffice.setMobHandler(QStringLiteral("POS.ReadProduct"), [](const MobCall& call) {
        const QString query = queryOf(call).trimmed();
        QList<Row> found;
        for (const QList<Article>* list : {&demoArticles(), &searchOnlyArticles()}) {
            for (const Article& article : *list) {
                // An empty query returns every article. Otherwise the reference must match in full
                // while a part of the description is enough: "bolo" finds both BOL01 and BOL_REI.
                if (query.isEmpty() || article.reference.compare(query, Qt::CaseInsensitive) == 0 ||
                    article.description.contains(query, Qt::CaseInsensitive)) {
                    found.append(Row{{QStringLiteral("Referencia"), article.reference},
                                     {QStringLiteral("Descricao"), article.description},
                                     {QStringLiteral("Preco_Venda"), StandInValues::cents(article.priceCents)},
                                     {QStringLiteral("Iva"), QString::number(article.vatRate)},
                                     {QStringLiteral("Familia"), article.family}});
                }
            }
        }
        return ScriptedReply::resultXml(
            rowsXml(QStringLiteral("NewDataSet"), QStringLiteral("Table"), found));
    });
    // An unknown ticket still gets a summary, that of the default line in grossByLine, so it
    // agrees with the fiscal document given for the same id.
    backOffice.setMobHandler(QStringLiteral("Pos.IVA"), [state](const MobCall& call) {
        const QString xml =
            rowsXml(QStringLiteral("Resumo"), QStringLiteral("Linha"), vatRows(state->ticket(queryOf(call))));
        // The summary travels as text in an XML_ field of the row (escaped once more).
        return ScriptedReply::withRows(
            {Row{{QStringLiteral("Talao"), queryOf(call)}, {QStringLiteral("XML_Resumo"), xml}}});
    });
    backOffice.setMobHandler(QStringLiteral("Pos.Report"), [](const MobCall& call) {
        const QList<Row> rows = reportRows(queryOf(call).trimmed());
        if (rows.isEmpty()) {
            return ScriptedReply::errorRow(
                Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                    {QStringLiteral("Erro_Texto"), QStringLiteral("Relatório desconhecido.")}});
        }
        return ScriptedReply::withRows(rows);
    });
    backOffice.setMobHandler(QStringLiteral("ReadAddress"), [](const MobCall& call) {
        const std::optional<Row> entity = customer(fieldOf(call, u"Entity"));
        QList<Row> rows;
        if (entity) {
            // Gives two addresses for each known customer, so that a caller has a choice to make:
            // house numbers 10 and 20, with postal codes ending in 101 and 102. An unknown
            // customer gets no rows and no error.
            for (int i = 1; i <= 2; ++i) {
                rows.append(Row{{QStringLiteral("Entidade"), entity->value(u"Codigo")},
                                {QStringLiteral("Nome"), entity->value(u"Nome")},
                                {QStringLiteral("Morada"), QStringLiteral("Rua das Flores, %1").arg(i * 10)},
                                {QStringLiteral("Codigo_Postal"), QStringLiteral("1000-%1").arg(100 + i)},
                                {QStringLiteral("Localidade"), QStringLiteral("Lisboa")},
                                {QStringLiteral("Pais"), entity->value(u"Pais")}});
            }
        }
        return ScriptedReply::withRows(rows, QStringLiteral("Table"));
    });
    backOffice.setMobHandler(QStringLiteral("ReadEntity"), [](const MobCall& call) {
        const QString query = queryOf(call).trimmed();
        QList<Row> rows;
        // Version 1.0 looks up one customer by code. The other versions search code, tax number
        // and name, and return only entities whose Tipo is C.
        if (call.version == u"1.0") {
            if (const std::optional<Row> entity = customer(query)) {
                rows.append(partyRow(*entity));
            }
        } else {
            for (const Row& entity : ErpDemoData::entities()) {
                if (entity.value(u"Tipo") == u"C" &&
                    (entity.value(u"Codigo").compare(query, Qt::CaseInsensitive) == 0 ||
                     entity.value(u"Contribuinte") == query ||
                     ErpDemoData::matches(entity.value(u"Nome"), query))) {
                    rows.append(partyRow(entity));
                }
            }
        }
        return ScriptedReply::withRows(rows, QStringLiteral("Table"));
    });
    // The language changes only the subject and the message: EN in either case gives English,
    // anything else Portuguese.
    backOffice.setMobHandler(QStringLiteral("ReadDocumentEmailPayload"), [](const MobCall& call) {
        const QString id = fieldOf(call, u"Document");
        const bool english = fieldOf(call, u"Codigo_Lingua").compare(u"EN", Qt::CaseInsensitive) == 0;
        return ScriptedReply::withRows(
            {Row{{QStringLiteral("Documento"), id},
                 {QStringLiteral("Smtp_Servidor"), QStringLiteral("smtp.example")},
                 {QStringLiteral("Smtp_Porta"), QStringLiteral("587")},
                 {QStringLiteral("Smtp_Utilizador"), QStringLiteral("pos@restaurante.example")},
                 {QStringLiteral("Remetente"), QStringLiteral("pos@restaurante.example")},
                 {QStringLiteral("Assunto"), english ? QStringLiteral("Your document %1").arg(id)
                                                     : QStringLiteral("O seu documento %1").arg(id)},
                 {QStringLiteral("Mensagem"), english ? QStringLiteral("Please find your document attached.")
                                                      : QStringLiteral("Segue em anexo o seu documento.")},
                 {QStringLiteral("XML_Documento"), fiscalXml(nullptr, id)}}});
    });
    backOffice.setMobHandler(QStringLiteral("POS.Email.Candidates"), [](const MobCall& call) {
        const QString vat = fieldOf(call, u"VatNumber").trimmed();
        QList<Row> rows;
        for (const Row& entity : ErpDemoData::entities()) {
            // A blank number must give no candidates; without this test it would match entities
            // that have no tax number. The ticket in the reply is one of the older documents, 900
            // to 919.
            if (!vat.isEmpty() && entity.value(u"Contribuinte") == vat) {
                rows.append(Row{{QStringLiteral("Contribuinte"), vat},
                                {QStringLiteral("Email"), emailOf(entity)},
                                {QStringLiteral("Talao"), QStringLiteral("905")}});
            }
        }
        return ScriptedReply::withRows(rows);
    });
    backOffice.setMobHandler(QStringLiteral("POS.Insert"),
                             [state](const MobCall& call) { return answerInsert(*state, call); });
    // Empties the list of payments, so a caller can clear first and then send them all again
    // without counting any twice.
    backOffice.setMobHandler(QStringLiteral("POS.Payment.Clear"), [state](const MobCall& call) {
        Ticket* ticket = state->ticket(fieldOf(call, u"Talao"));
        if (!ticket) {
            return ScriptedReply::withRows(
                {statusRow(QStringLiteral("ERROR"), {}, QStringLiteral("Talão não encontrado."))});
        }
        ticket->payments.clear();
        return ScriptedReply::withRows({statusRow(QStringLiteral("OK"), ticket->id)});
    });
    backOffice.setMobHandler(QStringLiteral("POS.Payment.Add"), [state](const MobCall& call) {
        Ticket* ticket = state->ticket(fieldOf(call, u"Talao"));
        if (!ticket) {
            return ScriptedReply::withRows(
                {statusRow(QStringLiteral("ERROR"), {}, QStringLiteral("Talão não encontrado."))});
        }
        // Each call appends, even if an equal payment is already there. The fields are stored as
        // sent, and Pagamentos returns the count with this one included.
        ticket->payments.append(
            Payment{fieldOf(call, u"Payment_Type"), fieldOf(call, u"Amount"), fieldOf(call, u"Method")});
        Row row = statusRow(QStringLiteral("OK"), ticket->id);
        row.insert(QStringLiteral("Pagamentos"), QString::number(ticket->payments.size()));
        return ScriptedReply::withRows({row});
    });
    backOffice.setMobHandler(QStringLiteral("Pos.Vat"), [state](const MobCall& call) {
        Ticket* ticket = state->ticket(queryOf(call));
        if (!ticket) {
            return ScriptedReply::withRows(
                {statusRow(QStringLiteral("ERROR"), {}, QStringLiteral("Talão não encontrado."))});
        }
        // Both fields are replaced together, so one that the call leaves out becomes empty instead
        // of keeping its earlier value.
        ticket->entity = fieldOf(call, u"Entity");
        ticket->vatNumber = fieldOf(call, u"VatNumber");
        Row row = statusRow(QStringLiteral("OK"), ticket->id);
        row.insert(QStringLiteral("Entidade"), ticket->entity);
        row.insert(QStringLiteral("Contribuinte"), ticket->vatNumber);
        return ScriptedReply::withRows({row});
    });
    // A close takes the open ticket of Query off its table; its document stays readable.
    backOffice.setMobHandler(QStringLiteral("POS.Close"), [state](const MobCall& call) {
        Ticket* ticket = state->ticket(queryOf(call));
        QString xml = QStringLiteral("<PosCommand>");
        // An unknown ticket, one already closed and one without lines get the same refusal, so a
        // second close of the same ticket changes nothing and fails.
        if (!ticket || ticket->closed || ticket->lines.isEmpty()) {
            xml += element(QStringLiteral("Status"), QStringLiteral("ERROR")) +
                   element(QStringLiteral("ComId"), call.comId) +
                   element(QStringLiteral("Error"), QStringLiteral("Talão não está aberto."));
            return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
        }
        // The flag is the whole change: ticketOfTable stops finding the ticket, historyRows starts
        // listing it, and documentLines accepts its id as a document number to copy from.
        ticket->closed = true;
        xml += element(QStringLiteral("Status"), QStringLiteral("OK")) + element(QStringLiteral("ComId"), call.comId) +
               element(QStringLiteral("Talao"), ticket->id) +
               element(QStringLiteral("Numero_Documento"), QStringLiteral("FS A/") + ticket->id);
        return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
    });
    backOffice.setMobHandler(QStringLiteral("POS.PartialClose"),
                             [state](const MobCall& call) { return answerPartialClose(*state, call); });
    // Both actions go to answerEdit, which tells them apart by the action name in the call.
    for (const QString& action : {QStringLiteral("POS.Discount"), QStringLiteral("POS.Copy")}) {
        backOffice.setMobHandler(action, [state](const MobCall& call) { return answerEdit(*state, call); });
    }
}
