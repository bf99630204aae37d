/*
 * Serves the kanban actions of a test back office from one in-memory store of boards and cards.
 * Installing creates the store, seeds it and registers one handler per action name; the handlers
 * and the returned handle share the store, so a test sees through the handle what a request wrote,
 * and the reverse. A handler finds its card by the call's query, refuses if there is none, checks
 * the user's permission where the action has one, and then reads or changes the card. One counter
 * numbers field stamps, files and links, so seeding order and request order decide the ids that
 * come out.
 */
#include "stand_in_kanban_actions.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QXmlStreamReader>

#include "stand_in_back_office.h"

namespace {

// The columns of a "Kanban.Permissions" row. A key missing here is still enforced by the handler
// that checks it, but is not reported to the client, so a new check needs its key in this list
// too.
const QStringList kPermissionKeys = {
    QStringLiteral("File.View"),     QStringLiteral("File.Insert"),    QStringLiteral("File.Delete"),
    QStringLiteral("User.View"),     QStringLiteral("User.Insert"),    QStringLiteral("User.Delete"),
    QStringLiteral("Note.View"),     QStringLiteral("Note.Insert"),    QStringLiteral("Note.Delete"),
    QStringLiteral("Agenda.Insert"), QStringLiteral("Agenda.Delete"),  QStringLiteral("History.View"),
    QStringLiteral("Permisson.View"), QStringLiteral("Permisson.Change"), QStringLiteral("Link.View"),
    QStringLiteral("Link.Insert"),   QStringLiteral("Link.Delete"),    QStringLiteral("Maps.View"),
    QStringLiteral("Maps.Change"),   QStringLiteral("Change"),         QStringLiteral("State.Change"),
};

// The data form every card has: a field of each type the card dialog knows.
const char* const kFieldDefinitions[] = {
    R"({"bind":"header","type":"section","object":"true","label":"Cabeçalho"})",
    R"({"bind":"label","type":"text","label":"Título","required":"true"})",
    R"({"bind":"description","type":"textarea","label":"Descrição"})",
    R"({"bind":"priority","type":"lov","label":"Prioridade","options":[{"value":"High","Name":"Alta"},{"value":"Medium","label":"Média"},{"value":"Low","Name":"Baixa"}]})",
    R"({"bind":"color","type":"color","label":"Cor"})",
    R"({"bind":"start_date","type":"date","label":"Início"})",
    R"({"bind":"end_date","type":"date","label":"Fim"})",
    R"({"bind":"progress","type":"progress","label":"Progresso"})",
    R"({"bind":"budget","type":"money","label":"Orçamento"})",
    R"({"bind":"hours","type":"number","label":"Horas","required":"false"})",
    R"({"bind":"secret","type":"password","label":"Código de acesso"})",
    R"({"bind":"code","type":"text","label":"Código","ReadOnly":"1"})",
};

// Turns a counter value into a stamp, for example 100 into "S100". Stamps are compared only for
// equality, so their order carries no meaning.
QString stamp(int n) { return QStringLiteral("S%1").arg(n); }

// Quotes text as a single-quoted literal for the board payload, with a backslash before each quote
// and backslash: it's becomes 'it\'s'. Null and empty text both become ''.
QString literal(const QString& text) {
    QString out = QStringLiteral("'");
    for (const QChar ch : text) {
        if (ch == u'\'' || ch == u'\\')
            out += u'\\';
        out += ch;
    }
    return out + u'\'';
}

// Quotes text as a JSON string for the field payload. Quotes and backslashes get a backslash, and
// a line break becomes the two characters \n, because JSON does not allow a raw one inside a
// string.
QString jsonText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar ch : text) {
        if (ch == u'"' || ch == u'\\')
            out += u'\\';
        if (ch == u'\n') {
            out += QStringLiteral("\\n");
            continue;
        }
        out += ch;
    }
    return out + u'"';
}

ScriptedReply confirmedReply() { return ScriptedReply::withRows({Row{{QStringLiteral("Confirmado"), QStringLiteral("1")}}}); }

// Builds the error row that the refusals of these actions share; the code tells the cases apart,
// the text is for the user.
ScriptedReply refusal(const QString& text, const QString& code) {
    return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Erro_Texto"), text},
                                       {QStringLiteral("Codigo_Erro"), code}});
}

}  // namespace

