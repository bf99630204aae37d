#include "stand_in_erp_document_actions.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <memory>
#include <optional>

#include "stand_in_back_office.h"
#include "stand_in_entity_addresses.h"
#include "stand_in_erp_actions.h"
#include "stand_in_values.h"

namespace {

using Call = StandInBackOffice::ActionCall;
using StandInValues::cents;
using StandInValues::centsOf;
using StandInValues::failure;

// What a request carries besides its fields.
bool isEnvelopeKey(const QString& key) {
    // Whatever is not in this list counts as a field of the document or line and ends up as a
    // column of a stored row.
    static const QStringList keys = {QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version"),
                                     QStringLiteral("Query"), QStringLiteral("Page")};
    return keys.contains(key);
}

// The state behind the document actions. Lines are kept beside the headers and not inside them, so
// whoever changes the lines must also bring the header's totals up to date.
struct Store {
    QList<Row> documents;
    // By document number; the order of a list is the order in which its lines are answered.
    QHash<QString, QList<Row>> lines;
    // The highest number in use. A create raises it first and then uses it, so after the seeded
    // 10137 the next document is 10138.
    int lastNumber = 0;
    QSet<QString> unconfirmed;  // actions that answer "not confirmed" and change nothing

    // Gives the position of the document, or -1. The number is trimmed, and an empty one finds
    // nothing, so a request without a number is treated like one for an unknown document.
    int indexOf(const QString& number) const {
        const QString wanted = number.trimmed();
        for (qsizetype i = 0; i < documents.size(); ++i) {
            if (!wanted.isEmpty() && documents.at(i).value(u"Documento") == wanted)
                return int(i);
        }
        return -1;
    }

