/*
 * Keeps the temporary lines of each table and the registered order cards, and answers the
 * entry-only terminals with XML. Both handlers share one state object: entries use its line lists,
 * commands its cards. An entry is checked for a valid table, then dispatched by operation and, for
 * inserts, by command. Commit moves the table's lines out of the temporary list and feeds them one
 * by one to the till's own insert handler, which is looked up at that moment, so it may be
 * installed before or after this one.
 */
#include "stand_in_pos_entry_actions.h"

#include <QHash>
#include <QList>
#include <memory>
#include <optional>

#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_values.h"

namespace {

using MobCall = StandInBackOffice::MobCall;
using StandInValues::centsOf;

// Only the value is escaped, so the name must be a valid tag as it stands. An article text such as
// "Pão & Queijo" goes out with its ampersand as an entity.
QString element(const QString& name, const QString& value) {
    return u'<' + name + u'>' + value.toHtmlEscaped() + QStringLiteral("</") + name + u'>';
}

// The first field of that exact name wins. A missing field and an empty one look the same to the
// caller.
QString fieldOf(const MobCall& call, QStringView name) {
    for (const auto& [key, value] : call.fields) {
        if (key == name)
            return value;
    }
    return {};
}

// One article line of a table. The price is for one unit, in whole cents, so the line total is an
// exact integer product.
struct EntryLine {
    int documentLine = 0;
    QString reference;
    QString description;
    int quantity = 0;
    qint64 priceCents = 0;
    QString vatRate;
};

// A card that was never registered is recognised by its empty ticket.
struct Card {
    QString name;
    QString phone;
    QString ticket;
};

// Tables and cards are keyed by their text as received, so "7" and "07" are two different ones.
// The two counters run across all tables and cards.
struct State {
    QHash<QString, QList<EntryLine>> temporary;  // by table
    QHash<QString, QList<EntryLine>> committed;  // by table
    QHash<QString, Card> cards;                  // by card number
    int nextDocumentLine = 1;
    int nextTicket = 3001;
};

QString linesXml(const QList<EntryLine>& lines) {
    QString xml = QStringLiteral("<Lines>");
    int number = 0;
    for (const EntryLine& line : lines) {
        xml += QStringLiteral("<Line>");
        xml += element(QStringLiteral("Numero_Linha"), QString::number(++number));
        xml += element(QStringLiteral("Numero_Linha_Documento"), QString::number(line.documentLine));
        xml += element(QStringLiteral("Referencia"), line.reference);
        xml += element(QStringLiteral("Descricao"), line.description);
        xml += element(QStringLiteral("Quantidade"), QString::number(line.quantity));
        xml += element(QStringLiteral("Valor"), StandInValues::cents(line.priceCents));
        // Three units at 70 cents make 210 cents, which are turned into text only at the end.
        xml += element(QStringLiteral("Valor_Linha_Total"), StandInValues::cents(line.priceCents * line.quantity));
        xml += element(QStringLiteral("Percentagem_Imposto"), line.vatRate);
        xml += QStringLiteral("</Line>");
    }
    return xml + QStringLiteral("</Lines>");
}

// Echoes the call and adds the lines it is given. Errors found after the table check pass the
// table's unchanged lines, so the terminal still sees what is on it.
ScriptedReply entryReply(const MobCall& call, const QString& status, const QString& error,
                         const QList<EntryLine>& lines) {
    QString xml = QStringLiteral("<PosEntry>");
    xml += element(QStringLiteral("Entry_Contract"), QStringLiteral("1"));
    xml += element(QStringLiteral("Status"), status);
    xml += element(QStringLiteral("ComId"), call.comId);
    xml += element(QStringLiteral("Entry_Operation"), call.query.value_or(QString()));
    xml += element(QStringLiteral("Table"), fieldOf(call, u"Table"));
    // The Error element is present only when there is a message.
    if (!error.isEmpty())
        xml += element(QStringLiteral("Error"), error);
    xml += linesXml(lines);
    return ScriptedReply::resultXml(xml + QStringLiteral("</PosEntry>"));
}

// Accepts one to six ASCII digits. QChar::isDigit would also let digits of other scripts through.
// Blanks are not trimmed, so " 12" is refused.
bool isCardNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 6)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Ignores letter case and returns the whole catalogue row, so that the caller can store the
// catalogue's spelling instead of the typed one.
std::optional<Row> articleOf(const QString& reference) {
    for (const Row& article : PosDemoData::articles()) {
        if (article.value(u"Referencia").compare(reference, Qt::CaseInsensitive) == 0)
            return article;
    }
    return std::nullopt;
}