// The state behind the handle and the handlers. It is defined here and only declared in the
// header, so tests have to go through the handle's methods.
struct StandInKanbanBoards::Store {
    struct Board {
        QString id;
        QString title;
        QString color;
        // Literal text that goes into the payload unquoted, so it must already be valid there: 10
        // is sent as a number, and '' as an empty string.
        QString max;
        // Ids of the boards that a card on this board may move to. It is sent in the payload and
        // also enforced by "Kanban.Move".
        QStringList dragTo;
    };
    // One card with the lists of its tabs. The rows are kept mostly in the shape in which the
    // actions return them, so their column names are part of the reply format.
    struct Card {
        QString id;
        QString board;
        QMap<QString, QString> values;
        // Has the same keys as the values: a new card fills both together, and a save accepts only
        // ids found here. The "header" section is in neither.
        QMap<QString, QString> stamps;
        QString wait = QStringLiteral("no");
        QString canceled = QStringLiteral("no");
        QList<Row> users;
        QList<Row> notes;
        QList<Row> files;
        QList<Row> history;
        QList<Row> links;
        // Exactly one row, never a list; a new card gets a placeholder address so that
        // "Kanban.Maps" has a row to return.
        Row map;
        // user -> permission -> allowed (missing: allowed)
        QHash<QString, QHash<QString, bool>> permissions;
    };

    QList<Board> boards;
    QList<Card> cards;
    // Shared by field stamps, file ids and link ids. It only goes up, so a stamp once replaced
    // never becomes current again and deleted file and link ids are not reused.
    int nextStamp = 100;
    // Numbers the "code" field, not the card's id, which the caller supplies.
    int nextId = 1;
    // Not owned; used when files are listed, to build their download addresses. The back office
    // must still exist at that time.
    StandInBackOffice* backOffice = nullptr;

    // Returns a pointer into the list, or null for an unknown id. Appending to the cards may move
    // them, so don't keep the pointer across an append; the handlers look the card up again on
    // each call.
    Card* card(const QString& id) {
        for (Card& c : cards) {
            if (c.id == id)
                return &c;
        }
        return nullptr;
    }
    const Board* board(const QString& id) const {
        for (const Board& b : boards) {
            if (b.id == id)
                return &b;
        }
        return nullptr;
    }
    // Only an explicit entry can deny. A user without entries, or a permission without one, falls
    // through both lookups to true; neither lookup inserts anything.
    static bool allowed(const Card& c, const QString& user, const QString& permission) {
        return c.permissions.value(user).value(permission, true);
    }
    static QString today() { return QDate::currentDate().toString(Qt::ISODate); }
    // Appends at the end, so the history reads from oldest to newest.
    void addHistory(Card& c, const QString& user, const QString& what) {
        c.history.append(Row{{QStringLiteral("Utilizador"), user},
                             {QStringLiteral("Descricao"), what},
                             {QStringLiteral("Data"), today()}});
    }
    // Builds a card but does not add it to the store; the caller finishes it and appends it. Each
    // call uses eleven stamps and one code number: the first card gets S100 for "label" up to S110
    // for "code", the second starts at S111.
    Card newCard(const QString& id, const QString& boardId, const QString& label) {
        Card c;
        c.id = id;
        c.board = boardId;
        const QStringList binds = {QStringLiteral("label"),      QStringLiteral("description"),
                                   QStringLiteral("priority"),   QStringLiteral("color"),
                                   QStringLiteral("start_date"), QStringLiteral("end_date"),
                                   QStringLiteral("progress"),   QStringLiteral("budget"),
                                   QStringLiteral("hours"),      QStringLiteral("secret"),
                                   QStringLiteral("code")};
        for (const QString& bind : binds) {
            c.values.insert(bind, QString());
            c.stamps.insert(bind, stamp(nextStamp++));
        }
        c.values[QStringLiteral("label")] = label;
        // Pads the number to three digits, so the first card gets K-001 and the first one created
        // after the six seeded cards gets K-007.
        c.values[QStringLiteral("code")] = QStringLiteral("K-%1").arg(nextId++, 3, 10, QLatin1Char('0'));
        c.values[QStringLiteral("progress")] = QStringLiteral("0");
        // Every card starts with this user row, which is also why "Kanban.Permissions" has an
        // answer for the user "All" on a fresh card.
        c.users.append(Row{{QStringLiteral("UserID"), QStringLiteral("All")},
                           {QStringLiteral("Data_Criacao"), today()},
                           {QStringLiteral("Views"), QStringLiteral("0")}});
        c.map = Row{{QStringLiteral("Morada"), QStringLiteral("-")},
                    {QStringLiteral("X"), QStringLiteral("0")},
                    {QStringLiteral("Y"), QStringLiteral("0")}};
        return c;
    }