    // The header fields and lines of a create or an update, written into `document`.
    void write(Row& document, const Call& call) {
        static const QRegularExpression numbered(QStringLiteral("^(.+)_([0-9]+)$"));
        QMap<int, Row> sentLines;
        bool hasLines = false;
        for (const Row::Field& field : call.content) {
            if (isEnvelopeKey(field.first))
                continue;
            // Its presence alone says that the request carries the lines; the value is not read.
            // Without it numbered fields are dropped and the stored lines stay; with it and no
            // numbered fields the document is left without lines.
            if (field.first == u"Total_Linhas") {
                hasLines = true;
                continue;
            }
            const QRegularExpressionMatch match = numbered.match(field.first);
            if (match.hasMatch()) {
                sentLines[match.captured(2).toInt()].insert(match.captured(1), field.second);
                continue;
            }
            // Takes any other name, "Documento" and "Estado" included, which is why the create and
            // update handlers set those two again after this call.
            document.insert(field.first, field.second);
        }
        // The list's own names follow the form's.
        const auto follow = [&document](const QString& listKey, const QString& formKey) {
            // A blank form field leaves the list's column alone. Without the copy, the list's
            // columns would still show the old type, dates and customer after a save.
            if (document.contains(formKey) && !document.value(formKey).trimmed().isEmpty())
                document.insert(listKey, document.value(formKey));
        };
        follow(QStringLiteral("Tipo"), QStringLiteral("Tipo_Documento"));
        follow(QStringLiteral("Data"), QStringLiteral("Data_Documento"));
        follow(QStringLiteral("Vencimento"), QStringLiteral("Data_Vencimento"));
        follow(QStringLiteral("Cliente"), QStringLiteral("Nome"));
        if (hasLines) {
            QList<Row> list;
            for (const Row& line : std::as_const(sentLines))
                list.append(line);
            // The sent lines replace the stored ones as a whole; nothing is merged line by line.
            lines.insert(document.value(u"Documento"), list);
            qint64 total = 0;
            // Adds the line totals as they were sent, without working them out from quantity and
            // price: 10.00 and 2.50 are added as 1000 and 250 cents.
            for (const Row& line : std::as_const(list))
                total += centsOf(line.value(u"Total_Linha"));
            document.insert(QStringLiteral("Valor_Total"), cents(total));
        }
    }
};

// Fills a new store from copies of the demo documents, so changes stay within this store. Each
// document gets a single line whose amounts are taken from its header, so that both agree from the
// start.
std::shared_ptr<Store> seededStore() {
    auto store = std::make_shared<Store>();
    for (Row document : ErpDemoData::documents()) {
        const QString number = document.value(u"Documento");
        const QString entity = document.value(u"Entidade");
        document.insert(QStringLiteral("Nome"), document.value(u"Cliente"));
        document.insert(QStringLiteral("Codigo_Morada"), QStringLiteral("1"));
        document.insert(QStringLiteral("Observacoes"), QStringLiteral("Documento %1 de %2.").arg(number, entity));
        // A credit note, "NC", has its total on the credit side and zero on the debit side; with
        // the other types it is the other way round.
        const bool credit = document.value(u"Tipo") == u"NC";
        document.insert(QStringLiteral("Valor_Debito"), credit ? QStringLiteral("0.00") : document.value(u"Valor_Total"));
        document.insert(QStringLiteral("Valor_Credito"), credit ? document.value(u"Valor_Total") : QStringLiteral("0.00"));
        // The demo rows call the tax "Imposto", while the tax query and the totals of the line
        // actions use "Valor_Impostos".
        document.insert(QStringLiteral("Valor_Impostos"), document.value(u"Imposto"));
        // The flags are added only to documents in that state. The handlers here decide by
        // "Estado", so a change of state has to write both.
        if (document.value(u"Estado") == u"Fechado")
            document.insert(QStringLiteral("Fechado"), QStringLiteral("1"));
        if (document.value(u"Estado") == u"Anulado")
            document.insert(QStringLiteral("Anulado"), QStringLiteral("1"));
        const qint64 total = centsOf(document.value(u"Valor_Total"));
        const qint64 tax = centsOf(document.value(u"Imposto"));
        // With a total of 123.00 and a tax of 23.00, the price and the net amount are 100.00 and
        // the line total is 123.00. The article, the quantity of 1 and the VAT code are the same
        // for every document.
        store->lines.insert(number, {Row{{QStringLiteral("Numero_Linha_Documento"), QStringLiteral("1")},
                                         {QStringLiteral("Tipo"), QStringLiteral("P")},
                                         {QStringLiteral("Referencia"), QStringLiteral("ART001")},
                                         {QStringLiteral("Descricao"), QStringLiteral("Café simples")},
                                         {QStringLiteral("Quantidade"), QStringLiteral("1")},
                                         {QStringLiteral("Preco"), cents(total - tax)},
                                         {QStringLiteral("Desconto"), QStringLiteral("0")},
                                         {QStringLiteral("Codigo_Iva_Empresa"), QStringLiteral("NOR")},
                                         {QStringLiteral("Taxa_IVA"), QStringLiteral("23")},
                                         {QStringLiteral("Valor_Total"), cents(total - tax)},
                                         {QStringLiteral("Valor_Impostos"), cents(tax)},
                                         {QStringLiteral("Total_Linha"), cents(total)}}});
        // Takes the maximum and not the last number read, so new numbers stay clear of the seeded
        // ones in whatever order these come.
        store->lastNumber = std::max(store->lastNumber, number.toInt());
        store->documents.append(document);
    }
    return store;
}

// Each inner list becomes one row, and rows of one table may have different columns. Keys and
// values are decoded as UTF-8 because of the accents.
QList<Row> table(std::initializer_list<std::initializer_list<std::pair<const char*, const char*>>> list) {
    QList<Row> made;
    for (const auto& fields : list) {
        Row row;
        for (const auto& [key, value] : fields)
            row.insert(QString::fromUtf8(key), QString::fromUtf8(value));
        made.append(row);
    }
    return made;
}

// For answers that depend on nothing in the request: the search text and page are ignored, and the
// handler keeps its own copy of the rows.
void lookup(StandInBackOffice& backOffice, const char* action, QList<Row> list) {
    backOffice.setActionHandler(QString::fromLatin1(action), [list](const Call&) { return ScriptedReply::withRows(list); });
}

}  // namespace