// The committed lines go on the table's ticket, as the till's own line changes do (the
// handler of "POS.Insert", when the stand-in has one): the table is taken from then on.
void addToTicket(StandInBackOffice& backOffice, const MobCall& call, const QString& table,
                 const QList<EntryLine>& lines) {
    // Without such a handler the commit still succeeds; the lines just reach no ticket.
    const StandInBackOffice::MobHandler insert = backOffice.mobHandler(QStringLiteral("POS.Insert"));
    if (!insert)
        return;
    for (const EntryLine& line : lines) {
        // Starting from a copy keeps the remaining data of the terminal's call. The query is
        // cleared because it names the entry operation, and the fields are replaced by those of a
        // till insert.
        MobCall change = call;
        change.action = QStringLiteral("POS.Insert");
        change.version = QStringLiteral("1.0");
        change.query.reset();
        change.fields = {{QStringLiteral("Command"), QStringLiteral("I")},
                         {QStringLiteral("Reference"), line.reference},
                         {QStringLiteral("Quantity"), QString::number(line.quantity)},
                         {QStringLiteral("Price"), StandInValues::cents(line.priceCents)},
                         {QStringLiteral("Discount"), QStringLiteral("0")},
                         {QStringLiteral("Table"), table},
                         {QStringLiteral("Position"), fieldOf(call, u"Position")}};
        insert(change);
    }
}

ScriptedReply answerEntry(StandInBackOffice& backOffice, State& state, const MobCall& call) {
    const QString table = fieldOf(call, u"Table");
    const QString operation = call.query.value_or(QString());
    // Must come before the lookup below, which would otherwise create a list under an invalid
    // table.
    if (!isCardNumber(table))
        return entryReply(call, QStringLiteral("ERROR"), QStringLiteral("Mesa inválida."), {});
    // A reference into the state, so edits of the lines are kept. It stays valid below because
    // nothing else is added to this hash during the call.
    QList<EntryLine>& lines = state.temporary[table];

    if (operation == u"Read")
        return entryReply(call, QStringLiteral("OK"), {}, lines);
    if (operation == u"Commit") {
        // Copied first, since clearing empties the very list that is still needed for the ticket
        // and the answer. Committing an empty table answers OK without lines.
        QList<EntryLine> done = lines;
        state.committed[table].append(done);
        lines.clear();
        addToTicket(backOffice, call, table, done);
        return entryReply(call, QStringLiteral("OK"), {}, done);
    }
    if (operation != u"Insert")
        return entryReply(call, QStringLiteral("ERROR"), QStringLiteral("Operação desconhecida."), lines);

    const QString command = fieldOf(call, u"Command");
    const QString reference = fieldOf(call, u"Reference").trimmed();
    // Decimals are cut off, so "2.0" and "2.7" both give 2, and text that is no number gives 0,
    // which the add command refuses.
    const int quantity = int(fieldOf(call, u"Quantity").toDouble());
    if (command == u"R") {
        lines.clear();
        return entryReply(call, QStringLiteral("OK"), {}, lines);
    }
    if (command == u"I") {
        const std::optional<Row> article = articleOf(reference);
        // Refused before a document line number is drawn, so a failed add leaves no gap in the
        // numbering.
        if (!article || quantity < 1)
            return entryReply(call, QStringLiteral("ERROR"), QStringLiteral("Artigo desconhecido."), lines);
        const QString price = fieldOf(call, u"Price").trimmed();
        // A price that comes to 0 cents means none was given, and the catalogue price is used.
        const qint64 cents = centsOf(price) != 0 ? centsOf(price) : centsOf(article->value(u"Preco"));
        // Adding an article again makes a new line with its own number; it is not merged with the
        // earlier one, whose price may differ.
        lines.append(EntryLine{state.nextDocumentLine++, article->value(u"Referencia"),
                               article->value(u"Descricao"), quantity, cents, article->value(u"Iva")});
        return entryReply(call, QStringLiteral("OK"), {}, lines);
    }
    if (command == u"E") {
        // Searches from the end, so the latest line of the article is reduced first: with lines of
        // 2 and then 1 coffee, taking off 1 removes the second line and leaves the first at 2.
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines[i].reference.compare(reference, Qt::CaseInsensitive) != 0)
                continue;
            lines[i].quantity -= quantity;
            if (lines[i].quantity <= 0)
                lines.removeAt(i);
            return entryReply(call, QStringLiteral("OK"), {}, lines);
        }
        return entryReply(call, QStringLiteral("ERROR"), QStringLiteral("Linha inexistente."), lines);
    }
    return entryReply(call, QStringLiteral("ERROR"), QStringLiteral("Comando desconhecido."), lines);
}