    // Writes one board with its cards as an object literal. Cards appear in store order, and a
    // board without matching cards still gives a complete object with an empty item list.
    QString payload(const Board& b, bool openOnly) const {
        QString items;
        for (const Card& c : cards) {
            if (c.board != b.id)
                continue;
            // Compares text, so only the exact value "100" counts as done. Of the seeded cards
            // this leaves out c6.
            if (openOnly && c.values.value(QStringLiteral("progress")) == u"100")
                continue;
            // All values go into one arg call, which replaces the markers in a single pass.
            // Chained calls would also replace a marker such as %2 that a user had typed into a
            // label.
            items += QStringLiteral("{id:%1, label:%2, description:%3, priority:%4, progress:%5, color:%6, "
                                    "start_date:%7, end_date:%8, Wait:%9, Canceled:%10,},")
                         .arg(literal(c.id), literal(c.values.value(QStringLiteral("label"))),
                              literal(c.values.value(QStringLiteral("description"))),
                              literal(c.values.value(QStringLiteral("priority"))),
                              literal(c.values.value(QStringLiteral("progress"))),
                              literal(c.values.value(QStringLiteral("color"))),
                              literal(c.values.value(QStringLiteral("start_date"))),
                              literal(c.values.value(QStringLiteral("end_date"))), literal(c.wait),
                              literal(c.canceled));
        }
        QStringList drag;
        for (const QString& to : b.dragTo)
            drag.append(literal(to));
        // One arg call again, since the items already hold user text that may contain percent
        // signs. For board 2 the drag part becomes dragTo: ['1','3',].
        return QStringLiteral("{id: %1, 'title': %2, \"color\": %3, max: %4, dragTo: [%5,], item: [%6]}")
            .arg(literal(b.id), literal(b.title), literal(b.color), b.max, drag.join(u','), items);
    }

    // Builds the reply of "Kanban.Read" by adding the card's current value to each fixed field
    // definition, in the order of the definitions. The stamps returned here are the ones a save
    // has to send back.
    QList<Row> fieldRows(const Card& c) const {
        QList<Row> rows;
        for (const char* definition : kFieldDefinitions) {
            QString json = QString::fromUtf8(definition);
            // The 8 is the length of the searched text "bind":" with its quotes, so this is where
            // the name starts. Each definition must write its bind in exactly this form, without
            // spaces.
            const qsizetype bindAt = json.indexOf(QStringLiteral("\"bind\":\"")) + 8;
            const QString bind = json.mid(bindAt, json.indexOf(u'"', bindAt) - bindAt);
            // The "header" section holds no value, so its definition goes out unchanged and its
            // stamp is empty.
            if (c.values.contains(bind)) {
                // Drops the closing brace, adds the value and closes the object again: a
                // definition ending in "label":"Progresso"} then ends in
                // "label":"Progresso","value":"45"}.
                json.chop(1);
                json += QStringLiteral(",\"value\":") + jsonText(c.values.value(bind)) + u'}';
            }
            rows.append(Row{{QStringLiteral("Payload"), json},
                            {QStringLiteral("Stamp"), c.stamps.value(bind)},
                            {QStringLiteral("Descricao"), QString()}});
        }
        return rows;
    }
};

// Goes through the boards in order and collects each one's cards in store order. A move changes
// only the card's board, not its place in the store: after c1 moves to board 2 the result is c2,
// c1, c3, c4, c5, c6. Like the other methods it needs a handle from installKanbanActions, as a
// default-made one has no store.
QStringList StandInKanbanBoards::cardIds() const {
    QStringList ids;
    for (const auto& b : store->boards) {
        for (const auto& c : store->cards) {
            if (c.board == b.id)
                ids.append(c.id);
        }
    }
    return ids;
}

QString StandInKanbanBoards::boardOf(const QString& cardId) const {
    const Store::Card* c = store->card(cardId);
    return c ? c->board : QString();
}

// An unknown card, an unknown field and an empty field all give an empty string, so a test that
// must tell them apart has to check the card through cardIds.
QString StandInKanbanBoards::fieldValue(const QString& cardId, const QString& bind) const {
    const Store::Card* c = store->card(cardId);
    return c ? c->values.value(bind) : QString();
}

// Returns a copy, empty for an unknown card. The rows are the stored ones, with the content that
// "Kanban.Files" leaves out of its reply.
QList<Row> StandInKanbanBoards::files(const QString& cardId) const {
    const Store::Card* c = store->card(cardId);
    return c ? c->files : QList<Row>();
}