namespace {

// The address serves only as a key. The pointers are weak, so the store dies with the handlers
// that own it; after that `lock()` gives null, which each reader must check. Installing again for
// the same back office replaces the entry.
QHash<const StandInBackOffice*, std::weak_ptr<Store>>& stores() {
    static QHash<const StandInBackOffice*, std::weak_ptr<Store>> registry;
    return registry;
}

// Keeps the field names as they are, for the line actions, which send one line per request;
// numbered names are split in `Store::write`.
Row sentFields(const Call& call) {
    Row fields;
    for (const Row::Field& field : call.content) {
        if (!isEnvelopeKey(field.first))
            fields.insert(field.first, field.second);
    }
    return fields;
}

// The rates of "Lookup.Vat".
QString vatRate(const QString& code) {
    // Percentages as text. An unknown or blank code counts as 0, so a code added to the
    // "Lookup.Vat" table has to be added here too, or its lines would carry no tax.
    static const QHash<QString, QString> rates = {{QStringLiteral("NOR"), QStringLiteral("23")},
                                                  {QStringLiteral("INT"), QStringLiteral("13")},
                                                  {QStringLiteral("RED"), QStringLiteral("6")},
                                                  {QStringLiteral("ISE"), QStringLiteral("0")}};
    return rates.value(code.trimmed(), QStringLiteral("0"));
}

// The net amount in cents, rounded once at the end: 2 at "1,50" with a discount of 10 is 2 * 1.5 *
// 0.9 = 2.70, hence 270.
qint64 centsOfProduct(const Row& line) {
    const auto read = [&line](const char* key) {
        QString text = line.value(QString::fromLatin1(key)).trimmed();
        text.replace(u',', u'.');
        return text.toDouble();
    };
    return qRound64(read("Quantidade") * read("Preco") * (1 - read("Desconto") / 100) * 100);
}

// A stored line's amounts and its document's totals, as the back office works them out.
void settle(Row& line) {
    // "IVA" carries a code here, not a rate. It is moved to the stored name and removed; if it
    // stayed, it would win over a "Codigo_Iva_Empresa" sent by a later update. A blank one leaves
    // the stored code as it is.
    if (line.contains(u"IVA") && !line.value(u"IVA").trimmed().isEmpty()) {
        line.insert(QStringLiteral("Codigo_Iva_Empresa"), line.value(u"IVA").trimmed());
        line.remove(u"IVA");
    }
    // The rate follows from the code, so a "Taxa_IVA" in the request has no effect.
    line.insert(QStringLiteral("Taxa_IVA"), vatRate(line.value(u"Codigo_Iva_Empresa")));
    const qint64 net = centsOfProduct(line);
    // Rounded for each line, so that the header's totals are exact sums of what the lines show:
    // 1000 cents at 23 percent give 230 of tax and a line total of 1230.
    const qint64 tax = qRound64(double(net) * line.value(u"Taxa_IVA").toDouble() / 100);
    line.insert(QStringLiteral("Valor_Total"), cents(net));
    line.insert(QStringLiteral("Valor_Impostos"), cents(tax));
    line.insert(QStringLiteral("Total_Linha"), cents(net + tax));
}

// Must run after each change of the stored lines, and only once that change is in `store.lines`,
// because it reads them from there. A document without lines ends up with zero totals.
void settleTotals(Store& store, Row& document) {
    qint64 total = 0;
    qint64 tax = 0;
    for (const Row& line : store.lines.value(document.value(u"Documento"))) {
        total += centsOf(line.value(u"Total_Linha"));
        tax += centsOf(line.value(u"Valor_Impostos"));
    }
    document.insert(QStringLiteral("Valor_Total"), cents(total));
    document.insert(QStringLiteral("Valor_Impostos"), cents(tax));
    document.insert(QStringLiteral("Valor_Debito"), cents(total));
}

// The lines and the close and cancel of a stored document. A line change, a delete
// and a cancel answer no confirmation of their own; a created line answers its
// identifier, a close "Fechado" (as "True"). An action switched to "not confirmed"
// answers without them and changes nothing.
void installLineAndCommandActions(StandInBackOffice& backOffice, const std::shared_ptr<Store>& store) {
    // The gate shared by the line actions and the close: finds the document by the query text and
    // refuses an unknown, closed or cancelled one. An empty result means that the caller may go on
    // with `*document`, which points into the stored list and must not be kept beyond the handler.
    const auto openDocument = [store](const Call& call, Row** document) -> std::optional<ScriptedReply> {
        const int index = store->indexOf(call.query);
        if (index < 0)
            return failure(QStringLiteral("Documento inexistente."), QStringLiteral("DOCUMENT_UNKNOWN"));
        *document = &store->documents[index];
        const QString state = (*document)->value(u"Estado");
        if (state == u"Fechado" || state == u"Anulado")
            return failure(QStringLiteral("Documento fechado."), QStringLiteral("DOCUMENT_CLOSED"));
        return std::nullopt;
    };
    backOffice.setActionHandler(QStringLiteral("Document.Line.Create"), [store, openDocument](const Call& call) {
        Row* document = nullptr;
        if (const std::optional<ScriptedReply> refused = openDocument(call, &document))
            return *refused;
        const QString number = document->value(u"Documento");
        // Answers the number but no line identifier, which is how a client can tell that no line
        // was made. This comes before the check of the article, so an unconfirmed create is not
        // refused for a missing one.
        if (store->unconfirmed.contains(call.action))
            return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}}});
        Row line = sentFields(call);
        // The number is the key under which the line is filed, not a column of the line.
        line.remove(u"Documento");
        if (line.value(u"Referencia").trimmed().isEmpty())
            return failure(QStringLiteral("Artigo em falta."), QStringLiteral("LINE_INVALID"));
        // Makes an empty list when the document has none yet, and refers to the stored list, so
        // the append below is kept.
        QList<Row>& lines = store->lines[number];
        int id = 0;
        for (const Row& stored : std::as_const(lines))
            id = std::max(id, stored.value(u"Numero_Linha_Documento").toInt());
        line.insert(QStringLiteral("Numero_Linha_Documento"), QString::number(id + 1));
        line.insert(QStringLiteral("Tipo"), QStringLiteral("P"));
        // The order matters: `settle` fills the amounts of the line, the append stores it, and
        // only then can `settleTotals` include it.
        settle(line);
        lines.append(line);
        settleTotals(*store, *document);
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number},
                         {QStringLiteral("Numero_Linha_Documento"), QString::number(id + 1)}}});
    });
    backOffice.setActionHandler(QStringLiteral("Document.Line.Update"), [store, openDocument](const Call& call) {
        Row* document = nullptr;
        if (const std::optional<ScriptedReply> refused = openDocument(call, &document))
            return *refused;
        const Row fields = sentFields(call);
        QList<Row>& lines = store->lines[document->value(u"Documento")];
        for (Row& line : lines) {
            if (line.value(u"Numero_Linha_Documento") != fields.value(u"Numero_Linha_Documento").trimmed())
                continue;
            // The line has to exist even for an unconfirmed update; just the writing is skipped,
            // and the answer is the same.
            if (!store->unconfirmed.contains(call.action)) {
                for (const Row::Field& field : fields) {
                    // These two are not stored on the line. Of the rest, a field that is sent
                    // overwrites the column and one that is left out keeps its value.
                    if (field.first != u"Documento" && field.first != u"Linha")
                        line.insert(field.first, field.second);
                }
                // Runs after the fields are written, so amounts sent by the client give way to the
                // ones worked out from quantity, price and discount.
                settle(line);
                settleTotals(*store, *document);
            }
            return ScriptedReply::withRows({});
        }
        return failure(QStringLiteral("Linha inexistente."), QStringLiteral("LINE_UNKNOWN"));
    });
    backOffice.setActionHandler(QStringLiteral("Document.Line.Delete"), [store, openDocument](const Call& call) {
        Row* document = nullptr;
        if (const std::optional<ScriptedReply> refused = openDocument(call, &document))
            return *refused;
        const QString id = call.content.value(u"Numero_Linha_Documento").trimmed();
        QList<Row>& lines = store->lines[document->value(u"Documento")];
        // Checked first because the removal does not tell a missing line: it would change nothing
        // and be answered like a success.
        if (!std::any_of(lines.cbegin(), lines.cend(),
                         [&id](const Row& line) { return line.value(u"Numero_Linha_Documento") == id; }))
            return failure(QStringLiteral("Linha inexistente."), QStringLiteral("LINE_UNKNOWN"));
        if (!store->unconfirmed.contains(call.action)) {
            lines.removeIf([&id](const Row& line) { return line.value(u"Numero_Linha_Documento") == id; });
            settleTotals(*store, *document);
        }
        return ScriptedReply::withRows({});
    });
    backOffice.setActionHandler(QStringLiteral("Document.Close"), [store, openDocument](const Call& call) {
        Row* document = nullptr;
        if (const std::optional<ScriptedReply> refused = openDocument(call, &document))
            return *refused;
        const QString number = document->value(u"Documento");
        // Here the unconfirmed answer is explicit, "Fechado" as "0", and the stored document stays
        // open.
        if (store->unconfirmed.contains(call.action))
            return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Fechado"), QStringLiteral("0")}}});
        // "Estado" is what blocks later changes, and "Fechado" is the flag that seeded closed
        // documents carry too. The flag is stored as "1" but answered as "True", so a client meets
        // both spellings.
        document->insert(QStringLiteral("Estado"), QStringLiteral("Fechado"));
        document->insert(QStringLiteral("Fechado"), QStringLiteral("1"));
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Fechado"), QStringLiteral("True")}}});
    });
    // Does not go through `openDocument`, which would refuse a closed document; a cancel is
    // accepted in any state.
    backOffice.setActionHandler(QStringLiteral("Document.Cancel"), [store](const Call& call) {
        const int index = store->indexOf(call.query);
        if (index < 0)
            return failure(QStringLiteral("Documento inexistente."), QStringLiteral("DOCUMENT_UNKNOWN"));
        // Counted without the spaces around it: "Erro" has four characters and is refused, "Troca"
        // has five and passes.
        if (call.content.value(u"Motivo").trimmed().size() < 5)
            return failure(QStringLiteral("Indique o motivo da anulação."), QStringLiteral("REASON_MISSING"));
        if (!store->unconfirmed.contains(call.action)) {
            Row& document = store->documents[index];
            document.insert(QStringLiteral("Estado"), QStringLiteral("Anulado"));
            document.insert(QStringLiteral("Anulado"), QStringLiteral("1"));
            document.insert(QStringLiteral("Motivo"), call.content.value(u"Motivo").trimmed());
        }
        return ScriptedReply::withRows({});
    });
}

}  // namespace