// An error, or reading an unregistered card, leaves the registration empty, so Name and Phone go
// out empty. Reading an unregistered card is still OK.
ScriptedReply answerCommand(State& state, const MobCall& call) {
    const QString card = fieldOf(call, u"Table");
    const QString operation = call.query.value_or(QString());
    QString status = QStringLiteral("OK");
    Card registration;
    if (!isCardNumber(card)) {
        status = QStringLiteral("ERROR");
    } else if (operation == u"Register") {
        // Creates the card on first use and edits it in place. A later registration overwrites
        // name and phone.
        Card& kept = state.cards[card];
        kept.name = fieldOf(call, u"Name").trimmed();
        kept.phone = fieldOf(call, u"Phone");
        kept.phone.remove(u' ');
        // The ticket is given once: the first card gets 3001, and registering it again with
        // another name keeps 3001.
        if (kept.ticket.isEmpty())
            kept.ticket = QString::number(state.nextTicket++);
        registration = kept;
    } else if (operation == u"Read") {
        // Reads with value() so that a mere query does not create a card.
        registration = state.cards.value(card);
    } else {
        status = QStringLiteral("ERROR");
    }

    QString xml = QStringLiteral("<PosCommand>");
    xml += element(QStringLiteral("Command_Contract"), QStringLiteral("1"));
    xml += element(QStringLiteral("Status"), status);
    xml += element(QStringLiteral("ComId"), call.comId);
    xml += element(QStringLiteral("Operation"), operation);
    xml += element(QStringLiteral("Table"), card);
    xml += element(QStringLiteral("Name"), registration.name);
    xml += element(QStringLiteral("Phone"), registration.phone);
    if (!registration.ticket.isEmpty())
        xml += element(QStringLiteral("Talao"), registration.ticket);
    return ScriptedReply::resultXml(xml + QStringLiteral("</PosCommand>"));
}

}  // namespace

void installPosEntryActions(StandInBackOffice& backOffice) {
    // The handlers own the state together, so it lasts as long as they do, and each installation
    // starts with empty tables and fresh counters.
    const auto state = std::make_shared<State>();
    backOffice.setMobHandler(QStringLiteral("POS.Entry"),
                             [state, &backOffice](const MobCall& call) { return answerEntry(backOffice, *state, call); });
    backOffice.setMobHandler(QStringLiteral("POS.Command"),
                             [state](const MobCall& call) { return answerCommand(*state, call); });
    backOffice.setMobWriteAction(QStringLiteral("POS.Entry"));
    backOffice.setMobWriteAction(QStringLiteral("POS.Command"));
}