// Returns a copy in the order the notes were added; on a seeded card the first is the seeded note.
QList<Row> StandInKanbanBoards::notes(const QString& cardId) const {
    const Store::Card* c = store->card(cardId);
    return c ? c->notes : QList<Row>();
}

// Takes effect from the next request, because the handlers look permissions up on each call. An
// unknown card is ignored without a sign, and the permission name is not checked, so a misspelt
// one changes nothing that the handlers test.
void StandInKanbanBoards::setPermission(const QString& cardId, const QString& user, const QString& permission,
                                        bool allowed) {
    if (Store::Card* c = store->card(cardId))
        c->permissions[user][permission] = allowed;
}

namespace {

using Call = StandInBackOffice::ActionCall;
using Store = StandInKanbanBoards::Store;
using Card = StandInKanbanBoards::Store::Card;

QString sent(const Call& call, QStringView field) { return call.content.value(field); }

// The card of the query, or the refusal to answer with.
std::optional<ScriptedReply> unknownCard(Card* card) {
    // An empty result means "go on". Handlers must return on a refusal before they use the
    // pointer, since that is the case in which it is null.
    if (card)
        return std::nullopt;
    return refusal(QStringLiteral("Cartão inexistente."), QStringLiteral("Erro_Cartao"));
}

// Checks the user who makes the call, not a user named in the content. Being listed among the
// card's users plays no part: only the permission entries count.
std::optional<ScriptedReply> denied(const Card& card, const Call& call, const QString& permission) {
    if (Store::allowed(card, call.user, permission))
        return std::nullopt;
    return refusal(QStringLiteral("Sem permissão para esta operação no cartão."), QStringLiteral("Erro_Permissao"));
}

// Fills an empty store with fixed boards and cards. The six cards take stamps S100 to S165 in the
// order listed, so adding, removing or reordering cards, or changing the fields of a new card,
// shifts the stamps and ids that follow.
void seed(Store& s) {
    s.boards = {
        {QStringLiteral("1"), QStringLiteral("Ideias"), QStringLiteral("Khaki"), QStringLiteral("10"),
         {QStringLiteral("2")}},
        {QStringLiteral("2"), QStringLiteral("Em curso"), QStringLiteral("#2196F3"), QStringLiteral("5"),
         {QStringLiteral("1"), QStringLiteral("3")}},
        {QStringLiteral("3"), QStringLiteral("Feito"), QStringLiteral("green"), QStringLiteral("''"),
         {QStringLiteral("2")}},
    };
    // Holds UTF-8 text as plain pointers, which is why the loop converts each member with
    // fromUtf8.
    struct Seed {
        const char* id;
        const char* board;
        const char* label;
        const char* description;
        const char* priority;
        const char* progress;
        const char* color;
    };
    // The data covers special cases: c2 has markup and an entity in its description, colours come
    // as names and as hex codes, and c6 is at 100 and so drops out of a query for open cards.
    const Seed seeds[] = {
        {"c1", "1", "Rever catálogo", "Rever as fotografias e as descrições do catálogo de primavera.", "High",
         "10", "Orange"},
        {"c2", "1", "Novo fornecedor", "Pedir propostas a <b>três</b> fornecedores &amp; comparar.", "Low", "0",
         "Yellow"},
        {"c3", "2", "Inventário anual", "Contar o armazém de Lisboa.", "High", "45", "Red"},
        {"c4", "2", "Campanha de verão", "Preparar a campanha nas lojas.", "Medium", "60", "#9C27B0"},
        {"c5", "2", "Formação POS", "Formar as equipas no novo POS.", "Medium", "30", "Teal"},
        {"c6", "3", "Fecho do trimestre", "Fechar as contas do trimestre.", "Low", "100", "Green"},
    };
    for (const Seed& seed : seeds) {
        Card c = s.newCard(QString::fromUtf8(seed.id), QString::fromUtf8(seed.board), QString::fromUtf8(seed.label));
        c.values[QStringLiteral("description")] = QString::fromUtf8(seed.description);
        c.values[QStringLiteral("priority")] = QString::fromUtf8(seed.priority);
        c.values[QStringLiteral("progress")] = QString::fromUtf8(seed.progress);
        c.values[QStringLiteral("color")] = QString::fromUtf8(seed.color);
        c.values[QStringLiteral("start_date")] = QStringLiteral("2026-03-01");
        c.values[QStringLiteral("end_date")] = QStringLiteral("2026-03-31");
        c.values[QStringLiteral("budget")] = QStringLiteral("1250.50");
        // Makes "solo" a listed user of each seeded card. "ana" writes the note and the history
        // entry but is not listed, so asking for her permissions gives no rows until she is added.
        c.users.append(Row{{QStringLiteral("UserID"), QStringLiteral("solo")},
                           {QStringLiteral("Data_Criacao"), QStringLiteral("2026-03-01")},
                           {QStringLiteral("Views"), QStringLiteral("4")}});
        // The id follows the scheme of "Kanban.Note.Add", which numbers by count: after c1-n1 the
        // next note is c1-n2. The angle brackets in the message are plain text.
        c.notes.append(Row{{QStringLiteral("IDMessage"), QStringLiteral("%1-n1").arg(c.id)},
                           {QStringLiteral("From"), QStringLiteral("ana")},
                           {QStringLiteral("To"), QStringLiteral("solo")},
                           {QStringLiteral("Message"), QStringLiteral("Vê isto <hoje>, por favor.")},
                           {QStringLiteral("Data"), QStringLiteral("2026-03-02")},
                           {QStringLiteral("Like"), QStringLiteral("0")},
                           {QStringLiteral("Dislike"), QStringLiteral("0")}});
        s.addHistory(c, QStringLiteral("ana"), QStringLiteral("Criou o cartão"));
        s.cards.append(c);
    }
    // Pointers into the list are taken only now that all cards are appended; an earlier one could
    // be left dangling by a later append.
    Card* c5 = s.card(QStringLiteral("c5"));
    // Upper case, whereas "Kanban.Wait" writes "yes", so a reader of the payload meets both
    // spellings.
    c5->wait = QStringLiteral("YES");
    Card* c1 = s.card(QStringLiteral("c1"));
    c1->map = Row{{QStringLiteral("Morada"), QStringLiteral("Rua Augusta 10, Lisboa")},
                  {QStringLiteral("X"), QStringLiteral("38.7100")},
                  {QStringLiteral("Y"), QStringLiteral("-9.1366")}};
    // This id is fixed, while later links are numbered from the shared counter, which stands at
    // 166 after seeding, so the two cannot collide.
    c1->links.append(Row{{QStringLiteral("Link"), QStringLiteral("L1")},
                         {QStringLiteral("URL"), QStringLiteral("https://example.org/catalogo")},
                         {QStringLiteral("Observacao"), QStringLiteral("Catálogo antigo")},
                         {QStringLiteral("Data"), QStringLiteral("2026-03-03")}});
    // The inventory may not be moved by "solo": the refused move of the board.
    s.card(QStringLiteral("c3"))->permissions[QStringLiteral("solo")][QStringLiteral("State.Change")] = false;
}

// Applies a change set completely or not at all: it first reads and checks every field and only
// then writes. On a refusal it fills the error and leaves values, stamps and history as they were.
// A field looks like <field id="label" stamp="S100">Text</field>; other elements are passed over.
void saveValues(Store& s, Card& card, const QString& xml, const QString& user, std::optional<ScriptedReply>& error) {
    QXmlStreamReader reader(xml);
    QList<std::pair<QString, QString>> changes;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"field") {
            const QString id = reader.attributes().value(QStringLiteral("id")).toString();
            const QString fieldStamp = reader.attributes().value(QStringLiteral("stamp")).toString();
            // Moves the reader on to the field's end tag, so the attributes have to be read before
            // it. A child element inside a field is a reader error, which the check after the loop
            // turns into a refusal.
            const QString value = reader.readElementText();
            // Refuses ids without a stamp, such as "header", and also "code", which has a stamp
            // but is shown as read-only.
            if (!card.stamps.contains(id) || id == u"code") {
                error = refusal(QStringLiteral("Campo desconhecido: %1.").arg(id), QStringLiteral("Erro_Campo"));
                return;
            }
            // The stamp must be the one from the last read. If two clients both read S100 and the
            // first one saves, the field has a new stamp and the second save is refused instead of
            // overwriting the first. Stamps change only after the loop, so a field listed twice
            // with the same stamp passes twice and the later value stays.
            if (card.stamps.value(id) != fieldStamp) {
                error = refusal(QStringLiteral("O cartão foi alterado por outro utilizador."),
                                QStringLiteral("Erro_Stamp"));
                return;
            }
            changes.append({id, value});
        }
    }
    // Broken XML ends the loop as well, so it has to be caught before anything is written. A bad
    // field ahead of the broken place is refused first, with its own code.
    if (reader.hasError()) {
        error = refusal(QStringLiteral("Alterações ilegíveis."), QStringLiteral("Erro_Valores"));
        return;
    }
    // Each saved field gets a stamp of its own, even if the value is the same as before. Untouched
    // fields keep theirs, so clients that edit different fields don't block each other.
    for (const auto& [id, value] : changes) {
        card.values[id] = value;
        card.stamps[id] = stamp(s.nextStamp++);
    }
    // Counts the entries of the change set, not the values that differ; a readable set without
    // fields is logged as 0.
    s.addHistory(card, user, QStringLiteral("Alterou %1 campo(s)").arg(changes.size()));
}

}  // namespace