// Has an effect only after `installErpDocumentActions`, since without a store it does nothing;
// installing again starts with an empty set. The line changes, the close and the cancel consult
// the set, while "Document.Create" and "Document.Update" do not.
void ErpDocumentStore::setUnconfirmed(const StandInBackOffice& backOffice, const QString& action, bool unconfirmed) {
    const std::shared_ptr<Store> store = stores().value(&backOffice).lock();
    if (!store)
        return;
    if (unconfirmed)
        store->unconfirmed.insert(action);
    else
        store->unconfirmed.remove(action);
}

QList<Row> ErpDocumentStore::lines(const StandInBackOffice& backOffice, const QString& number) {
    const std::shared_ptr<Store> store = stores().value(&backOffice).lock();
    // A copy, so later requests do not change it. The number must be exact, as it is not trimmed
    // here.
    return store ? store->lines.value(number) : QList<Row>();
}

// A copy of the header as it is now. An unknown number and a back office without a store both give
// an empty row.
Row ErpDocumentStore::document(const StandInBackOffice& backOffice, const QString& number) {
    const std::shared_ptr<Store> store = stores().value(&backOffice).lock();
    if (!store)
        return {};
    const int index = store->indexOf(number);
    return index < 0 ? Row() : store->documents.at(index);
}

QString ErpDocumentStore::companyHeader() {
    // This is HTML with tags in both cases and character entities, not plain text.
    // "Company.Header" answers the same value, so a test can compare with it.
    return QStringLiteral("<b>Norvane Demonstração, Lda.</b><br/>Rua Augusta, 100 &amp; 102<BR><p>1100-053 Lisboa</p>"
                          "<p>NIF 509&nbsp;999&nbsp;990</p>");
}

void installErpDocumentActions(StandInBackOffice& backOffice) {
    const std::shared_ptr<Store> store = seededStore();
    // The registry does not keep the store alive; the copies of the pointer in the handlers below
    // do, once this function returns.
    stores().insert(&backOffice, store);
    installLineAndCommandActions(backOffice, store);

    // Searches the live list, so created, changed and cancelled documents show up in the next
    // query.
    backOffice.setActionHandler(QStringLiteral("Document.Query"), [store](const Call& call) {
        return ErpDemoData::documentQuery(store->documents, call);
    });
    backOffice.setActionHandler(QStringLiteral("Document.Read"), [store](const Call& call) {
        const int index = store->indexOf(call.query);
        // An unknown number is answered with no rows, whereas the actions that change a document
        // answer it with an error.
        return ScriptedReply::withRows(index < 0 ? QList<Row>() : QList<Row>{store->documents.at(index)});
    });
    backOffice.setActionHandler(QStringLiteral("Document.Line.Query"), [store](const Call& call) {
        return ScriptedReply::withRows(store->lines.value(call.query.trimmed()));
    });
    backOffice.setActionHandler(QStringLiteral("Document.Tax.Query"), [store](const Call& call) {
        const int index = store->indexOf(call.query);
        if (index < 0)
            return ScriptedReply::withRows({});
        const Row& document = store->documents.at(index);
        // The base is worked out backwards from the header: a total of 123.00 with 23.00 of tax
        // gives 100.00. There is one row per document, under the code "NOR", whatever the codes of
        // its lines.
        const qint64 total = centsOf(document.value(u"Valor_Total"));
        const qint64 tax = centsOf(document.value(u"Valor_Impostos"));
        return ScriptedReply::withRows({Row{{QStringLiteral("Codigo_Iva_Empresa"), QStringLiteral("NOR")},
                         {QStringLiteral("Taxa"), QStringLiteral("23")},
                         {QStringLiteral("Base"), cents(total - tax)},
                         {QStringLiteral("Valor"), cents(tax)}}});
    });
    backOffice.setActionHandler(QStringLiteral("Document.Import.Query"), [](const Call&) { return ScriptedReply::withRows({}); });

    backOffice.setActionHandler(QStringLiteral("Document.Create"), [store](const Call& call) {
        // The number is used up before the fields are read, so each create gets a new one.
        const QString number = QString::number(++store->lastNumber);
        // The number has to be in the row before `write` runs, because `write` files the lines
        // under it.
        Row document{{QStringLiteral("Documento"), number}, {QStringLiteral("Estado"), QStringLiteral("Aberto")}};
        store->write(document, call);
        // Set again because a sent field of the same name may have replaced them in `write`; the
        // number is the server's choice and a new document is open.
        document.insert(QStringLiteral("Documento"), number);
        document.insert(QStringLiteral("Estado"), QStringLiteral("Aberto"));
        store->documents.append(document);
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Confirmado"), QStringLiteral("1")}}});
    });
    backOffice.setActionHandler(QStringLiteral("Document.Update"), [store](const Call& call) {
        const int index = store->indexOf(call.query);
        if (index < 0)
            return failure(QStringLiteral("Documento inexistente."), QStringLiteral("DOCUMENT_UNKNOWN"));
        Row& document = store->documents[index];
        const QString state = document.value(u"Estado");
        if (state == u"Fechado" || state == u"Anulado")
            return failure(QStringLiteral("Documento fechado."), QStringLiteral("DOCUMENT_CLOSED"));
        // Number and state are copied before `write`, which may overwrite both columns, and put
        // back afterwards; so a form save can neither renumber a document nor close it.
        const QString number = document.value(u"Documento");
        store->write(document, call);
        document.insert(QStringLiteral("Documento"), number);
        document.insert(QStringLiteral("Estado"), state);
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Confirmado"), QStringLiteral("1")}}});
    });

    backOffice.setActionHandler(QStringLiteral("Document.OpenEntity.Query"), [store](const Call& call) {
        QList<Row> found;
        // Codes already answered, so an entity with several open documents appears once, with the
        // name from the first one that matches.
        QStringList seen;
        for (const Row& document : std::as_const(store->documents)) {
            const QString code = document.value(u"Entidade");
            if (document.value(u"Estado") != u"Aberto" || seen.contains(code))
                continue;
            const QString name = document.value(u"Cliente");
            if (!ErpDemoData::matches(code, call.query) && !ErpDemoData::matches(name, call.query))
                continue;
            // Noted only after the match: an entity whose first open document does not fit the
            // search can still be found through a later one with another name.
            seen.append(code);
            found.append(Row{{QStringLiteral("Entidade"), code},
                             {QStringLiteral("Codigo"), code},
                             {QStringLiteral("Nome"), name}});
        }
        return ScriptedReply::withRows(found);
    });

    StandInEntityAddresses::addBook(backOffice, StandInEntityAddresses::Book::Demo, [](const QString& entity) -> std::optional<QList<Row>> {
        // Entity "0" has the street and postal code of `companyHeader`; change them together if
        // they are to agree.
        if (entity == u"0")
            return table({{{"Codigo_Morada", "1"}, {"Descricao", "Sede"}, {"Morada1", "Rua Augusta, 100"},
                                {"Codigo_Postal", "1100-053"}, {"Localidade", "Lisboa"}},
                               {{"Codigo_Morada", "2"}, {"Descricao", "Armazém da Azambuja"},
                                {"Morada1", "Estrada Nacional 3, km 12"}, {"Codigo_Postal", "2050-306"},
                                {"Localidade", "Azambuja"}}});
        if (entity.isEmpty())
            return QList<Row>();
        // The digits after the first letter make the streets: "C0002" gives 2, hence "Rua do
        // Comércio, 7" and "Avenida da Liberdade, 12". "F0002" gives the same ones, and a code
        // without a number there counts as 0.
        const int serial = entity.mid(1).toInt();
        return QList<Row>{Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("1")},
                         {QStringLiteral("Descricao"), QStringLiteral("Sede")},
                         {QStringLiteral("Morada1"), QStringLiteral("Rua do Comércio, %1").arg(serial * 3 + 1)},
                         {QStringLiteral("Localidade"), QStringLiteral("Lisboa")}},
                     Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("2")},
                         {QStringLiteral("Descricao"), QStringLiteral("Entregas")},
                         {QStringLiteral("Morada1"), QStringLiteral("Avenida da Liberdade, %1").arg(serial + 10)},
                         {QStringLiteral("Localidade"), QStringLiteral("Lisboa")}}};
    });

    // The rows differ in their columns and in how they write yes and no: "1", "sim", "true", "0"
    // and "n", and "Ativo" beside "Activo". "FTA" is inactive and "FX" names another company, so a
    // client that filters has something to leave out.
    lookup(backOffice, "Lookup.DocumentType",
           table({{{"Tipo", "FT"}, {"Descricao", "Fatura"}, {"Cliente", "1"}, {"Activo", "1"}, {"Recibo", "0"}},
                  {{"Tipo", "FR"}, {"Descricao", "Fatura-Recibo"}, {"Cliente", "1"}, {"Activo", "1"}, {"Recibo", "0"}},
                  {{"Tipo", "NC"}, {"Descricao", "Nota de Crédito"}, {"Cliente", "1"}, {"Activo", "1"}, {"Recibo", "0"}},
                  {{"Tipo", "GR"}, {"Descricao", "Guia de Remessa"}, {"Cliente", "sim"}, {"Ativo", "1"}},
                  {{"Tipo", "ORC"}, {"Descricao", "Orçamento"}, {"Cliente", "1"}, {"Activo", "true"}, {"Recibo", "n"}},
                  {{"Tipo", "RC"}, {"Descricao", "Recibo"}, {"Cliente", "1"}, {"Activo", "1"}, {"Recibo", "1"}},
                  {{"Tipo", "FTA"}, {"Descricao", "Fatura antiga"}, {"Cliente", "1"}, {"Activo", "0"}},
                  {{"Tipo", "FX"}, {"Descricao", "Fatura de outra empresa"}, {"Empresa", "OUTRA"}}}));
    backOffice.setActionHandler(QStringLiteral("Lookup.DocumentSeries"), [](const Call& call) {
        // The query text is the document type, with its case ignored: "orc" also gets the series
        // "O" first, and any other type gets "2025" first.
        if (call.query.trimmed().compare(QStringLiteral("ORC"), Qt::CaseInsensitive) == 0)
            return ScriptedReply::withRows(table({{{"Serie", "O"}, {"Descricao", "Orçamentos"}}, {{"Serie", "2025"}, {"Descricao", "Série 2025"}}}));
        return ScriptedReply::withRows(table({{{"Serie", "2025"}, {"Descricao", "Série 2025"}}, {{"Serie", "A"}, {"Descricao", "Série A"}}}));
    });
    lookup(backOffice, "Lookup.DocumentLineType",
           table({{{"Tipo", "P"}, {"Descricao", "Produto"}}, {{"Tipo", "S"}, {"Descricao", "Serviço"}},
                  {{"Tipo", "T"}, {"Descricao", "Texto"}}}));
    lookup(backOffice, "Lookup.PaymentMethod",
           table({{{"Codigo", "NU"}, {"Descricao", "Numerário"}}, {{"Codigo", "MB"}, {"Descricao", "Multibanco"}},
                  {{"Codigo", "TB"}, {"Descricao", "Transferência bancária"}}, {{"Codigo", "CH"}, {"Descricao", "Cheque"}}}));
    // One table serves accounts and currencies, told apart by "Kind", which the row "OLD" writes
    // in lower case.
    lookup(backOffice, "DebtReceipt.Lookup",
           table({{{"Kind", "Account"}, {"Codigo", "CX"}, {"Descricao", "Caixa"}},
                  {{"Kind", "Account"}, {"Codigo", "BCP"}, {"Descricao", "Banco — conta à ordem"}},
                  {{"Kind", "account"}, {"Codigo", "OLD"}, {"Descricao", "Conta antiga"}},
                  {{"Kind", "Currency"}, {"Codigo", "EUR"}, {"Descricao", "Euro"}}}));
    // The codes and rates must stay in step with `vatRate`, which works out the lines. The rate is
    // under "Taxa" here, whereas the catalogue's handler for the same action puts it under "IVA".
    lookup(backOffice, "Lookup.Vat",
           table({{{"Codigo_Iva_Empresa", "NOR"}, {"Descricao", "Normal 23%"}, {"Taxa", "23"}},
                  {{"Codigo_Iva_Empresa", "INT"}, {"Descricao", "Intermédia 13%"}, {"Taxa", "13"}},
                  {{"Codigo_Iva_Empresa", "RED"}, {"Descricao", "Reduzida 6%"}, {"Taxa", "6"}},
                  {{"Codigo_Iva_Empresa", "ISE"}, {"Descricao", "Isenta"}, {"Taxa", "0"}}}));
    lookup(backOffice, "Lookup.Currency",
           table({{{"Moeda", "EUR"}, {"Descricao", "Euro"}}, {{"Moeda", "USD"}, {"Descricao", "Dólar americano"}},
                  {{"Moeda", "GBP"}, {"Descricao", "Libra esterlina"}}}));
    lookup(backOffice, "Lookup.Seller",
           table({{{"Utilizador", "solo"}, {"Nome", "Utilizador de demonstração"}},
                  {{"Utilizador", "ana.silva"}, {"Nome", "Ana Silva"}},
                  {{"Utilizador", "rui.gomes"}, {"Nome", "Rui Gomes"}}}));
    lookup(backOffice, "Lookup.Warehouse",
           table({{{"Armazem", "A1"}, {"Descricao", "Armazém principal"}}, {{"Armazem", "A2"}, {"Descricao", "Azambuja"}}}));
    lookup(backOffice, "Lookup.CODENT", table({{{"CODENT", "1"}, {"Descricao", "Entrega no cliente"}}}));
    lookup(backOffice, "Lookup.NATTRA", table({{{"NATTRA", "11"}, {"Descricao", "Compra/venda"}}}));
    lookup(backOffice, "Lookup.TransportMode",
           table({{{"Via", "3"}, {"Descricao", "Rodoviário"}}, {{"Via", "1"}, {"Descricao", "Marítimo"}}}));
    lookup(backOffice, "Lookup.AEATInvoiceType",
           table({{{"TipoFactura", "F1"}, {"Descricao", "Fatura"}}, {{"TipoFactura", "F2"}, {"Descricao", "Fatura simplificada"}}}));
    lookup(backOffice, "Lookup.OperationNature", table({{{"Natureza", "VEN"}, {"Descricao", "Venda de mercadoria"}}}));
    lookup(backOffice, "Lookup.DANFEFormat", table({{{"Formato_Danfe", "1"}, {"Descricao", "Retrato"}}}));
    lookup(backOffice, "Lookup.DANFEEnvironment",
           table({{{"Ambiente", "1"}, {"Descricao", "Produção"}}, {{"Ambiente", "2"}, {"Descricao", "Homologação"}}}));
    lookup(backOffice, "Lookup.DANFEPurpose", table({{{"Finalidade", "1"}, {"Descricao", "Normal"}}}));
    // These rows name entities, so they carry "Entidade" and "Nome" in place of a code and
    // "Descricao".
    lookup(backOffice, "Lookup.DocumentDestination",
           table({{{"Entidade", "C0002"}, {"Nome", "Segundo cliente"}}, {{"Entidade", "C0003"}, {"Nome", "Terceiro cliente"}}}));
    backOffice.setActionHandler(QStringLiteral("Company.Header"), [](const Call&) {
        return ScriptedReply::withRows({Row{{QStringLiteral("Cabecalho"), ErpDocumentStore::companyHeader()}}});
    });
}