// Seeds the store before the first handler is registered. The handlers hold shared ownership of
// the store, so it outlives the returned handle, but they reach the back office through a plain
// pointer.
StandInKanbanBoards installKanbanActions(StandInBackOffice& backOffice) {
    StandInKanbanBoards handle;
    handle.store = std::make_shared<Store>();
    std::shared_ptr<Store> s = handle.store;
    s->backOffice = &backOffice;
    seed(*s);

    backOffice.setActionHandler(QStringLiteral("Kanban.Lookup"), [](const Call&) {
        return ScriptedReply::withRows({
            Row{{QStringLiteral("Kind"), QStringLiteral("Template")}, {QStringLiteral("Code"), QStringLiteral("PROJ")},
                {QStringLiteral("Label"), QStringLiteral("Projetos")}},
            Row{{QStringLiteral("Kind"), QStringLiteral("User")}, {QStringLiteral("Code"), QStringLiteral("solo")},
                {QStringLiteral("Label"), QStringLiteral("Solo")}},
            Row{{QStringLiteral("Kind"), QStringLiteral("User")}, {QStringLiteral("Code"), QStringLiteral("ana")},
                {QStringLiteral("Label"), QStringLiteral("Ana Marques")}},
            Row{{QStringLiteral("Kind"), QStringLiteral("User")}, {QStringLiteral("Code"), QStringLiteral("rui")},
                {QStringLiteral("Label"), QStringLiteral("Rui Sá")}},
        });
    });
    // Another template than "PROJ" gets an empty result, not a refusal. The payloads are built on
    // each call, so earlier writes show up at once.
    backOffice.setActionHandler(QStringLiteral("Kanban.Query"), [s](const Call& call) {
        if (sent(call, u"Cards") != u"PROJ")
            return ScriptedReply::withRows({});
        QList<Row> rows;
        const bool open = sent(call, u"Open") == u"1";
        for (const Store::Board& b : s->boards)
            rows.append(Row{{QStringLiteral("Payload"), s->payload(b, open)}});
        return ScriptedReply::withRows(rows);
    });
    // Checks permission before the route, so "solo" moving c3 gets "Erro_Permissao" whatever the
    // target, while a bad target on another card gets "Erro_Estado".
    backOffice.setActionHandler(QStringLiteral("Kanban.Move"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("State.Change")))
            return *e;
        const Store::Board* from = s->board(card->board);
        const QString to = sent(call, u"State");
        // Card c1 may go from board 1 to 2 but not straight to 3. Staying on the same board is
        // refused too, as no seeded board lists itself. The last test makes sure the target
        // exists, which the title lookup below relies on.
        if (!from || !from->dragTo.contains(to) || !s->board(to))
            return refusal(QStringLiteral("Este cartão não pode ir para esse quadro."), QStringLiteral("Erro_Estado"));
        card->board = to;
        s->addHistory(*card, call.user, QStringLiteral("Moveu para %1").arg(s->board(to)->title));
        return confirmedReply();
    });
    // The caller chooses the id, so a repeated request finds the card and is confirmed without
    // using up stamps or a code number. There is no permission check, since permissions belong to
    // a card that does not exist yet.
    backOffice.setActionHandler(QStringLiteral("Kanban.Create"), [s](const Call& call) {
        if (call.query.isEmpty() || sent(call, u"Cards") != u"PROJ")
            return refusal(QStringLiteral("Pedido de criação inválido."), QStringLiteral("Erro_Criacao"));
        if (!s->card(call.query)) {
            // Relies on at least one board being there, which seeding provides.
            Card c = s->newCard(call.query, s->boards.first().id, QStringLiteral("Novo cartão"));
            // Has to come before the append, which stores a copy; an entry added to the local card
            // afterwards would be lost.
            s->addHistory(c, call.user, QStringLiteral("Criou o cartão"));
            s->cards.append(c);
        }
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Read"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        return ScriptedReply::withRows(s->fieldRows(*card));
    });
    // The permission "Change" covers the card as a whole; single fields are checked by stamp while
    // the change set is read.
    backOffice.setActionHandler(QStringLiteral("Kanban.Save"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("Change")))
            return *e;
        std::optional<ScriptedReply> error;
        saveValues(*s, *card, sent(call, u"Values"), call.user, error);
        return error ? *error : confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Wait"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("Change")))
            return *e;
        // Only "1" sets the card waiting; any other text takes it off. The payload carries this
        // value as it stands.
        card->wait = sent(call, u"Wait") == u"1" ? QStringLiteral("yes") : QStringLiteral("no");
        s->addHistory(*card, call.user, card->wait == u"yes" ? QStringLiteral("Pôs em espera")
                                                             : QStringLiteral("Tirou de espera"));
        return confirmedReply();
    });

    // The lists of the card's tabs.
    const auto list = [s](QList<Row> Card::*member) {
        // Makes one handler per list from a pointer to the card's member. The list is read when
        // the request comes, not when the handler is installed, so replies include later writes.
        return [s, member](const Call& call) {
            Card* card = s->card(call.query);
            if (auto e = unknownCard(card))
                return *e;
            return ScriptedReply::withRows((*card).*member);
        };
    };
    backOffice.setActionHandler(QStringLiteral("Kanban.Users"), list(&Card::users));
    backOffice.setActionHandler(QStringLiteral("Kanban.Notes"), list(&Card::notes));
    backOffice.setActionHandler(QStringLiteral("Kanban.History"), list(&Card::history));
    backOffice.setActionHandler(QStringLiteral("Kanban.Links"), list(&Card::links));
    // Has its own handler because the reply differs from the stored rows: it leaves out "Tipo" and
    // "Conteudo" and adds "HL", the address of the file on the back office, for example one ending
    // in /files/F166.
    backOffice.setActionHandler(QStringLiteral("Kanban.Files"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        QList<Row> rows;
        for (const Row& file : card->files) {
            rows.append(Row{{QStringLiteral("Ficheiro"), file.value(u"Ficheiro")},
                            {QStringLiteral("Nome_Ficheiro"), file.value(u"Nome_Ficheiro")},
                            {QStringLiteral("Nome"), file.value(u"Nome")},
                            {QStringLiteral("Data"), file.value(u"Data")},
                            {QStringLiteral("HL"), s->backOffice->url(QStringLiteral("/files/") + file.value(u"Ficheiro"))
                                                       .toString()}});
        }
        return ScriptedReply::withRows(rows);
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Maps"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        return ScriptedReply::withRows({card->map});
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Permissions"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        // The user asked about, who may be someone other than the caller.
        const QString user = sent(call, u"User");
        bool member = false;
        for (const Row& row : card->users)
            member = member || row.value(u"UserID") == user;
        // A user who is not on the card gets no rows, which differs from a row full of "0".
        if (!member)
            return ScriptedReply::withRows({});
        Row row;
        // One row with a column per key. For "solo" on c3 "State.Change" is "0" and the other
        // columns are "1", until a test changes them.
        for (const QString& key : kPermissionKeys)
            row.insert(key, Store::allowed(*card, user, key) ? QStringLiteral("1") : QStringLiteral("0"));
        return ScriptedReply::withRows({row});
    });

    // The writes of the card's tabs.
    backOffice.setActionHandler(QStringLiteral("Kanban.User.Add"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("User.Insert")))
            return *e;
        const QString user = sent(call, u"User");
        // Adding a listed user again is confirmed but changes nothing, not even the history, so a
        // repeated request leaves no duplicate.
        for (const Row& row : card->users) {
            if (row.value(u"UserID") == user)
                return confirmedReply();
        }
        card->users.append(Row{{QStringLiteral("UserID"), user},
                               {QStringLiteral("Data_Criacao"), Store::today()},
                               {QStringLiteral("Views"), QStringLiteral("0")}});
        // The co-owner flag shows only in this history text; it is not kept in the user's row.
        s->addHistory(*card, call.user,
                      QStringLiteral("Juntou %1%2").arg(user, sent(call, u"CoOwner") == u"1" ? QStringLiteral(" (coproprietário)")
                                                                                           : QString()));
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.User.Delete"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("User.Delete")))
            return *e;
        const QString user = sent(call, u"User");
        // Leaves the user's permission entries in place, so someone who is removed and added again
        // has the same denials. A name that is not listed is also confirmed and logged.
        card->users.removeIf([&](const Row& row) { return row.value(u"UserID") == user; });
        s->addHistory(*card, call.user, QStringLiteral("Retirou %1").arg(user));
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Note.Add"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("Note.Insert")))
            return *e;
        // Numbering by count gives unique ids only because no action removes notes. A delete
        // action would need another source, or a new note could repeat an existing id.
        card->notes.append(Row{{QStringLiteral("IDMessage"), card->id + QStringLiteral("-n") + QString::number(card->notes.size() + 1)},
                               {QStringLiteral("From"), call.user},
                               {QStringLiteral("To"), sent(call, u"To")},
                               {QStringLiteral("Message"), sent(call, u"Message")},
                               {QStringLiteral("Data"), Store::today()},
                               {QStringLiteral("Like"), QStringLiteral("0")},
                               {QStringLiteral("Dislike"), QStringLiteral("0")}});
        return confirmedReply();
    });
    // Needs no permission. The two values replace the stored ones as sent rather than adding to
    // them, and an unknown note id is confirmed without a change.
    backOffice.setActionHandler(QStringLiteral("Kanban.Note.React"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        for (Row& note : card->notes) {
            if (note.value(u"IDMessage") == sent(call, u"IDMessage")) {
                note.insert(QStringLiteral("Like"), sent(call, u"Like"));
                note.insert(QStringLiteral("Dislike"), sent(call, u"Dislike"));
            }
        }
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.File.Add"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("File.Insert")))
            return *e;
        // Decodes only to see whether any bytes come out; the text is stored as sent. The decoder
        // skips characters outside the Base64 alphabet, so text made up of nothing else also
        // counts as empty.
        if (QByteArray::fromBase64(sent(call, u"Conteudo").toLatin1()).isEmpty())
            return refusal(QStringLiteral("Ficheiro vazio."), QStringLiteral("Erro_Ficheiro"));
        // Takes the next number of the shared counter, so the first file after seeding is F166 if
        // no save, new card or link came before it.
        card->files.append(Row{{QStringLiteral("Ficheiro"), QStringLiteral("F%1").arg(s->nextStamp++)},
                               {QStringLiteral("Nome_Ficheiro"), sent(call, u"Nome_Ficheiro")},
                               {QStringLiteral("Nome"), sent(call, u"Descricao")},
                               {QStringLiteral("Data"), Store::today()},
                               {QStringLiteral("Tipo"), sent(call, u"Tipo")},
                               {QStringLiteral("Conteudo"), sent(call, u"Conteudo")}});
        s->addHistory(*card, call.user, QStringLiteral("Anexou %1").arg(sent(call, u"Nome_Ficheiro")));
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.File.Delete"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("File.Delete")))
            return *e;
        // An unknown file id removes nothing and is still confirmed. Unlike adding a file,
        // deleting one leaves no history entry.
        card->files.removeIf([&](const Row& row) { return row.value(u"Ficheiro") == sent(call, u"Ficheiro"); });
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Maps.Save"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("Maps.Change")))
            return *e;
        // Replaces the whole row, so a request has to carry the address and both coordinates, even
        // if only one of them changes. The values are stored as text without a range check.
        card->map = Row{{QStringLiteral("Morada"), sent(call, u"Morada")},
                        {QStringLiteral("X"), sent(call, u"X")},
                        {QStringLiteral("Y"), sent(call, u"Y")}};
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Link.Add"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("Link.Insert")))
            return *e;
        // The id is made here and is not part of the reply, so a client has to read "Kanban.Links"
        // to learn what to pass when it deletes the link.
        card->links.append(Row{{QStringLiteral("Link"), QStringLiteral("L%1").arg(s->nextStamp++)},
                               {QStringLiteral("URL"), sent(call, u"URL")},
                               {QStringLiteral("Observacao"), sent(call, u"Observacao")},
                               {QStringLiteral("Data"), Store::today()}});
        return confirmedReply();
    });
    backOffice.setActionHandler(QStringLiteral("Kanban.Link.Delete"), [s](const Call& call) {
        Card* card = s->card(call.query);
        if (auto e = unknownCard(card))
            return *e;
        if (auto e = denied(*card, call, QStringLiteral("Link.Delete")))
            return *e;
        // Matches by link id, not by address, so two links to the same address can be removed
        // separately.
        card->links.removeIf([&](const Row& row) { return row.value(u"Link") == sent(call, u"Link"); });
        return confirmedReply();
    });
    return handle;
}
